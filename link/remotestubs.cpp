// remotestubs.cpp - the stubs that send the remote requests.
//
// A stub builds the blobs of its parameters and holds them while the request
// is handled (a handler may end the process, and the stub never returns
// then), and, for a request with a reply, collects the reply into its result
// and outputs.
#include <cstring>
#include <vector>

#include "core/basic.h"
#include "core/common.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "core/platform/platform.h"
#include "files/qkname.h"
#include "files/ufcb.h"
#include "link/actionnumbers.h"
#include "link/fieldsconfig.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/screenactions.h"
#include "link/serialize.h"
#include "link/serialrecords.h"

// Record parameters built on the stack.
struct UnitArg {
    // arg() hands out a pointer into this array, so the object must be a named local that outlives
    // every RemoteArg made from it.
    uint8_t bytes[UNIT_RECORD_SIZE];
    int32_t length;
    explicit UnitArg(const ufcb* unit) { length = writeUnitRecord(unit, bytes); }
    // A length of 0 goes with a null pointer, so a unit without a record is sent as no data and
    // never as the unfilled array.
    RemoteArg arg() const { return blobParam(length, length ? bytes : nullptr); }
};

// Works as UnitArg does: the record is written once in the constructor, and arg() refers to the
// bytes held here, or to nothing when the length is 0.
struct AttributeArg {
    uint8_t bytes[ATTRIBUTE_RECORD_SIZE];
    int32_t length;
    explicit AttributeArg(const Attribute* attribute) { length = writeAttributeRecord(attribute, bytes); }
    RemoteArg arg() const { return blobParam(length, length ? bytes : nullptr); }
};

// A snapshot of the global programinputstate taken at construction: a change made to the global
// afterwards is not in the request. The record has a fixed size, so there is no length to keep and
// no empty form.
struct InputStateArg {
    uint8_t bytes[INPUTSTATE_RECORD_SIZE];
    InputStateArg() { writeInputStateRecord(&programinputstate, bytes); }
    RemoteArg arg() const { return blobParam(sizeof(bytes), bytes); }
};

static RemoteArg textParam(const char* text)
{
    // The length includes the closing NUL, so "abc" goes as 4 bytes. A null text has length 0.
    return blobParam(SERIALIZE_STRING_LEN(text), text);
}

// Ownership stays with the Held, which has to remain in scope until the request has been handled.
// The buffer object itself must exist, as it is dereferenced even when it carries no bytes.
static RemoteArg bufferParam(const Held<SerializeBuffer>& buffer)
{
    return blobParam(buffer->length, buffer->data);
}

// A reply that answers a number and bytes into a buffer of room bytes.
static RemoteReply bufferReply(int32_t* result, char* buffer, int32_t room)
{
    // The middle member is the unit to update from the reply; requests that answer plain bytes
    // have none.
    return RemoteReply{result, nullptr, BytesBack{buffer, room}};
}

// ---- screen actions ------------------------------------------------------

// An ordinary position (not a special code, row -1) must lie on a screen of
// at most 250 rows and columns: a program can supply one, so it is refused
// as the statement's error before anything is sent.
static int checkScreenPosition(RowCol position)
{
    // This test comes first because a special code may carry any column: row -1 with column 9000
    // passes. Otherwise the row is judged before the column, so 300,300 gives ERR_FIELD_ROW, and a
    // row of -2 is refused as well.
    if (position.row == -1)
        return 0;
    if (!BETWEEN(0, 250, position.row))
        return ERR_FIELD_ROW;
    if (!BETWEEN(0, 250, position.column))
        return ERR_FIELD_COLUMN;
    return 0;
}

// The action sent; a reply's text is copied into textBack, a counted buffer.
static int sendScreenAction(ufcb* unit, int code, const ScreenActionMessage& message, uint8_t* textBack)
{
    if (int error = checkScreenPosition(message.position))
        return error;
    UnitArg unitArg(unit);
    uint8_t positionBytes[POSITION_RECORD_SIZE];
    writePositionRecord(&message.position, positionBytes);
    // Some callers put a C string in message.text and others a counted buffer passed through
    // countedAsText. The pointer does not tell which, so the action code goes along to decide how
    // the data is encoded.
    Held<SerializeBuffer> dataBuffer(screenActionDataBuffer(code, message.text));
    AttributeArg attributeArg(message.attribute);
    // The receiver tells the parameters apart by position, so their order and number are part of
    // the protocol and cannot be changed on this side alone.
    CallFunctionRemote(SCREENACTIONCALL, ORIGIN,
                       {unitArg.arg(), inlineParam(code), blobParam(sizeof(positionBytes), positionBytes),
                        inlineParam(message.count1), inlineParam(message.count2), bufferParam(dataBuffer),
                        inlineParam(message.hotSpot), attributeArg.arg()});
    int32_t result = 0;
    // The room offered for returned text is the count the buffer holds now, not its allocated
    // size: a buffer whose count is 20 offers 20 bytes. The caller must therefore set the count
    // before the call. Without a buffer the room is 0.
    const int32_t capacity = textBack ? countedLength(textBack) : 0;
    ReceiveRemoteReply(SCREENACTIONRET, {&result, unit, CountedTextBack{textBack, capacity}});
    return result;
}

int remoteScreenPrint(ufcb* unit, int code, RowCol position, const ScreenText& text)
{
    // The code must belong to the family whose data is a ScreenText, since the encoding of the
    // data follows the code. Each stub below guards its own family in the same way.
    ZV_ASSERT(isScreenTextAction(code));
    return sendScreenAction(unit, code, ScreenActionMessage(position, text), nullptr);
}

int remoteScreenCells(ufcb* unit, int code, RowCol position, const ScreenCells& cells)
{
    ZV_ASSERT(isScreenCellsAction(code));
    // Unlike the text form, the message is built with the code, because the code takes part in how
    // the cells are laid out in it.
    return sendScreenAction(unit, code, ScreenActionMessage(code, position, cells), nullptr);
}

