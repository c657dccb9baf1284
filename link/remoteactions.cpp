// remoteactions.cpp - the 153 remote actions: catalogue, dispatcher, the
// handlers each side installs, and the decoders of the replies.
//
// Handlers of requests run on the side the request went to; a handler that
// answers sends its reply last, because the reply waits in the one mailbox.
// Blob parameters point into the message: a handler copies what it keeps.
// A reply is decoded into the outputs its requester handed to
// ReceiveFunctionRemote.
#include "link/remoteactions.h"

#include <cstring>
#include <string>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/ufcb.h"
#include "link/actionnumbers.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/serialize.h"
#include "link/serialrecords.h"

RemoteHandlerObserver remoteHandlerObserver = nullptr;
CommandStateQuery commandStateQuery = nullptr;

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

// ---- screen actions ------------------------------------------------------

// The read-back text goes into the caller's counted buffer, whose length
// word holds its capacity; it never grows past it.
static void copyCountedReply(const CountedTextBack* back, const uint8_t* blob, int32_t length)
{
    if (!back || !back->text || length == 0)
        return;
    uint8_t* target = back->text;
    const int32_t capacity = back->capacity;
    bool wellFormed;
    void* counted = blobToCounted(blob, length, &wellFormed);
    if (!counted)
        return;
    int16_t n = static_cast<int16_t>(minOf(countedLength(counted), maxOf(capacity, 0)));
    setCountedLength(target, n);
    memcpy(countedBytes(target), countedBytes(counted), n);
    ZV_FREE(counted);
}

// The result, the unit over the caller's, and a counted text back.
static void screenActionReply(const RemoteCall& call, const RemoteReply& reply)
{
    *reply.result = call.word(0);
    if (reply.unit)
        readUnitRecord(reply.unit, call.blob(1), call.length(1), false);
    copyCountedReply(reply.partIf<CountedTextBack>(), call.blob(2), call.length(2));
}

// ---- LINPUT ----------------------------------------------------------------

// As the screen action's, with the input state written in place.
static void linputReply(const RemoteCall& call, const RemoteReply& reply)
{
    *reply.result = call.word(0);
    if (reply.unit)
        readUnitRecord(reply.unit, call.blob(1), call.length(1), false);
    readInputStateRecord(&programinputstate, call.blob(2), call.length(2));
    copyCountedReply(reply.partIf<CountedTextBack>(), call.blob(3), call.length(3));
}

// ---- FIELDS ----------------------------------------------------------------

// Outputs: result, unit, operands.
static void fieldsReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t* result = reply.result;
    *result = call.word(0);
    if (reply.unit)
        readUnitRecord(reply.unit, call.blob(1), call.length(1), false);
    readInputStateRecord(&programinputstate, call.blob(2), call.length(2));
    const OperandsBack& back = reply.part<OperandsBack>();
    int error = writeBackArguments(call.blob(3), call.length(3), back.operands, back.count);
    if (error && !*result)
        *result = error;
}

// ---- native DLL calls ------------------------------------------------------

// Outputs: result, the 16-byte result record, operands.
static void dllFunctionReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t* result = reply.result;
    *result = call.word(0);
    const OperandsBack& back = reply.part<OperandsBack>();
    readDllResultRecord(back.dllResult, call.blob(1), call.length(1));
    int error = writeBackArguments(call.blob(2), call.length(2), back.operands, back.count);
    if (error && !*result)
        *result = error;
}

// ---- units, message box, sessions ----------------------------------------------

// Output: unit.
static void getUnitReply(const RemoteCall& call, const RemoteReply& reply)
{
    ufcb* unit = reply.unit;
    if (call.length(0) == 0) {
        unit->~ufcb();
        new (unit) ufcb();
        return;
    }
    readUnitRecord(unit, call.blob(0), call.length(0), false);
}

// Outputs: result (the count), second (the first workstation id).
static void sessionIdReply(const RemoteCall& call, const RemoteReply& reply)
{
    *reply.result = call.word(0);
    *reply.part<SessionBack>().firstWsid = call.length(1) == 0 ? call.word(1) : -1;
    freeClientPlatformText();
    if (call.text(2))
        clientPlatform = ZV_STRDUP(call.text(2));
}

