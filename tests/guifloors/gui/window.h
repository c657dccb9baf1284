// A window of the middle: every floor below, not the dispatcher.
#pragma once
#include "gui/wxtext.h"
#include "../gui/fields.h"