int remoteScreenPlace(ufcb* unit, int code, RowCol position)
{
    // These two actions need nothing but a position, so the message's other members keep their
    // defaults.
    ZV_ASSERT(code == SCREEN_PLACE_CURSOR || code == SCREEN_CLEAR_SCREEN);
    return sendScreenAction(unit, code, ScreenActionMessage(position), nullptr);
}

int remoteScreenClearWindow(ufcb* unit, RowCol position, const ScreenArea& area)
{
    return sendScreenAction(unit, SCREEN_CLEAR_WINDOW, ScreenActionMessage(position, area), nullptr);
}

int remoteScreenCommand(ufcb* unit, int code)
{
    ZV_ASSERT(isScreenCommandAction(code));
    // The default message still passes through checkScreenPosition, so its default position has to
    // remain one which that check accepts.
    return sendScreenAction(unit, code, ScreenActionMessage(), nullptr);
}

int remoteScreenUnitFlag(ufcb* unit, bool set)
{
    // The message has no member for a flag, so the flag travels coded as a position. That position
    // goes through the same check as an ordinary one and must pass it, or the action is never
    // sent.
    return sendScreenAction(unit, SCREEN_UNIT_FLAG, ScreenActionMessage(screenFlagPosition(set)), nullptr);
}

int remoteScreenWindowFrame(ufcb* unit, int code, const ScreenFrame& frame)
{
    ZV_ASSERT(code == SCREEN_WINDOW_OPEN || code == SCREEN_WINDOW_CAPTION);
    // Opening a frame and changing its caption share one message form; only the code tells the
    // receiver which is meant.
    return sendScreenAction(unit, code, ScreenActionMessage(frame), nullptr);
}

int remoteScreenWindowClose(ufcb* unit, bool giveBack)
{
    // giveBack is carried in the position, as the flag of remoteScreenUnitFlag is.
    return sendScreenAction(unit, SCREEN_WINDOW_CLOSE, ScreenActionMessage(screenFlagPosition(giveBack)), nullptr);
}

int remoteScreenSetting(ufcb* unit, int code, const char* text)
{
    ZV_ASSERT(isScreenSettingAction(code));
    ScreenActionMessage message;
    message.text = text;
    return sendScreenAction(unit, code, message, nullptr);
}

int remoteScreenMinimumCellSize(ufcb* unit, int32_t height, int32_t width)
{
    ScreenActionMessage message;
    // Height goes first and width second, the same row-before-column order as in RowCol. The
    // receiver sees only two numbers, so swapping them would go unnoticed here.
    message.count1 = height;
    message.count2 = width;
    return sendScreenAction(unit, SCREEN_MIN_CELL_SIZE, message, nullptr);
}

// The counted buffer serves twice: its present content is sent as the action's data, and the text
// read is written back into it. Its count on entry limits what may come back, independently of the
// number asked for in count.
int remoteScreenReadText(ufcb* unit, RowCol position, int count, uint8_t* counted)
{
    ScreenActionMessage message(position);
    message.count1 = count;
    message.text = countedAsText(counted);
    return sendScreenAction(unit, SCREEN_READ_TEXT, message, counted);
}

int remotePrintLastRow(ufcb* unit, const uint8_t* text, int length)
{
    // The screen may take text back into a counted buffer: it gets a copy.
    Held<uint8_t> counted(static_cast<uint8_t*>(ZV_MALLOC(length + 2)));
    // The two extra bytes allocated above hold the count in front of the text, so 80 characters
    // take 82 bytes. When there is no memory the stub returns -1 and sends nothing.
    if (!counted.get())
        return -1;
    setCountedLength(counted.get(), length);
    memcpy(countedBytes(counted.get()), text, length);
    // Rows count from 0, so a window of 25 rows prints on row 24. A unit without a window size is
    // treated as having one row: a size of 0 would otherwise give row -1, which
    // checkScreenPosition lets through as a special code.
    int rows = unit->ufwinsize.row > 0 ? unit->ufwinsize.row : 1;
    return remoteScreenPrint(unit, SCREEN_PRINT_COUNTED, RowCol(rows - 1, 0),
                             {.text = countedAsText(counted.get()), .count = length});
}

// ---- input -----------------------------------------------------------------

int remoteLinput(ufcb* unit, int kind, int length, int cursor, void* line, int lineCapacity, int waitSeconds)
{
    // The line is both input and output. Its capacity is passed separately, so the edited line may
    // come back longer than the one sent, unlike in sendScreenAction, where the current count is
    // the limit.
    UnitArg unitArg(unit);
    InputStateArg state;
    Held<SerializeBuffer> lineBuffer(countedToBuffer(line));
    CallFunctionRemote(LINPUTCALL, ORIGIN, {unitArg.arg(), state.arg(), inlineParam(kind), inlineParam(length),
                                            inlineParam(cursor), bufferParam(lineBuffer), inlineParam(waitSeconds)});
    int32_t result = 0;
    ReceiveRemoteReply(LINPUTRET, {&result, unit, CountedTextBack{static_cast<uint8_t*>(line), lineCapacity}});
    return result;
}