// ---- windows -------------------------------------------------------------------

// The reply of OPENWINDOWCALL and OPENTERMINALCALL: the filled unit.
static void unitReply(const RemoteCall& call, const RemoteReply& reply)
{
    if (ufcb* unit = reply.unit)
        readUnitRecord(unit, call.blob(0), call.length(0), false);
}

// ---- menus ----------------------------------------------------------------------

// Refills the string array read into, grown first when it has fewer
// elements than the menu has items: element i takes item i, the others
// become empty. An item longer than its element gives 4 unless the program
// ignores string overflow, where it is cut. An element whose length is
// negative takes nothing: the read answers as for a malformed reply.
static void menuReadReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t* result = reply.result;
    *result = 0;
    const ArrayBack& back = reply.part<ArrayBack>();
    dictEntry* target = back.array;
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
    // An array smaller than the menu grows to hold every item.
    if (target->isArray() && count < items.count() && arrayResizer) {
        if (int error = arrayResizer(target, items.count())) {
            *result = error;
            return;
        }
        dictEntryData(target, &data, &size, &count);
    }
    int capacity = target->currentLength;
    for (int32_t i = 0; i < count; i++) {
        uint8_t* element = data + static_cast<int64_t>(i) * size;
        SerializeObject* item = i < items.count() ? items.get(i) : nullptr;
        int length = item ? item->length : 0;
        if (length > capacity) {
            if (!back.ignoreOverflow) {
                *result = ERR_STRING_TOO_LONG;
                return;
            }
            length = capacity;
        }
        if (length < 0) {
            *result = ERR_SYSTEM;
            return;
        }
        if (length)
            memcpy(countedBytes(element), item->data, length);
        setCountedLength(element, length);
    }
}

// ---- settings records ----------------------------------------------------------

static void getFieldsConfigReply(const RemoteCall& call, const RemoteReply&)
{
    if (!deserializeFieldsConfig(&fieldsconfig, call.blob(0), call.length(0)))
        zvassert("deserializeFieldsConfig(&fieldsconfig, data[0], lengths[0])", "remoteactions", __LINE__);
}

// ---- configuration kept on the screen side ------------------------------------------

// Outputs: the two attributes of the definition, which take the font the
// screen side made of the definition's font text (4 bytes: font id, style,
// each big-endian). A reply of another length leaves them as they are.
static void configAttributeReply(const RemoteCall& call, const RemoteReply& reply)
{
    if (call.length(0) != SERIALIZE_FONT_FLAGS_LENGTH)
        return;
    const uint8_t* bytes = call.blob(0);
    FontFlags font(static_cast<int16_t>(bytes[0] << 8 | bytes[1]), static_cast<int16_t>(bytes[2] << 8 | bytes[3]));
    const AttributesBack& back = reply.part<AttributesBack>();
    for (Attribute* attribute : {back.mono, back.color})
        if (attribute)
            attribute->font.copyFrom(font);
}

// ---- environment, menus and printers ----------------------------------------------

// The call's text copied into the reply's buffer when it is exactly length
// bytes long and fits the room asked for; false when it is not.
static bool copyFittingText(const RemoteCall& call, const RemoteReply& reply, int32_t length)
{
    const BytesBack& back = reply.part<BytesBack>();
    bool fits = length > 0 && length <= back.room && call.length(1) == length;
    if (fits)
        memcpy(back.buffer, call.blob(1), length);
    return fits;
}

// Outputs: result, buffer. A text that is not as long as the result says,
// or longer than the room asked for, is a failure.
static void textReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t length = call.word(0);
    bool fits = copyFittingText(call, reply, length);
    *reply.result = fits || length <= 0 ? length : -1;
}

