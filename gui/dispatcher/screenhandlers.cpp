// screenhandlers.cpp - the screen side's handlers of the remote actions:
// screen actions, line input, keyboard, FIELDS, DLL calls, status line,
// frame and console, exit and version, start-up dialog, units and sessions,
// windows, menus, settings records, the configuration the screen side keeps,
// environment, message boxes and printers.
//
// A handler that answers sends its reply last, because the reply waits in the
// one mailbox. Blob parameters point into the message: a handler copies what
// it keeps.
#include "gui/dispatcher/screenhandlers.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "core/basic.h"
#include "core/common.h"
#include "core/utils.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/printerlist.h"
#include "files/qkname.h"
#include "files/ufcb.h"
#include "gui/toolkit/choice.h"
#include "gui/windows/controlfactory.h"
#include "gui/windows/dlltaskbox.h"
#include "gui/dispatcher/fields.h"
#include "gui/windows/keyboard.h"
#include "gui/windows/mainframe.h"
#include "gui/windows/menus.h"
#include "gui/toolkit/messagebox.h"
#include "gui/dispatcher/msgverbs.h"
#include "gui/windows/screenaction.h"
#include "gui/toolkit/filedialog.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenservices.h"
#include "gui/toolkit/screensettings.h"
#include "gui/dispatcher/screenside.h"
#include "gui/toolkit/sessions.h"
#include "gui/windows/statusbar.h"
#include "gui/toolkit/terminalfonts.h"
#include "gui/windows/windowfocus.h"
#include "gui/windows/windowframe.h"
#include "link/attributes.h"
#include "link/clientfiles.h"
#include "link/debuglink.h"
#include "link/dllcalls.h"
#include "link/dllscreen.h"
#include "link/keyrequests.h"
#include "link/fieldsconfig.h"
#include "link/handles.h"
#include "link/operands.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/screenactions.h"
#include "link/serialize.h"
#include "link/serialrecords.h"
#include "link/sessions.h"
#include "link/statusline.h"
#include "screen/colors.h"
#include "screen/fonts.h"
#include "screen/help.h"
#include "screen/pictures.h"

// A unit as a reply parameter: its record, or an inline parameter for none.
struct UnitParam {
    // Each handler keeps its UnitParam as a named local until CallFunctionRemote returns, because
    // arg() hands out the address of this array. Do not shorten that lifetime by building the
    // argument from a temporary kept past its statement.
    uint8_t bytes[UNIT_RECORD_SIZE];
    int32_t length;
    // The record is a snapshot taken at construction. A handler whose action changes the unit must
    // construct the UnitParam after the action, or the reply carries the old state.
    explicit UnitParam(const ufcb* unit) { length = writeUnitRecord(unit, bytes); }
    RemoteArg arg() const { return blobParam(length, length ? bytes : nullptr); }
};

// ---- screen actions ------------------------------------------------------

