// fonts.cpp - face names, fonts fitted to a cell, and the terminal fonts
// shipped with the runtime. No face is registered under any font id: every
// id has the empty face name.
#include "screen/fonts.h"

#include <cctype>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <wx/dc.h>
#include <wx/font.h>

#include "core/platform/platform.h"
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

// ---- fonts fitted to a cell ----------------------------------------------------

void setSizing(FontSize* out, int32_t width, int32_t height, int32_t policy)
{
    out->width = width;
    out->height = height;
    out->sizingPolicy = policy;
}

bool measureNarrowWide(wxDC& dc)
{
    return dc.GetTextExtent("i").x == dc.GetTextExtent("W").x;
}

// Whether the context's font is narrow enough for the request.
static bool fontFitsWidth(wxDC& dc, const FontSize& size, bool fixedPitch)
{
    if (fixedPitch)
        return dc.GetCharWidth() <= size.width;
    if (!size.hasWidthPolicy())
        return true;
    const char* sample = (size.sizingPolicy & FONT_WIDTH_PLUS)
                             ? "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890"
                         : (size.sizingPolicy & FONT_WIDTH) ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890"
                                                            : "WWWWWWWWWW";
    return dc.GetTextExtent(sample).x <= static_cast<wxCoord>(size.width * strlen(sample));
}

// The toolkit takes the height of a pixel size as the cell height whether or
// not SIZEGLYPH asks for the glyph's, so the height goes as it is.
static void trySize(wxDC& dc, wxFont& font, const wxSize& pixels)
{
    font.SetPixelSize(wxSize(pixels.x, pixels.y > 0 ? pixels.y : 1));
    dc.SetFont(font);
}

void fitFontToSize(wxDC& dc, wxFont& font, const FontSize& size)
{
    dc.SetFont(font);
    const bool fixedPitch = measureNarrowWide(dc);
    wxSize low(4, 4), high(0, size.height + 1), candidate(0, size.height), best = candidate;
    bool fitted = false, heightSettled = false, requestedTried = false;
    // The bisection ends within about log2 of the cell's sides; the bound
    // only guards against a font that answers inconsistently.
    for (int round = 0; round < 64; round++) {
        trySize(dc, font, candidate);
        if (fontFitsWidth(dc, size, fixedPitch)) {
            best = candidate;
            fitted = true;
            low = candidate;
        } else {
            high = candidate;
            if (!fitted)
                best = candidate;
        }
        if (!heightSettled) {
            const int step = (high.y - low.y) / 2;
            if (step != 0) {
                candidate = wxSize(candidate.x, low.y + step);
                continue;
            }
            heightSettled = true;
            if (!fixedPitch)
                break;
        }
        if (low.x >= size.width)
            break;
        if (high.x <= 1 && !requestedTried) {
            candidate = wxSize(size.width, low.y);
            requestedTried = true;
            continue;
        }
        const int step = (high.x - low.x) / 2;
        if (step == 0)
            break;
        candidate = wxSize(low.x + step, low.y);
    }
    trySize(dc, font, best);
}

wxFont* createWxFont(wxDC& dc, const FontSize& size, int family, int style, int weight, bool underline,
                     const wxString& faceName, int encoding)
{
    auto* font = new wxFont(wxFontInfo(wxSize(0, size.height > 0 ? size.height : 1))
                                .Family(static_cast<wxFontFamily>(family))
                                .Style(static_cast<wxFontStyle>(style))
                                .Weight(weight)
                                .Underlined(underline)
                                .FaceName(faceName)
                                .Encoding(static_cast<wxFontEncoding>(encoding)));
    fitFontToSize(dc, *font, size);
    return font;
}

// ---- the shipped terminal fonts -------------------------------------------------

int32_t registerTerminalFonts(const char* folder)
{
    int32_t registered = 0;
    for (const char* face : {"SystemPC", "Terminal"}) {
        std::string path = std::string(folder ? folder : "") + face + ".ttf";
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && osAddPrivateFont(path.c_str()))
            registered++;
    }
    return registered;
}
