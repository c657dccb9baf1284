// fonts.h - the runtime's font vocabulary: face names and style words.
#pragma once

#include <cstdint>

class FontFlags;

// The face name of a font id in out (size bytes); "" for id 0 and for ids
// no face is registered under.
void getFontFaceName(int16_t fontId, char* out, int32_t size);

// A font specification (words split at ":": a family, style words, a face
// name) as FontFlags: the style of its words, a later word of a group
// replacing an earlier one. No face table is kept, so the face id is 0.
void parseFontSpec(FontFlags* out, const char* text);
