// ...the screen window reaches the focus...
#include "screen.h"
#include "gui/models/textgrid.h"
#include <gui/windows/focus.h>
