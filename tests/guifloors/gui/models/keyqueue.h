// The key queue and the grid include each other in their headers.
#pragma once
#include "gui/models/textgrid.h"