// Outputs: result, the name's buffer. A chosen name that does not fit the
// room is 4215, a name the language cannot hold; no name comes back with
// any other result.
static void fileDialogReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t result = call.word(0);
    char* name = reply.part<BytesBack>().buffer;
    const int32_t room = reply.part<BytesBack>().room;
    const char* text = call.text(1);
    const int32_t length = text ? static_cast<int32_t>(strnlen(text, static_cast<size_t>(call.length(1)))) : 0;
    if (room > 0)
        name[0] = 0;
    if (result == 0 && length >= room) {
        result = ERR_NO_LANGUAGE_NAME;
    } else if (result == 0) {
        memcpy(name, text, static_cast<size_t>(length));
        name[length] = 0;
    }
    *reply.result = result;
}

// Outputs: count, the names' block. The names must be exactly count
// entries; each entry is ended within its bytes whatever came.
static void statusFontsReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t* count = reply.result;
    char** names = reply.part<FontNamesBack>().names;
    int32_t n = call.word(0);
    *count = -1;
    *names = nullptr;
    if (n < 0 || n > call.length(1) / FONT_LIST_ENTRY || call.length(1) != n * FONT_LIST_ENTRY)
        return;
    if (n > 0) {
        *names = static_cast<char*>(ZV_MALLOC(static_cast<size_t>(n) * FONT_LIST_ENTRY));
        if (!*names)
            return;
        memcpy(*names, call.blob(1), static_cast<size_t>(n) * FONT_LIST_ENTRY);
        for (int32_t i = 0; i < n; i++)
            (*names)[i * FONT_LIST_ENTRY + FONT_LIST_ENTRY - 1] = 0;
    }
    *count = n;
}

// Outputs: length, buffer.
static void menuGetDataReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t length = call.word(0);
    *reply.result = copyFittingText(call, reply, length) ? length : 0;
}

// Output: the picture file's bytes (a std::string), none when it could not
// be read.
static void pictureDataReply(const RemoteCall& call, const RemoteReply& reply)
{
    std::string* bytes = reply.part<FileBytesBack>().bytes;
    const uint8_t* blob = call.blob(0);
    if (blob)
        bytes->assign(reinterpret_cast<const char*>(blob), static_cast<size_t>(call.length(0)));
    else
        bytes->clear();
}

// Outputs: count, the program's array.
static void printerListReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t* count = reply.result;
    *count = call.word(0);
    if (*count >= 0)
        if (int error = copyVariableBack(call.blob(1), call.length(1), reply.part<ArrayBack>().array))
            *count = -error;
}

// ---- client files, client commands and the printer channel -------------------------

// Outputs: value. The value, or -1 with the screen side's error as the last error.
static void clientValueReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t value = call.word(1);
    if (value == -1)
        fileOsSetError(call.word(0));
    *reply.result = value;
}

// Outputs: result. A non-zero error is the last error and the result -1.
static void clientResultReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t error = call.word(0);
    if (error)
        setRuntimeError(error);
    *reply.result = error ? -1 : call.word(1);
}

// Outputs: count, buffer. The bytes must be exactly the count and fit the
// room the request asked for.
static void clientReadReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t* count = reply.result;
    const BytesBack& back = reply.part<BytesBack>();
    int32_t room = back.room;
    int32_t n = call.word(1);
    *count = -1;
    if (n == -1) {
        fileOsSetError(call.word(0));
        return;
    }
    if (n < 0 || n > room || call.length(2) != n) {
        fileOsSetError(ERR_SYSTEM);
        return;
    }
    if (n)
        memcpy(back.buffer, call.blob(2), static_cast<size_t>(n));
    *count = n;
}

// Outputs: error, buffer. A path that does not fit the room is 4129.
static void clientPathReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t error = call.word(0);
    const BytesBack& back = reply.part<BytesBack>();
    int32_t room = back.room;
    const char* path = call.text(1);
    if (!error) {
        size_t length = path ? strlen(path) : 0;
        if (length >= static_cast<size_t>(maxOf(room, 0))) {
            error = ERR_NAME_TOO_LONG;
        } else {
            memcpy(back.buffer, path ? path : "", length);
            back.buffer[length] = 0;
        }
    }
    *reply.result = error;
}

