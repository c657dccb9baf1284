// A window: every floor below (a control among them), not the dispatcher.
#pragma once
#include "gui/wxtext.h"
#include "../gui/fields.h"
#include <gui/nativecontrol.h>
