// remoteactions.cpp - the 153 remote actions: catalogue, dispatcher, the
// handlers of the screen, keyboard, fields, window, start-up and session
// actions, and the decoders of their replies.
//
// Handlers of requests run on the side the request went to; a handler that
// answers sends its reply last, because the reply waits in the one mailbox.
// Blob parameters point into the message: a handler copies what it keeps.
#include "link/remoteactions.h"

#include "gui/screenaction.h"

#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/errors.h"
#include "core/qkexit.h"
#include "core/startup.h"
#include "core/zvalloc.h"
#include "files/printerlist.h"
#include "files/ufcb.h"
#include "gui/choice.h"
#include "gui/fields.h"
#include "gui/keyboard.h"
#include "gui/menus.h"
#include "gui/messagebox.h"
#include "gui/screenservices.h"
#include "gui/screensettings.h"
#include "gui/screenside.h"
#include "interp/conditions.h"
#include "interp/run.h"
#include "link/debuglink.h"
#include "link/dllcalls.h"
#include "link/fieldsconfig.h"
#include "link/handles.h"
#include "link/remote.h"
#include "link/serialize.h"
#include "link/serialrecords.h"
#include "link/sessions.h"
#include "link/statusline.h"

RemoteHandlerObserver remoteHandlerObserver = nullptr;

uint8_t keyPendingFlags[2] = {0, 0};
uint8_t keyAnnounced = 0;
static char* clientPlatform = nullptr;

// The platform text this side reports to the other (its SERVER_PLATFORM).
static const char serverPlatform[] = "LINUX";

const char* serverPlatformText()
{
    return serverPlatform;
}

const char* clientPlatformText()
{
    return clientPlatform;
}

void freeClientPlatformText()
{
    ZV_FREE(clientPlatform);
    clientPlatform = nullptr;
}

// A unit as a reply parameter: its record, or an inline parameter for none.
struct UnitParam {
    uint8_t bytes[UNIT_RECORD_SIZE];
    int32_t length;
    explicit UnitParam(const ufcb* unit) { length = writeUnitRecord(unit, bytes); }
    RemoteArg arg() const { return blobParam(length, length ? bytes : nullptr); }
};

// ---- screen actions ------------------------------------------------------

