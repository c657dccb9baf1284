// platform.h - the operating-system services the runtime was designed
// against (files with byte-range locks, processes, threads, crash handling),
// provided on Linux. Everything above this layer reads as if those services
// were native; errno is translated here into the system error codes the
// runtime's error tables expect.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// ---- error codes -------------------------------------------------------
enum : int {
    OS_ERROR_FILE_NOT_FOUND = 2,
    OS_ERROR_PATH_NOT_FOUND = 3,
    OS_ERROR_TOO_MANY_OPEN_FILES = 4,
    OS_ERROR_ACCESS_DENIED = 5,
    OS_ERROR_INVALID_HANDLE = 6,
    OS_ERROR_NOT_ENOUGH_MEMORY = 8,
    OS_ERROR_WRITE_PROTECT = 19,
    OS_ERROR_NO_MORE_FILES = 18,
    OS_ERROR_SHARING_VIOLATION = 32,
    OS_ERROR_LOCK_VIOLATION = 33,
    OS_ERROR_FILE_EXISTS = 80,
    OS_ERROR_INVALID_PARAMETER = 87,
    OS_ERROR_DISK_FULL = 112,
    OS_ERROR_ALREADY_EXISTS = 183,
    OS_ERROR_FILENAME_TOO_LONG = 206,
    // Codes the error tables leave to 4320, kept for SYSERR.
    OS_ERROR_BAD_ENVIRONMENT = 10,
    OS_ERROR_NOT_SAME_DEVICE = 17,
    OS_ERROR_GEN_FAILURE = 31,
    OS_ERROR_SHARING_BUFFER_EXCEEDED = 36,
    OS_ERROR_NOT_SUPPORTED = 50,
    OS_ERROR_DEV_NOT_EXIST = 55,
    OS_ERROR_UNEXP_NET_ERR = 59,
    OS_ERROR_NETNAME_DELETED = 64,
    OS_ERROR_CALL_NOT_IMPLEMENTED = 120,
    OS_ERROR_SEM_TIMEOUT = 121,
    OS_ERROR_INSUFFICIENT_BUFFER = 122,
    OS_ERROR_SEEK_ON_DEVICE = 132,
    OS_ERROR_DIR_NOT_EMPTY = 145,
    OS_ERROR_BAD_EXE_FORMAT = 193,
    OS_ERROR_FILE_TOO_LARGE = 223,
    OS_ERROR_OPERATION_ABORTED = 995,
    OS_ERROR_NOACCESS = 998,
    OS_ERROR_IO_DEVICE = 1117,
    OS_ERROR_POSSIBLE_DEADLOCK = 1131,
    OS_ERROR_TOO_MANY_LINKS = 1142,
    OS_ERROR_FILE_CORRUPT = 1392,
    OS_ERROR_CANT_RESOLVE_FILENAME = 1921,
};

// The system code of an errno: every errno a file, folder, lock or process
// call can give has its own (an errno no such call gives is
// OS_ERROR_GEN_FAILURE), so no errno passes for a code it is not.
int osErrorFromErrno(int err);
// The system's message text for a code of the table above (0 too: success);
// null for any other code.
const char* osErrorMessage(int code);

// ---- the thread's last error -------------------------------------------
//
// One store per thread, which every layer sets and reads:
//   last error   the translated errno of the last failing call of this
//                layer, or the runtime's own error number tagged with
//                OS_RUNTIME_ERROR_TAG (setRuntimeError)
//   system code  the last error that had no error number of the language
//                when it was asked for (SYSERR answers it)
//   raw code     the last untagged code met when the last error was read
//                as an error number of the language
#define OS_RUNTIME_ERROR_TAG 0x20000000

int osGetLastError();
void osSetLastError(int code);
int osGetSystemErrorCode();
void osSetSystemErrorCode(int code);
int osGetRawErrorCode();
void osSetRawErrorCode(int code);
// The language's name for setting the thread's last runtime error; 0 clears it.
inline void setRuntimeError(int number) { osSetLastError(number == 0 ? 0 : (number | OS_RUNTIME_ERROR_TAG)); }

