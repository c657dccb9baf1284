// configoption.cpp - OPTION, the stack sizes and the other run-time
// configuration statements.
#include <cstring>

#include "core/config.h"
#include "core/scanning.h"
#include "interp/config.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

// What OPTION n does: sets the program-side switch optionSet[n], sets a
// byte or int32 of fieldsconfig, reads ON or OFF into one, or something of
// its own.
enum OptionKind : uint8_t {
    OPTION_INVALID, OPTION_PROGRAM, OPTION_RECORD, OPTION_RECORD_ON_OFF, OPTION_NO_EFFECT, OPTION_SPECIAL,
};

// byteField is set just for OPTION_RECORD and OPTION_RECORD_ON_OFF; the other kinds leave it null,
// so kind has to be tested before it is followed.
struct OptionEntry {
    OptionKind kind;
    uint8_t FieldsConfig::*byteField;
};

// One table serves configOption, which sets an option, and configOptionState, which reports it, so
// a number added here reaches both. A number listed as OPTION_PROGRAM becomes an index into
// optionSet and must stay below its size.
static OptionEntry optionEntry(int n)
{
    switch (n) {
    case 1: case 4: case 7: case 11: case 14: case 15: case 16: case 17: case 18: case 19: case 21:
    case 23: case 25: case 26: case 27: case 28: case 29: case 34: case 35: case 42: case 47: case 49:
    case 51: case 54:
        return {OPTION_PROGRAM, nullptr};
    case 6: case 10: case 30:
        return {OPTION_NO_EFFECT, nullptr};
    // These two can be switched both ways by the statement; a plain OPTION_RECORD number can only
    // put 1 in its byte.
    case 31: return {OPTION_RECORD_ON_OFF, &FieldsConfig::winDirectPrinting};
    case 50: return {OPTION_RECORD_ON_OFF, &FieldsConfig::noTextTheme};
    case 32: return {OPTION_RECORD, &FieldsConfig::suppressEscapeError};
    case 36: return {OPTION_RECORD, &FieldsConfig::selectCursor};
    case 37: return {OPTION_RECORD, &FieldsConfig::rightArrowDown};
    case 38: return {OPTION_RECORD, &FieldsConfig::relaxedFieldSpecs};
    case 39: return {OPTION_RECORD, &FieldsConfig::noLabelColonAlign};
    case 40: return {OPTION_RECORD, &FieldsConfig::hotButtons};
    case 41: return {OPTION_RECORD, &FieldsConfig::ignoreGuiControls};
    case 43: return {OPTION_RECORD, &FieldsConfig::selectChangesFields};
    case 44: return {OPTION_RECORD, &FieldsConfig::wheelAsArrows};
    case 45: return {OPTION_RECORD, &FieldsConfig::windowOnField};
    case 46: return {OPTION_RECORD, &FieldsConfig::numpadPlusMinus};
    case 48: return {OPTION_RECORD, &FieldsConfig::enterClearsFkey};
    case 52: return {OPTION_RECORD, &FieldsConfig::floatingSecondClick};
    case 53: return {OPTION_RECORD, &FieldsConfig::mouseInField};
    case 55: return {OPTION_RECORD, &FieldsConfig::nwpAlignChars};
    case 2: case 5: case 9: case 13: case 22: case 24: case 33: case 97: case 98: case 99:
        return {OPTION_SPECIAL, nullptr};
    default:
        return {OPTION_INVALID, nullptr};
    }
}

// A number after blanks and one comma, within low..high.
static bool optionNumber(const char* p, int32_t low, int32_t high, int32_t* out)
{
    int32_t n;
    // The range is tested after the parse has succeeded, because n has no value before that. A
    // refused argument leaves *out unwritten.
    if (!parseNumberToken(skipBlanksAndComma(p), &n) || n < low || n > high)
        return false;
    *out = n;
    return true;
}

