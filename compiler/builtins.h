// builtins.h - the built-in functions: one row a function with its name,
// its code, the argument lists the compiler accepts, the arguments the
// interpreter checks when it runs it, and its form.
//
// The compilers look names up here and check argument lists against the
// row; the interpreter checks a call's arguments against the row before its
// dispatch, a switch over the codes below, runs the function; the FUNCTIONS
// help topic lists the rows' names. A new function is a code below, a row in
// BUILTIN_FUNCTIONS, a case in the interpreter's dispatch and its help
// topic; the compile-time check below fails until the row stands in its
// place.
#pragma once

#include <cstddef>
#include <cstdint>

// Codes of the numeric functions (token 34). The interpreter's dispatch
// switches over this type with a case for each code: a code without its
// case fails the build.
enum NumericFunctionCode : int {
    NF_CODE = 0, NF_ERR = 1, NF_LINE = 2, NF_CNT = 4, NF_CMDKEY = 5, NF_FILENUM = 6, NF_PROCLVL = 7,
    NF_CURROW = 8, NF_CURCOL = 9, NF_INF = 10, NF_PI = 11, NF_CURFLD = 12, NF_FKEY = 13, NF_BELL = 14,
    NF_NEWPAGE = 15, NF_PROCIN = 16, NF_SHIFT = 17, NF_RND = 18, NF_MENU = 19, NF_TIMER = 20, NF_NXTFLD = 21,
    NF_SYSERR = 22, NF_SCR_FREEZE = 23, NF_SCR_THAW = 24,
    NF_LEN = 32, NF_VAL = 33, NF_ORD = 34, NF_EXISTS = 36, NF_SETENV = 37,
    NF_CEIL = 48, NF_TRUNC = 49, NF_IP = 50, NF_FP = 51, NF_EXP = 52, NF_LOG = 53, NF_COS = 54, NF_SIN = 55,
    NF_ATN = 56, NF_SQR = 57, NF_TAN = 58, NF_DEG = 59, NF_RAD = 60, NF_SLEEP = 61, NF_CURTAB = 62,
    NF_FILE = 64, NF_FREESP = 65, NF_KLN = 66, NF_KPS = 67, NF_REC = 68, NF_RLN = 69, NF_LREC = 70,
    NF_KREC = 71, NF_LINES = 72, NF_LINESPP = 73, NF_VERSION = 74,
    NF_MIN = 96, NF_MAX = 97, NF_ROUND = 98, NF_REM = 99, NF_MOD = 100, NF_POS = 102, NF_DATE = 103,
    NF_DAYS = 104, NF_CALL = 105, NF_MSGBOX = 106, NF_UDIM = 112, NF_SRCH = 113, NF_SUM = 114,
    NF_PRINTER_LIST = 115, NF_DLL = 128, NF_MSG = 129,
};

// Codes of the string functions (token 33). BELL and NEWPAGE standing alone
// run as string codes 14 and 15; 100 is the substring NAME$(M:N). As the
// numeric codes, each has its case in the interpreter's dispatch.
enum StringFunctionCode : int {
    SF_KSTAT = 0, SF_WSID = 1, SF_VARIABLE = 3, SF_PROGRAM = 4, SF_SESSION = 5, SF_QKVERSION = 6,
    SF_QKPLATFORM = 7, SF_BELL = 14, SF_NEWPAGE = 15, SF_PIC = 16, SF_DATE = 17, SF_TIME = 18, SF_MENU = 19,
    SF_LOGIN_NAME = 20, SF_SYSERR = 21,
    SF_LTRM = 32, SF_RTRM = 33, SF_HEX = 34, SF_UNHEX = 35, SF_UPRC = 36, SF_LWRC = 37, SF_MSG = 38,
    SF_UPSI = 39, SF_CFORM = 40, SF_CFIELDS = 41, SF_ENV = 42, SF_CONFIG = 43, SF_TRIM = 44,
    SF_STR = 48, SF_CHR = 49, SF_FILE = 64, SF_LINESTATUS = 66, SF_LINEBUFFER = 67,
    SF_RPT = 80, SF_LPAD = 81, SF_RPAD = 82, SF_HELP = 83,
    SF_SREP = 96, SF_XLATE = 97, SF_MIN = 98, SF_MAX = 99, SF_SUBSTRING = 100, SF_CNVRT = 101,
    SF_XPOS = 103, SF_CHYRON = 104, SF_OS_FILENAME = 112, SF_ZV_FILENAME = 113,
};

