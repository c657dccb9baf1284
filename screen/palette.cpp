// palette.cpp - the colour palette: the PC colours and the system's colours
// of highlighted, plain, sunken and 3-D fields.
#include "screen/palette.h"

#include <unordered_map>

#include <wx/settings.h>

#include "core/basic.h"
#include "core/valuetypes.h"

// Holds one table of colours packed as 0xRRGGBB and turns its slots, or direct RGB values, into
// toolkit colours. The table is filled on the first lookup through paletteRgb, and paletteReady
// records that. An attribute's foreground or background goes through attributeColour, which picks
// either the RGB cache or a palette slot. The cache is separate from the table and lasts until
// freeColourCache.
static uint32_t palette[PALETTE_SLOTS];
static bool paletteReady = false;

static uint32_t systemRgb(wxSystemColour index)
{
    wxColour c = wxSystemSettings::GetColour(index);
    return static_cast<uint32_t>(c.Red()) << 16 | static_cast<uint32_t>(c.Green()) << 8 | c.Blue();
}

void initPalette()
{
    static const uint32_t pcColours[16] = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    };
    for (int i = 0; i < 16; i++)
        palette[i] = pcColours[i];
    palette[18] = systemRgb(wxSYS_COLOUR_HIGHLIGHT);
    palette[19] = systemRgb(wxSYS_COLOUR_HIGHLIGHTTEXT);
    palette[20] = systemRgb(wxSYS_COLOUR_BTNFACE);
    palette[21] = systemRgb(wxSYS_COLOUR_BTNTEXT);
    palette[22] = palette[20];
    palette[23] = systemRgb(wxSYS_COLOUR_GRAYTEXT);
    palette[24] = systemRgb(wxSYS_COLOUR_WINDOW);
    palette[25] = systemRgb(wxSYS_COLOUR_WINDOWTEXT);
    palette[26] = systemRgb(wxSYS_COLOUR_BTNHIGHLIGHT);
    palette[27] = systemRgb(wxSYS_COLOUR_BTNSHADOW);
    palette[28] = systemRgb(wxSYS_COLOUR_3DDKSHADOW);
    // Slots 16 and 17 start as grey text on the button face, so a pair given to setInactiveColours
    // before this first fill is replaced here.
    setInactiveColours(palette[22], palette[23]);
    paletteReady = true;
}

uint32_t paletteRgb(int slot)
{
    ZV_ASSERT(BETWEEN(0, PALETTE_SLOTS - 1, slot));
    if (!paletteReady)
        initPalette();
    return palette[slot];
}

void setInactiveColours(uint32_t background, uint32_t foreground)
{
    palette[17] = background;
    palette[16] = foreground;
}

wxColour paletteColour(int slot)
{
    return wxColour(paletteRgb(slot) >> 16 & 0xFF, paletteRgb(slot) >> 8 & 0xFF, paletteRgb(slot) & 0xFF);
}

static std::unordered_map<uint32_t, wxColour*>* colourCache = nullptr;

const wxColour& getCachedColour(uint32_t rgb)
{
    if (!colourCache)
        colourCache = new std::unordered_map<uint32_t, wxColour*>(100);
    // The new map entry starts as a null pointer, and the reference lets the next lines fill it in
    // place with a single lookup.
    wxColour*& colour = (*colourCache)[rgb];
    if (!colour)
        colour = new wxColour(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    return *colour;
}

void freeColourCache()
{
    if (!colourCache)
        return;
    for (auto& entry : *colourCache)
        delete entry.second;
    delete colourCache;
    // Back to null, so that the next getCachedColour builds a new cache; references handed out
    // earlier are dead by now.
    colourCache = nullptr;
}

static wxColour attributeColour(AttributeColor colour)
{
    // The mask drops bits above the 24 colour bits, so that they cannot make a second cache entry
    // for one colour.
    return colour.isRgb ? getCachedColour(static_cast<uint32_t>(colour.value) & 0xFFFFFF)
                        : paletteColour(colour.value);
}

wxColour foregroundColour(const Attribute& attribute)
{
    return attributeColour(attribute.foregroundColor());
}

wxColour backgroundColour(const Attribute& attribute)
{
    return attributeColour(attribute.backgroundColor());
}
