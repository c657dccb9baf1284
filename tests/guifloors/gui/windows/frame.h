// The main frame: made of a window below it.
#pragma once
#include "window.h"
