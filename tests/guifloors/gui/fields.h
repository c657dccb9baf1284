// The dispatcher includes every floor.
#pragma once
#include "window.h"
#include "gui/textgrid.h"
#include "../core/basic.h"
