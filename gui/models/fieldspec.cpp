// fieldspec.cpp - field specifications into field control blocks.
//
// One specification, its parts separated by ",":
//   row, column, format [, attributes | list operation [, attributes]]
//   [, search target row, column] [, selection | NOWAIT | N | [B|T]key]
//   [, NOWAIT | key]
// Every reader stops at ",", ";" or the end of the text and leaves the
// cursor there; nextSpecPart steps over the comma. A format's mask runs to
// its ")" and may hold "," and ";" itself, so specifications are not split
// before they are read: after one is read, the rest of it up to ";" is
// skipped.
#include "gui/models/fieldspec.h"

#include <cstring>
#include <strings.h>

#include "core/countedtext.h"
#include "core/daynumber.h"
#include "core/errors.h"
#include "core/scanning.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "link/fieldsconfig.h"
#include "screen/keyspec.h"


// The day whose text under a DATE mask gives the field its length.
#define DATE_SAMPLE_DAY 38622

cfld::cfld(const cfld& other)
{
    *this = other;
}

cfld& cfld::operator=(const cfld& other)
{
    if (this == &other)
        return *this;
    char* maskCopy = other.mask ? ZV_STRDUP(other.mask) : nullptr;
    ZV_FREE(mask);
    column = other.column;
    row = other.row;
    width = other.width;
    datalen = other.datalen;
    cursorPos = other.cursorPos;
    startCursorPos = other.startCursorPos;
    isNumeric = other.isNumeric;
    stringCapacity = other.stringCapacity;
    fieldFlags = other.fieldFlags;
    formatFlags = other.formatFlags;
    formatLetter = other.formatLetter;
    decimals = other.decimals;
    keyValue = other.keyValue;
    attribute = other.attribute;
    areaColumns = other.areaColumns;
    areaRows = other.areaRows;
    listOperation = other.listOperation;
    selectionMode = other.selectionMode;
    searchRow = other.searchRow;
    searchColumn = other.searchColumn;
    valueCount = other.valueCount;
    firstArgument = other.firstArgument;
    controlType = other.controlType;
    negateNumber = other.negateNumber;
    mask = maskCopy;
    value = other.value;
    fieldData = other.fieldData;
    argumentIndex = other.argumentIndex;
    elementIndex = other.elementIndex;
    return *this;
}

cfld::~cfld()
{
    ZV_FREE(mask);
}

// ---- the pieces of a part --------------------------------------------------------

void skipSpecBlanks(const char** cursor, const char* end)
{
    const char* p = *cursor;
    while (p < end && *p == ' ')
        p++;
    *cursor = p;
}

static bool atPartEnd(const char* p, const char* end)
{
    return p >= end || *p == ',' || *p == ';';
}

// Whether the text at p starts with word, in either case.
static bool startsWithWord(const char* p, const char* end, const char* word)
{
    size_t n = strlen(word);
    return static_cast<size_t>(end - p) >= n && strncasecmp(p, word, n) == 0;
}

int32_t readSpecNumber(const char** cursor, const char* end)
{
    const char* p = *cursor;
    int64_t value = 0;
    for (; p < end; p++) {
        char c = *p;
        if (c == ' ')
            continue;
        if (c == ',' || c == '.' || c == ';' || c == '/')
            break;
        if (c < '0' || c > '9') {
            *cursor = p;
            return -1;
        }
        // A number too large for 32 bits reads as the largest one, which no
        // window admits, rather than wrapping round into a row or length
        // that passes the window's checks.
        if (value <= INT32_MAX)
            value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX)
        value = INT32_MAX;
    *cursor = p;
    return static_cast<int32_t>(value);
}

int nextSpecPart(const char** cursor, const char* end, int* more)
{
    if (!*more)
        return 0;
    const char* p = *cursor;
    if (getFieldsConfig()->relaxedFieldSpecs)
        while (p < end && *p != ',' && *p != ';')
            p++;
    skipSpecBlanks(&p, end);
    *cursor = p;
    if (p >= end || *p == ';') {
        *more = 0;
        return 0;
    }
    if (*p != ',')
        return ERR_FIELD_SEPARATOR;
    p++;
    skipSpecBlanks(&p, end);
    if (p >= end)
        *more = 0;
    *cursor = p;
    return 0;
}

