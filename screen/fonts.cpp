// fonts.cpp - face names and font specifications. No face is registered
// under any font id: every id has the empty face name.
#include "screen/fonts.h"

#include <cctype>
#include <cstring>

#include "core/utils.h"
#include "core/valuetypes.h"

void getFontFaceName(int16_t fontId, char* out, int32_t size)
{
    if (size > 0)
        out[0] = 0;
}

void parseFontSpec(FontFlags* out, const char* text)
{
    static const struct { const char* word; int16_t group; int16_t bits; } words[] = {
        {"ITAL", FONT_SLANT_GROUP, FONT_ITAL}, {"SLANT", FONT_SLANT_GROUP, FONT_SLANT},
        {"LIGHT", FONT_WEIGHT_GROUP, FONT_LIGHT}, {"BOLD", FONT_WEIGHT_GROUP, FONT_BOLD},
        {"MAX", FONT_SIZE_GROUP, FONT_MAX}, {"LARGE", FONT_SIZE_GROUP, FONT_LARGE},
        {"MEDIUM", FONT_SIZE_GROUP, FONT_MEDIUM}, {"SMALL", FONT_SIZE_GROUP, FONT_SMALL},
        {"WIDTH+", FONT_WIDTH_GROUP, FONT_WIDTH_PLUS}, {"WIDTH", FONT_WIDTH_GROUP, FONT_WIDTH},
        {"WIDTH-", FONT_WIDTH_GROUP, FONT_WIDTH_MINUS}, {"NOWIDTH", FONT_WIDTH_GROUP, FONT_NOWIDTH},
        {"UNDER", FONT_UNDER, FONT_UNDER},
    };
    int16_t style = 0;
    const char* p = text ? text : "";
    while (*p) {
        const char* colon = strchr(p, ':');
        const char* end = colon ? colon : p + strlen(p);
        const char* start = p;
        while (start < end && *start == ' ')
            start++;
        const char* last = end;
        while (last > start && last[-1] == ' ')
            last--;
        char word[16];
        size_t length = static_cast<size_t>(last - start);
        if (length < sizeof word) {
            for (size_t i = 0; i < length; i++)
                word[i] = static_cast<char>(toupper(static_cast<unsigned char>(start[i])));
            word[length] = 0;
            for (const auto& w : words)
                if (strcmp(word, w.word) == 0)
                    style = static_cast<int16_t>((style & ~w.group) | w.bits);
        }
        p = colon ? colon + 1 : end;
    }
    *out = FontFlags(0, style);
}
