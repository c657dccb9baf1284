// openfile.cpp - OPEN of a file number: the option string against its
// keyword table, the checks of the combination, the control block, and the
// physical opens of the data and key files, windows and printers.
#include "interp/openfile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <vector>

#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/scanning.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/keyjournal.h"
#include "files/physfile.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/printers.h"
#include "interp/run.h"
#include "link/attributes.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

namespace {

// Longest name or text an option may carry, without the ending zero; the buffers in OpenOptions
// have one byte more. Scanner::text refuses a longer value instead of cutting it.
constexpr int NAME_LIMIT = 511;
constexpr int CAPTION_LIMIT = 200;
constexpr int DEFAULT_PAGEOFLOW = 60;
constexpr int DISPLAY_RECORD_LENGTH = 132;
constexpr int MAX_KEY_LENGTH = 128;
// A version-2 B-tree entry holds the key and its 4-byte record number in 128 bytes.
constexpr int BTREE2_ENTRY_LIMIT = 128;
// This file number is exempt from the rule that KEYED and KFNAME= come together. With a key file
// name and no data file name it goes to openIndexBuildFile; with key parts and no keyed access it
// writes them into the header of a new internal file.
constexpr int FILE_NUMBER_INDEX_BUILD = 202;
// Read-ahead sizes in bytes for internal files opened for input. buildFileNumber divides them by
// the bytes of one record to get the capacity in records.
constexpr int READ_AHEAD_SEQUENTIAL = 100 * 1024;
constexpr int READ_AHEAD_OTHER = 20 * 1024;
constexpr int SHARE_UNSET = -1;
// Create mode of a temporary key file. It is not passed on to openPhysicalFile: the key's control
// block is marked with it and the physical create mode becomes 2, as for REPLACE.
constexpr int CREATE_TEMP_KEY = 4;

// Clause codes of an OPEN's unit list.
enum : int {
    // These are compared with the low six bits of a unit list byte; bit 0x40 of the same byte
    // marks the last clause.
    UNIT_EXTERNAL = 13, UNIT_DISPLAY = 24, UNIT_INTERNAL = 25, UNIT_INPUT = 26, UNIT_OUTPUT = 27, UNIT_OUTIN = 28,
    UNIT_SEQUENTIAL = 29, UNIT_RELATIVE = 30, UNIT_KEYED = 31,
};

// The keyword table, searched in this order; the first keyword the text
// starts with wins (SHRI and SHRU before SHR).
const char* const openKeywords[] = {
    "NAME=", "RECL=", "SIZE=", "FORMAT=", "RECOVER=", "PAGEOFLOW=", "KFNAME=", "KPS=", "KLN=", "KW=", "NOSHR", "SHRI",
    "SHRU", "SHR", "RESERVE", "NEW", "REPLACE", "USE", "TRANSLATE=", "BAUD=", "PARITY=", "DATABITS=", "STOPBITS=",
    "WAIT=", "RETRY=", "EOL=", "BUFSIZE=", "SROW=", "SCOL=", "EROW=", "ECOL=", "ROWS=", "COLS=", "BORDER=", "N=",
    "CAPTION=", "PRINTER=", "NOCLOSE", "CONV=", "VERSION=", "ISAM", "BTREE", "LINKED", "BUTTONROWS=", "FONTSIZE=",
    "COPIES=", "MAXIMIZE", "NOMAXIMIZE", "OBJECT=", "LINKAGE=", "HOST=", "FONT.NAME=", "FONT.SIZE=",
    "FONT.LABELS.NAME=", "FONT.LABELS.SIZE=", "FONT.TEXT.NAME=", "FONT.TEXT.SIZE=", "FONT.BUTTONS.NAME=",
    "FONT.BUTTONS.SIZE=", "CHAR.HEIGHT=", "CHAR.WIDTH=", "ROW.HEIGHT=", "PROJECT=", "FORM=", "PICTURE=", "PARENT=",
    "TMPIDX", "FONT=", "FONT.LABELS=", "FONT.TEXT=", "FONT.BUTTONS=", "TAB=", "PRINTER_TYPE=",
};
// The index of a keyword in the table is its case number in parseValue, and some cases compute
// with it (keyword - 10, - 27, - 67). A keyword put in the middle renumbers all that follow; the
// assertion below notices a changed count but not a changed order.
constexpr int KEYWORD_COUNT = sizeof openKeywords / sizeof openKeywords[0];
static_assert(KEYWORD_COUNT == 73);

// Same order as SROW= to COLS= in the keyword table, so that keyword - 27 is the index into
// OpenOptions::place.
enum { WIN_SROW, WIN_SCOL, WIN_EROW, WIN_ECOL, WIN_ROWS, WIN_COLS, WIN_PLACES };

// Everything an OPEN asks for, with the defaults it starts from.
struct OpenOptions {
    // The text buffers start zeroed, and a first byte of zero is how later steps see that an
    // option was not given.
    char name[NAME_LIMIT + 1] = {};
    char keyName[NAME_LIMIT + 1] = {};
    char translate[NAME_LIMIT + 1] = {};
    char printer[NAME_LIMIT + 1] = {};
    char printerType[NAME_LIMIT + 1] = {};
    char picture[NAME_LIMIT + 1] = {};
    char host[NAME_LIMIT + 1] = {};
    char border[NAME_LIMIT + 1] = {};
    char attribute[NAME_LIMIT + 1] = {};
    char caption[CAPTION_LIMIT + 1] = {};
    char tab[CAPTION_LIMIT + 1] = {};
    char fonts[4][NAME_LIMIT + 1] = {};
    int recl = 0;
    bool reclGiven = false;
    // SIZE= was given. checkCombination turns this into create mode 1, after the whole string is
    // read, so that a later NEW, USE or REPLACE can still be judged against it.
    bool sized = false;
    // 0 opens an existing file, 1 is NEW, 2 REPLACE, 3 USE, and 4 is CREATE_TEMP_KEY. Any value
    // but 0 counts as creating in the checks.
    int createMode = 0;
    int share = 0;
    bool shareGiven = false;
    bool reserve = false;
    bool async = false;
    int pageOverflow = DEFAULT_PAGEOFLOW;
    // Positions are 1-based within the data record. Entry i of the positions, lengths and flags
    // describes the same key part.
    int keyPositions[MAX_KEY_PARTS] = {};
    int keyLengths[MAX_KEY_PARTS] = {};
    int keyFlags[MAX_KEY_PARTS] = {};
    int positionCount = 0;
    int lengthCount = 0;
    bool keyPartsGiven = false;
    int baud = 1200;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
    int wait = 15;
    int retry = 5;
    int eol = 2;
    int bufsize = 2000;
    // -1 means not given, which is different from a given 0; the order is that of the WIN_
    // indexes.
    int place[WIN_PLACES] = {-1, -1, -1, -1, -1, -1};
    int placesWithT = 0;
    int placesGiven = 0;
    // Stays false for BORDER=NONE, so such a window gets neither a frame nor the margin that
    // placeWindow reserves for one.
    bool borderGiven = false;
    bool tabGiven = false;
    int autoClose = 1;
    int conv = 0;
    int version = 0;
    int indexKind = FCB_KIND_BTREE;
    // ISAM or BTREE was written out. An existing key file of the other kind is then refused;
    // without either word the kind found in the file is accepted.
    bool indexRequired = false;
    bool linked = false;
    int buttonRows = 0;
    int fontWidth = 0;
    int fontHeight = 0;
    int copies = 1;
    int maximize = 0;
    bool object = false;
    bool project = false;
    // Set by the keywords that belong to windows. It makes checkCombination turn a DISPLAY open
    // without a name into a window, and refuse other combinations unless OBJECT= was given.
    bool windowKeyword = false;
    // FONT.NAME= to ROW.HEIGHT= do not make an open a window by themselves. openUserFile refuses
    // them when no other window keyword came with them.
    bool skippedFontKeyword = false;
    int parent = 0;
    // From the unit list or the request.
    int type = 0;
    int mode = 0;
    // -1 means no access clause. A window needs it to be absent; other files then count as
    // sequential.
    int access = -1;
    bool unitListComplete = true;
};

// ---- the option string --------------------------------------------------------------

struct Scanner {
    // The read position in a zero-terminated text. The methods move it forward, and the caller
    // finds it on the first character not taken.
    const char* p;
    void blanks()
    {
        while (*p == ' ' || *p == '\t')
            p++;
    }
    // The text up to the next "," (or the end), trailing blanks dropped.
    int text(char* out, int limit, int error)
    {
        blanks();
        const char* start = p;
        while (*p && *p != ',')
            p++;
        const char* end = p;
        while (end > start && (end[-1] == ' ' || end[-1] == '\t'))
            end--;
        // The limit leaves out the ending zero, so out needs limit + 1 bytes. A text that is too
        // long leaves out untouched.
        if (end - start > limit)
            return error;
        memcpy(out, start, static_cast<size_t>(end - start));
        out[end - start] = 0;
        return 0;
    }
    // Reads decimal digits after blanks. With no digit the result is 0, so a missing number and a
    // written 0 look alike to the caller.
    int number()
    {
        blanks();
        long value = 0;
        while (isdigit(static_cast<unsigned char>(*p))) {
            // Digits past this bound are consumed but not added, which keeps the result within an
            // int: 12345678901 gives 123456789. The largest result is 999999999.
            if (value < 100000000)
                value = value * 10 + (*p - '0');
            p++;
        }
        return static_cast<int>(value);
    }
    void skipTo(const char* stops)
    {
        while (*p && !strchr(stops, *p))
            p++;
    }
};

// Compares the start of the text without regard to case and does not look at what follows. For
// "NEWER" it finds NEW, and parseOptionString then refuses the string because "ER" is not a ",".
int findKeyword(const char* text)
{
    for (int i = 0; i < KEYWORD_COUNT; i++)
        if (strncasecmp(text, openKeywords[i], strlen(openKeywords[i])) == 0)
            return i;
    return -1;
}

// KPS= or KLN=: up to six numbers joined by "/", each with its flag letters.
int keyPartList(Scanner& s, int* values, int* flags, int* count)
{
    int n = 0;
    for (;;) {
        // Tested before the store, so one number too many is refused without writing past the
        // arrays. The count is set just on success.
        if (n == MAX_KEY_PARTS)
            return ERR_OPEN_STRING;
        values[n] = s.number();
        // KPS= and KLN= fill the same flags, so letters are added with OR and may stand in either
        // list, in either order. parseKeyFlags gets the address of the read position and moves it
        // past the letters.
        flags[n] |= parseKeyFlags(&s.p);
        n++;
        s.blanks();
        if (*s.p != '/')
            break;
        s.p++;
    }
    *count = n;
    return 0;
}

// Stores the number without a range check; placeWindow does that once all the places are known.
// The T has to follow the digits directly, and it is counted so that checkCombination can refuse a
// mixture of places with and without it.
int windowPlace(Scanner& s, OpenOptions& o, int which)
{
    o.place[which] = s.number();
    o.placesGiven++;
    if (*s.p == 'T' || *s.p == 't') {
        s.p++;
        o.placesWithT++;
    }
    return 0;
}

// The text is changed to upper case so that callers can compare it exactly; length errors come
// back as for text().
int upperText(Scanner& s, char* out, int limit)
{
    if (int error = s.text(out, limit, ERR_OPEN_STRING))
        return error;
    for (char* c = out; *c; c++)
        *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    return 0;
}

// Called with the read position just behind the keyword. A case consumes its value and leaves the
// rest, and parseOptionString checks that a "," or the end follows. A keyword given twice mostly
// overwrites its earlier value.
int parseValue(int keyword, Scanner& s, OpenOptions& o)
{
    char word[NAME_LIMIT + 1];
    switch (keyword) {
    case 0: return s.text(o.name, NAME_LIMIT, ERR_OPEN_NAME_TOO_LONG);
    case 1:
        o.recl = s.number();
        o.reclGiven = true;
        // RECL= without digits reads as 0 and is refused here as well.
        return o.recl == 0 ? ERR_OPEN_STRING : 0;
    case 2:
        s.number();
        // The size itself is dropped. After REPLACE the keyword has no effect, and after NEW or
        // USE it replaces their create mode, which ends as 1. The order counts: "NEW,SIZE=0" is
        // accepted, while "SIZE=0,NEW" is an error.
        if (o.createMode != 2) {
            o.sized = true;
            o.createMode = 0;
        }
        return 0;
    case 3:
        if (int error = upperText(s, word, NAME_LIMIT))
            return error;
        if (strcmp(word, "ASYNC") != 0)
            return ERR_OPEN_STRING;
        o.async = true;
        return 0;
    // RECOVER=, KW=, LINKAGE= and TMPIDX are accepted and their text is skipped. PROJECT= and
    // FORM= are skipped too, but leave a mark that placeWindow uses to choose the DLL screen.
    case 4: case 9: case 49: case 62: case 63: case 66:
        if (keyword == 62 || keyword == 63) {
            o.project = true;
            o.windowKeyword = true;
        }
        s.skipTo(",");
        return 0;
    case 5: o.pageOverflow = s.number(); return 0;
    case 6: return s.text(o.keyName, NAME_LIMIT, ERR_OPEN_NAME_TOO_LONG);
    case 7:
        o.keyPartsGiven = true;
        return keyPartList(s, o.keyPositions, o.keyFlags, &o.positionCount);
    case 8:
        o.keyPartsGiven = true;
        return keyPartList(s, o.keyLengths, o.keyFlags, &o.lengthCount);
    case 10: case 11: case 12: case 13: {
        // In the order NOSHR, SHRI, SHRU, SHR; the last two give the same share. buildFileNumber
        // changes the value to its output form when the file is opened for writing.
        static const int shares[] = {0, 1, 3, 3};
        o.share = shares[keyword - 10];
        o.shareGiven = true;
        return 0;
    }
    case 14: o.reserve = true; return 0;
    case 15: case 17:
        // NEW and USE conflict with an earlier SIZE=; REPLACE below cancels it instead.
        if (o.sized)
            return ERR_OPEN_STRING;
        o.createMode = keyword == 15 ? 1 : 3;
        return 0;
    case 16:
        o.sized = false;
        o.createMode = 2;
        return 0;
    case 18: return s.text(o.translate, NAME_LIMIT, ERR_OPEN_NAME_TOO_LONG);
    case 19: o.baud = s.number(); return 0;
    case 20:
        if (int error = upperText(s, word, NAME_LIMIT))
            return error;
        // The length is tested first because strchr also finds the ending zero, so an empty word
        // would pass as a parity letter.
        if (strlen(word) != 1 || !strchr("EONMS", word[0]))
            return ERR_OPEN_STRING;
        o.parity = word[0];
        return 0;
    case 21:
        o.dataBits = s.number();
        return o.dataBits == 7 || o.dataBits == 8 ? 0 : ERR_OPEN_STRING;
    case 22:
        o.stopBits = s.number();
        return o.stopBits == 1 || o.stopBits == 2 ? 0 : ERR_OPEN_STRING;
    case 23: o.wait = s.number(); return 0;
    case 24: o.retry = s.number(); return 0;
    case 25:
        if (int error = upperText(s, word, NAME_LIMIT))
            return error;
        if (strcmp(word, "LF") == 0)
            o.eol = 1;
        else if (strcmp(word, "CRLF") == 0)
            o.eol = 2;
        else if (strcmp(word, "NONE") == 0)
            o.eol = 0;
        else
            return ERR_OPEN_STRING;
        return 0;
    case 26:
        o.bufsize = s.number();
        return o.bufsize > 32000 ? ERR_OPEN_STRING : 0;
    case 27: case 28: case 29: case 30: case 31: case 32:
        o.windowKeyword = true;
        // For example EROW= is keyword 29 and fills place[2], which is WIN_EROW.
        return windowPlace(s, o, keyword - 27);
    case 33:
        o.windowKeyword = true;
        if (int error = s.text(o.border, NAME_LIMIT, ERR_OPEN_NAME_TOO_LONG))
            return error;
        o.borderGiven = strcasecmp(o.border, "NONE") != 0;
        return 0;
    case 34:
        o.windowKeyword = true;
        return s.text(o.attribute, NAME_LIMIT, ERR_OPEN_STRING);
    case 35:
        o.windowKeyword = true;
        return s.text(o.caption, CAPTION_LIMIT, ERR_OPEN_STRING);
    case 36:
        // PRINTER= is part of the language just while option 47 is set; otherwise the string is in
        // error.
        if (!optionSet[47])
            return ERR_OPEN_STRING;
        return s.text(o.printer, NAME_LIMIT, ERR_OPEN_NAME_TOO_LONG);
    case 37: o.autoClose = 0; return 0;
    case 38:
        s.blanks();
        // CONV= takes exactly one character. A "," cannot be given, since it would end the value,
        // and a second character fails the "," test in parseOptionString.
        if (!*s.p || *s.p == ',')
            return ERR_OPEN_STRING;
        o.conv = static_cast<uint8_t>(*s.p++);
        return 0;
    case 39: o.version = s.number(); return 0;
    case 40: case 41:
        // BTREE is also the default kind; writing it adds the demand that an existing key file be
        // a B-tree.
        o.indexKind = keyword == 40 ? int(UFTYPE_INTERNAL) : int(FCB_KIND_BTREE);
        o.indexRequired = true;
        return 0;
    case 42: o.linked = true; return 0;
    case 43: o.windowKeyword = true; o.buttonRows = s.number(); return 0;
    case 44:
        o.windowKeyword = true;
        o.fontWidth = s.number();
        // The X has to follow the width directly: FONTSIZE=8X16 gives width 8 and height 16.
        if (*s.p != 'X' && *s.p != 'x')
            return ERR_OPEN_STRING;
        s.p++;
        o.fontHeight = s.number();
        return 0;
    case 45: o.copies = s.number(); return 0;
    case 46: case 47: o.maximize = keyword == 46 ? 1 : 2; return 0;
    case 48:
        // OBJECT= fills the same buffer as NAME=, so the later of the two sets the name.
        o.object = true;
        return s.text(o.name, NAME_LIMIT, ERR_OPEN_NAME_TOO_LONG);
    case 50: return s.text(o.host, NAME_LIMIT, ERR_OPEN_NAME_TOO_LONG);
    case 64: o.windowKeyword = true; return s.text(o.picture, NAME_LIMIT, ERR_OPEN_NAME_TOO_LONG);
    case 65: o.windowKeyword = true; o.parent = s.number(); return 0;
    case 67: case 68: case 69: case 70:
        o.windowKeyword = true;
        // The slots are, in order, FONT=, FONT.LABELS=, FONT.TEXT= and FONT.BUTTONS=;
        // openWindowOnScreen passes them on in this order.
        return s.text(o.fonts[keyword - 67], NAME_LIMIT, ERR_OPEN_NAME_TOO_LONG);
    case 71:
        o.windowKeyword = true;
        o.tabGiven = true;
        return s.text(o.tab, CAPTION_LIMIT, ERR_OPEN_STRING);
    case 72: return s.text(o.printerType, NAME_LIMIT, ERR_OPEN_NAME_TOO_LONG);
    default:
        // FONT.NAME= to ROW.HEIGHT=: skipped to a blank or ",".
        o.skippedFontKeyword = true;
        s.skipTo(" \t,");
        return 0;
    }
}

// Reads keyword after keyword, separated by ",". An empty string and a "," at the end are
// accepted, but two commas in a row are not, because no keyword starts with one. On an error the
// options read so far stay filled.
int parseOptionString(const char* text, OpenOptions& o)
{
    Scanner s{text};
    for (;;) {
        s.blanks();
        if (!*s.p)
            return 0;
        int keyword = findKeyword(s.p);
        if (keyword < 0)
            return ERR_OPEN_STRING;
        s.p += strlen(openKeywords[keyword]);
        if (int error = parseValue(keyword, s, o))
            return error;
        s.blanks();
        if (!*s.p)
            return 0;
        if (*s.p != ',')
            return ERR_OPEN_STRING;
        s.p++;
    }
}

// The unit list: type, mode and access; false when a code outside them ends it early.
void readUnitList(const uint8_t* code, OpenOptions& o)
{
    // The bytes 0x18, 0x1A, 0x5D read as DISPLAY (24), INPUT (26) and SEQUENTIAL (29 with the end
    // bit 0x40), and the loop stops after the third. When two clauses set the same field, the
    // later one holds.
    for (;; code++) {
        int clause = *code & 0x3F;
        switch (clause) {
        case UNIT_EXTERNAL: o.type = UFTYPE_EXTERNAL; break;
        case UNIT_DISPLAY: o.type = UFTYPE_DISPLAY; break;
        case UNIT_INTERNAL: o.type = UFTYPE_INTERNAL; break;
        case UNIT_INPUT: o.mode = OPEN_INPUT; break;
        case UNIT_OUTPUT: o.mode = OPEN_OUTPUT; break;
        case UNIT_OUTIN: o.mode = OPEN_OUTIN; break;
        case UNIT_SEQUENTIAL: o.access = ACCESS_SEQUENTIAL; break;
        case UNIT_RELATIVE: o.access = ACCESS_RELATIVE; break;
        case UNIT_KEYED: o.access = ACCESS_KEYED; break;
        default:
            // What was read before the unknown code is kept and the open goes on. The flag just
            // keeps openUserFile from showing the file name in the status text after a failure.
            o.unitListComplete = false;
            return;
        }
        if (*code & 0x40)
            return;
    }
}

// ---- the checks -----------------------------------------------------------------------

// Whether an expanded name names a file on the screen side ("@:").
static bool isClientName(const char* name)
{
    QkName classified;
    return name[0] && qkNameClassify(name, &classified) == 0 && classified.kind == QKNAME_CLIENT;
}

// Besides refusing combinations it completes the options: the default printer's name, the window
// type with its name "CON:", and the create mode for SIZE=. So it has to run before
// buildFileNumber. File number 0 does not pass through here.
int checkCombination(OpenOptions& o, int fileNumber)
{
    // A printer device with nothing after its ":" is the default printer,
    // as "/10" names it.
    if (isPrinterName(o.name)) {
        char* colon = strchr(o.name, ':');
        if (colon[1 + strspn(colon + 1, " ")] == 0) {
            // "/10" and its ending zero fill the four bytes after the colon. With a buffer of 512
            // bytes a colon at index 507 still fits (507 + 4 = 511), and one at 508 is refused.
            if (static_cast<size_t>(colon - o.name) + 4 >= sizeof o.name)
                return ERR_OPEN_NAME_TOO_LONG;
            strcpy(colon + 1, "/10");
        }
    }
    if (o.async && o.type != UFTYPE_DISPLAY)
        return ERR_NOT_DATA_FILE;
    if (o.object && o.type != UFTYPE_EXTERNAL)
        return ERR_NOT_DATA_FILE;
    // Reading and writing one DISPLAY file is possible just for a communication port, opened with
    // FORMAT=ASYNC.
    if (o.type == UFTYPE_DISPLAY && o.mode == OPEN_OUTIN && !o.async)
        return ERR_DISPLAY_OUTIN;
    // This comes after the tests that expect UFTYPE_DISPLAY, since it changes the type. With
    // OBJECT= the window keywords are tolerated and the file stays external.
    if (o.windowKeyword && !o.object) {
        if (o.type != UFTYPE_DISPLAY || o.access >= 0 || o.async || o.name[0])
            return ERR_OPEN_STRING;
        strcpy(o.name, "CON:");
        o.type = UFTYPE_WINDOW;
    }
    if (o.sized) {
        if (o.type == UFTYPE_EXTERNAL)
            return ERR_OPEN_STRING;
        o.createMode = 1;
    }
    // True when one of the two is present without the other. For the exempt file number,
    // buildFileNumber still refuses keyed access without a key file name.
    if (fileNumber != FILE_NUMBER_INDEX_BUILD && ((o.access == ACCESS_KEYED) != (o.keyName[0] != 0)))
        return ERR_KFNAME_ACCESS;
    // Either none of the given window places carries a T or all of them do.
    if (o.placesGiven && o.placesWithT && o.placesWithT != o.placesGiven)
        return ERR_OPEN_STRING;
    return 0;
}

// Key parts of a new, linked or key file: 0 or 606. A new version-2 B-tree
// key file must hold the key and its record number in one entry.
int checkKeyParts(const OpenOptions& o, int recl, const fcb* newKeyFile, int indexKind)
{
    // In a linked file a key part may not begin before position 9.
    int first = o.linked ? 9 : 1;
    int count = maxOf(o.positionCount, o.lengthCount);
    // KPS= and KLN= have to list the same number of parts.
    if (o.positionCount != o.lengthCount)
        return ERR_BAD_KEY_PARTS;
    int total = 0;
    for (int i = 0; i < count; i++) {
        // The last byte of a part is position + length - 1. In a record of 80, position 75 with
        // length 6 ends at 80 and is accepted; length 7 would end at 81 and is refused.
        if (o.keyLengths[i] < 1 || o.keyPositions[i] < first || o.keyPositions[i] + o.keyLengths[i] - 1 > recl)
            return ERR_BAD_KEY_PARTS;
        total += o.keyLengths[i];
    }
    // A linked file may go without key parts; the other callers need at least one.
    if ((count == 0 && !o.linked) || total > MAX_KEY_LENGTH)
        return ERR_BAD_KEY_PARTS;
    // For such a file the key may thus be 124 bytes long at most, although 128 passes the test
    // above. Callers checking an existing file pass no key file and skip this.
    if (newKeyFile && indexKind == FCB_KIND_BTREE && newBtreeVersion(newKeyFile) == 2 && 4 + total > BTREE2_ENTRY_LIMIT)
        return ERR_BAD_KEY_PARTS;
    return 0;
}

// Gives 0 when no KLN= was read, as is usual for an existing key file.
int totalKeyLength(const OpenOptions& o)
{
    int total = 0;
    for (int i = 0; i < o.lengthCount; i++)
        total += o.keyLengths[i];
    return total;
}

// ---- the window -----------------------------------------------------------------------

int placeWindow(ufcb* unit, OpenOptions& o, int fileNumber)
{
    // The places are completed in the options themselves. On success the unit has its position,
    // origin and size, and o.recl is the window's width, from which buildFileNumber makes the line
    // buffer.
    int* p = o.place;
    // ROWS= replaces one of the two row limits, so giving it with both is an error. EROW=20,ROWS=5
    // gives SROW 16; SROW=3,ROWS=5 gives EROW 7; without either limit the window starts in row 1.
    // Columns below work alike.
    if (p[WIN_ROWS] >= 0) {
        if (p[WIN_SROW] >= 0 && p[WIN_EROW] >= 0)
            return ERR_WINDOW_PLACE;
        if (p[WIN_EROW] >= 0)
            p[WIN_SROW] = p[WIN_EROW] - p[WIN_ROWS] + 1;
        else
            p[WIN_EROW] = maxOf(p[WIN_SROW], 1) + p[WIN_ROWS] - 1;
    }
    if (p[WIN_COLS] >= 0) {
        if (p[WIN_SCOL] >= 0 && p[WIN_ECOL] >= 0)
            return ERR_WINDOW_PLACE;
        if (p[WIN_ECOL] >= 0)
            p[WIN_SCOL] = p[WIN_ECOL] - p[WIN_COLS] + 1;
        else
            p[WIN_ECOL] = maxOf(p[WIN_SCOL], 1) + p[WIN_COLS] - 1;
    }
    ufcb* parent = nullptr;
    // File number 0 is the outermost window and has no parent. The others need an open window as
    // parent, which is file number 0 when PARENT= is absent.
    if (fileNumber != 0) {
        parent = findUfcb(o.parent);
        if (!parent || parent->uftype != UFTYPE_WINDOW)
            return ERR_NO_PARENT_WINDOW;
    }
    int srow = maxOf(p[WIN_SROW], 1), scol = maxOf(p[WIN_SCOL], 1);
    // A missing end row or column runs to the parent's edge, or to 24 by 80 without a parent.
    int erow = p[WIN_EROW] >= 0 ? p[WIN_EROW] : (parent ? parent->ufwinsize.row : 24);
    int ecol = p[WIN_ECOL] >= 0 ? p[WIN_ECOL] : (parent ? parent->ufwinsize.column : 80);
    bool dllScreen = (getFieldsConfig()->guiFlags & GUI_DLL_CONSOLE) ||
                     (o.project && !(getFieldsConfig()->guiFlags & GUI_SUPPRESS));
    // A border lies outside the window's own cells and takes one cell on each side.
    int margin = o.borderGiven ? 1 : 0;
    if (!dllScreen) {
        // With a border the first row and column must be at least 2, to leave room for the frame.
        // Windows of the DLL screen skip these range checks.
        if (erow < srow || ecol < scol || srow - 1 < margin || scol - 1 < margin)
            return ERR_WINDOW_PLACE;
        // Under a parent of 24 rows, EROW=24 fits without a border (23 < 24), but with one the
        // last possible row is 23.
        if (parent && (erow - 1 + margin >= parent->ufwinsize.row || ecol - 1 + margin >= parent->ufwinsize.column))
            return ERR_WINDOW_PLACE;
    }
    unit->ufparent = parent;
    unit->ufdllScreen = dllScreen ? 1 : 0;
    // From here on positions are 0-based. ufwinpos is relative to the parent, while ufwinorg also
    // takes in the parent's own origin.
    unit->ufwinpos = RowCol(srow - 1, scol - 1);
    RowCol origin = unit->ufwinpos;
    if (parent)
        parent->ufwinorg.add(unit->ufwinpos, origin);
    unit->ufwinorg = origin;
    unit->ufwinsize = RowCol(erow - srow + 1, ecol - scol + 1);
    unit->ufrows = unit->ufwinsize.row;
    int32_t cursor = 0, flags = 0;
    parseAttributeSpec(&cursor, &unit->ufattr, &flags, o.attribute);
    o.recl = unit->ufwinsize.column;
    o.share = QKS_SHR_INPUT;
    return 0;
}

} // namespace

