// remote.h - the remote calls between the program side and the screen side:
// the message layer and the program side's stubs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

#include "core/basic.h"
#include "core/valuetypes.h"
#include "link/actionnumbers.h"
#include "link/operands.h"
#include "link/screenactions.h"

struct ufcb;
struct dictEntry;
struct fileOsDirEntry;
class SerializeBuffer;

// Directions.
enum : int { ORIGIN = 0, IN_RESP = 1 };

#define REMOTE_MAX_PARMS 150
#define REMOTE_MARKER 1000
#define REMOTE_HEADER_SIZE 24

// ---- the message layer ---------------------------------------------------

// One parameter of a call: an inline 32-bit word (length 0), or a blob of
// length bytes. A blob with no bytes travels as an inline 0.
struct RemoteArg {
    int32_t length;
    const void* bytes;
    int32_t word;
};
inline RemoteArg inlineParam(int32_t word) { return RemoteArg{0, nullptr, word}; }
inline RemoteArg blobParam(int32_t length, const void* bytes) { return RemoteArg{length, bytes, 0}; }

// A message as the handlers see it: per parameter its length and either its
// inline word (length 0) or where its bytes lie inside the message; the
// other of the two is 0.
struct RemoteCall {
    int action;
    int direction;
    int n;
    int32_t lengths[REMOTE_MAX_PARMS];
    int32_t words[REMOTE_MAX_PARMS];
    const uint8_t* blobs[REMOTE_MAX_PARMS];

    int32_t length(int i) const { return lengths[i]; }
    int32_t word(int i) const { return words[i]; }
    const uint8_t* blob(int i) const { return lengths[i] ? blobs[i] : nullptr; }
    // A text parameter (a NUL-terminated blob), or none for an inline one.
    const char* text(int i) const { return reinterpret_cast<const char*>(blob(i)); }
};

// The one pending message, and which side's code is running. The mailbox
// holds at most one message, whole (its sizes and counts agree as the table
// in remote.cpp lays them out): a message goes in only while the mailbox is
// empty, and ReceiveFunctionRemote empties it before the handler runs. A
// request is therefore handled before the next message is built, and a
// reply is collected before its requester sends again.
extern uint8_t* remoteMailbox;
extern bool programSide;
// Messages handled and their bytes, per action and in all (for inspection).
extern int32_t remoteCallCount[REMOTE_ACTION_COUNT + 1];
extern int32_t remoteCallBytes[REMOTE_ACTION_COUNT + 1];
extern int32_t remoteCallTotal;
extern int32_t remoteCallTotalBytes;
extern int32_t receiveStatus;

// Builds one message and leaves it in the mailbox; a request (ORIGIN) is
// handled at once, with programSide inverted while its handler runs. Always 0.
int CallFunctionRemote(int action, int direction, int n, const RemoteArg* args);
inline int CallFunctionRemote(int action, int direction, std::initializer_list<RemoteArg> args)
{
    return CallFunctionRemote(action, direction, static_cast<int>(args.size()), args.begin());
}
// Takes the pending message and handles it: with expected 0 as a request;
// with a reply's action number, decoding a reply that brings nothing back.
// Always 0.
int ReceiveFunctionRemote(int expected);

// The part of a typed reply beyond its first word and unit: one kind per
// reply, as its decoder reads it.
// SCREENACTIONRET, LINPUTRET: a counted text copied up to capacity bytes.
struct CountedTextBack {
    uint8_t* text = nullptr;
    int32_t capacity = 0;
};
// The replies of text and bytes (a name, a value, a file's data): into a
// buffer of room bytes.
struct BytesBack {
    char* buffer = nullptr;
    int32_t room = 0;
};
// FIELDSRET and DLLFUNCTIONRET: the operands, whose variables take the
// values written back, and the DLL call's result record (none for FIELDS).
struct OperandsBack {
    const Operand* operands = nullptr;
    int32_t count = 0;
    int32_t* dllResult = nullptr;
};
// SESSIONIDRET: the first workstation id.
struct SessionBack {
    int32_t* firstWsid = nullptr;
};
// REMOTEPRINTOPENRET: the print job, its block into a buffer of room bytes
// and the two program-side words.
struct PrintOpenBack {
    int32_t* job = nullptr;
    char* buffer = nullptr;
    int32_t room = 0;
    int32_t* programWords[2] = {nullptr, nullptr};
};
// PRINTERLISTRET, MENUREADRET: the program's array the reply fills, and
// whether a menu item longer than its element is cut.
struct ArrayBack {
    dictEntry* array = nullptr;
    bool ignoreOverflow = false;
};
// CLIENTFREESPACERET.
struct NumberBack {
    double* number = nullptr;
};
// GETPICTUREDATARET: the file's bytes.
struct FileBytesBack {
    std::string* bytes = nullptr;
};
// STATUSFONTSRET: a new block of the caller's.
struct FontNamesBack {
    char** names = nullptr;
};
// CLIENTDIRRET: a new array of the caller's and its count.
struct DirectoryBack {
    fileOsDirEntry** entries = nullptr;
    int* count = nullptr;
};
// CONFIGATTRIBUTERET: the two attributes that take the font.
struct AttributesBack {
    Attribute* mono = nullptr;
    Attribute* color = nullptr;
};

