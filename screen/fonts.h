// fonts.h - the runtime's font vocabulary: face names and style words.
#pragma once

#include <cstdint>

class FontFlags;

// The face name of a font id in out (size bytes); "" for id 0 and for ids
// no face is registered under.
void getFontFaceName(int16_t fontId, char* out, int32_t size);
// The listing text of font flags: the face name and the style words (MAX,
// LARGE, MEDIUM, SMALL, WIDTH+, WIDTH, WIDTH-, NOWIDTH, ITAL, SLANT, BOLD,
// LIGHT, UNDER, SIZEGLYPH) joined by ":"; its length.
int32_t fontFlagsText(const FontFlags& flags, char* out, int32_t size);