// Outputs: result, entries, count. Every entry must be a directory-entry
// record; the entries are a new array of the caller's.
static void clientDirReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t* result = reply.result;
    fileOsDirEntry** entries = reply.part<DirectoryBack>().entries;
    int* count = reply.part<DirectoryBack>().count;
    *result = -1;
    if (call.word(0)) {
        setRuntimeError(call.word(0));
        return;
    }
    SerializeArray list(call.blob(1), call.length(1));
    int32_t n = list.count();
    if (!list.isValid() || n <= 0) {
        setRuntimeError(list.isValid() ? ERR_FILE_NOT_FOUND : ERR_SYSTEM);
        return;
    }
    auto* array = static_cast<fileOsDirEntry*>(ZV_CALLOC(static_cast<size_t>(n), sizeof(fileOsDirEntry)));
    if (!array) {
        setRuntimeError(ERR_OUT_OF_MEMORY);
        return;
    }
    for (int32_t i = 0; i < n; i++) {
        SerializeObject* item = list.get(i);
        if (!readDirEntry(&array[i], item->data, item->length)) {
            ZV_FREE(array);
            setRuntimeError(ERR_SYSTEM);
            return;
        }
    }
    *entries = array;
    *count = n;
    *result = 0;
}

// Outputs: result, free bytes. The double travels as 8 big-endian bytes.
static void clientFreeSpaceReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t* result = reply.result;
    *result = -1;
    if (call.word(0)) {
        setRuntimeError(call.word(0));
        return;
    }
    if (call.length(1) != 8) {
        setRuntimeError(ERR_SYSTEM);
        return;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 8; i++)
        bits = bits << 8 | call.blob(1)[i];
    memcpy(reply.part<NumberBack>().number, &bits, sizeof bits);
    *result = 0;
}

// Outputs: result, unit (read over the caller's).
static void clientSystemReply(const RemoteCall& call, const RemoteReply& reply)
{
    *reply.result = call.word(0);
    if (reply.unit)
        readUnitRecord(reply.unit, call.blob(1), call.length(1), false);
}

// Bytes into a caller's buffer of room bytes when they fit; their count, or
// -1 when they do not.
static int32_t copyReplyBytes(const RemoteCall& call, int i, void* buffer, int32_t room)
{
    int32_t length = call.length(i);
    if (length > room)
        return -1;
    if (length)
        memcpy(buffer, call.blob(i), static_cast<size_t>(length));
    return length;
}

// Outputs: result, second (the print job), the block into buffer, the two
// program-side words.
static void remotePrintOpenReply(const RemoteCall& call, const RemoteReply& reply)
{
    int32_t* result = reply.result;
    *result = call.word(0);
    const PrintOpenBack& back = reply.part<PrintOpenBack>();
    *back.job = call.word(1);
    if (copyReplyBytes(call, 2, back.buffer, back.room) < 0 && !*result)
        *result = ERR_SYSTEM;
    *back.programWords[0] = call.word(3);
    *back.programWords[1] = call.word(4);
}

// Outputs: result, the name's buffer.
static void remoteSpoolNameReply(const RemoteCall& call, const RemoteReply& reply)
{
    *reply.result = call.word(0);
    const BytesBack& back = reply.part<BytesBack>();
    if (copyReplyBytes(call, 1, back.buffer, back.room) < 0 && !*reply.result)
        *reply.result = ERR_SYSTEM;
}

// ---- shared reply decoders -------------------------------------------------------

static void resultOnly(const RemoteCall& call, const RemoteReply& reply)
{
    *reply.result = call.word(0);
}

static void nothingToDecode(const RemoteCall&, const RemoteReply&) {}

static void noEffect(const RemoteCall&) {}

// ---- the catalogue ---------------------------------------------------------------

#define UNUSED_ACTION {nullptr, ACTION_UNUSED, "", nullptr, nullptr}
// The handler the side that runs the action installs at start-up (and no decoder).
#define INSTALLED nullptr, nullptr