// Asks for a key only when there may be one. Each slot has a flag that is cleared before asking
// and set again only by a positive answer. With the flag at 1 and an answer of 65, the next poll
// is sent too; after an answer of 0 the flag stays 0 and later polls return -1 locally until
// something else sets it.
int remoteKeyboard(int kind, int argument)
{
    // The two polling kinds share slot 0 and all other kinds slot 1, so a poll that finds nothing
    // does not clear the flag a waiting read relies on.
    int slot = (kind == KEYBOARD_POLL || kind == KEYBOARD_POLL_CONDITIONS) ? 0 : 1;
    // The polls of a running program come every few lines: they look at
    // the toolkit only when it can have something pending.
    if (slot == 0)
        pollPendingEvents();
    else
        processPendingEvents();
    // Read after the events have been processed, so that a flag they raise counts in this same
    // call.
    bool pending = keyPendingFlags[slot] != 0;
    // Clearing here loses nothing: whenever the flag was set, each of the cases below sends the
    // request.
    keyPendingFlags[slot] = 0;
    // Flushing and the two "nothing" kinds are sent regardless of the flag. A wait for a key is
    // sent when its argument is 0 or more, and with a negative argument only when a key is
    // pending. The remaining kinds are sent only when one is pending.
    bool send;
    if (kind == KEYBOARD_FLUSH || kind == KEYBOARD_NOTHING || kind == KEYBOARD_NOTHING_ALIAS)
        send = true;
    else if (kind == KEYBOARD_WAIT_KEY || kind == KEYBOARD_WAIT_KEY_ALIAS)
        send = argument >= 0 || pending;
    else
        send = pending;
    // The same -1 is the starting value of the result below, so a caller sees no difference
    // between a request that was not sent and one that brought no key.
    if (!send)
        return -1;
    CallFunctionRemote(KEYBOARDCALL, ORIGIN, {inlineParam(kind), inlineParam(argument)});
    int32_t result = -1;
    ReceiveRemoteReply(KEYBOARDRET, {&result});
    // One key was there, so another may follow: the next call has to ask again.
    if (result > 0)
        keyPendingFlags[slot] = 1;
    return result;
}

int announceFirstKey()
{
    // A latch: the announcement goes out once, and further calls return 0 until code elsewhere
    // resets keyAnnounced.
    if (keyAnnounced)
        return 0;
    // Set before sending, so that a call made while the announcement is being handled does not
    // send a second one.
    keyAnnounced = 1;
    return CallFunctionRemote(KEYAVAILABLE, ORIGIN, {});
}

int remoteFields(ufcb* unit, int flags, const FieldsValues& values, int waitSeconds, const Operand* operands,
                 int32_t count)
{
    Held<SerializeBuffer> arguments(serializeArguments(operands, count));
    // The order is fixed as specifications, highlights, help, and the request below passes them in
    // that order. Each sits in its own Held, so all three are released together when the stub
    // returns.
    Held<SerializeBuffer> valueBuffers[3] = {Held<SerializeBuffer>(serializeVariable(values.specifications)),
                                             Held<SerializeBuffer>(serializeVariable(values.highlights)),
                                             Held<SerializeBuffer>(serializeVariable(values.help))};
    UnitArg unitArg(unit);
    InputStateArg state;
    CallFunctionRemote(FIELDSCALL, ORIGIN, {unitArg.arg(), inlineParam(flags), inlineParam(waitSeconds), state.arg(),
                                            bufferParam(valueBuffers[0]), bufferParam(valueBuffers[1]),
                                            bufferParam(valueBuffers[2]), bufferParam(arguments)});
    int32_t result = 0;
    // The operands that were serialized for the request are also the places for the answer, so the
    // array must keep its order and its count in between. The last member is the DLL result block,
    // which this request does not have.
    ReceiveRemoteReply(FIELDSRET, {&result, unit, OperandsBack{operands, count, nullptr}});
    return result;
}

// ---- menus ---------------------------------------------------------------------

int remoteMenuDefine(dictEntry* const arrays[3])
{
    // The arrays are only read: the reply brings back a number and has no place for array values.
    Held<SerializeBuffer> values[3] = {Held<SerializeBuffer>(serializeVariable(arrays[0])),
                                       Held<SerializeBuffer>(serializeVariable(arrays[1])),
                                       Held<SerializeBuffer>(serializeVariable(arrays[2]))};
    CallFunctionRemote(MENUDEFINECALL, ORIGIN, {bufferParam(values[0]), bufferParam(values[1]), bufferParam(values[2])});
    int32_t result = 0;
    ReceiveRemoteReply(MENUDEFINERET, {&result});
    return result;
}

int remoteMenuUpdate(dictEntry* array, int kind)
{
    Held<SerializeBuffer> value(serializeVariable(array));
    CallFunctionRemote(MENUUPDATECALL, ORIGIN, {bufferParam(value), inlineParam(kind)});
    int32_t result = 0;
    ReceiveRemoteReply(MENUUPDATERET, {&result});
    return result;
}

int remoteMenuRead(dictEntry* array, int kind, bool ignoreSoflow)
{
    // Only the kind is sent. The array's present content does not travel; it is just the place
    // where the reply's values go, and ignoreSoflow is passed on for that storing.
    CallFunctionRemote(MENUREADCALL, ORIGIN, {inlineParam(kind)});
    int32_t result = 0;
    ReceiveRemoteReply(MENUREADRET, {&result, nullptr, ArrayBack{array, ignoreSoflow}});
    return result;
}

int remotePrintScreenText(int rows, int columns, const uint8_t* text)
{
    // Widened before multiplying, because the product can exceed 32 bits: 50000 rows of 50000
    // columns make 2,500,000,000, which as an int would overflow and get past the check on the
    // next line. The text must hold exactly this many bytes and needs no NUL.
    int64_t bytes = static_cast<int64_t>(rows) * columns;
    ZV_ASSERT(rows > 0 && columns > 0 && bytes <= 0x7FFFFFFF);
    CallFunctionRemote(PRINTSCREENCALL, ORIGIN,
                       {inlineParam(rows), inlineParam(columns), blobParam(static_cast<int32_t>(bytes), text)});
    int32_t result = 0;
    ReceiveRemoteReply(PRINTSCREENRET, {&result});
    return result;
}

int askHelpCondition()
{
    CallFunctionRemote(FIELDHELPCALL, ORIGIN, {});
    int32_t answer = 0;
    ReceiveRemoteReply(FIELDHELPRET, {&answer});
    return answer;
}

