// osfont.cpp - fonts private to the process, through fontconfig.
//
// The faces are added to the process's current font configuration, which
// the toolkit's font map takes up when it starts; added later, a second
// file would stay unseen by the map already made.
#include <fontconfig/fontconfig.h>

#include "core/platform/platform.h"

int osAddPrivateFont(const char* path)
{
    return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path)) ? 1 : 0;
}
