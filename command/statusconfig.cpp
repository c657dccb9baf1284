// statusconfig.cpp - STATUS CONFIG: one or more lines per configuration
// statement in a fixed order, every OPTION with its description, then the
// rest, each read from where the configuration keeps it.
#include <cstdio>
#include <cstring>
#include <string>

#include "command/cmdmode.h"
#include "command/status.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/logger.h"
#include "core/scanning.h"
#include "core/utils.h"
#include "interp/config.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"
#include "link/statusline.h"

// Writes the current configuration as lines of text, each sent through statusPrintf, statusOutput
// or statusAttributeLines, which return non-zero when the listing is to stop. statusConfig runs
// three parts in order: the statements before OPTION, the OPTION table, and the statements after
// it. Each part passes a stop up as a non-zero result, so nothing more is written once the user
// ends the listing. The values come from fieldsconfig and from settings kept by other modules,
// which this code only reads. Small helpers turn stored codes into the words shown.
const char* styleCaseText(uint8_t style)
{
    switch (style) {
    case STYLE_CLEAR: return "CLEAR";
    case STYLE_LOWER: return "LOWER";
    case STYLE_MIXED: return "MIXED";
    case STYLE_UPPER: return "UPPER";
    default: break;
    }
    // Reached only when style is none of the four STYLE_ values. No text is returned for such a
    // value, so callers must pass one of the four.
    zvassert("bad style case", "statusconfig", __LINE__);
}

// The OPTION lines in their order; OPTION 13 and 33 show numbers.
static const struct {
    // The numbers have gaps (3, 6, 8 to 10, 12 and 20 are absent), so each entry carries its own
    // number and it can't be derived from the position. An option without an entry gets no line
    // here.
    int number;
    // Printed as a %s argument and not as a format, so a percent sign in a description would come
    // out as it stands.
    const char* text;
} optionLines[] = {
    {1, "FORM statement default count"},
    {2, "process keyboard values in control character range"},
    {4, "display output records to recl when EOL=NONE"},
    {5, "default to ISAM indexes"},
    {7, "use old syntax checking for IF statements"},
    {11, "don't clear unreferenced variables"},
    {13, "terminal scan milliseconds"},
    {14, "allow duplicate locks on the same record"},
    {15, "suppress indentation of comment continuation"},
    {16, "don't display program name during load"},
    {17, "display 4000 error messages in status line"},
    {18, "don't use century unless it is specified in date format"},
    {19, "SCO year 2000 fix - only needed for older SCO versions"},
    {21, "make DATE$(0) yield 12/31/1899"},
    {22, "use BTREE2 as the default BTREE type"},
    {23, "prevent data conversion errors from moving file position"},
    {24, "disable X attribute during select"},
    {25, "make FILE$(0) be CON: if in windows"},
    {26, "suppress creation of .BAK files"},
    {27, "ignore invalid year 2000 key data (error 4120)"},
    {28, "force all CONFIG PRINTER statements to specify a printer"},
    {29, "save programs as .QK files"},
    {30, "server side printing for client-server"},
    {31, "treat WIN:/ as direct printing"},
    {32, "prevent printing error 6245 unsupported escape sequence"},
    {33, "locking position for large file support"},
    {34, "Ctrl-P uses default printer not printer select"},
    {35, "Client-Server kill server process if keep-alive fails"},
    {36, "enable cursor during INPUT SELECT"},
    {37, "right arrow generates down arrow FKEY"},
    {38, "reduced error checking for fields specifications"},
    {39, "suppress colon right alignment for labels"},
    {40, "change default hot field type from hot text to buttons"},
    {41, "ignore GUI CONTROLS when GUIMODE is off"},
    {42, "don't map drives when UNC paths are used for shell calls"},
    {43, "INPUT SELECT changes fields before returning control"},
    {44, "treat mouse wheel movements as up/down arrow keys"},
    {45, "allow old style 'window on a field' syntax."},
    {46, "treat numpad +,- as +,- instead of field plus"},
    {47, "allow OPEN statements to use PRINTER="},
    {48, "make ENTER key set FKEY to 0 even with an FKEY specification"},
    {49, "use relative path for spool file"},
    {50, "suppress theme usage for text controls"},
    {51, "recover deleted records for all files"},
    {52, "allow floating second click"},
    {53, "allow mouse positioning inside a field"},
    {54, "exit at command prompt"},
    {55, "make NWP align fixed width characters individually"},
};

