// The framework drawing with cairo itself instead of through the platform.
#include "regclean/platform/draw.h"
#include <cairo.h>