// ---- files -------------------------------------------------------------
// Create modes: how osOpenFile and the file layer's fileOsOpen treat a file
// that exists or does not.
enum {
    OFW_EXISTING = 0,    // the file must exist
    OFW_NEW = 1,         // the file must not exist
    OFW_REPLACE = 2,     // made, or emptied when it exists
    OFW_USE = 3,         // opened, or made when missing
    OFW_TRUNCATE = 4,    // the file must exist and is emptied
    OFW_TEMPORARY = 5,   // as OFW_REPLACE, for a work file
    OFW_WORK = 6,        // a work file in a folder others may write: made new, never
                         // over an existing file or through a link, mode 0600
    OFW_OWN = 7,         // an existing file to be trusted (read back as the user's
                         // own text): a regular file of this user, one name, reached
                         // through no other user's link
};
enum OsAccess { OS_ACCESS_READ = 0, OS_ACCESS_WRITE = 1, OS_ACCESS_READ_WRITE = 2 };

// Returns a descriptor (opened close-on-exec) or -1. A file is made as
// osCreateNew makes it (never through a link, never over a name that
// appeared meanwhile); an existing file opened to be written is opened as
// osOpenExisting opens it. Other processes may open
// the same file at the same time. A file opened only for reading is still
// opened for writing when the user may write it, so that its byte ranges take
// exclusive locks as on the original platform; the caller refuses writes
// through such a descriptor itself.
int osOpenFile(const char* path, int access, int createMode);
int osCloseFile(int fd);
int64_t osReadFile(int fd, void* buffer, int64_t count);
int64_t osWriteFile(int fd, const void* bytes, int64_t count);
int64_t osSeekFile(int fd, int64_t offset, int origin);
// Reads or writes at an offset of a disk file, leaving the file's pointer where it is.
int64_t osReadFileAt(int fd, void* buffer, int64_t count, int64_t offset);
int64_t osWriteFileAt(int fd, const void* bytes, int64_t count, int64_t offset);
// Writes count bytes at the end of a disk file as it is at that moment (the
// system places them: no gap opens where the file ended shorter than the
// caller thought), in one call, leaving the file's pointer where it is. The
// bytes written (fewer only on a full disk), or -1 with nothing written.
int64_t osAppendFile(int fd, const void* bytes, int64_t count);
int osDeleteFile(const char* path);
// 1 when a file or folder of that name exists.
int osPathExists(const char* path);
// 1 when both paths name one existing file (through any link, any
// spelling), else 0; the last error stays as it was.
int osSameFile(const char* pathA, const char* pathB);

// Size in bytes of an open file; -1 on failure.
int64_t osFileSize(int fd);
// The number of names an open file has in its folders (0 once deleted); -1 on failure.
int osFileLinkCount(int fd);
// The device and inode of an open file, the same through every name it has: 0 or -1.
int osFileIdentity(int fd, uint64_t* device, uint64_t* inode);
// Cuts or extends an open file to the length.
int osTruncateFile(int fd, int64_t length);
// Gives an open file disk room for its first length bytes (it grows to that
// length when shorter) and maps them into memory, shared with the file: a
// store there is at once the file's byte for every reader, and it stays
// when the process dies. Reserved first, the bytes never meet a full disk
// when stored. nullptr on failure.
uint8_t* osMapFile(int fd, int64_t length);
// Maps length bytes of an open file into memory as the file stands, shared
// with it: nothing is reserved and the length stays, so only bytes within
// the file may be touched. A file with holes is refused: a store into a hole
// needs room on the disk, and without it the process would end with SIGBUS.
// nullptr on failure.
uint8_t* osMapFileInPlace(int fd, int64_t length);
// Maps length bytes of an open file for reading, shared with it, so that
// what any process writes into the file is seen there at once. Only a file
// on a file system of this machine is mapped (a network file system keeps
// a mapping coherent with other machines' writes only at reads); length may
// reach past the end of the file, but only bytes within the file may be
// touched. nullptr on failure.
const uint8_t* osMapFileToRead(int fd, int64_t length);
void osUnmapFile(const uint8_t* view, int64_t length);
// Another program may cut a mapped file short: a load or store on a page
// past the new end then raises a bus fault, which would end the process.
// An access watched from osWatchMapping to osMappingUnharmed on the length
// bytes at view goes on instead over a page of zeros put in the missing
// one's place, and osMappingUnharmed answers false: what it loaded is of no
// use, what it stored is lost, and the mapping is to be given up. A fault
// outside watched bytes goes to the handler installed before. Watches nest;
// each lives on its caller's stack.
struct OsMappingWatch {
    const char* from;
    const char* to;
    OsMappingWatch* outer;
    uint32_t faultsBefore;
};
extern thread_local constinit OsMappingWatch* osWatchedMapping;
extern std::atomic<uint32_t> osMappingFaults;
inline void osWatchMapping(OsMappingWatch* watch, const void* view, int64_t length)
{
    watch->from = static_cast<const char*>(view);
    watch->to = watch->from + length;
    watch->outer = osWatchedMapping;
    watch->faultsBefore = osMappingFaults.load(std::memory_order_acquire);
    osWatchedMapping = watch;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}
