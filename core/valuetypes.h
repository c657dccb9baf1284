// valuetypes.h - screen attributes, font flags and row/column pairs shared by both sides.
#pragma once

#include <cstdint>

// Describes how a screen field looks and where it lies, using flag words for fonts and colours and
// number pairs for positions and sizes. An Attribute contains a FontFlags; merge overlays one
// attribute on another, and foregroundColor and backgroundColor then resolve the flags to one
// colour for each side. In a merge, RGB values and the font count only when the other attribute's
// flag bit announces them. RowCol arithmetic writes to a result object that the caller supplies.
struct ufcb;
struct SerialCursor;

#define SERIALIZE_FONT_FLAGS_LENGTH 4

// Style bits of FontFlags, in five groups.
enum : int16_t {
    // Each group mask is the OR of its bits, and pickGroup treats a group as one choice, so a new
    // bit must lie within its group's mask.
    FONT_SIZE_GROUP = 0x000F, FONT_MAX = 0x0001, FONT_LARGE = 0x0002, FONT_MEDIUM = 0x0004, FONT_SMALL = 0x0008,
    FONT_WIDTH_GROUP = 0x00F0, FONT_WIDTH_PLUS = 0x0010, FONT_WIDTH = 0x0020, FONT_WIDTH_MINUS = 0x0040, FONT_NOWIDTH = 0x0080,
    FONT_SLANT_GROUP = 0x0300, FONT_ITAL = 0x0100, FONT_SLANT = 0x0200,
    FONT_WEIGHT_GROUP = 0x0C00, FONT_BOLD = 0x0400, FONT_LIGHT = 0x0800,
    FONT_SIZEGLYPH = 0x1000, FONT_UNDER = 0x2000,
};

class FontFlags {
public:
    FontFlags() = default;
    FontFlags(int16_t id, int16_t style) : fontIdWord(id), styleWord(style) {}
    FontFlags(const FontFlags& other) : fontIdWord(other.fontIdWord), styleWord(other.styleWord) {}
    virtual ~FontFlags() = default;

    int16_t fontId() const { return fontIdWord; }
    int16_t getStyle() const { return styleWord; }
    virtual void setFontId(int16_t id) { fontIdWord = id; }
    void setStyle(int16_t style) { styleWord = style; }

    // Copies both words without moving a font-table reference.
    FontFlags& copyFrom(const FontFlags& other) { fontIdWord = other.fontIdWord; styleWord = other.styleWord; return *this; }
    // Goes through the virtual setFontId, so an override sees the new id; copyFrom writes the word
    // directly.
    FontFlags& assign(const FontFlags& other) { setFontId(other.fontIdWord); styleWord = other.styleWord; return *this; }
    bool equals(const FontFlags& other) const { return fontIdWord == other.fontIdWord && styleWord == other.styleWord; }
    FontFlags merge(const FontFlags& fallback) const;
    int16_t pickGroup(const FontFlags& other, int16_t mask) const;
    int serialize(SerialCursor* cursor, int flags);

    // Plain assignment copies both words, like copyFrom.
    FontFlags& operator=(const FontFlags& other) { return copyFrom(other); }

private:
    int16_t fontIdWord = 0;
    int16_t styleWord = 0;
};

// The 4-byte wire form: font id, then style, each big-endian.

// Flag bits of an Attribute.
enum : int32_t {
    // Palette slots of 0 to 15, used when neither protection, an RGB flag nor the side's Windows
    // flag applies.
    ATTR_FG_PC = 0x0000000F,
    ATTR_BG_PC = 0x000000F0,
    ATTR_SUNKEN = 0x00000100,
    ATTR_HILITE = 0x00000400,
    ATTR_FG_WINDOWS = 0x00001000,
    ATTR_BG_WINDOWS = 0x00002000,
    ATTR_I = 0x00010000,
    ATTR_TRANSPARENT = 0x00020000,
    ATTR_PROTECT = 0x00040000,
    ATTR_FONT = 0x00080000,
    ATTR_FG_RGB = 0x00100000,
    ATTR_BG_RGB = 0x00200000,
};

// A colour as the attribute gives it: a palette slot or an RGB word.
struct AttributeColor {
    bool isRgb;
    // An RGB word when isRgb is set; otherwise a palette slot up to 15 or a system colour number
    // from 16 up, so the two ranges do not collide.
    int32_t value;
};

class Attribute {
public:
    int32_t flags = 0;
    int32_t foreground = 0;
    int32_t background = 0;
    FontFlags font;

    Attribute() = default;
    Attribute(const Attribute& other) : flags(other.flags), foreground(other.foreground), background(other.background), font(other.font) {}
    ~Attribute() = default;

    // The font keeps its words, but with ATTR_FONT gone a merge from this attribute no longer
    // passes them on.
    void clear() { flags = 0; foreground = 0; background = 0; }
    void reset(int32_t newFlags) { clear(); flags = newFlags; }
    Attribute& copyFrom(const Attribute& other) {
        flags = other.flags; foreground = other.foreground; background = other.background;
        font.copyFrom(other.font);
        return *this;
    }
    Attribute& operator=(const Attribute& other) { return copyFrom(other); }
    void merge(const Attribute& other);
    AttributeColor foregroundColor() const;
    AttributeColor backgroundColor() const;
};

// A 1-based screen position, a size, or a special position code (row -1).
struct RowCol {
    int32_t row = 0;
    int32_t column = 0;

    RowCol() = default;
    RowCol(int32_t r, int32_t c) : row(r), column(c) {}
    explicit RowCol(int32_t packedValue) { clear(); setPacked(packedValue); }

    void clear() { row = 0; column = 0; }
    void set(int32_t r, int32_t c) { row = r; column = c; }
    // One byte for each part: 0x0519 gives row 5, column 25.
    void setPacked(int32_t value) { row = (value >> 8) & 0xFF; column = value & 0xFF; }
    // Reverses setPacked only for rows and columns of 0 to 255; row 5, column 25 gives 1305.
    int32_t packed() const { return row * 256 + column; }
    void makeSpecial(int32_t n) { clear(); setSpecial(n); }
    void setSpecial(int32_t n) { row = -1; column = n; }
    // 0 stands for an ordinary position, so a special code of 0 cannot be told apart.
    int32_t specialCode() const { return row == -1 ? column : 0; }
    RowCol& add(const RowCol& other, RowCol& result) const { result.set(row + other.row, column + other.column); return result; }
    RowCol& subtract(const RowCol& other, RowCol& result) const { result.set(row - other.row, column - other.column); return result; }
    // Both parts must hold, so this is no total order: of (1,5) and (2,3), neither is lessOrEqual
    // to the other.
    bool lessOrEqual(const RowCol& other) const { return row <= other.row && column <= other.column; }
    // The end is inclusive: start (3,10), width 5 and height 2 give (4,14).
    void setEnd(const RowCol& start, int32_t width, int32_t height) { row = start.row + height - 1; column = start.column + width - 1; }
    bool operator==(const RowCol&) const = default;
};

// Row and column are chosen separately, so the result may be neither input: (1,5) and (2,3) give
// (1,3).
RowCol& minRowCol(RowCol& result, const RowCol& a, const RowCol& b);
RowCol& maxRowCol(RowCol& result, const RowCol& a, const RowCol& b);
bool rectanglesOverlap(RowCol start1, RowCol end1, RowCol start2, RowCol end2);
