// The focus among the windows.
#pragma once
#include "window.h"
