// config.cpp - the configuration reader: files, line preparation, keyword
// dispatch, the CONFIG-command filter and error reporting.
#include "interp/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/configstatements.h"
#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "core/process.h"
#include "core/scanning.h"
#include "files/btree2.h"
#include "files/drives.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "interp/substitution.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"


// ---- dispatch -----------------------------------------------------------------------

// A statement's handler, and whether it has one: the flag, since a
// compile-time check cannot compare a function's address with null.
struct ConfigDispatch {
    ConfigHandler handler;
    bool byHandler;
};
static constexpr ConfigDispatch runBy(ConfigHandler h)
{
    return {h, true};
}

// The handler of a statement's code; none for the statements the reader
// takes by their rows alone (INCLUDE, and those that run nothing).
static constexpr ConfigDispatch configHandlerOf(ConfigCode code)
{
    switch (code) {
    case CFG_3D_FIELDS: return runBy(config3dFields);
    case CFG_APPLICATION_NAME: return runBy(configApplicationName);
    case CFG_ATTRIBUTE: return runBy(configAttribute);
    case CFG_BASEYEAR: return runBy(configBaseYear);
    case CFG_BREAK: return runBy(configBreak);
    case CFG_BTREE_VERIFY: return runBy(configBtreeVerify);
    case CFG_CHAINDFLT: return runBy(configChainDefault);
    case CFG_CLIENT_CURRENT_DIR: return runBy(configClientCurrentDir);
    case CFG_COLLATE: return runBy(configCollate);
    case CFG_COLOR: return runBy(configColor);
    case CFG_CONSOLE: return runBy(configConsole);
    case CFG_CURSOR: return runBy(configCursor);
    case CFG_DATAHILITE: return runBy(configDataHilite);
    case CFG_DECIMAL: return runBy(configDecimal);
    case CFG_DIMONLY: return runBy(configDimOnly);
    case CFG_DRIVE: return runBy(configDrive);
    case CFG_EDITOR: return runBy(configEditor);
    case CFG_EXECUTE: return runBy(configExecute);
    case CFG_FIELDBREAK: return runBy(configFieldBreak);
    case CFG_FIELDHELP: return runBy(configFieldHelp);
    case CFG_FILENAMES: return runBy(configFileNames);
    case CFG_FLOWSTACK: return runBy(configFlowStack);
    case CFG_FONT: return runBy(configFont);
    case CFG_FORCE: return runBy(configForce);
    case CFG_FORSTACK: return runBy(configForStack);
    case CFG_GRAPHIC_LINEDRAW: return runBy(configGraphicLinedraw);
    case CFG_GUI: return runBy(configGui);
    case CFG_HELPDFLT: return runBy(configHelpDefault);
    case CFG_INSERT: return runBy(configInsert);
    case CFG_KEYBOARD: return runBy(configKeyboard);
    case CFG_LOGGING: return runBy(configLogging);
    case CFG_LOGIN_NAME: return runBy(configLoginName);
    case CFG_MAX_SORT_MEMORY: return runBy(configMaxSortMemory);
    case CFG_MAXRECALL: return runBy(configMaxRecall);
    case CFG_MIN_FONTSIZE: return runBy(configMinFontSize);
    case CFG_PXLPATH: return runBy(configPxlPath);
    case CFG_OPTION: return runBy(configOption);
    case CFG_PAGEOFLOW: return runBy(configPageOverflow);
    case CFG_PICTURE: return runBy(configPicture);
    case CFG_PRINTDIR: return runBy(configPrintDir);
    case CFG_PRINTER: return runBy(configPrinter);
    case CFG_PRINTSCREEN: return runBy(configPrintScreen);
    case CFG_RD: return runBy(configRd);
    case CFG_RPNSTACK: return runBy(configRpnStack);
    case CFG_S23_DRIVES: return runBy(configS23Drives);
    case CFG_S36_MODE: return runBy(configS36Mode);
    case CFG_SCREEN: return runBy(configScreen);
    case CFG_SETENV: return runBy(configSetEnv);
    case CFG_SHELL: return runBy(configShell);
    case CFG_SPOOLCMD: return runBy(configSpoolCmd);
    case CFG_SPOOLPATH: return runBy(configSpoolPath);
    case CFG_STATUSLINE: return runBy(configStatusLine);
    case CFG_STYLE: return runBy(configStyle);
    case CFG_SUBSTITUTE: return runBy(configSubstitute);
    case CFG_TYPEAHEAD: return runBy(configTypeahead);
    case CFG_USERLEVEL: return runBy(configUserLevel);
    case CFG_QKSERVER: return runBy(configQkServer);
    case CFG_WORKPATH: return runBy(configWorkPath);
    case CFG_WORKSTACK: return runBy(configWorkStack);
    case CFG_WSID: return runBy(configWsidStatement);
    case CFG_WSID_SESSION: return runBy(configWsidSession);
    case CFG_WSID_UNIQUE: return runBy(configWsidUnique);
    case CFG_INCLUDE:
    case CFG_DEBUG: case CFG_IBMNET: case CFG_LOAD_OVERLAYS: case CFG_MEMORY: case CFG_NOVELL:
    case CFG_NWLITE: case CFG_PXL3: case CFG_REM: case CFG_S23_MODE:
        break;
    }
    return {nullptr, false};
}