// The options with a rule of their own: false when the argument is refused.
static bool specialOption(int n, const char* rest, bool fromCommand)
{
    int32_t value;
    switch (n) {
    case 2: fieldsconfig.controlCharacterKeys = 1; return true;
    // configOptionState compares with this same 4, with the 2 of option 22 and with the 0 of
    // option 24, so a value changed here must change there too. Option 24 works in reverse: it is
    // on while its field is 0.
    case 5: defaultIndexType = 4; return true;
    case 9:
        if (!optionNumber(rest, 1, 1000, &value))
            return false;
        maxUsersOption = value;
        return true;
    case 13:
        if (!optionNumber(rest, 20, 800, &value))
            return false;
        fieldsconfig.scanMilliseconds = value;
        return true;
    case 22: defaultBtreeVersion = 2; return true;
    case 24: fieldsconfig.selectXAttribute = 0; return true;
    case 33: {
        if (fromCommand)
            return false;
        static const char* const words[4] = {"30", "31", "32", "64"};
        // The code handed on is the position plus one: "30" gives 1 and "64" gives 4.
        // configOptionState turns it back through its positions table, so both lists must keep the
        // same order.
        for (int i = 0; i < 4; i++)
            if (strncmp(rest, words[i], 2) == 0)
                return setLockSpaceOption(i + 1) == 0;
        return false;
    }
    case 97:
        if (!optionNumber(rest, 1, 100, &value))
            return false;
        option97 = value;
        return true;
    case 98: nullRecordCheck = 0; return true;
    case 99: nullRecordCheck = 1; return true;
    default: return false;
    }
}

int configOption(ConfigStatement& s)
{
    int32_t n;
    int used = parseNumberToken(s.cursor, &n);
    if (!used)
        return CONFIG_FAILED;
    const char* rest = s.cursor + used;
    OptionEntry entry = optionEntry(n);
    bool ok = true;
    switch (entry.kind) {
    case OPTION_INVALID: ok = false; break;
    case OPTION_PROGRAM: optionSet[n] = 1; break;
    case OPTION_RECORD: fieldsconfig.*entry.byteField = 1; break;
    case OPTION_RECORD_ON_OFF: fieldsconfig.*entry.byteField = static_cast<uint8_t>(parseOnOffDefaultOn(rest)); break;
    case OPTION_NO_EFFECT: break;
    case OPTION_SPECIAL: ok = specialOption(n, rest, s.fromCommand); break;
    }
    if (!ok)
        return CONFIG_FAILED;
    // The record goes out after each accepted option, even one that changed no field of it; a
    // refused option has returned before this.
    remoteSetFieldsConfig();
    return CONFIG_ACCEPTED;
}

// One stack size: a number of at least minimum.
int configOptionState(int n)
{
    // These are answered before the table is asked, because OPTION_SPECIAL entries hold no place
    // to read from. Option 13 returns the milliseconds themselves and option 33 the size, so that
    // code 3 gives 32; the others give 1 or 0. Options 9, 97, 98 and 99 have no case and come out
    // as 0.
    switch (n) {
    case 2: return fieldsconfig.controlCharacterKeys != 0;
    case 5: return defaultIndexType == 4;
    case 13: return fieldsconfig.scanMilliseconds;
    case 22: return defaultBtreeVersion == 2;
    case 24: return fieldsconfig.selectXAttribute == 0;
    case 33: {
        static const int positions[5] = {0, 30, 31, 32, 64};
        return lockSpaceOption >= 1 && lockSpaceOption <= 4 ? positions[lockSpaceOption] : 0;
    }
    default: break;
    }
    // Keeps the optionSet[n] below within bounds for whatever number the caller passes.
    if (n < 0 || n >= CONFIG_OPTION_COUNT)
        return 0;
    OptionEntry entry = optionEntry(n);
    switch (entry.kind) {
    case OPTION_PROGRAM: return optionSet[n] != 0;
    case OPTION_RECORD:
    case OPTION_RECORD_ON_OFF: return fieldsconfig.*entry.byteField != 0;
    default: return 0;
    }
}

// The ceiling is the largest int16_t, as 32768 would not survive the cast. A refused number leaves
// *size as it was.
static int stackSize(ConfigStatement& s, int32_t minimum, int16_t* size)
{
    int32_t n;
    if (!parseNumberToken(s.cursor, &n) || n < minimum || n > 0x7FFF)
        return CONFIG_FAILED;
    *size = static_cast<int16_t>(n);
    return CONFIG_ACCEPTED;
}

// The middle argument is the smallest size accepted, so 499 fails here and 500 passes. The four
// sizes lie outside fieldsconfig, and nothing is sent to the screen side.
int configWorkStack(ConfigStatement& s) { return stackSize(s, 500, &workStackBytes); }
int configFlowStack(ConfigStatement& s) { return stackSize(s, 10, &flowStackCount); }
int configRpnStack(ConfigStatement& s) { return stackSize(s, 50, &rpnStackCount); }
int configForStack(ConfigStatement& s) { return stackSize(s, 5, &forStackCount); }

