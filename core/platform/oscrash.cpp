// oscrash.cpp - fault signals and std::terminate lead to the crash handler.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <exception>
#include <initializer_list>

#include "core/platform/platform.h"

namespace {

OsCrashHandler crashHandler = nullptr;
OsExceptionPointers lastFault;
alignas(16) char alternateStack[64 * 1024];

void faultHandler(int sig, siginfo_t* info, void*)
{
    if (osMendMappingFault(sig, info ? info->si_addr : nullptr))
        return;
    lastFault.signalNumber = sig;
    lastFault.faultAddress = info ? info->si_addr : nullptr;
    if (crashHandler)
        crashHandler(&lastFault);
    signal(sig, SIG_DFL);
    raise(sig);
}

void terminateHandler()
{
    lastFault.signalNumber = 0;
    lastFault.faultAddress = nullptr;
    if (crashHandler)
        crashHandler(&lastFault);
    abort();
}

}  // namespace

void osInstallCrashHandlers(OsCrashHandler handler)
{
    crashHandler = handler;
    // The first backtrace loads the unwinder, which allocates; in the handler
    // of a signal that came while the allocator's lock was held that would
    // wait for ever. Loaded here, the handler's backtrace allocates nothing.
    void* frame[1];
    backtrace(frame, 1);
    stack_t ss = {};
    ss.ss_sp = alternateStack;
    ss.ss_size = sizeof(alternateStack);
    sigaltstack(&ss, nullptr);
    struct sigaction sa = {};
    sa.sa_sigaction = faultHandler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(sig, &sa, nullptr);
    std::set_terminate(terminateHandler);
}

int osGetTempPath(char* buffer, int size)
{
    const char* folder = getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp";
    size_t length = strlen(folder);
    bool slash = folder[length - 1] == '/';
    int n = snprintf(buffer, static_cast<size_t>(size), "%s%s", folder, slash ? "" : "/");
    if (n < 0 || n >= size)
        return 0;
    return n;
}

bool osWriteBacktrace(const char* path)
{
    int fd = open(path, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    void* frames[128];
    int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, fd);
    return close(fd) == 0;
}