// Whether exactly the rows that a handler runs have a case above.
static constexpr bool handlersFollowRows()
{
    for (const ConfigStatementRow& row : CONFIG_STATEMENTS) {
        bool byHandler = row.runner != RUN_READER && row.runner != RUN_NOTHING;
        if (configHandlerOf(row.code).byHandler != byHandler)
            return false;
    }
    return true;
}
static_assert(handlersFollowRows(), "a handler for every statement whose row a handler runs, and for no other");

// ---- shared scanning ------------------------------------------------------------

bool configWordN(const char* text, const char* word, int n)
{
    return strncmp(text, word, n) == 0;
}

bool configWord(const char* text, const char* word)
{
    return configWordN(text, word, static_cast<int>(strlen(word)));
}

bool configWordNoCase(const char* text, const char* word)
{
    return startsWithKeyword(text, word) != 0;
}

char* configTokenEnd(const char* text)
{
    while (static_cast<unsigned char>(*text) > ' ' && *text != ',')
        text++;
    return const_cast<char*>(text);
}

char* copyConfigToken(const char* text, char* out)
{
    char* end = configTokenEnd(text);
    int32_t length = minOf(static_cast<int32_t>(end - text), CONFIG_LINE_LIMIT);
    memcpy(out, text, static_cast<size_t>(length));
    out[length] = 0;
    return end;
}

int replaceConfigText(char** slot, char* copy)
{
    if (!copy)
        return CONFIG_FAILED;
    ZV_FREE(*slot);
    *slot = copy;
    return CONFIG_ACCEPTED;
}

char* nextConfigToken(const char* text)
{
    return skipBlanksAndComma(configTokenEnd(text));
}

char* lowerCaseCopy(const char* text)
{
    size_t length = strlen(text);
    while (length > 0 && text[length - 1] == ' ')
        length--;
    char* copy = static_cast<char*>(ZV_MALLOC(length + 1));
    if (!copy)
        return nullptr;
    for (size_t i = 0; i < length; i++)
        copy[i] = static_cast<char>(asciiLower(text[i]));
    copy[length] = 0;
    return copy;
}

// ---- line preparation -------------------------------------------------------------

// Replaces line[from, to] (inclusive) by value when the line stays within the
// limit: false (nothing changed) when it would not.
static bool replaceSpan(char* line, int from, int to, const char* value)
{
    int length = static_cast<int>(strlen(line));
    int valueLength = static_cast<int>(strlen(value));
    int newLength = length - (to - from + 1) + valueLength;
    if (newLength > CONFIG_LINE_LIMIT)
        return false;
    memmove(line + from + valueLength, line + to + 1, length - to);
    memcpy(line + from, value, valueLength);
    return true;
}