inline bool osMappingUnharmed(OsMappingWatch* watch)
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    osWatchedMapping = watch->outer;
    return osMappingFaults.load(std::memory_order_acquire) == watch->faultsBefore;
}
// Installs the handler that mends a watched fault (once; the mapping
// routines call it before they map).
void osGuardMappings();
// Inside a handler of signal sig raised at address: true when the fault
// lay within watched bytes and is mended (the handler then returns).
bool osMendMappingFault(int sig, const void* address);
// The bytes of one page of a mapping: a file cut short faults on the pages
// wholly past its new end.
int64_t osMappingPageBytes();
// 1 when the descriptor is a character device (a terminal, a port, a printer
// device), 0 when not, -1 on failure.
int osIsCharacterDevice(int fd);
// Reads what a descriptor has ready without waiting for more: the count read
// (at most count), 0 at the end of its input, -1 when nothing is there yet,
// -2 on an error (last error set).
int64_t osReadIfReady(int fd, void* buffer, int64_t count);

// Byte-range locks: exclusive, one per range, held by the open file (its
// descriptor and the descriptors duplicated from it), so that two opens of
// one file conflict even inside one process. Never waits: a range held
// through another open fails with OS_ERROR_LOCK_VIOLATION. A descriptor the
// user may only read takes shared locks, which still exclude every exclusive
// one.
int osLockFile(int fd, uint64_t offset, uint64_t length);
// As osLockFile, but waits up to microseconds for a range that another open
// holds: the system hands the range over the moment it is given up, with
// no polling. 0, or -1 with the lock-violation error when the time passed.
int osLockFileWaiting(int fd, uint64_t offset, uint64_t length, int32_t microseconds);
int osUnlockFile(int fd, uint64_t offset, uint64_t length);
// Whether another open holds a lock on part of the range: 1, 0 when none
// does (the ranges fd's own open holds never count), or -1. Nothing is
// taken or given back.
int osRangeLockedElsewhere(int fd, uint64_t offset, uint64_t length);
// Gives back every range locked through fd's open file at once, which the
// system does without the records a range given back alone needs.
int osUnlockAll(int fd);
// A second open of fd's regular file (the same file even when renamed or
// deleted since, opened for what fd was opened for, close-on-exec), whose
// locks are its own: a range it holds conflicts with fd's. The new
// descriptor, or -1 with the last error (not a regular file, or no
// descriptor to spare: one is taken only while fewer than half the
// process's descriptors are in use, so that opens never run short of them).
int osReopenForLocks(int fd);

// File times are the original platform's: 100-ns units since 1601-01-01 UTC.
int osGetFileTime(int fd, uint64_t* lastWrite);
int osSetFileTime(int fd, uint64_t lastWrite);
// The local date and time of a file time (year, month 1-12, day, hour, minute).
void osLocalTimeOfFileTime(uint64_t fileTime, int16_t* year, int16_t* month, int16_t* day, int16_t* hour,
                           int16_t* minute);
