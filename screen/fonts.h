// fonts.h - the runtime's font vocabulary: the faces registered under font
// ids, the references that keep them, the default fonts of a window, font
// specifications, and fonts fitted to a cell.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

// Font families, as the toolkit numbers them (wxFONTFAMILY_*).
enum : int {
    FONT_FAMILY_DEFAULT = 70, FONT_FAMILY_DECOR = 71, FONT_FAMILY_ROMAN = 72, FONT_FAMILY_SCRIPT = 73,
    FONT_FAMILY_SWISS = 74, FONT_FAMILY_MODERN = 75,
};

// The highest face id; ids are 1 to this, 0 is the default face.
#define FONT_FACE_ID_MAX 32767

// A registered face: what a face id stands for.
class FontFaceSpec {
public:
    FontFaceSpec(const char* name, int family);
    virtual ~FontFaceSpec();

    int32_t references = 0;   // ReferencedFontIDs that hold the id
    char* faceName = nullptr; // owned; none for a face given only by its family
    int family = FONT_FAMILY_DEFAULT;
};

// A face id for the face name (none or "" for none) and family. A pair
// already registered (the name compared without regard to case) keeps its
// id; a new pair takes the next id, and once the ids have all been handed
// out, the lowest id freed since. 0 (the default face) when every id is
// taken by a live face.
int16_t registerFontFace(const char* name, int family);
// The face of an id, or none (id 0, or an id whose face was deleted).
FontFaceSpec* getMappedFont(int16_t fontId);
// Adds delta to the face's reference count; a count that comes back to 0
// deletes the face and frees its id. Id 0 and ids with no face are left
// alone.
void addFontFaceReference(int16_t fontId, int32_t delta);
// The face name of a font id in out (size bytes): the name, then ":" and the
// family word when the family is not the default. "" for id 0 and for ids
// no face is registered under.
void getFontFaceName(int16_t fontId, char* out, int32_t size);
// Room enough for any face name getFontFaceName gives back whole.
#define FONT_FACE_NAME_ROOM 256
// Deletes every face (screen shutdown); ids start again from 1.
void clearFontFaceMap();
// The number of faces registered now.
int32_t fontFaceCount();

// A font id that holds one reference on its face while it names it. An id
// with no face behind it is taken as the default face (0).
class ReferencedFontID : public FontFlags {
public:
    ReferencedFontID() = default;
    ReferencedFontID(const ReferencedFontID& other) : FontFlags() { assign(other); }
    ~ReferencedFontID() override;
    void setFontId(int16_t id) override;
    // Takes the other's words, moving the reference.
    ReferencedFontID& operator=(const FontFlags& other)
    {
        assign(other);
        return *this;
    }
    ReferencedFontID& operator=(const ReferencedFontID& other)
    {
        assign(other);
        return *this;
    }
};

#define FONT_GROUP_SIZE 20
// FontGroup::assign's kind for every slot.
#define FONT_GROUP_ALL 2

// The default fonts of a window, one a control type.
class FontGroup {
public:
    explicit FontGroup(const FontFlags& all);
    explicit FontGroup(const FontFlags* fonts);   // FONT_GROUP_SIZE of them
    virtual ~FontGroup() = default;

    // FONT_GROUP_ALL: every slot takes the flags merged over it; any other
    // kind: that slot takes the flags.
    void assign(int kind, const FontFlags& flags);
    ReferencedFontID& at(int kind);

private:
    ReferencedFontID slots[FONT_GROUP_SIZE];
};

// A font specification (words split at ":": a family, style words, a face
// name) as FontFlags: the style of its words, a later word of a group
// replacing an earlier one; the face id of the name and family when the
// text gives either, else 0.
void parseFontSpec(FontFlags* out, const char* text);

// The pixel height of the font of a control type in a cell of cellHeight
// pixels for the style's size word (a style without one, or with several,
// takes MAX). At least 1.
int32_t controlFontHeight(int controlType, int16_t style, int32_t cellHeight);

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