// Which token calls a function: the numeric one (34) or the string one (33).
enum FunctionResult : uint8_t { FUNCTION_NUMBER, FUNCTION_STRING };

// How a function's name and arguments are written.
enum FunctionForm : uint8_t {
    FORM_PLAIN,
    FORM_STANDS_ALONE,   // BELL, NEWPAGE: only where no operator is pending, written with token 33
    FORM_ARRAYS,         // arguments in array-argument mode: MAT NAME is the whole array
    FORM_WHOLE_ARRAYS,   // arguments as in an I/O list: whole arrays among other values
    FORM_INTERNAL,       // no name: written by the compiler for a form of its own
};

// One built-in function.
//   arguments: the argument lists the compiler accepts, separated by "|":
//     one letter an argument (S a string, N a number); "-" no argument
//     list; a list ending in "+" repeats its last letter any number of
//     times more; one ending in "*" takes any further arguments of either
//     kind; "" accepts no list at all (error 1042).
//   runCheck: what the interpreter checks before it runs the function, one
//     letter an argument: S or N required, s or n optional, A an array,
//     a an optional array, ? either kind, "*" the last letter's kind any
//     number of times more.
struct BuiltinFunction {
    const char* name;
    int code;
    FunctionResult result;
    const char* arguments;
    const char* runCheck;
    FunctionForm form;
};

