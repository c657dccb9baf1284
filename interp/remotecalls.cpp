// remotecalls.cpp - the program side's end of the remote calls: the
// statements that hand their operands to link's stubs, and the handlers of
// the actions the screen side sends the program side.
#include "interp/remotecalls.h"

#include <cstring>
#include <string>
#include <vector>

#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "files/ufcb.h"
#include "interp/conditions.h"
#include "interp/printers.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/remoteactions.h"

// ---- FIELDS and menus ----------------------------------------------------------

// An operand stack word as the remote calls take it: a word below 256 is a
// code (a group's size), any other the address of a dictionary entry.
static Operand callOperand(RpnWord word)
{
    if (isImmediateArgument(word))
        return Operand::codeOf(static_cast<uint8_t>(word));
    return Operand::variableOf(reinterpret_cast<dictEntry*>(word));
}

// The operand of the current level at index (from its base).
static Operand stackOperand(int index)
{
    RpnWord word;
    memcpy(&word, rpnStack.base + static_cast<size_t>(index) * sizeof(RpnWord), sizeof(word));
    return callOperand(word);
}

int fieldsStatement(ufcb* unit, int flags, const FieldsValues& values, int waitSeconds)
{
    programinputstate.soflowTarget = t.curpcb ? t.curpcb->onTable[ON_SLOT_SOFLOW] : TARGET_SYSTEM;
    programinputstate.fieldError = 0;
    programinputstate.fkey = -1;
    std::vector<Operand> operands;
    const int depth = rpnStack.base ? rpnDepth() : 0;
    for (int i = 0; i < depth; i++)
        operands.push_back(stackOperand(i));
    int result = remoteFields(unit, flags, values, waitSeconds, operands.data(), depth);
    rpnStack.next = rpnStack.base;
    if (programinputstate.fieldError)
        takeErrorPosition();
    if (programinputstate.fkey != -1)
        lastFunctionKey = programinputstate.fkey;
    return result;
}

int menuDefineStatement()
{
    if (!rpnStack.base || rpnDepth() != 3)
        return ERR_MENU_OPERANDS;
    dictEntry* const arrays[3] = {stackOperand(0).variable(), stackOperand(1).variable(), stackOperand(2).variable()};
    rpnStack.next = rpnStack.base;
    return remoteMenuDefine(arrays);
}

int menuUpdateStatement(int kind)
{
    RpnWord word;
    if (!rpnStack.base || !popOperand(&word))
        return ERR_MENU_OPERANDS;
    return remoteMenuUpdate(callOperand(word).variable(), kind);
}

int menuReadStatement(int kind)
{
    RpnWord word;
    if (!rpnStack.base || !popOperand(&word))
        return ERR_MENU_OPERANDS;
    return remoteMenuRead(callOperand(word).variable(), kind, programIgnoresSoflow());
}

// ---- field help and error variable ------------------------------------------------

void showDefaultHelp()
{
    if (!helpDefault)
        return;
    // HELPDFLT holds the file, a comma and the topic; the viewer asks for
    // the topic, a comma and the file.
    const std::string setting(countedBytes(helpDefault), static_cast<size_t>(maxOf(0, countedLength(helpDefault))));
    const size_t comma = setting.find(',');
    if (comma == std::string::npos)
        return;
    const std::string request = setting.substr(comma + 1) + "," + setting.substr(0, comma);
    std::vector<uint8_t> counted(request.size() + 2);
    setCountedLength(counted.data(), static_cast<int16_t>(request.size()));
    memcpy(counted.data() + 2, request.data(), request.size());
    uint8_t answer[2 + 80] = {};
    setCountedLength(answer, 80);
    remoteShowHelp(&consoleUfcb, counted.data(), 0, answer);
}

static void fieldHelpCall(const RemoteCall& call)
{
    int32_t condition = ERR_KEY_HELP;
    const uint8_t* position = nullptr;
    int32_t target = errorPosition && t.curpcb ? findErrorExit(&condition, &position) : EXIT_SYSTEM_DEFAULT;
    // The system default shows the HELPDFLT help file's text, when one is
    // configured; no program target means nothing for the program to do.
    if (target == EXIT_SYSTEM_DEFAULT)
        showDefaultHelp();
    int answer = (target == EXIT_CONTINUE || target == EXIT_SYSTEM_DEFAULT) ? 0 : 1;
    CallFunctionRemote(FIELDHELPRET, IN_RESP, {inlineParam(answer)});
}

// Only an element inside a variable of the statement's operands can become
// the error variable; anything else leaves it unchanged.
static void errorVariable(const RemoteCall& call)
{
    int32_t argumentIndex = call.word(0);
    int32_t elementIndex = call.word(1);
    if (!t.curpcb || !rpnStack.base || !rpnStack.next)
        return;
    if (argumentIndex < 0 || argumentIndex >= rpnDepth())
        return;
    dictEntry* entry = stackOperand(argumentIndex).variable();
    if (!entry)
        return;
    uint8_t* data;
    int32_t elementSize, elementCount;
    dictEntryData(entry, &data, &elementSize, &elementCount);
    if (!data || elementIndex < 0 || elementIndex >= elementCount)
        return;
    t.curpcb->inputErrorVariable = reinterpret_cast<int16_t*>(data + static_cast<int64_t>(elementIndex) * elementSize);
}

// ---- screen print ------------------------------------------------------------------

static void printScreenCall(const RemoteCall& call)
{
    int32_t rows = call.word(0), columns = call.word(1);
    int64_t bytes = static_cast<int64_t>(rows) * columns;
    int result = rows > 0 && columns > 0 && bytes == call.length(2) ? printScreenLines(rows, columns, call.blob(2))
                                                                     : -1;
    CallFunctionRemote(PRINTSCREENRET, IN_RESP, {inlineParam(result)});
}

// ---- pictures --------------------------------------------------------------------------

static void pictureDataCall(const RemoteCall& call)
{
    replyPictureData(call.text(0));
}

// ---- installing them ---------------------------------------------------------------

static const RemoteHandlerEntry programHandlers[] = {
    {FIELDHELPCALL, fieldHelpCall},
    {ERRORVARIABLE, errorVariable},
    {PRINTSCREENCALL, printScreenCall},
    {GETPICTUREDATACALL, pictureDataCall},
};

void registerProgramActionHandlers()
{
    installRemoteHandlers(programHandlers);
    arrayResizer = redimVector;
}