static bool takesScreenData(int code)
{
    // A code that is not listed here may still be requested, but only with an empty data
    // parameter; screenActionCall answers ERR_SYSTEM when data comes along. A new action that
    // takes text or a counted buffer must be added here.
    static const int codes[] = {SCREEN_PRINT_COUNTED, SCREEN_READ_TEXT, SCREEN_PRINT_COUNTED_ATTRIBUTE, SCREEN_FONT,
                                SCREEN_PRINT, SCREEN_PRINT_ATTRIBUTE, SCREEN_PRINT_CLEARING, SCREEN_WINDOW_OPEN,
                                SCREEN_WINDOW_CAPTION, SCREEN_APPLICATION_NAME};
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

// Parameters: 0 unit, 1 action code, 2 position, 3 and 4 the two counts, 5 the data, 6 the hot
// spot, 7 the attribute. The reply has the result, the unit and a buffer that holds something only
// for SCREEN_READ_TEXT.
static void screenActionCall(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    int code = call.word(1);
    RowCol position;
    readPositionRecord(&position, call.blob(2), call.length(2));
    // Stays null when the request brings no data or the code takes none, so the tests on it and
    // the release at the end cover those paths too.
    void* data = nullptr;
    int result;
    // The order of the tests matters: an empty parameter needs no decoding, and the decoder is
    // called only for a code takesScreenData knows. Decoding happens inside the condition, so data
    // is filled in by the time the other branch runs.
    if (call.length(5) && (!takesScreenData(code) || !screenActionDataFromBlob(code, call.blob(5), call.length(5), &data))) {
        // Data this action cannot take is refused; the request still answers.
        result = ERR_SYSTEM;
    } else {
        // Declared beside the message because message.attribute may point at it; both live until
        // the action has returned.
        Attribute attribute;
        ScreenActionMessage message(position);
        message.count1 = call.word(3);
        message.count2 = call.word(4);
        message.attribute = readAttributeRecord(&attribute, call.blob(7), call.length(7));
        message.text = static_cast<const char*>(data);
        message.hotSpot = call.word(6);
        // Reading goes the other way round from the other actions: the decoded buffer is the
        // destination, and word 3 says how much to read into it.
        result = code == SCREEN_READ_TEXT ? screenReadText(unitPtr, position, call.word(3), static_cast<char*>(data))
                                          : screenAction(unitPtr, code, message);
    }
    // Turned into a reply buffer before data is released below. Any other action gets an empty
    // buffer, so the reply has the same three parameters whatever the code was.
    SerializeBuffer* text = (code == SCREEN_READ_TEXT && data) ? countedToBuffer(data) : ZV_NEW SerializeBuffer();
    UnitParam unitParam(unitPtr);
    CallFunctionRemote(SCREENACTIONRET, IN_RESP, {inlineParam(result), unitParam.arg(), blobParam(text->length, text->data)});
    ZV_DELETE(text);
    // Releases the decoded copy only once the reply built from it has gone out.
    freeScreenActionData(data);
}

// ---- LINPUT ----------------------------------------------------------------

// The reply of a request that reads input: the result, the unit, the input
// state as it is now and the buffer, which it releases.
static void replyWithInputState(int reply, int result, ufcb* unitPtr, SerializeBuffer* buffer)
{
    UnitParam unitParam(unitPtr);
    uint8_t state[INPUTSTATE_RECORD_SIZE];
    // Both callers loaded this shared state from the request before the input ran, so what is
    // written here is the request's state plus whatever the input changed in it.
    writeInputStateRecord(&Clientinputstate, state);
    CallFunctionRemote(reply, IN_RESP, {inlineParam(result), unitParam.arg(), blobParam(sizeof(state), state),
                                        blobParam(buffer->length, buffer->data)});
    // The buffer belongs to this function from the call on; a caller must not touch or delete it
    // afterwards.
    ZV_DELETE(buffer);
}

// Parameters: 0 unit, 1 input state, 2 kind, 3 length, 4 cursor, 5 the counted line, 6 the seconds
// to wait. The line is edited in a copy, which travels back in the reply.
static void linputCall(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    // Must come before linputWindow, since the input works on the shared state and not on the
    // request.
    readInputStateRecord(&Clientinputstate, call.blob(1), call.length(1));
    bool wellFormed;
    // The wait for the line may end the process (the window closed, input
    // refused in unattended mode): the copy is held.
    Held<void> line(blobToCounted(call.blob(5), call.length(5), &wellFormed));
    // A line that does not decode is never offered for input. The request is still answered, with
    // ERR_SYSTEM, so the requester does not wait for a reply that would not come.
    int result = wellFormed ? linputWindow(unitPtr, call.word(2), call.word(3), call.word(4), line.get(), call.word(6))
                            : ERR_SYSTEM;
    // The line is serialised after the input, so it holds what was entered; without a line an
    // empty buffer takes its place.
    replyWithInputState(LINPUTRET, result, unitPtr,
                        line.get() ? countedToBuffer(line.get()) : ZV_NEW SerializeBuffer());
}

// ---- keyboard --------------------------------------------------------------

static void keyboardCall(const RemoteCall& call)
{
    // Cleared before the routine runs and not after it, so an announcement made while the routine
    // is running is not wiped out.
    keyAnnounced = 0;
    int result = keyboardRoutine(call.word(0), call.word(1));
    CallFunctionRemote(KEYBOARDRET, IN_RESP, {inlineParam(result)});
}

static void keyAvailable(const RemoteCall& call)
{
    // Both flags are raised together and no reply is sent: the message is only a notice.
    keyPendingFlags[0] = 1;
    keyPendingFlags[1] = 1;
}

static void injectKey(const RemoteCall& call)
{
    setInjectedKey(call.word(0));
}

// ---- FIELDS ----------------------------------------------------------------

// The values a FIELDS request carries, released with it; held while the
// statement runs, since an input refused in unattended mode ends the
// process inside it.
struct FieldsRequestValues {
    // Three pointers whose variables this struct owns. The destructor hands each of them to
    // releaseVariable, including those a failed read in fieldsCall left unfilled.
    FieldsValues values;
    std::vector<Operand> arguments;
    ~FieldsRequestValues()
    {
        for (dictEntry* value : {values.specifications, values.highlights, values.help})
            releaseVariable(value);
        // The operands need an explicit release; destroying the vector alone would not call
        // releaseArguments.
        releaseArguments(&arguments);
    }
};

// Parameters: 0 unit, 1 flags, 2 seconds to wait, 3 input state, 4 to 6 the specifications,
// highlights and help, 7 the argument operands. The reply sends the operands back so that the
// requester receives what was entered.
static void fieldsCall(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    readInputStateRecord(&Clientinputstate, call.blob(3), call.length(3));
    Held<FieldsRequestValues> read(ZV_NEW FieldsRequestValues);
    FieldsValues& values = read->values;
    int result = 0;
    // The order must match the request's parameters 4, 5 and 6: with i = 1 the loop reads
    // parameter 5 into the highlights.
    dictEntry** parts[3] = {&values.specifications, &values.highlights, &values.help};
    // Stops at the first variable that cannot be read. That error then skips the arguments and the
    // statement itself and becomes the result of the reply.
    for (int i = 0; i < 3 && !result; i++)
        result = readVariable(call.blob(4 + i), call.length(4 + i), parts[i]);
    if (!result)
        result = readArguments(call.blob(7), call.length(7), &read->arguments);
    // Taken only after readArguments has finished filling the vector, since growing it could move
    // the operands. Both this pointer and the count describe storage that read.reset() releases.
    const Operand* arguments = read->arguments.data();
    const auto count = static_cast<int32_t>(read->arguments.size());
    if (!result) {
        // The two functions take the same parameters. A window marked ufdllScreen goes to the
        // DLL's screen; every other one, and a request without a unit, goes to processFields.
        auto process = (unitPtr && unitPtr->ufdllScreen) ? dllFields : processFields;
        result = process(unitPtr, call.word(1), values, call.word(2), arguments, arguments + count);
    }
    // Has to stand between the statement and the release: earlier it would miss the entered
    // values, later the operands would be gone. After an error it still sends back the operands
    // that were read.
    SerializeBuffer* argumentBuffer = serializeArguments(arguments, count);
    read.reset();
    replyWithInputState(FIELDSRET, result, unitPtr, argumentBuffer);
}

// ---- native DLL calls ------------------------------------------------------

static void dllFunctionCallHandler(const RemoteCall& call)
{
    // Parameters: 0 the argument operands, 1 the result block, 2 a word passed on to
    // dllFunctionCall. The arguments and the block both go back, so that a DLL function's changes
    // to them reach the requester.
    std::vector<Operand> arguments;
    // Zeros give the reply defined values to write back should the record leave the block
    // unfilled.
    int32_t block[4] = {0, 0, 0, 0};
    readDllResultRecord(block, call.blob(1), call.length(1));
    int result = readArguments(call.blob(0), call.length(0), &arguments);
    const auto count = static_cast<int32_t>(arguments.size());
    if (!result)
        result = dllFunctionCall(arguments.data(), count, block, call.word(2));
    // Serialised before releaseArguments, which ends the operands' life, and also after a failed
    // read, so the reply keeps its shape.
    SerializeBuffer* argumentBuffer = serializeArguments(arguments.data(), count);
    releaseArguments(&arguments);
    uint8_t blockBytes[DLLRESULT_RECORD_SIZE];
    writeDllResultRecord(block, blockBytes);
    CallFunctionRemote(DLLFUNCTIONRET, IN_RESP, {inlineParam(result), blobParam(sizeof(blockBytes), blockBytes),
                                                 blobParam(argumentBuffer->length, argumentBuffer->data)});
    ZV_DELETE(argumentBuffer);
}

// ---- status line, frame and console -----------------------------------------

static void statusLineSettings(const RemoteCall& call)
{
    // Defaults are laid down first and the record read over them. Only a record that reads
    // successfully is applied; otherwise the status line stays as it was, and no reply reports it.
    StatusLineSettings settings;
    constructStatusLineSettings(&settings);
    if (readStatusLineRecord(&settings, call.blob(0), call.length(0)))
        applyStatusConfig(&settings);
}

static void statusLineField(const RemoteCall& call)
{
    // Local storage for the attribute record, which must last until showStatusField returns.
    Attribute attribute;
    showStatusField(call.word(0), readAttributeRecord(&attribute, call.blob(1), call.length(1)), call.text(2));
}

static void hideConsole(const RemoteCall&) { hideCommandConsole(); }

static void screenTitle(const RemoteCall& call) { setFrameTitle(call.text(0)); }

static void screenFreeze(const RemoteCall&) { hideFrameContent(); }

static void screenThaw(const RemoteCall&) { showFrameContent(); }

static void setCanClose(const RemoteCall& call) { setCanCloseMainWindow(call.word(0)); }

static void screenShutdown(const RemoteCall&)
{
    // The order is deliberate: the DLL timer stops first, then the DLL screen is reset and the
    // DLLs unloaded, and only then does the screen itself go down and its object handles get
    // freed. A new step should be placed so that nothing still uses what an earlier one released.
    // No reply is sent.
    stopDllTimer();
    resetDllScreen();
    remoteUnloadAllDlls();
    shutdownScreen();
    freeScreenObjectHandles();
    closeClientFiles();
    freeClientCurrentDir();
}

static void programControl(const RemoteCall& call)
{
    // Only the value 0 has an effect here; any other is accepted and ignored.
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
    // The query is a hook that may not be installed; without it no program counts as active and
    // the exit goes ahead.
    bool programActive = commandStateQuery && commandStateQuery() == COMMAND_INTERRUPTED;
    // The exit is refused only for code 0 while a program is interrupted. Code 0 then skips
    // exitRuntime and goes on to the bell and the reply, while code 1 in the same state still
    // exits.
    if (!(programActive && code == 0))
        exitRuntime(code);
    remoteScreenCommand(&consoleUfcb, SCREEN_BELL);
    CallFunctionRemote(EXITREQUESTRET, IN_RESP, {});
}

static void versionCheck(const RemoteCall& call)
{
    const char* own = getReleaseText();
    // A request without a version text is compared as an empty one, so it takes the ordinary
    // mismatch path instead of passing null to strcmp.
    const char* received = call.text(0) ? call.text(0) : "";
    // The releases must be the same byte for byte. A match returns silently, as this request has
    // no reply.
    if (strcmp(own, received) == 0)
        return;
    // Each release is cut to 200 characters, so the two take at most 400 bytes and leave 200 for
    // the fixed words, which need fewer than 150.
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
    // Of the start-up dialog requests this is the one that is answered: the empty reply goes out
    // when configWait has returned, which holds the requester for that long.
    ufcb unit;
    configWait(readUnitRecord(&unit, call.blob(0), call.length(0), true), call.word(1));
    CallFunctionRemote(CONFIGWAITRET, IN_RESP, {});
}

// ---- units, message box, sessions ----------------------------------------------

static void getUnitCall(const RemoteCall& call)
{
    // Here the unit comes from this side's own table by its number, not from a record in the
    // request.
    UnitParam unitParam(findUfcb(call.word(0)));
    CallFunctionRemote(GETUNITRET, IN_RESP, {unitParam.arg()});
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
    // Preset to -1, the value the reply carries when countLiveSessions stores no session.
    int32_t firstWsid = -1;
    int count = countLiveSessions(call.word(0), &firstWsid);
    CallFunctionRemote(SESSIONIDRET, IN_RESP, {inlineParam(count), inlineParam(firstWsid),
                                               blobParam(SERIALIZE_STRING_LEN(serverPlatformText()), serverPlatformText())});
}

static void unusedIdCall(const RemoteCall& call)
{
    CallFunctionRemote(GETUNUSEDIDRET, IN_RESP, {inlineParam(firstUnusedSessionId(call.word(0)))});
}

// ---- windows -------------------------------------------------------------------

static void openWindowCall(const RemoteCall& call)
{
    // Parameters: 0 the window, 1 its parent, 2 the shadow, 3 the border attribute, 4 the border
    // data, 5 to 10 six texts, 11 a further word for openScreenWindow. Two separate records are
    // needed because both units are in use at once.
    ufcb unit, parent;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    ufcb* parentPtr = readUnitRecord(&parent, call.blob(1), call.length(1), true);
    Attribute border;
    Attribute* borderPtr = readAttributeRecord(&border, call.blob(3), call.length(3));
    void* caption = nullptr;
    // These point into the message or are null, so they are good only while this handler runs.
    const char* texts[6];
    for (int i = 0; i < 6; i++)
        texts[i] = call.text(5 + i);
    // If the border data does not decode, nothing is opened, but the reply still goes out with the
    // unit as it was read.
    if (screenActionDataFromBlob(SCREEN_WINDOW_OPEN, call.blob(4), call.length(4), &caption)) {
        // This name hides the outer border, which is the attribute; borderPtr still refers to that
        // outer one.
        const char* border = static_cast<const char*>(caption);
        // The frame is handled before the window is opened, with the same border, attribute and
        // shadow that openScreenWindow then receives.
        screenWindowFrame(unitPtr, SCREEN_WINDOW_OPEN,
                          {.border = border, .attribute = borderPtr, .shadow = call.word(2)});
        openScreenWindow(unitPtr, parentPtr, static_cast<const char*>(caption), call.word(2), borderPtr, texts,
                         call.word(11));
    }
    freeScreenActionData(caption);
    // Built after the opening, so that the record carries what opening changed in the unit.
    UnitParam unitParam(unitPtr);
    CallFunctionRemote(OPENWINDOWRET, IN_RESP, {unitParam.arg()});
}

static void openTerminalCall(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(9), call.length(9), true);
    // Parameter 4 is a text and is left out, so the indexes shift from there on: values[3] is word
    // 3, but values[4] is word 5 and values[7] is word 8. The unit comes last, as parameter 9.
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
    // Released on both paths as soon as the call returns; dllOpenWindow must copy anything from
    // the specification that it wants to keep.
    ZV_FREE(specification);
    CallFunctionRemote(DLLOPENWINDOWRET, IN_RESP, {inlineParam(result)});
}

