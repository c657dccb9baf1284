// A top-layer file that is not the application object: no toolkit, GTK or
// cairo header.
#include <gtk/gtk.h>
#include <cairo.h>
#include "core/clock.h"