// %NAME% from the environment and [LOGIN_NAME$] by the login name. The scan
// goes on with the second character of an inserted value, so a value that
// names another variable is expanded in its turn. A value that names itself
// would be replaced for ever: after CONFIG_LINE_LIMIT replacements the rest
// of the line stays as it is, as it does when the line would grow too long.
static void expandLine(char* line)
{
    int i = 0, replacements = 0;
    while (line[i]) {
        char open = line[i];
        char close = open == '%' ? '%' : open == '[' ? ']' : 0;
        const char* end = close ? strchr(line + i + 1, close) : nullptr;
        if (!end) {
            i++;
            continue;
        }
        int to = static_cast<int>(end - line);
        char name[CONFIG_LINE_LIMIT + 1];
        int nameLength = to - i - 1;
        for (int k = 0; k < nameLength; k++)
            name[k] = static_cast<char>(asciiUpper(line[i + 1 + k]));
        name[nameLength] = 0;
        const char* value = nullptr;
        if (open == '%')
            value = getenv(name);
        else if (strncmp(name, "LOGIN_NAME$", 11) == 0)
            value = fieldsconfig.loginName;
        if (!value) {
            i++;
            continue;
        }
        if (replacements++ == CONFIG_LINE_LIMIT || !replaceSpan(line, i, to, value))
            return;   // the rest of the line stays unexpanded
        if (value[0])
            i++;
    }
}

// The first "!" after the first column ends the line; "\!" keeps its "!".
static void stripComment(char* line)
{
    if (!line[0])
        return;
    char* p = line + 1;
    while ((p = strchr(p, '!')) != nullptr) {
        if (p[-1] != '\\') {
            *p = 0;
            return;
        }
        memmove(p - 1, p, strlen(p) + 1);
    }
}

static void trimTrailingBlanks(char* line)
{
    size_t n = strlen(line);
    while (n > 0 && line[n - 1] == ' ')
        line[--n] = 0;
}

// The upper-case copy, up to the end or the first control character (an ESC
// takes the character after it along); the line is cut at the same place.
static void makeUpperCopy(char* line, char* upper)
{
    int i = 0;
    while (line[i]) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 27 && line[i + 1]) {
            upper[i] = line[i];
            upper[i + 1] = line[i + 1];
            i += 2;
            continue;
        }
        if (c < ' ')
            break;
        upper[i] = static_cast<char>(asciiUpper(c));
        i++;
    }
    upper[i] = 0;
    line[i] = 0;
}

// ---- the reader ----------------------------------------------------------------------

namespace {

// One open configuration file with its read buffer.
struct ConfigFile {
    int handle = -1;
    char name[512] = "";
    uint8_t buffer[4096];
    int64_t size = 0;
    int64_t next = 0;
};

// What reading one line gave.
enum { LINE_READ = 0, LINE_END = -1, LINE_READ_ERROR = -2, LINE_TOO_LONG = 1 };

class ConfigReader {
public:
    explicit ConfigReader(bool commandMode) : commandMode(commandMode) {}
    ~ConfigReader()
    {
        while (depth > 0)
            closeTop();
    }

    bool push(int handle, const char* name);
    void readFiles();
    int statement(char* line, bool fromFile);
    void report(const char* text, int level) { remoteConfigMessage(&consoleUfcb, text, level); }

    bool commandMode;
    int result = 0;
    int depth = 0;

private:
    void closeTop();
    int readLine(ConfigFile& file, char* line);
    int include(ConfigStatement& s);

