// config.h - the configuration reader and the handlers of its statements.
//
// The reader takes statements from the configuration file at start-up (and
// from the files it INCLUDEs), or one statement from the CONFIG command, and
// hands each to its handler by the statement's row and code
// (compiler/configstatements.h). A handler sees the statement through a
// cursor on the first non-blank character after the keyword in the
// upper-case copy of the line; where it needs the text as written it maps
// the cursor to the line. The settings the statements write live in core/config.h,
// link/fieldsconfig.h, interp/printers.h and the substitution list.
#pragma once

#include <cstdint>

enum { CONFIG_LINE_LIMIT = 800, CONFIG_MAX_FILES = 10 };

struct ConfigStatement {
    char* line;          // as written
    char* upper;         // the upper-case copy, cut where the line is
    char* cursor;        // into upper: the first non-blank after the keyword
    bool fromCommand;    // the statement came from the CONFIG command
    // The place in the line as written that p marks in the upper-case copy.
    char* written(const char* p) const { return line + (p - upper); }
};

// What a handler answers.
enum : int {
    CONFIG_ACCEPTED = 0,
    CONFIG_FAILED = 1,     // a statement error: the reader reports the line
    CONFIG_REPORTED = 2,   // an error the handler has reported itself
};
using ConfigHandler = int (*)(ConfigStatement& statement);

// Start-up mode (no program control block exists): text names the
// configuration file, or is empty for "zvconfig.sys" (else "qkconfig.sys")
// beside the executable. CONFIG-command mode: text is one statement. 0 when
// every line was accepted, 1 when one was reported as an error or the
// CONFIG-command statement was refused or failed.
int processConfigStatements(const char* text);
// Start-up: the substitution list reset to its built-in names, then the reader.
int processConfig(const char* fileName);
// As processConfig without any configuration file: the built-in
// substitutions and the default drive (C: is the current folder).
int processConfigWithoutFile();
// The INCLUDE file opener: a handle, or -1. Untranslated (start-up) names
// are the operating system's; translated ones go through the drive table.
int openConfigInclude(const char* name, bool translated);

// ---- shared scanning of the statements ------------------------------------------
// The first n characters of text equal word (n its length, or the count given).
bool configWord(const char* text, const char* word);
bool configWordN(const char* text, const char* word, int n);
bool configWordNoCase(const char* text, const char* word);
// Past the token at text (it ends at the first blank, control character or
// comma), then past blanks and at most one comma.
char* nextConfigToken(const char* text);
// The end of the token at text.
char* configTokenEnd(const char* text);
// Copies the token at text into out, which holds CONFIG_LINE_LIMIT + 1
// bytes, ended by a zero; answers the token's end in text.
char* copyConfigToken(const char* text, char* out);
// A lower-case copy of text without its trailing blanks (none when memory runs out).
char* lowerCaseCopy(const char* text);
// The folder of QKSERVER, WORKPATH, PXLPATH or PRINTDIR without its trailing
// blanks: a folder of the system as written, a name of the language in
// lower case (none when memory runs out).
char* configFolderCopy(const char* text);
// Puts copy in the place of the text *slot owns; a null copy (memory ran
// out) leaves the slot as it is and fails the statement.
int replaceConfigText(char** slot, char* copy);

// ---- the statement routines others call ------------------------------------------
// COLLATE ALTERNATE: digits weigh 176 to 185 and those values 48 to 57.
void setAlternateCollating();
// The substitution list emptied down to its built-in names. 0.
int setBuiltinSubstitutions();
// The "+m" increment of a workstation id "n+m" (the text is cut at the "+");
// 0 when none, -1 for "nCLEAR".
int parseWsidIncrement(char* text);
// A printer value (hex pairs and quoted texts with escapes) into out as a
// counted text of at most limit bytes. 0 or -1.
int parsePrinterValue(const char* text, uint8_t* out, int limit);
// A STYLE case word into *out ('C', 'L', 'M', or upperCode for UPPER): 0,
// else non-zero.
int parseStyleWord(const char* text, uint8_t* out, uint8_t upperCode);

// Handlers by subject: screen, field and window statements.
int config3dFields(ConfigStatement& s);
int configApplicationName(ConfigStatement& s);
int configAttribute(ConfigStatement& s);
int configColor(ConfigStatement& s);
int configConsole(ConfigStatement& s);
int configCursor(ConfigStatement& s);
int configDataHilite(ConfigStatement& s);
int configFieldBreak(ConfigStatement& s);
int configFieldHelp(ConfigStatement& s);
int configFont(ConfigStatement& s);
int configForce(ConfigStatement& s);
int configGraphicLinedraw(ConfigStatement& s);
int configGui(ConfigStatement& s);
int configInsert(ConfigStatement& s);
int configKeyboard(ConfigStatement& s);
int configMinFontSize(ConfigStatement& s);
int configPicture(ConfigStatement& s);
int configScreen(ConfigStatement& s);
int configStatusLine(ConfigStatement& s);
int configTypeahead(ConfigStatement& s);
// Files, paths, drives, workstation and environment.
int configDrive(ConfigStatement& s);
int configS23Drives(ConfigStatement& s);
int configFileNames(ConfigStatement& s);
int configCollate(ConfigStatement& s);
int configWorkPath(ConfigStatement& s);
int configQkServer(ConfigStatement& s);
int configPxlPath(ConfigStatement& s);
int configClientCurrentDir(ConfigStatement& s);
int configBtreeVerify(ConfigStatement& s);
int configHelpDefault(ConfigStatement& s);
int configEditor(ConfigStatement& s);
int configExecute(ConfigStatement& s);
int configShell(ConfigStatement& s);
int configSetEnv(ConfigStatement& s);
int configSubstitute(ConfigStatement& s);
int configLoginName(ConfigStatement& s);
int configLogging(ConfigStatement& s);
int configWsidStatement(ConfigStatement& s);
int configWsidSession(ConfigStatement& s);
int configWsidUnique(ConfigStatement& s);
// Printers and spooling.
int configPrinter(ConfigStatement& s);
int configPrintScreen(ConfigStatement& s);
int configPrintDir(ConfigStatement& s);
int configSpoolCmd(ConfigStatement& s);
int configSpoolPath(ConfigStatement& s);
int configPageOverflow(ConfigStatement& s);
// OPTION, stacks and run-time settings.
int configOption(ConfigStatement& s);
int configWorkStack(ConfigStatement& s);
int configFlowStack(ConfigStatement& s);
int configRpnStack(ConfigStatement& s);
int configForStack(ConfigStatement& s);
int configBreak(ConfigStatement& s);
int configRd(ConfigStatement& s);
int configDecimal(ConfigStatement& s);
int configBaseYear(ConfigStatement& s);
int configUserLevel(ConfigStatement& s);
int configS36Mode(ConfigStatement& s);
int configDimOnly(ConfigStatement& s);
int configChainDefault(ConfigStatement& s);
int configMaxRecall(ConfigStatement& s);
int configMaxSortMemory(ConfigStatement& s);
int configStyle(ConfigStatement& s);

// The state STATUS CONFIG shows of OPTION n: 1 when the OPTION is in force,
// else 0; OPTION 13 the scan interval, OPTION 33 the lock position (30, 31,
// 32 or 64, 0 none).
int configOptionState(int n);
