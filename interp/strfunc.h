// strfunc.h - the computations of the string built-in functions and the
// program's ENV$ table. Byte strings in, byte strings out: a function writes
// its result to out only when it fits room bytes and answers the result's
// length (more than room when it does not fit: the evaluator's 9001), or a
// negated error number. The evaluator pops the arguments and places the
// result on the work stack.
#pragma once

#include <cstdint>

#include "compiler/builtins.h"

// The longest string result.
#define MAX_STRING_RESULT 32767
// ENV$ names longer than this are error 2.
#define MAX_ENV_NAME 1000
// The longest value ENV$ reads from the runtime's names.
#define MAX_ENV_VALUE MAX_STRING_RESULT

// The pad character of an optional one-character argument: blank when absent,
// -1 when empty (the function returns its string unchanged), -410 when longer.
int padCharacter(bool present, const char* bytes, int32_t length);

// LTRM$, RTRM$, TRIM$ (code) of text without leading and/or trailing pad
// characters (pad -1: text unchanged).
int32_t trimFunction(int code, const char* text, int32_t textLength, int pad, char* out, int32_t room);
// HEX$: two upper-case hexadecimal digits per byte.
int32_t hexFunction(const char* text, int32_t textLength, char* out, int32_t room);
// UNHEX$: trailing blanks dropped, pairs of upper-case hex digits; -410 else.
int32_t unhexFunction(const char* text, int32_t textLength, char* out, int32_t room);
// UPRC$ and LWRC$: ASCII letters only, whatever the process locale.
int32_t uprcFunction(const char* text, int32_t textLength, char* out, int32_t room);
int32_t lwrcFunction(const char* text, int32_t textLength, char* out, int32_t room);
// CHR$: one byte of x truncated toward zero (the inverse of ORD under
// COLLATE ALTERNATE).
int chrFunction(double x);
// RPT$(text, count): text count times (count + 1e-6 truncated); -108 from 32768.
int32_t rptFunction(const char* text, int32_t textLength, double count, char* out, int32_t room);
// LPAD$ and RPAD$ (code) to width characters with pad (-1: text unchanged);
// a longer text is whole.
int32_t padFunction(int code, const char* text, int32_t textLength, double width, int pad, char* out, int32_t room);
// SREP$: every from at position start (1-based) or later replaced by to,
// left to right without overlaps; an empty from replaces nothing.
int32_t srepFunction(const char* text, int32_t textLength, int32_t start, const char* from, int32_t fromLength,
                     const char* to, int32_t toLength, char* out, int32_t room);
// XLATE$: from start on, each byte below the table's length becomes the
// table's byte at that index.
int32_t xlateFunction(const char* text, int32_t textLength, const char* table, int32_t tableLength, int32_t start,
                      char* out, int32_t room);
// a$(first:last), 1-based, clipped to the string.
int32_t substringFunction(const char* text, int32_t textLength, int32_t first, int32_t last, char* out, int32_t room);

// WSID$ ("%02d", three digits above 99) and SESSION$ (that and the session).
int32_t wsidText(int32_t wsid, char* out, int32_t room);
int32_t sessionText(int32_t wsid, int32_t session, char* out, int32_t room);
// QKVERSION$: the release text without "Release ".
const char* versionText();
// QKPLATFORM$ and SERVER_PLATFORM: the runtime's platform text.
const char* platformText();
// KSTAT$'s bytes for one keyboard read: a character, or a function key's
// two bytes (its number, FKEY set to it). 0 when the read adds nothing.
int keyBytes(int32_t key, char* out);

// KSTAT$([n [, t]]): without n one keyboard poll; with n, n reads that wait
// up to t seconds each. The keys' bytes, or -9999 on the attention key.
int32_t kstatFunction(bool hasCount, int32_t count, int32_t seconds, char* out, int32_t room);
// SYSERR$: the system's message text for an operating-system error.
int32_t syserrText(int32_t error, char* out, int32_t room);

// CFORM$: a FORM statement's text compiled; the compiled record with its
// first (length) byte set to 0. -801 for a text the FORM compiler rejects.
int32_t cformFunction(const char* text, int32_t textLength, char* out, int32_t room);

// STR$: x written as an N field of 30 characters with RD decimals, without
// the leading blanks and, after a decimal point, without trailing zeros (and
// the point when it is then last). -2 when the number does not fit.
int32_t strFunction(double x, char* out, int32_t room);
// CNVRT$(spec$, x): "FORM " spec$ compiled, x written in the format of its
// first item. -801 for a text the FORM compiler rejects, its other errors
// negated, -2 when the item is no number format or x does not fit.
int32_t cnvrtFunction(const char* spec, int32_t specLength, double x, char* out, int32_t room);

// VARIABLE$: the variable whose data holds address: a scalar's name, or an
// array's name and the element's subscripts under the program's base, as
// "A(2,3)"; "*CALCULATED" when no variable holds it.
int32_t variableText(const void* address, char* out, int32_t room);

// FILE$([n]): the name of the file open on fileNumber ("" when none, "CON:"
// for #0 under OPTION 25); without one the file of the last file error.
int32_t fileDollarFunction(bool hasNumber, int32_t fileNumber, char* out, int32_t room);
// OS_FILENAME$ and ZV_FILENAME$ (code) of a name of at most 511 characters
// (else -4129); a failure of the name routines gives their error, negated.
int32_t fileNameFunction(int code, const char* name, int32_t nameLength, char* out, int32_t room);

// ---- ENV$ and SETENV -------------------------------------------------------
enum : int32_t {
    ENV_GUIMODE = 0, ENV_LAST_TRAY_SELECTED = 1, ENV_LAST_MEDIA_SELECTED = 2, ENV_CLIPBOARD = 3,
    ENV_FONT_GUIOFF3D = 16, ENV_CLIENT_PLATFORM = 17, ENV_SERVER_PLATFORM = 18, RESERVED_ENV_COUNT = 19,
};
// The index of a reserved name (any case), -1 for another name.
int32_t reservedEnvIndex(const char* name);
// A reserved name's value: its length, -1 when it does not fit room bytes
// (with the NUL).
int32_t getReservedEnvValue(int32_t index, char* buffer, int32_t room);
// "OPEN#..." names, then the reserved names: length, -1 no fit, -2 unknown.
int32_t getSpecialEnvValue(const char* name, char* buffer, int32_t room);
// The special names, then the ENV$ table: length, -1 no fit, -2 unknown.
int32_t getEnvValue(const char* name, char* buffer, int32_t room);
// SETENV(name, value): 0, 902, 904 or the screen side's answer for ICON.
int setEnvValue(const char* name, const char* value);
// SETENV(name): SCRN_SIZE_POSN, else 903.
int setEnvOneArgument(const char* name);
// ENV$(name): the name trimmed of blanks; -2 over 1000 characters; names
// nobody else knows are read from the process environment (empty when unset).
int32_t envFunction(const char* name, int32_t length, char* out, int32_t room);
// The table for STATUS ENV.
int32_t envEntryCount();
const char* getEnvNameAt(int32_t index);
int32_t getEnvValueAt(int32_t index, char* buffer, int32_t room);
void freeEnvTable();