inline constexpr BuiltinFunction BUILTIN_FUNCTIONS[] = {
    {"CODE", NF_CODE, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"ERR", NF_ERR, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"LINE", NF_LINE, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"CNT", NF_CNT, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"CMDKEY", NF_CMDKEY, FUNCTION_NUMBER, "-|N", "n", FORM_PLAIN},
    {"FILENUM", NF_FILENUM, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"PROCLVL", NF_PROCLVL, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"CURROW", NF_CURROW, FUNCTION_NUMBER, "-|N", "?*", FORM_PLAIN},
    {"CURCOL", NF_CURCOL, FUNCTION_NUMBER, "-|N", "?*", FORM_PLAIN},
    {"INF", NF_INF, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"PI", NF_PI, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"CURFLD", NF_CURFLD, FUNCTION_NUMBER, "-|S|N|NS|NN|NSN", "???", FORM_PLAIN},
    {"FKEY", NF_FKEY, FUNCTION_NUMBER, "-|N", "n", FORM_PLAIN},
    {"BELL", NF_BELL, FUNCTION_NUMBER, "-", "", FORM_STANDS_ALONE},
    {"NEWPAGE", NF_NEWPAGE, FUNCTION_NUMBER, "-", "", FORM_STANDS_ALONE},
    {"PROCIN", NF_PROCIN, FUNCTION_NUMBER, "-|N", "?*", FORM_PLAIN},
    {"SHIFT", NF_SHIFT, FUNCTION_NUMBER, "-|N", "?*", FORM_PLAIN},
    {"RND", NF_RND, FUNCTION_NUMBER, "-|N", "n", FORM_PLAIN},
    {"MENU", NF_MENU, FUNCTION_NUMBER, "-|N", "n", FORM_PLAIN},
    {"TIMER", NF_TIMER, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"NXTFLD", NF_NXTFLD, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"SYSERR", NF_SYSERR, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"SCR_FREEZE", NF_SCR_FREEZE, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"SCR_THAW", NF_SCR_THAW, FUNCTION_NUMBER, "-", "?*", FORM_PLAIN},
    {"LEN", NF_LEN, FUNCTION_NUMBER, "S", "S", FORM_PLAIN},
    {"VAL", NF_VAL, FUNCTION_NUMBER, "S", "S", FORM_PLAIN},
    {"ORD", NF_ORD, FUNCTION_NUMBER, "S", "S", FORM_PLAIN},
    {"EXISTS", NF_EXISTS, FUNCTION_NUMBER, "S", "S", FORM_PLAIN},
    {"SETENV", NF_SETENV, FUNCTION_NUMBER, "S|SS", "Ss", FORM_PLAIN},
    {"CEIL", NF_CEIL, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"TRUNC", NF_TRUNC, FUNCTION_NUMBER, "N", "?*", FORM_PLAIN},
    {"IP", NF_IP, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"FP", NF_FP, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"EXP", NF_EXP, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"LOG", NF_LOG, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"COS", NF_COS, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"SIN", NF_SIN, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"ATN", NF_ATN, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"SQR", NF_SQR, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"TAN", NF_TAN, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"DEG", NF_DEG, FUNCTION_NUMBER, "N", "?*", FORM_PLAIN},
    {"RAD", NF_RAD, FUNCTION_NUMBER, "N", "?*", FORM_PLAIN},
    {"SLEEP", NF_SLEEP, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"CURTAB", NF_CURTAB, FUNCTION_NUMBER, "-|N|NN", "nn", FORM_PLAIN},
    {"FILE", NF_FILE, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"FREESP", NF_FREESP, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"KLN", NF_KLN, FUNCTION_NUMBER, "N|NN", "Nn", FORM_PLAIN},
    {"KPS", NF_KPS, FUNCTION_NUMBER, "N|NN", "Nn", FORM_PLAIN},
    {"REC", NF_REC, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"RLN", NF_RLN, FUNCTION_NUMBER, "N|NN", "Nn", FORM_PLAIN},
    {"LREC", NF_LREC, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"KREC", NF_KREC, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"LINES", NF_LINES, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"LINESPP", NF_LINESPP, FUNCTION_NUMBER, "N", "N", FORM_PLAIN},
    {"VERSION", NF_VERSION, FUNCTION_NUMBER, "N|NN", "Nn", FORM_PLAIN},
    {"MIN", NF_MIN, FUNCTION_NUMBER, "NN+", "N*", FORM_PLAIN},
    {"MAX", NF_MAX, FUNCTION_NUMBER, "NN+", "N*", FORM_PLAIN},
    {"ROUND", NF_ROUND, FUNCTION_NUMBER, "NN", "NN", FORM_PLAIN},
    {"REM", NF_REM, FUNCTION_NUMBER, "NN", "NN", FORM_PLAIN},
    {"MOD", NF_MOD, FUNCTION_NUMBER, "NN", "NN", FORM_PLAIN},
    {"POS", NF_POS, FUNCTION_NUMBER, "SS|SSN", "SSn", FORM_PLAIN},
    {"DATE", NF_DATE, FUNCTION_NUMBER, "-|S|N|NS", "??", FORM_PLAIN},
    {"DAYS", NF_DAYS, FUNCTION_NUMBER, "S|N|SS|NS", "??", FORM_PLAIN},
    {"CALL", NF_CALL, FUNCTION_NUMBER, "", "?*", FORM_PLAIN},
    {"MSGBOX", NF_MSGBOX, FUNCTION_NUMBER, "S|SS|SSS|SSSS", "Ssss", FORM_PLAIN},
    {"UDIM", NF_UDIM, FUNCTION_NUMBER, "S|N|SN|NN", "Aa", FORM_ARRAYS},
    {"SRCH", NF_SRCH, FUNCTION_NUMBER, "SS|NN|SSN|NNN", "AAn", FORM_ARRAYS},
    {"SUM", NF_SUM, FUNCTION_NUMBER, "N", "A", FORM_ARRAYS},
    {"PRINTER_LIST", NF_PRINTER_LIST, FUNCTION_NUMBER, "S", "A", FORM_ARRAYS},
    {"DLL", NF_DLL, FUNCTION_NUMBER, "-|SS*", "?*", FORM_WHOLE_ARRAYS},
    {"MSG", NF_MSG, FUNCTION_NUMBER, "-|S*", "?*", FORM_WHOLE_ARRAYS},

    {"KSTAT$", SF_KSTAT, FUNCTION_STRING, "-|N|NN", "nn", FORM_PLAIN},
    {"WSID$", SF_WSID, FUNCTION_STRING, "-", "", FORM_PLAIN},
    {"VARIABLE$", SF_VARIABLE, FUNCTION_STRING, "-", "", FORM_PLAIN},
    {"PROGRAM$", SF_PROGRAM, FUNCTION_STRING, "-", "", FORM_PLAIN},
    {"SESSION$", SF_SESSION, FUNCTION_STRING, "-", "", FORM_PLAIN},
    {"QKVERSION$", SF_QKVERSION, FUNCTION_STRING, "-", "", FORM_PLAIN},
    {"QKPLATFORM$", SF_QKPLATFORM, FUNCTION_STRING, "-", "", FORM_PLAIN},
    {"PIC$", SF_PIC, FUNCTION_STRING, "-|S", "s", FORM_PLAIN},
    {"DATE$", SF_DATE, FUNCTION_STRING, "-|S|N|NS", "??", FORM_PLAIN},
    {"TIME$", SF_TIME, FUNCTION_STRING, "-|S", "", FORM_PLAIN},
    {"MENU$", SF_MENU, FUNCTION_STRING, "-|N", "n", FORM_PLAIN},
    {"LOGIN_NAME$", SF_LOGIN_NAME, FUNCTION_STRING, "-|S", "s", FORM_PLAIN},
    {"SYSERR$", SF_SYSERR, FUNCTION_STRING, "-|N", "n", FORM_PLAIN},
    {"LTRM$", SF_LTRM, FUNCTION_STRING, "S|SS", "Ss", FORM_PLAIN},
    {"RTRM$", SF_RTRM, FUNCTION_STRING, "S|SS", "Ss", FORM_PLAIN},
    {"HEX$", SF_HEX, FUNCTION_STRING, "S", "S", FORM_PLAIN},
    {"UNHEX$", SF_UNHEX, FUNCTION_STRING, "S", "S", FORM_PLAIN},
    {"UPRC$", SF_UPRC, FUNCTION_STRING, "S", "S", FORM_PLAIN},
    {"LWRC$", SF_LWRC, FUNCTION_STRING, "S", "S", FORM_PLAIN},
    {"MSG$", SF_MSG, FUNCTION_STRING, "S", "S", FORM_PLAIN},
    {"UPSI$", SF_UPSI, FUNCTION_STRING, "S", "?*", FORM_PLAIN},
    {"CFORM$", SF_CFORM, FUNCTION_STRING, "S", "S", FORM_PLAIN},
    {"CFIELDS$", SF_CFIELDS, FUNCTION_STRING, "", "?*", FORM_PLAIN},
    {"ENV$", SF_ENV, FUNCTION_STRING, "S", "S", FORM_PLAIN},
    {"CONFIG$", SF_CONFIG, FUNCTION_STRING, "S", "?*", FORM_PLAIN},
    {"TRIM$", SF_TRIM, FUNCTION_STRING, "S|SS", "Ss", FORM_PLAIN},
    {"STR$", SF_STR, FUNCTION_STRING, "N", "N", FORM_PLAIN},
    {"CHR$", SF_CHR, FUNCTION_STRING, "N", "N", FORM_PLAIN},
    {"FILE$", SF_FILE, FUNCTION_STRING, "-|N", "n", FORM_PLAIN},
    {"LINESTATUS$", SF_LINESTATUS, FUNCTION_STRING, "N", "?*", FORM_PLAIN},
    {"LINEBUFFER$", SF_LINEBUFFER, FUNCTION_STRING, "N", "?*", FORM_PLAIN},
    {"RPT$", SF_RPT, FUNCTION_STRING, "SN", "SN", FORM_PLAIN},
    {"LPAD$", SF_LPAD, FUNCTION_STRING, "SN|SNS", "SNs", FORM_PLAIN},
    {"RPAD$", SF_RPAD, FUNCTION_STRING, "SN|SNS", "SNs", FORM_PLAIN},
    {"HELP$", SF_HELP, FUNCTION_STRING, "S|SN", "Sn", FORM_PLAIN},
    {"SREP$", SF_SREP, FUNCTION_STRING, "SSS|SNSS", "SASs", FORM_PLAIN},
    {"XLATE$", SF_XLATE, FUNCTION_STRING, "SS|SSN", "SSn", FORM_PLAIN},
    {"MIN$", SF_MIN, FUNCTION_STRING, "SS+", "s*", FORM_PLAIN},
    {"MAX$", SF_MAX, FUNCTION_STRING, "SS+", "s*", FORM_PLAIN},
    {"", SF_SUBSTRING, FUNCTION_STRING, "SNN", "SNN", FORM_INTERNAL},
    {"CNVRT$", SF_CNVRT, FUNCTION_STRING, "SN", "SN", FORM_PLAIN},
    {"XPOS$", SF_XPOS, FUNCTION_STRING, "SS", "?*", FORM_PLAIN},
    {"CHYRON$", SF_CHYRON, FUNCTION_STRING, "", "?*", FORM_PLAIN},
    {"OS_FILENAME$", SF_OS_FILENAME, FUNCTION_STRING, "S", "S", FORM_PLAIN},
    {"ZV_FILENAME$", SF_ZV_FILENAME, FUNCTION_STRING, "S", "S", FORM_PLAIN},
};