    ConfigFile* files[CONFIG_MAX_FILES] = {};
};

bool ConfigReader::push(int handle, const char* name)
{
    ZV_ASSERT(depth < CONFIG_MAX_FILES);
    ConfigFile* file = ZV_NEW ConfigFile;
    if (!file) {
        qkClose(handle);
        return false;
    }
    file->handle = handle;
    snprintf(file->name, sizeof file->name, "%s", name);
    files[depth++] = file;
    return true;
}

void ConfigReader::closeTop()
{
    ConfigFile* file = files[--depth];
    files[depth] = nullptr;
    qkClose(file->handle);
    ZV_DELETE(file);
}

// A line without its line ending: LINE_READ with the line, LINE_TOO_LONG
// with its first CONFIG_LINE_LIMIT characters (the rest of that line is
// passed over, never read as a line of its own), LINE_END, or LINE_READ_ERROR.
int ConfigReader::readLine(ConfigFile& file, char* line)
{
    int length = 0;
    bool any = false, dropped = false;
    for (;;) {
        if (file.next == file.size) {
            int64_t got = qkRead(file.handle, file.buffer, sizeof file.buffer);
            if (got < 0)
                return LINE_READ_ERROR;
            if (got == 0) {
                line[length] = 0;
                return !any ? LINE_END : dropped ? LINE_TOO_LONG : LINE_READ;
            }
            file.size = got;
            file.next = 0;
        }
        char c = static_cast<char>(file.buffer[file.next++]);
        any = true;
        if (c == '\n')
            break;
        if (length < CONFIG_LINE_LIMIT)
            line[length++] = c;
        else
            dropped = true;
    }
    if (length > 0 && line[length - 1] == '\r')
        length--;
    line[length] = 0;
    return dropped ? LINE_TOO_LONG : LINE_READ;
}

void ConfigReader::readFiles()
{
    char line[CONFIG_LINE_LIMIT + 1];
    while (depth > 0) {
        ConfigFile& file = *files[depth - 1];
        int got = readLine(file, line);
        if (got == LINE_READ_ERROR) {
            // The rest of a file that cannot be read is lost; say so even when a log is open.
            char message[600];
            snprintf(message, sizeof message, "Error %d reading configuration file %s", fileOsGetError(), file.name);
            report(message, 0);
            result = 1;
        }
        if (got != LINE_READ && got != LINE_TOO_LONG) {
            closeTop();
            continue;
        }
        trimTrailingBlanks(line);
        if (!line[0])
            continue;
        if (line[0] == '@') {
            char name[512];
            int used = 0;
            if (splitQuoted(line + 1, &used, name, sizeof name) != 0) {
                report(line, 0);
                result = 1;
                continue;
            }
            const char* rest = skipBlanksAndComma(line + 1 + used);
            if (strcasecmp(name, fieldsconfig.loginName) != 0)
                continue;
            memmove(line, rest, strlen(rest) + 1);
        }
        if (got == LINE_TOO_LONG && line[0] != '!' && line[0] != '#') {
            // Trailing blanks may have shortened what was kept, but the
            // line as written is over the limit.
            report(line, 0);
            result = 1;
            continue;
        }
        statement(line, true);
    }
}

int ConfigReader::include(ConfigStatement& s)
{
    if (depth >= CONFIG_MAX_FILES)
        return CONFIG_FAILED;
    const char* name = s.written(s.cursor);
    int handle;
    if (commandMode) {
        handle = openConfigInclude(name, true);
    } else {
        handle = openConfigInclude(name, false);
        if (handle < 0 && driveStatementSeen)
            handle = openConfigInclude(name, true);
    }
    if (handle < 0)
        return CONFIG_FAILED;
    return push(handle, name) ? CONFIG_ACCEPTED : CONFIG_FAILED;
}

// Prepares and applies one statement: 0 accepted (or a note or an ignored
// line), 1 a statement error.
int ConfigReader::statement(char* line, bool fromFile)
{
    char upper[CONFIG_LINE_LIMIT + 1];
    expandLine(line);
    stripComment(line);
    trimTrailingBlanks(line);
    // The line as the administrator wrote it, before a control character
    // cuts the statement: a refused line is reported whole.
    char whole[CONFIG_LINE_LIMIT + 1];
    snprintf(whole, sizeof whole, "%s", line);
    makeUpperCopy(line, upper);
    int length = static_cast<int>(strlen(line));
    // The CONFIG command's own statement: nothing is reported, and only a
    // statement of the table passes, never an empty line or a note.
    bool silent = commandMode && depth == 0;
    int answer;
    if (line[0] == '!' || line[0] == '#') {
        // A note for the start-up dialog.
        if (silent)
            return 1;
        report(line, 8);
        return 0;
    }
    if (!upper[0] || upper[0] == 26)
        return silent ? 1 : 0;
    if (length >= CONFIG_LINE_LIMIT) {
        answer = CONFIG_FAILED;
    } else {
        // A file needs the whole keyword; the command's own statement may
        // cut it short.
        const ConfigStatementRow* row = findConfigStatement(upper, fromFile ? CONFIG_WHOLE_NAME : CONFIG_ABBREVIATED);
        const char* keywordEnd = strchr(upper, ' ');
        ConfigStatement s{line, upper, skipBlanks(keywordEnd ? keywordEnd : upper + length), !fromFile};
        uint8_t takenHere = commandMode ? CONFIG_BY_COMMAND : CONFIG_IN_FILE;
        if (!row || !(row->takenIn & takenHere))
            answer = CONFIG_FAILED;
        else if (row->runner == RUN_READER)
            answer = include(s);
        else if (row->runner == RUN_NOTHING)
            answer = CONFIG_ACCEPTED;
        else
            answer = configHandlerOf(row->code).handler(s);
    }
    if (answer == CONFIG_ACCEPTED)
        return 0;
    if (!silent) {
        // A line that could not be taken is an error the administrator
        // must see, in the log and in the start-up dialog.
        if (answer == CONFIG_FAILED)
            report(whole, 0);
        result = 1;
    }
    return 1;
}

}  // namespace

