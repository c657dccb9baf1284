// A core header that reaches up into the screen side.
#pragma once
#include "gui/window.h"
#include "core/basic.h"