// ---- the format part ------------------------------------------------------------

// A new block of its length plus one holding text; 9000 without memory.
static int setMask(cfld* block, const char* text, size_t length)
{
    char* copy = static_cast<char*>(ZV_MALLOC(length + 1));
    if (!copy)
        return ERR_OUT_OF_MEMORY;
    memcpy(copy, text, length);
    copy[length] = 0;
    ZV_FREE(block->mask);
    block->mask = copy;
    return 0;
}

static bool isPictureDigit(char c, bool s36Mode)
{
    return c == '#' || c == '$' || c == '-' || c == 'Z' || c == 'z' || c == '(' || (s36Mode && c == '*');
}

// PIC: the picture from *cursor (after its "(") to the first ")", or to the
// second of a "))" when the picture has a "(" digit position (the first ")"
// then belongs to the picture).
static int parsePicture(cfld* block, const char** cursor, const char* end, bool s36Mode)
{
    const char* p = *cursor;
    const char* close = static_cast<const char*>(memchr(p, ')', end - p));
    if (!close)
        return ERR_PIC_SPEC;
    bool parenthesisPosition = false;
    for (const char* q = p; q < close; q++)
        if (*q == '(' || (s36Mode && *q == '*'))
            parenthesisPosition = true;
    bool doubled = close + 1 < end && close[1] == ')';
    if (parenthesisPosition != doubled)
        return ERR_PIC_SPEC;
    const char* pictureEnd = doubled ? close + 1 : close;
    int32_t decimals = 0;
    bool point = false;
    char last = 0, beforeLast = 0;
    for (const char* q = p; q < pictureEnd; q++) {
        if (*q == '.') {
            point = true;
        } else if (isPictureDigit(*q, s36Mode)) {
            if (point)
                decimals++;
            beforeLast = last;
            last = *q;
        }
    }
    // A trailing minus is the sign's position, not a decimal.
    if (decimals > 0 && last == '-' && beforeLast != '-')
        decimals--;
    block->decimals = decimals;
    block->datalen = static_cast<int32_t>(pictureEnd - p);
    *cursor = pictureEnd + 1;
    return setMask(block, p, pictureEnd - p);
}

static bool isFmtPosition(char c)
{
    return c != 0 && strchr("PpXxAaGg9R#Yy", c) != nullptr;
}

// FMT: the mask from *cursor to the first ")".
static int parseFmtMask(cfld* block, const char** cursor, const char* end)
{
    const char* p = *cursor;
    const char* close = static_cast<const char*>(memchr(p, ')', end - p));
    if (!close)
        return ERR_FMT_SPEC;
    int32_t positions = 0;
    bool onlyP = true;
    char previous = 0;
    for (const char* q = p; q < close; q++) {
        if (isFmtPosition(*q)) {
            positions++;
            if (*q != 'P' && *q != 'p')
                onlyP = false;
        } else if (positions > 0 && (previous == 'R' || previous == '#')) {
            return ERR_FMT_SPEC;
        }
        previous = *q;
    }
    if (positions == 0 || onlyP || previous == 'R' || previous == '#')
        return ERR_FMT_SPEC;
    block->decimals = positions;
    block->datalen = static_cast<int32_t>(close - p);
    *cursor = close + 1;
    return setMask(block, p, close - p);
}

// DATE: the mask from *cursor to the first ")", kept normalised; the field
// is as long as a day's text under it. A mask the date routine refuses is
// its error negated.
static int parseDateMask(cfld* block, const char** cursor, const char* end)
{
    const char* p = *cursor;
    const char* close = static_cast<const char*>(memchr(p, ')', end - p));
    if (!close)
        return ERR_FMT_SPEC;
    char normalised[DATE_MASK_BUFFER];
    int error = normalizeDateMask(p, static_cast<int>(close - p), normalised, sizeof normalised);
    if (error)
        return -error;
    char sample[DATE_TEXT_BUFFER];
    formatDayNumber(DATE_SAMPLE_DAY, normalised, sample, sizeof sample);
    block->datalen = static_cast<int32_t>(strlen(sample));
    *cursor = close + 1;
    return setMask(block, normalised, strlen(normalised));
}

