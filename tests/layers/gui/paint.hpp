// A screen-side header that reaches a lower folder through "..", as it may.
#include "../core/basic.h"
#include "window.h"