namespace {

// What a failed OPEN must take apart again.
struct OpenInProgress {
    // Set as soon as the unit is appended to the list of file numbers. From then on a failing step
    // just returns its error, and undoOpen takes the unit apart.
    ufcb* unit = nullptr;
    uint8_t* translate = nullptr;
    // Tells undoOpen to report the key file, whose name is copied below, instead of the data file.
    bool keyFileFailed = false;
    char keyName[FCB_NAME_SIZE] = {};
};

// Does nothing when the open failed before a unit existed, for example on a bad option string.
// Otherwise it records the failed name first, then leaves the keyed chain, closes the key file and
// the data file, and discards the unit last, since the earlier steps still use it.
void undoOpen(OpenInProgress& work, const char* name, int error, int fileNumber)
{
    ufcb* unit = work.unit;
    if (unit) {
        // The messages and FILE$ name the file the OPEN failed on: for a key
        // file's journal that cannot be used, the journal.
        const char* failed = work.keyFileFailed ? work.keyName : name;
        char journal[FCB_NAME_SIZE + sizeof KEY_JOURNAL_SUFFIX];
        if (work.keyFileFailed && error == ERR_KEY_JOURNAL) {
            snprintf(journal, sizeof journal, "%s%s", work.keyName, KEY_JOURNAL_SUFFIX);
            failed = journal;
        }
        setLastErrorFileName(failed);
        if (error == ERR_RECORD_LOCKED || error == ERR_FILE_IN_USE)
            setLastLockedFileName(failed);
        currentFileNumber = fileNumber;
        // A keyed writer may have joined its data file's chain before the failure.
        leaveKeyedChain(unit);
        if (unit->ufkbfcb) {
            closePhysicalFile(FILEIO_CLOSE_KEYFILE, unit->ufkbfcb, 0, 0, 0);
            unit->ufkbfcb = nullptr;
        }
        // A window borrows the console's control block in uffcb, so closing it here would close
        // the console.
        if (unit->uffcb && unit->uftype != UFTYPE_WINDOW) {
            closePhysicalFile(FILEIO_CLOSE, unit->uffcb, 0, 0, 0);
            unit->uffcb = nullptr;
        }
        discardUfcb(unit);
        work.unit = nullptr;
    }
}

// Fills the options from an internal caller's structure, in place of both the option string and
// the unit list. The share counts as given, so buildFileNumber does not take over the share of an
// earlier keyed writer.
void fillFromRequest(const OpenFileRequest* request, OpenOptions& o)
{
    copyTextBounded(o.name, request->name, sizeof o.name);
    copyTextBounded(o.keyName, request->keyName, sizeof o.keyName);
    o.recl = request->recordLength;
    o.reclGiven = request->recordLength > 0;
    o.pageOverflow = request->pageOverflow;
    o.mode = request->mode;
    o.type = request->type;
    o.access = request->access;
    o.share = request->share;
    o.shareGiven = true;
    o.createMode = request->createMode;
    if (request->keyPositions) {
        // The positions end at the first value that is not positive, or after MAX_KEY_PARTS.
        // Missing lengths become 0, which checkKeyParts refuses where it is applied.
        for (int i = 0; i < MAX_KEY_PARTS && request->keyPositions[i] > 0; i++) {
            o.keyPositions[i] = request->keyPositions[i];
            o.keyLengths[i] = request->keyLengths ? request->keyLengths[i] : 0;
            o.keyFlags[i] = request->keyFlags ? request->keyFlags[i] : 0;
            o.positionCount = o.lengthCount = i + 1;
        }
        o.keyPartsGiven = o.positionCount > 0;
    }
}

// Joins a keyed writer to its data file's chain of keyed file numbers.
int joinKeyedChain(ufcb* unit)
{
    fcb* data = unit->uffcb;
    ufcb** link = &data->firstIndexUser;
    for (ufcb* other = data->firstIndexUser; other; other = other->ufnextindex) {
        // A key file that is already in the chain through another file number is not entered
        // again, and the open still succeeds.
        if (other->ufkbfcb == unit->ufkbfcb)
            return 0;
        // The key files in one data file's chain must be of one kind, all B-tree or all the other.
        if (other->ufkbfcb && unit->ufkbfcb && other->ufkbfcb->kind != unit->ufkbfcb->kind)
            return ERR_KEY_KINDS_DIFFER;
        link = &other->ufnextindex;
    }
    // Appended at the end, so that firstIndexUser remains the writer that joined first; later
    // opens take their share and output buffer from it.
    unit->ufnextindex = nullptr;
    *link = unit;
    return 0;
}

int openWindowOnScreen(ufcb* unit, const OpenOptions& o, const uint8_t* option, const uint8_t* unitList)
{
    // The DLL screen takes the OPEN text itself, so none of the parsed border, caption or font
    // options are used here.
    if (unit->ufdllScreen)
        return openDllScreenWindow(unit->ufnbr, option, unitList);
    // The screen side takes the eight frame characters and the caption as
    // one text; the letters after the frame are the border's attribute.
    char frameAndCaption[8 + CAPTION_LIMIT + 1] = {};
    Attribute border;
    int shadow = 0;
    if (o.borderGiven) {
        char spec[NAME_LIMIT + 1];
        size_t length = strlen(o.border);
        // Runs up to and including length, so that the ending zero is copied too.
        for (size_t k = 0; k <= length; k++)
            spec[k] = static_cast<char>(asciiUpper(static_cast<unsigned char>(o.border[k])));
        // The result is the number of characters that form the frame; the text behind them is read
        // as the border's attribute. 0 means the frame was not understood.
        int used = parseBorderSpec(spec, reinterpret_cast<uint8_t*>(frameAndCaption));
        if (used == 0)
            return ERR_BORDER_SPEC;
        int32_t cursor = 0, flags = 0;
        if (parseBorderAttribute(&cursor, &border, &flags, spec + used) != 0)
            return ERR_BORDER_SPEC;
        unit->ufborder = 1;
        shadow = 1;
        // The caption follows directly behind the eight frame characters. Without a border it is
        // not sent at all.
        copyTextBounded(frameAndCaption + 8, o.caption, sizeof frameAndCaption - 8);
    }
    const char* texts[6] = {o.fonts[0], o.fonts[1], o.fonts[2], o.fonts[3], o.tabGiven ? o.tab : "",
                            o.picture[0] ? o.picture : nullptr};
    // Without a border the text stays empty: the screen side reads any text
    // as frame characters.
    return remoteOpenWindow(unit, unit->ufparent, shadow, &border, frameAndCaption, texts, 0);
}

// The key parts of the option string as the physical open takes them: three
// lists, each ended by a zero.
struct KeyPartLists {
    // One entry more than the largest number of parts, so that even full lists keep their ending
    // zero.
    int32_t positions[MAX_KEY_PARTS + 1] = {}, lengths[MAX_KEY_PARTS + 1] = {}, flags[MAX_KEY_PARTS + 1] = {};
    explicit KeyPartLists(const OpenOptions& o)
    {
        for (int i = 0; i < o.positionCount; i++) {
            positions[i] = o.keyPositions[i];
            lengths[i] = o.keyLengths[i];
            flags[i] = o.keyFlags[i];
        }
    }
};

// The first kind needs the key and four more bytes, the B-tree a fixed block chosen by key length.
// A key of 20 bytes gives 24 or 256, one of 60 gives 64 or 512.
int keyFileRecordLength(const OpenOptions& o, int kind)
{
    int total = totalKeyLength(o);
    if (kind == UFTYPE_INTERNAL)
        return total + 4;
    return total < 50 ? 256 : 512;
}

// The record buffer of printed lines: a counted line of ufreclen blanks.
int makeLineBuffer(ufcb* unit)
{
    // Two bytes of count, then the line. ufreclen has to be set before this is called.
    unit->uflinebuf = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(unit->ufreclen) + 2));
    if (!unit->uflinebuf)
        return ERR_OUT_OF_MEMORY;
    memset(unit->uflinebuf + 2, ' ', static_cast<size_t>(unit->ufreclen));
    setCountedLength(unit->uflinebuf, 1);
    return 0;
}