// PIC, FMT or DATE after their letter: the rest of the word, "(" and the mask.
static int parseMaskFormat(cfld* block, const char** cursor, const char* end, bool s36Mode)
{
    int letter = block->formatLetter;
    const char* rest = letter == 'P' ? "IC" : letter == 'F' ? "MT" : "ATE";
    int error = letter == 'P' ? ERR_PIC_SPEC : ERR_FMT_SPEC;
    const char* p = *cursor;
    if (!startsWithWord(p, end, rest))
        return error;
    p += strlen(rest);
    skipSpecBlanks(&p, end);
    if (p >= end || *p != '(' || p + 1 >= end)
        return error;
    p++;
    *cursor = p;
    if (letter == 'P')
        return parsePicture(block, cursor, end, s36Mode);
    return letter == 'F' ? parseFmtMask(block, cursor, end) : parseDateMask(block, cursor, end);
}

// The suffix letter directly after the format letter, if any.
static int parseFormatSuffix(cfld* block, const char** cursor, const char* end)
{
    if (*cursor >= end)
        return 0;
    int letter = block->formatLetter;
    bool textual = letter == 'V' || letter == 'C' || letter == 'G' || letter == FORMAT_LETTER_CONTROL;
    int suffix = asciiUpper(**cursor);
    switch (suffix) {
    case 'C':
    case 'R':
        if (!textual)
            return ERR_FIELD_FORMAT;
        block->formatFlags |= suffix == 'C' ? FORMAT_CENTRED : FORMAT_RIGHT;
        break;
    case 'L':
    case 'U':
        if (!textual)
            return ERR_FIELD_FORMAT;
        block->fieldFlags |= suffix == 'L' ? FIELD_LOWER_CASE : FIELD_UPPER_CASE;
        break;
    case 'F':
        if (letter != 'G')
            return ERR_FIELD_FORMAT;
        block->formatFlags |= FORMAT_FREE;
        break;
    case 'Z':
        if (letter != 'N' && letter != 'G')
            return ERR_FIELD_FORMAT;
        block->formatFlags |= FORMAT_ZERO_BLANK;
        break;
    default:
        return 0;
    }
    (*cursor)++;
    return 0;
}

#define LONGEST_WINDOWED_FIELD 32767

// The length, ".decimals" and "/n" of every format but PIC, FMT and DATE.
// *displayWidth becomes the first number when "/n" opens a window on a
// longer field.
static int parseFieldLength(cfld* block, const char** cursor, const char* end, int32_t* displayWidth)
{
    const char* p = *cursor;
    // A length no counted text holds would ask for memory the field can
    // never use, and an area as large overflows the pixel arithmetic.
    int32_t length = readSpecNumber(&p, end);
    if (length < 0 || length > FIELD_LENGTH_LIMIT)
        return ERR_FIELD_LENGTH;
    block->datalen = length;
    if (p < end && *p == '.') {
        p++;
        int32_t decimals = readSpecNumber(&p, end);
        if (decimals < 0 || decimals > 9)
            return ERR_FIELD_LENGTH;
        block->decimals = decimals;
    }
    if (p < end && *p == '/') {
        p++;
        int32_t second = readSpecNumber(&p, end);
        if (second < 1)
            return ERR_FIELD_LENGTH;
        if (block->formatFlags & (FORMAT_GRID | FORMAT_LIST | FORMAT_SEARCH | FORMAT_PICTURE)) {
            if (second > FIELD_LENGTH_LIMIT)
                return ERR_FIELD_LENGTH;
            block->areaRows = length;
            block->areaColumns = second;
        } else {
            if (!getFieldsConfig()->windowOnField)
                return ERR_FIELD_FORMAT;
            // The window shows part of a longer value, which FIELDS holds
            // as a counted string: its length fits the count's 16 bits.
            if (second > LONGEST_WINDOWED_FIELD)
                return ERR_FIELD_LENGTH;
            *displayWidth = length;
            block->datalen = second;
        }
    }
    *cursor = p;
    return 0;
}