static RemoteActionInfo catalogue[REMOTE_ACTION_COUNT] = {
    /*   1 */ {"", ACTION_NO_EFFECT, "*", noEffect, nullptr},
    /*   2 */ {"INJECTKEY", ACTION_ONE_WAY, "i", INSTALLED},
    /*   3 */ {"SCREENACTIONCALL", ACTION_REQUEST, "UiPiiDiA", INSTALLED},
    /*   4 */ {"SCREENACTIONRET", ACTION_REPLY, "iUN", nullptr, screenActionReply},
    /*   5 */ {"CONFIGCOLOR", ACTION_ONE_WAY, "Ti", INSTALLED},
    /*   6 */ {"LINPUTCALL", ACTION_REQUEST, "UIiiiNi", INSTALLED},
    /*   7 */ {"LINPUTRET", ACTION_REPLY, "iUIN", nullptr, linputReply},
    /*   8 */ {"CLEARATTRIBUTES", ACTION_ONE_WAY, "", INSTALLED},
    /*   9 */ {"KEYBOARDCALL", ACTION_REQUEST, "ii", INSTALLED},
    /*  10 */ {"KEYBOARDRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  11 */ {"FIELDSCALL", ACTION_REQUEST, "UiiIVVVG", INSTALLED},
    /*  12 */ {"FIELDSRET", ACTION_REPLY, "iUIG", nullptr, fieldsReply},
    /*  13 */ {"DLLFUNCTIONCALL", ACTION_REQUEST, "GRi", INSTALLED},
    /*  14 */ {"DLLFUNCTIONRET", ACTION_REPLY, "iRG", nullptr, dllFunctionReply},
    /*  15 */ {"HIDECONSOLE", ACTION_ONE_WAY, "", INSTALLED},
    /*  16 */ {"STATUSLINESETTINGS", ACTION_ONE_WAY, "S", INSTALLED},
    /*  17 */ {"STATUSLINEFIELD", ACTION_ONE_WAY, "iAT", INSTALLED},
    /*  18 */ {"CONFIGKEYBOARDCALL", ACTION_REQUEST, "T", INSTALLED},
    /*  19 */ {"CONFIGKEYBOARDRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  20 */ {"WINDOWFONTCALL", ACTION_REQUEST, "Uii", INSTALLED},
    /*  21 */ {"WINDOWFONTRET", ACTION_REPLY, "iB", nullptr, textReply},
    /*  22 */ {"STATUSFONTSCALL", ACTION_REQUEST, "", INSTALLED},
    /*  23 */ {"STATUSFONTSRET", ACTION_REPLY, "iB", nullptr, statusFontsReply},
    /*  24 */ {"SCREENTITLE", ACTION_ONE_WAY, "T", INSTALLED},
    /*  25 */ {"SCREENSHUTDOWN", ACTION_ONE_WAY, "", INSTALLED},
    /*  26 */ {"EXITREQUESTCALL", ACTION_REQUEST, "i", INSTALLED},
    /*  27 */ {"EXITREQUESTRET", ACTION_REPLY, "", nullptr, nothingToDecode},
    /*  28 */ {"VERSIONCHECK", ACTION_ONE_WAY, "T", INSTALLED},
    /*  29 */ {"KEYAVAILABLE", ACTION_ONE_WAY, "", INSTALLED},
    /*  30 */ {"MENUREADCALL", ACTION_REQUEST, "i", INSTALLED},
    /*  31 */ {"MENUREADRET", ACTION_REPLY, "L", nullptr, menuReadReply},
    /*  32 */ {"MENUDEFINECALL", ACTION_REQUEST, "VVV", INSTALLED},
    /*  33 */ {"MENUDEFINERET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  34 */ {"MENUUPDATECALL", ACTION_REQUEST, "Vi", INSTALLED},
    /*  35 */ {"MENUUPDATERET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  36 */ {"MENUGETOPTIONCALL", ACTION_REQUEST, "", INSTALLED},
    /*  37 */ {"MENUGETOPTIONRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  38 */ {"MENUGETDATACALL", ACTION_REQUEST, "ii", INSTALLED},
    /*  39 */ {"MENUGETDATARET", ACTION_REPLY, "iB", nullptr, menuGetDataReply},
    /*  40 */ {"MENUCLEANUPCALL", ACTION_REQUEST, "", INSTALLED},
    /*  41 */ {"MENUCLEANUPRET", ACTION_REPLY, "", nullptr, nothingToDecode},
    /*  42 */ {"GETENVCALL", ACTION_REQUEST, "ii", INSTALLED},
    /*  43 */ {"GETENVRET", ACTION_REPLY, "iB", nullptr, textReply},
    /*  44 */ {"SETENVVALUE", ACTION_ONE_WAY, "iT", INSTALLED},
    /*  45 */ {"FONTNAMECALL", ACTION_REQUEST, "i", INSTALLED},
    /*  46 */ {"FONTNAMERET", ACTION_REPLY, "iB", nullptr, textReply},
    /*  47 */ {"DLLOPENWINDOWCALL", ACTION_REQUEST, "iN", INSTALLED},
    /*  48 */ {"DLLOPENWINDOWRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  49 */ UNUSED_ACTION,
    /*  50 */ {"CONFIGMESSAGE", ACTION_ONE_WAY, "UT", INSTALLED},
    /*  51 */ {"CONFIGEXIT", ACTION_ONE_WAY, "i", INSTALLED},
    /*  52 */ {"CONFIGPREFIX", ACTION_ONE_WAY, "UT", INSTALLED},
    /*  53 */ {"CONFIGPRINT", ACTION_ONE_WAY, "UiiT", INSTALLED},
    /*  54 */ {"CONFIGWAITCALL", ACTION_REQUEST, "Ui", INSTALLED},
    /*  55 */ {"CONFIGWAITRET", ACTION_REPLY, "", nullptr, nothingToDecode},
    /*  56 */ UNUSED_ACTION,
    /*  57 */ {"CLIENTSYSCALL", ACTION_REQUEST, "UTii", INSTALLED},
    /*  58 */ {"CLIENTSYSRET", ACTION_REPLY, "iU", nullptr, clientSystemReply},
    /*  59 */ {"SHELLCALL", ACTION_REQUEST, "T", INSTALLED},
    /*  60 */ {"SHELLRET", ACTION_REPLY, "", nullptr, nothingToDecode},
    /*  61 */ {"GETUNITCALL", ACTION_REQUEST, "i", INSTALLED},
    /*  62 */ {"GETUNITRET", ACTION_REPLY, "U", nullptr, getUnitReply},
    /*  63 */ {"MESSAGEBOXCALL", ACTION_REQUEST, "UTi", INSTALLED},
    /*  64 */ {"MESSAGEBOXRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  65 */ {"SESSIONIDCALL", ACTION_REQUEST, "i", INSTALLED},
    /*  66 */ {"SESSIONIDRET", ACTION_REPLY, "iiT", nullptr, sessionIdReply},
    /*  67 */ UNUSED_ACTION,
    /*  68 */ UNUSED_ACTION,
    /*  69 */ {"GETUNUSEDIDCALL", ACTION_REQUEST, "i", INSTALLED},
    /*  70 */ {"GETUNUSEDIDRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  71 */ UNUSED_ACTION,
    /*  72 */ {"SETCANCLOSECALL", ACTION_ONE_WAY, "i", INSTALLED},
    /*  73 */ UNUSED_ACTION,
    /*  74 */ {"CLEARPICTURECACHE", ACTION_ONE_WAY, "", INSTALLED},
    /*  75 */ {"GETPICTUREDATACALL", ACTION_REQUEST, "T", INSTALLED},
    /*  76 */ {"GETPICTUREDATARET", ACTION_REPLY, "B", nullptr, pictureDataReply},
    /*  77 */ {"PRINTSCREENCALL", ACTION_REQUEST, "iiB", INSTALLED},
    /*  78 */ {"PRINTSCREENRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  79 */ {"GETDATECALL", ACTION_REQUEST, "", INSTALLED},
    /*  80 */ {"GETDATERET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  81 */ UNUSED_ACTION,
    /*  82 */ UNUSED_ACTION,
    /*  83 */ UNUSED_ACTION,
    /*  84 */ UNUSED_ACTION,
    /*  85 */ UNUSED_ACTION,
    /*  86 */ UNUSED_ACTION,
    /*  87 */ UNUSED_ACTION,
    /*  88 */ {"FIELDHELPCALL", ACTION_REQUEST, "", INSTALLED},
    /*  89 */ {"FIELDHELPRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  90 */ {"WRITETEXTBLOCK", ACTION_ONE_WAY, "UBi", INSTALLED},
    /*  91 */ {"PROGRAMCONTROL", ACTION_ONE_WAY, "i", INSTALLED},
    /*  92 */ {"OPENWINDOWCALL", ACTION_REQUEST, "UUiADTTTTTTi", INSTALLED},
    /*  93 */ {"OPENWINDOWRET", ACTION_REPLY, "U", nullptr, unitReply},
    /*  94 */ {"SETOSERROR", ACTION_ONE_WAY, "i", INSTALLED},
    /*  95 */ UNUSED_ACTION,
    /*  96 */ {"CLIENTCURRENTDIRCALL", ACTION_REQUEST, "T", INSTALLED},
    /*  97 */ {"CLIENTCURRENTDIRRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /*  98 */ {"SCREENFREEZE", ACTION_ONE_WAY, "", INSTALLED},
    /*  99 */ {"SCREENTHAW", ACTION_ONE_WAY, "", INSTALLED},
    /* 100 */ {"REMOTEPRINTOPENCALL", ACTION_REQUEST, "*", nullptr, nullptr},
    /* 101 */ {"REMOTESPOOLPRINTCALL", ACTION_REQUEST, "*", nullptr, nullptr},
    /* 102 */ {"REMOTESPOOLNAMECALL", ACTION_REQUEST, "*", nullptr, nullptr},
    /* 103 */ {"REMOTEPRINTOPENRET", ACTION_REPLY, "iiBii", nullptr, remotePrintOpenReply},
    /* 104 */ {"REMOTESPOOLPRINTRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /* 105 */ {"REMOTESPOOLNAMERET", ACTION_REPLY, "iB", nullptr, remoteSpoolNameReply},
    /* 106 */ {"PRINTERLISTCALL", ACTION_REQUEST, "Vi", INSTALLED},
    /* 107 */ {"PRINTERLISTRET", ACTION_REPLY, "iV", nullptr, printerListReply},
    /* 108 */ {"CLIENTOPENCALL", ACTION_REQUEST, "Tii", INSTALLED},
    /* 109 */ {"CLIENTOPENRET", ACTION_REPLY, "ii", nullptr, clientValueReply},
    /* 110 */ {"CLIENTWRITECALL", ACTION_REQUEST, "iB", INSTALLED},
    /* 111 */ {"CLIENTWRITERET", ACTION_REPLY, "ii", nullptr, clientValueReply},
    /* 112 */ {"CLIENTCLOSECALL", ACTION_REQUEST, "i", INSTALLED},
    /* 113 */ {"CLIENTCLOSERET", ACTION_REPLY, "ii", nullptr, clientValueReply},
    /* 114 */ {"CLIENTPATHCALL", ACTION_REQUEST, "Ti", INSTALLED},
    /* 115 */ {"CLIENTPATHRET", ACTION_REPLY, "iT", nullptr, clientPathReply},
    /* 116 */ {"CLIENTDELETECALL", ACTION_REQUEST, "T", INSTALLED},
    /* 117 */ {"CLIENTDELETERET", ACTION_REPLY, "ii", nullptr, clientResultReply},
    /* 118 */ UNUSED_ACTION,
    /* 119 */ UNUSED_ACTION,
    /* 120 */ UNUSED_ACTION,
    /* 121 */ UNUSED_ACTION,
    /* 122 */ {"", ACTION_NO_EFFECT, "*", noEffect, nullptr},
    /* 123 */ UNUSED_ACTION,
    /* 124 */ {"CLIENTREADCALL", ACTION_REQUEST, "ii", INSTALLED},
    /* 125 */ {"CLIENTREADRET", ACTION_REPLY, "iiB", nullptr, clientReadReply},
    /* 126 */ {"MSGBOXCALL", ACTION_REQUEST, "TTTT", INSTALLED},
    /* 127 */ {"MSGBOXRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /* 128 */ {"SAVESCREENPOSCALL", ACTION_REQUEST, "", INSTALLED},
    /* 129 */ {"SAVESCREENPOSRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /* 130 */ {"SETICONCALL", ACTION_REQUEST, "T", INSTALLED},
    /* 131 */ {"SETICONRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /* 132 */ {"GETFIELDSCONFIGCALL", ACTION_REQUEST, "", INSTALLED},
    /* 133 */ {"GETFIELDSCONFIGRET", ACTION_REPLY, "C", nullptr, getFieldsConfigReply},
    /* 134 */ {"SETFIELDSCONFIG", ACTION_ONE_WAY, "C", INSTALLED},
    /* 135 */ {"CONFIGATTRIBUTECALL", ACTION_REQUEST, "TAAT", INSTALLED},
    /* 136 */ {"CONFIGATTRIBUTERET", ACTION_REPLY, "B", nullptr, configAttributeReply},
    /* 137 */ {"SELECTCHOICECALL", ACTION_REQUEST, "UTLi", INSTALLED},
    /* 138 */ {"SELECTCHOICERET", ACTION_REPLY, "i", nullptr, resultOnly},
    /* 139 */ {"MENUSETOPTIONCALL", ACTION_ONE_WAY, "i", INSTALLED},
    /* 140 */ {"OPENTERMINALCALL", ACTION_REQUEST, "iiiiTiiiiU", INSTALLED},
    /* 141 */ {"OPENTERMINALRET", ACTION_REPLY, "U", nullptr, unitReply},
    /* 142 */ {"FILEDIALOGCALL", ACTION_REQUEST, "TT", INSTALLED},
    /* 143 */ {"FILEDIALOGRET", ACTION_REPLY, "iT", nullptr, fileDialogReply},
    /* 144 */ {"CURTABCALL", ACTION_REQUEST, "Ui", INSTALLED},
    /* 145 */ {"CURTABRET", ACTION_REPLY, "i", nullptr, resultOnly},
    /* 146 */ {"PRINTSCREENIMAGE", ACTION_ONE_WAY, "T", INSTALLED},
    /* 147 */ {"CLIENTDIRCALL", ACTION_REQUEST, "Ti", INSTALLED},
    /* 148 */ {"CLIENTDIRRET", ACTION_REPLY, "iL", nullptr, clientDirReply},
    /* 149 */ {"CLIENTFREESPACECALL", ACTION_REQUEST, "T", INSTALLED},
    /* 150 */ {"CLIENTFREESPACERET", ACTION_REPLY, "iB", nullptr, clientFreeSpaceReply},
    /* 151 */ {"CLIENTISDIRCALL", ACTION_REQUEST, "T", INSTALLED},
    /* 152 */ {"CLIENTISDIRRET", ACTION_REPLY, "ii", nullptr, clientResultReply},
    /* 153 */ {"ERRORVARIABLE", ACTION_ONE_WAY, "ii", INSTALLED},
};

const RemoteActionInfo* remoteActionInfo(int action)
{
    if (!BETWEEN(1, REMOTE_ACTION_COUNT, action))
        return nullptr;
    return &catalogue[action - 1];
}

void installRemoteHandlers(const RemoteHandlerEntry* entries, int count)
{
    for (int i = 0; i < count; i++) {
        ZV_ASSERT(BETWEEN(1, REMOTE_ACTION_COUNT, entries[i].action));
        RemoteActionInfo& info = catalogue[entries[i].action - 1];
        ZV_ASSERT(info.kind == ACTION_REQUEST || info.kind == ACTION_ONE_WAY);
        info.handler = entries[i].handler;
    }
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

bool dispatchRemoteCall(const RemoteCall& call, int expected, const RemoteReply& reply, const char** reason)
{
    *reason = nullptr;
    const RemoteActionInfo* info = remoteActionInfo(call.action);
    if (!info || !(info->kind == ACTION_REPLY ? info->decoder != nullptr : info->handler != nullptr))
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
    if (info->kind == ACTION_REPLY)
        info->decoder(call, reply);
    else
        info->handler(call);
    return true;
}
