// The toolkit floor: the toolkit and the models below it.
#pragma once
#include <wx/string.h>
#include "gui/models/textgrid.h"