int parseFieldFormat(cfld* block, const char** cursor, const char* end)
{
    static const struct { const char* word; int32_t flag; } kinds[] = {
        {"GRID", FORMAT_GRID}, {"LIST", FORMAT_LIST}, {"COMBO", FORMAT_COMBO_BOX},
        {"RADIO", FORMAT_RADIO}, {"CHECK", FORMAT_CHECK}, {"SEARCH", FORMAT_SEARCH},
    };
    const char* p = *cursor;
    block->width = block->datalen = block->decimals = 0;
    block->areaRows = block->areaColumns = 0;
    ZV_FREE(block->mask);
    block->mask = nullptr;
    skipSpecBlanks(&p, end);
    if (atPartEnd(p, end))
        return ERR_FIELD_FORMAT;
    int32_t displayWidth = 0;
    const char* afterNumber = p;
    int32_t prefix = readSpecNumber(&afterNumber, end);
    if (prefix != -1) {
        if (afterNumber >= end || *afterNumber != '/')
            return ERR_FIELD_FORMAT;
        p = afterNumber + 1;
        skipSpecBlanks(&p, end);
        if (p >= end)
            return ERR_FIELD_FORMAT;
        displayWidth = prefix;
    }
    block->formatLetter = 0;
    for (const auto& kind : kinds) {
        if (startsWithWord(p, end, kind.word)) {
            block->formatLetter = FORMAT_LETTER_CONTROL;
            block->formatFlags |= kind.flag;
            p += strlen(kind.word);
            break;
        }
    }
    if (!block->formatLetter) {
        int letter = asciiUpper(*p);
        if (letter == 0 || !strchr("VCNGPLFD", letter))
            return ERR_FIELD_FORMAT;
        p++;
        if (letter == 'P' && p < end && *p == ' ') {
            letter = FORMAT_LETTER_CONTROL;
            block->formatFlags |= FORMAT_PICTURE;
        }
        block->formatLetter = letter;
    }
    int error = parseFormatSuffix(block, &p, end);
    if (error)
        return error;
    int letter = block->formatLetter;
    if (letter == 'L')
        block->formatFlags |= FORMAT_FREE;
    if (letter == 'P' || letter == 'F' || letter == 'D')
        error = parseMaskFormat(block, &p, end, getFieldsConfig()->s36Mode != 0);
    else
        error = parseFieldLength(block, &p, end, &displayWidth);
    if (error)
        return error;
    block->width = displayWidth > 0 ? displayWidth : block->datalen;
    if (block->formatFlags & (FORMAT_GRID | FORMAT_LIST | FORMAT_PICTURE)) {
        block->width = block->datalen = block->formatFlags & FORMAT_PICTURE ? 0 : 1;
        if (block->areaRows == 0 || block->areaColumns == 0)
            return ERR_FIELD_LENGTH;
    }
    *cursor = p;
    return 0;
}

// ---- the parts after the format -------------------------------------------------

// The rows and columns a position is checked against.
struct SpecBounds {
    int64_t rows, columns;      // the window's own: the field must fit them
    int64_t rowLimit;           // rows a position may name
    int64_t columnLimit;        // the largest column index a position may name
};

static SpecBounds boundsOf(const ufcb* window, int32_t buttonRows)
{
    SpecBounds bounds;
    bounds.rows = window->ufwinsize.row;
    bounds.columns = window->ufwinsize.column;
    bool buttons = Clientinputstate.inputKind == INPUT_KIND_BUTTONS;
    bounds.rowLimit = buttons ? buttonRows : bounds.rows;
    bounds.columnLimit = buttons ? BUTTON_ROW_COLUMNS : bounds.columns;
    return bounds;
}