// The first number is required and goes to breakInterval. The second is optional, belongs to
// fieldsconfig and is the sole reason for sending the record.
int configBreak(ConfigStatement& s)
{
    int32_t n;
    int used = parseNumberToken(s.cursor, &n);
    if (!used)
        return CONFIG_FAILED;
    breakInterval = n;
    const char* p = skipBlanksAndComma(s.cursor + used);
    if (*p && *p != '!') {
        int32_t m;
        if (!parseNumberToken(p, &m))
            return CONFIG_FAILED;
        fieldsconfig.secondBreakValue = m;
        remoteSetFieldsConfig();
    }
    return CONFIG_ACCEPTED;
}

int configRd(ConfigStatement& s)
{
    int32_t n;
    if (!parseNumberToken(s.cursor, &n) || n > 15)
        return CONFIG_FAILED;
    fieldsconfig.rd = n;
    // The tolerance is half a unit of the last decimal place: n = 2 takes 0.5 to 0.05 and then
    // 0.005, and n = 0 leaves 0.5. The limit of 15 is about as many decimal digits as a double
    // holds.
    double epsilon = 0.5;
    for (int i = 0; i < n; i++)
        epsilon /= 10;
    fuzzEpsilon = epsilon;
    remoteSetFieldsConfig();
    return CONFIG_ACCEPTED;
}

int configDecimal(ConfigStatement& s)
{
    if (configWord(s.cursor, "ASSUMED"))
        fieldsconfig.decimalRequired = 0;
    else if (configWord(s.cursor, "REQUIRED"))
        fieldsconfig.decimalRequired = 1;
    else
        return CONFIG_FAILED;
    remoteSetFieldsConfig();
    return CONFIG_ACCEPTED;
}

int configBaseYear(ConfigStatement& s)
{
    int32_t n;
    // The full year is needed: 1930 is split into century 19 and year 30, while a bare 30 has
    // century 0 and is refused. Accepted years run from 1900 to 2399.
    if (!parseNumberToken(s.cursor, &n) || n / 100 < 19 || n / 100 > 23)
        return CONFIG_FAILED;
    baseCentury = n / 100;
    baseYear = n % 100;
    return CONFIG_ACCEPTED;
}

int configUserLevel(ConfigStatement& s)
{
    // The level is tested and stored as a character, so level 2 is kept as '2', code 50, and
    // readers of userLevel must compare with characters.
    if (*s.cursor < '0' || *s.cursor > '3')
        return CONFIG_FAILED;
    fieldsconfig.userLevel = *s.cursor;
    remoteSetFieldsConfig();
    return CONFIG_ACCEPTED;
}

int configS36Mode(ConfigStatement& s)
{
    // Whatever is not OFF, an empty argument included, switches the mode on.
    fieldsconfig.s36Mode = configWord(s.cursor, "OFF") ? 0 : 1;
    remoteSetFieldsConfig();
    return CONFIG_ACCEPTED;
}

int configDimOnly(ConfigStatement& s)
{
    dimOnly = configWord(s.cursor, "OFF") ? 0 : 1;
    return CONFIG_ACCEPTED;
}

int configChainDefault(ConfigStatement& s)
{
    // Nothing written leaves the default, a blank.
    chainDefault = *s.cursor ? static_cast<uint8_t>(*s.cursor) : ' ';
    return CONFIG_ACCEPTED;
}

int configMaxRecall(ConfigStatement& s)
{
    int32_t n;
    if (!parseNumberToken(s.cursor, &n) || n > 300)
        return CONFIG_FAILED;
    maxRecall = n;
    return CONFIG_ACCEPTED;
}

int configMaxSortMemory(ConfigStatement& s)
{
    int32_t n;
    int used = parseNumberToken(s.cursor, &n);
    // The unit is compulsory: "64 MB" is accepted and "64" alone refused. used is tested first,
    // since n means nothing after a failed parse.
    if (!used || !configWord(skipBlanksAndComma(s.cursor + used), "MB") || n < 2 || n > 512)
        return CONFIG_FAILED;
    maxSortMemory = n;
    return CONFIG_ACCEPTED;
}

