// The top layer may include every folder and the toolkit.
#include <wx/app.h>
#include "gui/window.h"
#include "core/clock.h"
