// A screen-side header; it may include core/.
#pragma once
#include "core/basic.h"
