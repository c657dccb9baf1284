// fonts.cpp - the face table behind font ids, font specifications, fonts
// fitted to a cell, and the terminal fonts shipped with the runtime.
//
// A face id names a FontFaceSpec in the face map. Only ReferencedFontIDs
// count references; plain FontFlags (in attributes, parsed specifications)
// may still name a face after its last reference went and it was deleted,
// so every lookup takes an id with no face as the default face. The same
// (name, family) pair always gets the same id while its face lives, and ids
// freed by deleted faces are handed out again only after the counter has
// reached FONT_FACE_ID_MAX, which keeps a stale id from naming a new face
// for as long as the ids allow.
#include "screen/fonts.h"

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <wx/dc.h>
#include <wx/font.h>

#include "core/basic.h"
#include "core/platform/platform.h"
#include "core/utils.h"
#include "core/valuetypes.h"
#include "core/zvalloc.h"
#include "screen/controltypes.h"

// ---- the face map ------------------------------------------------------------------

FontFaceSpec::FontFaceSpec(const char* name, int familyCode) : family(familyCode)
{
    if (name) {
        faceName = ZV_STRDUP(name);
        if (!faceName)
            zvassert("tempStringSpec", "fonts", __LINE__);
    }
}

FontFaceSpec::~FontFaceSpec()
{
    ZV_FREE(faceName);
}

namespace {

struct FaceMap {
    std::unordered_map<int16_t, FontFaceSpec*> specs;
    // The id of every registered pair: upper-cased name, family.
    std::map<std::pair<std::string, int>, int16_t> ids;
    std::set<int16_t> freedIds;
    int32_t nextId = 1;
};

FaceMap* faceMap = nullptr;

FaceMap& theFaceMap()
{
    if (!faceMap) {
        faceMap = new FaceMap;
        faceMap->specs.reserve(100);
    }
    return *faceMap;
}

// A face with no name and one with an empty name are told apart.
std::pair<std::string, int> faceKey(const char* name, int family)
{
    std::string upper(name ? std::string("=") + name : "");
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return {upper, family};
}

}  // namespace

int16_t registerFontFace(const char* name, int family)
{
    FaceMap& map = theFaceMap();
    auto key = faceKey(name, family);
    auto known = map.ids.find(key);
    if (known != map.ids.end())
        return known->second;
    int16_t id;
    if (map.nextId <= FONT_FACE_ID_MAX) {
        id = static_cast<int16_t>(map.nextId++);
    } else if (!map.freedIds.empty()) {
        id = *map.freedIds.begin();
        map.freedIds.erase(map.freedIds.begin());
    } else {
        return 0;
    }
    if (getMappedFont(id))
        zvassert("!getMappedFont(ret)", "fonts", __LINE__);
    map.specs[id] = new FontFaceSpec(name, family);
    map.ids[key] = id;
    return id;
}

FontFaceSpec* getMappedFont(int16_t fontId)
{
    if (!faceMap || fontId == 0)
        return nullptr;
    auto found = faceMap->specs.find(fontId);
    return found == faceMap->specs.end() ? nullptr : found->second;
}

void addFontFaceReference(int16_t fontId, int32_t delta)
{
    FontFaceSpec* spec = getMappedFont(fontId);
    if (!spec)
        return;
    spec->references += delta;
    if (spec->references != 0)
        return;
    faceMap->ids.erase(faceKey(spec->faceName, spec->family));
    faceMap->specs.erase(fontId);
    faceMap->freedIds.insert(fontId);
    delete spec;
}

static const char* familyWord(int family)
{
    switch (family) {
    case FONT_FAMILY_DECOR:
        return "DECOR";
    case FONT_FAMILY_ROMAN:
        return "ROMAN";
    case FONT_FAMILY_SCRIPT:
        return "SCRIPT";
    case FONT_FAMILY_SWISS:
        return "SWISS";
    case FONT_FAMILY_MODERN:
        return "MODERN";
    default:
        return nullptr;
    }
}

void getFontFaceName(int16_t fontId, char* out, int32_t size)
{
    if (size <= 0)
        return;
    out[0] = 0;
    const FontFaceSpec* spec = getMappedFont(fontId);
    if (!spec)
        return;
    std::string text(spec->faceName ? spec->faceName : "");
    if (const char* word = familyWord(spec->family)) {
        // A face given by its name, even an empty one, separates the word.
        if (spec->faceName)
            text += ':';
        text += word;
    }
    copyTextBounded(out, text.c_str(), static_cast<size_t>(size));
}