int reportFieldErrorElement(int argumentIndex, int elementIndex)
{
    // One-way: no reply is collected, and the return value is that of the sending itself, not an
    // answer from the other side.
    return CallFunctionRemote(ERRORVARIABLE, ORIGIN, {inlineParam(argumentIndex), inlineParam(elementIndex)});
}

// The choices as one array blob, each a C string with its NUL (none for a
// missing one); the array that builds it is gone before the request is sent.
static SerializeBuffer* choiceListBuffer(const char* const* choices, int count)
{
    SerializeArray list;
    for (int i = 0; i < count; i++) {
        auto* text = ZV_NEW SerializeBuffer();
        // A missing choice gets length 0 and the copy is skipped, as a null source must not reach
        // memcpy. Its empty buffer is still stored at index i, so the choices after it keep their
        // positions.
        text->resize(SERIALIZE_STRING_LEN(choices[i]));
        if (text->length)
            memcpy(text->data, choices[i], static_cast<size_t>(text->length));
        list.setPointer(i, text);
    }
    // The returned buffer belongs to the caller, which puts it in a Held.
    return list.toBuffer();
}

int remoteSelectChoice(ufcb* unit, const char* caption, const char* const* choices, int count, int defaultChoice)
{
    // With nothing to choose from the user is not asked, and the default is the answer.
    if (count <= 0)
        return defaultChoice;
    Held<SerializeBuffer> listBuffer(choiceListBuffer(choices, count));
    UnitArg unitArg(unit);
    CallFunctionRemote(SELECTCHOICECALL, ORIGIN, {unitArg.arg(), textParam(caption), bufferParam(listBuffer),
                                                  inlineParam(defaultChoice)});
    // Starting from the default means that a reply which sets no number also leaves the default
    // chosen.
    int32_t choice = defaultChoice;
    ReceiveRemoteReply(SELECTCHOICERET, {&choice});
    return choice;
}

// ---- windows ---------------------------------------------------------------

int remoteOpenTerminal(ufcb* unit, int top, int left, int rows, int columns, const char* caption, int buttonRows,
                       int spare1, int spare2, int maximizeMode)
{
    UnitArg unitArg(unit);
    CallFunctionRemote(OPENTERMINALCALL, ORIGIN,
                       {inlineParam(top), inlineParam(left), inlineParam(rows), inlineParam(columns), textParam(caption),
                        inlineParam(buttonRows), inlineParam(spare1), inlineParam(spare2), inlineParam(maximizeMode),
                        unitArg.arg()});
    // There is no place for a number, and the stub returns 0 in every case: what came of the
    // opening can be seen only in the unit, which is updated from the reply.
    ReceiveRemoteReply(OPENTERMINALRET, {nullptr, unit});
    return 0;
}

int remoteOpenWindow(ufcb* unit, ufcb* parent, int shadow, const Attribute* border, const char* caption,
                     const char* const texts[6], int leaveCoveredControls)
{
    // Both records are sent, but only unit is given to the reply below; the parent's ufcb is not
    // changed by it.
    UnitArg unitArg(unit), parentArg(parent);
    AttributeArg borderArg(border);
    // The caption is encoded as the data of a window-open screen action, while the six texts below
    // go as plain C strings. The two forms are not interchangeable for the receiver.
    Held<SerializeBuffer> captionBuffer(screenActionDataBuffer(SCREEN_WINDOW_OPEN, caption));
    CallFunctionRemote(OPENWINDOWCALL, ORIGIN,
                       {unitArg.arg(), parentArg.arg(), inlineParam(shadow), borderArg.arg(), bufferParam(captionBuffer),
                        textParam(texts[0]), textParam(texts[1]), textParam(texts[2]), textParam(texts[3]),
                        textParam(texts[4]), textParam(texts[5]), inlineParam(leaveCoveredControls)});
    ReceiveRemoteReply(OPENWINDOWRET, {nullptr, unit});
    return 0;
}

int remoteDllOpenWindow(int windowNumber, const void* specification)
{
    // Without a specification an empty buffer object is made, since bufferParam dereferences
    // whatever the Held contains.
    Held<SerializeBuffer> buffer(specification ? countedToBuffer(specification) : ZV_NEW SerializeBuffer());
    CallFunctionRemote(DLLOPENWINDOWCALL, ORIGIN, {inlineParam(windowNumber), bufferParam(buffer)});
    int32_t result = 0;
    ReceiveRemoteReply(DLLOPENWINDOWRET, {&result});
    return result;
}

int remoteCurTab(ufcb* unit, int tab)
{
    UnitArg unitArg(unit);
    CallFunctionRemote(CURTABCALL, ORIGIN, {unitArg.arg(), inlineParam(tab)});
    int32_t result = 0;
    // The unit is sent to identify the window but is not among the places of the reply, so this
    // ufcb stays as it was.
    ReceiveRemoteReply(CURTABRET, {&result});
    return result;
}

int fetchWindowUnit(int fileNumber, ufcb* unit)
{
    // The window is named by its file number alone. The unit is purely an output: nothing it holds
    // beforehand is sent.
    CallFunctionRemote(GETUNITCALL, ORIGIN, {inlineParam(fileNumber)});
    ReceiveRemoteReply(GETUNITRET, {nullptr, unit});
    return 0;
}

// ---- frame, console and start-up dialog ------------------------------------

int remoteWriteTextBlock(ufcb* unit, const char* text, int length, int scrollFirst)
{
    UnitArg unitArg(unit);
    // A negative length is sent as 0 bytes. The length is explicit, so the text may contain NULs
    // and needs none at its end.
    return CallFunctionRemote(WRITETEXTBLOCK, ORIGIN,
                              {unitArg.arg(), blobParam(maxOf(length, 0), text), inlineParam(scrollFirst)});
}

