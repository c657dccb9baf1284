// A control: the toolkit floor below it, and a window above it.
#pragma once
#include "gui/toolkit/wxtext.h"
#include "../windows/window.h"
#include "screencontrol.h"
