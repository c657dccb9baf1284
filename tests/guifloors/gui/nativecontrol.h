// A control: the toolkit floor below it, and a window above it.
#pragma once
#include "gui/wxtext.h"
#include "window.h"