int remoteScreenTitle(const char* title)
{
    return CallFunctionRemote(SCREENTITLE, ORIGIN, {textParam(title)});
}

int remoteScreenFreeze()
{
    return CallFunctionRemote(SCREENFREEZE, ORIGIN, {});
}

int remoteScreenThaw()
{
    return CallFunctionRemote(SCREENTHAW, ORIGIN, {});
}

int remoteSetCanClose(int flag)
{
    return CallFunctionRemote(SETCANCLOSECALL, ORIGIN, {inlineParam(flag)});
}

int remoteProgramControl(int stepMode)
{
    return CallFunctionRemote(PROGRAMCONTROL, ORIGIN, {inlineParam(stepMode)});
}

int remoteConfigMessage(ufcb* unit, const char* text, int level)
{
    // With a log the message goes there; only errors still reach the dialog.
    if (isLogFileOpen()) {
        logText(level, text);
        // Level 0 is an error and goes to both the log and the dialog; any other level stops at
        // the log. Without an open log, messages of every level go on to the dialog, and the level
        // itself is not sent.
        if (level != 0)
            return 0;
    }
    UnitArg unitArg(unit);
    return CallFunctionRemote(CONFIGMESSAGE, ORIGIN, {unitArg.arg(), textParam(text)});
}

int remoteConfigExit(int exitCode)
{
    return CallFunctionRemote(CONFIGEXIT, ORIGIN, {inlineParam(exitCode)});
}

int remoteConfigPrefix(ufcb* unit, const char* text)
{
    UnitArg unitArg(unit);
    return CallFunctionRemote(CONFIGPREFIX, ORIGIN, {unitArg.arg(), textParam(text)});
}

int remoteConfigPrint(ufcb* unit, int left, int top, const char* text)
{
    UnitArg unitArg(unit);
    return CallFunctionRemote(CONFIGPRINT, ORIGIN, {unitArg.arg(), inlineParam(left), inlineParam(top), textParam(text)});
}

int remoteConfigWait(ufcb* unit, int seconds)
{
    UnitArg unitArg(unit);
    CallFunctionRemote(CONFIGWAITCALL, ORIGIN, {unitArg.arg(), inlineParam(seconds)});
    // The reply carries nothing for the caller; collecting it makes the stub return only after the
    // wait has been answered.
    ReceiveFunctionRemote(CONFIGWAITRET);
    return 0;
}

int remoteShowErrorBox(ufcb* unit, const char* message, int retry)
{
    UnitArg unitArg(unit);
    CallFunctionRemote(MESSAGEBOXCALL, ORIGIN, {unitArg.arg(), textParam(message), inlineParam(retry)});
    int32_t answer = 0;
    ReceiveRemoteReply(MESSAGEBOXRET, {&answer});
    return answer;
}

int remoteShutdownScreen()
{
    return CallFunctionRemote(SCREENSHUTDOWN, ORIGIN, {});
}

ArrayResizer arrayResizer = nullptr;

// Help is shown by a direct call through this pointer and not by a remote request. The viewer must
// be installed before the first remoteShowHelp, which asserts it; installing another replaces the
// former.
static HelpViewer helpViewer = nullptr;

void installHelpViewer(HelpViewer viewer)
{
    helpViewer = viewer;
}

int remoteShowHelp(ufcb* window, const uint8_t* topic, int32_t pages, uint8_t* answer)
{
    ZV_ASSERT(helpViewer);
    return helpViewer(window, topic, pages, answer);
}

int remoteExitRequest(int exitCode)
{
    CallFunctionRemote(EXITREQUESTCALL, ORIGIN, {inlineParam(exitCode)});
    // The answer is collected without any place to put it, so the caller learns only that the
    // request has been answered.
    ReceiveFunctionRemote(EXITREQUESTRET);
    return 0;
}

int sendVersionCheck()
{
    // Only sends this side's release text. No comparison takes place here and no reply is
    // collected.
    return CallFunctionRemote(VERSIONCHECK, ORIGIN, {textParam(getReleaseText())});
}

// ---- sessions and settings -------------------------------------------------

int remoteGetSessionId(int wsidUnique, int32_t* firstWsid)
{
    CallFunctionRemote(SESSIONIDCALL, ORIGIN, {inlineParam(wsidUnique)});
    int32_t count = 0;
    // Two results come back: the count as the return value, and the first id through firstWsid.
    ReceiveRemoteReply(SESSIONIDRET, {&count, nullptr, SessionBack{firstWsid}});
    return count;
}

int remoteGetUnusedId(int wsidUnique)
{
    CallFunctionRemote(GETUNUSEDIDCALL, ORIGIN, {inlineParam(wsidUnique)});
    int32_t id = 0;
    ReceiveRemoteReply(GETUNUSEDIDRET, {&id});
    return id;
}

int remoteGetFieldsConfig()
{
    CallFunctionRemote(GETFIELDSCONFIGCALL, ORIGIN, {});
    ReceiveFunctionRemote(GETFIELDSCONFIGRET);
    return 0;
}

// Requests that no side installed a handler for are not sent: a request
// nobody handles ends the process.
static bool peerHandles(int action)
{
    // Ask with the number of the request, never with that of its reply: replies have no handler,
    // so the answer would be false. It is false as well for a number outside the catalogue and for
    // any request made before the handlers are installed.
    const RemoteActionInfo* info = remoteActionInfo(action);
    return info && info->handler;
}

int remoteGetEnv(int index, char* buffer, int32_t room)
{
    // Emptied first, so the caller finds an empty string when there is no handler. With no room at
    // all, not even this byte may be written.
    if (room > 0)
        buffer[0] = 0;
    if (!peerHandles(GETENVCALL))
        return -1;
    CallFunctionRemote(GETENVCALL, ORIGIN, {inlineParam(index), inlineParam(room)});
    int32_t length = -1;
    ReceiveRemoteReply(GETENVRET, bufferReply(&length, buffer, room));
    return length;
}