static bool takesScreenData(int code)
{
    static const int codes[] = {225, 257, 305, 144, 241, 321, 353, 1536, 1568, 4096};
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

static void screenActionCall(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    int code = call.word(1);
    RowCol position;
    readPositionRecord(&position, call.blob(2), call.length(2));
    void* data = nullptr;
    int result;
    if (call.length(5) && (!takesScreenData(code) || !screenActionDataFromBlob(code, call.blob(5), call.length(5), &data))) {
        // Data this action cannot take is refused; the request still answers.
        result = ERR_SYSTEM;
    } else {
        Attribute attribute;
        Attribute* attributePtr = readAttributeRecord(&attribute, call.blob(7), call.length(7));
        result = screenAction(unitPtr, code, position, call.word(3), call.word(4), attributePtr,
                              static_cast<const char*>(data), call.word(6));
    }
    SerializeBuffer* text = (code == 257 && data) ? countedToBuffer(data) : ZV_NEW SerializeBuffer();
    UnitParam unitParam(unitPtr);
    CallFunctionRemote(SCREENACTIONRET, IN_RESP, {inlineParam(result), unitParam.arg(), blobParam(text->length, text->data)});
    ZV_DELETE(text);
    freeScreenActionData(data);
}

// The read-back text goes into the caller's counted buffer, whose length
// word holds its capacity; it never grows past it.
static void copyCountedReply(void* target, const uint8_t* blob, int32_t length, int32_t capacity)
{
    if (!target || length == 0)
        return;
    bool wellFormed;
    void* counted = blobToCounted(blob, length, &wellFormed);
    if (!counted)
        return;
    int16_t n = static_cast<int16_t>(minOf(countedLength(counted), maxOf(capacity, 0)));
    memcpy(target, &n, 2);
    memcpy(static_cast<uint8_t*>(target) + 2, countedBytes(counted), n);
    ZV_FREE(counted);
}

static void screenActionReply(const RemoteCall& call)
{
    *static_cast<int32_t*>(replyOutput(0)) = call.word(0);
    if (ufcb* unit = static_cast<ufcb*>(replyOutput(1)))
        readUnitRecord(unit, call.blob(1), call.length(1), false);
    void* data = replyOutput(2);
    if (data && call.length(2))
        copyCountedReply(data, call.blob(2), call.length(2), countedLength(data));
}

// ---- LINPUT ----------------------------------------------------------------

static void linputCall(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    readInputStateRecord(&Clientinputstate, call.blob(1), call.length(1));
    bool wellFormed;
    void* line = blobToCounted(call.blob(5), call.length(5), &wellFormed);
    int result = wellFormed ? linputWindow(unitPtr, call.word(2), call.word(3), call.word(4), line, call.word(6))
                            : ERR_SYSTEM;
    SerializeBuffer* lineBuffer = line ? countedToBuffer(line) : ZV_NEW SerializeBuffer();
    UnitParam unitParam(unitPtr);
    uint8_t state[INPUTSTATE_RECORD_SIZE];
    writeInputStateRecord(&Clientinputstate, state);
    CallFunctionRemote(LINPUTRET, IN_RESP, {inlineParam(result), unitParam.arg(), blobParam(sizeof(state), state),
                                            blobParam(lineBuffer->length, lineBuffer->data)});
    ZV_DELETE(lineBuffer);
    ZV_FREE(line);
}

static void linputReply(const RemoteCall& call)
{
    *static_cast<int32_t*>(replyOutput(0)) = call.word(0);
    if (ufcb* unit = static_cast<ufcb*>(replyOutput(1)))
        readUnitRecord(unit, call.blob(1), call.length(1), false);
    readInputStateRecord(&programinputstate, call.blob(2), call.length(2));
    copyCountedReply(replyOutput(3), call.blob(3), call.length(3), *static_cast<int32_t*>(replyOutput(4)));
}

// ---- keyboard --------------------------------------------------------------

static void keyboardCall(const RemoteCall& call)
{
    keyAnnounced = 0;
    int result = keyboardRoutine(call.word(0), call.word(1));
    CallFunctionRemote(KEYBOARDRET, IN_RESP, {inlineParam(result)});
}

static void keyAvailable(const RemoteCall& call)
{
    keyPendingFlags[0] = 1;
    keyPendingFlags[1] = 1;
}

static void injectKey(const RemoteCall& call)
{
    injectedKey = call.word(0);
}

// ---- FIELDS ----------------------------------------------------------------

static void fieldsCall(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    readInputStateRecord(&Clientinputstate, call.blob(3), call.length(3));
    dictEntry* values[3] = {nullptr, nullptr, nullptr};
    uintptr_t* arguments = nullptr;
    int32_t count = 0;
    int result = 0;
    for (int i = 0; i < 3 && !result; i++)
        result = readVariable(call.blob(4 + i), call.length(4 + i), &values[i]);
    if (!result)
        result = readArguments(call.blob(7), call.length(7), &arguments, &count);
    if (!result) {
        auto process = (unitPtr && unitPtr->ufdllScreen) ? dllScreenFields : processFields;
        result = process(unitPtr, call.word(1), values[0], values[1], values[2], call.word(2), arguments,
                         arguments + count);
    }
    SerializeBuffer* argumentBuffer = serializeArguments(arguments, count);
    for (dictEntry* value : values)
        releaseVariable(value);
    releaseArguments(arguments, count);
    UnitParam unitParam(unitPtr);
    uint8_t state[INPUTSTATE_RECORD_SIZE];
    writeInputStateRecord(&Clientinputstate, state);
    CallFunctionRemote(FIELDSRET, IN_RESP, {inlineParam(result), unitParam.arg(), blobParam(sizeof(state), state),
                                            blobParam(argumentBuffer->length, argumentBuffer->data)});
    ZV_DELETE(argumentBuffer);
}

// Outputs: result, unit, operand words, operand count.
static void fieldsReply(const RemoteCall& call)
{
    int32_t* result = static_cast<int32_t*>(replyOutput(0));
    *result = call.word(0);
    if (ufcb* unit = static_cast<ufcb*>(replyOutput(1)))
        readUnitRecord(unit, call.blob(1), call.length(1), false);
    readInputStateRecord(&programinputstate, call.blob(2), call.length(2));
    int error = writeBackArguments(call.blob(3), call.length(3), static_cast<const uintptr_t*>(replyOutput(2)),
                                   *static_cast<int32_t*>(replyOutput(3)));
    if (error && !*result)
        *result = error;
}

// ---- native DLL calls ------------------------------------------------------

static void dllFunctionCallHandler(const RemoteCall& call)
{
    uintptr_t* arguments = nullptr;
    int32_t count = 0;
    int32_t block[4] = {0, 0, 0, 0};
    readDllResultRecord(block, call.blob(1), call.length(1));
    int result = readArguments(call.blob(0), call.length(0), &arguments, &count);
    if (!result)
        result = dllFunctionCall(arguments, count, block, call.word(2));
    SerializeBuffer* argumentBuffer = serializeArguments(arguments, count);
    releaseArguments(arguments, count);
    uint8_t blockBytes[DLLRESULT_RECORD_SIZE];
    writeDllResultRecord(block, blockBytes);
    CallFunctionRemote(DLLFUNCTIONRET, IN_RESP, {inlineParam(result), blobParam(sizeof(blockBytes), blockBytes),
                                                 blobParam(argumentBuffer->length, argumentBuffer->data)});
    ZV_DELETE(argumentBuffer);
}

// Outputs: result, 16-byte result block, operand words, operand count.
static void dllFunctionReply(const RemoteCall& call)
{
    int32_t* result = static_cast<int32_t*>(replyOutput(0));
    *result = call.word(0);
    readDllResultRecord(static_cast<int32_t*>(replyOutput(1)), call.blob(1), call.length(1));
    int error = writeBackArguments(call.blob(2), call.length(2), static_cast<const uintptr_t*>(replyOutput(2)),
                                   *static_cast<int32_t*>(replyOutput(3)));
    if (error && !*result)
        *result = error;
}

// ---- status line, frame and console -----------------------------------------

static void statusLineSettings(const RemoteCall& call)
{
    StatusLineSettings settings;
    constructStatusLineSettings(&settings);
    if (readStatusLineRecord(&settings, call.blob(0), call.length(0)))
        applyStatusLineSettings(&settings);
}

static void statusLineField(const RemoteCall& call)
{
    Attribute attribute;
    setStatusLineField(call.word(0), readAttributeRecord(&attribute, call.blob(1), call.length(1)), call.text(2));
}

static void hideConsole(const RemoteCall&) { hideCommandConsole(); }
static void screenTitle(const RemoteCall& call) { setFrameTitle(call.text(0)); }
static void screenFreeze(const RemoteCall&) { hideFrameContent(); }
static void screenThaw(const RemoteCall&) { showFrameContent(); }
static void setCanClose(const RemoteCall& call) { setCanCloseMainWindow(call.word(0)); }

static void screenShutdown(const RemoteCall&)
{
    shutdownScreen();
    freeScreenObjectHandles();
}

static void programControl(const RemoteCall& call)
{
    if (call.word(0) == 0) {
        hideCommandConsole();
        focusMainScreen();
    }
}

static void writeTextBlock(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    showCommandLineText(unitPtr, call.text(1), call.length(1), call.word(2));
}

// ---- exit and version --------------------------------------------------------

static void exitRequest(const RemoteCall& call)
{
    int code = call.word(0);
    if (!(getCommandState() == 2 && code == 0))
        exitRuntime(code);
    remoteScreenAction(&consoleUfcb, 80, RowCol(), 0, 0, nullptr, 0);
    CallFunctionRemote(EXITREQUESTRET, IN_RESP, {});
}

static void versionCheck(const RemoteCall& call)
{
    const char* own = getReleaseText();
    const char* received = call.text(0) ? call.text(0) : "";
    if (strcmp(own, received) == 0)
        return;
    char text[600];
    snprintf(text, sizeof(text),
             "Versions do not match.  Please check correspondence between client \n  and server releases. "
             "Client %.200s, Server %.200s.\n Click OK to exit. ",
             own, received);
    fatalError(text, 99, false);
}

// ---- start-up dialog ---------------------------------------------------------

static void configMessageCall(const RemoteCall& call)
{
    ufcb unit;
    configMessage(readUnitRecord(&unit, call.blob(0), call.length(0), true), call.text(1));
}

static void configExitCall(const RemoteCall& call) { configExit(call.word(0)); }

static void configPrefixCall(const RemoteCall& call)
{
    ufcb unit;
    configPrefix(readUnitRecord(&unit, call.blob(0), call.length(0), true), call.text(1));
}

static void configPrintCall(const RemoteCall& call)
{
    ufcb unit;
    configPrint(readUnitRecord(&unit, call.blob(0), call.length(0), true), call.word(1), call.word(2), call.text(3));
}

static void configWaitCall(const RemoteCall& call)
{
    ufcb unit;
    configWait(readUnitRecord(&unit, call.blob(0), call.length(0), true), call.word(1));
    CallFunctionRemote(CONFIGWAITRET, IN_RESP, {});
}

// ---- units, message box, sessions ----------------------------------------------

static void getUnitCall(const RemoteCall& call)
{
    UnitParam unitParam(findUfcb(call.word(0)));
    CallFunctionRemote(GETUNITRET, IN_RESP, {unitParam.arg()});
}

static void getUnitReply(const RemoteCall& call)
{
    ufcb* unit = static_cast<ufcb*>(replyOutput(0));
    if (call.length(0) == 0) {
        unit->~ufcb();
        new (unit) ufcb();
        return;
    }
    readUnitRecord(unit, call.blob(0), call.length(0), false);
}

static void messageBoxCall(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    int answer = showErrorBox(unitPtr, call.text(1) ? call.text(1) : "", call.word(2));
    CallFunctionRemote(MESSAGEBOXRET, IN_RESP, {inlineParam(answer)});
}

static void sessionIdCall(const RemoteCall& call)
{
    int32_t firstWsid = -1;
    int count = countLiveSessions(call.word(0), &firstWsid);
    CallFunctionRemote(SESSIONIDRET, IN_RESP, {inlineParam(count), inlineParam(firstWsid),
                                               blobParam(SERIALIZE_STRING_LEN(serverPlatform), serverPlatform)});
}

// Outputs: count, first workstation id.
static void sessionIdReply(const RemoteCall& call)
{
    *static_cast<int32_t*>(replyOutput(0)) = call.word(0);
    *static_cast<int32_t*>(replyOutput(1)) = call.length(1) == 0 ? call.word(1) : -1;
    freeClientPlatformText();
    if (call.text(2))
        clientPlatform = ZV_STRDUP(call.text(2));
}

static void unusedIdCall(const RemoteCall& call)
{
    CallFunctionRemote(GETUNUSEDIDRET, IN_RESP, {inlineParam(firstUnusedSessionId(call.word(0)))});
}

// ---- field help and error variable (program side) ------------------------------

static void fieldHelpCall(const RemoteCall& call)
{
    int32_t condition = CONDITION_HELP;
    const uint8_t* position = nullptr;
    int32_t target = errorPosition && t.curpcb ? findErrorExit(&condition, &position) : EXIT_SYSTEM_DEFAULT;
    // The system default shows the HELPDFLT help file's text, when one is
    // configured; no program target means nothing for the program to do.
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
    int64_t operands = (rpnStack.next - rpnStack.base) / static_cast<int64_t>(sizeof(uintptr_t));
    if (argumentIndex < 0 || argumentIndex >= operands)
        return;
    uintptr_t word;
    memcpy(&word, rpnStack.base + argumentIndex * sizeof(uintptr_t), sizeof(word));
    if (isImmediateArgument(word))
        return;
    dictEntry* entry = reinterpret_cast<dictEntry*>(word);
    uint8_t* data;
    int32_t elementSize, elementCount;
    dictEntryData(entry, &data, &elementSize, &elementCount);
    if (!data || elementIndex < 0 || elementIndex >= elementCount)
        return;
    t.curpcb->inputErrorVariable = reinterpret_cast<int16_t*>(data + static_cast<int64_t>(elementIndex) * elementSize);
}

// ---- windows -------------------------------------------------------------------

static void openWindowCall(const RemoteCall& call)
{
    ufcb unit, parent;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    ufcb* parentPtr = readUnitRecord(&parent, call.blob(1), call.length(1), true);
    Attribute border;
    Attribute* borderPtr = readAttributeRecord(&border, call.blob(3), call.length(3));
    void* caption = nullptr;
    const char* texts[6];
    for (int i = 0; i < 6; i++)
        texts[i] = call.text(5 + i);
    if (screenActionDataFromBlob(1536, call.blob(4), call.length(4), &caption)) {
        screenAction(unitPtr, 1536, RowCol(), call.word(2), 0, borderPtr, static_cast<const char*>(caption), 0);
        openScreenWindow(unitPtr, parentPtr, static_cast<const char*>(caption), call.word(2), borderPtr, texts,
                         call.word(11));
    }
    freeScreenActionData(caption);
    UnitParam unitParam(unitPtr);
    CallFunctionRemote(OPENWINDOWRET, IN_RESP, {unitParam.arg()});
}

// The reply of OPENWINDOWCALL and OPENTERMINALCALL: the filled unit.
static void unitReply(const RemoteCall& call)
{
    if (ufcb* unit = static_cast<ufcb*>(replyOutput(0)))
        readUnitRecord(unit, call.blob(0), call.length(0), false);
}

static void openTerminalCall(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(9), call.length(9), true);
    int32_t values[8] = {call.word(0), call.word(1), call.word(2), call.word(3),
                         call.word(5), call.word(6), call.word(7), call.word(8)};
    openTerminal(unitPtr, values, call.text(4));
    UnitParam unitParam(unitPtr);
    CallFunctionRemote(OPENTERMINALRET, IN_RESP, {unitParam.arg()});
}