void clearFontFaceMap()
{
    if (!faceMap)
        return;
    for (auto& entry : faceMap->specs)
        delete entry.second;
    delete faceMap;
    faceMap = nullptr;
}

int32_t fontFaceCount()
{
    return faceMap ? static_cast<int32_t>(faceMap->specs.size()) : 0;
}

// ---- references ----------------------------------------------------------------------

ReferencedFontID::~ReferencedFontID()
{
    addFontFaceReference(fontId(), -1);
}

void ReferencedFontID::setFontId(int16_t id)
{
    if (id != 0 && !getMappedFont(id))
        id = 0;
    if (id == fontId())
        return;
    addFontFaceReference(id, 1);
    addFontFaceReference(fontId(), -1);
    FontFlags::setFontId(id);
}

// One slot a control kind; the kind no control has names every slot.
static_assert(FONT_GROUP_SIZE == CONTROL_KIND_COUNT && FONT_GROUP_ALL == CONTROL_UNUSED);

FontGroup::FontGroup(const FontFlags& all)
{
    for (ReferencedFontID& slot : slots)
        slot.assign(all);
}

FontGroup::FontGroup(const FontFlags* fonts)
{
    for (int kind = 0; kind < FONT_GROUP_SIZE; kind++)
        slots[kind].assign(fonts[kind]);
}

void FontGroup::assign(int kind, const FontFlags& flags)
{
    if (kind == FONT_GROUP_ALL) {
        for (ReferencedFontID& slot : slots)
            slot.assign(flags.merge(slot));
        return;
    }
    at(kind).assign(flags);
}

ReferencedFontID& FontGroup::at(int kind)
{
    ZV_ASSERT(kind >= 0 && kind < FONT_GROUP_SIZE);
    return slots[kind];
}

// ---- specifications ------------------------------------------------------------------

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
    static const struct { const char* word; int family; } families[] = {
        {"ROMAN", FONT_FAMILY_ROMAN}, {"SWISS", FONT_FAMILY_SWISS}, {"DECOR", FONT_FAMILY_DECOR},
        {"SCRIPT", FONT_FAMILY_SCRIPT}, {"MODERN", FONT_FAMILY_MODERN},
    };
    int16_t style = 0;
    int family = FONT_FAMILY_DEFAULT;
    std::string face;
    bool named = false;
    const char* p = text ? text : "";
    for (;;) {
        const char* colon = strchr(p, ':');
        const char* end = colon ? colon : p + strlen(p);
        const char* start = p;
        while (start < end && *start == ' ')
            start++;
        const char* last = end;
        while (last > start && last[-1] == ' ')
            last--;
        std::string word(start, last);
        for (char& c : word)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        bool known = false;
        for (const auto& w : words)
            if (word == w.word) {
                style = static_cast<int16_t>((style & ~w.group) | w.bits);
                known = true;
            }
        for (const auto& f : families)
            if (word == f.word) {
                family = f.family;
                known = true;
            }
        if (!known && !word.empty()) {
            face = word;
            named = true;
        }
        if (!colon)
            break;
        p = colon + 1;
    }
    int16_t id = named || family != FONT_FAMILY_DEFAULT ? registerFontFace(face.c_str(), family) : 0;
    *out = FontFlags(id, style);
}

int32_t controlFontHeight(int controlType, int16_t style, int32_t cellHeight)
{
    int32_t base = cellHeight;
    switch (controlKind(controlType).fontBase) {
    case FONT_BASE_FRAMED:
        base = cellHeight - 4;
        break;
    case FONT_BASE_CELL:
        base = cellHeight;
        break;
    case FONT_BASE_NONE:
        zvassert("Control does not have a sizing policy.", "fonts", __LINE__);
    }
    int32_t height;
    switch (style & FONT_SIZE_GROUP) {
    case FONT_LARGE:
        height = minOf(cellHeight - 2, base);
        break;
    case FONT_MEDIUM:
        height = cellHeight - 4;
        break;
    case FONT_SMALL:
        height = minOf(static_cast<int32_t>(cellHeight * 0.6), cellHeight - 4);
        break;
    default:
        // MAX, and a style that names no size (a FONT= with a face only) or
        // several: a control's text never ends the run.
        height = base;
        break;
    }
    return maxOf(height, 1);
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
