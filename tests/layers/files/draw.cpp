// A program-side file that draws through X11 and cairo directly.
#include <X11/Xlib.h>
#include <cairo/cairo-xlib.h>
