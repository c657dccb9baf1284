// ...and the focus reaches the main frame back: a cycle of three modules
// through their .cpp files, though no header includes another in a cycle.
#include "focus.h"
#include "../windows/frame.h"
