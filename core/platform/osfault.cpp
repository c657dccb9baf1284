// osfault.cpp - a bus fault on a mapped file that another program cut short
// ends the access that met it, not the process.
//
// A load or store on a page of a mapping past the end of its file raises
// SIGBUS. An access made through osRunOnMapping sets a recovery point (a
// sigjmp_buf without the signal mask, so setting it costs no system call)
// for the bytes it may touch; the handler, installed once, jumps back there
// when the fault's address lies within those bytes, and hands every other
// fault to the handler that was installed before it.
#include <atomic>
#include <csetjmp>
#include <csignal>

#include "core/platform/platform.h"

namespace {

// One access under way on this thread; guards nest, the innermost first.
struct MappingGuard {
    sigjmp_buf resume;
    const char* from;
    const char* to;
    MappingGuard* outer;
};

thread_local MappingGuard* innermostGuard = nullptr;
struct sigaction beforeGuard;

void busHandler(int sig, siginfo_t* info, void* context)
{
    osResumeMappingAccess(sig, info ? info->si_addr : nullptr);
    if (beforeGuard.sa_flags & SA_SIGINFO) {
        beforeGuard.sa_sigaction(sig, info, context);
        return;
    }
    if (beforeGuard.sa_handler != SIG_DFL && beforeGuard.sa_handler != SIG_IGN) {
        beforeGuard.sa_handler(sig);
        return;
    }
    // The faulting instruction runs again under the disposition of before,
    // which ends the process as if no guard had been there.
    sigaction(SIGBUS, &beforeGuard, nullptr);
}

bool installBusHandler()
{
    struct sigaction action = {};
    action.sa_sigaction = busHandler;
    // The jump back leaves the handler without the system's help: SIGBUS
    // stays unblocked, so the next fault is caught too.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &beforeGuard) == 0;
}

}  // namespace

void osResumeMappingAccess(int sig, const void* address)
{
    if (sig != SIGBUS)
        return;
    const char* at = static_cast<const char*>(address);
    for (MappingGuard* guard = innermostGuard; guard; guard = guard->outer)
        if (at >= guard->from && at < guard->to) {
            innermostGuard = guard->outer;
            siglongjmp(guard->resume, 1);
        }
}

bool osRunOnMapping(const void* view, int64_t length, void (*access)(void* context), void* context)
{
    static const bool installed = installBusHandler();
    if (!installed)
        return false;
    MappingGuard guard;
    guard.from = static_cast<const char*>(view);
    guard.to = guard.from + length;
    guard.outer = innermostGuard;
    if (sigsetjmp(guard.resume, 0) != 0)
        return false;
    innermostGuard = &guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    access(context);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    innermostGuard = guard.outer;
    return true;
}
