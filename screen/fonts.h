// fonts.h - the runtime's font vocabulary: face names and style words.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

class FontFlags;

// The face name of a font id in out (size bytes); "" for id 0 and for ids
// no face is registered under.
void getFontFaceName(int16_t fontId, char* out, int32_t size);

// A font specification (words split at ":": a family, style words, a face
// name) as FontFlags: the style of its words, a later word of a group
// replacing an earlier one. No face table is kept, so the face id is 0.
void parseFontSpec(FontFlags* out, const char* text);

class wxDC;
class wxFont;
class wxString;

// A font request: a cell in pixels and the sizing policy (the style's size
// and width words and SIZEGLYPH).
struct FontSize {
    int32_t width = 0, height = 0;
    int32_t sizingPolicy = 0;
    // A width word other than NOWIDTH: proportional fonts are fitted to it too.
    bool hasWidthPolicy() const
    {
        return (sizingPolicy & FONT_WIDTH_GROUP) && !(sizingPolicy & FONT_NOWIDTH);
    }
};

void setSizing(FontSize* out, int32_t width, int32_t height, int32_t policy);
// A new font of the face (family, style, weight and underline as the
// toolkit names them), as large as fits the request's cell on the context;
// it is left selected there. The caller deletes it.
wxFont* createWxFont(wxDC& dc, const FontSize& size, int family, int style, int weight, bool underline,
                     const wxString& faceName, int encoding);
// Gives the font the largest pixel size that fits the request on the
// context, and leaves it selected there.
void fitFontToSize(wxDC& dc, wxFont& font, const FontSize& size);
// Whether "i" and "W" are as wide in the context's font: a fixed-pitch font.
bool measureNarrowWide(wxDC& dc);

// Registers the terminal fonts the runtime ships ("SystemPC.ttf" and
// "Terminal.ttf" in the folder, which ends with "/") for this process
// alone, before the toolkit starts; the number registered.
int32_t registerTerminalFonts(const char* folder);