// File number 202 with no data file name, an index built or read alone: the
// key file named in the index kind the type gives; the key file is the file
// number's data file and, for the index code, its key file as well.
int openIndexBuildFile(ufcb* unit, OpenOptions& o)
{
    char name[FCB_NAME_SIZE] = {};
    copyTextBounded(name, o.keyName, sizeof name);
    fcb* key = nullptr;
    int found = findOrAddFcb(name, &key, o.share, 0);
    // Values of 2 and up are errors; the lower ones mean that the control block was found or
    // added.
    if (found >= 2)
        return found;
    // Stored before the open, so that undoOpen can release the block when a later step fails.
    unit->ufkbfcb = key;
    unit->ufshare = static_cast<uint8_t>(o.share);
    key->lockWait = o.wait;
    int kind = o.type;
    bool creating = o.createMode != 0;
    // The positions lie in the data records the index is built from, whose
    // length only a caller that names it lets the parts be checked against.
    if (creating && o.reclGiven)
        if (int error = checkKeyParts(o, o.recl, key, kind))
            return error;
    KeyPartLists parts(o);
    int32_t *positions = parts.positions, *lengths = parts.lengths, *flags = parts.flags;
    // A temporary key file is created like REPLACE; the mark in the control block has to be set
    // before the physical open.
    int keyCreate = o.createMode;
    if (keyCreate == CREATE_TEMP_KEY) {
        key->tempKeyFile = CREATE_TEMP_KEY;
        keyCreate = 2;
    }
    if (int error = openPhysicalFile(key, kind, o.mode, keyFileRecordLength(o, kind), keyCreate, o.share, 0,
                                     creating ? positions : nullptr, lengths, flags, 0, o.mode))
        return error;
    // An existing file may turn out to be of another kind than the type asked for.
    if (key->kind != kind)
        return ERR_NOT_DATA_FILE;
    unit->uftype = static_cast<uint8_t>(kind);
    unit->ufreclen = key->recordLength;
    unit->ufrecbytes = unit->ufreclen + 1;
    if (int error = makeLineBuffer(unit))
        return error;
    // Stored after the last step that can fail. Until then the block is known to the unit just as
    // ufkbfcb, so undoOpen does not close it a second time as the data file.
    unit->uffcb = key;
    return 0;
}

