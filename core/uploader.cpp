// uploader.cpp - the crash-dump uploader side of the crash path.
#include <cstdio>

#include "core/logger.h"
#include "core/platform/platform.h"
#include "core/process.h"

// Logs the identity of a crashed process with its message, then asks for that process to be
// terminated and logs a failure to do so. The result is 0 either way.
int runCrashDumpUploader(const char* message, uint32_t processId, uint32_t threadId, uintptr_t exceptionPointers)
{
    logMessage(0, "Crash report for process %x, thread %x, exception pointers %lx, report %x: %s", processId, threadId,
               static_cast<unsigned long>(exceptionPointers), static_cast<unsigned>(reportNumber), message);
    if (osTerminateProcess(static_cast<int>(processId), 99) != 0)
        logMessage(0, "Process %x could not be terminated.", processId);
    return 0;
}
