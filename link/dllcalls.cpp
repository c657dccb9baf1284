// dllcalls.cpp - native DLL calls: libraries loaded by name and kept in a
// small cache, functions called on one worker thread while the GUI thread
// goes on pumping events.
#include "link/dllcalls.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/common.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/threads.h"
#include "include/zvdll.h"
#include "link/actionnumbers.h"
#include "link/fieldsconfig.h"

static_assert(sizeof(ZvDllArg) == 16 + sizeof(void*), "the argument record is four words and a pointer");

namespace {

// Kinds of DLLFUNCTIONCALL.
enum { DLL_KIND_NATIVE = 128, DLL_KIND_MSG = 129 };
// The name buffers, their NUL included.
constexpr size_t DLL_NAME_BUFFER = 96;
constexpr size_t FUNCTION_NAME_BUFFER = 88;
constexpr int LIBRARY_CACHE_ENTRIES = 9;
// Result word 3 at this value: the user interrupted the call.
constexpr int32_t RESULT_INTERRUPTED = -2;

// One call for the worker: a function of a library, or the unloading of
// every cached library.
class DLLCall {
public:
    DLLCall(const char* dll, const char* function, int count, ZvDllArg* records, int32_t* result, bool unload)
        : dllName(dll), functionName(function), argumentCount(count), arguments(records), resultBlock(result),
          unloadAll(unload)
    {
    }
    virtual ~DLLCall() = default;
    int run();

private:
    std::string dllName;
    std::string functionName;
    int argumentCount;
    ZvDllArg* arguments;
    int32_t* resultBlock;
    bool unloadAll;
};

struct CachedLibrary {
    std::string name;       // lower-cased as the program gave it; empty: a free entry
    std::string baseName;   // the file name without folder and extension
    void* handle = nullptr;
};
CachedLibrary libraryCache[LIBRARY_CACHE_ENTRIES];

// The worker and the call it runs. The GUI thread sets the call and then
// the flag; the worker stores the result and then clears the flag.
uint32_t workerId = 0;
DLLCall* pendingCall = nullptr;
std::atomic<bool> callPending{false};
int lastResult = 0;

std::string baseNameOf(const std::string& name)
{
    size_t slash = name.find_last_of("/\\");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = base.find('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

void callHook(void* library, const char* prefix, const std::string& baseName)
{
    std::string hookName = prefix + baseName;
    if (void* hook = osLibrarySymbol(library, hookName.c_str()))
        reinterpret_cast<ZvDllHook>(hook)();
}

int DLLCall::run()
{
    if (unloadAll) {
        for (CachedLibrary& entry : libraryCache) {
            if (entry.name.empty())
                continue;
            callHook(entry.handle, "end_", entry.baseName);
            osFreeLibrary(entry.handle);
            entry = CachedLibrary();
        }
        return 0;
    }
    // Names are compared without regard to case; the library loads by the
    // name as given, since the names of this system's files keep their case.
    std::string key = dllName;
    for (char& c : key)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    void* library = nullptr;
    for (const CachedLibrary& entry : libraryCache)
        if (entry.name == key)
            library = entry.handle;
    if (!library) {
        library = osLoadLibrary(dllName.c_str());
        if (!library)
            return ERR_DLL_NOT_LOADED;
        // With every entry taken the library serves without being cached,
        // and so without its hooks.
        for (CachedLibrary& entry : libraryCache) {
            if (!entry.name.empty())
                continue;
            entry.name = key;
            entry.baseName = baseNameOf(dllName);
            entry.handle = library;
            callHook(library, "start_", entry.baseName);
            break;
        }
    }
    void* function = osLibrarySymbol(library, functionName.c_str());
    if (!function)
        return ERR_DLL_NO_FUNCTION;
    int result = reinterpret_cast<ZvDllFunction>(function)(argumentCount, arguments, resultBlock);
    if (resultBlock[3] == RESULT_INTERRUPTED)
        resultBlock[0] = ERR_INTERRUPTED;
    return result;
}

void dllWorkerThread(void*)
{
    for (;;) {
        if (waitForThreadSignal() != 0)
            continue;
        if (!callPending.load())
            continue;
        lastResult = pendingCall->run();
        callPending.store(false);
    }
}

// Runs the call on the worker, started on first use; the GUI thread pumps
// events meanwhile, or only sleeps when pumping is not wanted.
int runOnDllWorker(DLLCall* call, bool pumpEvents)
{
    pendingCall = call;
    callPending.store(true);
    if (!workerId) {
        int64_t id = startThread(dllWorkerThread, nullptr);
        if (id < 0) {
            // The thread table has no slot or no thread to give.
            callPending.store(false);
            return ERR_OUT_OF_MEMORY;
        }
        workerId = static_cast<uint32_t>(id);
    }
    signalThread(workerId);
    while (callPending.load()) {
        if (pumpEvents)
            waitTenMilliseconds();
        else
            sleepMicroseconds(10000);
    }
    pendingCall = nullptr;
    return lastResult;
}

// A string scalar's value as a NUL-ended name in a buffer of size bytes:
// false when the operand is no string or the value does not fit.
bool copyName(const Operand& operand, char* buffer, size_t size)
{
    dictEntry* entry = operand.variable();
    if (!entry || !entry->isStringScalar())
        return false;
    int16_t length;
    memcpy(&length, entry->dataPointer(), sizeof length);
    if (length < 0 || static_cast<size_t>(length) >= size)
        return false;
    memcpy(buffer, entry->dataPointer() + sizeof length, static_cast<size_t>(length));
    buffer[length] = 0;
    return true;
}

MsgFunction msgFunction = nullptr;

}  // namespace

bool buildArgumentRecords(const Operand* arguments, int32_t first, int32_t count, ZvDllArg* records, double* codes)
{
    for (int32_t i = first; i < count; i++) {
        ZvDllArg& record = records[i];
        dictEntry* entry = arguments[i].variable();
        if (!entry) {
            codes[i] = static_cast<double>(arguments[i].code());
            record = {ZVDLL_NUMERIC, sizeof(double), 1, 1, &codes[i]};
            continue;
        }
        uint8_t* data;
        int32_t elementSize, elements;
        dictEntryData(entry, &data, &elementSize, &elements);
        if (elements < 0)
            return false;
        record = {entry->isString() ? ZVDLL_STRING : ZVDLL_NUMERIC, elementSize, elements,
                  entry->isLiteral() ? 1 : 0, data};
    }
    return true;
}

int callDllFunction(const char* dllName, const char* functionName, int count, ZvDllArg* records, int32_t* result)
{
    DLLCall call(dllName, functionName, count, records, result, false);
    return runOnDllWorker(&call, true);
}

void remoteUnloadAllDlls()
{
    if (!workerId)
        return;
    DLLCall call("", "", 0, nullptr, nullptr, true);
    runOnDllWorker(&call, false);
}

void installMsgFunction(MsgFunction function)
{
    msgFunction = function;
}

int dllFunctionCall(const Operand* arguments, int32_t count, int32_t* result, int kind)
{
    if (count <= 0 || count > DLL_MAX_ARGUMENT_RECORDS || (kind != DLL_KIND_NATIVE && kind != DLL_KIND_MSG))
        return ERR_DLL_REFUSED;
    std::vector<ZvDllArg> records(static_cast<size_t>(count));
    std::vector<double> codes(static_cast<size_t>(count));
    if (kind == DLL_KIND_MSG) {
        if (!buildArgumentRecords(arguments, 0, count, records.data(), codes.data()))
            return ERR_DLL_REFUSED;
        return msgFunction ? msgFunction(count, records.data(), &result[0]) : ERR_MSG_UNKNOWN_VERB;
    }
    // A name that is no string or does not fit its buffer names no library
    // or function that could be loaded.
    char dllName[DLL_NAME_BUFFER], functionName[FUNCTION_NAME_BUFFER];
    if (!copyName(arguments[0], dllName, sizeof dllName))
        return ERR_DLL_NOT_LOADED;
    if (count < 2 || !copyName(arguments[1], functionName, sizeof functionName))
        return ERR_DLL_NO_FUNCTION;
    if (strcasecmp(dllName, "vava_mgr.dll") == 0 && (getFieldsConfig()->guiFlags & GUI_SUPPRESS))
        return 0;
    if (!buildArgumentRecords(arguments, 2, count, records.data(), codes.data()))
        return ERR_DLL_REFUSED;
    return callDllFunction(dllName, functionName, count - 2, records.data() + 2, result);
}