// Every item of a choice list must be a text.
static void selectChoiceCall(const RemoteCall& call)
{
    // The unit record travels with the request; the dialog has no parent window.
    ufcb unit;
    readUnitRecord(&unit, call.blob(0), call.length(0), true);
    // Starts as the requester's preselected choice and goes back unchanged when the list is empty
    // or malformed, since the dialog is then not shown.
    int choice = call.word(3);
    SerializeArray list(call.blob(2), call.length(2));
    int count = list.count();
    // At least one element is asked for, so that a null result means a failed allocation and not
    // merely an empty list.
    const char** choices = static_cast<const char**>(ZV_CALLOC(maxOf(count, 1), sizeof(char*)));
    bool valid = list.isValid() && choices;
    for (int i = 0; i < count && valid; i++) {
        SerializeObject* item = list.get(i);
        // The dialog takes C strings, so each item must bring its own NUL. "Yes" arrives with
        // length 4 and data[3] == 0. The length is tested first, because an empty item has no last
        // byte to look at.
        valid = item->length > 0 && item->data[item->length - 1] == 0;
        // Points into the item's bytes without copying, so list has to outlive the dialog. A bad
        // item ends the loop, and the array is then not used.
        choices[i] = reinterpret_cast<const char*>(item->data);
    }
    if (valid && count > 0)
        choice = runSelectChoice(call.text(1), choices, count, choice);
    ZV_FREE(choices);
    CallFunctionRemote(SELECTCHOICERET, IN_RESP, {inlineParam(choice)});
}

