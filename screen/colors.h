// colors.h - the colour palette. The named attribute and colour lists are
// link's (link/attributes.h), since both sides read them.
#pragma once

#include <cstdint>

// The 29 palette slots: 0-15 the PC colours, 16/17 the INACTIVE foreground
// and background, 18-28 the system's highlight, field, window and 3-D colours.
#define PALETTE_SLOTS 29
// Fills the palette: the PC colours, the system colours, the INACTIVE pair.
void initPalette();
// A slot's colour as red * 65536 + green * 256 + blue.
uint32_t paletteRgb(int slot);
void setInactiveColours(uint32_t background, uint32_t foreground);