// What a typed reply is decoded into: the reply's first word and the unit
// (read over the caller's), each only where the caller gives it, and the
// part of the reply's kind (none for a reply of a word or a unit).
struct RemoteReply {
    int32_t* result = nullptr;
    ufcb* unit = nullptr;
    std::variant<std::monostate, CountedTextBack, BytesBack, OperandsBack, SessionBack, PrintOpenBack, ArrayBack,
                 NumberBack, FileBytesBack, FontNamesBack, DirectoryBack, AttributesBack>
        back = {};

    // The part a decoder reads; the stub of its request set it up.
    template <class Part>
    const Part& part() const
    {
        const Part* given = std::get_if<Part>(&back);
        ZV_ASSERT(given);
        return *given;
    }
    // The part where the caller may give none.
    template <class Part>
    const Part* partIf() const
    {
        return std::get_if<Part>(&back);
    }
};
// ReceiveFunctionRemote for a reply whose decoder fills a RemoteReply.
int ReceiveRemoteReply(int expected, const RemoteReply& reply);

// ---- screen-action data buffers ------------------------------------------

// True for the screen actions whose data is a counted string; the others
// that take data take a C string.
bool screenActionDataIsCounted(int code);
// The data as it travels (empty for no data).
SerializeBuffer* screenActionDataBuffer(int code, const void* data);
// A fresh counted or C string from a received blob (none for an empty one);
// false when the blob is not data of that form.
bool screenActionDataFromBlob(int code, const uint8_t* blob, int32_t length, void** data);
void freeScreenActionData(void* data);

// ---- stubs of the program side ---------------------------------------------

// The screen actions (link/screenactions.h) on the screen side, one stub per
// family as gui/windows/screenaction.h has them; each answers the screen side's
// result, or the statement's error for a position off any screen.
int remoteScreenPrint(ufcb* unit, int code, RowCol position, const ScreenText& text);
int remoteScreenCells(ufcb* unit, int code, RowCol position, const ScreenCells& cells);
int remoteScreenPlace(ufcb* unit, int code, RowCol position);
int remoteScreenClearWindow(ufcb* unit, RowCol position, const ScreenArea& area);
int remoteScreenCommand(ufcb* unit, int code);
int remoteScreenUnitFlag(ufcb* unit, bool set);
int remoteScreenWindowFrame(ufcb* unit, int code, const ScreenFrame& frame);
int remoteScreenWindowClose(ufcb* unit, bool giveBack);
int remoteScreenSetting(ufcb* unit, int code, const char* text);
int remoteScreenMinimumCellSize(ufcb* unit, int32_t height, int32_t width);
// SCREEN_READ_TEXT: count characters from position read back into the
// counted buffer, whose length is its capacity on the way in; the screen
// side's result.
int remoteScreenReadText(ufcb* unit, RowCol position, int count, uint8_t* counted);
// Prints length bytes of text on the window's last row: 0, the screen's
// error, or -1 when no copy of the text could be made (nothing is shown).
int remotePrintLastRow(ufcb* unit, const uint8_t* text, int length);
// Line input on a window (gui/dispatcher/fields.h linputWindow); the screen side's result.
int remoteLinput(ufcb* unit, int kind, int length, int cursor, void* line, int lineCapacity, int waitSeconds);
int remoteKeyboard(int kind, int argument);
// FIELDS: the count operands are the statement's arguments, whose variables
// the reply writes back; the program's input state travels both ways.
int remoteFields(ufcb* unit, int flags, const FieldsValues& values, int waitSeconds, const Operand* operands,
                 int32_t count);
// OPEN #0: the main terminal window's place and size, its caption, the rows
// of buttons, two spare values and the maximize mode; the unit comes back
// filled in.
int remoteOpenTerminal(ufcb* unit, int top, int left, int rows, int columns, const char* caption, int buttonRows,
                       int spare1, int spare2, int maximizeMode);
