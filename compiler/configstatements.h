// configstatements.h - the configuration statements: one row a statement
// with its keyword, the shortest abbreviation the CONFIG command takes for
// it, its code, where it is taken and what runs it.
//
// The configuration reader (interp/config.cpp) finds a statement's row here,
// refuses it where its row does not take it and dispatches on its code, a
// switch in interp/config.cpp over handlers that live in the
// interp/config*.cpp file the row names; the CONFIG help topic lists the
// rows' names. A new statement is a code below, a row in CONFIG_STATEMENTS,
// its handler with a case in that switch, and its help; the compile-time
// checks below and there fail until the row stands in its place.
#pragma once

#include <cstddef>
#include <cstdint>

// The statement codes (the statement numbers of the configuration file).
enum ConfigCode : uint8_t {
    CFG_3D_FIELDS = 1, CFG_APPLICATION_NAME = 2, CFG_ATTRIBUTE = 3, CFG_BASEYEAR = 4, CFG_BREAK = 5,
    CFG_BTREE_VERIFY = 6, CFG_CHAINDFLT = 7, CFG_CLIENT_CURRENT_DIR = 8, CFG_COLLATE = 9, CFG_COLOR = 10,
    CFG_CONSOLE = 11, CFG_CURSOR = 12, CFG_DATAHILITE = 13, CFG_DEBUG = 14, CFG_DECIMAL = 15,
    CFG_DIMONLY = 16, CFG_DRIVE = 17, CFG_EDITOR = 18, CFG_EXECUTE = 19, CFG_FIELDBREAK = 20,
    CFG_FIELDHELP = 21, CFG_FILENAMES = 22, CFG_FLOWSTACK = 23, CFG_FONT = 24, CFG_FORCE = 25,
    CFG_FORSTACK = 26, CFG_GRAPHIC_LINEDRAW = 27, CFG_GUI = 28, CFG_HELPDFLT = 29, CFG_IBMNET = 30,
    CFG_INCLUDE = 31, CFG_INSERT = 32, CFG_KEYBOARD = 33, CFG_LOAD_OVERLAYS = 34, CFG_LOGGING = 35,
    CFG_LOGIN_NAME = 36, CFG_MAX_SORT_MEMORY = 37, CFG_MAXRECALL = 38, CFG_MEMORY = 39, CFG_MIN_FONTSIZE = 40,
    CFG_NOVELL = 41, CFG_NWLITE = 42, CFG_PXL3 = 43, CFG_PXLPATH = 44, CFG_OPTION = 45,
    CFG_PAGEOFLOW = 46, CFG_PICTURE = 47, CFG_PRINTDIR = 48, CFG_PRINTER = 49, CFG_PRINTSCREEN = 50,
    CFG_RD = 51, CFG_REM = 52, CFG_RPNSTACK = 53, CFG_S23_DRIVES = 54, CFG_S23_MODE = 55,
    CFG_S36_MODE = 56, CFG_SCREEN = 57, CFG_SETENV = 58, CFG_SHELL = 59, CFG_SPOOLCMD = 60,
    CFG_SPOOLPATH = 61, CFG_STATUSLINE = 62, CFG_STYLE = 63, CFG_SUBSTITUTE = 64, CFG_TYPEAHEAD = 65,
    CFG_USERLEVEL = 66, CFG_QKSERVER = 67, CFG_WORKPATH = 68, CFG_WORKSTACK = 69, CFG_WSID = 70,
    CFG_WSID_SESSION = 71, CFG_WSID_UNIQUE = 72,
};
inline constexpr int CONFIG_STATEMENT_COUNT = 72;

// Where a statement is taken; a statement taken nowhere is a statement
// error wherever it stands.
enum : uint8_t {
    CONFIG_IN_FILE = 0x1,      // in the configuration file read at start-up and the files it INCLUDEs
    CONFIG_BY_COMMAND = 0x2,   // by the CONFIG command and in the files it INCLUDEs: typed, in a
                               // procedure, or from a program, which gives one by EXECUTE "CONFIG ..."
    CONFIG_ANYWHERE = CONFIG_IN_FILE | CONFIG_BY_COMMAND,
};

