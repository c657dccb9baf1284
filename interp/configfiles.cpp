// configfiles.cpp - the file, path, drive, workstation and environment
// configuration statements.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/logger.h"
#include "core/process.h"
#include "core/scanning.h"
#include "core/zvalloc.h"
#include "files/btree2.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkuser.h"
#include "files/server.h"
#include "files/ufcb.h"
#include "interp/config.h"
#include "interp/strfunc.h"
#include "interp/substitution.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

// Works on the text as written, so the case of the letters reaches applyDriveStatement unchanged.
// A failure in the CONFIG command goes back as a plain statement error. At start-up the handler
// prints the line and the error number itself, falls back to the default drive so that start-up
// can go on, and answers CONFIG_REPORTED to keep the reader from reporting the line again.
int configDrive(ConfigStatement& s)
{
    if (applyDriveStatement(s.written(s.cursor)) == 0)
        return CONFIG_ACCEPTED;
    if (s.fromCommand)
        return CONFIG_FAILED;
    char message[80];
    // The error number is put into the text before any message goes out, so nothing the output
    // does can change it.
    snprintf(message, sizeof message, "Error %d processing DRIVE statement", fileOsGetError());
    remoteConfigMessage(&consoleUfcb, s.line, 0);
    remoteConfigMessage(&consoleUfcb, message, 0);
    applyDefaultDrive();
    return CONFIG_REPORTED;
}

// Takes at most nine letters and stops at the first blank or control character. A shorter list
// leaves the later entries as they were: "CD" sets entries 0 and 1 only.
int configS23Drives(ConfigStatement& s)
{
    const char* p = s.cursor;
    for (int i = 0; i < 9 && static_cast<unsigned char>(p[i]) > ' '; i++) {
        if (p[i] < 'A' || p[i] > 'Z')
            return CONFIG_FAILED;
        s23Drives[i] = p[i];
    }
    return CONFIG_ACCEPTED;
}

int configFileNames(ConfigStatement& s)
{
    if (configWord(s.cursor, "LOWER_CASE"))
        fileNameCase = -1;
    else if (configWord(s.cursor, "MIXED_CASE"))
        fileNameCase = 0;
    else if (configWord(s.cursor, "UPPER_CASE"))
        fileNameCase = 1;
    else
        return CONFIG_FAILED;
    return CONFIG_ACCEPTED;
}

void setAlternateCollating()
{
    // The identity has to be laid down first, since the second loop changes only twenty of the 256
    // entries. That loop is a swap: '7' (55) gets weight 183, and 183 gets weight 55.
    for (int i = 0; i < 256; i++)
        alternateCollatingTable[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 10; i++) {
        alternateCollatingTable['0' + i] = static_cast<uint8_t>(176 + i);
        alternateCollatingTable[176 + i] = static_cast<uint8_t>('0' + i);
    }
}

int configCollate(ConfigStatement& s)
{
    if (configWord(s.cursor, "NATIVE")) {
        collateAlternate = 0;
        return CONFIG_ACCEPTED;
    }
    if (!configWord(s.cursor, "ALTERNATE"))
        return CONFIG_FAILED;
    // ALTERNATE is nine characters long. After it only blanks, a comma or text that begins with
    // '!' may follow.
    const char* rest = skipBlanksAndComma(s.cursor + 9);
    if (*rest && *rest != '!')
        return CONFIG_FAILED;
    setAlternateCollating();
    collateAlternate = 1;
    return CONFIG_ACCEPTED;
}