// Without withFile no default configuration file is looked for.
static int configStatements(const char* text, bool withFile)
{
    ConfigReader reader(programList != nullptr);
    char line[CONFIG_LINE_LIMIT + 1];
    if (reader.commandMode) {
        if (strlen(text) > CONFIG_LINE_LIMIT)
            return 1;
        snprintf(line, sizeof line, "%s", text);
        if (reader.statement(line, false) != 0)
            return 1;
        reader.readFiles();
        return reader.result;
    }
    char name[1024];
    int handle = -1;
    if (withFile && (!text || !*text)) {
        static const char* const defaults[] = {"zvconfig.sys", "qkconfig.sys"};
        for (const char* file : defaults) {
            snprintf(name, sizeof name, ":%s%s", exeDir ? exeDir : "", file);
            if ((handle = qkOpen(name, nullptr, 0, 0)) >= 0)
                break;
        }
    } else if (withFile) {
        snprintf(name, sizeof name, "%s%s", text[0] == ':' ? "" : ":", text);
        handle = qkOpen(name, nullptr, 0, 0);
    }
    if (handle < 0 && text && *text) {
        // A missing configuration file is no error: the run goes on with the
        // defaults. The user who named one still learns, in a note, that it
        // was not read, on standard error even while start-up holds its log.
        char message[CONFIG_LINE_LIMIT + 64];
        snprintf(message, sizeof message, "Configuration file %s could not be opened.", text);
        if (!isLogFileOpen())
            logMessage(0, "%s", message);
        reader.report(message, 8);
    }
    if (handle >= 0) {
        size_t length = strlen(name + 1);
        ZV_ASSERT(length < sizeof configFilePath);
        memcpy(configFilePath, name + 1, length + 1);
        if (reader.push(handle, name + 1))
            reader.readFiles();
    }
    if (!driveStatementSeen && applyDefaultDrive() != 0) {
        char message[80];
        snprintf(message, sizeof message, "Error %d processing DRIVE statement", fileOsGetError());
        reader.report(message, 0);
        reader.result = 1;
    }
    refreshBtreeVerifyNames();
    return reader.result;
}

int processConfigStatements(const char* text)
{
    return configStatements(text, true);
}

int processConfig(const char* fileName)
{
    if (!substitutionList)
        substitutionList = createSubstitutionList(400);
    setBuiltinSubstitutions();
    return configStatements(fileName, true);
}

int processConfigWithoutFile()
{
    if (!substitutionList)
        substitutionList = createSubstitutionList(400);
    setBuiltinSubstitutions();
    return configStatements(nullptr, false);
}

// Opens a configuration file for reading: only a regular file is read (a
// device or a FIFO would never end, or never begin), -1 for anything else.
static int openRegularConfigFile(const char* name)
{
    char osName[ZV_MAX_PATH];
    if (qkNameToOsName(name, osName, sizeof osName) != 0 || !osIsRegularFile(osName))
        return -1;
    return qkOpen(name, nullptr, 0, 0);
}

int openConfigInclude(const char* name, bool translated)
{
    char path[1024];
    if (translated) {
        char expanded[ZV_MAX_PATH], work[ZV_MAX_PATH];
        if (expandFileName(name, expanded, work, sizeof expanded) != 0)
            return -1;
        return openRegularConfigFile(expanded);
    }
    // The operating system's own name: absolute as given, else beside the
    // executable. Its separators are the operating system's.
    bool absolute = name[0] == '\\' || name[0] == '/' ||
                    (driveIndexOf(name[0]) >= 0 && name[1] == ':' && name[2] == '\\');
    int n;
    if (name[0] == ':')
        n = snprintf(path, sizeof path, "%s", name);
    else if (absolute)
        n = snprintf(path, sizeof path, ":%s", name);
    else
        n = snprintf(path, sizeof path, ":%s%s", exeDir && exeDir[0] == ':' ? exeDir + 1 : exeDir ? exeDir : "", name);
    if (n >= static_cast<int>(sizeof path))
        return -1;
    replaceChar(path, '\\', '/');
    return openRegularConfigFile(path);
}
