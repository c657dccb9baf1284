// The platform reaching up into the framework.
#include "regclean/platform/draw.h"
#include "regclean/framework/data.h"
