// attributes.cpp - attribute specifications and the named attribute and
// colour lists.
//
// An attribute part is read character by character: digits give a cursor
// position, letters pick SCREEN attributes and field behaviours, "[name]"
// takes a named attribute, "^" a keyword, and "/" starts the colour part
// (foreground, then after ":" background). The SCREEN attributes and the
// display kind are those of the running side's settings record.
#include "link/attributes.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "core/basic.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "link/fieldsconfig.h"

// Turns attribute texts into an Attribute plus field and format flags, and keeps the two lists of
// names such texts may use. The public parse calls end in parseAttributesAs, which hands "^" to
// parseAttributeKeyword and "/" to parseColorPart, and looks names up in the lists below. Parsing
// reads the lists but does not change them, so a name has to be defined before a text using it is
// parsed. Entries are owned by the lists, and new ones go in at the head.
AttributeList* attributeLists = nullptr;
ColorList* colorLists = nullptr;

// Frees the name only. The next pointer is left alone, so deleting one entry does not delete the
// chain behind it; deleteEntries walks that.
AttributeList::~AttributeList()
{
    ZV_FREE(name);
}

ColorList::~ColorList()
{
    ZV_FREE(name);
}

#define LIST_NAME_LIMIT 12

// Flags that carry colour information (the bright bits alone do not).
#define ATTR_ANY_COLOR (0x7 | 0x70 | ATTR_FG_WINDOWS | ATTR_BG_WINDOWS | ATTR_FG_RGB | ATTR_BG_RGB)

// An empty name is refused here, which is also how readListName comes to reject "[]".
int checkListName(const char* name)
{
    size_t length = strlen(name);
    if (length == 0 || length > LIST_NAME_LIMIT)
        return ERR_LIST_NAME;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (!isalnum(c) && c != '_' && c != '-')
            return ERR_LIST_NAME;
    }
    return 0;
}

int readListName(const char** cursor, const char* end, char* name)
{
    const char* p = *cursor;
    const char* close = static_cast<const char*>(memchr(p, ']', end - p));
    // The length is tested before the copy, because callers pass a buffer of LIST_NAME_LIMIT + 1
    // bytes. At this exit the cursor has not moved; when checkListName refuses the name below, it
    // already stands after the "]".
    if (!close || close - p > LIST_NAME_LIMIT)
        return ERR_LIST_NAME;
    size_t length = close - p;
    memcpy(name, p, length);
    name[length] = 0;
    *cursor = close + 1;
    return checkListName(name);
}

// ---- the colour part ---------------------------------------------------------

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "#" and six hexadecimal digits (upper case only) at *cursor, moved past them.
static int readRgbDigits(const char** cursor, const char* end, int32_t* rgb)
{
    const char* p = *cursor;
    // The caller has already consumed the "#", so six characters must remain before end. "FF8000"
    // gives 255 * 65536 + 128 * 256 + 0 = 16744448. On failure neither the cursor nor *rgb
    // changes.
    if (end - p < 6)
        return ERR_COLOR_VALUE;
    int32_t value = 0;
    for (int i = 0; i < 6; i++) {
        int digit = hexDigit(p[i]);
        if (digit < 0)
            return ERR_COLOR_VALUE;
        value = value * 16 + digit;
    }
    *rgb = value;
    *cursor = p + 6;
    return 0;
}