static void curTabCall(const RemoteCall& call)
{
    ufcb unit;
    int tab = tabWindowQuery(readUnitRecord(&unit, call.blob(0), call.length(0), true), call.word(1));
    CallFunctionRemote(CURTABRET, IN_RESP, {inlineParam(tab)});
}

static void dllOpenWindowCall(const RemoteCall& call)
{
    bool wellFormed;
    void* specification = blobToCounted(call.blob(1), call.length(1), &wellFormed);
    int result = wellFormed ? dllOpenWindow(call.word(0), specification) : ERR_SYSTEM;
    ZV_FREE(specification);
    CallFunctionRemote(DLLOPENWINDOWRET, IN_RESP, {inlineParam(result)});
}

// Every item of a choice list must be a text.
static void selectChoiceCall(const RemoteCall& call)
{
    // The unit record travels with the request; the dialog has no parent window.
    ufcb unit;
    readUnitRecord(&unit, call.blob(0), call.length(0), true);
    int choice = call.word(3);
    SerializeArray list(call.blob(2), call.length(2));
    int count = list.count();
    const char** choices = static_cast<const char**>(ZV_CALLOC(maxOf(count, 1), sizeof(char*)));
    bool valid = list.isValid() && choices;
    for (int i = 0; i < count && valid; i++) {
        SerializeObject* item = list.get(i);
        valid = item->length > 0 && item->data[item->length - 1] == 0;
        choices[i] = reinterpret_cast<const char*>(item->data);
    }
    if (valid && count > 0)
        choice = runSelectChoice(call.text(1), choices, count, choice);
    ZV_FREE(choices);
    CallFunctionRemote(SELECTCHOICERET, IN_RESP, {inlineParam(choice)});
}