int remoteWindowFont(ufcb* unit, int kind, char* buffer, int32_t room)
{
    // Here -2 stands for no answer, and the buffer is left untouched, whereas remoteGetEnv empties
    // it first.
    if (!peerHandles(WINDOWFONTCALL))
        return -2;
    UnitArg unitArg(unit);
    CallFunctionRemote(WINDOWFONTCALL, ORIGIN, {unitArg.arg(), inlineParam(kind), inlineParam(room)});
    int32_t length = -2;
    ReceiveRemoteReply(WINDOWFONTRET, bufferReply(&length, buffer, room));
    return length;
}

void remoteFontName(int16_t fontId, char* buffer, int32_t size)
{
    if (size <= 0)
        return;
    buffer[0] = 0;
    if (!peerHandles(FONTNAMECALL))
        return;
    CallFunctionRemote(FONTNAMECALL, ORIGIN, {inlineParam(fontId)});
    // One byte is kept back for the NUL written below: a size of 32 offers 31 bytes, and a name of
    // 31 gets its NUL at index 31. A size of 1 offers none and gives the empty string.
    int32_t length = -1, room = size - 1;
    ReceiveRemoteReply(FONTNAMERET, bufferReply(&length, buffer, room));
    // A length of -1 or 0 ends the string at its first byte, so the caller receives a valid C
    // string either way.
    buffer[length > 0 ? length : 0] = 0;
}

int remoteStatusFonts(char** names)
{
    *names = nullptr;
    // The caller's pointer is already null at this point, so with no handler it gets -1 and no
    // list.
    if (!peerHandles(STATUSFONTSCALL))
        return -1;
    CallFunctionRemote(STATUSFONTSCALL, ORIGIN, {});
    int32_t count = -1;
    ReceiveRemoteReply(STATUSFONTSRET, {&count, nullptr, FontNamesBack{names}});
    return count;
}

int remoteSetEnv(int code, const char* value)
{
    // A missing handler gives 0, so the setting is skipped without the caller being told. The icon
    // and screen-position requests below do the same.
    if (!peerHandles(SETENVVALUE))
        return 0;
    return CallFunctionRemote(SETENVVALUE, ORIGIN, {inlineParam(code), textParam(value)});
}

int remoteSetIcon(const char* fileName)
{
    if (!peerHandles(SETICONCALL))
        return 0;
    CallFunctionRemote(SETICONCALL, ORIGIN, {textParam(fileName)});
    int32_t result = 0;
    ReceiveRemoteReply(SETICONRET, {&result});
    return result;
}

int remoteSaveScreenPosition()
{
    if (!peerHandles(SAVESCREENPOSCALL))
        return 0;
    CallFunctionRemote(SAVESCREENPOSCALL, ORIGIN, {});
    int32_t result = 0;
    ReceiveRemoteReply(SAVESCREENPOSRET, {&result});
    return result;
}

int remoteSetFieldsConfig()
{
    uint8_t record[FIELDSCONFIG_RECORD_SIZE];
    // The whole of fieldsconfig is sent, not a single setting: change the global first, then call
    // this. There is no peerHandles test, so a handler must be installed by then.
    writeFieldsConfigRecord(&fieldsconfig, record);
    return CallFunctionRemote(SETFIELDSCONFIG, ORIGIN, {blobParam(sizeof(record), record)});
}

// ---- menus, message box, printers, client names, DLL calls -------------------

// ---- configuration kept on the screen side ------------------------------------------

int remoteClearAttributes()
{
    if (peerHandles(CLEARATTRIBUTES))
        CallFunctionRemote(CLEARATTRIBUTES, ORIGIN, {});
    return 0;
}

int remoteConfigAttribute(const char* name, Attribute& mono, Attribute& color, const char* fontText)
{
    if (!peerHandles(CONFIGATTRIBUTECALL))
        return 0;
    // Both attributes are input and output: their present values are sent, and the reply's values
    // are written over them. With no handler they remain as they were.
    AttributeArg monoArg(&mono), colorArg(&color);
    CallFunctionRemote(CONFIGATTRIBUTECALL, ORIGIN, {textParam(name), monoArg.arg(), colorArg.arg(), textParam(fontText)});
    ReceiveRemoteReply(CONFIGATTRIBUTERET, {nullptr, nullptr, AttributesBack{&mono, &color}});
    return 0;
}

int remoteConfigColor(const char* name, int32_t rgb)
{
    if (peerHandles(CONFIGCOLOR))
        CallFunctionRemote(CONFIGCOLOR, ORIGIN, {textParam(name), inlineParam(rgb)});
    return 0;
}

int remoteConfigKeyboard(const char* text)
{
    if (!peerHandles(CONFIGKEYBOARDCALL))
        return 0;
    CallFunctionRemote(CONFIGKEYBOARDCALL, ORIGIN, {textParam(text)});
    int32_t result = 0;
    ReceiveRemoteReply(CONFIGKEYBOARDRET, {&result});
    return result;
}

int remoteClientCurrentDir(const char* folder)
{
    if (!peerHandles(CLIENTCURRENTDIRCALL))
        return 0;
    CallFunctionRemote(CLIENTCURRENTDIRCALL, ORIGIN, {textParam(folder)});
    int32_t result = 0;
    ReceiveRemoteReply(CLIENTCURRENTDIRRET, {&result});
    return result;
}

int remotePrintScreenImage(const char* printer)
{
    if (peerHandles(PRINTSCREENIMAGE))
        CallFunctionRemote(PRINTSCREENIMAGE, ORIGIN, {textParam(printer)});
    return 0;
}

