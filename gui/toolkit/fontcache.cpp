// fontcache.cpp - toolkit fonts for font ids: made from their face, fitted
// to a cell, cached most recently used first.
//
// Fitting costs a font creation and a handful of measurements, so the
// FONT_CACHE_SIZE fonts last asked for are kept, keyed by the face id, the
// style bits that change the toolkit font and the whole request; a miss
// starts from a cached font of the same face and style when there is one.
// Fonts are measured on a memory context: pixel sizes do not depend on the
// window they will be shown in.
#include "gui/toolkit/fontcache.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include "core/basic.h"
#include "gui/toolkit/wxtext.h"

namespace {

// The style bits that change the toolkit font: slant, weight, underline.
constexpr int16_t FONT_CACHE_STYLE_MASK = FONT_SLANT_GROUP | FONT_WEIGHT_GROUP | FONT_UNDER;

struct FontCacheEntry {
    ReferencedFontID flags;
    FontSize size;
    wxFont* font = nullptr;
    virtual ~FontCacheEntry() { delete font; }
};

// Most recently used first; made on the first lookup.
FontCacheEntry** fontCache = nullptr;

bool fontMatchesForCache(const FontCacheEntry& entry, const FontFlags& flags)
{
    return entry.font && entry.flags.fontId() == flags.fontId() &&
           (entry.flags.getStyle() & FONT_CACHE_STYLE_MASK) == (flags.getStyle() & FONT_CACHE_STYLE_MASK);
}

bool sameRequest(const FontSize& a, const FontSize& b)
{
    return a.width == b.width && a.height == b.height && a.sizingPolicy == b.sizingPolicy;
}

// Moves entry n to the front; the ones before it move back by one.
void touchFontCache(int32_t n)
{
    FontCacheEntry* entry = fontCache[n];
    for (int32_t k = n; k > 0; k--)
        fontCache[k] = fontCache[k - 1];
    fontCache[0] = entry;
}

int32_t findCached(const FontFlags& flags, const FontSize& size, FontCacheEntry** model)
{
    for (int32_t n = 0; n < FONT_CACHE_SIZE; n++) {
        FontCacheEntry* entry = fontCache[n];
        if (!fontMatchesForCache(*entry, flags))
            continue;
        if (sameRequest(entry->size, size))
            return n;
        if (model)
            *model = entry;
    }
    return -1;
}

// A copy of the model's font fitted to the request.
wxFont* createFontCopyFitted(wxDC& dc, const wxFont& model, const FontSize& size)
{
    auto* font = new wxFont(model);
    fitFontToSize(dc, *font, size);
    return font;
}

}  // namespace

wxFont* createFontFromSpec(wxDC& dc, const FontFlags& flags, const FontSize& size)
{
    const FontFaceSpec* spec = getMappedFont(flags.fontId());
    const int16_t style = flags.getStyle();
    const wxFontStyle slant = (style & FONT_ITAL)    ? wxFONTSTYLE_ITALIC
                              : (style & FONT_SLANT) ? wxFONTSTYLE_SLANT
                                                     : wxFONTSTYLE_NORMAL;
    const wxFontWeight weight = (style & FONT_LIGHT)  ? wxFONTWEIGHT_LIGHT
                                : (style & FONT_BOLD) ? wxFONTWEIGHT_BOLD
                                                      : wxFONTWEIGHT_NORMAL;
    const wxString face = spec && spec->faceName ? bytesToWx(spec->faceName) : wxString();
    wxFont* font = createWxFont(dc, size, spec ? spec->family : FONT_FAMILY_DEFAULT, slant, weight,
                                (style & FONT_UNDER) != 0, face, wxFONTENCODING_SYSTEM);
    if (!font->IsOk()) {
        // A face the font system cannot make at all: the default face.
        delete font;
        font = createWxFont(dc, size, FONT_FAMILY_DEFAULT, slant, weight, (style & FONT_UNDER) != 0, wxString(),
                            wxFONTENCODING_SYSTEM);
        if (!font->IsOk())
            zvassert("font -> Ok()", "fontcache", __LINE__);
    }
    return font;
}

wxFont* getCachedFont(const FontFlags& flags, const FontSize& size)
{
    if (!fontCache) {
        fontCache = new FontCacheEntry*[FONT_CACHE_SIZE];
        for (int32_t n = 0; n < FONT_CACHE_SIZE; n++)
            fontCache[n] = new FontCacheEntry;
    }
    FontCacheEntry* model = nullptr;
    int32_t hit = findCached(flags, size, &model);
    if (hit >= 0) {
        touchFontCache(hit);
        return fontCache[0]->font;
    }
    wxBitmap bitmap(8, 8, 24);
    wxMemoryDC dc(bitmap);
    wxFont* font = model ? createFontCopyFitted(dc, *model->font, size) : createFontFromSpec(dc, flags, size);
    dc.SetFont(wxNullFont);
    FontCacheEntry* last = fontCache[FONT_CACHE_SIZE - 1];
    delete last->font;
    last->font = font;
    last->flags.assign(flags);
    last->size = size;
    touchFontCache(FONT_CACHE_SIZE - 1);
    return font;
}

int32_t fontCachePosition(const FontFlags& flags, const FontSize& size)
{
    return fontCache ? findCached(flags, size, nullptr) : -1;
}

void deleteFontCaches()
{
    if (!fontCache)
        return;
    for (int32_t n = 0; n < FONT_CACHE_SIZE; n++)
        delete fontCache[n];
    delete[] fontCache;
    fontCache = nullptr;
}

wxFont* getControlFont(int controlType, const FontFlags& flags, int32_t cellWidth, int32_t cellHeight)
{
    int32_t policy = flags.getStyle() & (FONT_SIZE_GROUP | FONT_WIDTH_GROUP | FONT_SIZEGLYPH);
    // A font that names no width is fitted to the cell's width as well
    // (capitals and digits on average), so that a control shows as many
    // characters as its field has cells.
    if (!(policy & FONT_WIDTH_GROUP))
        policy |= FONT_WIDTH;
    FontSize size;
    setSizing(&size, cellWidth, controlFontHeight(controlType, flags.getStyle(), cellHeight), policy);
    return getCachedFont(flags, size);
}

void fontFlagsFromWxFont(FontFlags* out, const wxFont& font)
{
    int16_t style = FONT_MAX | FONT_NOWIDTH;
    if (font.GetUnderlined())
        style |= FONT_UNDER;
    // The toolkit's weights run from 100 to 900: lighter than normal is
    // LIGHT, semi-bold and heavier BOLD.
    if (font.GetNumericWeight() <= wxFONTWEIGHT_LIGHT)
        style |= FONT_LIGHT;
    else if (font.GetNumericWeight() >= wxFONTWEIGHT_SEMIBOLD)
        style |= FONT_BOLD;
    if (font.GetStyle() == wxFONTSTYLE_ITALIC)
        style |= FONT_ITAL;
    else if (font.GetStyle() == wxFONTSTYLE_SLANT)
        style |= FONT_SLANT;
    int family = font.GetFamily();
    if (family == wxFONTFAMILY_TELETYPE)
        family = FONT_FAMILY_MODERN;
    else if (family < FONT_FAMILY_DEFAULT || family > FONT_FAMILY_MODERN)
        family = FONT_FAMILY_DEFAULT;
    const std::string face = wxToBytes(font.GetFaceName());
    *out = FontFlags(registerFontFace(face.c_str(), family), style);
}
