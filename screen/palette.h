// palette.h - toolkit colours: the palette's slots, the cache of RGB
// colours, and the colours an attribute draws with.
#pragma once

#include <cstdint>
#include <wx/colour.h>

#include "screen/colors.h"

class Attribute;

// A slot's colour (0 to PALETTE_SLOTS - 1).
wxColour paletteColour(int slot);
// The colour of red * 65536 + green * 256 + blue, built once and kept by
// the cache until freeColourCache.
const wxColour& getCachedColour(uint32_t rgb);
void freeColourCache();

// The colours an attribute's flags pick: the inactive pair, an RGB colour,
// a system colour or a PC colour.
wxColour foregroundColour(const Attribute& attribute);
wxColour backgroundColour(const Attribute& attribute);
