// A window: every floor below (a control among them), not the dispatcher.
#pragma once
#include "gui/toolkit/wxtext.h"
#include "../dispatcher/fields.h"
#include <gui/controls/nativecontrol.h>
