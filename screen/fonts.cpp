// fonts.cpp - face names and the listing text of font flags. No face is
// registered under any font id: every id has the empty face name, and a
// listing text holds the style words alone.
#include "screen/fonts.h"

#include <cstring>

#include "core/utils.h"
#include "core/valuetypes.h"

void getFontFaceName(int16_t fontId, char* out, int32_t size)
{
    if (size > 0)
        out[0] = 0;
}

int32_t fontFlagsText(const FontFlags& flags, char* out, int32_t size)
{
    static const struct { int16_t bit; const char* word; } words[] = {
        {FONT_MAX, "MAX"}, {FONT_LARGE, "LARGE"}, {FONT_MEDIUM, "MEDIUM"}, {FONT_SMALL, "SMALL"},
        {FONT_WIDTH_PLUS, "WIDTH+"}, {FONT_WIDTH, "WIDTH"}, {FONT_WIDTH_MINUS, "WIDTH-"}, {FONT_NOWIDTH, "NOWIDTH"},
        {FONT_ITAL, "ITAL"}, {FONT_SLANT, "SLANT"}, {FONT_BOLD, "BOLD"}, {FONT_LIGHT, "LIGHT"},
        {FONT_UNDER, "UNDER"}, {FONT_SIZEGLYPH, "SIZEGLYPH"},
    };
    if (size <= 0)
        return 0;
    getFontFaceName(flags.fontId(), out, size);
    size_t n = strlen(out);
    for (const auto& w : words) {
        if (!(flags.getStyle() & w.bit))
            continue;
        size_t length = strlen(w.word) + (n ? 1 : 0);
        if (n + length >= static_cast<size_t>(size))
            break;
        if (n)
            out[n++] = ':';
        memcpy(out + n, w.word, strlen(w.word) + 1);
        n += strlen(w.word);
    }
    return static_cast<int32_t>(n);
}