// ---- menus ----------------------------------------------------------------------
//
// No menu bar is built yet: a definition or update is taken and answered 0,
// and a read finds no items.

static void menuReadCall(const RemoteCall&)
{
    SerializeArray items;
    SerializeBuffer* list = items.toBuffer();
    CallFunctionRemote(MENUREADRET, IN_RESP, {blobParam(list->length, list->data)});
    ZV_DELETE(list);
}

// Refills the string array read into: element i takes item i, the others
// become empty. An item longer than its element gives 4 unless the program
// ignores string overflow, where it is cut; items beyond the array's
// elements are not taken.
static void menuReadReply(const RemoteCall& call)
{
    int32_t* result = static_cast<int32_t*>(replyOutput(0));
    *result = 0;
    dictEntry* target = static_cast<dictEntry*>(replyOutput(1));
    SerializeArray items(call.blob(0), call.length(0));
    if (!items.isValid()) {
        *result = ERR_SYSTEM;
        return;
    }
    if (!target || !target->isString())
        return;
    uint8_t* data;
    int32_t size, count;
    dictEntryData(target, &data, &size, &count);
    int capacity = target->currentLength;
    for (int32_t i = 0; i < count; i++) {
        uint8_t* element = data + static_cast<int64_t>(i) * size;
        SerializeObject* item = i < items.count() ? items.get(i) : nullptr;
        int length = item ? item->length : 0;
        if (length > capacity) {
            if (!programIgnoresSoflow()) {
                *result = ERR_STRING_TOO_LONG;
                return;
            }
            length = capacity;
        }
        if (length)
            memcpy(element + 2, item->data, length);
        int16_t n = static_cast<int16_t>(length);
        memcpy(element, &n, 2);
    }
}

// A definition or update: the arrays are read, checked and released.
static void menuValuesCall(const RemoteCall& call, int values, int reply)
{
    int result = 0;
    for (int i = 0; i < values; i++) {
        dictEntry* value = nullptr;
        int error = readVariable(call.blob(i), call.length(i), &value);
        if (error && !result)
            result = error;
        releaseVariable(value);
    }
    CallFunctionRemote(reply, IN_RESP, {inlineParam(result)});
}

static void menuDefineCall(const RemoteCall& call) { menuValuesCall(call, 3, MENUDEFINERET); }
static void menuUpdateCall(const RemoteCall& call) { menuValuesCall(call, 1, MENUUPDATERET); }

// ---- settings records ----------------------------------------------------------

static void getFieldsConfigCall(const RemoteCall&)
{
    uint8_t record[FIELDSCONFIG_RECORD_SIZE];
    writeFieldsConfigRecord(&Clientfieldsconfig, record);
    CallFunctionRemote(GETFIELDSCONFIGRET, IN_RESP, {blobParam(sizeof(record), record)});
}

static void getFieldsConfigReply(const RemoteCall& call)
{
    if (!deserializeFieldsConfig(&fieldsconfig, call.blob(0), call.length(0)))
        zvassert("deserializeFieldsConfig(&fieldsconfig, data[0], lengths[0])", "remoteactions", __LINE__);
}

