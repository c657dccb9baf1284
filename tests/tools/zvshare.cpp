// zvshare - a test tool that plays one workstation on shared files: it takes
// a workstation id and session, then reads commands, one a line, from its
// standard input and answers each with one line on its standard output.
// At the end of its input it exits without giving anything back by hand.
//
//   zvshare WSID SESSION
//   option N                     OPTION 33 locking option 1 to 4
//   region G                     the lock region of the server file
//   open NAME ACCESS TYPE MODE   the handle, or minus the error number
//   close HANDLE                 0 or minus the error number
//   lockrec HANDLE N SECONDS     0 or 61
//   unlockrec HANDLE N           0 or 61
//   plant PATH OFFSET LENGTH     a lock of another program: 0 or -1
//   reserve NAME                 0 or the error number
//   release NAME                 0 or minus the error number
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/config.h"
#include "core/utils.h"
#include "files/fileos.h"
#include "files/qkshare.h"

static long long answer(int rc)
{
    return rc < 0 ? -static_cast<long long>(fileOsGetError()) : rc;
}

static int plant(const char* path, unsigned long long offset, unsigned long long length)
{
    int fd = open(path, O_RDWR | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    return fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : -1;   // the descriptor stays open with its lock
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    setWorkstationIdentity(atoi(argv[1]), atoi(argv[2]));
    setvbuf(stdout, nullptr, _IOLBF, 0);
    char line[2048], word[32], name[1024];
    while (fgets(line, sizeof line, stdin)) {
        long long a = 0, b = 0, c = 0;
        unsigned long long x = 0, y = 0;
        long long result = -1;
        if (sscanf(line, "%31s", word) != 1)
            continue;
        if (!strcmp(word, "option") && sscanf(line, "%*s %lld", &a) == 1)
            result = setLockSpaceOption(static_cast<int>(a));
        else if (!strcmp(word, "region") && sscanf(line, "%*s %lld", &a) == 1)
            result = g_lockOffset = static_cast<int>(a);
        else if (!strcmp(word, "open") && sscanf(line, "%*s %1023s %lld %lld %lld", name, &a, &b, &c) == 4)
            result = answer(qkshareOpen(name, nullptr, static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)));
        else if (!strcmp(word, "close") && sscanf(line, "%*s %lld", &a) == 1)
            result = answer(qkshareClose(static_cast<int>(a)));
        else if (!strcmp(word, "lockrec") && sscanf(line, "%*s %lld %lld %lld", &a, &b, &c) == 3)
            result = qkshareLockRecord(static_cast<int>(a), static_cast<int32_t>(b), static_cast<int>(c));
        else if (!strcmp(word, "unlockrec") && sscanf(line, "%*s %lld %lld", &a, &b) == 2)
            result = qkshareUnlockRecord(static_cast<int>(a), static_cast<int32_t>(b));
        else if (!strcmp(word, "plant") && sscanf(line, "%*s %1023s %llu %llu", name, &x, &y) == 3)
            result = plant(name, x, y);
        else if (!strcmp(word, "reserve") && sscanf(line, "%*s %1023s", name) == 1)
            result = qkshareReserve(name);
        else if (!strcmp(word, "release") && sscanf(line, "%*s %1023s", name) == 1)
            result = answer(qkshareRelease(name));
        printf("%lld\n", result);
    }
    return 0;
}