// ---- menus ----------------------------------------------------------------------

// The kind of a menu list: the clause codes TEXT, DATA and STATUS, or the
// characters '"', '#' and '$' themselves.
static int menuListKind(int32_t kind)
{
    // In ASCII these characters have the codes 34, 35 and 36, so a list kind written either way
    // arrives at the same value. Any other kind passes through for the menu functions to judge.
    switch (kind) {
    case 34: return '"';
    case 35: return '#';
    case 36: return '$';
    default: return kind;
    }
}

static void menuReadCall(const RemoteCall& call)
{
    const int which = menuListKind(call.word(0));
    const int32_t count = menuItemCountNow();
    // The array holds views: the texts stay until it is serialised.
    std::vector<std::string> texts;
    // All the texts are collected before the first view is taken: a later push_back could move the
    // strings and leave earlier views pointing at old storage. For the same reason the two loops
    // must not be merged.
    for (int32_t i = 0; i < count; i++)
        texts.push_back(menuItemText(i, which));
    SerializeArray items;
    for (int32_t i = 0; i < count; i++) {
        // The length is the text's size without a NUL, unlike the items selectChoiceCall expects.
        SerializeObject item(reinterpret_cast<uint8_t*>(texts[static_cast<size_t>(i)].data()),
                             static_cast<int32_t>(texts[static_cast<size_t>(i)].size()));
        items.setCopy(i, &item);
    }
    // From here on the list stands by itself; the views in items are not needed for the reply.
    SerializeBuffer* list = items.toBuffer();
    CallFunctionRemote(MENUREADRET, IN_RESP, {blobParam(list->length, list->data)});
    ZV_DELETE(list);
}