// What a file of the system shows of its changes: its size and the times of
// its last data and status changes, in nanoseconds. A change always moves
// one of them, unless it came within the same tick of the system's clock as
// the change the mark last saw (see osChangeMarkIsSettled).
struct OsChangeMark {
    int64_t size = -1;
    int64_t modified = 0;
    int64_t changed = 0;
    bool operator==(const OsChangeMark&) const = default;
};
int osGetChangeMark(int fd, OsChangeMark* mark);
// The system clock's coarse time, in nanoseconds: the clock the system
// stamps file changes with.
int64_t osChangeClock();
// A mark taken after clockBefore is settled when its stamps lie further
// before that time than the coarsest stamp a file system keeps (2 seconds):
// every later change then shows as a newer stamp. A mark that is not
// settled may miss a change made within the same tick.
bool osChangeMarkIsSettled(const OsChangeMark& mark, int64_t clockBefore);
// Why the file at path cannot be opened for reading and writing (or made,
// when it does not exist), in the system's words, into text.
void osExplainOpenFailure(const char* path, char* text, size_t size);

// File attributes as the original platform words them.
enum : uint32_t {
    OS_ATTRIBUTE_READONLY = 0x01,
    OS_ATTRIBUTE_HIDDEN = 0x02,
    OS_ATTRIBUTE_DIRECTORY = 0x10,
    OS_ATTRIBUTE_ARCHIVE = 0x20,
    OS_ATTRIBUTE_NORMAL = 0x80,
};
// A file without write permission for its owner is read-only; a name that
// begins with "." is hidden; every file that is not a folder carries the
// archive attribute. Setting clears or gives back write permission (only the
// read-only bit has an effect).
int osGetFileAttributes(const char* path, uint32_t* attributes);
int osSetFileAttributes(const char* path, uint32_t attributes);
// Renames a file or folder; without replace an existing new name fails with
// OS_ERROR_ALREADY_EXISTS.
int osRenameFile(const char* from, const char* to, bool replace);
int osMakeDirectory(const char* path);
int osRemoveDirectory(const char* path);

// What a directory listing tells of one entry.
struct OsFindData {
    char name[512];
    uint64_t size;
    uint64_t lastWrite;   // file time
    uint32_t attributes;
};
// One entry looked up by its path.
int osFindFile(const char* path, OsFindData* data);
// Enumeration of a folder's entries, "." and ".." among them, in the order
// the file system keeps them: osReadDirectory answers 1 and the next entry,
// or 0 with OS_ERROR_NO_MORE_FILES as the last error at the end, or -1.
struct OsDirectory;
OsDirectory* osOpenDirectory(const char* folder);
int osReadDirectory(OsDirectory* directory, OsFindData* data);
int osCloseDirectory(OsDirectory* directory);

// Sets up a serial port: baud rate, parity checking on with parity 'E' even,
// 'O' odd or none, 7 or 8 data bits, 1 or 2 stop bits, and reads that return
// what came within 100 ms. The queue size is the system's own on Linux.
int osSetupComPort(int fd, int queueSize, int baudRate, char parity, int dataBits, int stopBits);
// Free bytes for this user on the file system that holds the path; -1 on
// failure.
int osFreeSpace(const char* path, double* freeBytes);
// ---- printers (the CUPS scheduler: CUPS_SERVER, else the system's) ----
// One printer the scheduler lists: its queue name, its location (the
// queue's location text, else its device address; "" when it has neither)
// and whether it is the default destination.
struct OsPrinterInfo {
    const char* name;
    const char* location;
    bool isDefault;
};
using OsPrinterFound = void (*)(const OsPrinterInfo& printer, void* context);
// Calls found for each printer in the scheduler's order: 0, or -1 with the
// last error when the scheduler answered with an error. A machine without a
// running scheduler has no printers: 0 and none found.
int osEnumeratePrinters(OsPrinterFound found, void* context);
// The scheduler's default destination: its name and location copied into
// the buffers; false when there is none.
bool osDefaultPrinter(char* name, int nameSize, char* location, int locationSize);