// The colour part after a "/": *colorGiven becomes true when it is present.
static int parseColorPart(const char** cursor, const char* end, Attribute* attribute, bool* colorGiven,
                          int32_t variant)
{
    const char* p = *cursor;
    // colorGiven stays false here, so the caller still merges its base attribute as if no colour
    // part had been written.
    if (variant == 'N') {
        // A monochrome display has no colours to read.
        while (p < end && *p != ',' && *p != ';')
            p++;
        *cursor = p;
        return 0;
    }
    // A colour part replaces colours that earlier letters or a named attribute brought in, so
    // their flags are cleared before reading. With nothing after the "/", the earlier colours
    // stay.
    if (p < end && *p != ';') {
        *colorGiven = true;
        attribute->flags &= ~(ATTR_FG_PC | ATTR_BG_PC | ATTR_FG_WINDOWS | ATTR_BG_WINDOWS | ATTR_FG_RGB | ATTR_BG_RGB);
    }
    // The shift is 0 for the foreground and 4 for the background, so one set of letters serves
    // both halves. "RG:B" sets 4 and 2, moves to the background, then sets 1 << 4, giving 0x16 in
    // all.
    int shift = 0;
    int error = 0;
    while (!error && p < end && *p != ',' && *p != ';') {
        char c = static_cast<char>(toupper(static_cast<unsigned char>(*p++)));
        bool background = shift == 4;
        int32_t rgb;
        switch (c) {
        case ':': shift = 4; break;
        case 'B': attribute->flags |= 1 << shift; break;
        case 'G': attribute->flags |= 2 << shift; break;
        case 'R': attribute->flags |= 4 << shift; break;
        case 'H': attribute->flags |= 8 << shift; break;
        case 'W': attribute->flags |= background ? ATTR_BG_WINDOWS : ATTR_FG_WINDOWS; break;
        // In the foreground half T is accepted without effect.
        case 'T':
            if (background)
                attribute->flags |= ATTR_TRANSPARENT;
            break;
        case '#':
        case '[': {
            if (c == '#') {
                error = readRgbDigits(&p, end, &rgb);
            } else {
                char name[LIST_NAME_LIMIT + 1];
                error = readListName(&p, end, name);
                // An undefined colour name is an error, unlike an undefined attribute name, which
                // parseAttributesAs replaces by the base.
                if (!error)
                    error = lookupColor(name, &rgb);
            }
            // This break leaves only the switch; the loop then ends because its condition tests
            // error.
            if (error)
                break;
            if (background) {
                attribute->background = rgb;
                attribute->flags |= ATTR_BG_RGB;
            } else {
                attribute->foreground = rgb;
                attribute->flags |= ATTR_FG_RGB;
            }
            break;
        }
        default:
            // With relaxedFieldSpecs set, an unknown character is skipped and reading goes on.
            if (!getFieldsConfig()->relaxedFieldSpecs)
                error = ERR_COLOR_LETTER;
            break;
        }
    }
    *cursor = p;
    return error;
}

// ---- keywords and letters --------------------------------------------------------

int parseAttributeKeyword(const char** cursor, const char* end, Attribute* attribute, int32_t* fieldFlags,
                          int32_t* formatFlags, int32_t* cursorField)
{
    // Kind 1 asks for the cursor and kind 2 for a combo button; these go to outputs of their own.
    // Kind 0 entries are fully described by their two flag columns.
    static const struct { const char* word; int32_t fieldFlag; int32_t attributeFlag; int kind; } keywords[] = {
        {"LABEL", FIELD_LABEL, 0, 0},
        {"ADVANCE", FIELD_ADVANCE, 0, 0},
        {"CURSOR", 0, 0, 1},
        {"CHGEXIT", FIELD_CHANGE_EXIT, 0, 0},
        {"NOWAIT", FIELD_NO_WAIT, 0, 0},
        {"LEAVE", FIELD_LEAVE, 0, 0},
        {"PROTECT", FIELD_PROTECTED, ATTR_PROTECT, 0},
        {"COMBO", 0, 0, 2},
        {"SUNKEN", 0, ATTR_SUNKEN, 0},
        {"TAB", FIELD_TAB_STOP, 0, 0},
        {"EXIT", FIELD_EXIT, 0, 0},
    };
    const char* p = *cursor;
    for (const auto& keyword : keywords) {
        size_t length = strlen(keyword.word);
        // The length test keeps the comparison from reading past end. Only the keyword's own
        // length is compared and no delimiter is needed, so in "TABX" TAB matches and X is left
        // for the caller to read as a letter. The first match wins: a new word that begins with a
        // shorter entry must stand before that entry.
        if (static_cast<size_t>(end - p) < length || strncasecmp(p, keyword.word, length) != 0)
            continue;
        *fieldFlags |= keyword.fieldFlag;
        attribute->flags |= keyword.attributeFlag;
        if (keyword.kind == 1)
            *cursorField = 1;
        else if (keyword.kind == 2)
            *formatFlags |= FORMAT_COMBO;
        *cursor = p + length;
        return 0;
    }
    return ERR_ATTRIBUTE_KEYWORD;
}