// The screen side keeps the fonts of its own attributes: their font-table
// references stay where they are while colours and flags change.
static void setFieldsConfigCall(const RemoteCall& call)
{
    FieldsConfig& config = Clientfieldsconfig;
    Attribute* attributes[] = {&config.screenH, &config.screenB, &config.screenU, &config.screenI,
                               &config.screenS, &config.screenR, &config.screenN, &config.screenC,
                               &config.fieldHelpAttribute, &config.fieldHelpBorderAttribute,
                               &config.dataHiliteAttribute};
    FontFlags fonts[11];
    for (int i = 0; i < 11; i++)
        fonts[i].copyFrom(attributes[i]->font);
    if (!deserializeFieldsConfig(&config, call.blob(0), call.length(0)))
        zvassert("deserializeFieldsConfig(&Clientfieldsconfig, data[0], lengths[0])", "remoteactions", __LINE__);
    for (int i = 0; i < 11; i++)
        attributes[i]->font.copyFrom(fonts[i]);
}

// ---- environment, menus, message box and printers (screen side) ----------------

// The longest ENV$ value the screen side answers.
#define ENV_VALUE_LIMIT 32767

// GETENVCALL: the value travels without its NUL. The room asked for is the
// requester's word, so it is kept within what a value can be.
static void getEnvCall(const RemoteCall& call)
{
    int32_t room = clampBetween(0, ENV_VALUE_LIMIT, call.word(1));
    char* buffer = static_cast<char*>(ZV_MALLOC(maxOf(room, 1)));
    int32_t length = buffer ? queryClientEnvValue(call.word(0), buffer, room) : -1;
    CallFunctionRemote(GETENVRET, IN_RESP, {inlineParam(length), blobParam(length > 0 ? length : 0, buffer)});
    ZV_FREE(buffer);
}

// Outputs: result, buffer, room. A text that is not as long as the result
// says, or longer than the room asked for, is a failure.
static void textReply(const RemoteCall& call)
{
    int32_t length = call.word(0);
    int32_t room = *static_cast<int32_t*>(replyOutput(2));
    bool fits = length > 0 && length <= room && call.length(1) == length;
    if (fits)
        memcpy(replyOutput(1), call.blob(1), length);
    *static_cast<int32_t*>(replyOutput(0)) = fits || length <= 0 ? length : -1;
}

static void setEnvValueCall(const RemoteCall& call)
{
    setClientEnvValue(call.word(0), call.text(1) ? call.text(1) : "");
}

static void menuGetOptionCall(const RemoteCall&)
{
    CallFunctionRemote(MENUGETOPTIONRET, IN_RESP, {inlineParam(menuSelection())});
}

static void menuSetOptionCall(const RemoteCall& call)
{
    setMenuSelection(call.word(0));
}

// MENUGETDATACALL: the item's data text when it fits the room asked for.
static void menuGetDataCall(const RemoteCall& call)
{
    const char* data = menuItemData(call.word(0));
    int32_t length = data ? static_cast<int32_t>(strlen(data)) : 0;
    if (length > call.word(1))
        length = 0;
    CallFunctionRemote(MENUGETDATARET, IN_RESP, {inlineParam(length), blobParam(length, data)});
}

// Outputs: length, buffer, room.
static void menuGetDataReply(const RemoteCall& call)
{
    int32_t length = call.word(0);
    int32_t room = *static_cast<int32_t*>(replyOutput(2));
    bool fits = length > 0 && length <= room && call.length(1) == length;
    if (fits)
        memcpy(replyOutput(1), call.blob(1), length);
    *static_cast<int32_t*>(replyOutput(0)) = fits ? length : 0;
}

// MSGBOXCALL: the button, or minus the box's error.
static void msgBoxCall(const RemoteCall& call)
{
    int32_t answer = 0;
    int error = showMessageBox(call.text(0), call.text(1), call.text(2), call.text(3), &answer);
    CallFunctionRemote(MSGBOXRET, IN_RESP, {inlineParam(error ? -error : answer)});
}

static void printerListCall(const RemoteCall& call)
{
    dictEntry* array = nullptr;
    int32_t count = readVariable(call.blob(0), call.length(0), &array) == 0 && array ? fillPrinterList(array) : -ERR_SYSTEM;
    SerializeBuffer* value = serializeVariable(array);
    CallFunctionRemote(PRINTERLISTRET, IN_RESP, {inlineParam(count), blobParam(value->length, value->data)});
    ZV_DELETE(value);
    releaseVariable(array);
}

// Outputs: count, the program's array.
static void printerListReply(const RemoteCall& call)
{
    int32_t* count = static_cast<int32_t*>(replyOutput(0));
    *count = call.word(0);
    if (*count >= 0)
        if (int error = copyVariableBack(call.blob(1), call.length(1), static_cast<dictEntry*>(replyOutput(1))))
            *count = -error;
}

// ---- shared reply decoders -------------------------------------------------------

static void resultOnly(const RemoteCall& call)
{
    *static_cast<int32_t*>(replyOutput(0)) = call.word(0);
}

static void nothingToDecode(const RemoteCall&) {}

// ---- the catalogue ---------------------------------------------------------------

#define UNUSED_ACTION {nullptr, ACTION_UNUSED, "", nullptr}
// Actions whose handlers belong to the configuration, menu, font,
// environment, picture, printing and client-file module.
#define OTHER_MODULE(name, kind) {name, kind, "*", nullptr}