// A raw print job on a queue: the bytes reach the printer unchanged.
// Failures set the last error: OS_ERROR_INVALID_PRINTER_NAME for a queue the
// scheduler does not know, OS_ERROR_PRINTER_UNAVAILABLE when no scheduler
// answers, OS_ERROR_PRINT_FAILED for a refused job or write.
enum : int {
    OS_ERROR_INVALID_PRINTER_NAME = 1801,
    OS_ERROR_PRINTER_UNAVAILABLE = 1722,
    OS_ERROR_PRINT_FAILED = 31,
};
struct OsRawPrinter;
// Opens a queue by its name; none on failure.
OsRawPrinter* osOpenRawPrinter(const char* name);
// Starts one job (one document) named documentName; 0 or -1.
int osStartRawDocument(OsRawPrinter* printer, const char* documentName);
// Starts one job of a document in a format the scheduler converts for the
// printer (a MIME type such as "application/postscript"); 0 or -1.
int osStartPrintDocument(OsRawPrinter* printer, const char* documentName, const char* format);
// Sends bytes of the job; 0 or -1.
int osWriteRawPrinter(OsRawPrinter* printer, const void* data, int length);
// Ends the job, which the scheduler then prints; 0 or -1.
int osEndRawDocument(OsRawPrinter* printer);
// Lets go of the queue (a job still open is cancelled); 0 or -1.
int osCloseRawPrinter(OsRawPrinter* printer);
// The login name of the user running the process ("" when unknown).
const char* osUserName();

// Current directory with a trailing separator; -1 when it does not fit.
int osGetCurrentDirectory(char* buffer, int size);
// Full path of the running executable; 0 when it cannot be read.
int osGetModuleFileName(char* buffer, int size);

// ---- fonts ---------------------------------------------------------------
// Makes the font file's faces known to this process alone; 0 when it cannot
// be read as a font. Windows opened afterwards see them.
int osAddPrivateFont(const char* path);
// Whether the font library has the face, or a face it substitutes for that
// name (a metric-compatible alias); a name it knows neither way would be
// drawn in its last-resort face.
bool osFontFaceAvailable(const char* face);

// ---- processes ---------------------------------------------------------
int osCurrentProcessId();
// Whether a process of this id exists (it may belong to another user).
bool osProcessExists(int pid);
// Starts a program with an argument vector (no shell, no quoting), without
// waiting for it, in the folder given (none: the current one), in a process
// group of its own; a program named without a folder is looked for along
// PATH. Returns its process id or -1.
int osStartProcess(const char* const* argv, const char* directory);
// Ends another process with an exit code of the caller's choice. The target
// must be one of ours (it honours the request in its termination handler).
int osTerminateProcess(int pid, int exitCode);
// Ends this process at once with the code, as osTerminateProcess from
// another process would: no exit handler runs.
[[noreturn]] void osEndProcessNow(int exitCode);
// Lets this process be ended by osTerminateProcess with the requested code.
void osInstallTerminateHandler();
// Asks whether a process started by osStartProcess has ended, without
// waiting: 1 with its exit code (128 + the signal's number when a signal ended
// it; the process is then reaped), 0 while it runs, -1 on failure.
int osPollProcess(int pid, int* exitCode);
// Ends a started process and everything in its process group: a termination
// request to the whole group first; then, while any process of the group is
// left, up to two seconds of pause (each pause is one call of wait, which may
// serve events) before a kill for what remains; the process is reaped. So a
// command run through a shell that ends at once on the request still has its
// two seconds to clean up. 0, or -1 when the group could not be signalled.
int osEndProcessGroup(int pid, void (*wait)());

// ---- threads -----------------------------------------------------------
using OsThreadFunction = void (*)(void* parameter);
uint32_t osCurrentThreadId();
// Reserves the id the next thread will get, so it can be recorded before the
// thread runs.
uint32_t osReserveThreadId();
// Starts a thread with a reserved id; false when it cannot be created.
bool osCreateThread(uint32_t id, OsThreadFunction function, void* parameter);
[[noreturn]] void osExitThread();

class OsSemaphore;   // initial count 0, maximum count 1
OsSemaphore* osCreateSemaphore();
bool osWaitSemaphore(OsSemaphore* semaphore);
bool osReleaseSemaphore(OsSemaphore* semaphore);   // false when already at its maximum

