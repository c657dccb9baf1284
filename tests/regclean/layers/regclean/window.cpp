// The cleanup tool's framework reaching into the runtime and the toolkit.
#include "regclean/framework/data.h"
#include "core/basic.h"
#include <wx/window.h>
