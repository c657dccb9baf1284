// sort.cpp - the SORT facility.
//
// A sort job of the control file names the files (FILE), may change the
// collating table (ALTS), select records (RECORD) and name the summary's
// texts (SUM); MASK names the sort fields and starts the sort. Each selected
// record becomes a sort record in the buffer; a full buffer is sorted and
// appended to the work file as a run, and the runs are merged.
//
// Sort record (L = key bytes + 4, + R when it carries the input record):
//   offset  width   field
//   0       K       key: every MASK field in order, each transformed so that
//                   one byte comparison orders it (a sign byte first for
//                   PD and ZD)
//   K       4       input record number, int32 least significant byte first
//   K + 4   R       for the record output of an input no other open can
//                   change, the input record as read (R its length), so
//                   that the output step need not read it again
//
// Work file "SORTwwwss.WRK" (workstation id, session):
//   offset  width   field
//   0       4       record count n of the first run, int32
//   4       n * L   its sort records, in order
//   ...             the next runs the same way
//           4       int32 0 after the last run written from the input
//   then            the runs each merge pass writes, in the same form
#include "command/sort.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "command/cmdmode.h"
#include "command/index.h"
#include "compiler/runstatus.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/keysort.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/recordio.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/openfile.h"
#include "interp/run.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/screenactions.h"

uint8_t sortCollating[256];
bool sortAlternate = false;
int64_t sortBufferLimit = 0;

// The key length of the sort records the output step is handed, and the
// bytes of the input record that follow their record number (0: the
// output step reads the input record by its number).
static int outputKeyLength = 0;
static int outputCarried = 0;

// Output records waiting to be written to the output file number together.
static struct {
    ufcb* unit = nullptr;
    std::vector<uint8_t> bytes;
    int32_t capacity = 0;
    int32_t filled = 0;
} outputBlock;

// Writes the output records waiting in the block: 0 or the write's error.
static int flushSortOutput()
{
    if (!outputBlock.unit || outputBlock.filled == 0)
        return 0;
    int32_t n = outputBlock.filled;
    outputBlock.filled = 0;
    return writeRecordBlock(outputBlock.unit, outputBlock.bytes.data(), n);
}