// Walks optionLines in table order and asks configOptionState for each number, so a new option
// needs only a table entry, unless it shows a number and not ON or OFF.
static int statusOptions(int unit, int handle)
{
    if (statusOutput(unit, handle, "The following option descriptions are for the ON state.\n"))
        return 1;
    for (const auto& line : optionLines) {
        int state = configOptionState(line.number);
        // A state of 50 for option 13 gives "OPTION 13 is 50 - terminal scan milliseconds"; as an
        // on/off word the value itself would be lost. The other options go through onOffText.
        int stop = line.number == 13 || line.number == 33
                       ? statusPrintf(unit, handle, "OPTION %d is %i - %s\n", line.number, state, line.text)
                       : statusPrintf(unit, handle, "OPTION %d is %s - %s\n", line.number, onOffText(state), line.text);
        if (stop)
            return 1;
    }
    return 0;
}

// Codes outside 1 to 3, 0 included, give UNKNOWN, so an unexpected mode still leaves a readable
// line and the listing goes on.
static const char* consoleText(int mode)
{
    switch (mode) {
    case 1: return "ON";
    case 2: return "OFF";
    case 3: return "OFF ALWAYS";
    default: return "UNKNOWN";
    }
}

// The code is signed: -1 is lower case, 0 mixed and 1 upper, so it must not be passed through an
// unsigned type on the way here.
static const char* fileNamesText(int fileCase)
{
    switch (fileCase) {
    case -1: return "LOWER_CASE";
    case 0: return "MIXED_CASE";
    case 1: return "UPPER_CASE";
    default: return "UNKNOWN";
    }
}

static const char* linedrawText(int style)
{
    static const char* const names[5] = {"OFF", "RAISED", "SUNKEN", "THINSUNK", "THINRAISED"};
    // The range is checked before the array is indexed: 2 gives SUNKEN, while -1 or 5 falls back
    // to OFF, the same word as 0. A new style needs both a name and a higher limit.
    return style >= 0 && style <= 4 ? names[style] : "OFF";
}

// A setting's text, or what the listing says when the statement gave none
// or an empty one.
static const char* definedOr(const char* text, const char* notDefined)
{
    // The null test has to come first, as the second test reads the first character. The result is
    // one of the two pointers passed in, not a copy, so it lives as long as that argument does.
    return text && *text ? text : notDefined;
}

