// clientfiles.cpp - the screen side's end of the files named "@:" and of
// the commands it runs for the program side.
//
// A client name becomes a path of this machine (clientOsPath) and is opened
// through the operating-system file layer; the program side sees the layer's
// handle + 500 (500 to 999). Only handles this module opened are taken back:
// both sides share one file layer in this process, so a remote handle the
// program side made up must never reach one of its own files. Every failure
// travels in the reply as an error number; none fails the exchange.
#include "link/clientfiles.h"

#include <cstring>

#include "core/basic.h"
#include "core/daynumber.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "core/zvshell.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/ufcb.h"
#include "link/actionnumbers.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/serialize.h"
#include "link/serialrecords.h"

// The file layer's handles opened for the program side.
static bool clientHandleOpen[FILEOS_LAST_HANDLE + 1];

// The local handle of a remote one, or 0 (with 4206 as the last error) for
// a handle this module did not open.
static int localHandleOf(int32_t remote)
{
    int32_t local = remote - QK_FIRST_REMOTE_HANDLE;
    if (BETWEEN(FILEOS_FIRST_HANDLE, FILEOS_LAST_HANDLE, local) && clientHandleOpen[local])
        return local;
    fileOsSetError(ERR_BAD_HANDLE);
    return 0;
}

// The path of a request's client name; false with the last error set.
static bool clientPathOf(const RemoteCall& call, int i, char* path)
{
    if (!call.text(i) || !call.text(i)[0]) {
        fileOsSetError(ERR_FILE_NOT_FOUND);
        return false;
    }
    return clientOsPath(call.text(i), path, FILEOS_MAX_PATH) == 0;
}

// Replies (error, value): the last error when the value is -1, else 0.
static void replyValue(int reply, int32_t value)
{
    int32_t error = value == -1 ? fileOsGetError() : 0;
    CallFunctionRemote(reply, IN_RESP, {inlineParam(error), inlineParam(value)});
}

// ---- files by name ---------------------------------------------------------------

static void clientOpenCall(const RemoteCall& call)
{
    char path[FILEOS_MAX_PATH];
    int32_t access = call.word(1), createMode = call.word(2);
    int32_t handle = -1;
    if (clientPathOf(call, 0, path)) {
        // A file that may be made is opened for writing.
        if (access == 0 && (createMode == OFW_NEW || createMode == OFW_REPLACE || createMode == OFW_USE))
            fileOsSetError(ERR_BAD_CREATE_MODE);
        else
            handle = fileOsOpen(path, access, createMode);
    }
    // The program side has no position on a client file: one opened for
    // writing stands at the end of its text, as a display file opened for
    // output does on this side, and is written on from there.
    if (handle >= 0 && access != 0 && fileOsIsDiskFile(handle) == 1 && fileOsSeekTextEnd(handle) < 0) {
        int error = fileOsGetError();
        fileOsClose(handle);
        fileOsSetError(error);
        handle = -1;
    }
    if (handle >= 0) {
        clientHandleOpen[handle] = true;
        handle += QK_FIRST_REMOTE_HANDLE;
    }
    replyValue(CLIENTOPENRET, handle);
}

static void clientDeleteCall(const RemoteCall& call)
{
    char path[FILEOS_MAX_PATH];
    replyValue(CLIENTDELETERET, clientPathOf(call, 0, path) ? fileOsDelete(path) : -1);
}

static void clientIsDirCall(const RemoteCall& call)
{
    char path[FILEOS_MAX_PATH];
    replyValue(CLIENTISDIRRET, clientPathOf(call, 0, path) ? fileOsIsDirectory(path) : -1);
}

// CLIENTPATHCALL: the full path of the name on this side.
static void clientPathCall(const RemoteCall& call)
{
    char path[FILEOS_MAX_PATH], full[FILEOS_MAX_PATH];
    int32_t error = 0;
    if (!clientPathOf(call, 0, path) || fileOsFullPath(path, full, sizeof full) != 0)
        error = fileOsGetError();
    int32_t length = error ? 0 : SERIALIZE_STRING_LEN(full);
    CallFunctionRemote(CLIENTPATHRET, IN_RESP, {inlineParam(error), blobParam(length, full)});
}

// CLIENTFREESPACECALL: the free bytes as a double in 8 big-endian bytes.
static void clientFreeSpaceCall(const RemoteCall& call)
{
    char path[FILEOS_MAX_PATH];
    double freeBytes = 0;
    int32_t error = 0;
    if (!clientPathOf(call, 0, path) || fileOsFreeSpace(path, &freeBytes) != 0)
        error = fileOsGetError();
    uint64_t bits;
    memcpy(&bits, &freeBytes, sizeof bits);
    uint8_t bytes[8];
    for (int i = 7; i >= 0; i--, bits >>= 8)
        bytes[i] = static_cast<uint8_t>(bits);
    CallFunctionRemote(CLIENTFREESPACERET, IN_RESP, {inlineParam(error), blobParam(sizeof bytes, bytes)});
}