// A definition or update: the arrays are read, used and released.
static void menuValuesCall(const RemoteCall& call, int values, int reply)
{
    // The number of values picks the operation: 3 defines a menu from parameters 0 to 2, and 1
    // updates one list from parameter 0, whose kind is then in word 1.
    int result = 0;
    // All null at the start, so the release loop can treat a value that was never filled like the
    // others.
    dictEntry* value[3] = {};
    for (int i = 0; i < values; i++) {
        // Reading goes on after an error, but the first error is the one reported, and the menu is
        // changed only when every value was read.
        int error = readVariable(call.blob(i), call.length(i), &value[i]);
        if (error && !result)
            result = error;
    }
    if (!result)
        result = values == 3 ? defineMenu(value[0], value[1], value[2])
                             : updateMenuItems(menuListKind(call.word(1)), value[0]);
    for (int i = 0; i < values; i++)
        releaseVariable(value[i]);
    CallFunctionRemote(reply, IN_RESP, {inlineParam(result)});
}

static void menuDefineCall(const RemoteCall& call) { menuValuesCall(call, 3, MENUDEFINERET); }

static void menuUpdateCall(const RemoteCall& call) { menuValuesCall(call, 1, MENUUPDATERET); }

static void menuCleanupCall(const RemoteCall&)
{
    removeMenu();
    CallFunctionRemote(MENUCLEANUPRET, IN_RESP, {});
}

// ---- settings records ----------------------------------------------------------

static void getFieldsConfigCall(const RemoteCall&)
{
    uint8_t record[FIELDSCONFIG_RECORD_SIZE];
    writeFieldsConfigRecord(&Clientfieldsconfig, record);
    CallFunctionRemote(GETFIELDSCONFIGRET, IN_RESP, {blobParam(sizeof(record), record)});
}

