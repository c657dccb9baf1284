// A model beside its own floor and reaching a window of the middle.
#include "textgrid.h"
#include "../windows/window.h"
