// osprocess.cpp - starting and ending processes on Linux.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/platform/platform.h"

extern char** environ;

int osCurrentProcessId()
{
    return static_cast<int>(getpid());
}

bool osProcessExists(int pid)
{
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

int osStartProcess(const char* const* argv, const char* directory)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (directory)
        posix_spawn_file_actions_addchdir_np(&actions, directory);
    // The child sees standard input, output and error only, whatever a
    // library of this process opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, and default signal handling and mask, whatever this process set up.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid;
    // A program named without a folder is looked for along PATH.
    int rc = strchr(argv[0], '/') ? posix_spawn(&pid, argv[0], &actions, &attr, const_cast<char* const*>(argv), environ)
                                  : posix_spawnp(&pid, argv[0], &actions, &attr, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        osSetLastError(osErrorFromErrno(rc));
        return -1;
    }
    return static_cast<int>(pid);
}

// A termination request carries the exit code in the signal's value; the
// target's handler ends it with that code. Any other SIGTERM keeps its
// default meaning.
static void terminateHandler(int sig, siginfo_t* info, void*)
{
    if (info && info->si_code == SI_QUEUE)
        _exit(info->si_value.sival_int & 0xFF);
    signal(sig, SIG_DFL);
    raise(sig);
}

void osInstallTerminateHandler()
{
    struct sigaction sa = {};
    sa.sa_sigaction = terminateHandler;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
}

void osEndProcessNow(int exitCode)
{
    _exit(exitCode & 0xFF);
}

int osTerminateProcess(int pid, int exitCode)
{
    union sigval value;
    value.sival_int = exitCode;
    if (sigqueue(static_cast<pid_t>(pid), SIGTERM, value) != 0) {
        osSetLastError(osErrorFromErrno(errno));
        return -1;
    }
    return 0;
}

int osPollProcess(int pid, int* exitCode)
{
    int status = 0;
    pid_t done = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    if (done == 0)
        return 0;
    if (done < 0) {
        osSetLastError(osErrorFromErrno(errno));
        return -1;
    }
    if (WIFEXITED(status))
        *exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        *exitCode = 128 + WTERMSIG(status);
    else
        *exitCode = 0;
    return 1;
}

namespace {

int64_t monotonicMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

int osEndProcessGroup(int pid, void (*wait)())
{
    pid_t group = static_cast<pid_t>(pid);
    if (kill(-group, SIGTERM) != 0 && errno != ESRCH) {
        osSetLastError(osErrorFromErrno(errno));
        return -1;
    }
    // The grace period lasts while anything of the group is left, not only
    // its leader: a shell leader ends on the request at once, and the command
    // it started is the one with clean-up to do.
    int status;
    bool reaped = false;
    const int64_t end = monotonicMicroseconds() + 2000000;
    for (;;) {
        if (!reaped) {
            pid_t done = waitpid(group, &status, WNOHANG);
            reaped = done == group || (done < 0 && errno == ECHILD);
        }
        if (reaped && kill(-group, 0) != 0 && errno == ESRCH)
            break;
        if (monotonicMicroseconds() >= end)
            break;
        wait();
    }
    kill(-group, SIGKILL);
    if (!reaped)
        while (waitpid(group, &status, 0) < 0 && errno == EINTR) {
        }
    return 0;
}