// The screen side keeps the fonts of its own attributes: their font-table
// references stay where they are while colours and flags change.
static void setFieldsConfigCall(const RemoteCall& call)
{
    FieldsConfig& config = Clientfieldsconfig;
    // Eleven attributes, matched by position with the saved fonts. Another attribute that must
    // keep its font needs an entry here, a larger fonts array and a higher bound in both loops.
    Attribute* attributes[] = {&config.screenH, &config.screenB, &config.screenU, &config.screenI,
                               &config.screenS, &config.screenR, &config.screenN, &config.screenC,
                               &config.fieldHelpAttribute, &config.fieldHelpBorderAttribute,
                               &config.dataHiliteAttribute};
    // Saved before the record is read, because that overwrites the whole configuration, fonts
    // included.
    FontFlags fonts[11];
    for (int i = 0; i < 11; i++)
        fonts[i].copyFrom(attributes[i]->font);
    if (!deserializeFieldsConfig(&config, call.blob(0), call.length(0)))
        zvassert("deserializeFieldsConfig(&Clientfieldsconfig, data[0], lengths[0])", "screenhandlers", __LINE__);
    // Puts the saved fonts back before takeScreenSettings runs, so the screen never takes over the
    // sender's font references.
    for (int i = 0; i < 11; i++)
        attributes[i]->font.copyFrom(fonts[i]);
    // The character window takes the line style and the caret shape at its
    // next making or at the screen action that asks for them
    // (GRAPHIC_LINEDRAW, CURSOR); the rest acts from the next paint or key.
    takeScreenSettings(config);
}

// ---- the configuration the screen side keeps --------------------------------------

static void configColorCall(const RemoteCall& call)
{
    // A colour without a name is dropped, and the sender is not told.
    if (call.text(0))
        defineColor(call.text(0), call.word(1));
}

static void clearAttributesCall(const RemoteCall&)
{
    clearAttributeLists();
}

// ATTRIBUTE [name]: both variants take the font of the font text (the empty
// font without one); a name beginning with INACTIVE also gives the palette
// its inactive colours. The reply carries the font.
static void configAttributeCall(const RemoteCall& call)
{
    Attribute normal, alternate;
    readAttributeRecord(&normal, call.blob(1), call.length(1));
    readAttributeRecord(&alternate, call.blob(2), call.length(2));
    // Stays the empty font without a font text. The same font replaces whatever the two attribute
    // records brought along.
    FontFlags font;
    if (call.text(3))
        parseFontSpec(&font, call.text(3));
    normal.font.copyFrom(font);
    alternate.font.copyFrom(font);
    const char* name = call.text(0);
    // checkListName answers 0 for a name that can be used. With a missing or refused name nothing
    // is defined, but the font is still parsed and returned.
    if (name && checkListName(name) == 0) {
        defineAttributeList(name, normal, alternate);
        // Compares the first eight characters without regard to case, so "inactive" and
        // "InactiveTitle" both match.
        if (strncasecmp(name, "INACTIVE", 8) == 0) {
            // The inactive colours come from the alternate variant; the normal one plays no part
            // in them.
            AttributeColor background = alternate.backgroundColor(), foreground = alternate.foregroundColor();
            // A colour is either an RGB value, used as it is, or a palette number, which
            // paletteRgb turns into one. Background and foreground are decided separately and may
            // differ in form.
            setInactiveColours(background.isRgb ? static_cast<uint32_t>(background.value) : paletteRgb(background.value),
                               foreground.isRgb ? static_cast<uint32_t>(foreground.value) : paletteRgb(foreground.value));
        }
    }
    // High byte first, the font id before the style: id 0x0102 with style 0x0004 gives the bytes
    // 01 02 00 04.
    uint8_t fontBytes[SERIALIZE_FONT_FLAGS_LENGTH] = {
        static_cast<uint8_t>(font.fontId() >> 8), static_cast<uint8_t>(font.fontId()),
        static_cast<uint8_t>(font.getStyle() >> 8), static_cast<uint8_t>(font.getStyle())};
    CallFunctionRemote(CONFIGATTRIBUTERET, IN_RESP, {blobParam(sizeof fontBytes, fontBytes)});
}

static void configKeyboardCall(const RemoteCall& call)
{
    // A request without a mapping text answers -1 and leaves the keyboard alone.
    int result = call.text(0) ? setKeyboardMapping(call.text(0)) : -1;
    CallFunctionRemote(CONFIGKEYBOARDRET, IN_RESP, {inlineParam(result)});
}

static void clientCurrentDirCall(const RemoteCall& call)
{
    // A missing directory is passed on as an empty text, never as null.
    int result = setClientCurrentDir(call.text(0) ? call.text(0) : "");
    CallFunctionRemote(CLIENTCURRENTDIRRET, IN_RESP, {inlineParam(result)});
}

static void clearPictureCacheCall(const RemoteCall&)
{
    dropPictureCacheIfOff();
}

// ---- environment, menus, message box and printers --------------------------------

// The longest ENV$ value the screen side answers.
#define ENV_VALUE_LIMIT 32767

// GETENVCALL: the value travels without its NUL. The room asked for is the
// requester's word, so it is kept within what a value can be.
static void getEnvCall(const RemoteCall& call)
{
    // A request for 100000 bytes is cut to 32767 and one for -5 becomes 0, so neither reaches the
    // allocation as given.
    int32_t room = clampBetween(0, ENV_VALUE_LIMIT, call.word(1));
    // At least one byte is allocated even for room 0, so null can only mean that memory ran out,
    // which is answered as length -1.
    char* buffer = static_cast<char*>(ZV_MALLOC(maxOf(room, 1)));
    int32_t length = buffer ? queryClientEnvValue(call.word(0), buffer, room) : -1;
    // The length travels twice: as a number, where a negative value reports failure, and as the
    // size of the blob, which is then held at 0.
    CallFunctionRemote(GETENVRET, IN_RESP, {inlineParam(length), blobParam(length > 0 ? length : 0, buffer)});
    ZV_FREE(buffer);
}