// The first half of the listing: the statements before OPTION.
static int statusConfigFirst(int unit, int handle)
{
    const FieldsConfig& f = fieldsconfig;
    // The operands of || run from left to right and end at the first non-zero result, so their
    // order is the order of the lines, and a stop skips the rest. BASEYEAR joins two numbers
    // padded to two digits: century 19 and year 5 print as 1905.
    if (statusPrintf(unit, handle, "3D_FIELDS %s, 3D_FIELDS UNDR_%s\n", yesNoText(f.fields3d),
                     yesNoText(f.fields3dUnderline)) ||
        statusPrintf(unit, handle, "APPLICATION_NAME %s\n", definedOr(getApplicationName(), "IS NOT DEFINED")) ||
        statusPrintf(unit, handle, "BASEYEAR %02d%02d\n", static_cast<int>(baseCentury), static_cast<int>(baseYear)) ||
        statusPrintf(unit, handle, "BREAK %i, %i\n", static_cast<int>(breakInterval),
                     static_cast<int>(f.secondBreakValue)))
        return 1;
    // The conditional picks which call is made, and the if tests that call's result. Any letter
    // other than O is shown as it is, with the source-first text.
    if (chainDefault == 'O' ? statusOutput(unit, handle, "CHAINDFLT O - Look for object files first.\n")
                            : statusPrintf(unit, handle, "CHAINDFLT %c - Look for object files with source first.\n",
                                           chainDefault))
        return 1;
    // The mask keeps the low 16 bits, so the shape takes exactly four hex digits: 0x607 prints as
    // 0607.
    if (statusPrintf(unit, handle, "COLLATE %s\n", collateAlternate ? "ALTERNATE" : "NATIVE") ||
        statusPrintf(unit, handle, "CONSOLE %s\n", consoleText(f.consoleMode)) ||
        statusPrintf(unit, handle, "CURSOR %04X\n", static_cast<unsigned>(f.cursorShape & 0xFFFF)))
        return 1;
    char line[600];
    // Built before the switch because the cases share it as the start of their line; for case 1 it
    // is the prefix given to statusAttributeLines.
    snprintf(line, sizeof line, "DATAHILITE %s", onOffText(f.dataHilite));
    int stop = 0;
    // A value outside 0 to 3 writes no DATAHILITE line and leaves stop at 0, so the listing goes
    // on with DECIMAL.
    switch (f.dataHilite) {
    case 0: stop = statusPrintf(unit, handle, "%s\n", line); break;
    case 1: stop = statusAttributeLines(unit, handle, line, f.dataHiliteAttribute); break;
    case 2: stop = statusPrintf(unit, handle, "%s - using windows selected colors\n", line); break;
    case 3: stop = statusPrintf(unit, handle, "%s - using inverse colors\n", line); break;
    default: break;
    }
    if (stop || statusPrintf(unit, handle, "DECIMAL %s\n", f.decimalRequired ? "REQUIRED" : "ASSUMED") ||
        statusPrintf(unit, handle, "DIMONLY is %s\n", onOffText(dimOnly)))
        return 1;
    // The commas belong to the optional parts, so an unset flag leaves no stray comma. With both
    // flags set the line ends in ", NOWAIT, REMOVE".
    if (statusPrintf(unit, handle, "EDITOR %s%s%s\n", definedOr(editorCommand, "IS NOT DEFINED"),
                     editorNoWait ? ", NOWAIT" : "", editorRemove ? ", REMOVE" : ""))
        return 1;
    // Null and empty text both count as not set. The source is replaced by "" when null, because a
    // null pointer must not reach %s.
    if (executeText && *executeText
            ? statusPrintf(unit, handle, "EXECUTE %s\nEXECUTE came from %s\n", executeText,
                           executeSource ? executeSource : "")
            : statusOutput(unit, handle, "EXECUTE WAS NOT SET\n"))
        return 1;
    char border[9];
    // Eight border characters are copied and a zero is added, since %s needs an end that the eight
    // bytes alone don't promise. The shadow setting is read separately, from index 9 of the same
    // array.
    memcpy(border, f.fieldHelpBorder, 8);
    border[8] = 0;
    if (statusPrintf(unit, handle, "FIELDBREAK MIN_SPACES %i, UNDERSCORE %s\n", f.fieldBreakMinSpaces,
                     onOffText(f.fieldBreakUnderscore)) ||
        statusAttributeLines(unit, handle, "FIELDHELP N=", f.fieldHelpAttribute) ||
        statusAttributeLines(unit, handle, "FIELDHELP BORDER=", f.fieldHelpBorderAttribute) ||
        statusPrintf(unit, handle, "FIELDHELP border %s, border shadow is %s\n", border,
                     onOffText(f.fieldHelpBorder[9])) ||
        statusPrintf(unit, handle, "FILENAMES %s\n", fileNamesText(fileNameCase)) ||
        statusPrintf(unit, handle, "FORCE VISIBILITY %s\n", onOffText(f.forceVisibility)) ||
        statusPrintf(unit, handle, "GRAPHIC_LINEDRAW %s\n", linedrawText(f.graphicLinedraw)) ||
        statusPrintf(unit, handle, "GUI %s\n", onOffText(f.guiFlags & GUI_ON)) ||
        statusPrintf(unit, handle, "GUI VAVA - use VAVA as console is %s.\n", onOffText(f.guiFlags & GUI_DLL_CONSOLE)) ||
        statusPrintf(unit, handle, "GUI SUPPRESS - ignore VAVA syntax is %s.\n", onOffText(f.guiFlags & GUI_SUPPRESS)))
        return 1;
    if (helpDefault) {
        // The text starts after a two-byte prefix and is printed by its length, so it needs no
        // closing zero. A negative length is raised to 0, because printf ignores a negative
        // precision and would read on to the next zero byte.
        int length = countedLength(helpDefault);
        if (statusPrintf(unit, handle, "HELPDFLT is %.*s", length > 0 ? length : 0,
                         reinterpret_cast<const char*>(helpDefault) + 2))
            return 1;
    } else if (statusOutput(unit, handle, "HELPDFLT is not defined")) {
        return 1;
    }
    // Both HELPDFLT branches leave their line open; without this newline the INSERT line would run
    // on behind it.
    if (statusOutput(unit, handle, "\n"))
        return 1;
    // Only mode 3 shows insertMinLength. A mode outside 0 to 3 ends in the assertion, so a new
    // mode needs a case here.
    switch (f.insertMode) {
    case 0: stop = statusOutput(unit, handle, "INSERT not defined - default to datahilite setting\n"); break;
    case 1: stop = statusOutput(unit, handle, "INSERT OFF\n"); break;
    case 2: stop = statusOutput(unit, handle, "INSERT ON\n"); break;
    case 3: stop = statusPrintf(unit, handle, "INSERT MIN_LENGTH %i\n", static_cast<int>(f.insertMinLength)); break;
    default: zvassert("unkown insert mode", "statusconfig", __LINE__);
    }
    if (stop)
        return 1;
    if (isLogFileOpen() ? statusPrintf(unit, handle, "LOGGING %s, %s\n", getLogLevelText(), getLogFileName())
                        : statusOutput(unit, handle, "LOGGING is off\n"))
        return 1;
    // The || chain yields just 0 or 1, whatever non-zero value a call returned.
    return statusPrintf(unit, handle, "LOGIN_NAME %s\n", f.loginName) ||
           statusPrintf(unit, handle, "MAX_SORT_MEMORY %i MB\n", static_cast<int>(maxSortMemory)) ||
           statusPrintf(unit, handle, "MAXRECALL %i\n", static_cast<int>(maxRecall)) ||
           statusPrintf(unit, handle, "PXLPATH %s\n", definedOr(pxlPath, "NOT DEFINED"));
}