// ---- native libraries -------------------------------------------------------
// dlopen and dlsym stand in for the system's library loader. A name ending
// in ".dll" (any case) that does not load is tried once more with ".so" in
// place of that ending. The library, or none.
void* osLoadLibrary(const char* name);
// The address of an exported name, or none.
void* osLibrarySymbol(void* library, const char* name);
void osFreeLibrary(void* library);

// ---- sockets -------------------------------------------------------------
// TCP over IPv4. Every call that fails answers -1 and leaves the socket error
// (osSocketError) as the callers test it: the Winsock numbers below; an errno
// without one keeps 10000 plus its own number.
enum : int {
    OS_SOCKET_OUT_OF_MEMORY = 12,
    OS_SOCKET_WOULD_BLOCK = 10035,
    OS_SOCKET_ADDRESS_IN_USE = 10048,
    OS_SOCKET_CONNECTION_RESET = 10054,
    OS_SOCKET_CONNECTION_REFUSED = 10061,
};
int osSocketError();
void osSetSocketError(int code);
// The IPv4 address (network order) of a host name or dotted text; false when
// neither resolves.
bool osResolveHost(const char* host, uint32_t* address);
// Every local interface's address, and the loopback address, in network order.
const uint32_t OS_ANY_ADDRESS = 0;
uint32_t osLoopbackAddress();
// The computer's own host name; false when it does not fit.
bool osHostName(char* buffer, int size);
// A TCP socket, close-on-exec; with bindPort >= 0 bound to that port on the
// address (network order; OS_ANY_ADDRESS for every local address), with
// SO_REUSEADDR, so a port left in TIME_WAIT can be listened on again.
int osSocketOpen(int bindPort, uint32_t bindAddress = OS_ANY_ADDRESS);
int osSocketConnect(int socket, uint32_t address, int port);
int osSocketListen(int socket, int backlog);
int osSocketAccept(int socket);
int osSocketSetNoDelay(int socket);
int osSocketSetInherit(int socket, bool inherit);
int osSocketSetNonBlocking(int socket);
// The peer's IPv4 address (network order).
int osSocketPeer(int socket, uint32_t* address);
// The local port a socket is bound to.
int osSocketLocalPort(int socket);
// The user that owns the other end of a connected socket, when that end is
// a socket of this machine: read from the system's socket tables by the
// connection's two addresses and ports. 1 with uid, 0 when no socket of
// this machine is that end (a peer on another machine), -1 on failure.
int osSocketPeerOwner(int socket, uint32_t* uid);
// Whether the peer's address is a loopback address (127.x.x.x).
bool osSocketPeerIsLoopback(int socket);
// Whether a process of that user acts with this session's rights: this
// user, or the system's (root).
bool osIsSessionUser(uint32_t uid);
void osSocketClose(int socket);
// Waits until one of the sockets is readable (or writable with forWrite);
// timeoutMicros < 0 waits without limit. The count of ready sockets, 0 on a
// time-out, -1 on error; ready[i] says which.
int osSocketWait(const int* sockets, int count, bool forWrite, int64_t timeoutMicros, bool* ready);
// One send or receive: the bytes moved (0 from a receive: the peer closed), -1 on error.
int64_t osSocketSend(int socket, const void* bytes, int64_t length);
int64_t osSocketReceive(int socket, void* buffer, int64_t length);

// ---- time --------------------------------------------------------------
void osSleepMilliseconds(int32_t milliseconds);

// ---- crashes -----------------------------------------------------------
// Information about a fault handed to the crash handler.
struct OsExceptionPointers {
    int signalNumber;
    void* faultAddress;
};
using OsCrashHandler = void (*)(OsExceptionPointers* pointers);
// Installs handlers for the fault signals (on an alternate stack) and for
// std::terminate.
void osInstallCrashHandlers(OsCrashHandler handler);