// The word at text as a leading part of name, compared over the word's own length.
static int leadingPartLength(const char* text, const char* name)
{
    // This is what permits abbreviations: against INDENT, "IND" gives 3, while "INDENTS" is longer
    // than the name and gives 0. An empty word must give 0 as well, or it would count as the
    // beginning of whatever name it met.
    int length = static_cast<int>(configTokenEnd(text) - text);
    return length > 0 && length <= static_cast<int>(strlen(name)) && strncmp(text, name, length) == 0 ? length : 0;
}

// The style codes as the lister keeps them.
static uint8_t styleCode(uint8_t letter)
{
    switch (letter) {
    case 'L': return STYLE_LOWER;
    case 'M': return STYLE_MIXED;
    case 'U': return STYLE_UPPER;
    default: return STYLE_CLEAR;
    }
}

// Returns 0 with *out set, or a non-zero value with *out untouched: the length of the word that
// was not understood, or 1 for a missing word, whose length of 0 would read as success.
int parseStyleWord(const char* text, uint8_t* out, uint8_t upperCode)
{
    int length = static_cast<int>(configTokenEnd(text) - text);
    if (length == 0)
        return 1;
    // The names differ in their first letter, so one letter is enough to choose and a word may be
    // cut down to it. The 0 beside UPPER means that the caller's upperCode is used.
    static const struct { const char* name; char code; } words[] = {
        {"CLEAR", 'C'}, {"LOWER", 'L'}, {"MIXED", 'M'}, {"UPPER", 0},
    };
    for (const auto& word : words)
        if (text[0] == word.name[0]) {
            if (!leadingPartLength(text, word.name))
                return length;
            *out = static_cast<uint8_t>(word.code ? word.code : upperCode);
            return 0;
        }
    return length;
}

// Items are stored as they are read, so a later one overrides an earlier one and CLEAR wipes what
// stood before it in the line.
int configStyle(ConfigStatement& s)
{
    StyleSettings& style = styleSettings;
    const char* p = skipBlanksAndComma(s.cursor);
    while (*p) {
        int length = static_cast<int>(configTokenEnd(p) - p);
        const char* value = skipBlanksAndComma(p + length);
        uint8_t code;
        uint8_t* target = nullptr;
        // With this default "LABELS UPPER" yields 'C', which styleCode turns into STYLE_CLEAR.
        // COMMENTS replaces it with 'U', so that "COMMENTS UPPER" gets STYLE_UPPER.
        uint8_t upperCode = 'C';
        if (*p == 'I') {
            if (!leadingPartLength(p, "INDENT"))
                return CONFIG_FAILED;
            int32_t step;
            int used = parseNumberToken(value, &step);
            if (!used || step > 8)
                return CONFIG_FAILED;
            style.indentStep = static_cast<uint8_t>(step);
            style.indentOn = 1;
            p = skipBlanksAndComma(value + used);
            // A comment column may follow the step: "INDENT 3 40" sets step 3 and column 40, and 0
            // sets the column to 0. Text that does not begin with a digit is left for the next
            // round as a new item.
            if (*p == '0') {
                style.commentColumn = 0;
                p = nextConfigToken(p);
            } else if (*p >= '1' && *p <= '9') {
                int32_t column;
                used = parseNumberToken(p, &column);
                if (!used || column < 20 || column > 60)
                    return CONFIG_FAILED;
                style.commentColumn = static_cast<uint8_t>(column);
                p = skipBlanksAndComma(p + used);
            }
            continue;
        }
        // COMMENTS is tried before CLEAR, so a bare "C" means COMMENTS; CLEAR needs at least "CL".
        if (*p == 'C' && leadingPartLength(p, "COMMENTS")) {
            target = &style.comments;
            upperCode = 'U';
        } else if (*p == 'C') {
            if (!leadingPartLength(p, "CLEAR"))
                return CONFIG_FAILED;
            style = StyleSettings();
            p = value;
            continue;
        } else if (*p == 'L' && leadingPartLength(p, "LABELS")) {
            target = &style.labels;
        } else if (*p == 'K' && leadingPartLength(p, "KEYWORDS")) {
            target = &style.keywords;
        } else if (*p == 'E' && leadingPartLength(p, "EXPRESSIONS")) {
            target = &style.expressions;
        } else {
            return CONFIG_FAILED;
        }
        if (parseStyleWord(value, &code, upperCode) != 0)
            return CONFIG_FAILED;
        *target = styleCode(code);
        p = nextConfigToken(value);
    }
    return CONFIG_ACCEPTED;
}