// WINDOWFONTCALL: the font of a kind in a window, without its NUL.
static void windowFontCall(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    // The same rule as in getEnvCall: the requester's room is bounded before it sizes an
    // allocation, and -1 stands for a failed one.
    int32_t room = clampBetween(0, ENV_VALUE_LIMIT, call.word(2));
    char* buffer = static_cast<char*>(ZV_MALLOC(maxOf(room, 1)));
    int32_t length = buffer ? windowFontName(unitPtr, call.word(1), buffer, room) : -1;
    CallFunctionRemote(WINDOWFONTRET, IN_RESP, {inlineParam(length), blobParam(length > 0 ? length : 0, buffer)});
    ZV_FREE(buffer);
}

// STATUSFONTSCALL: the installed faces, FONT_LIST_ENTRY bytes each.
static void statusFontsCall(const RemoteCall&)
{
    int32_t count = 0;
    char* names = nullptr;
    // The list is handed over to this handler, which frees it after the reply has been sent.
    enumerateFontNames(&count, &names);
    CallFunctionRemote(STATUSFONTSRET, IN_RESP, {inlineParam(count), blobParam(count * FONT_LIST_ENTRY, names)});
    ZV_FREE(names);
}

// FONTNAMECALL: the face name of a font id, which may be longer than any
// installed face's when a program's specification named it.
static void fontNameCall(const RemoteCall& call)
{
    char name[FONT_FACE_NAME_ROOM];
    getFontFaceName(static_cast<int16_t>(call.word(0)), name, sizeof name);
    const int32_t length = static_cast<int32_t>(strlen(name));
    CallFunctionRemote(FONTNAMERET, IN_RESP, {inlineParam(length), blobParam(length, name)});
}

static void setEnvValueCall(const RemoteCall& call)
{
    // A missing value is stored as an empty text. Nothing is answered, so a failure to set it is
    // not reported.
    setClientEnvValue(call.word(0), call.text(1) ? call.text(1) : "");
}

static void menuGetOptionCall(const RemoteCall&)
{
    CallFunctionRemote(MENUGETOPTIONRET, IN_RESP, {inlineParam(menuSelection())});
}

static void menuSetOptionCall(const RemoteCall& call)
{
    // Unlike the request that reads the selection, this one sends no reply.
    setMenuSelection(call.word(0));
}

// MENUGETDATACALL: the item's data text when it fits the room asked for.
static void menuGetDataCall(const RemoteCall& call)
{
    const char* data = menuItemData(call.word(0));
    int32_t length = data ? static_cast<int32_t>(strlen(data)) : 0;
    // A text that does not fit is withheld whole and not cut: 12 characters with room for 10
    // answer 0. An item without data and one with an empty text answer 0 as well, so the requester
    // cannot tell these cases apart.
    if (length > call.word(1))
        length = 0;
    CallFunctionRemote(MENUGETDATARET, IN_RESP, {inlineParam(length), blobParam(length, data)});
}

// MSGBOXCALL: the button, or minus the box's error.
static void msgBoxCall(const RemoteCall& call)
{
    int32_t answer = 0;
    // Keys typed ahead of the box wait in the key queue or, moved there while
    // the program polled the keyboard, in the type-ahead ring: the box
    // answers them first.
    int error = showMessageBox(call.text(0), call.text(1), call.text(2), call.text(3), &answer,
                               [] { return static_cast<int32_t>(keyboardRoutine(KEYBOARD_NEXT_KEY, 0)); });
    // One number carries both outcomes: a button as it is, or an error with its sign turned, so
    // that error 5 arrives as -5.
    CallFunctionRemote(MSGBOXRET, IN_RESP, {inlineParam(error ? -error : answer)});
}

// FILEDIALOGCALL: the dialog's result and the chosen name.
static void fileDialogCall(const RemoteCall& call)
{
    char chosen[FILEOS_MAX_PATH] = "";
    const int result = runFileDialog(mainFrame, call.text(0) ? call.text(0) : "", call.text(1) ? call.text(1) : "",
                                     chosen, sizeof chosen);
    // The name travels with its NUL, so "a.txt" counts 6 bytes. Any result other than 0 sends an
    // empty blob, whatever the buffer holds.
    const int32_t length = result == 0 ? static_cast<int32_t>(strlen(chosen)) + 1 : 0;
    CallFunctionRemote(FILEDIALOGRET, IN_RESP, {inlineParam(result), blobParam(length, chosen)});
}

// SAVESCREENPOSCALL: the frames' placements go to the settings store.
static void saveScreenPosCall(const RemoteCall&)
{
    // The reply goes out after the saving and holds 0 in every case; it tells the requester that
    // the call is done, not whether it succeeded.
    saveWindowSettings();
    CallFunctionRemote(SAVESCREENPOSRET, IN_RESP, {inlineParam(0)});
}

