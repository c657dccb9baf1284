// osfault.cpp - a bus fault on a mapped file that another program cut short
// spoils the access that met it, not the process.
//
// A load or store on a page of a mapping past the end of its file raises
// SIGBUS. An access watched through osWatchMapping names the bytes it may
// touch; the handler, installed once, puts a page of zeros in place of the
// missing one when the fault's address lies within watched bytes, counts
// the fault and returns, so the access runs on over zeros and
// osMappingUnharmed tells its caller to throw its result away. Every other
// fault goes to the handler that was installed before.
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#include "core/platform/platform.h"

thread_local constinit OsMappingWatch* osWatchedMapping = nullptr;
std::atomic<uint32_t> osMappingFaults{0};

namespace {

struct sigaction beforeGuard;
uintptr_t pageBytes = 4096;

void busHandler(int sig, siginfo_t* info, void* context)
{
    if (osMendMappingFault(sig, info ? info->si_addr : nullptr))
        return;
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
    pageBytes = static_cast<uintptr_t>(osMappingPageBytes());
    struct sigaction action = {};
    action.sa_sigaction = busHandler;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &beforeGuard) == 0;
}

}  // namespace

bool osMendMappingFault(int sig, const void* address)
{
    if (sig != SIGBUS)
        return false;
    const char* at = static_cast<const char*>(address);
    for (OsMappingWatch* watch = osWatchedMapping; watch; watch = watch->outer)
        if (at >= watch->from && at < watch->to) {
            // Counted first: an access of another thread that reads the new
            // page finds the count raised when it ends.
            osMappingFaults.fetch_add(1, std::memory_order_seq_cst);
            void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(at) & ~(pageBytes - 1));
            return mmap(page, pageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
        }
    return false;
}

int64_t osMappingPageBytes()
{
    static const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? page : 4096;
}

void osGuardMappings()
{
    static const bool installed = installBusHandler();
    (void)installed;
}