// "row,column" at *cursor, both 1-based, into 0-based *row and *column.
static int readPosition(const char** cursor, const char* end, const SpecBounds& bounds, int32_t* row,
                        int32_t* column)
{
    const char* p = *cursor;
    // readSpecNumber answers -1 at the least, so less one cannot overflow.
    *row = readSpecNumber(&p, end) - 1;
    if (p >= end || *p != ',')
        return ERR_FIELD_SEPARATOR;
    p++;
    *column = readSpecNumber(&p, end) - 1;
    *cursor = p;
    if (*row < 0 || *row >= bounds.rowLimit)
        return ERR_FIELD_ROW;
    if (*column < 0 || *column > bounds.columnLimit)
        return ERR_FIELD_COLUMN;
    return 0;
}

// "=", "+" or "-" with its letters, or an operation word: true when the
// part held one.
static bool readListOperation(cfld* block, const char** cursor, const char* end)
{
    static const struct { const char* word; int32_t code; } words[] = {
        {"HEADERS", LIST_OPERATION_HEADERS}, {"CELL", LIST_OPERATION_CELL}, {"SUB", LIST_OPERATION_SUB},
        {"CNT", LIST_OPERATION_CNT}, {"ROWCNT", LIST_OPERATION_ROWCNT}, {"ROWSUB", LIST_OPERATION_ROWSUB},
        {"ROW", LIST_OPERATION_ROW}, {"ATTR", LIST_OPERATION_ATTR}, {"SORT", LIST_OPERATION_SORT},
    };
    const char* p = *cursor;
    if (p < end && (*p == '=' || *p == '+' || *p == '-')) {
        block->listOperation = LIST_OPERATION_SET;
        if (*p == '+')
            block->fieldFlags |= FIELD_ADD_VALUES;
        else if (*p == '-')
            block->fieldFlags |= FIELD_PREPEND_VALUES;
        for (p++; !atPartEnd(p, end); p++) {
            int c = asciiUpper(*p);
            if (c == 'C')
                block->fieldFlags |= FIELD_OPERATION_C;
            else if (c == 'L')
                block->fieldFlags |= FIELD_LEAVE;
        }
        *cursor = p;
        return true;
    }
    for (const auto& word : words) {
        if (startsWithWord(p, end, word.word)) {
            block->listOperation = word.code;
            *cursor = p + strlen(word.word);
            return true;
        }
    }
    return false;
}

// A selection keyword: true when the part held one.
static bool readSelection(cfld* block, const char** cursor, const char* end)
{
    static const struct { const char* word; int32_t code; } words[] = {
        {"SELONE", SELECTION_SELONE}, {"SEL", SELECTION_SEL}, {"CUR", SELECTION_CURRENT},
        {"ALLR", SELECTION_ALL_ROWS}, {"ALLC", SELECTION_ALL_COLUMNS}, {"ALL", SELECTION_ALL_ROWS},
        {"CHG", SELECTION_CHANGED},
    };
    for (const auto& word : words) {
        if (startsWithWord(*cursor, end, word.word)) {
            block->selectionMode = word.code;
            *cursor += strlen(word.word);
            return true;
        }
    }
    return false;
}

// The attribute part over base. A cursor letter makes the field being
// parsed (index field) *startField when startField is given.
static int parseAttributePart(cfld* block, const char** cursor, const char* end, const Attribute& base,
                              int32_t field, int32_t* startField)
{
    int32_t fieldFlags = static_cast<int32_t>(block->fieldFlags);
    int32_t formatFlags = static_cast<int32_t>(block->formatFlags);
    int32_t cursorField = 0;
    int error = parseFieldAttributes(cursor, end, base, &block->startCursorPos, &block->attribute, &fieldFlags,
                                     &formatFlags, &cursorField);
    block->fieldFlags = static_cast<uint32_t>(fieldFlags);
    block->formatFlags = static_cast<uint32_t>(formatFlags);
    if (error)
        return error;
    if (block->startCursorPos >= block->datalen)
        return ERR_FIELD_CURSOR;
    if (cursorField && startField)
        *startField = field;
    return 0;
}