// SETICONCALL: the frames take the picture as their icon.
static void setIconCall(const RemoteCall& call)
{
    CallFunctionRemote(SETICONRET, IN_RESP, {inlineParam(setFrameIcon(call.text(0)))});
}

static void printerListCall(const RemoteCall& call)
{
    dictEntry* array = nullptr;
    // The count is negative when the array cannot be read or the request held none; the printers
    // are looked up only with an array to fill.
    int32_t count = readVariable(call.blob(0), call.length(0), &array) == 0 && array ? fillPrinterList(array) : -ERR_SYSTEM;
    // Serialised after the filling, so the reply has the printer names, and before the array is
    // released. It runs after a failed read too, to keep the reply's shape.
    SerializeBuffer* value = serializeVariable(array);
    CallFunctionRemote(PRINTERLISTRET, IN_RESP, {inlineParam(count), blobParam(value->length, value->data)});
    ZV_DELETE(value);
    releaseVariable(array);
}

// ---- installing them ---------------------------------------------------------------

static const RemoteHandlerEntry screenHandlers[] = {
    {INJECTKEY, injectKey},
    {SCREENACTIONCALL, screenActionCall},
    {LINPUTCALL, linputCall},
    {KEYBOARDCALL, keyboardCall},
    {FIELDSCALL, fieldsCall},
    {DLLFUNCTIONCALL, dllFunctionCallHandler},
    {HIDECONSOLE, hideConsole},
    {STATUSLINESETTINGS, statusLineSettings},
    {STATUSLINEFIELD, statusLineField},
    {SCREENTITLE, screenTitle},
    {SCREENSHUTDOWN, screenShutdown},
    {EXITREQUESTCALL, exitRequest},
    {VERSIONCHECK, versionCheck},
    {KEYAVAILABLE, keyAvailable},
    {MENUREADCALL, menuReadCall},
    {MENUDEFINECALL, menuDefineCall},
    {MENUUPDATECALL, menuUpdateCall},
    {MENUCLEANUPCALL, menuCleanupCall},
    {MENUGETOPTIONCALL, menuGetOptionCall},
    {MENUGETDATACALL, menuGetDataCall},
    {GETENVCALL, getEnvCall},
    {WINDOWFONTCALL, windowFontCall},
    {STATUSFONTSCALL, statusFontsCall},
    {FONTNAMECALL, fontNameCall},
    {SETENVVALUE, setEnvValueCall},
    {DLLOPENWINDOWCALL, dllOpenWindowCall},
    {CONFIGMESSAGE, configMessageCall},
    {CONFIGEXIT, configExitCall},
    {CONFIGPREFIX, configPrefixCall},
    {CONFIGPRINT, configPrintCall},
    {CONFIGWAITCALL, configWaitCall},
    {GETUNITCALL, getUnitCall},
    {MESSAGEBOXCALL, messageBoxCall},
    {SESSIONIDCALL, sessionIdCall},
    {GETUNUSEDIDCALL, unusedIdCall},
    {SETCANCLOSECALL, setCanClose},
    {WRITETEXTBLOCK, writeTextBlock},
    {PROGRAMCONTROL, programControl},
    {OPENWINDOWCALL, openWindowCall},
    {SCREENFREEZE, screenFreeze},
    {SCREENTHAW, screenThaw},
    {PRINTERLISTCALL, printerListCall},
    {MSGBOXCALL, msgBoxCall},
    {FILEDIALOGCALL, fileDialogCall},
    {SAVESCREENPOSCALL, saveScreenPosCall},
    {SETICONCALL, setIconCall},
    {GETFIELDSCONFIGCALL, getFieldsConfigCall},
    {SETFIELDSCONFIG, setFieldsConfigCall},
    {SELECTCHOICECALL, selectChoiceCall},
    {MENUSETOPTIONCALL, menuSetOptionCall},
    {OPENTERMINALCALL, openTerminalCall},
    {CURTABCALL, curTabCall},
    {CONFIGCOLOR, configColorCall},
    {CLEARATTRIBUTES, clearAttributesCall},
    {CONFIGATTRIBUTECALL, configAttributeCall},
    {CONFIGKEYBOARDCALL, configKeyboardCall},
    {CLIENTCURRENTDIRCALL, clientCurrentDirCall},
    {CLEARPICTURECACHE, clearPictureCacheCall},
};

// Must run before the first request arrives, since a remote action reaches its function only
// through the table installed here.
void registerScreenActionHandlers()
{
    installRemoteHandlers(screenHandlers);
    registerClientFileHandlers();
    // These last three calls hand over this side's functions as pointers: the MSG verbs, the
    // notices of DLL windows opening and closing, and the help viewer. The code that calls them
    // needs no direct reference to the screen side.
    installMsgFunction(msgFunction);
    installDllWindowNotices(onDllWindowOpened, onDllWindowsClosed);
    installHelpViewer(showHelp);
}