// CLIENTDIRCALL: every entry as a directory-entry record in one list.
static void clientDirCall(const RemoteCall& call)
{
    char path[FILEOS_MAX_PATH];
    fileOsDirEntry* entries = nullptr;
    int count = 0;
    int32_t error = 0;
    // Kind 3 is both, which the file layer calls 0.
    int kind = call.word(1) == 3 ? 0 : call.word(1);
    if (!clientPathOf(call, 0, path) || fileOsListDirectory(path, kind, &entries, &count) != 0)
        error = fileOsGetError();
    SerializeArray list;
    if (count > 0)
        list.setPointer(count - 1, nullptr);  // the array grows once
    for (int i = 0; i < count; i++) {
        SerializeBuffer* entry = serializeDirEntry(&entries[i]);
        list.setPointer(i, entry);
    }
    ZV_FREE(entries);
    SerializeBuffer* buffer = list.toBuffer();
    CallFunctionRemote(CLIENTDIRRET, IN_RESP, {inlineParam(error), blobParam(buffer->length, buffer->data)});
    ZV_DELETE(buffer);
}

// ---- files by handle ----------------------------------------------------------------

static void clientWriteCall(const RemoteCall& call)
{
    int local = localHandleOf(call.word(0));
    int64_t written = local ? fileOsWrite(local, call.blob(1), call.length(1)) : -1;
    replyValue(CLIENTWRITERET, static_cast<int32_t>(written));
}

static void clientCloseCall(const RemoteCall& call)
{
    int local = localHandleOf(call.word(0));
    int32_t result = local ? fileOsClose(local) : -1;
    if (local && result == 0)
        clientHandleOpen[local] = false;
    replyValue(CLIENTCLOSERET, result);
}

// CLIENTREADCALL: a size that cannot be allocated is 9000 to the program.
static void clientReadCall(const RemoteCall& call)
{
    int local = localHandleOf(call.word(0));
    int32_t size = clampBetween(0, CLIENT_TRANSFER_LIMIT, call.word(1));
    uint8_t* buffer = nullptr;
    int64_t count = -1;
    if (local && size == 0) {
        count = 0;
    } else if (local) {
        buffer = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(size)));
        if (buffer)
            count = fileOsRead(local, buffer, size);
        else
            fileOsSetError(ERR_OUT_OF_MEMORY);
    }
    int32_t error = count == -1 ? fileOsGetError() : 0;
    int32_t n = static_cast<int32_t>(count);
    CallFunctionRemote(CLIENTREADRET, IN_RESP, {inlineParam(error), inlineParam(n), blobParam(maxOf(n, 0), buffer)});
    ZV_FREE(buffer);
}

void closeClientFiles()
{
    for (int handle = FILEOS_FIRST_HANDLE; handle <= FILEOS_LAST_HANDLE; handle++) {
        if (clientHandleOpen[handle])
            fileOsClose(handle);
        clientHandleOpen[handle] = false;
    }
}

// ---- commands, date and the system error ------------------------------------------------

int runClientSystemCommand(ufcb* unit, const char* command, int flags, int limit)
{
    char folder[FILEOS_MAX_PATH];
    const char* where = nullptr;
    if (clientCurrentDir() && clientOsPath("@:", folder, sizeof folder) == 0)
        where = folder;
    return runClientCommandInFolder(where, command, flags, limit);
}

static void clientSystemCall(const RemoteCall& call)
{
    ufcb unit;
    ufcb* unitPtr = readUnitRecord(&unit, call.blob(0), call.length(0), true);
    int32_t result = runClientSystemCommand(unitPtr, call.text(1) ? call.text(1) : "", call.word(2), call.word(3));
    uint8_t record[UNIT_RECORD_SIZE];
    int32_t length = writeUnitRecord(unitPtr, record);
    CallFunctionRemote(CLIENTSYSRET, IN_RESP, {inlineParam(result), blobParam(length, length ? record : nullptr)});
}

static void shellCall(const RemoteCall& call)
{
    runSystemCommand(call.text(0) ? call.text(0) : "", SYSCMD_SHELL_KEY);
    CallFunctionRemote(SHELLRET, IN_RESP, {});
}

static void getDateCall(const RemoteCall&)
{
    CallFunctionRemote(GETDATERET, IN_RESP, {inlineParam(todayDayNumber())});
}

static void setOsError(const RemoteCall& call)
{
    setLastOsError(call.word(0));
}

static const RemoteHandlerEntry clientHandlers[] = {
    {CLIENTOPENCALL, clientOpenCall},
    {CLIENTWRITECALL, clientWriteCall},
    {CLIENTCLOSECALL, clientCloseCall},
    {CLIENTPATHCALL, clientPathCall},
    {CLIENTDELETECALL, clientDeleteCall},
    {CLIENTREADCALL, clientReadCall},
    {CLIENTDIRCALL, clientDirCall},
    {CLIENTFREESPACECALL, clientFreeSpaceCall},
    {CLIENTISDIRCALL, clientIsDirCall},
    {CLIENTSYSCALL, clientSystemCall},
    {SHELLCALL, shellCall},
    {GETDATECALL, getDateCall},
    {SETOSERROR, setOsError},
};

void registerClientFileHandlers()
{
    installRemoteHandlers(clientHandlers);
}