// A key part at *cursor, up to the end of the part, into keyValue.
static int readKeyPart(cfld* block, const char** cursor, const char* end)
{
    const char* p = *cursor;
    const char* partEnd = p;
    while (!atPartEnd(partEnd, end))
        partEnd++;
    int32_t code;
    int used;
    int error = parseKeySpec(p, static_cast<int>(partEnd - p), &code, &used);
    if (error)
        return error;
    block->keyValue = code;
    *cursor = p + used;
    return 0;
}

static bool isSingleN(const char* p, const char* end)
{
    return p < end && asciiUpper(*p) == 'N' && (atPartEnd(p + 1, end) || p[1] == ' ');
}

// The part after the attributes (and a SEARCH target): a selection keyword
// of a multi-value field, NOWAIT, a lone N, or a key (after B for a button
// or T for hot text). *selection becomes true for a keyword.
static int parseSelectionOrKeyPart(cfld* block, const char** cursor, const char* end, bool* selection)
{
    if ((block->formatFlags & FORMAT_MULTI_VALUE) && readSelection(block, cursor, end)) {
        *selection = true;
        return 0;
    }
    const char* p = *cursor;
    if (atPartEnd(p, end))
        return 0;
    if (startsWithWord(p, end, "NOWAIT")) {
        block->fieldFlags |= FIELD_NO_WAIT;
        *cursor = p + 6;
        return 0;
    }
    if (isSingleN(p, end)) {
        *cursor = p + 1;
        return 0;
    }
    int kind = asciiUpper(*p);
    if (kind == 'B' || kind == 'T') {
        block->formatFlags |= kind == 'B' ? FORMAT_BUTTON : FORMAT_HOT_TEXT;
        p++;
    }
    int error = readKeyPart(block, &p, end);
    if (error)
        return getFieldsConfig()->relaxedFieldSpecs ? 0 : error;
    *cursor = p;
    return 0;
}

// The last part: NOWAIT, a lone N (relaxed), or the key after a selection
// keyword. Text it cannot use is an unexpected part unless relaxed.
static int parseLastPart(cfld* block, const char** cursor, const char* end, bool selection)
{
    bool relaxed = getFieldsConfig()->relaxedFieldSpecs;
    const char* p = *cursor;
    if (startsWithWord(p, end, "NOWAIT")) {
        block->fieldFlags |= FIELD_NO_WAIT;
        p += 6;
    } else if (relaxed && isSingleN(p, end)) {
        p++;
    } else if (selection) {
        readKeyPart(block, &p, end);
    }
    if (p == *cursor && !atPartEnd(p, end) && !relaxed)
        return ERR_UNEXPECTED_PART;
    *cursor = p;
    return 0;
}

// One specification of the window form at *cursor into block.
static int parseOneField(ufcb* window, const SpecBounds& bounds, cfld* block, int32_t field, const char** cursor,
                         const char* end, int32_t* protectedCount, int32_t* startField)
{
    const char* p = *cursor;
    block->startCursorPos = -1;
    Attribute base = window->ufattr;
    int error = readPosition(&p, end, bounds, &block->row, &block->column);
    if (!error && (p >= end || *p != ','))
        error = ERR_FIELD_SEPARATOR;
    if (error)
        return error;
    p++;
    if ((error = parseFieldFormat(block, &p, end)))
        return error;
    if (block->row * bounds.columns + block->column + block->width > bounds.rows * bounds.columns)
        return ERR_FIELD_COLUMN;
    // A picture, GRID or LIST area lies inside the window as a field does.
    if (block->formatFlags & (FORMAT_GRID | FORMAT_LIST | FORMAT_PICTURE)) {
        if (block->row + block->areaRows > bounds.rows)
            return ERR_FIELD_ROW;
        if (block->column + block->areaColumns > bounds.columns)
            return ERR_FIELD_COLUMN;
    }
    int more = 1;
    if ((error = nextSpecPart(&p, end, &more)))
        return error;
    if (more) {
        bool operation = (block->formatFlags & FORMAT_MULTI_VALUE) && readListOperation(block, &p, end);
        bool attributes = !operation;
        if (block->listOperation == LIST_OPERATION_HEADERS) {
            if ((error = nextSpecPart(&p, end, &more)))
                return error;
            attributes = more != 0;
        }
        if (attributes && (error = parseAttributePart(block, &p, end, base, field, startField)))
            return error;
        if ((error = nextSpecPart(&p, end, &more)))
            return error;
    }
    if (more && (block->formatFlags & FORMAT_SEARCH)) {
        if ((error = readPosition(&p, end, bounds, &block->searchRow, &block->searchColumn)))
            return error;
        if ((error = nextSpecPart(&p, end, &more)))
            return error;
    }
    bool selection = false;
    if (more) {
        if ((error = parseSelectionOrKeyPart(block, &p, end, &selection)))
            return error;
        if ((error = nextSpecPart(&p, end, &more)))
            return error;
    }
    if (more) {
        if ((error = parseLastPart(block, &p, end, selection)))
            return error;
        if ((error = nextSpecPart(&p, end, &more)))
            return error;
    }
    if (more && !getFieldsConfig()->relaxedFieldSpecs)
        return ERR_UNEXPECTED_PART;
    if (block->fieldFlags & FIELD_PROTECTED) {
        block->keyValue = 0;
        block->formatFlags &= ~FORMAT_COMBO;
        (*protectedCount)++;
    }
    *cursor = p;
    return 0;
}