// Declared ahead because the parser needs it, while its definition sits with the lists it
// searches.
static int lookupAttributeVariant(const char* name, Attribute* out, int32_t variant);

// parseFieldAttributes for the display variant given.
static int parseAttributesAs(int32_t variant, const char** cursor, const char* end, const Attribute& base,
                             int32_t* cursorPos, Attribute* attribute, int32_t* fieldFlags, int32_t* formatFlags,
                             int32_t* cursorField)
{
    const FieldsConfig& config = *getFieldsConfig();
    // result collects the attribute; saved is the state after the last R or S, to which U returns
    // under 3-D underlining.
    Attribute result, saved;
    bool digitSeen = false, invisible = false, underlineSeen = false, colorGiven = false;
    // Digits add up even when letters stand between them: "1B2" gives 12. The position handed back
    // is one less, so 12 becomes 11, and 0 becomes -1 just like a part without digits.
    int32_t number = 0;
    int error = 0;
    const char* p = *cursor;
    while (!error && p < end && *p != ',' && *p != ';') {
        if (isdigit(static_cast<unsigned char>(*p))) {
            // A position past any field is kept as the largest number, which
            // no field holds, rather than wrapping round to one that does.
            number = number > (INT32_MAX - 9) / 10 ? INT32_MAX : number * 10 + (*p - '0');
            p++;
            digitSeen = true;
            continue;
        }
        char c = static_cast<char>(toupper(static_cast<unsigned char>(*p++)));
        // Under 3-D underlining, B and H after a U are not merged.
        bool underlined = underlineSeen && config.fields3dUnderline;
        switch (c) {
        case '@': *fieldFlags |= FIELD_AT_SIGN; break;
        case 'A': *fieldFlags |= FIELD_ADVANCE; break;
        case 'B':
        case 'H':
            // Even when the merge is skipped, the letter still marks the field as having its own
            // attribute.
            if (!underlined)
                result.merge(c == 'B' ? config.screenB : config.screenH);
            *fieldFlags |= FIELD_OWN_ATTRIBUTE;
            break;
        case 'C': *cursorField = 1; break;
        case 'E': *fieldFlags |= FIELD_CHANGE_EXIT; break;
        case 'G': *fieldFlags |= FIELD_NO_WAIT; break;
        case 'I':
            // Only noted here and applied after the loop, since it may replace the whole result,
            // whatever letters follow.
            invisible = true;
            *fieldFlags |= FIELD_OWN_ATTRIBUTE;
            break;
        case 'L': *fieldFlags |= FIELD_LEAVE; break;
        case 'N': *fieldFlags |= FIELD_OWN_ATTRIBUTE; break;
        case 'P':
            *fieldFlags |= FIELD_PROTECTED;
            result.flags |= ATTR_PROTECT;
            break;
        case 'Q': *formatFlags |= FORMAT_COMBO; break;
        case 'R':
            result.merge(config.screenR);
            saved = result;
            *fieldFlags |= FIELD_OWN_ATTRIBUTE;
            break;
        case 'S':
            *fieldFlags |= FIELD_SHADOW;
            result.flags |= ATTR_SUNKEN;
            saved = result;
            *fieldFlags |= FIELD_OWN_ATTRIBUTE;
            break;
        case 'T': *fieldFlags |= FIELD_TAB_STOP; break;
        case 'U':
            underlineSeen = true;
            // Drops what B or H merged since the last R or S. In "RBU" the result goes back to its
            // state after R before the underline is merged; without an R or S it goes back to an
            // empty Attribute.
            if (config.fields3dUnderline)
                result = saved;
            result.merge(config.screenU);
            *fieldFlags |= FIELD_OWN_ATTRIBUTE;
            break;
        case 'X': *fieldFlags |= FIELD_EXIT; break;
        case '[': {
            char name[LIST_NAME_LIMIT + 1];
            error = readListName(&p, end, name);
            // The named attribute replaces the result instead of merging, so earlier letters lose
            // their effect on it, while field flags already set remain. Letters after the "]" work
            // on top of it.
            if (!error && lookupAttributeVariant(name, &result, variant) != 0)
                result = base;
            *fieldFlags |= FIELD_OWN_ATTRIBUTE;
            break;
        }
        case '^': error = parseAttributeKeyword(&p, end, &result, fieldFlags, formatFlags, cursorField); break;
        // parseColorPart stops only at a separator, at end or on an error, so this loop ends after
        // it and a colour part is the last thing read.
        case '/': error = parseColorPart(&p, end, &result, &colorGiven, variant); break;
        // Unknown letters are ignored here, whatever relaxedFieldSpecs says.
        default: break;
        }
    }
    *cursor = p;
    // After an error the base, the invisible attribute and *cursorPos are left out; the caller
    // gets the result as far as it was built.
    if (!error) {
        // Bright bits alone do not keep the base away. An explicit colour part does, even if it
        // set no colour flag.
        if (!(result.flags & ATTR_ANY_COLOR) && !colorGiven)
            result.merge(base);
        if (invisible) {
            if (variant == 'N' || config.screenI.flags || config.s36Mode)
                result = config.screenI;
            result.flags |= ATTR_I;
        }
        // The mask leaves out the bright bits, so they neither prevent the match nor change: 0xF9
        // & 0x77 is 0x71, and the flags become 0xF8.
        if (variant == 'N' && (result.flags & 0x77) == 0x71)
            result.flags &= ~0x7;
        *cursorPos = digitSeen ? number - 1 : -1;
    }
    *attribute = result;
    return error;
}

