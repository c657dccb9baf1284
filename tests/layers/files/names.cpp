// A program-side file that includes the toolkit.
#include <wx/string.h>
