// oscrash.cpp - fault signals and std::terminate lead to the crash handler.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/random.h>
#include <ctime>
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

void osRandomHex(char* out, int bytes)
{
    unsigned char random[32];
    if (bytes > static_cast<int>(sizeof random))
        bytes = sizeof random;
    ssize_t got = getrandom(random, static_cast<size_t>(bytes), GRND_NONBLOCK);
    // Without entropy yet: the clock and the process still make the name
    // hard to plant in advance, and the exclusive create refuses any plant.
    if (got != bytes) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t mix = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
                       static_cast<uint64_t>(now.tv_sec) << 20 ^ static_cast<uint64_t>(getpid());
        for (int i = 0; i < bytes; i++) {
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            random[i] = static_cast<unsigned char>(mix >> 56);
        }
    }
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < bytes; i++) {
        out[2 * i] = digits[random[i] >> 4];
        out[2 * i + 1] = digits[random[i] & 15];
    }
    out[2 * bytes] = 0;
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
    int fd = open(path, O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    void* frames[128];
    int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, fd);
    return close(fd) == 0;
}