static const RemoteActionInfo catalogue[REMOTE_ACTION_COUNT] = {
    /*   1 */ {"", ACTION_NO_EFFECT, "*", nothingToDecode},
    /*   2 */ {"INJECTKEY", ACTION_ONE_WAY, "i", injectKey},
    /*   3 */ {"SCREENACTIONCALL", ACTION_REQUEST, "UiPiiDiA", screenActionCall},
    /*   4 */ {"SCREENACTIONRET", ACTION_REPLY, "iUN", screenActionReply},
    /*   5 */ OTHER_MODULE("CONFIGCOLOR", ACTION_ONE_WAY),
    /*   6 */ {"LINPUTCALL", ACTION_REQUEST, "UIiiiNi", linputCall},
    /*   7 */ {"LINPUTRET", ACTION_REPLY, "iUIN", linputReply},
    /*   8 */ OTHER_MODULE("CLEARATTRIBUTES", ACTION_ONE_WAY),
    /*   9 */ {"KEYBOARDCALL", ACTION_REQUEST, "ii", keyboardCall},
    /*  10 */ {"KEYBOARDRET", ACTION_REPLY, "i", resultOnly},
    /*  11 */ {"FIELDSCALL", ACTION_REQUEST, "UiiIVVVG", fieldsCall},
    /*  12 */ {"FIELDSRET", ACTION_REPLY, "iUIG", fieldsReply},
    /*  13 */ {"DLLFUNCTIONCALL", ACTION_REQUEST, "GRi", dllFunctionCallHandler},
    /*  14 */ {"DLLFUNCTIONRET", ACTION_REPLY, "iRG", dllFunctionReply},
    /*  15 */ {"HIDECONSOLE", ACTION_ONE_WAY, "", hideConsole},
    /*  16 */ {"STATUSLINESETTINGS", ACTION_ONE_WAY, "S", statusLineSettings},
    /*  17 */ {"STATUSLINEFIELD", ACTION_ONE_WAY, "iAT", statusLineField},
    /*  18 */ OTHER_MODULE("CONFIGKEYBOARDCALL", ACTION_REQUEST),
    /*  19 */ OTHER_MODULE("CONFIGKEYBOARDRET", ACTION_REPLY),
    /*  20 */ OTHER_MODULE("WINDOWFONTCALL", ACTION_REQUEST),
    /*  21 */ OTHER_MODULE("WINDOWFONTRET", ACTION_REPLY),
    /*  22 */ OTHER_MODULE("STATUSFONTSCALL", ACTION_REQUEST),
    /*  23 */ OTHER_MODULE("STATUSFONTSRET", ACTION_REPLY),
    /*  24 */ {"SCREENTITLE", ACTION_ONE_WAY, "T", screenTitle},
    /*  25 */ {"SCREENSHUTDOWN", ACTION_ONE_WAY, "", screenShutdown},
    /*  26 */ {"EXITREQUESTCALL", ACTION_REQUEST, "i", exitRequest},
    /*  27 */ {"EXITREQUESTRET", ACTION_REPLY, "", nothingToDecode},
    /*  28 */ {"VERSIONCHECK", ACTION_ONE_WAY, "T", versionCheck},
    /*  29 */ {"KEYAVAILABLE", ACTION_ONE_WAY, "", keyAvailable},
    /*  30 */ {"MENUREADCALL", ACTION_REQUEST, "i", menuReadCall},
    /*  31 */ {"MENUREADRET", ACTION_REPLY, "L", menuReadReply},
    /*  32 */ {"MENUDEFINECALL", ACTION_REQUEST, "VVV", menuDefineCall},
    /*  33 */ {"MENUDEFINERET", ACTION_REPLY, "i", resultOnly},
    /*  34 */ {"MENUUPDATECALL", ACTION_REQUEST, "Vi", menuUpdateCall},
    /*  35 */ {"MENUUPDATERET", ACTION_REPLY, "i", resultOnly},
    /*  36 */ {"MENUGETOPTIONCALL", ACTION_REQUEST, "", menuGetOptionCall},
    /*  37 */ {"MENUGETOPTIONRET", ACTION_REPLY, "i", resultOnly},
    /*  38 */ {"MENUGETDATACALL", ACTION_REQUEST, "ii", menuGetDataCall},
    /*  39 */ {"MENUGETDATARET", ACTION_REPLY, "iB", menuGetDataReply},
    /*  40 */ OTHER_MODULE("MENUCLEANUPCALL", ACTION_REQUEST),
    /*  41 */ OTHER_MODULE("MENUCLEANUPRET", ACTION_REPLY),
    /*  42 */ {"GETENVCALL", ACTION_REQUEST, "ii", getEnvCall},
    /*  43 */ {"GETENVRET", ACTION_REPLY, "iB", textReply},
    /*  44 */ {"SETENVVALUE", ACTION_ONE_WAY, "iT", setEnvValueCall},
    /*  45 */ OTHER_MODULE("FONTNAMECALL", ACTION_REQUEST),
    /*  46 */ OTHER_MODULE("FONTNAMERET", ACTION_REPLY),
    /*  47 */ {"DLLOPENWINDOWCALL", ACTION_REQUEST, "iN", dllOpenWindowCall},
    /*  48 */ {"DLLOPENWINDOWRET", ACTION_REPLY, "i", resultOnly},
    /*  49 */ UNUSED_ACTION,
    /*  50 */ {"CONFIGMESSAGE", ACTION_ONE_WAY, "UT", configMessageCall},
    /*  51 */ {"CONFIGEXIT", ACTION_ONE_WAY, "i", configExitCall},
    /*  52 */ {"CONFIGPREFIX", ACTION_ONE_WAY, "UT", configPrefixCall},
    /*  53 */ {"CONFIGPRINT", ACTION_ONE_WAY, "UiiT", configPrintCall},
    /*  54 */ {"CONFIGWAITCALL", ACTION_REQUEST, "Ui", configWaitCall},
    /*  55 */ {"CONFIGWAITRET", ACTION_REPLY, "", nothingToDecode},
    /*  56 */ UNUSED_ACTION,
    /*  57 */ OTHER_MODULE("CLIENTSYSCALL", ACTION_REQUEST),
    /*  58 */ OTHER_MODULE("CLIENTSYSRET", ACTION_REPLY),
    /*  59 */ OTHER_MODULE("SHELLCALL", ACTION_REQUEST),
    /*  60 */ OTHER_MODULE("SHELLRET", ACTION_REPLY),
    /*  61 */ {"GETUNITCALL", ACTION_REQUEST, "i", getUnitCall},
    /*  62 */ {"GETUNITRET", ACTION_REPLY, "U", getUnitReply},
    /*  63 */ {"MESSAGEBOXCALL", ACTION_REQUEST, "UTi", messageBoxCall},
    /*  64 */ {"MESSAGEBOXRET", ACTION_REPLY, "i", resultOnly},
    /*  65 */ {"SESSIONIDCALL", ACTION_REQUEST, "i", sessionIdCall},
    /*  66 */ {"SESSIONIDRET", ACTION_REPLY, "iiT", sessionIdReply},
    /*  67 */ UNUSED_ACTION,
    /*  68 */ UNUSED_ACTION,
    /*  69 */ {"GETUNUSEDIDCALL", ACTION_REQUEST, "i", unusedIdCall},
    /*  70 */ {"GETUNUSEDIDRET", ACTION_REPLY, "i", resultOnly},
    /*  71 */ UNUSED_ACTION,
    /*  72 */ {"SETCANCLOSECALL", ACTION_ONE_WAY, "i", setCanClose},
    /*  73 */ UNUSED_ACTION,
    /*  74 */ OTHER_MODULE("CLEARPICTURECACHE", ACTION_ONE_WAY),
    /*  75 */ OTHER_MODULE("GETPICTUREDATACALL", ACTION_REQUEST),
    /*  76 */ OTHER_MODULE("GETPICTUREDATARET", ACTION_REPLY),
    /*  77 */ OTHER_MODULE("PRINTSCREENCALL", ACTION_REQUEST),
    /*  78 */ OTHER_MODULE("PRINTSCREENRET", ACTION_REPLY),
    /*  79 */ OTHER_MODULE("GETDATECALL", ACTION_REQUEST),
    /*  80 */ OTHER_MODULE("GETDATERET", ACTION_REPLY),
    /*  81 */ UNUSED_ACTION,
    /*  82 */ UNUSED_ACTION,
    /*  83 */ UNUSED_ACTION,
    /*  84 */ UNUSED_ACTION,
    /*  85 */ UNUSED_ACTION,
    /*  86 */ UNUSED_ACTION,
    /*  87 */ UNUSED_ACTION,
    /*  88 */ {"FIELDHELPCALL", ACTION_REQUEST, "", fieldHelpCall},
    /*  89 */ {"FIELDHELPRET", ACTION_REPLY, "i", resultOnly},
    /*  90 */ {"WRITETEXTBLOCK", ACTION_ONE_WAY, "UBi", writeTextBlock},
    /*  91 */ {"PROGRAMCONTROL", ACTION_ONE_WAY, "i", programControl},
    /*  92 */ {"OPENWINDOWCALL", ACTION_REQUEST, "UUiADTTTTTTi", openWindowCall},
    /*  93 */ {"OPENWINDOWRET", ACTION_REPLY, "U", unitReply},
    /*  94 */ OTHER_MODULE("SETOSERROR", ACTION_ONE_WAY),
    /*  95 */ UNUSED_ACTION,
    /*  96 */ OTHER_MODULE("CLIENTCURRENTDIRCALL", ACTION_REQUEST),
    /*  97 */ OTHER_MODULE("CLIENTCURRENTDIRRET", ACTION_REPLY),
    /*  98 */ {"SCREENFREEZE", ACTION_ONE_WAY, "", screenFreeze},
    /*  99 */ {"SCREENTHAW", ACTION_ONE_WAY, "", screenThaw},
    /* 100 */ {"REMOTEPRINTOPENCALL", ACTION_REQUEST, "*", nullptr},
    /* 101 */ {"REMOTESPOOLPRINTCALL", ACTION_REQUEST, "*", nullptr},
    /* 102 */ {"REMOTESPOOLNAMECALL", ACTION_REQUEST, "*", nullptr},
    /* 103 */ OTHER_MODULE("REMOTEPRINTOPENRET", ACTION_REPLY),
    /* 104 */ OTHER_MODULE("REMOTESPOOLPRINTRET", ACTION_REPLY),
    /* 105 */ OTHER_MODULE("REMOTESPOOLNAMERET", ACTION_REPLY),
    /* 106 */ {"PRINTERLISTCALL", ACTION_REQUEST, "Vi", printerListCall},
    /* 107 */ {"PRINTERLISTRET", ACTION_REPLY, "iV", printerListReply},
    /* 108 */ OTHER_MODULE("CLIENTOPENCALL", ACTION_REQUEST),
    /* 109 */ OTHER_MODULE("CLIENTOPENRET", ACTION_REPLY),
    /* 110 */ OTHER_MODULE("CLIENTWRITECALL", ACTION_REQUEST),
    /* 111 */ OTHER_MODULE("CLIENTWRITERET", ACTION_REPLY),
    /* 112 */ OTHER_MODULE("CLIENTCLOSECALL", ACTION_REQUEST),
    /* 113 */ OTHER_MODULE("CLIENTCLOSERET", ACTION_REPLY),
    /* 114 */ OTHER_MODULE("CLIENTPATHCALL", ACTION_REQUEST),
    /* 115 */ OTHER_MODULE("CLIENTPATHRET", ACTION_REPLY),
    /* 116 */ OTHER_MODULE("CLIENTDELETECALL", ACTION_REQUEST),
    /* 117 */ OTHER_MODULE("CLIENTDELETERET", ACTION_REPLY),
    /* 118 */ UNUSED_ACTION,
    /* 119 */ UNUSED_ACTION,
    /* 120 */ UNUSED_ACTION,
    /* 121 */ UNUSED_ACTION,
    /* 122 */ {"", ACTION_NO_EFFECT, "*", nothingToDecode},
    /* 123 */ UNUSED_ACTION,
    /* 124 */ OTHER_MODULE("CLIENTREADCALL", ACTION_REQUEST),
    /* 125 */ OTHER_MODULE("CLIENTREADRET", ACTION_REPLY),
    /* 126 */ {"MSGBOXCALL", ACTION_REQUEST, "TTTT", msgBoxCall},
    /* 127 */ {"MSGBOXRET", ACTION_REPLY, "i", resultOnly},
    /* 128 */ OTHER_MODULE("SAVESCREENPOSCALL", ACTION_REQUEST),
    /* 129 */ OTHER_MODULE("SAVESCREENPOSRET", ACTION_REPLY),
    /* 130 */ OTHER_MODULE("SETICONCALL", ACTION_REQUEST),
    /* 131 */ OTHER_MODULE("SETICONRET", ACTION_REPLY),
    /* 132 */ {"GETFIELDSCONFIGCALL", ACTION_REQUEST, "", getFieldsConfigCall},
    /* 133 */ {"GETFIELDSCONFIGRET", ACTION_REPLY, "C", getFieldsConfigReply},
    /* 134 */ {"SETFIELDSCONFIG", ACTION_ONE_WAY, "C", setFieldsConfigCall},
    /* 135 */ OTHER_MODULE("CONFIGATTRIBUTECALL", ACTION_REQUEST),
    /* 136 */ OTHER_MODULE("CONFIGATTRIBUTERET", ACTION_REPLY),
    /* 137 */ {"SELECTCHOICECALL", ACTION_REQUEST, "UTLi", selectChoiceCall},
    /* 138 */ {"SELECTCHOICERET", ACTION_REPLY, "i", resultOnly},
    /* 139 */ {"MENUSETOPTIONCALL", ACTION_ONE_WAY, "i", menuSetOptionCall},
    /* 140 */ {"OPENTERMINALCALL", ACTION_REQUEST, "iiiiTiiiiU", openTerminalCall},
    /* 141 */ {"OPENTERMINALRET", ACTION_REPLY, "U", unitReply},
    /* 142 */ OTHER_MODULE("FILEDIALOGCALL", ACTION_REQUEST),
    /* 143 */ OTHER_MODULE("FILEDIALOGRET", ACTION_REPLY),
    /* 144 */ {"CURTABCALL", ACTION_REQUEST, "Ui", curTabCall},
    /* 145 */ {"CURTABRET", ACTION_REPLY, "i", resultOnly},
    /* 146 */ OTHER_MODULE("PRINTSCREENIMAGE", ACTION_ONE_WAY),
    /* 147 */ OTHER_MODULE("CLIENTDIRCALL", ACTION_REQUEST),
    /* 148 */ OTHER_MODULE("CLIENTDIRRET", ACTION_REPLY),
    /* 149 */ OTHER_MODULE("CLIENTFREESPACECALL", ACTION_REQUEST),
    /* 150 */ OTHER_MODULE("CLIENTFREESPACERET", ACTION_REPLY),
    /* 151 */ OTHER_MODULE("CLIENTISDIRCALL", ACTION_REQUEST),
    /* 152 */ OTHER_MODULE("CLIENTISDIRRET", ACTION_REPLY),
    /* 153 */ {"ERRORVARIABLE", ACTION_ONE_WAY, "ii", errorVariable},
};