// Bytes of memory the system can still give (physical memory free plus swap
// free); 0 when unknown.
int64_t osAvailableMemory();
// The temporary folder with a trailing separator (TMPDIR, else /tmp/); 0 when
// it does not fit the buffer.
int osGetTempPath(char* buffer, int size);
// Writes the calling thread's backtrace into a new file, created exclusively
// (never through a link, never over an existing file) with mode 0600; only
// calls that are safe inside a signal handler. false on failure.
bool osWriteBacktrace(const char* path);
// The path of a file in the folder (which ends in a separator) whose name
// is length characters long, begins with prefix and ends with suffix, and
// which is a regular file of this user linked once; false when none is.
bool osFindOwnFile(const char* folder, const char* prefix, size_t length, const char* suffix, char* out,
                   size_t size);
// True when the path names a regular file (a link to one counts).
bool osIsRegularFile(const char* path);
// True when the path names, itself and not through a link, a regular file
// of this user with one link.
bool osIsOwnPlainFile(const char* path);
// Creates a new file for writing, exclusively (an existing file or a link
// of that name fails), mode 0600, close-on-exec: its descriptor, or -1.
int osCreatePrivateFile(const char* path);

// ---- making and rewriting files by name (ossafefile.cpp) -------------------
// Every file the runtime makes or rewrites by name goes through these, so
// that a name another user planted in a folder both may write (a link to a
// file this user must not touch, a file of that user's own, a second name
// of someone else's file) never turns this user's write into theirs.
//
// Rules an existing file meets on its descriptor (osOpenExisting):
enum : unsigned {
    OS_CHECK_REGULAR = 1,    // a regular file (else any kind but a folder)
    OS_CHECK_ONE_LINK = 2,   // a regular file with one name
    OS_CHECK_OWN = 4,        // a regular file of this user's own
    OS_CHECK_WRITE = 8,      // no second name of another user's file (always
                             // checked when the open is for writing)
};
// Opens an existing file, close-on-exec. The last part of the name is
// followed when it is a link only when that link is this user's own or
// root's (up to 8 links in a chain); any other link fails with
// OS_ERROR_ACCESS_DENIED. The file opened is then checked on its
// descriptor against the rules; a folder never passes. The descriptor, or
// -1 with the last error (OS_ERROR_ACCESS_DENIED for a refusal).
int osOpenExisting(const char* path, int access, unsigned rules);
// Makes a new file, exclusively and never through a link (O_CREAT | O_EXCL
// | O_NOFOLLOW), with the mode given (under the umask), close-on-exec. The
// descriptor, or -1 with the last error and errno (EEXIST when the name is
// taken).
int osCreateNew(const char* path, int access, int mode);
// Makes the file new as osCreateNew does, or when the name is taken opens
// what holds it as osOpenExisting does with the rules. made says which.
int osCreateOrOpen(const char* path, int access, int mode, unsigned rules, bool* made);
// The name of a file to be written beside target and renamed over it:
// target, tag, the process id, "-" and 16 random hexadecimal digits, so
// nobody can plant it beforehand. false when it does not fit.
bool osSiblingName(const char* target, const char* tag, char* out, size_t size);
// Gives the open file fd, written to be renamed over oldPath, the old file's
// permission bits and group, and its owner where this process may set it;
// all on the descriptor. The old file is looked at as osOpenExisting would
// open it: with none there, or only another user's link, fd gets the mode a
// new file gets under the umask. 0, or -1 with the last error.
int osKeepOwnershipOn(int fd, const char* oldPath);
// The same from a file open on oldFd: a copy of a file gets the mode and
// owner of the very file it copies.
int osKeepOwnershipOfFile(int fd, int oldFd);
// Deletes the name when it holds a regular file of this user's own with one
// name and no link: a leftover of an earlier run. true when deleted.
bool osRemoveOwnLeftover(const char* path);
// 1 when the open file is this user's own, 0 when another user's, -1 on failure.
int osFileIsOwn(int fd);
// Deletes the files osSiblingName named for target and tag in target's
// folder whose process has ended, where each is a leftover of this user's
// own as osRemoveOwnLeftover judges it.
void osRemoveStaleSiblings(const char* target, const char* tag);
// Fills out with 2 * bytes lower-case hexadecimal digits and a NUL from the
// system's random source; safe inside a signal handler.
void osRandomHex(char* out, int bytes);