int parseFieldAttributes(const char** cursor, const char* end, const Attribute& base, int32_t* cursorPos,
                         Attribute* attribute, int32_t* fieldFlags, int32_t* formatFlags, int32_t* cursorField)
{
    return parseAttributesAs(getFieldsConfig()->attributeVariant, cursor, end, base, cursorPos, attribute, fieldFlags,
                             formatFlags, cursorField);
}

// Only the variant is overridden. The SCREEN letters still merge from the running side's settings,
// while the base is taken from fieldsconfig.
int parseAttributeSpecAs(int32_t variant, int32_t* cursorPos, Attribute* attribute, int32_t* flags,
                         const char* text)
{
    // A null text counts as empty: no flags, position -1, and the base as the attribute.
    const char* p = text ? text : "";
    int32_t formatFlags = 0, cursorField = 0;
    *flags = 0;
    *cursorPos = -1;
    // Format flags and the cursor request end in locals, so Q, C and their keywords are accepted
    // but have no effect for these callers. The final cursor is dropped as well, so text after a
    // "," or ";" goes unread without an error.
    return parseAttributesAs(variant, &p, p + strlen(p), fieldsconfig.screenN, cursorPos, attribute, flags,
                             &formatFlags, &cursorField);
}

int parseAttributeSpecWithBase(int32_t* cursorPos, Attribute* attribute, int32_t* flags, const char* text,
                               const Attribute& base)
{
    const char* p = text ? text : "";
    int32_t formatFlags = 0, cursorField = 0;
    *flags = 0;
    *cursorPos = -1;
    return parseFieldAttributes(&p, p + strlen(p), base, cursorPos, attribute, flags, &formatFlags, &cursorField);
}

int parseAttributeSpec(int32_t* cursorPos, Attribute* attribute, int32_t* flags, const char* text)
{
    return parseAttributeSpecWithBase(cursorPos, attribute, flags, text, fieldsconfig.screenN);
}

int parseBorderAttribute(int32_t* cursorPos, Attribute* attribute, int32_t* flags, const char* text)
{
    int error = parseAttributeSpec(cursorPos, attribute, flags, text);
    // S sets both FIELD_SHADOW and ATTR_SUNKEN, and a border wants just the shadow. ^SUNKEN on its
    // own sets no field flag and so keeps its look.
    if (*flags & FIELD_SHADOW)
        attribute->flags &= ~ATTR_SUNKEN;
    return error;
}

// ---- the named lists ---------------------------------------------------------------

AttributeList* findAttributeList(const char* name)
{
    for (AttributeList* entry = attributeLists; entry; entry = entry->next)
        if (strcasecmp(entry->name, name) == 0)
            return entry;
    return nullptr;
}

