// oscrash.cpp - fault signals and std::terminate lead to the crash handler.
#include <csignal>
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
