// stmtcodes.h - the statement codes: the six-bit code of a statement token in
// the object code, and the code of a statement record [1][code] in the source.
//
// The compiler writes them and the interpreter dispatches on them by class:
//   0-15   primitive operations      16-31  I/O statements
//   32-63  run inside the execution loop
// ST_ELSE_JUMP has no keyword: the line store and the whole-program pass
// place it where the THEN part of an IF ends before its ELSE.
#pragma once

inline constexpr int ST_LET = 1;
inline constexpr int ST_MAT = 2;
inline constexpr int ST_REM = 3;
inline constexpr int ST_PAUSE = 4;
inline constexpr int ST_USE = 5;
inline constexpr int ST_RANDOMIZE = 6;
inline constexpr int ST_OPTION = 7;
inline constexpr int ST_TRACE = 8;
inline constexpr int ST_DIM = 11;
inline constexpr int ST_DATA = 12;
inline constexpr int ST_LIBRARY = 13;
inline constexpr int ST_DISPLAY = 16;
inline constexpr int ST_RESTORE = 17;
inline constexpr int ST_OPEN = 18;
inline constexpr int ST_CLOSE = 19;
inline constexpr int ST_READ = 20;
inline constexpr int ST_WRITE = 21;
inline constexpr int ST_REREAD = 22;
inline constexpr int ST_REWRITE = 23;
inline constexpr int ST_PRINT = 24;
inline constexpr int ST_INPUT = 25;
inline constexpr int ST_LINPUT = 26;
inline constexpr int ST_RINPUT = 27;
inline constexpr int ST_DELETE = 28;
inline constexpr int ST_RELEASE = 29;
inline constexpr int ST_FORM = 30;
inline constexpr int ST_RESERVE = 31;
inline constexpr int ST_GOSUB = 32;
inline constexpr int ST_RETURN = 33;
inline constexpr int ST_FOR = 34;
inline constexpr int ST_NEXT = 35;
inline constexpr int ST_ELSE_JUMP = 36;
inline constexpr int ST_DEF = 38;
inline constexpr int ST_FNEND = 39;
inline constexpr int ST_IF = 40;
inline constexpr int ST_ON = 41;
inline constexpr int ST_CONTINUE = 42;
inline constexpr int ST_RETRY = 43;
inline constexpr int ST_GOTO = 44;
inline constexpr int ST_EXIT = 45;
inline constexpr int ST_STOP = 46;
inline constexpr int ST_END = 47;
inline constexpr int ST_CHAIN = 49;
inline constexpr int ST_CALL = 51;
inline constexpr int ST_EXECUTE = 54;
inline constexpr int ST_SYSTEM = 55;
inline constexpr int ST_IGNORE = 56;
inline constexpr int ST_SELECT = 57;
inline constexpr int ST_CASE = 58;
inline constexpr int ST_DO = 59;
inline constexpr int ST_WHILE = 60;
inline constexpr int ST_UNTIL = 61;
inline constexpr int ST_LOOP = 62;
inline constexpr int ST_BREAK = 63;

// Targets that stand in an ON statement's or an error exit's word in place of
// a line index: SYSTEM (the system default) and IGNORE (go on with the next
// clause). The source record names them by the statement records
// [1][ST_SYSTEM] and [1][ST_IGNORE].
inline constexpr int TARGET_SYSTEM = -2;
inline constexpr int TARGET_IGNORE = -3;

// Clause codes: the six-bit code of a clause token behind a statement token.
// A code's meaning depends on the statement: 54 is LINK= in an I/O
// statement's header and FILES behind CHAIN.
//
// The header clauses of the I/O statements.
enum : int {
    CLAUSE_SELECT = 11, CLAUSE_WAIT = 12, CLAUSE_KEY_ALIAS = 14, CLAUSE_BORDER = 15, CLAUSE_FILE_NUMBER = 16,
    CLAUSE_USING_LINE = 17, CLAUSE_USING_TEXT = 18, CLAUSE_FIELDS = 19, CLAUSE_HEADER_END = 20, CLAUSE_RELEASE = 23,
    CLAUSE_BUTTONS = 32, CLAUSE_MENU = 33, CLAUSE_TEXT = 34, CLAUSE_DATA = 35, CLAUSE_STATUS = 36, CLAUSE_RESERVE = 39,
    CLAUSE_KEYONLY = 37, CLAUSE_SAME = 38, CLAUSE_END = 41, CLAUSE_FIRST = 42, CLAUSE_LAST = 44, CLAUSE_NEXT = 45,
    CLAUSE_PRIOR = 46, CLAUSE_KEY = 48, CLAUSE_KEY_NOT_LESS = 49, CLAUSE_SEARCH = 50, CLAUSE_SEARCH_NOT_LESS = 51,
    CLAUSE_REC = 52, CLAUSE_POS = 53, CLAUSE_LINK = 54,
};
// END's closing token (END IF, END SELECT carry it), CHAIN's FILES.
inline constexpr int CLAUSE_CLOSE = 47;
inline constexpr int CLAUSE_FILES = 54;
// The error-exit clauses, each followed by its line word.
enum : int {
    ERREXIT_SOFLOW = 32, ERREXIT_CONV = 33, ERREXIT_OFLOW = 34, ERREXIT_HELP = 35, ERREXIT_ZDIV = 36,
    ERREXIT_ATTN = 37, ERREXIT_FNKEY = 38, ERREXIT_EVENT = 39, ERREXIT_ERROR = 40, ERREXIT_LOCKED = 43,
    ERREXIT_EOF = 56, ERREXIT_IOERR = 57, ERREXIT_NOKEY = 58, ERREXIT_NOREC = 59, ERREXIT_DUPREC = 60,
    ERREXIT_PAGEOFLOW = 61, ERREXIT_TIMEOUT = 62, ERREXIT_LIST = 63,
};
