// attributes.h - attribute specifications: the texts that give a field, a
// window or a configuration statement its colours, flags and font, read
// against the settings record of the side that runs; and the named attribute
// and colour lists those texts refer to.
//
// The screen side builds the lists (ATTRIBUTE and COLOR arrive as remote
// calls); both sides live in one process, so a lookup on either side reads
// the same two lists.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

struct ufcb;

// Field flags: those an attribute part sets, and the rest of a field's
// behaviour bits.
enum : int32_t {
    FIELD_NO_WAIT = 0x1,         // G, ^NOWAIT, a NOWAIT part
    FIELD_OWN_ATTRIBUTE = 0x2,   // the field keeps its attribute instead of the window's default
    FIELD_STORED = 0x4,          // the value has been stored into its variable (or must not be)
    FIELD_PROTECTED = 0x8,       // P, ^PROTECT
    FIELD_MULTI_LINE = 0x10,     // Tab moves 7 positions, a full field grows by a row
    FIELD_CHANGE_EXIT = 0x20,    // E, ^CHGEXIT
    FIELD_ADVANCE = 0x40,        // A, ^ADVANCE
    FIELD_SHADOW = 0x80,         // S (a border's shadow)
    FIELD_LOWER_CASE = 0x100,    // format suffix L
    FIELD_UPPER_CASE = 0x200,    // format suffix U
    FIELD_TAB_STOP = 0x400,      // T, ^TAB
    FIELD_CURFLD_ATTRIBUTE = 0x800, // keeps the CURFLD attribute while current
    FIELD_EXIT = 0x1000,         // X, ^EXIT
    FIELD_AT_SIGN = 0x2000,      // the at sign
    FIELD_CHANGED = 0x4000,      // the text was changed during input
    FIELD_LEAVE = 0x8000,        // L, ^LEAVE; L after "=" of a list operation
    FIELD_HOME_END_EXIT = 0x10000, // Home and End end the edit with 122 and 123
    FIELD_OPERATION_C = 0x20000, // C after "=" of a list operation
    FIELD_ADD_VALUES = 0x40000,  // operation "+"
    FIELD_PREPEND_VALUES = 0x80000, // operation "-"
    FIELD_LABEL = 0x100000,      // ^LABEL
    FIELD_LINE_INPUT = 0x200000, // a line input's field: a pasted block is typed line by line
};
// Format flags: kind and format of a field.
enum : int32_t {
    FORMAT_CENTRED = 0x1,        // suffix C
    FORMAT_RIGHT = 0x2,          // suffix R
    FORMAT_ZERO_BLANK = 0x4,     // suffix Z: zero shown as blanks
    FORMAT_FREE = 0x8,           // format L, suffix F: all significant digits
    FORMAT_COMBO = 0x10,         // Q, ^COMBO: a combo button
    FORMAT_PICTURE = 0x20,       // "P" and a blank
    FORMAT_RADIO = 0x40,
    FORMAT_CHECK = 0x80,
    FORMAT_COMBO_BOX = 0x100,
    FORMAT_LIST = 0x200,
    FORMAT_GRID = 0x400,
    FORMAT_BUTTON = 0x1000,      // B before a key part
    FORMAT_HOT_TEXT = 0x2000,    // T before a key part
    FORMAT_SEARCH = 0x8000,
};

// One named attribute set (ATTRIBUTE [name]...): the variant parsed for a
// monochrome display and the one parsed for a colour display.
class AttributeList {
public:
    char* name = nullptr;   // as defined, at most 12 characters
    Attribute normal;       // parsed while attributeVariant was 'N'
    Attribute alternate;    // parsed while attributeVariant was 'Y'
    AttributeList* next = nullptr;
    virtual ~AttributeList();
};

// One named colour (COLOR [name]#rrggbb).
class ColorList {
public:
    char* name = nullptr;
    int32_t rgb = 0;        // red * 65536 + green * 256 + blue
    ColorList* next = nullptr;
    virtual ~ColorList();
};

// The newest entry of each list, or none.
extern AttributeList* attributeLists;
extern ColorList* colorLists;

// A list name: 0 when it has 1 to 12 characters of A-Z, a-z, 0-9, "_" and
// "-", else 863.
int checkListName(const char* name);
// The name after a "[" at *cursor up to its "]" (name holds 13 bytes); the
// cursor is left after the "]". 863 when the text ends first, or the name
// is too long or not a list name.
int readListName(const char** cursor, const char* end, char* name);

// One attribute part, from *cursor up to "," or ";" or end, where the cursor
// is left. base is taken when the part gives no colours; *cursorPos becomes
// the cursor position asked for less one (-1 without digits); *fieldFlags
// and *formatFlags gain the flags the part sets; *cursorField becomes 1 for
// C or ^CURSOR. 0, or 863, 812, 875 or 9500 at the first error, with the
// attribute and flags holding what was parsed so far.
int parseFieldAttributes(const char** cursor, const char* end, const Attribute& base, int32_t* cursorPos,
                         Attribute* attribute, int32_t* fieldFlags, int32_t* formatFlags, int32_t* cursorField);
// One keyword after "^" at *cursor (moved past it); 9500 when none matches.
int parseAttributeKeyword(const char** cursor, const char* end, Attribute* attribute, int32_t* fieldFlags,
                          int32_t* formatFlags, int32_t* cursorField);

// The whole text as one attribute part over base; *flags starts at 0 and
// receives the field flags. 0 or the parser's error.
int parseAttributeSpecWithBase(int32_t* cursorPos, Attribute* attribute, int32_t* flags, const char* text,
                               const Attribute& base);
// The same over the SCREEN N attribute of the program side's settings.
int parseAttributeSpec(int32_t* cursorPos, Attribute* attribute, int32_t* flags, const char* text);
// The same for the display variant given ('N' a monochrome display, else a
// colour one) whatever the settings hold; the settings are left as they are.
int parseAttributeSpecAs(int32_t variant, int32_t* cursorPos, Attribute* attribute, int32_t* flags,
                         const char* text);
// A border attribute (FIELDHELP BORDER=, OPEN BORDER=): parseAttributeSpec,
// and a shadow (field flag 0x80) takes the sunken look away again.
int parseBorderAttribute(int32_t* cursorPos, Attribute* attribute, int32_t* flags, const char* text);

// The attribute a field without an own attribute takes: the window's
// default in the colours of the field's colour part, when its attribute
// part had one (a colour part alone gives no own attribute, yet its colours
// are what the program asked the field to show in).
Attribute defaultInFieldColours(const Attribute& windowDefault, const Attribute& parsed);

// The attribute in which a window unit's cells are cleared and its typed
// lines drawn: the unit's own, except that the command console (GUI on)
// keeps its character-screen colours where the attribute asks for the
// system's.
Attribute unitCellAttribute(const ufcb* unit);

// Defines or replaces (in place, names compared ignoring case) a named
// attribute with its two variants; 0.
int defineAttributeList(const char* name, const Attribute& normal, const Attribute& alternate);
AttributeList* findAttributeList(const char* name);
// 1 when no entry has the name; otherwise *out becomes the variant for the
// running side's display (normal for 'N') and the answer is 0.
int lookupAttributeList(const char* name, Attribute* out);
// ATTRIBUTE CLEAR, and exit processing: every named attribute is deleted.
void clearAttributeLists();

// Defines or replaces a named colour; 0.
int defineColor(const char* name, int32_t rgb);
ColorList* findColorList(const char* name);
// 0 with *rgb set, or 812 when the name is not defined.
int lookupColor(const char* name, int32_t* rgb);
// Exit processing: every named colour is deleted.
void clearColorLists();