char* configFolderCopy(const char* text)
{
    if (!isSystemFolder(text))
        return lowerCaseCopy(text);
    // Trailing blanks are counted off before the allocation. A text of nothing but blanks gives an
    // empty copy, not a null one.
    size_t length = strlen(text);
    while (length > 0 && text[length - 1] == ' ')
        length--;
    char* copy = static_cast<char*>(ZV_MALLOC(length + 1));
    if (copy) {
        memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

int configWorkPath(ConfigStatement& s)
{
    char* copy = configFolderCopy(s.written(s.cursor));
    if (!copy)
        return CONFIG_FAILED;
    // workPath may share its storage with startupPath, which must outlive it, so only a separate
    // copy is freed. The new copy is already in hand here, so running out of memory leaves the old
    // path in force.
    if (workPath != startupPath)
        ZV_FREE(workPath);
    workPath = copy;
    // The length is stored beside the path, so code that replaces workPath must set both.
    workPathLength = static_cast<int32_t>(strlen(copy));
    return CONFIG_ACCEPTED;
}

// The copy passes to qkServerPath when it names a folder. On the other ways out it is freed here.
int configQkServer(ConfigStatement& s)
{
    char* folder = configFolderCopy(s.written(s.cursor));
    if (!folder)
        return CONFIG_FAILED;
    // A folder name longer than any path is refused, the server folder in
    // force kept.
    if (strlen(folder) > ZV_MAX_PATH) {
        ZV_FREE(folder);
        return CONFIG_FAILED;
    }
    freeServerPath();
    // No folder named: the default (the current folder at start-up) holds.
    if (!folder[0])
        ZV_FREE(folder);
    else
        qkServerPath = folder;
    return CONFIG_ACCEPTED;
}

int configPxlPath(ConfigStatement& s)
{
    // No folder keeps the one there is (the start-up folder unless one was set).
    if (!*s.written(s.cursor))
        return CONFIG_ACCEPTED;
    return replaceConfigText(&pxlPath, configFolderCopy(s.written(s.cursor)));
}

int configClientCurrentDir(ConfigStatement& s)
{
    char folder[512];
    int used;
    // A folder of this machine: its letter case stays as written.
    if (splitQuoted(s.written(s.cursor), &used, folder, sizeof folder) != 0)
        return CONFIG_FAILED;
    return remoteClientCurrentDir(folder) == 0 ? CONFIG_ACCEPTED : CONFIG_FAILED;
}

int configBtreeVerify(ConfigStatement& s)
{
    char* end = configTokenEnd(s.cursor);
    int length = static_cast<int>(end - s.cursor);
    // The longest name is 511 characters, which leaves room for the zero in the 512-byte buffer.
    if (length == 0 || length > 511)
        return CONFIG_FAILED;
    char name[512];
    memcpy(name, s.cursor, length);
    name[length] = 0;
    const char* word = skipBlanksAndComma(end);
    // A missing word counts as ON: "DATA.DAT" adds the file, "DATA.DAT,OFF" removes it.
    if (!*word || configWord(word, "ON"))
        addBtreeVerifyFile(name);
    else if (configWord(word, "OFF"))
        removeBtreeVerifyFile(name);
    else
        return CONFIG_FAILED;
    return CONFIG_ACCEPTED;
}

int configHelpDefault(ConfigStatement& s)
{
    ZV_FREE(helpDefault);
    // Set to null at once, so that CLEAR and the early failures below do not leave a pointer to
    // freed memory.
    helpDefault = nullptr;
    const char* text = s.cursor;
    if (strcmp(text, "CLEAR") == 0)
        return CONFIG_ACCEPTED;
    int length = static_cast<int>(strlen(text));
    const char* comma = strchr(text, ',');
    // There must be text before the first comma, and that comma may not end the line: "A,B"
    // passes, ",B" and "A," are refused.
    if (!comma || comma == text || comma == text + length - 1 || length > 0x7FFF)
        return CONFIG_FAILED;
    helpDefault = static_cast<uint8_t*>(ZV_MALLOC(length + 2));
    if (!helpDefault)
        return CONFIG_FAILED;
    cStringToCounted(text, helpDefault);
    return CONFIG_ACCEPTED;
}

int configEditor(ConfigStatement& s)
{
    char command[512];
    int used;
    // The editor's path and arguments are the system's to look up: their
    // letter case stays as written.
    if (splitQuoted(s.written(s.cursor), &used, command, sizeof command) != 0)
        return CONFIG_FAILED;
    char* copy = ZV_STRDUP(command);
    if (!copy)
        return CONFIG_FAILED;
    ZV_FREE(editorCommand);
    editorCommand = copy;
    // Both options are reset, so those of an earlier statement do not carry over to the new
    // editor.
    editorNoWait = editorRemove = 0;
    // The count from splitQuoted belongs to the text as written, but it serves here too because
    // the upper-case copy has the same offsets.
    const char* p = skipBlanksAndComma(s.cursor + used);
    for (;;) {
        if (configWordNoCase(p, "REMOVE"))
            editorRemove = 1;
        else if (configWordNoCase(p, "NOWAIT"))
            editorNoWait = 1;
        else
            break;
        p = nextConfigToken(p);
    }
    return CONFIG_ACCEPTED;
}

int configExecute(ConfigStatement& s)
{
    // A command text that is already there wins, so a later EXECUTE statement is accepted without
    // effect.
    if (commandText && *commandText)
        return CONFIG_ACCEPTED;
    char* text = lowerCaseCopy(s.written(s.cursor));
    if (!text)
        return CONFIG_FAILED;
    char* start = text;
    // The command runs from the first quote to the last, so inner quotes survive: "LOAD "A""
    // becomes load "a". With a single quote everything after it is taken, and with none the whole
    // text.
    if (char* first = strchr(text, '"')) {
        start = first + 1;
        if (char* last = strrchr(start, '"'))
            *last = 0;
    }
    size_t length = strlen(start);
    char* command = static_cast<char*>(ZV_MALLOC(strlen(text) + 2));
    if (!command) {
        ZV_FREE(text);
        return CONFIG_FAILED;
    }
    memcpy(command, start, length + 1);
    ZV_FREE(commandText);
    commandText = command;
    // An empty command replaces commandText but leaves executeText alone. The two own separate
    // copies, so each can be freed without regard to the other.
    if (length) {
        ZV_FREE(executeText);
        executeText = ZV_STRDUP(command);
        executeSource = "zvconfig.sys";
    }
    ZV_FREE(text);
    return CONFIG_ACCEPTED;
}

int configShell(ConfigStatement& s)
{
    const char* p = s.cursor;
    if (configWord(p, "DEFAULT")) {
        p = nextConfigToken(p);
        if (configWord(p, "CLIENT"))
            shellDefaultClient = 1;
        else if (configWord(p, "SERVER"))
            shellDefaultClient = 0;
    } else if (configWord(p, "LIMIT")) {
        p = skipBlanks(nextConfigToken(p));
        bool negative = *p == '-';
        int32_t n;
        // The number is parsed without its sign, which is put back afterwards: "LIMIT -5" parses 5
        // and stores -5.
        if (!parseNumberToken(p + (negative ? 1 : 0), &n))
            return CONFIG_FAILED;
        shellLimit = negative ? -n : n;
    }
    return CONFIG_ACCEPTED;
}

// The name comes from the upper-case copy, while the value is the rest of the line as written and
// keeps its letter case.
int configSetEnv(ConfigStatement& s)
{
    char name[CONFIG_LINE_LIMIT + 1];
    char* end = copyConfigToken(s.cursor, name);
    const char* value = s.written(skipBlanks(end));
    return setEnvValue(name, value) == 0 ? CONFIG_ACCEPTED : CONFIG_FAILED;
}

// Limits of the values setBuiltinSubstitutions keeps.
static void keepValue(const char* name, char* out, int limit)
{
    // The buffer must hold limit + 1 bytes. A longer value is cut to limit characters.
    snprintf(out, limit + 1, "%s", lookupSubstitution(substitutionList, name));
}

// The values to keep live in the list itself, so they are copied out before it is cleared and set
// again afterwards.
int setBuiltinSubstitutions()
{
    char wsid[8], session[16], spoolPath[100], remoteSpoolPath[100], console[24];
    keepValue("[WSID]", wsid, 7);
    keepValue("[SESSION]", session, 15);
    keepValue("[SPOOLPATH]", spoolPath, 99);
    keepValue("[REMOTESPOOLPATH]", remoteSpoolPath, 99);
    keepValue("CON:", console, 23);
    clearSubstitutionList(substitutionList);
    // With no spool path in the list there is nothing to carry over for the spool entries, so they
    // and the console name start from their defaults.
    if (!spoolPath[0]) {
        snprintf(console, sizeof console, "%s", fieldsconfig.consoleName);
        snprintf(spoolPath, sizeof spoolPath, ".");
        snprintf(remoteSpoolPath, sizeof remoteSpoolPath, "@:.");
    }
    setSubstitution(substitutionList, "[SPOOLPATH]", spoolPath);
    setSubstitution(substitutionList, "[REMOTESPOOLPATH]", remoteSpoolPath);
    if (console[0])
        setSubstitution(substitutionList, "CON:", console);
    if (wsid[0])
        setSubstitution(substitutionList, "[WSID]", wsid);
    if (session[0])
        setSubstitution(substitutionList, "[SESSION]", session);
    return 0;
}

int configSubstitute(ConfigStatement& s)
{
    // CLEAR must be the whole rest of the line to empty the list. As the value after a name, in
    // any letter case, it removes just that name.
    if (strcmp(s.cursor, "CLEAR") == 0) {
        setBuiltinSubstitutions();
        return CONFIG_ACCEPTED;
    }
    if (static_cast<unsigned char>(*s.cursor) <= ' ' || *s.cursor == ',')
        return CONFIG_FAILED;
    char name[1025], value[1025];
    const char* p = s.cursor;
    if (parseQuotedValue(&p, name, 1024) != 0)
        return CONFIG_FAILED;
    // The name is matched in upper case, but the value is read from the line as written. This
    // works because p, moved on by the first parse, marks the same place in both.
    const char* v = s.written(skipBlanksAndComma(p));
    if (parseQuotedValue(&v, value, 1024) != 0)
        return CONFIG_FAILED;
    if (strcasecmp(value, "CLEAR") == 0) {
        removeSubstitution(substitutionList, name);
        return CONFIG_ACCEPTED;
    }
    return setSubstitution(substitutionList, name, value) == 0 ? CONFIG_ACCEPTED : CONFIG_FAILED;
}

int configLoginName(ConfigStatement& s)
{
    // A login name that is already set wins over the statement.
    if (fieldsconfig.loginName[0])
        return CONFIG_ACCEPTED;
    char* name = lowerCaseCopy(s.written(s.cursor));
    if (!name)
        return CONFIG_FAILED;
    // The field holds 63 characters and its NUL: a longer name is refused, never cut.
    bool fits = strlen(name) < sizeof fieldsconfig.loginName;
    if (fits)
        memcpy(fieldsconfig.loginName, name, strlen(name) + 1);
    ZV_FREE(name);
    return fits ? CONFIG_ACCEPTED : CONFIG_FAILED;
}

int configLogging(ConfigStatement& s)
{
    char level[CONFIG_LINE_LIMIT + 1];
    char* levelEnd = copyConfigToken(s.cursor, level);
    // The level is a number as "%i" reads it (decimal, "0x" hexadecimal,
    // a leading 0 octal), all of the token: another word is a bad value.
    char* numberEnd = level;
    // Only the place where the number ends matters here. The level is passed on as text once the
    // log file has been accepted, so a failed statement leaves the level as it was.
    strtol(level, &numberEnd, 0);
    if (numberEnd == level || *numberEnd)
        return CONFIG_FAILED;
    char* nameStart = skipBlanksAndComma(levelEnd);
    char name[512];
    int used;
    if (splitQuoted(s.written(nameStart), &used, name, sizeof name) != 0)
        return CONFIG_FAILED;
    if (!name[0] || setLogFile(name) == -1) {
        remoteConfigMessage(&consoleUfcb, s.line, 0);
        return CONFIG_REPORTED;
    }
    setLogLevelText(level);
    if (configWordNoCase(skipBlanksAndComma(nameStart + used), "UNATTENDED"))
        unattendedMode = 1;
    return CONFIG_ACCEPTED;
}

// Changes the text so that a number parse afterwards sees only n. "12+3" becomes "12" and gives 3;
// "12+", "12+X" and "12+1000" give 1; "5CLEAR" becomes "5 LEAR" and gives -1.
int parseWsidIncrement(char* text)
{
    char* p = skipBlanks(text);
    if (*p < '0' || *p > '9')
        return 0;
    while (*p >= '0' && *p <= '9')
        p++;
    if (*p == '+') {
        *p = 0;
        const char* m = p + 1;
        if (static_cast<unsigned char>(*m) <= ' ')
            return 1;
        int32_t n;
        if (!parseNumberToken(m, &n) || n > 999)
            return 1;
        return n;
    }
    if (strcmp(p, "CLEAR") == 0) {
        *p = ' ';
        return -1;
    }
    return 0;
}

int configWsidStatement(ConfigStatement& s)
{
    // A workstation id from the command line wins, and the statement is then accepted unread.
    if (commandLineWsid >= 0)
        return CONFIG_ACCEPTED;
    // This must come before the number is parsed, because it cuts the "+m" or CLEAR off the text.
    // "12+3" leaves wsidIncrement 3 and configWsid 12.
    wsidIncrement = parseWsidIncrement(s.cursor);
    int32_t n;
    if (!parseNumberToken(s.cursor, &n) || n > 999) {
        // A refused id must not leave its increment behind. configWsid keeps its earlier value.
        wsidIncrement = 0;
        return CONFIG_FAILED;
    }
    configWsid = n;
    return CONFIG_ACCEPTED;
}

int configWsidSession(ConfigStatement&)
{
    wsidPerSession = 1;
    return CONFIG_ACCEPTED;
}

int configWsidUnique(ConfigStatement&)
{
    wsidUnique = 1;
    fieldsconfig.sessionID = 1;
    return CONFIG_ACCEPTED;
}