// What runs a statement: a handler of the interpreter's, in the file of its
// subject; the reader itself; or nothing.
enum ConfigRunner : uint8_t {
    RUN_SCREEN_HANDLER,    // interp/configscreen.cpp: screens, fields and the main window
    RUN_FILES_HANDLER,     // interp/configfiles.cpp: files, paths, workstation and environment
    RUN_PRINTER_HANDLER,   // interp/configprint.cpp: printers and spooling
    RUN_RUNTIME_HANDLER,   // interp/configoption.cpp: OPTION, stacks and the other run-time settings
    RUN_READER,            // the reader: INCLUDE opens the next file
    RUN_NOTHING,           // accepted where it is taken, with no effect
};

struct ConfigStatementRow {
    const char* name;           // the keyword, the whole of which a file needs
    const char* abbreviation;   // the shortest leading part of it the CONFIG command takes; null when
                                // the command takes no shorter one or does not take the statement
    ConfigCode code;
    uint8_t takenIn;            // CONFIG_IN_FILE, CONFIG_BY_COMMAND
    ConfigRunner runner;
};

inline constexpr ConfigStatementRow CONFIG_STATEMENTS[] = {
    {"3D_FIELDS", nullptr, CFG_3D_FIELDS, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"APPLICATION_NAME", "AP", CFG_APPLICATION_NAME, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"ATTRIBUTE", "AT", CFG_ATTRIBUTE, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"BASEYEAR", "BA", CFG_BASEYEAR, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"BREAK", "BR", CFG_BREAK, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"BTREE_VERIFY", "BT", CFG_BTREE_VERIFY, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"CHAINDFLT", "CH", CFG_CHAINDFLT, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"CLIENT_CURRENT_DIR", "CL", CFG_CLIENT_CURRENT_DIR, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"COLLATE", "COLL", CFG_COLLATE, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"COLOR", "COLO", CFG_COLOR, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"CONSOLE", "CON", CFG_CONSOLE, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"CURSOR", "CU", CFG_CURSOR, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"DATAHILITE", "DA", CFG_DATAHILITE, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"DEBUG", "DEB", CFG_DEBUG, CONFIG_ANYWHERE, RUN_NOTHING},
    {"DECIMAL", "DEC", CFG_DECIMAL, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"DIMONLY", "DI", CFG_DIMONLY, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"DRIVE", "DR", CFG_DRIVE, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"EDITOR", "ED", CFG_EDITOR, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"EXECUTE", nullptr, CFG_EXECUTE, CONFIG_IN_FILE, RUN_FILES_HANDLER},
    {"FIELDBREAK", "FIELDB", CFG_FIELDBREAK, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"FIELDHELP", "FIELDH", CFG_FIELDHELP, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"FILENAMES", "FIL", CFG_FILENAMES, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"FLOWSTACK", nullptr, CFG_FLOWSTACK, CONFIG_IN_FILE, RUN_RUNTIME_HANDLER},
    {"FONT", "FON", CFG_FONT, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"FORCE", "FORC", CFG_FORCE, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"FORSTACK", nullptr, CFG_FORSTACK, CONFIG_IN_FILE, RUN_RUNTIME_HANDLER},
    {"GRAPHIC_LINEDRAW", "GR", CFG_GRAPHIC_LINEDRAW, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"GUI", "GU", CFG_GUI, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"HELPDFLT", "H", CFG_HELPDFLT, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"IBMNET", nullptr, CFG_IBMNET, 0, RUN_NOTHING},
    {"INCLUDE", "INC", CFG_INCLUDE, CONFIG_ANYWHERE, RUN_READER},
    {"INSERT", "INS", CFG_INSERT, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"KEYBOARD", "K", CFG_KEYBOARD, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"LOAD-OVERLAYS", nullptr, CFG_LOAD_OVERLAYS, CONFIG_IN_FILE, RUN_NOTHING},
    {"LOGGING", "LOGG", CFG_LOGGING, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"LOGIN_NAME", "LOGI", CFG_LOGIN_NAME, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"MAX_SORT_MEMORY", "MAX_", CFG_MAX_SORT_MEMORY, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"MAXRECALL", "MAXR", CFG_MAXRECALL, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"MEMORY", nullptr, CFG_MEMORY, CONFIG_IN_FILE, RUN_NOTHING},
    {"MIN_FONTSIZE", "MI", CFG_MIN_FONTSIZE, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"NOVELL", nullptr, CFG_NOVELL, 0, RUN_NOTHING},
    {"NWLITE", nullptr, CFG_NWLITE, 0, RUN_NOTHING},
    {"PXL3", nullptr, CFG_PXL3, CONFIG_IN_FILE, RUN_NOTHING},
    {"PXLPATH", nullptr, CFG_PXLPATH, CONFIG_IN_FILE, RUN_FILES_HANDLER},
    {"OPTION", "O", CFG_OPTION, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"PAGEOFLOW", "PA", CFG_PAGEOFLOW, CONFIG_ANYWHERE, RUN_PRINTER_HANDLER},
    {"PICTURE", "PI", CFG_PICTURE, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"PRINTDIR", "PRINTD", CFG_PRINTDIR, CONFIG_ANYWHERE, RUN_PRINTER_HANDLER},
    {"PRINTER", "PRINTE", CFG_PRINTER, CONFIG_ANYWHERE, RUN_PRINTER_HANDLER},
    {"PRINTSCREEN", "PRINTS", CFG_PRINTSCREEN, CONFIG_ANYWHERE, RUN_PRINTER_HANDLER},
    {"RD", nullptr, CFG_RD, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"REM", "RE", CFG_REM, CONFIG_ANYWHERE, RUN_NOTHING},
    {"RPNSTACK", nullptr, CFG_RPNSTACK, CONFIG_IN_FILE, RUN_RUNTIME_HANDLER},
    {"S/23-DRIVES", "S/23-D", CFG_S23_DRIVES, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"S/23-MODE", nullptr, CFG_S23_MODE, 0, RUN_NOTHING},
    {"S/36-MODE", "S/3", CFG_S36_MODE, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"SCREEN", "SC", CFG_SCREEN, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"SETENV", "SE", CFG_SETENV, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"SHELL", "SH", CFG_SHELL, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"SPOOLCMD", "SPOOLC", CFG_SPOOLCMD, CONFIG_ANYWHERE, RUN_PRINTER_HANDLER},
    {"SPOOLPATH", "SPOOLP", CFG_SPOOLPATH, CONFIG_ANYWHERE, RUN_PRINTER_HANDLER},
    {"STATUSLINE", "STA", CFG_STATUSLINE, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"STYLE", "STY", CFG_STYLE, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"SUBSTITUTE", "SU", CFG_SUBSTITUTE, CONFIG_ANYWHERE, RUN_FILES_HANDLER},
    {"TYPEAHEAD", "T", CFG_TYPEAHEAD, CONFIG_ANYWHERE, RUN_SCREEN_HANDLER},
    {"USERLEVEL", "U", CFG_USERLEVEL, CONFIG_ANYWHERE, RUN_RUNTIME_HANDLER},
    {"QKSERVER", nullptr, CFG_QKSERVER, CONFIG_IN_FILE, RUN_FILES_HANDLER},
    {"WORKPATH", nullptr, CFG_WORKPATH, CONFIG_IN_FILE, RUN_FILES_HANDLER},
    {"WORKSTACK", nullptr, CFG_WORKSTACK, CONFIG_IN_FILE, RUN_RUNTIME_HANDLER},
    {"WSID", nullptr, CFG_WSID, CONFIG_IN_FILE, RUN_FILES_HANDLER},
    {"WSID=SESSION", nullptr, CFG_WSID_SESSION, CONFIG_IN_FILE, RUN_FILES_HANDLER},
    {"WSID=UNIQUE", nullptr, CFG_WSID_UNIQUE, CONFIG_IN_FILE, RUN_FILES_HANDLER},
};