// One specification of the highlight form: a bare attribute part; a fault
// leaves what was parsed before it.
static void parseHighlightAttribute(Attribute* attribute, const char** cursor, const char* end)
{
    int32_t cursorPos = -1, fieldFlags = 0, formatFlags = 0, cursorField = 0;
    parseFieldAttributes(cursor, end, Clientfieldsconfig.screenN, &cursorPos, attribute, &fieldFlags, &formatFlags,
                         &cursorField);
}

int parseFieldSpec(ufcb* window, cfld* blocks, Attribute* attributes, const void* specs, int specCount,
                   int stride, int maxFields, int32_t* parsed, int32_t* protectedCount, int32_t* startField,
                   int32_t buttonRows)
{
    int32_t& count = *parsed;
    count = 0;
    *protectedCount = 0;
    const SpecBounds bounds = window ? boundsOf(window, buttonRows) : SpecBounds{};
    const char* strings = static_cast<const char*>(specs);
    for (int s = 0; s < specCount && count < maxFields; s++) {
        const char* counted = strings + static_cast<ptrdiff_t>(s) * stride;
        int length = countedLength(counted);
        const char* p = countedBytes(counted);
        const char* end = p + (length > 0 ? length : 0);
        for (;;) {
            skipSpecBlanks(&p, end);
            if (p >= end || count >= maxFields)
                break;
            if (window) {
                int error = parseOneField(window, bounds, &blocks[count], count, &p, end, protectedCount, startField);
                if (error)
                    return error;
            } else {
                parseHighlightAttribute(&attributes[count], &p, end);
            }
            count++;
            while (p < end && *p != ';')
                p++;
            if (p < end)
                p++;
        }
    }
    return 0;
}

int parseHighlightAttributes(Attribute* attributes, const void* specs, int specCount, int stride, int maxFields)
{
    int32_t parsed = 0, protectedCount, startField = 0;
    parseFieldSpec(nullptr, nullptr, attributes, specs, specCount, stride, maxFields, &parsed, &protectedCount,
                   &startField, 0);
    return parsed;
}

int parseControlFieldSpec(ufcb* unit, cfld* block, const char* text)
{
    const char* p = text ? text : "";
    const char* end = p + strlen(p);
    const Attribute& base = unit ? unit->ufattr : getFieldsConfig()->screenN;
    block->startCursorPos = -1;
    int error = parseFieldFormat(block, &p, end);
    int more = 1;
    if (!error)
        error = nextSpecPart(&p, end, &more);
    if (!error && more)
        error = parseAttributePart(block, &p, end, base, 0, nullptr);
    if (error)
        return error;
    if (!(block->fieldFlags & FIELD_OWN_ATTRIBUTE)) {
        block->attribute = defaultInFieldColours(base, block->attribute);
        block->fieldFlags |= FIELD_OWN_ATTRIBUTE;
    }
    return 0;
}