// The statements after OPTION.
static int statusConfigRest(int unit, int handle)
{
    const FieldsConfig& f = fieldsconfig;
    int32_t requested = 0, increment = 0;
    // Fetches the source text and, through the pointers, the requested number and the increment;
    // all three are used by the WSID lines at the end.
    const char* source = getWsidSource(&requested, &increment);
    if (statusPrintf(unit, handle, "OPTIONS 98 and 99 check for NULL records is %s\n", onOffText(nullRecordCheck)) ||
        statusPrintf(unit, handle, "PAGEOFLOW %i\n", static_cast<int>(pageOverflowLines)) ||
        statusPrintf(unit, handle, "PICTURE %s\n", f.pictureCache ? "CACHE_ON" : "CACHE_OFF") ||
        statusPrintf(unit, handle, "PRINTDIR %s\n", definedOr(printDirectory, "IS NOT SPECIFIED")))
        return 1;
    // With no flag set the whole line is skipped. Each word brings its own leading space, so GUI
    // and REPLACE together give "PRINTSCREEN GUI REPLACE".
    if (printScreenFlags &&
        statusPrintf(unit, handle, "PRINTSCREEN%s%s%s\n", (printScreenFlags & PRINTSCREEN_GUI) ? " GUI" : "",
                     (printScreenFlags & PRINTSCREEN_NEWPAGE) ? " NEWPAGE" : "",
                     (printScreenFlags & PRINTSCREEN_REPLACE) ? " REPLACE" : ""))
        return 1;
    // The open text gets a line of its own, even after a flags line. Without it, "all defaults"
    // appears only if no flag is set either; with flags alone the expression is 0 and nothing more
    // is written.
    if (printScreenOpen[0] ? statusPrintf(unit, handle, "PRINTSCREEN %s\n", printScreenOpen)
                           : !printScreenFlags && statusOutput(unit, handle, "PRINTSCREEN all defaults\n"))
        return 1;
    if (statusPrintf(unit, handle, "RD %i\n", static_cast<int>(f.rd)) ||
        statusPrintf(unit, handle, "S23DRIVES %s\n", s23Drives) ||
        statusPrintf(unit, handle, "S36MODE is %s\n", onOffText(f.s36Mode)))
        return 1;
    // Only null counts as not specified here, so an empty text is shown as a pair of quotes,
    // unlike the settings that go through definedOr.
    if (openDefaultText ? statusPrintf(unit, handle, "SCREEN OPENDFLT \"%s\"\n", openDefaultText)
                        : statusOutput(unit, handle, "SCREEN OPENDFLT NOT SPECIFIED\n"))
        return 1;
    // The entries refer to the attributes inside fieldsconfig and don't copy them. Their order is
    // the order of the SCREEN lines.
    const struct {
        const char* prefix;
        const Attribute& attribute;
    } screens[] = {
        {"SCREEN N", f.screenN}, {"SCREEN U", f.screenU}, {"SCREEN H", f.screenH}, {"SCREEN R", f.screenR},
        {"SCREEN B", f.screenB}, {"SCREEN I", f.screenI}, {"SCREEN C", f.screenC}, {"SCREEN S", f.screenS},
    };
    for (const auto& screen : screens)
        if (statusAttributeLines(unit, handle, screen.prefix, screen.attribute))
            return 1;
    const StatusLineSettings& statusLine = statusLineSettings();
    const char* statusText = onOffText(statusLine.mode);
    // The plain on/off word is replaced only when the mode is 0 and the text at the last field
    // index isn't empty.
    if (statusLine.mode == 0 && statusLine.texts[STATUS_FIELD_COUNT - 1][0])
        statusText = "OFF WITH MESSAGE";
    // NOT SET stands unless indenting is on; a step of 4 and comment column of 40 then give "4,
    // 40". Two 32-bit numbers with the separator fit easily in 40 bytes.
    char indent[40] = "NOT SET";
    if (styleSettings.indentOn)
        snprintf(indent, sizeof indent, "%i, %i", styleSettings.indentStep, styleSettings.commentColumn);
    // Some calls write two lines with one format, so a stop is noticed only after both. TYPEAHEAD
    // inverts its flag, which is stored as off. The assigned WSID comes from currentWsid and not
    // from the requested number, so the two can differ.
    return statusPrintf(unit, handle, "SHELL DEFAULT %s\nSHELL LIMIT %i\n", shellDefaultClient ? "CLIENT" : "SERVER",
                        static_cast<int>(shellLimit)) ||
           statusPrintf(unit, handle, "SPOOLCMD %s\n", definedOr(spoolCommand, "IS NOT DEFINED")) ||
           statusPrintf(unit, handle, "STATUSLINE ROWCOL %s\nSTATUSLINE %s\n", onOffText(f.statusLineRowCol),
                        statusText) ||
           statusPrintf(unit, handle, "STYLE INDENT %s\n", indent) ||
           statusPrintf(unit, handle, "STYLE COMMENT %s, LABELS %s, KEYWORDS %s, EXPRESSIONS %s\n",
                        styleCaseText(styleSettings.comments), styleCaseText(styleSettings.labels),
                        styleCaseText(styleSettings.keywords), styleCaseText(styleSettings.expressions)) ||
           statusPrintf(unit, handle, "TYPEAHEAD %s\n", onOffText(!f.typeaheadOff)) ||
           statusPrintf(unit, handle, "USERLEVEL %c\n", static_cast<char>(f.userLevel)) ||
           statusPrintf(unit, handle, "WSID requested %i by %s with increment %i.\nWSID assigned  %i\n",
                        static_cast<int>(requested), source, static_cast<int>(increment),
                        static_cast<int>(currentWsid())) ||
           statusPrintf(unit, handle, "WSID=SESSION is %s\n", onOffText(wsidPerSession)) ||
           statusPrintf(unit, handle, "WSID=UNIQUE is %s\n", onOffText(wsidUnique));
}

int statusConfig(int unit, int handle)
{
    // The || operators bind tighter than ?:, so the whole chain is tested and gives 1 for a stop
    // in any part. A stop in one part keeps the later ones from being called.
    return statusConfigFirst(unit, handle) || statusOptions(unit, handle) || statusConfigRest(unit, handle) ? 1 : 0;
}