// Steps after the option string is read and checked.
int buildFileNumber(OpenOptions& o, OpenInProgress& work, int fileNumber, const uint8_t* option,
                    const uint8_t* unitList)
{
    if (o.translate[0]) {
        int length = 0;
        if (int error = loadTranslateTable(o.translate, &work.translate, &length, o.mode))
            return error;
    }
    // The option string and the request name the share in its input form; writing needs the output
    // form. The tests for QKS_SHR_OUTPUT further down rely on this having happened.
    if (o.mode & OPEN_OUTPUT) {
        if (o.share == QKS_SHRI_INPUT)
            o.share = QKS_SHRI_OUTPUT;
        else if (o.share == QKS_SHR_INPUT)
            o.share = QKS_SHR_OUTPUT;
        else
            ZV_ASSERT(o.share == QKS_NOSHR);
    }
    if (o.type == UFTYPE_DISPLAY && o.share == QKS_SHR_OUTPUT)
        return ERR_DISPLAY_SHARED_OUTPUT;
    // A file opened just for input cannot be created.
    if (o.createMode && o.mode == OPEN_INPUT)
        return ERR_WRONG_FILE_KIND;

    ufcb* unit = ZV_NEW ufcb();
    if (!unit)
        return ERR_OUT_OF_MEMORY;
    ZV_ASSERT(!unit->uflastkey);
    ZV_ASSERT(!unit->ufkw);
    // The unit joins the list before it is complete. Each return with an error from here on
    // depends on work.unit, so that undoOpen can remove it.
    appendUfcb(unit);
    work.unit = unit;
    unit->ufnbr = fileNumber;

    if (o.type == UFTYPE_WINDOW) {
        if (int error = placeWindow(unit, o, fileNumber))
            return error;
    } else {
        unit->ufcurrent = 0;
        unit->ufbytemode = 0;
        unit->ufformat = o.async ? UFFORMAT_ASYNC : 0;
        unit->ufeol = o.eol;
        unit->ufwait = o.wait;
    }
    unit->ufaccess = static_cast<uint8_t>(o.access < 0 ? ACCESS_SEQUENTIAL : o.access);
    unit->ufmode = static_cast<uint8_t>(o.mode);
    unit->ufautoclose = o.autoClose;
    unit->ufconv = o.conv;
    unit->ufcopies = o.copies;
    if (o.type == UFTYPE_DISPLAY || o.type == UFTYPE_WINDOW)
        unit->ufpageoflow = static_cast<int16_t>(o.pageOverflow);
    bool keyed = o.access == ACCESS_KEYED;
    // Reached for file number 202, which checkCombination lets through without a key file name.
    if (keyed && !o.keyName[0])
        return ERR_KEYED_WITHOUT_KFNAME;
    if (o.printer[0] || o.printerType[0]) {
        if (o.type != UFTYPE_DISPLAY)
            return ERR_WRONG_FILE_KIND;
        if (o.printerType[0] && isPrinterName(o.printerType))
            return ERR_PRINTER_TYPE_ON_DEVICE;
        // PRINTER_TYPE= goes before PRINTER= when both are given.
        if (int error = attachPrinterTable(unit, o.printerType[0] ? o.printerType : o.printer))
            return error;
        if (!unit->ufprn_table)
            return ERR_PRINTER_TYPE_UNDEFINED;
    }

    if (fileNumber == FILE_NUMBER_INDEX_BUILD && !o.name[0] && o.keyName[0])
        return openIndexBuildFile(unit, o);

    fcb* data = nullptr;
    bool lockOn = false;
    if (o.type == UFTYPE_WINDOW) {
        data = t.tufcb->uffcb;
        unit->uffcb = data;
    } else {
        char name[FCB_NAME_SIZE] = {};
        copyTextBounded(name, o.name, sizeof name);
        // Keyed access without a share keyword is marked for findOrAddFcb, because the share may
        // still change below.
        int share = o.share | (keyed && !o.shareGiven ? SHARE_NO_KEYWORD : 0);
        int found = findOrAddFcb(name, &data, share, o.object ? 1 : 0);
        if (found >= 2)
            return found;
        unit->uffcb = data;
        // The host of the first open that names one stays; a later HOST= for the same control
        // block has no effect.
        if (o.host[0] && !data->host)
            data->host = ZV_STRDUP(o.host);
        // Other keyed writers already use this data file. Without a share keyword the new one
        // takes over the first one's share; with a keyword it locks records if the first one is
        // opened for shared output.
        if (ufcb* first = data->firstIndexUser) {
            if (keyed && !o.shareGiven)
                o.share = first->ufshare;
            else if (keyed && first->ufshare == QKS_SHR_OUTPUT)
                lockOn = true;
        }
        int kind = o.async ? UFTYPE_COMM : o.type;
        // A control block already in use for an internal file cannot be opened as another type,
        // nor the other way round. Display and external use of one file may be mixed.
        if (data->kind && data->kind != kind && (data->kind == UFTYPE_INTERNAL || kind == UFTYPE_INTERNAL))
            return ERR_NOT_DATA_FILE;
        // VERSION= sets the version while the file is not yet open. On an open file it has to
        // agree, and 0, the default, accepts any version.
        if (data->handle == 0)
            data->version = o.version;
        else if (o.version && data->version != o.version)
            return ERR_VERSION_DIFFERS;
        unit->ufshare = static_cast<uint8_t>(o.share);
    }
    fcb* key = nullptr;
    if (keyed) {
        char name[FCB_NAME_SIZE] = {};
        copyTextBounded(name, o.keyName, sizeof name);
        int found = findOrAddFcb(name, &key, o.share, 0);
        if (found >= 2)
            return found;
        unit->ufkbfcb = key;
        // KFNAME= and NAME= lead to the same control block, so the data file would be its own key
        // file.
        if (key == data)
            return ERR_NO_KEY_PARTS;
    }
    if (o.async) {
        data->portQueueSize = o.bufsize;
        data->portBaud = o.baud;
        data->portParity = o.parity;
        data->dataBits = o.dataBits;
        data->portStopBits = o.stopBits;
    } else if (o.type != UFTYPE_WINDOW) {
        data->lockWait = o.wait;
        if (key)
            key->lockWait = o.wait;
    }

    if (o.type == UFTYPE_WINDOW) {
        // CLOSE and the printing statements know a window by its type.
        unit->uftype = UFTYPE_WINDOW;
        unit->ufreclen = static_cast<int16_t>(o.recl);
        unit->ufrecbytes = o.recl;
        if (int error = makeLineBuffer(unit))
            return error;
        // Windows end here. What follows concerns physical files.
        return openWindowOnScreen(unit, o, option, unitList);
    }

    // The screen side reads and writes a client file in order from its
    // start, without positions or locks: an internal or key file named "@:"
    // is refused before anything is made or emptied.
    if ((o.type == UFTYPE_INTERNAL && isClientName(data->fileName)) || (key && isClientName(key->fileName)))
        return ERR_NOT_LOCAL_NAME;
    // Locking needs either a lockable file shared for output, or the keyed writer found above.
    unit->uflocking = unit->uflockrequested = (data->lockable && o.share == QKS_SHR_OUTPUT) || lockOn;
    bool creating = o.createMode != 0;
    bool dataAlreadyMade = false;
    if (o.type == UFTYPE_DISPLAY) {
        if (!o.reclGiven)
            o.recl = DISPLAY_RECORD_LENGTH;
        unit->ufretry = o.retry;
    } else if (o.type == UFTYPE_INTERNAL) {
        // A user's new internal file needs RECL=, while an existing one refuses it because its
        // record length comes from the file. File numbers the runtime uses itself are not held to
        // this.
        if (isUserUnitNumber(fileNumber) && (creating ? !o.reclGiven : o.reclGiven))
            return ERR_OPEN_STRING;
        // A key file made for a data file this process has just made and
        // still holds: the data file is opened, the key file created.
        if (keyed && creating && data->created && data->handle > 0)
            dataAlreadyMade = true;
        if (optionSet[51] || o.linked) {
            data->chainDeleted = CHAIN_DELETED_KEPT;
            unit->ufreuse = 1;
        }
    } else if (!o.reclGiven) {
        // An external file has no record length of its own, so RECL= is required; an object gets
        // 1.
        if (!o.object)
            return ERR_OPEN_STRING;
        o.recl = 1;
    }
    if (o.linked && !creating && o.keyPartsGiven)
        return ERR_OPEN_STRING;
    // SORT's index output (file number 202 with key parts and no key
    // file) carries its sort fields as the key parts of its own header.
    bool sortKeyParts = unit->ufnbr == FILE_NUMBER_INDEX_BUILD && !keyed && o.keyPartsGiven;
    // True when the key parts are to be written into the new data file's own header.
    bool dataParts = o.type == UFTYPE_INTERNAL && (o.linked || sortKeyParts) && creating;
    // True when the key file's open gets the parts. For an existing key file without KPS= and KLN=
    // it gets none.
    bool keyParts = keyed && (creating || o.keyPartsGiven);
    // The parts of a new file are checked before anything is made; those an
    // existing file is opened with, against the record length it has.
    bool givenParts = dataParts || keyParts || (o.type == UFTYPE_INTERNAL && o.keyPartsGiven);
    // When the data file was made just before and no RECL= is given, its present record length is
    // the limit for the parts.
    if (givenParts && creating)
        if (int error = checkKeyParts(o, o.recl > 0 ? o.recl : data->recordLength, keyed ? key : nullptr,
                                      o.indexKind))
            return error;
    KeyPartLists parts(o);
    int32_t *positions = parts.positions, *lengths = parts.lengths, *flags = parts.flags;
    int kind = o.async ? UFTYPE_COMM : o.type;
    // A data file that is already made is opened as it is; creating it again would lose its
    // records.
    int dataCreate = dataAlreadyMade ? 0 : o.createMode == CREATE_TEMP_KEY ? 2 : o.createMode;
    // The data file comes before the key file, because the checks of the key parts below need its
    // record length.
    if (int error = openPhysicalFile(data, kind, o.mode, o.recl, dataCreate, o.share, o.reserve,
                                     dataParts ? positions : nullptr, lengths, flags, 1, o.mode))
        return error;
    if (key) {
        int keyCreate = o.createMode;
        if (keyCreate == CREATE_TEMP_KEY) {
            key->tempKeyFile = CREATE_TEMP_KEY;
            keyCreate = 2;
        }
        if (int error = openPhysicalFile(key, o.indexKind, o.mode, keyFileRecordLength(o, o.indexKind), keyCreate,
                                         o.share, 0, keyParts ? positions : nullptr, lengths, flags, 0, o.mode)) {
            // From this failure on, messages and FILE$ name the key file. Errors found further
            // down are again reported under the data file's name.
            work.keyFileFailed = true;
            copyTextBounded(work.keyName, key->fileName, sizeof work.keyName);
            return error;
        }
        if (o.indexRequired && key->kind != o.indexKind)
            return ERR_NOT_DATA_FILE;
    }
    if (givenParts && !creating)
        if (int error = checkKeyParts(o, data->recordLength, nullptr, o.indexKind))
            return error;
    // The key parts a file's header names are read from every record the
    // key builder sees: they must lie within the data file's records.
    if (key && !keyPartsFitRecord(key, data->recordLength))
        return ERR_NOT_DATA_FILE;

    unit->uftype = static_cast<uint8_t>(o.type);
    if (o.type == UFTYPE_INTERNAL) {
        // Taken from the file after the open, since an existing internal file sets its own record
        // length. ufrecbytes counts one byte more than the record's data.
        unit->ufreclen = data->recordLength;
        unit->ufrecbytes = unit->ufreclen + 1;
        unit->uflinked = o.linked ? 1 : 0;
        if (o.linked)
            unit->ufreuse = 1;
    } else {
        // Display and external files have no header, so records begin at the start of the file.
        data->headerLength = 0;
        unit->ufreclen = static_cast<int16_t>(o.recl);
        unit->ufrecbytes = o.recl;
    }
    // Keyed files opened for input do not join the chain. This follows the physical opens, as the
    // comparison of key kinds needs the kind found in the key file.
    if (keyed && (o.mode & OPEN_OUTPUT))
        if (int error = joinKeyedChain(unit))
            return error;
    if (keyed && o.mode == OPEN_OUTIN && data->firstIndexUser && data->firstIndexUser != unit) {
        // A second keyed writer on the data file: both build their output
        // records in the one shared buffer.
        uint8_t* shared = shareOutputBuffer(unit->ufreclen + 2);
        if (!shared)
            return ERR_OUT_OF_MEMORY;
        unit->ufoutbuf = shared;
        data->firstIndexUser->ufoutbuf = shared;
    }
    if (int error = makeLineBuffer(unit))
        return error;
    if (o.type == UFTYPE_INTERNAL && o.mode == OPEN_INPUT) {
        int block = unit->ufaccess == ACCESS_SEQUENTIAL ? READ_AHEAD_SEQUENTIAL : READ_AHEAD_OTHER;
        unit->ufreadahead = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(block)));
        if (!unit->ufreadahead)
            return ERR_OUT_OF_MEMORY;
        // Whole records that fit the block. With ufrecbytes 128, sequential access gets 102400 /
        // 128 = 800 records and other access 20480 / 128 = 160.
        unit->ufreadaheadCapacity = block / unit->ufrecbytes;
    }
    if (work.translate) {
        // The unit takes over the table. Clearing the pointer keeps the ZV_FREE at the end of
        // openUserFile from releasing a table in use.
        unit->uftranslate = work.translate;
        unit->uftranslateLength = static_cast<int16_t>(o.mode == OPEN_INPUT ? 256 : 512);
        work.translate = nullptr;
    }
    if (o.type == UFTYPE_DISPLAY) {
        unit->ufrows = 66;
        // Output to a display file goes on after what it holds.
        if ((o.mode & OPEN_OUTPUT) && !o.async)
            if (int error = fileioRecord(unit, FILEIO_RESTORE_END))
                return error;
    }
    return 0;
}