// OPEN of a window: its frame (shadow, border attribute, caption), its six
// texts, and whether the field controls the window covers are left as they
// are; the unit comes back filled in.
int remoteOpenWindow(ufcb* unit, ufcb* parent, int shadow, const Attribute* border, const char* caption,
                     const char* const texts[6], int leaveCoveredControls);
int remoteDllOpenWindow(int windowNumber, const void* specification);
int remoteWriteTextBlock(ufcb* unit, const char* text, int length, int scrollFirst);
int remoteScreenTitle(const char* title);
int remoteScreenFreeze();
int remoteScreenThaw();
int remoteConfigMessage(ufcb* unit, const char* text, int level);
int remoteConfigExit(int exitCode);
int remoteConfigPrefix(ufcb* unit, const char* text);
int remoteConfigPrint(ufcb* unit, int left, int top, const char* text);
int remoteConfigWait(ufcb* unit, int seconds);
int remoteGetSessionId(int wsidUnique, int32_t* firstWsid);
int remoteGetUnusedId(int wsidUnique);
int remoteSetCanClose(int flag);
int remoteProgramControl(int stepMode);
int remoteGetFieldsConfig();
int remoteSetFieldsConfig();
// The configuration's named attributes, colours, keyboard text, client folder
// and picture cache, kept on the screen side: each answers the screen side's
// result, 0 when no handler there takes the request.
int remoteClearAttributes();
// Both attributes come back with the font the screen side made of the text.
int remoteConfigAttribute(const char* name, Attribute& mono, Attribute& color, const char* fontText);
int remoteConfigColor(const char* name, int32_t rgb);
int remoteConfigKeyboard(const char* text);
int remoteClientCurrentDir(const char* folder);
// The bytes of a picture file, read where the program runs (the screen
// side asks; GETPICTUREDATACALL): false, and no bytes, when the file is
// missing or cannot be read whole.
bool remoteGetPictureData(const char* name, std::string* bytes);
// The program side's answer to GETPICTUREDATACALL: the named file read
// whole (client names allowed), or no bytes.
void replyPictureData(const char* name);
// PICTURE CACHE_ON or CACHE_OFF: the setting in fieldsconfig, the record
// sent, and the picture cache cleared.
int setPictureCache(int on);
// ENV$ names the screen side answers (GETENVCALL): the value's length in
// buffer (room bytes), or a negative result.
int remoteGetEnv(int index, char* buffer, int32_t room);
// The font description of kind 1 labels, 2 text or 3 buttons of the unit's
// window, without a NUL: its length, -1 when it does not fit the room, -2
// when the window has none.
int remoteWindowFont(ufcb* unit, int kind, char* buffer, int32_t room);
// SETENV of a reserved name the screen side keeps (code 3: the clipboard).
int remoteSetEnv(int code, const char* value);
// The face name of a font id (as getFontFaceName gives it) in buffer, size
// bytes with the NUL; "" when the screen side has none.
void remoteFontName(int16_t fontId, char* buffer, int32_t size);
// STATUS FONTS: the installed font faces as count entries of
// FONT_LIST_ENTRY bytes, each a NUL-terminated name, in *names (freed by
// the caller with ZV_FREE; none when the count is 0). The count, or -1 when
// the screen side cannot list them.
#define FONT_LIST_ENTRY 32
int remoteStatusFonts(char** names);
// SETENV ICON: the main window's icon file; the screen side's answer.
int remoteSetIcon(const char* fileName);
// SETENV SCRN_SIZE_POSN: the screen side saves the main window's placement.
int remoteSaveScreenPosition();
// MENU: the selected item of the program menu (from 0; -1 none).
int remoteMenuGetOption();
void remoteMenuSetOption(int item);
// The end of a program: the screen side takes the program's menu items
// away, but for the retained ones. 0.
int remoteMenuCleanup();
// MENU$: the data text of an item (from 0) in buffer; its length, 0 when
// there is none or it does not fit.
int remoteMenuGetData(int item, char* buffer, int32_t room);
// MSGBOX: 0 with the button in *answer (1 OK, 2 Yes, 3 No, 4 Cancel), or the
// screen side's error; texts may be none.
int remoteMessageBox(const char* text, const char* caption, const char* buttons, const char* icon, int32_t* answer);
// The Open or Save dialog of an "OPEN:" or "SAVE:" name over the operating-
// system path: 0 with the chosen name of the language in chosen, 622 when
// the user cancelled, or the dialog's error.
int remoteFileDialog(const char* name, const char* path, char* chosen, int size);
// PRINTER_LIST on the screen side: fills the string array; the count, or
// the negative answers of the printer list.
int remotePrinterList(dictEntry* array);
// OS_FILENAME$ of an "@:" name: its full path on the client; 0, or -1 with
// the last error (4129 when it does not fit).
int remoteClientPath(const char* name, char* buffer, int32_t room);
// Files named "@:" on the screen side, as the file front end's services
// (files/qkname.h) answer: the value, or -1 with the screen side's error as
// the last error. Handles are the screen side's remote handles, 500 to 999.
int remoteClientOpen(const char* name, int access, int createMode);
// A read moves at most CLIENT_TRANSFER_LIMIT bytes, a write takes no more.
#define CLIENT_TRANSFER_LIMIT 0x40000000
int64_t remoteClientRead(int handle, void* buffer, int64_t count);
int64_t remoteClientWrite(int handle, const void* bytes, int64_t count);
int remoteClientClose(int handle);
int remoteClientDelete(const char* name);
// Kind 1 files, 2 folders, 3 both; a new array the caller frees with ZV_FREE.
int remoteClientListDirectory(const char* pattern, int kind, fileOsDirEntry** entries, int* count);
int remoteClientFreeSpace(const char* name, double* freeBytes);
// 1 a folder, 0 not one, -1 on failure.
int remoteClientIsDirectory(const char* name);
// DLL (kind 128) and MSG (kind 129): the count argument variables travel to
// the screen side, the changed values come back into them; block is the
// result record (error, argument index, field, key). The call's result.
int remoteDllFunction(int kind, dictEntry* const* arguments, int32_t count, int32_t* block);
int remoteSelectChoice(ufcb* unit, const char* caption, const char* const* choices, int count, int defaultChoice);
int remoteCurTab(ufcb* unit, int tab);
int fetchWindowUnit(int fileNumber, ufcb* unit);
int remoteExitRequest(int exitCode);
// The menu bar from string arrays (none travels as an empty value): define
// takes the texts, data and status arrays, update replaces one kind of the
// items with an array, read fills an array with the items' texts of that
// kind; kinds 34 TEXT, 35 DATA, 36 STATUS. The reply's result. A read cuts
// items longer than the array's elements when the program ignores string
// overflow.
int remoteMenuDefine(dictEntry* const arrays[3]);
int remoteMenuUpdate(dictEntry* array, int kind);
int remoteMenuRead(dictEntry* array, int kind, bool ignoreSoflow);
int askHelpCondition();
// The screen's text (rows of columns bytes, row after row) to the program
// side, which prints it; its answer (0 or an error number).
int remotePrintScreenText(int rows, int columns, const uint8_t* text);
// Asks the screen side to print a picture of its window on a "WIN:" or
// "PREVIEW:" printer name (one-way); 0.
int remotePrintScreenImage(const char* printer);
int reportFieldErrorElement(int argumentIndex, int elementIndex);
int announceFirstKey();
int sendVersionCheck();
// The "Error" box of the fatal-error path: 1 when the user asked for a retry.
int remoteShowErrorBox(ufcb* unit, const char* message, int retry);
// Tells the screen side to tear itself down (one-way).
int remoteShutdownScreen();
// HELP$: the help viewer the screen side installed shows a topic (a counted
// text) on a window, skipping pages; the user's choice goes into answer (a
// counted text of capacity 40 or more). Called in process, with no message
// of its own. 0 or an error number.
// Grows a program's one-dimensional array to elementCount elements, for the
// replies that fill an array (the interpreter installs it with its program
// side's handlers): 0 or the error of the redimension.
using ArrayResizer = int (*)(dictEntry* array, int32_t elementCount);
extern ArrayResizer arrayResizer;
using HelpViewer = int (*)(ufcb* window, const uint8_t* topic, int32_t pages, uint8_t* answer);
void installHelpViewer(HelpViewer viewer);
int remoteShowHelp(ufcb* window, const uint8_t* topic, int32_t pages, uint8_t* answer);

// Key-pending flags of the keyboard gate: 0 for KEYBOARD_POLL and
// KEYBOARD_POLL_CONDITIONS, 1 for the other kinds.
extern uint8_t keyPendingFlags[2];
// Set once KEYAVAILABLE went out for the current keyboard request.
extern uint8_t keyAnnounced;
// The platform text the other side sent with its session count (CLIENT_PLATFORM).
const char* clientPlatformText();
// The platform text this side reports (QKPLATFORM$, SERVER_PLATFORM).
const char* serverPlatformText();
void freeClientPlatformText();