bool remoteGetPictureData(const char* name, std::string* bytes)
{
    // Cleared first, so every failure leaves an empty string and the caller never sees bytes from
    // an earlier picture.
    bytes->clear();
    if (!name || !peerHandles(GETPICTUREDATACALL))
        return false;
    CallFunctionRemote(GETPICTUREDATACALL, ORIGIN, {textParam(name)});
    ReceiveRemoteReply(GETPICTUREDATARET, {nullptr, nullptr, FileBytesBack{bytes}});
    // Emptiness is the only sign of failure in the reply, so a picture of no bytes counts as not
    // found.
    return !bytes->empty();
}

// The whole file of a name of the language (expanded as OPEN expands it),
// or nothing: a file that changes length while it is read is not taken.
static bool readWholeFile(const char* name, std::string* bytes)
{
    // A ":" name is the operating system's own and needs no drive (the
    // start-up picture is read before the configuration sets the drives).
    QkName expanded;
    if ((name[0] == ':' ? qkNameClassify(name, &expanded) : qkNameExpand(name, &expanded)) != 0)
        return false;
    const int handle = qkOpen(expanded, nullptr, OS_ACCESS_READ, OFW_EXISTING);
    if (handle < 0)
        return false;
    const int64_t length = qkLength(handle);
    // An empty file and a failed length are both refused. The upper bound keeps the size within
    // the 32-bit length of a blob, to which replyPictureData narrows it.
    bool whole = length > 0 && length < INT32_MAX;
    if (whole) {
        bytes->resize(static_cast<size_t>(length));
        // After a short read the string still has its full size with only part of it filled, so
        // the caller must discard it when this function returns false.
        whole = qkRead(handle, bytes->data(), length) == length;
    }
    // Every path after a successful open comes through here, so the handle is closed whether or
    // not the read succeeded.
    qkClose(handle);
    return whole;
}

void replyPictureData(const char* name)
{
    std::string bytes;
    if (!name || !readWholeFile(name, &bytes))
        bytes.clear();
    // A reply is sent even when the file could not be read, because the requester is waiting for
    // one; the empty blob is what remoteGetPictureData turns into false. IN_RESP marks the message
    // as an answer, where requests use ORIGIN.
    CallFunctionRemote(GETPICTUREDATARET, IN_RESP,
                       {blobParam(static_cast<int32_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data())});
}

int setPictureCache(int on)
{
    // Any nonzero value is stored as 1, so 5 and 1 put the same byte in the record.
    fieldsconfig.pictureCache = static_cast<uint8_t>(on ? 1 : 0);
    // The new setting goes out before the cache is cleared, so the clearing is handled with that
    // setting already sent. The cache is cleared when switching on as well as off.
    remoteSetFieldsConfig();
    if (peerHandles(CLEARPICTURECACHE))
        CallFunctionRemote(CLEARPICTURECACHE, ORIGIN, {});
    return 0;
}

int remoteMenuGetOption()
{
    // -1 means no option, whether nobody handles the request or the reply sets none.
    if (!peerHandles(MENUGETOPTIONCALL))
        return -1;
    CallFunctionRemote(MENUGETOPTIONCALL, ORIGIN, {});
    int32_t item = -1;
    ReceiveRemoteReply(MENUGETOPTIONRET, {&item});
    return item;
}

void remoteMenuSetOption(int item)
{
    if (peerHandles(MENUSETOPTIONCALL))
        CallFunctionRemote(MENUSETOPTIONCALL, ORIGIN, {inlineParam(item)});
}

int remoteMenuCleanup()
{
    if (!peerHandles(MENUCLEANUPCALL))
        return 0;
    CallFunctionRemote(MENUCLEANUPCALL, ORIGIN, {});
    // Waits for the cleanup to be answered before returning; the reply brings no value.
    ReceiveFunctionRemote(MENUCLEANUPRET);
    return 0;
}

int remoteMenuGetData(int item, char* buffer, int32_t room)
{
    if (!peerHandles(MENUGETDATACALL))
        return 0;
    CallFunctionRemote(MENUGETDATACALL, ORIGIN, {inlineParam(item), inlineParam(room)});
    int32_t length = 0;
    // The same room is sent in the request and used for the reply, so both sides work with one
    // limit.
    ReceiveRemoteReply(MENUGETDATARET, bufferReply(&length, buffer, room));
    return length;
}

int remoteMessageBox(const char* text, const char* caption, const char* buttons, const char* icon, int32_t* answer)
{
    CallFunctionRemote(MSGBOXCALL, ORIGIN, {textParam(text), textParam(caption), textParam(buttons), textParam(icon)});
    int32_t result = 0;
    ReceiveRemoteReply(MSGBOXRET, {&result});
    // One number carries two meanings. A negative one is an error with its sign turned: -57
    // returns 57 and leaves *answer alone. Otherwise it is the button: 3 stores 3 in *answer and
    // returns 0.
    if (result < 0)
        return -result;
    *answer = result;
    return 0;
}

int remoteFileDialog(const char* name, const char* path, char* chosen, int size)
{
    CallFunctionRemote(FILEDIALOGCALL, ORIGIN, {textParam(name), textParam(path)});
    // Starts as an error and not as 0, so a reply that sets no number is not mistaken for a chosen
    // file.
    int32_t result = ERR_NOT_LOCAL_NAME;
    ReceiveRemoteReply(FILEDIALOGRET, bufferReply(&result, chosen, size));
    return result;
}

int remotePrinterList(dictEntry* array)
{
    Held<SerializeBuffer> value(serializeVariable(array));
    CallFunctionRemote(PRINTERLISTCALL, ORIGIN, {bufferParam(value), inlineParam(0)});
    int32_t count = 0;
    // The array that was sent is also filled from the reply. Its false means that string overflow
    // is not ignored while storing, where remoteMenuRead leaves that to its caller.
    ReceiveRemoteReply(PRINTERLISTRET, {&count, nullptr, ArrayBack{array, false}});
    return count;
}