namespace {

enum : int { CONTROL_UNIT = 201, KEYED_OUTPUT_UNIT = 202, INPUT_UNIT = 203, OUTPUT_UNIT = 204 };
constexpr int CONTROL_LINE_BYTES = 1024;
constexpr int MIN_BUFFER_RECORDS = 10;
// Records of each run a merge reads at a time, at the least.
constexpr int MERGE_SLICE_MIN = 4;
constexpr int MERGE_FAN_IN_MAX = 256;
// Bytes of output records written at a time, and of sorted records
// appended to the work file at a time.
constexpr int OUTPUT_BLOCK_BYTES = 128 * 1024;
constexpr int RUN_STAGING_BYTES = 256 * 1024;
constexpr int COMMENT_WIDTH = 43;
constexpr int COMMENT_ROWS = 20;

const char* const defaultSummary[5] = {"Sort successfully completed", "Records read", "Records selected",
                                       "Records output", "Press any key to continue"};
const char lockedMessage[] = "Master file record is locked--press any key to retry or A to abort.";

int32_t getInt32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void putInt32(uint8_t* p, int32_t value)
{
    auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

bool isTextType(int code)
{
    return code == SORT_TEXT_CODE || code == FMT_L;
}

int dateConversionOf(int code)
{
    if (code == FMT_PD)
        return DATEKEY_PACKED;
    if (code == FMT_B || code == FMT_BL || code == FMT_BH)
        return DATEKEY_BINARY;
    return DATEKEY_CHARACTER;
}

void complement(uint8_t* bytes, int length)
{
    for (int i = 0; i < length; i++)
        bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

// The digits of a zoned field, the sign taken off its last byte, where a
// field is written with its sign overpunched there ("{" and "A" to "I"
// 0 to 9, "}" and "J" to "R" minus 0 to 9; a high half of 0xD also marks
// a minus), leading blanks read as zeros: *negative and the digits
// into out, so that one byte comparison orders the magnitudes.
void zonedKeyDigits(const uint8_t* field, int length, uint8_t* out, bool* negative)
{
    bool leading = true;
    for (int i = 0; i < length; i++) {
        uint8_t c = field[i];
        leading = leading && c == ' ';
        out[i] = leading ? '0' : c;
    }
    uint8_t last = field[length - 1];
    *negative = (last >> 4) == 0x0D;
    if (last == '{' || last == '}')
        out[length - 1] = '0';
    else if (last >= 'A' && last <= 'I')
        out[length - 1] = static_cast<uint8_t>('1' + last - 'A');
    else if (last >= 'J' && last <= 'R')
        out[length - 1] = static_cast<uint8_t>('1' + last - 'J');
    *negative = *negative || last == '}' || (last >= 'J' && last <= 'R');
}

// ---- range tests ---------------------------------------------------------------

enum BoundKind { BOUND_NONE, BOUND_LITERAL, BOUND_FIELD };

struct RangeTest {
    bool omit = false;
    bool date = false;
    int position = 0;
    int length = 0;
    int code = 0;
    BoundKind lowKind = BOUND_NONE, highKind = BOUND_NONE;
    int lowField = 0, highField = 0;                 // positions of the bound fields
    uint8_t low[SORT_BOUND_BYTES] = {}, high[SORT_BOUND_BYTES] = {};
    double lowNumber = -1e307, highNumber = 1e307;
    bool orNext = false;                             // connector OR; AND otherwise
};

// ---- the state of one SORT command ------------------------------------------------

struct SortState {
    bool messages = true;
    // The sort job in progress.
    bool fileSeen = false;
    int statements = 0;
    int commentRow = 0;
    char inputName[SORT_NAME_LIMIT + 1] = {};
    char outputName[SORT_NAME_LIMIT + 1] = {};
    char workName[FCB_NAME_SIZE] = {};
    int outputType = SORT_OUT_RECORD;
    int share = QKS_SHRI_INPUT;
    bool release = false;
    bool replace = false;
    int inputLength = 0;
    RangeTest tests[SORT_MAX_TESTS];
    int testCount = 0;
    SortField fields[SORT_MAX_FIELDS];
    int fieldCount = 0;
    int keyLength = 0;
    int32_t keyPositions[MAX_KEY_PARTS + 1] = {}, keyLengths[MAX_KEY_PARTS + 1] = {},
            keyFlags[MAX_KEY_PARTS + 1] = {};
    std::string summary[5];
    bool summaryGiven = false;
    // Files and buffer of the sort job.
    ufcb* input = nullptr;
    ufcb* output = nullptr;
    // REPLACE: the name the output is written under until it is complete, else "".
    char replacement[REPLACEMENT_NAME_SIZE] = {};
    // The output did not exist before this sort job made it.
    bool createdOutput = false;
    int workHandle = -1;
    uint8_t* buffer = nullptr;
    int64_t bufferBytes = 0;
    long recordsRead = 0;
    long recordsSelected = 0;
};

// ---- control lines ---------------------------------------------------------------

// The tokens of a statement after its word: letters upper-cased, commas
// ending tokens, quoted text kept as written with its quotes. 0, or
// unclosedError.
int tokenize(const char* text, std::vector<std::string>& tokens, int unclosedError)
{
    tokens.clear();
    std::string token;
    bool any = false;
    for (const char* p = text; *p; p++) {
        char c = *p;
        if (c == '"' || c == '\'') {
            const char* close = strchr(p + 1, c);
            if (!close)
                return unclosedError;
            token.append(p, static_cast<size_t>(close - p + 1));
            p = close;
            any = true;
        } else if (c == ',') {
            tokens.push_back(token);
            token.clear();
            any = true;
        } else if (c != ' ' && c != '\t') {
            token += static_cast<char>(toupper(static_cast<unsigned char>(c)));
            any = true;
        }
    }
    if (any)
        tokens.push_back(token);
    return 0;
}

const std::string& tokenAt(const std::vector<std::string>& tokens, size_t index)
{
    static const std::string empty;
    return index < tokens.size() ? tokens[index] : empty;
}

bool isQuoted(const std::string& token)
{
    return token.size() >= 2 && (token[0] == '"' || token[0] == '\'') && token.back() == token[0];
}

// A whole decimal number of at most nine digits, or -1.
int smallNumber(const std::string& token)
{
    if (token.empty() || token.size() > 9)
        return -1;
    int value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "drive:directory\name" from the three tokens of a file.
int parseSortFileName(const std::string& name, const std::string& directory, const std::string& drive, char* out)
{
    std::string full;
    if (drive.size() > 1)
        return ERR_SORT_FILE_STATEMENT;
    if (drive.size() == 1) {
        char d = drive[0];
        if (d >= '1' && d <= '9')
            d = "ABCCCCCCC"[d - '1'];
        else if (d < 'A' || d > 'Z')
            return ERR_SORT_FILE_STATEMENT;
        full += d;
        full += ':';
    }
    if (!directory.empty())
        full += directory + "\\";
    full += name;
    // A name cut to the limit would name another file.
    if (full.size() > SORT_NAME_LIMIT)
        return ERR_SORT_FILE_STATEMENT;
    memcpy(out, full.c_str(), full.size() + 1);
    return 0;
}

void resetCollating(bool alternate)
{
    sortAlternate = alternate;
    for (int i = 0; i < 256; i++)
        sortCollating[i] = alternate ? alternateCollatingTable[i] : static_cast<uint8_t>(i);
}

// Opens the request as an internal file in sequential access on unitNumber;
// a file of another kind answers notInternal.
int openInternalUnit(OpenFileRequest& request, int mode, int share, int unitNumber, int notInternal, ufcb** unit)
{
    request.mode = static_cast<int16_t>(mode);
    request.type = UFTYPE_INTERNAL;
    request.access = ACCESS_SEQUENTIAL;
    request.share = static_cast<int16_t>(share);
    int error = openUserFile(&request, nullptr, unitNumber);
    if (error)
        return error == ERR_WRONG_FILE_KIND || error == ERR_NOT_DATA_FILE ? notInternal : error;
    *unit = findUfcb(unitNumber);
    if (!(*unit)->uffcb || (*unit)->uffcb->kind != UFTYPE_INTERNAL)
        return notInternal;
    return 0;
}

int fileStatement(SortState& s, const std::vector<std::string>& tokens)
{
    if (s.fileSeen)
        return ERR_SORT_STATEMENT_ORDER;
    s.fileSeen = true;
    if (int error = parseSortFileName(tokenAt(tokens, 0), tokenAt(tokens, 1), tokenAt(tokens, 2), s.inputName))
        return error;
    if (int error = parseSortFileName(tokenAt(tokens, 3), tokenAt(tokens, 4), tokenAt(tokens, 5), s.outputName))
        return error;
    char work[SORT_NAME_LIMIT + 1];
    char plain[32];
    snprintf(plain, sizeof plain, "SORT%03d%02d.WRK", static_cast<int>(currentWsid()),
             static_cast<int>(currentSessionId()));
    if (int error = parseSortFileName(plain, tokenAt(tokens, 6), tokenAt(tokens, 7), work))
        return error;
    char scratch[FCB_NAME_SIZE];
    if (int error = expandFileName(work, s.workName, scratch, sizeof s.workName))
        return error < 0 ? -error : error;
    const std::string& type = tokenAt(tokens, 8);
    if (type.size() > 1 || (type.size() == 1 && !strchr("R3ABI", type[0])))
        return ERR_SORT_FILE_STATEMENT;
    s.outputType = type.empty() ? static_cast<int>(SORT_OUT_RECORD) : type[0];
    const std::string& collating = tokenAt(tokens, 9);
    if (collating == "A")
        resetCollating(true);
    else if (collating.empty() || collating == "N")
        resetCollating(collateAlternate != 0);
    else
        return ERR_SORT_FILE_STATEMENT;
    for (size_t i = 10; i < tokens.size(); i++) {
        const std::string& option = tokens[i];
        if (option.empty())
            continue;
        if (option == "NOSHR") {
            s.share = QKS_NOSHR;
            s.release = false;
        } else if (option == "SHRI") {
            s.share = QKS_SHRI_INPUT;
            s.release = false;
        } else if (option == "SHR" || option == "SHRU") {
            s.share = QKS_SHR_INPUT;
            s.release = true;
        }
        else if (option == "REPLACE")
            s.replace = true;
        else
            return ERR_SORT_FILE_STATEMENT;
    }
    OpenFileRequest request{};
    snprintf(request.name, sizeof request.name, "%s", s.inputName);
    request.createMode = 0;
    if (int error = openInternalUnit(request, OPEN_INPUT, s.share, INPUT_UNIT, ERR_SORT_INPUT_NOT_INTERNAL, &s.input))
        return error;
    if (s.release)
        s.input->uflockclause = LOCKCLAUSE_RELEASE;
    s.inputLength = s.input->ufreclen;
    return 0;
}

int altsStatement(const std::vector<std::string>& tokens)
{
    for (size_t i = 0; i + 2 < tokens.size() + 2; i += 3) {
        const std::string& word = tokenAt(tokens, i);
        bool ordered = word == "RO";
        if (!ordered && word != "EQ")
            return 0;
        int value = smallNumber(tokenAt(tokens, i + 1));
        if (value < 0 || value > 255)
            return ERR_SORT_ALTS_VALUE;
        const std::string& chars = tokenAt(tokens, i + 2);
        if (!isQuoted(chars))
            return 0;
        for (size_t c = 1; c + 1 < chars.size(); c++) {
            if (value > 255)
                return ERR_SORT_ALTS_VALUE;
            sortCollating[static_cast<uint8_t>(chars[c])] = static_cast<uint8_t>(value);
            if (ordered)
                value++;
        }
    }
    return 0;
}

bool fieldInside(const SortState& s, int position, int length)
{
    return position >= 1 && length >= 1 && position - 1 + length <= s.inputLength;
}

// A bound token into the test: a quoted literal, a field position, or none.
int parseBound(const SortState& s, RangeTest& test, const std::string& token, bool high)
{
    BoundKind& kind = high ? test.highKind : test.lowKind;
    if (token.empty()) {
        kind = BOUND_NONE;
        return 0;
    }
    if (isQuoted(token)) {
        std::string text = token.substr(1, token.size() - 2);
        if (text.size() > SORT_BOUND_BYTES)
            return ERR_SORT_RECORD_STATEMENT;
        kind = BOUND_LITERAL;
        uint8_t* bound = high ? test.high : test.low;
        memset(bound, high ? 0xFF : 0x00, SORT_BOUND_BYTES);
        memcpy(bound, text.data(), text.size());
        if (isTextType(test.code)) {
            if (test.date)
                convertDateKeyField(bound, std::min(static_cast<int>(text.size()), test.length),
                                    DATEKEY_CHARACTER);
            return 0;
        }
        uint8_t number[SORT_BOUND_BYTES + 1];
        memcpy(number, text.data(), text.size());
        if (test.date)
            convertDateKeyField(number, static_cast<int>(text.size()), DATEKEY_CHARACTER);
        double value = 0;
        if (text.empty() || fieldTextToNumber(FMT_N, number, &value, 0, static_cast<int>(text.size()), nullptr,
                                              getFieldsConfig(), getInputState(), 0) <= 0)
            return ERR_FIELD_CONVERSION;
        if (high)
            test.highNumber = value + 0.0000005;
        else
            test.lowNumber = value;
        return 0;
    }
    int position = smallNumber(token);
    if (position < 1)
        return ERR_SORT_RECORD_STATEMENT;
    if (!fieldInside(s, position, test.length))
        return ERR_SORT_FIELD_OUTSIDE;
    kind = BOUND_FIELD;
    (high ? test.highField : test.lowField) = position;
    return 0;
}

int recordStatement(SortState& s, const std::vector<std::string>& tokens)
{
    if (!s.fileSeen)
        return ERR_SORT_STATEMENT_ORDER;
    if (s.testCount >= SORT_MAX_TESTS)
        return ERR_SORT_TOO_MANY_TESTS;
    RangeTest test;
    const std::string& letter = tokenAt(tokens, 0);
    if (letter.empty() || (letter[0] != 'I' && letter[0] != 'O') || letter.size() > 2 ||
        (letter.size() == 2 && letter[1] != 'Y'))
        return ERR_SORT_RECORD_STATEMENT;
    test.omit = letter[0] == 'O';
    test.date = letter.size() == 2;
    test.position = smallNumber(tokenAt(tokens, 1));
    test.length = smallNumber(tokenAt(tokens, 2));
    if (test.position < 1 || test.length < 1)
        return ERR_SORT_RECORD_STATEMENT;
    if (!fieldInside(s, test.position, test.length))
        return ERR_SORT_FIELD_OUTSIDE;
    test.code = sortMaskType(tokenAt(tokens, 3).c_str());
    if (!test.code)
        return ERR_SORT_RECORD_STATEMENT;
    if (int error = parseBound(s, test, tokenAt(tokens, 4), false))
        return error;
    if (int error = parseBound(s, test, tokenAt(tokens, 5), true))
        return error;
    const std::string& connector = tokenAt(tokens, 6);
    if (connector == "OR")
        test.orNext = true;
    else if (!connector.empty() && connector != "AND")
        return ERR_SORT_RECORD_STATEMENT;
    if (test.lowKind == BOUND_LITERAL && test.highKind == BOUND_LITERAL) {
        bool reversed;
        if (isTextType(test.code)) {
            int n = minOf(test.length, SORT_BOUND_BYTES);
            reversed = sortCompareText(test.low, test.high, n) > 0;
        } else {
            reversed = test.lowNumber > test.highNumber;
        }
        if (reversed)
            return ERR_SORT_BOUNDS_REVERSED;
    }
    s.tests[s.testCount++] = test;
    return 0;
}

int maskStatement(SortState& s, const std::vector<std::string>& tokens)
{
    if (!s.fileSeen)
        return ERR_SORT_STATEMENT_ORDER;
    s.fieldCount = 0;
    s.keyLength = 0;
    int keyParts = 0;
    for (size_t i = 0; i < tokens.size(); i += 4) {
        if (s.fieldCount >= SORT_MAX_FIELDS)
            return ERR_SORT_MASK_STATEMENT;
        SortField field;
        field.position = smallNumber(tokenAt(tokens, i));
        field.length = smallNumber(tokenAt(tokens, i + 1));
        if (field.position < 1 || field.length < 1)
            return ERR_SORT_MASK_STATEMENT;
        if (!fieldInside(s, field.position, field.length))
            return ERR_SORT_FIELD_OUTSIDE;
        field.code = sortMaskType(tokenAt(tokens, i + 2).c_str());
        if (!field.code || (field.code == FMT_L && field.length != 9))
            return ERR_SORT_MASK_STATEMENT;
        for (char c : tokenAt(tokens, i + 3)) {
            if (c == 'A')
                field.descending = false;
            else if (c == 'D')
                field.descending = true;
            else if (c == 'Y')
                field.date = true;
            else
                return ERR_SORT_MASK_STATEMENT;
        }
        if (s.outputType == SORT_OUT_INDEX) {
            // The key parts describe the output record, which is the sort
            // record: each part is the field's transformed key bytes.
            if (keyParts >= MAX_KEY_PARTS)
                return ERR_SORT_FIELD_OUTSIDE;
            s.keyPositions[keyParts] = s.keyLength + 1;
            s.keyLengths[keyParts] = sortKeyBytes(field);
            s.keyFlags[keyParts] = field.code == FMT_PD                                             ? KEYFLAG_PACKED
                                   : field.code == FMT_B || field.code == FMT_BL || field.code == FMT_BH ? KEYFLAG_BINARY
                                                                                                         : 0;
            keyParts++;
        }
        s.keyLength += sortKeyBytes(field);
        s.fields[s.fieldCount++] = field;
    }
    if (s.fieldCount == 0)
        return ERR_SORT_MASK_STATEMENT;
    return 0;
}

// ---- console -------------------------------------------------------------------

void consoleText(int row, int column, const char* text)
{
    remoteScreenPrint(&consoleUfcb, SCREEN_PRINT, RowCol(row, column),
                      {.text = text, .count = static_cast<int>(strlen(text))});
}

void clearConsole()
{
    remoteScreenClearWindow(&consoleUfcb, RowCol(0, 0), ScreenArea());   // the whole window
}

void showComment(SortState& s, const char* text)
{
    size_t length = strlen(text);
    for (size_t at = 0; at < length && s.commentRow < COMMENT_ROWS; at += COMMENT_WIDTH) {
        char piece[COMMENT_WIDTH + 1];
        snprintf(piece, sizeof piece, "%.*s", COMMENT_WIDTH, text + at);
        consoleText(++s.commentRow, 0, piece);
    }
}

// A read of the input that asks, while the record is locked, whether to
// try again: 0, 61 when the user aborts, or the read's error.
int readInput(ufcb* unit, int action)
{
    int32_t current = unit->ufcurrent;
    for (;;) {
        int error = fileioRecord(unit, action);
        if (error != ERR_RECORD_LOCKED)
            return error;
        consoleText(22, 6, lockedMessage);
        int key = waitForKey();
        remoteScreenCells(&consoleUfcb, SCREEN_FILL_CHARACTERS, RowCol(22, 6),
                          {.count = sizeof lockedMessage - 1, .character = ' '});
        if (key < 0 || key == 'A' || key == 'a')
            return ERR_RECORD_LOCKED;
        unit->ufcurrent = current;
    }
}

// ---- selection -------------------------------------------------------------------

int numberOf(const RangeTest& test, const uint8_t* field, double* value)
{
    uint8_t copy[256];
    const uint8_t* bytes = field;
    if (test.date && test.length <= static_cast<int>(sizeof copy)) {
        memcpy(copy, field, static_cast<size_t>(test.length));
        convertDateKeyField(copy, test.length, dateConversionOf(test.code));
        bytes = copy;
    }
    if (fieldTextToNumber(test.code, bytes, value, 0, test.length, nullptr, getFieldsConfig(), getInputState(), 0) <=
        0)
        return ERR_FIELD_CONVERSION;
    return 0;
}

// Whether the test accepts the record: *accepts, or 726.
int applyTest(const RangeTest& test, const uint8_t* record, bool* accepts)
{
    const uint8_t* field = record + test.position - 1;
    bool within;
    if (isTextType(test.code)) {
        std::vector<uint8_t> converted;
        const uint8_t* value = field;
        if (test.date) {
            converted.assign(field, field + test.length);
            convertDateKeyField(converted.data(), test.length, DATEKEY_CHARACTER);
            value = converted.data();
        }
        within = true;
        for (int side = 0; side < 2 && within; side++) {
            BoundKind kind = side ? test.highKind : test.lowKind;
            if (kind == BOUND_NONE)
                continue;
            int c;
            if (kind == BOUND_LITERAL) {
                c = sortCompareText(value, side ? test.high : test.low, minOf(test.length, SORT_BOUND_BYTES));
            } else {
                std::vector<uint8_t> other(record + (side ? test.highField : test.lowField) - 1,
                                           record + (side ? test.highField : test.lowField) - 1 + test.length);
                if (test.date)
                    convertDateKeyField(other.data(), test.length, DATEKEY_CHARACTER);
                c = sortCompareText(value, other.data(), test.length);
            }
            within = side ? c <= 0 : c >= 0;
        }
    } else {
        double value;
        if (int error = numberOf(test, field, &value))
            return error;
        double low = test.lowNumber, high = test.highNumber;
        if (test.lowKind == BOUND_FIELD)
            if (int error = numberOf(test, record + test.lowField - 1, &low))
                return error;
        if (test.highKind == BOUND_FIELD) {
            if (int error = numberOf(test, record + test.highField - 1, &high))
                return error;
            high += 0.0000005;
        }
        within = value >= low && value <= high;
    }
    *accepts = test.omit ? !within : within;
    return 0;
}

// Walks the tests: groups joined by OR, tests within a group by AND.
int selectRecord(const SortState& s, const uint8_t* record, bool* selected)
{
    int i = 0;
    while (i < s.testCount) {
        bool accepts;
        if (int error = applyTest(s.tests[i], record, &accepts))
            return error;
        // The last test's connector means nothing: it ends the last group.
        bool orNext = i < s.testCount - 1 && s.tests[i].orNext;
        if (accepts && orNext) {
            *selected = true;
            return 0;
        }
        if (!accepts && !orNext) {
            int next = i;
            while (next < s.testCount - 1 && !s.tests[next].orNext)
                next++;
            if (next >= s.testCount - 1) {
                *selected = false;
                return 0;
            }
            i = next + 1;
            continue;
        }
        i++;
    }
    *selected = true;
    return 0;
}

// ---- in-memory sort and merge ------------------------------------------------------

struct RecordOrder {
    int keyLength;
    bool operator()(const uint8_t* a, const uint8_t* b) const
    {
        int c = memcmp(a, b, static_cast<size_t>(keyLength));
        if (c != 0)
            return c < 0;
        return getInt32(a + keyLength) < getInt32(b + keyLength);
    }
};

// Orders count records of the buffer through their entries; the records
// stay where they are.
void sortBuffer(uint8_t* records, int recordLength, int keyLength, int32_t count, SortEntry* entries)
{
    for (int32_t i = 0; i < count; i++) {
        const uint8_t* record = records + static_cast<int64_t>(i) * recordLength;
        entries[i] = {sortKeyPrefix(record, keyLength), record};
    }
    // The records lie in the order they were read, that is of their record
    // numbers.
    sortEntries(entries, count, keyLength, false);
}

// One run being read by a merge: a slice of the buffer holds its next records.
struct RunCursor {
    int64_t offset;      // of the next record not yet in the slice
    int32_t left;        // records not yet in the slice
    uint8_t* slice;
    int32_t sliceRecords;
    int32_t at, filled;
};

int fillCursor(RunCursor& c, int handle, int recordLength)
{
    int32_t n = minOf(c.left, c.sliceRecords);
    int64_t bytes = static_cast<int64_t>(n) * recordLength;
    if (n > 0 && qkshareReadAt(handle, c.slice, bytes, c.offset) != bytes)
        return ERR_DISK_FULL;
    c.offset += bytes;
    c.left -= n;
    c.at = 0;
    c.filled = n;
    return 0;
}

// Writes pending records of a merge pass at the work file's end.
int appendBytes(int handle, const uint8_t* bytes, int64_t count)
{
    if (count == 0)
        return 0;
    if (qkSeek(handle, 0, 2) < 0 || qkWrite(handle, bytes, count) != count)
        return ERR_DISK_FULL;
    return 0;
}

// Appends the buffer's records in the order of their entries as one run (an
// int32 count, then the sort records) at the work file's end, gathered into
// staging: 0, or 4239 when a write falls short.
int writeSortRun(const SortEntry* entries, int32_t count, int recordLength, int handle, std::vector<uint8_t>& staging)
{
    uint8_t header[4];
    putInt32(header, count);
    if (appendBytes(handle, header, 4))
        return ERR_DISK_FULL;
    int32_t perWrite = static_cast<int32_t>(std::max<size_t>(1, staging.size() / static_cast<size_t>(recordLength)));
    if (staging.size() < static_cast<size_t>(recordLength))
        staging.resize(static_cast<size_t>(recordLength));
    for (int32_t first = 0; first < count; first += perWrite) {
        int32_t n = minOf(perWrite, count - first);
        for (int32_t i = 0; i < n; i++)
            memcpy(staging.data() + static_cast<size_t>(i) * recordLength, entries[first + i].record,
                   static_cast<size_t>(recordLength));
        if (appendBytes(handle, staging.data(), static_cast<int64_t>(n) * recordLength))
            return ERR_DISK_FULL;
    }
    return 0;
}

struct MergeTarget {
    // Final pass: the output step; otherwise a new run at the work file's end.
    SortState* state = nullptr;
    uint8_t* outSlice = nullptr;
    int32_t outRecords = 0;
    int32_t outFilled = 0;
};

int emitRecord(MergeTarget& target, const uint8_t* record, int recordLength, int handle)
{
    if (target.state)
        return sortOutputFromMerge(record, target.state->input, target.state->outputType, target.state->output);
    memcpy(target.outSlice + static_cast<int64_t>(target.outFilled) * recordLength, record,
           static_cast<size_t>(recordLength));
    if (++target.outFilled == target.outRecords) {
        target.outFilled = 0;
        return appendBytes(handle, target.outSlice, static_cast<int64_t>(target.outRecords) * recordLength);
    }
    return 0;
}

// Merges the runs into target, the buffer cut into one slice per run (and
// one for the output of an inner pass).
int mergeRuns(const std::vector<SortRun>& runs, int handle, int recordLength, int keyLength, uint8_t* buffer,
              int64_t bufferBytes, MergeTarget& target)
{
    int slices = static_cast<int>(runs.size()) + (target.state ? 0 : 1);
    int32_t sliceRecords = static_cast<int32_t>(std::min<int64_t>(bufferBytes / slices / recordLength, 1 << 20));
    std::vector<RunCursor> cursors(runs.size());
    for (size_t i = 0; i < runs.size(); i++) {
        RunCursor& c = cursors[i];
        c.offset = runs[i].offset;
        c.left = runs[i].count;
        c.slice = buffer + static_cast<int64_t>(i) * sliceRecords * recordLength;
        c.sliceRecords = sliceRecords;
        if (int error = fillCursor(c, handle, recordLength))
            return error;
    }
    if (!target.state) {
        target.outSlice = buffer + static_cast<int64_t>(runs.size()) * sliceRecords * recordLength;
        target.outRecords = sliceRecords;
        target.outFilled = 0;
        int64_t total = 0;
        for (const SortRun& r : runs)
            total += r.count;
        uint8_t header[4];
        putInt32(header, static_cast<int32_t>(total));
        if (int error = appendBytes(handle, header, 4))
            return error;
    }
    // A binary heap of the cursors that still hold records, smallest on top,
    // each with its next record's key prefix, so that most comparisons are
    // of one number. The top's next record is sifted down in its place: one
    // pass down the heap for each record out.
    struct HeapItem {
        uint64_t prefix;
        int cursor;
    };
    RecordOrder less{keyLength};
    auto head = [&](int i) { return cursors[i].slice + static_cast<int64_t>(cursors[i].at) * recordLength; };
    auto before = [&](const HeapItem& a, const HeapItem& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : less(head(a.cursor), head(b.cursor));
    };
    std::vector<HeapItem> heap;
    for (size_t i = 0; i < cursors.size(); i++)
        if (cursors[i].filled > 0)
            heap.push_back({sortKeyPrefix(head(static_cast<int>(i)), keyLength), static_cast<int>(i)});
    auto siftDown = [&](size_t at) {
        size_t n = heap.size();
        HeapItem item = heap[at];
        for (size_t child = 2 * at + 1; child < n; child = 2 * at + 1) {
            if (child + 1 < n && before(heap[child + 1], heap[child]))
                child++;
            if (!before(heap[child], item))
                break;
            heap[at] = heap[child];
            at = child;
        }
        heap[at] = item;
    };
    for (size_t i = heap.size() / 2; i-- > 0;)
        siftDown(i);
    while (!heap.empty()) {
        int i = heap[0].cursor;
        if (int error = emitRecord(target, head(i), recordLength, handle))
            return error;
        RunCursor& c = cursors[i];
        if (++c.at == c.filled) {
            if (int error = fillCursor(c, handle, recordLength))
                return error;
            if (c.filled == 0) {
                heap[0] = heap.back();
                heap.pop_back();
                if (!heap.empty())
                    siftDown(0);
                continue;
            }
        }
        heap[0].prefix = sortKeyPrefix(head(i), keyLength);
        siftDown(0);
    }
    if (!target.state && target.outFilled > 0)
        return appendBytes(handle, target.outSlice, static_cast<int64_t>(target.outFilled) * recordLength);
    return 0;
}

// Merges the work file's runs, in passes of at most as many runs as the
// buffer gives room for, the last pass into the output.
int mergeWorkFile(SortState& s, int recordLength)
{
    std::vector<SortRun> runs;
    if (int error = readSortRuns(s.workHandle, recordLength, runs))
        return error;
    int64_t bufferRecords = s.bufferBytes / recordLength;
    int fanIn = static_cast<int>(std::clamp<int64_t>(bufferRecords / MERGE_SLICE_MIN - 1, 2, MERGE_FAN_IN_MAX));
    while (static_cast<int>(runs.size()) > fanIn) {
        std::vector<SortRun> next;
        for (size_t first = 0; first < runs.size(); first += static_cast<size_t>(fanIn)) {
            size_t last = std::min(runs.size(), first + static_cast<size_t>(fanIn));
            std::vector<SortRun> group(runs.begin() + static_cast<std::ptrdiff_t>(first),
                                       runs.begin() + static_cast<std::ptrdiff_t>(last));
            int64_t start = qkSeek(s.workHandle, 0, 2);
            if (start < 0)
                return ERR_DISK_FULL;
            int64_t total = 0;
            for (const SortRun& r : group)
                total += r.count;
            if (group.size() == 1) {
                next.push_back(group[0]);
                continue;
            }
            MergeTarget inner;
            if (int error = mergeRuns(group, s.workHandle, recordLength, s.keyLength, s.buffer, s.bufferBytes, inner))
                return error;
            next.push_back({start + 4, static_cast<int32_t>(total)});
        }
        runs.swap(next);
    }
    MergeTarget final;
    final.state = &s;
    return mergeRuns(runs, s.workHandle, recordLength, s.keyLength, s.buffer, s.bufferBytes, final);
}

// ---- one sort job ----------------------------------------------------------------

int openOutput(SortState& s, int recordLength)
{
    int minimum = s.outputType == SORT_OUT_RECORD ? s.inputLength
                : s.outputType == SORT_OUT_BINARY ? 4
                : s.outputType == SORT_OUT_INDEX  ? recordLength
                                                  : 3;
    // An output written in the place of its own input would lose its
    // records, however the name is spelt.
    if (qkSameFile(s.inputName, s.outputName))
        return ERR_FILE_IN_USE;
    OpenFileRequest request{};
    if (s.replace) {
        if (int error = startReplacement(s.outputName, s.replacement))
            return error;
        if (strlen(s.replacement) >= sizeof request.name) {
            s.replacement[0] = 0;
            return ERR_NAME_TOO_LONG;
        }
    }
    copyTextBounded(request.name, s.replace ? s.replacement : s.outputName, sizeof request.name);
    // An existing output keeps its record length; a new one gets the least
    // the output type needs.
    char full[FCB_NAME_SIZE], scratch[FCB_NAME_SIZE];
    bool exists = !s.replace && expandFileName(s.outputName, full, scratch, sizeof full) == 0 &&
                  qkshareFileExists(full) == 1;
    request.recordLength = exists ? 0 : minimum;
    request.createMode = static_cast<int16_t>(s.replace ? 2 : exists ? 0 : 1);
    int unitNumber = OUTPUT_UNIT;
    if (s.outputType == SORT_OUT_INDEX) {
        request.keyPositions = s.keyPositions;
        request.keyLengths = s.keyLengths;
        request.keyFlags = s.keyFlags;
        unitNumber = KEYED_OUTPUT_UNIT;
    }
    if (int error =
            openInternalUnit(request, OPEN_OUTPUT, QKS_NOSHR, unitNumber, ERR_SORT_OUTPUT_NOT_INTERNAL, &s.output))
        return error;
    s.createdOutput = request.createMode == 1;
    if (s.output->ufreclen < minimum)
        return ERR_SORT_OUTPUT_SHORT;
    if (s.output->uffcb->recordCount > 0)
        return ERR_SORT_OUTPUT_NOT_EMPTY;
    // Record numbers the output field cannot hold are refused before
    // anything is written.
    int32_t inputRecords = s.input->uffcb->recordCount;
    if ((s.outputType == SORT_OUT_NUMBER3 && inputRecords > (1 << 24)) ||
        (s.outputType == SORT_OUT_PACKED && inputRecords > 99999))
        return ERR_SORT_OUTPUT_SHORT;
    if (s.outputType == SORT_OUT_RECORD)
        s.output->uffcb->version = s.input->uffcb->version;
    s.output->ufcurrent = 0;
    return 0;
}

int allocateBuffer(SortState& s, int recordLength)
{
    int64_t bytes = static_cast<int64_t>(maxSortMemory) * 1024 * 1024;
    if (sortBufferLimit > 0)
        bytes = std::min(bytes, sortBufferLimit);
    bytes = capToAvailableMemory(bytes);
    // Half holds sort records, the other half their order while they sort.
    int64_t records = bytes / 2 / recordLength;
    if (records < MIN_BUFFER_RECORDS)
        return ERR_SORT_NO_MEMORY;
    s.bufferBytes = records * recordLength * 2;
    s.buffer = static_cast<uint8_t*>(ZV_MALLOC(s.bufferBytes));
    if (!s.buffer)
        return ERR_SORT_NO_MEMORY;
    return 0;
}

int openWorkFile(SortState& s)
{
    // A work file left by an earlier session of this workstation is emptied
    // only once this open holds it exclusively.
    int handle = qkshareOpenWorkFile(s.workName);
    if (handle < 0)
        return fileOsGetError();
    s.workHandle = handle;
    return 0;
}

// Where the output step's records wait to be written together.
void startOutputBlock(ufcb* output)
{
    outputBlock.unit = output;
    outputBlock.capacity = maxOf(1, OUTPUT_BLOCK_BYTES / maxOf(1, static_cast<int>(output->ufreclen)));
    outputBlock.bytes.assign(static_cast<size_t>(outputBlock.capacity) * static_cast<size_t>(output->ufreclen), 0);
    outputBlock.filled = 0;
}

// Whether the sort records may carry the input record, so that the output
// step need not read it again: when room for enough of them is left. The
// input is read in one pass whatever its share: where others may write it
// (SHR), each record goes out as that pass read it, in the place of the key
// it carried then.
bool carriesRecords(const SortState& s, int recordLength)
{
    if (s.outputType != SORT_OUT_RECORD)
        return false;
    int64_t entry = recordLength + s.inputLength + static_cast<int64_t>(sizeof(SortEntry));
    return (s.bufferBytes - static_cast<int64_t>(alignof(SortEntry))) / entry >= MIN_BUFFER_RECORDS;
}

int runSortJob(SortState& s)
{
    int recordLength = s.keyLength + SORT_RECORD_NUMBER_BYTES;
    outputKeyLength = s.keyLength;
    outputCarried = 0;
    if (int error = openOutput(s, recordLength))
        return error;
    if (int error = allocateBuffer(s, recordLength))
        return error;
    startOutputBlock(s.output);
    // The records lie at the buffer's start, their entries after them.
    bool carry = carriesRecords(s, recordLength);
    int entryLength = recordLength + (carry ? s.inputLength : 0);
    int64_t capacity64 = carry ? (s.bufferBytes - static_cast<int64_t>(alignof(SortEntry))) /
                                     (entryLength + static_cast<int64_t>(sizeof(SortEntry)))
                               : s.bufferBytes / 2 / recordLength;
    int32_t capacity = static_cast<int32_t>(std::min<int64_t>(capacity64, INT32_MAX / 2));
    if (carry)
        outputCarried = s.inputLength;
    uint8_t* records = s.buffer;
    uintptr_t entriesAt = reinterpret_cast<uintptr_t>(s.buffer) + static_cast<uintptr_t>(capacity) * entryLength;
    entriesAt = (entriesAt + alignof(SortEntry) - 1) / alignof(SortEntry) * alignof(SortEntry);
    auto* entries = reinterpret_cast<SortEntry*>(entriesAt);
    // Short sort records leave too little room beside them for their
    // entries, which then take memory of their own.
    std::vector<SortEntry> ownEntries;
    if (entriesAt + static_cast<uintptr_t>(capacity) * sizeof(SortEntry) >
        reinterpret_cast<uintptr_t>(s.buffer) + static_cast<uintptr_t>(s.bufferBytes)) {
        ownEntries.resize(static_cast<size_t>(capacity));
        entries = ownEntries.data();
    }
    std::vector<uint8_t> staging;
    int32_t count = 0;
    ufcb* input = s.input;
    input->ufcurrent = 0;
    for (;;) {
        int error = readInput(input, FILEIO_READ_NEXT);
        if (error == ERR_END_OF_FILE)
            break;
        if (error)
            return error;
        s.recordsRead++;
        if (count == capacity) {
            if (s.workHandle < 0) {
                if (int e = openWorkFile(s))
                    return e;
                staging.resize(RUN_STAGING_BYTES);
            }
            sortBuffer(records, entryLength, s.keyLength, count, entries);
            if (int e = writeSortRun(entries, count, entryLength, s.workHandle, staging))
                return e;
            count = 0;
        }
        uint8_t* record = reinterpret_cast<uint8_t*>(countedBytes(input->uflinebuf));
        bool selected = true;
        if (s.testCount > 0)
            if (int e = selectRecord(s, record, &selected))
                return e;
        if (!selected)
            continue;
        s.recordsSelected++;
        uint8_t* sortRecord = records + static_cast<int64_t>(count) * entryLength;
        // The record as read: building the key converts its date fields in place.
        if (carry)
            memcpy(sortRecord + recordLength, record, static_cast<size_t>(s.inputLength));
        buildSortKey(record, s.fields, s.fieldCount, sortRecord);
        putInt32(sortRecord + s.keyLength, input->ufcurrent);
        count++;
    }
    sortBuffer(records, entryLength, s.keyLength, count, entries);
    if (s.workHandle < 0) {
        for (int32_t i = 0; i < count; i++)
            if (int error = sortOutputRecord(entries[i].record, input, s.outputType, s.output))
                return error;
        return flushSortOutput();
    }
    if (int error = writeSortRun(entries, count, entryLength, s.workHandle, staging))
        return error;
    uint8_t end[4] = {};
    if (appendBytes(s.workHandle, end, 4))
        return ERR_DISK_FULL;
    if (int error = mergeWorkFile(s, entryLength))
        return error;
    return flushSortOutput();
}

// Releases what the sort job holds; the first error met by a close
// when none came before.
int endSortJob(SortState& s, int error)
{
    if (s.input) {
        int e = closeUserFile(s.input, nullptr);
        error = error ? error : e;
        s.input = nullptr;
    }
    if (s.output) {
        // Records the output step took before a failure are written, as
        // each would have been on its own.
        int flushed = outputBlock.unit == s.output ? flushSortOutput() : 0;
        error = error ? error : flushed;
        int e = closeUserFile(s.output, nullptr);
        error = error ? error : e;
        s.output = nullptr;
    }
    // A failed FILE statement may leave its file numbers open.
    for (int n : {INPUT_UNIT, OUTPUT_UNIT, KEYED_OUTPUT_UNIT})
        if (ufcb* unit = findUfcb(n))
            closeUserFile(unit, nullptr);
    // A complete output of REPLACE takes the old one's place; a failed one
    // goes, and the earlier output stays as it was.
    if (s.replacement[0]) {
        int e = endReplacement(s.replacement, s.outputName, error == 0);
        error = error ? error : e;
        s.replacement[0] = 0;
    }
    // A failed job leaves no new file named as its result.
    if (error && s.createdOutput) {
        char full[FCB_NAME_SIZE], scratch[FCB_NAME_SIZE];
        if (expandFileName(s.outputName, full, scratch, sizeof full) == 0)
            qkshareDelete(full);
    }
    s.createdOutput = false;
    if (s.workHandle >= 0) {
        qkshareClose(s.workHandle);
        s.workHandle = -1;
        qkshareDelete(s.workName);
    }
    ZV_FREE(s.buffer);
    s.buffer = nullptr;
    outputBlock.unit = nullptr;
    outputBlock.filled = 0;
    outputBlock.bytes = {};
    return error;
}

void resetSortJob(SortState& s)
{
    bool messages = s.messages;
    s.~SortState();
    new (&s) SortState();
    s.messages = messages;
    resetCollating(collateAlternate != 0);
    for (int i = 0; i < 5; i++)
        s.summary[i] = defaultSummary[i];
}

// ---- control source ----------------------------------------------------------------

struct ControlSource {
    ufcb* file = nullptr;     // file number 201, or none: the procedure's lines
    std::string pending;      // bytes read from the file and not yet taken as lines
    bool atEnd = false;       // the file has no more bytes
    bool ended = false;
};

// The next control line into line: 1, or 0 at the end, or minus an error.
int nextControlLine(ControlSource& source, std::string& line)
{
    if (source.ended)
        return 0;
    if (source.file) {
        // The file's bytes come in pieces; lines end with a line feed, the
        // text with the file's end or a Ctrl-Z.
        size_t end;
        while ((end = source.pending.find('\n')) == std::string::npos && !source.atEnd) {
            int error = fileioRecord(source.file, FILEIO_READ_LINE, 0);
            if (error == ERR_END_OF_FILE) {
                source.atEnd = true;
                break;
            }
            if (error)
                return -error;
            int n = clampBetween(0, static_cast<int>(source.file->ufreclen), countedLength(source.file->uflinebuf));
            source.pending.append(countedBytes(source.file->uflinebuf), static_cast<size_t>(n));
        }
        size_t stop = source.pending.find('\x1a');
        if (stop != std::string::npos && (end == std::string::npos || stop < end)) {
            source.pending.resize(stop);
            source.atEnd = true;
            end = std::string::npos;
        }
        if (end == std::string::npos && source.pending.empty()) {
            source.ended = true;
            return 0;
        }
        line = source.pending.substr(0, end);
        source.pending.erase(0, end == std::string::npos ? std::string::npos : end + 1);
    } else {
        uint8_t buffer[CONTROL_LINE_BYTES + 2];
        setCountedLength(buffer, CONTROL_LINE_BYTES);
        int n = readProcedureInputLine(buffer, nullptr, false);
        if (n < 0 || (n == 0 && !procFileHandle)) {
            source.ended = true;
            return 0;
        }
        line.assign(reinterpret_cast<const char*>(buffer + 2), static_cast<size_t>(n));
    }
    size_t cut = line.find_first_of("\r\n");
    if (cut != std::string::npos)
        line.resize(cut);
    // Tabs count as blanks, here as between the tokens.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return 1;
}

// The statement word of a control line that is no comment, upper-cased;
// *rest is where its tokens begin.
std::string statementWord(const std::string& line, const char** rest)
{
    size_t start = line.find_first_not_of(" \t");
    size_t wordEnd = line.find_first_of(" \t,", start);
    std::string word = line.substr(start, wordEnd == std::string::npos ? std::string::npos : wordEnd - start);
    for (char& c : word)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    *rest = wordEnd == std::string::npos ? "" : line.c_str() + wordEnd;
    return word;
}

bool isSortStatement(const std::string& word)
{
    return word == "FILE" || word == "ALTS" || word == "RECORD" || word == "SUM" || word == "MASK";
}

// One sort job: 0 after its sort, 1 when the control ended before
// any statement, or an error number.
int processSortJob(SortState& s, ControlSource& source)
{
    resetSortJob(s);
    // The console is cleared where a specification starts, at its first
    // line: looking past the last one for another leaves the summary shown.
    bool started = false;
    std::string line;
    std::vector<std::string> tokens;
    for (;;) {
        int got = nextControlLine(source, line);
        if (got < 0)
            return -got;
        if (got == 0)
            return s.statements == 0 ? 1 : ERR_SORT_CONTROL_ENDED;
        if (line.empty())
            continue;
        if (!started && s.messages)
            clearConsole();
        started = true;
        if (line[0] == '!') {
            if (s.messages)
                showComment(s, line.c_str() + 1);
            continue;
        }
        s.statements++;
        const char* rest;
        std::string word = statementWord(line, &rest);
        int unclosed = word == "RECORD" ? ERR_SORT_RECORD_STATEMENT
                     : word == "ALTS"   ? ERR_SORT_ALTS_QUOTE
                                        : ERR_SORT_UNCLOSED_QUOTE;
        if (int error = tokenize(rest, tokens, unclosed))
            return error;
        int error;
        if (word == "FILE") {
            error = fileStatement(s, tokens);
        } else if (word == "ALTS") {
            error = altsStatement(tokens);
        } else if (word == "RECORD") {
            error = recordStatement(s, tokens);
        } else if (word == "SUM") {
            error = 0;
            if (s.messages) {
                s.summaryGiven = true;
                // The texts keep the case they were written in.
                std::vector<std::string> texts;
                tokenize(rest, texts, ERR_SORT_UNCLOSED_QUOTE);
                std::string raw = rest;
                size_t at = 0;
                for (int i = 0; i < 5 && at <= raw.size(); i++) {
                    size_t comma = raw.find(',', at);
                    std::string text = raw.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                    size_t first = text.find_first_not_of(' ');
                    size_t last = text.find_last_not_of(' ');
                    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
                    if (isQuoted(text))
                        text = text.substr(1, text.size() - 2);
                    if (!text.empty())
                        s.summary[i] = text;
                    if (comma == std::string::npos)
                        break;
                    at = comma + 1;
                }
            }
        } else if (word == "MASK") {
            error = maskStatement(s, tokens);
            if (!error)
                return runSortJob(s);
        } else {
            error = ERR_SORT_UNKNOWN_STATEMENT;
        }
        if (error)
            return error;
    }
}

// The control file's name and the -N option from the command text.
void parseCommand(const char* text, char* name, size_t size, bool* messages)
{
    *messages = true;
    name[0] = 0;
    const char* p = text ? text : "";
    while (*p == ' ')
        p++;
    if (strncasecmp(p, "SORT", 4) == 0)
        p += 4;
    while (*p == ' ')
        p++;
    if (p[0] == '-' && (p[1] == 'N' || p[1] == 'n') && (p[2] == 0 || p[2] == ' ')) {
        *messages = false;
        return;
    }
    size_t n = 0;
    while (p[n] && static_cast<unsigned char>(p[n]) > ' ')
        n++;
    snprintf(name, size, "%.*s", static_cast<int>(n), p);
    p += n;
    while (*p == ' ')
        p++;
    if (p[0] == '-' && (p[1] == 'N' || p[1] == 'n'))
        *messages = false;
}

int openControlFile(const char* name, ControlSource& source)
{
    if (!name[0])
        return ERR_SORT_CONTROL_MISSING;
    OpenFileRequest request{};
    snprintf(request.name, sizeof request.name, "%s", name);
    request.recordLength = CONTROL_LINE_BYTES;
    request.mode = OPEN_INPUT;
    request.type = UFTYPE_DISPLAY;
    request.access = ACCESS_SEQUENTIAL;
    request.share = QKS_SHRI_INPUT;
    int error = openUserFile(&request, nullptr, CONTROL_UNIT);
    if (error)
        return error == ERR_FILE_NOT_FOUND ? ERR_SORT_CONTROL_MISSING : error;
    source.file = findUfcb(CONTROL_UNIT);
    return 0;
}

// Whether every line of the control file is a comment or a statement SORT
// knows: 0, 7801 for the first that is not, or the error of its open or
// read. A control file is checked whole before its first job runs, so that
// a bad line after a MASK fails the command before that job's output is
// written, not after it.
int checkControlStatements(const char* name)
{
    ControlSource source;
    int error = openControlFile(name, source);
    if (error)
        return error;
    std::string line;
    for (;;) {
        int got = nextControlLine(source, line);
        if (got <= 0) {
            error = -got;
            break;
        }
        if (line.empty() || line[0] == '!')
            continue;
        const char* rest;
        if (!isSortStatement(statementWord(line, &rest))) {
            error = ERR_SORT_UNKNOWN_STATEMENT;
            break;
        }
    }
    closeUserFile(source.file, nullptr);
    return error;
}

}  // namespace

// ---- the interface -------------------------------------------------------------------

int sortMaskType(const char* token)
{
    static const struct {
        const char* word;
        int code;
    } types[] = {{"", SORT_TEXT_CODE}, {"C", SORT_TEXT_CODE}, {"PD", FMT_PD}, {"N", FMT_N}, {"ZD", FMT_ZD},
                 {"L", FMT_L}, {"B", FMT_B}, {"BL", FMT_BL}, {"BH", FMT_BH}};
    for (const auto& t : types)
        if (strcmp(token, t.word) == 0)
            return t.code;
    return 0;
}

int sortKeyBytes(const SortField& field)
{
    bool signByte = field.code == FMT_PD || field.code == FMT_ZD;
    return field.length + (signByte ? 1 : 0);
}

int buildSortKey(uint8_t* record, const SortField* fields, int count, uint8_t* key)
{
    uint8_t* out = key;
    for (int f = 0; f < count; f++) {
        const SortField& field = fields[f];
        uint8_t* bytes = record + field.position - 1;
        int n = field.length;
        if (field.date)
            convertDateKeyField(bytes, n, dateConversionOf(field.code));
        switch (field.code) {
        case FMT_N: {
            // A negative field's first byte becomes 0xFF, above every byte a
            // number's text holds. The "-" goes and the bytes before it move
            // one place right into its room, so that a field full of digits
            // with a trailing sign ("12345-") keeps its first digit; with
            // only blanks before the "-" this is the "-" turned into a blank.
            const uint8_t* minus = static_cast<const uint8_t*>(memchr(bytes, '-', static_cast<size_t>(n)));
            memcpy(out, bytes, static_cast<size_t>(n));
            if (minus) {
                int at = static_cast<int>(minus - bytes);
                memmove(out + 1, bytes, static_cast<size_t>(at));
                out[0] = 0xFF;
                for (int i = at + 1; i < n; i++)
                    if (out[i] == '-')
                        out[i] = ' ';
            }
            if ((minus != nullptr) != field.descending)
                complement(out, n);
            break;
        }
        case FMT_PD: {
            bool negative = (bytes[n - 1] & 0x0F) == 0x0D;
            *out++ = negative == field.descending ? 1 : 0;
            memcpy(out, bytes, static_cast<size_t>(n));
            if (negative != field.descending)
                complement(out, n);
            break;
        }
        case FMT_ZD: {
            bool negative;
            zonedKeyDigits(bytes, n, out + 1, &negative);
            *out++ = negative == field.descending ? 1 : 0;
            if (negative != field.descending)
                complement(out, n);
            break;
        }
        case FMT_B:
        case FMT_BL:
        case FMT_BH:
            for (int i = 0; i < n; i++)
                out[i] = field.code == FMT_BH ? bytes[i] : bytes[n - 1 - i];
            out[0] = static_cast<uint8_t>(out[0] ^ 0x80);
            if (field.descending)
                complement(out, n);
            break;
        default:
            for (int i = 0; i < n; i++)
                out[i] = sortCollating[bytes[i]];
            if (field.descending)
                complement(out, n);
            break;
        }
        out += n;
    }
    return static_cast<int>(out - key);
}

int sortCompareText(const uint8_t* a, const uint8_t* b, int length)
{
    for (int i = 0; i < length; i++) {
        if (a[i] == b[i])
            continue;
        int x = sortAlternate ? sortCollating[a[i]] : a[i];
        int y = sortAlternate ? sortCollating[b[i]] : b[i];
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

int readSortRuns(int workHandle, int recordLength, std::vector<SortRun>& runs)
{
    runs.clear();
    int64_t size = qkSeek(workHandle, 0, 2);
    if (size < 0)
        return ERR_DISK_FULL;
    int64_t at = 0;
    for (;;) {
        uint8_t header[4];
        if (at + 4 > size || qkshareReadAt(workHandle, header, 4, at) != 4)
            return ERR_DISK_FULL;
        int32_t count = getInt32(header);
        at += 4;
        if (count == 0)
            return 0;
        if (count < 0 || static_cast<int64_t>(count) * recordLength > size - at)
            return ERR_DISK_FULL;
        runs.push_back({at, count});
        at += static_cast<int64_t>(count) * recordLength;
    }
}

int sortOutputRecord(const uint8_t* sortRecord, ufcb* input, int outputType, ufcb* output)
{
    int32_t number = getInt32(sortRecord + outputKeyLength);
    int recordLength = output->ufreclen;
    bool blocked = outputBlock.unit == output && outputBlock.filled < outputBlock.capacity;
    uint8_t* out = blocked ? outputBlock.bytes.data() + static_cast<size_t>(outputBlock.filled) * recordLength
                           : reinterpret_cast<uint8_t*>(countedBytes(output->uflinebuf));
    memset(out, ' ', static_cast<size_t>(recordLength));
    switch (outputType) {
    case SORT_OUT_NUMBER3:
        if (number < 1 || number - 1 >= (1 << 24))
            return ERR_SORT_OUTPUT_SHORT;
        for (int i = 0; i < 3; i++)
            out[i] = static_cast<uint8_t>((number - 1) >> (8 * i));
        break;
    case SORT_OUT_PACKED: {
        double value = number;
        if (numberToFieldText(FMT_PD, out, &value, 0, 3, nullptr, getFieldsConfig(), getInputState(), 0) != 3)
            return ERR_SORT_OUTPUT_SHORT;
        break;
    }
    case SORT_OUT_BINARY:
        putInt32(out, number);
        break;
    case SORT_OUT_INDEX:
        memcpy(out, sortRecord, static_cast<size_t>(outputKeyLength + SORT_RECORD_NUMBER_BYTES));
        break;
    default: {
        int n = minOf(recordLength, input->ufreclen);
        if (outputCarried) {
            memcpy(out, sortRecord + outputKeyLength + SORT_RECORD_NUMBER_BYTES, static_cast<size_t>(n));
            break;
        }
        input->ufcurrent = number;
        if (int error = readInput(input, FILEIO_READ_RECORD))
            return error;
        memcpy(out, countedBytes(input->uflinebuf), static_cast<size_t>(n));
        break;
    }
    }
    if (blocked) {
        if (++outputBlock.filled == outputBlock.capacity)
            return flushSortOutput();
        return 0;
    }
    setCountedLength(output->uflinebuf, recordLength);
    output->ufcurrent++;
    return fileioRecord(output, FILEIO_WRITE);
}

int sortOutputFromMerge(const uint8_t* sortRecord, ufcb* input, int outputType, ufcb* output)
{
    return sortOutputRecord(sortRecord, input, outputType, output);
}

void showSortSummary(const char* const texts[5], ufcb* console, ufcb* output, long recordsRead, long recordsSelected)
{
    int longest = 0, longestCount = 0;
    for (int i = 0; i < 5; i++)
        longest = maxOf(longest, static_cast<int>(strlen(texts[i])));
    for (int i = 1; i < 4; i++)
        longestCount = maxOf(longestCount, static_cast<int>(strlen(texts[i])));
    longest = minOf(longest, 70);
    longestCount = minOf(longestCount, 70);
    int column = (70 - longest) / 2;
    remoteScreenClearWindow(console, RowCol(0, 0), ScreenArea());   // the whole window
    long counts[3] = {recordsRead, recordsSelected,
                      output && output->uffcb ? static_cast<long>(output->uffcb->recordCount) : 0};
    for (int i = 0; i < 5; i++) {
        int row = 8 + i + (i == 4 ? 1 : 0);
        remoteScreenPrint(console, SCREEN_PRINT, RowCol(row, column),
                          {.text = texts[i], .count = static_cast<int>(strlen(texts[i]))});
        if (i >= 1 && i <= 3) {
            char number[16];
            snprintf(number, sizeof number, "%6ld ", counts[i - 1]);
            remoteScreenPrint(console, SCREEN_PRINT, RowCol(row, column + longestCount + 1),
                              {.text = number, .count = 7});
        }
    }
    waitForKey();
}

void runSort(const char* command)
{
    SortState s;
    char name[CONTROL_LINE_BYTES];
    parseCommand(command, name, sizeof name, &s.messages);
    commandResult = 0;
    ControlSource source;
    int error = 0;
    // Without a name the statements follow in the procedure being read;
    // outside a procedure the nameless control file is missing.
    if (name[0] || !procFileHandle) {
        error = checkControlStatements(name);
        if (!error)
            error = openControlFile(name, source);
    }
    while (!error) {
        error = processSortJob(s, source);
        if (error == 1) {
            error = 0;
            break;
        }
        if (!error && s.summaryGiven && s.messages) {
            const char* texts[5];
            for (int i = 0; i < 5; i++)
                texts[i] = s.summary[i].c_str();
            showSortSummary(texts, &consoleUfcb, s.output, s.recordsRead, s.recordsSelected);
        }
        error = endSortJob(s, error);
        if (!source.file)
            break;
    }
    endSortJob(s, 0);
    if (source.file)
        closeUserFile(source.file, nullptr);
    if (error) {
        commandResult = error;
        setRunStatus(RUNSTAT_ERROR);
    }
    mainActionCode = MAIN_UTILITY_DONE;
}
