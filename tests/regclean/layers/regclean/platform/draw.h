// The platform draws with cairo on the X server.
#pragma once
#include <cairo.h>
#include <X11/Xlib.h>