int remoteClientPath(const char* name, char* buffer, int32_t room)
{
    // The local path drops the first two characters of the name, so the name must have at least
    // two. The remote request below sends it whole.
    if (!peerHandles(CLIENTPATHCALL)) {
        // The screen side runs in this process: its files are ours.
        return fileOsFullPath(name + 2, buffer, room);
    }
    CallFunctionRemote(CLIENTPATHCALL, ORIGIN, {textParam(name), inlineParam(room)});
    int32_t error = 0;
    ReceiveRemoteReply(CLIENTPATHRET, bufferReply(&error, buffer, room));
    // The number is an error code here, not a length. It is handed to the file layer and the stub
    // returns -1, so callers look the error up there.
    if (error) {
        fileOsSetError(error);
        return -1;
    }
    return 0;
}

int remoteDllFunction(int kind, dictEntry* const* arguments, int32_t count, int32_t* block)
{
    std::vector<Operand> operands;
    // Each variable is wrapped as an operand because both the serializer and the reply work on
    // operands. The vector must not grow or go away before the reply, which writes through its
    // data().
    for (int32_t i = 0; i < count; i++)
        operands.push_back(Operand::variableOf(arguments[i]));
    Held<SerializeBuffer> argumentBuffer(serializeArguments(operands.data(), count));
    uint8_t blockBytes[DLLRESULT_RECORD_SIZE];
    writeDllResultRecord(block, blockBytes);
    CallFunctionRemote(DLLFUNCTIONCALL, ORIGIN,
                       {bufferParam(argumentBuffer), blobParam(sizeof(blockBytes), blockBytes), inlineParam(kind)});
    int32_t result = 0;
    // The block is also used both ways: its values went out in the request, and the reply's are
    // stored back into it.
    ReceiveRemoteReply(DLLFUNCTIONRET, {&result, nullptr, OperandsBack{operands.data(), count, block}});
    return result;
}

// ---- client files ------------------------------------------------------------------

int remoteClientOpen(const char* name, int access, int createMode)
{
    // The client file stubs from here on do not test peerHandles as remoteClientPath does, so call
    // them only when the other side has its handlers installed.
    CallFunctionRemote(CLIENTOPENCALL, ORIGIN, {textParam(name), inlineParam(access), inlineParam(createMode)});
    int32_t handle = -1;
    ReceiveRemoteReply(CLIENTOPENRET, {&handle});
    return handle;
}

int64_t remoteClientRead(int handle, void* buffer, int64_t count)
{
    // Limited while still 64 bits wide, since narrowing a count such as 5,000,000,000 first would
    // change its value. A negative count becomes 0, and a large one is cut to
    // CLIENT_TRANSFER_LIMIT, so one call may read less than asked and the caller has to continue
    // from the returned number.
    int32_t size = count <= 0 ? 0 : count >= CLIENT_TRANSFER_LIMIT ? CLIENT_TRANSFER_LIMIT : static_cast<int32_t>(count);
    CallFunctionRemote(CLIENTREADCALL, ORIGIN, {inlineParam(handle), inlineParam(size)});
    int32_t read = -1;
    ReceiveRemoteReply(CLIENTREADRET, bufferReply(&read, static_cast<char*>(buffer), size));
    return read;
}

int64_t remoteClientWrite(int handle, const void* bytes, int64_t count)
{
    // Unlike a read, a write that is too large is refused and not cut: nothing is sent, the error
    // is set and -1 is returned. The caller must split the data; exactly CLIENT_TRANSFER_LIMIT
    // bytes are still accepted.
    if (count < 0 || count > CLIENT_TRANSFER_LIMIT) {
        fileOsSetError(ERR_RECORD_OVERFLOW);
        return -1;
    }
    CallFunctionRemote(CLIENTWRITECALL, ORIGIN, {inlineParam(handle), blobParam(static_cast<int32_t>(count), bytes)});
    int32_t written = -1;
    ReceiveRemoteReply(CLIENTWRITERET, {&written});
    return written;
}

int remoteClientClose(int handle)
{
    CallFunctionRemote(CLIENTCLOSECALL, ORIGIN, {inlineParam(handle)});
    int32_t result = -1;
    ReceiveRemoteReply(CLIENTCLOSERET, {&result});
    return result;
}

int remoteClientDelete(const char* name)
{
    CallFunctionRemote(CLIENTDELETECALL, ORIGIN, {textParam(name)});
    int32_t result = -1;
    ReceiveRemoteReply(CLIENTDELETERET, {&result});
    return result;
}

int remoteClientListDirectory(const char* pattern, int kind, fileOsDirEntry** entries, int* count)
{
    *entries = nullptr;
    *count = 0;
    // The outputs were cleared above, so a failed listing leaves a null list and a count of 0.
    CallFunctionRemote(CLIENTDIRCALL, ORIGIN, {textParam(pattern), inlineParam(kind)});
    int32_t result = -1;
    ReceiveRemoteReply(CLIENTDIRRET, {&result, nullptr, DirectoryBack{entries, count}});
    return result;
}

int remoteClientFreeSpace(const char* name, double* freeBytes)
{
    CallFunctionRemote(CLIENTFREESPACECALL, ORIGIN, {textParam(name)});
    int32_t result = -1;
    // The free space comes back through freeBytes, which this stub does not preset; the return
    // value, -1 until the reply sets it, tells whether to use it.
    ReceiveRemoteReply(CLIENTFREESPACERET, {&result, nullptr, NumberBack{freeBytes}});
    return result;
}

int remoteClientIsDirectory(const char* name)
{
    CallFunctionRemote(CLIENTISDIRCALL, ORIGIN, {textParam(name)});
    // Starts at -1, so a request left without an answer differs from a plain 0.
    int32_t result = -1;
    ReceiveRemoteReply(CLIENTISDIRRET, {&result});
    return result;
}