static AttributeList* findOrAddAttributeList(const char* name)
{
    if (AttributeList* entry = findAttributeList(name))
        return entry;
    AttributeList* entry = ZV_NEW AttributeList();
    // The entry needs a copy of its own, since its destructor frees the name. It is linked in only
    // after the name is set, because findAttributeList compares the name of each entry it passes.
    entry->name = ZV_STRDUP(name);
    if (!entry->name)
        zvassert("AttributeList::name", "attributes", __LINE__);
    entry->next = attributeLists;
    attributeLists = entry;
    return entry;
}

Attribute defaultInFieldColours(const Attribute& windowDefault, const Attribute& parsed)
{
    constexpr int32_t colourBits = ATTR_FG_PC | ATTR_BG_PC | ATTR_FG_WINDOWS | ATTR_BG_WINDOWS | ATTR_FG_RGB |
                                   ATTR_BG_RGB | ATTR_TRANSPARENT;
    Attribute result(windowDefault);
    if (!(parsed.flags & colourBits))
        return result;
    // The colour flags are exchanged as a set, not combined: if the field gave just a foreground,
    // the window's background flags go too. The two colour numbers come along, so an RGB flag is
    // not paired with the window's number.
    result.flags = (result.flags & ~colourBits) | (parsed.flags & colourBits);
    result.foreground = parsed.foreground;
    result.background = parsed.background;
    return result;
}

Attribute unitCellAttribute(const ufcb* unit)
{
    Attribute attribute(unit->ufattr);
    if (unit->ufnbr == CONSOLE_GUI_FILE_NUMBER)
        attribute.flags &= ~(ATTR_FG_WINDOWS | ATTR_BG_WINDOWS);
    return attribute;
}

// An existing entry keeps its address and the spelling of its first definition; only the variants
// change. The name is not checked here, so that is up to the caller.
int defineAttributeList(const char* name, const Attribute& normal, const Attribute& alternate)
{
    AttributeList* entry = findOrAddAttributeList(name);
    entry->normal = normal;
    entry->alternate = alternate;
    return 0;
}

// Any variant other than 'N' selects the alternate. When the name is missing *out is left
// untouched, and the caller chooses the fallback.
static int lookupAttributeVariant(const char* name, Attribute* out, int32_t variant)
{
    AttributeList* entry = findAttributeList(name);
    if (!entry)
        return 1;
    *out = variant == 'N' ? entry->normal : entry->alternate;
    return 0;
}

int lookupAttributeList(const char* name, Attribute* out)
{
    return lookupAttributeVariant(name, out, getFieldsConfig()->attributeVariant);
}

// Empties a list whose entries free their own members; the list is empty
// before the first entry goes.
template <typename Entry>
static void deleteEntries(Entry*& head)
{
    Entry* entry = head;
    head = nullptr;
    while (entry) {
        // The link is read before the delete, as the entry cannot be read afterwards.
        Entry* next = entry->next;
        ZV_DELETE(entry);
        entry = next;
    }
}

void clearAttributeLists()
{
    deleteEntries(attributeLists);
}

ColorList* findColorList(const char* name)
{
    for (ColorList* entry = colorLists; entry; entry = entry->next)
        if (strcasecmp(entry->name, name) == 0)
            return entry;
    return nullptr;
}

int defineColor(const char* name, int32_t rgb)
{
    ColorList* entry = findColorList(name);
    if (!entry) {
        entry = ZV_NEW ColorList();
        entry->name = ZV_STRDUP(name);
        if (!entry->name)
            zvassert("ColorList::name", "attributes", __LINE__);
        entry->next = colorLists;
        colorLists = entry;
    }
    // Reached for new and existing entries alike, so defining a name again changes its colour in
    // place. Attributes parsed earlier hold a copy of the number and keep the old colour.
    entry->rgb = rgb;
    return 0;
}

int lookupColor(const char* name, int32_t* rgb)
{
    ColorList* entry = findColorList(name);
    // *rgb is not written on this path, so callers must test the result before using it.
    if (!entry)
        return ERR_COLOR_VALUE;
    *rgb = entry->rgb;
    return 0;
}

void clearColorLists()
{
    deleteEntries(colorLists);
}
