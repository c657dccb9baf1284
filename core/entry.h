// entry.h - process entry, the application object's services, and the crash path.
#pragma once

#include <cstdint>

struct OsExceptionPointers;

extern char* startDirectory;
extern char* exePath;
extern char* exeDir;
extern uint8_t crashInProgress;
extern int32_t reportNumber;
// The arguments as the process received them (bytes, not the toolkit's strings).
extern int processArgc;
extern char** processArgv;

int combinedEntryCode(int argc, char** argv);
// The runtime's two event pumps (main thread only; nothing happens before
// the application object has made its event loop active).
void dispatchPendingEvents();
void processEventsUntilIdle();
bool isEventLoopActive();
// For a program that sets the application object up itself instead of
// running it (the tests): makes the runtime's event loop active, as the
// application's run step does, so that the pumps above work.
void activateEventLoop();

[[noreturn]] void crashWithMessage(const char* message);
[[noreturn]] void launchCrashDumpUploader(uint32_t threadId, OsExceptionPointers* pointers, const char* message);
[[noreturn]] void unhandledExceptionFilter(OsExceptionPointers* pointers);
[[noreturn]] void electricFenceErrorCallback();

// The uploader: terminates the crashed process and sends its dump.
int runCrashDumpUploader(const char* message, uint32_t processId, uint32_t threadId, uintptr_t exceptionPointers);