inline constexpr std::size_t BUILTIN_FUNCTION_COUNT = sizeof(BUILTIN_FUNCTIONS) / sizeof(BUILTIN_FUNCTIONS[0]);

// Whether the rows are the numeric functions and then the string functions,
// each by rising code (so one row a code), a string function's name ending
// in "$" and a numeric one's not, and only an internal row without a name.
constexpr bool rowsFollowCodes()
{
    for (std::size_t i = 0; i < BUILTIN_FUNCTION_COUNT; i++) {
        const BuiltinFunction& row = BUILTIN_FUNCTIONS[i];
        if (i > 0) {
            const BuiltinFunction& before = BUILTIN_FUNCTIONS[i - 1];
            if (row.result < before.result || (row.result == before.result && row.code <= before.code))
                return false;
        }
        std::size_t n = 0;
        while (row.name[n])
            n++;
        if ((n == 0) != (row.form == FORM_INTERNAL))
            return false;
        if (n > 0 && (row.name[n - 1] == '$') != (row.result == FUNCTION_STRING))
            return false;
        if (row.code < 0 || row.code > 255)
            return false;
    }
    return true;
}
static_assert(rowsFollowCodes(), "one row of BUILTIN_FUNCTIONS a function, numeric then string, each by rising code");

// The row of each code for each token, built from the rows: -1 where a code
// has none. The standing-alone rows (BELL, NEWPAGE) answer for their string
// codes too.
struct BuiltinCodeIndex {
    int16_t row[2][256];
};
constexpr BuiltinCodeIndex makeBuiltinCodeIndex()
{
    BuiltinCodeIndex index{};
    for (auto& codes : index.row)
        for (int16_t& row : codes)
            row = -1;
    for (std::size_t i = 0; i < BUILTIN_FUNCTION_COUNT; i++) {
        const BuiltinFunction& row = BUILTIN_FUNCTIONS[i];
        index.row[row.result][row.code] = static_cast<int16_t>(i);
        if (row.form == FORM_STANDS_ALONE)
            index.row[FUNCTION_STRING][row.code] = static_cast<int16_t>(i);
    }
    return index;
}
inline constexpr BuiltinCodeIndex BUILTIN_CODE_INDEX = makeBuiltinCodeIndex();

// The row of a function called by the given token's kind and code; null for
// a code without a row.
constexpr const BuiltinFunction* builtinFunction(FunctionResult result, int code)
{
    if (code < 0 || code > 255)
        return nullptr;
    int i = BUILTIN_CODE_INDEX.row[result][code];
    return i < 0 ? nullptr : &BUILTIN_FUNCTIONS[i];
}
static_assert(builtinFunction(FUNCTION_STRING, SF_BELL) == builtinFunction(FUNCTION_NUMBER, NF_BELL),
              "BELL standing alone runs as the string code of its number");

// The row of a function named name (upper case, a string function's with
// its "$"); null when no built-in function has that name.
const BuiltinFunction* findBuiltinFunction(const char* name, FunctionResult result);

// 0 when the row's argument lists take count arguments of the given kinds
// (ARG_STRING or ARG_NUMERIC each), -1 otherwise.
int builtinArgumentsFit(const BuiltinFunction& row, int count, const int* kinds);