// File number 0: the configured default OPEN string comes first, and the
// given string, when there is one, after a ",". None when memory is short.
char* withConsoleDefault(char* given)
{
    // Takes ownership of the given text: it is returned as it is when the default is blank, and
    // otherwise freed, even when the new allocation fails.
    const char* fallback = openDefaultText;
    if (!fallback || !fallback[strspn(fallback, " \t")])
        return given;
    bool any = given[strspn(given, " \t")] != 0;
    // Room for both texts, the "," and the ending zero. Since later keywords overwrite earlier
    // ones, a default "ROWS=30" with a given "ROWS=40" ends as 40.
    size_t size = strlen(fallback) + 1 + strlen(given) + 1;
    auto* joined = static_cast<char*>(ZV_MALLOC(size));
    if (joined)
        snprintf(joined, size, any ? "%s,%s" : "%s", fallback, given);
    ZV_FREE(given);
    return joined;
}

// OPEN #0: the console's window is set up again on the screen side. With
// the GUI on the console unit takes file number 225 and *asWindow tells the
// caller to go on with a window OPEN of file number 0 over it. The option
// is the OPEN text as a counted string, for the DLL screen manager.
int reopenConsole(OpenOptions& o, const uint8_t* option, const uint8_t* unitList, bool* asWindow)
{
    *asWindow = false;
    if (o.project)
        return ERR_OPEN_STRING;
    if (o.tabGiven)
        return ERR_TAB_ON_CONSOLE;
    releaseScreenFile();
    ufcb* console = t.tufcb;
    int guiFlags = getFieldsConfig()->guiFlags;
    if (guiFlags & GUI_DLL_CONSOLE) {
        console->ufdllScreen = 1;
        if (int error = openDllScreenWindow(0, option, unitList))
            return error;
    }
    int* p = o.place;
    // ROWS= goes first, then EROW=, then 24. EROW=30 with SROW=5 gives 26 rows. Columns follow the
    // same rule with 80.
    int rows = p[WIN_ROWS] >= 0 ? p[WIN_ROWS] : (p[WIN_EROW] >= 0 ? p[WIN_EROW] - maxOf(p[WIN_SROW], 1) + 1 : 24);
    int columns = p[WIN_COLS] >= 0 ? p[WIN_COLS] : (p[WIN_ECOL] >= 0 ? p[WIN_ECOL] - maxOf(p[WIN_SCOL], 1) + 1 : 80);
    bool gui = guiFlags & GUI_ON;
    if (!gui) {
        // A character console holds 24 to 250 rows and 80 to 250 columns.
        console->ufnbr = 0;
        // A size outside the range falls back to the default and is not an error.
        if (rows < 24 || rows > 250)
            rows = 24;
        if (columns < 80 || columns > 250)
            columns = 80;
        if (o.attribute[0]) {
            int32_t cursor = 0, flags = 0;
            parseAttributeSpec(&cursor, &console->ufattr, &flags, o.attribute);
        }
    } else {
        // The console gives up number 0 so that the window opened next can have it.
        console->ufnbr = CONSOLE_GUI_FILE_NUMBER;
        console->ufattr = getFieldsConfig()->screenC;
        if (rows <= 0 || rows > 250)
            rows = 24;
        if (columns <= 0 || columns > 250)
            columns = 80;
    }
    console->ufrows = rows;
    console->ufwinsize = RowCol(rows, columns);
    int srow = maxOf(p[WIN_SROW], 1) - 1, scol = maxOf(p[WIN_SCOL], 1) - 1;
    if (int error = remoteOpenTerminal(console, srow, scol, rows, columns, o.caption, o.buttonRows, o.fontWidth,
                                       o.fontHeight, o.maximize))
        return error;
    if (gui) {
        // File number 0 is a window from the console's first cell, as
        // large as the terminal.
        o.type = UFTYPE_WINDOW;
        // The unit list is not read for file number 0, so the mode is usually still unset.
        if (o.mode <= 0)
            o.mode = OPEN_OUTIN;
        // The window is described by its four limits alone. ROWS and COLS are cleared because
        // placeWindow refuses them together with both limits.
        p[WIN_SROW] = p[WIN_SCOL] = 1;
        p[WIN_EROW] = rows;
        p[WIN_ECOL] = columns;
        p[WIN_ROWS] = p[WIN_COLS] = -1;
        *asWindow = true;
    }
    return 0;
}

} // namespace

