// The dispatcher includes every floor.
#pragma once
#include "../windows/window.h"
#include "gui/models/textgrid.h"
#include "../../core/basic.h"