// How a keyword is matched: the whole name (a file), or any leading part of
// it that begins no other name (the CONFIG command's own statement).
enum ConfigMatch : uint8_t { CONFIG_WHOLE_NAME, CONFIG_ABBREVIATED };

namespace configstatements_detail {

constexpr bool isLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

// The length of the keyword at text: up to its first blank or its end.
constexpr std::size_t keywordLength(const char* text)
{
    std::size_t n = 0;
    while (text[n] && text[n] != ' ')
        n++;
    return n;
}

constexpr bool sameStart(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; i++)
        if (a[i] != b[i] || a[i] == 0)
            return false;
    return true;
}

}  // namespace configstatements_detail

// The index in CONFIG_STATEMENTS of the statement whose keyword begins text
// (upper case; the keyword ends at the first blank); -1 when no row has it,
// or when an abbreviation begins several names. A name that does not begin
// with a letter is that statement wherever a text begins with it (3D_FIELDS,
// in either match).
constexpr int configStatementIndex(const char* text, ConfigMatch match)
{
    using namespace configstatements_detail;
    if (!isLetter(text[0])) {
        for (int i = 0; i < CONFIG_STATEMENT_COUNT; i++) {
            const char* name = CONFIG_STATEMENTS[i].name;
            std::size_t n = 0;
            while (name[n])
                n++;
            if (!isLetter(name[0]) && sameStart(text, name, n))
                return i;
        }
        return -1;
    }
    std::size_t length = keywordLength(text);
    int found = -1;
    for (int i = 0; i < CONFIG_STATEMENT_COUNT; i++) {
        const char* name = CONFIG_STATEMENTS[i].name;
        if (!sameStart(text, name, length))
            continue;
        if (match == CONFIG_WHOLE_NAME && name[length] != 0)
            continue;
        if (found >= 0)
            return -1;   // the abbreviation begins two names
        found = i;
    }
    return found;
}

