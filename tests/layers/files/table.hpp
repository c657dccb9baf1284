// A header with another extension that reaches a higher folder through "..".
#include "../gui/window.h"