int openDllScreenWindow(int fileNumber, const uint8_t* option, const uint8_t* unitList)
{
    (void)unitList;
    return remoteDllOpenWindow(fileNumber, option);
}

// Opens a file number and returns 0 or the error number. The option comes in three forms: a
// counted string with a unit list, a request structure for internal file numbers, and a plain
// string otherwise. All are brought into OpenOptions, checked, and then built, with undoOpen
// taking back a failed build.
int openUserFile(const void* option, const uint8_t* unitList, int fileNumber)
{
    // Choosing a printer may end the process (its dialog refused in
    // unattended mode): the options are held.
    Held<OpenOptions> o(ZV_NEW OpenOptions());
    if (!o.get())
        return ERR_OUT_OF_MEMORY;
    OpenInProgress work;
    int error = 0;
    std::vector<uint8_t> consoleOption(2, 0);
    bool request = !unitList && isInternalUnitNumber(fileNumber);
    if (request) {
        fillFromRequest(static_cast<const OpenFileRequest*>(option), *o);
    } else {
        char* text = nullptr;
        if (unitList) {
            const auto* counted = static_cast<const uint8_t*>(option);
            // No option or a negative count is read as an empty text.
            int length = counted ? maxOf(countedLength(counted), 0) : 0;
            text = static_cast<char*>(ZV_MALLOC(static_cast<size_t>(length) + 1));
            if (text) {
                if (length)
                    memcpy(text, counted + 2, static_cast<size_t>(length));
                text[length] = 0;
            }
        } else {
            text = ZV_STRDUP(option ? static_cast<const char*>(option) : "");
        }
        if (text && fileNumber == 0)
            text = withConsoleDefault(text);
        if (!text)
            return ERR_OUT_OF_MEMORY;
        if (fileNumber == 0) {
            size_t length = strlen(text);
            // The count of a counted string is 16 bits wide, so the copy for the DLL screen is cut
            // there. The parsing below uses the full text.
            if (length > INT16_MAX)
                length = INT16_MAX;
            consoleOption.assign(length + 2, 0);
            setCountedLength(consoleOption.data(), static_cast<int16_t>(length));
            memcpy(consoleOption.data() + 2, text, length);
        }
        error = parseOptionString(text, *o);
        // The options hold copies of all values, so the text is no longer needed, whether or not
        // parsing succeeded.
        ZV_FREE(text);
    }
    if (!error && o->skippedFontKeyword && !o->windowKeyword)
        error = ERR_OPEN_STRING;
    if (!error && fileNumber == 0) {
        bool asWindow = false;
        error = reopenConsole(*o, consoleOption.data(), unitList, &asWindow);
        if (!error && asWindow) {
            error = buildFileNumber(*o, work, 0, consoleOption.data(), unitList);
            if (error)
                undoOpen(work, o->name, error, fileNumber);
        }
        // File number 0 leaves here in any case: its unit list is not read and checkCombination is
        // not run.
        return error;
    }
    if (!error && !request) {
        if (!unitList) {
            // Without a unit list these two numbers get fixed clauses: display, output,
            // sequential. Create mode 3, as for USE, applies when the string asked for none.
            if (isUnit254or255(fileNumber)) {
                o->type = UFTYPE_DISPLAY;
                o->mode = OPEN_OUTPUT;
                o->access = ACCESS_SEQUENTIAL;
                if (!o->createMode)
                    o->createMode = 3;
            }
        } else {
            readUnitList(unitList, *o);
        }
    }
    if (!error)
        error = checkCombination(*o, fileNumber);
    if (!error)
        error = buildFileNumber(*o, work, fileNumber, static_cast<const uint8_t*>(option), unitList);
    if (error) {
        undoOpen(work, o->name, error, fileNumber);
        // Just an OPEN with a fully understood unit list shows the failed name, and just when a
        // hook is installed.
        if (unitList && o->unitListComplete && qkNameHooks.showStatusText && o->name[0]) {
            char shown[NAME_LIMIT + 2];
            shown[0] = ' ';
            copyTextBounded(shown + 1, o->name, sizeof shown - 1);
            qkNameHooks.showStatusText(shown);
        }
    }
    // Still set when the open failed after loading the table, or when the open was one that does
    // not hand it to the unit.
    ZV_FREE(work.translate);
    return error;
}
