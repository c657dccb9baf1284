// The screen side may draw through GTK, X11 and cairo.
#pragma once
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <cairo.h>