const RemoteActionInfo* remoteActionInfo(int action)
{
    if (!BETWEEN(1, REMOTE_ACTION_COUNT, action))
        return nullptr;
    return &catalogue[action - 1];
}

int replyActionOf(int request)
{
    if (BETWEEN(REMOTEPRINTOPENCALL, REMOTESPOOLNAMECALL, request))
        return request + 3;
    return request + 1;
}

// A parameter's length must fit its letter; the variable forms are checked
// by their own readers.
static bool parameterFits(char letter, const RemoteCall& call, int i)
{
    int32_t length = call.length(i);
    switch (letter) {
    case 'i': return length == 0;
    case 'T': return length == 0 || call.blob(i)[length - 1] == 0;
    case 'U': return length == 0 || length == UNIT_RECORD_SIZE;
    case 'A': return length == 0 || length == ATTRIBUTE_RECORD_SIZE;
    case 'P': return length == POSITION_RECORD_SIZE;
    case 'I': return length == INPUTSTATE_RECORD_SIZE;
    case 'S': return length == STATUSLINE_RECORD_SIZE;
    case 'C': return length == FIELDSCONFIG_RECORD_SIZE;
    case 'R': return length == DLLRESULT_RECORD_SIZE;
    default: return true;
    }
}

bool dispatchRemoteCall(const RemoteCall& call, int expected, const char** reason)
{
    *reason = nullptr;
    const RemoteActionInfo* info = remoteActionInfo(call.action);
    if (!info || !info->handler)
        return false;
    if (info->kind == ACTION_REPLY) {
        // A reply is decoded only for the requester that waits for it.
        if (call.direction != IN_RESP || expected != call.action)
            return *reason = "reply nobody waits for", false;
    } else if (call.direction != ORIGIN) {
        return *reason = "request sent as a reply", false;
    }
    if (strcmp(info->parameters, "*") != 0) {
        if (call.n != static_cast<int>(strlen(info->parameters)))
            return *reason = "parameter count", false;
        for (int i = 0; i < call.n; i++)
            if (!parameterFits(info->parameters[i], call, i))
                return *reason = "parameter length", false;
    }
    if (remoteHandlerObserver)
        remoteHandlerObserver(call.action);
    info->handler(call);
    return true;
}