// The row of that statement; null when there is none.
inline const ConfigStatementRow* findConfigStatement(const char* text, ConfigMatch match)
{
    int i = configStatementIndex(text, match);
    return i < 0 ? nullptr : &CONFIG_STATEMENTS[i];
}

// Whether the rows are one a code in the order of the codes, each name
// found by itself in a file and, where the command takes the statement, by
// itself and by the row's abbreviation from the command, the abbreviation
// being the shortest that is found; a statement taken nowhere has nothing
// to run it.
constexpr bool rowsFollowConfigCodes()
{
    using namespace configstatements_detail;
    if (sizeof(CONFIG_STATEMENTS) / sizeof(CONFIG_STATEMENTS[0]) != static_cast<std::size_t>(CONFIG_STATEMENT_COUNT))
        return false;
    for (int i = 0; i < CONFIG_STATEMENT_COUNT; i++) {
        const ConfigStatementRow& row = CONFIG_STATEMENTS[i];
        if (row.code != i + 1 || !row.name[0] || (row.takenIn & ~CONFIG_ANYWHERE))
            return false;
        if (row.takenIn == 0 && row.runner != RUN_NOTHING)
            return false;
        for (const char* p = row.name; *p; p++)
            if (*p == ' ' || (*p >= 'a' && *p <= 'z'))
                return false;
        if (configStatementIndex(row.name, CONFIG_WHOLE_NAME) != i)
            return false;
        bool byCommand = row.takenIn & CONFIG_BY_COMMAND;
        if (!byCommand || !isLetter(row.name[0])) {
            if (row.abbreviation)
                return false;
            continue;
        }
        if (configStatementIndex(row.name, CONFIG_ABBREVIATED) != i)
            return false;
        // The shortest leading part of the name that the command finds.
        std::size_t length = keywordLength(row.name), shortest = 1;
        char part[40] = {};
        if (length >= sizeof part)
            return false;
        for (; shortest < length; shortest++) {
            for (std::size_t k = 0; k < shortest; k++)
                part[k] = row.name[k];
            part[shortest] = 0;
            if (configStatementIndex(part, CONFIG_ABBREVIATED) == i)
                break;
        }
        if (shortest == length) {
            if (row.abbreviation)
                return false;
        } else if (!row.abbreviation || keywordLength(row.abbreviation) != shortest ||
                   !sameStart(row.abbreviation, row.name, shortest)) {
            return false;
        }
    }
    return true;
}
static_assert(rowsFollowConfigCodes(),
              "one row of CONFIG_STATEMENTS a code, in order, each found by its name and its abbreviation");
