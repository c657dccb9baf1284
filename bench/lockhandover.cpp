// lockhandover - how soon a record lock that one workstation gives up is
// taken by another that waits for it (median and worst of 1,000 hand-overs
// between two processes), and what one uncontended lock and unlock of a
// record costs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/utils.h"
#include "files/fileos.h"
#include "files/qkshare.h"

#define HANDOVERS 1000
#define UNCONTENDED 100000
#define RECORD 42

static int64_t nowNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The holder: takes the record, says so, gives it up a moment later and
// tells when it did.
static int holder(const std::string& name, int toWaiter, int fromWaiter)
{
    setWorkstationIdentity(2, 1);
    int handle = qkshareOpen(name.c_str(), nullptr, 2, QKS_SHR_OUTPUT, OFW_EXISTING);
    if (handle < 0)
        return 1;
    for (int i = 0; i < HANDOVERS; i++) {
        char go;
        if (read(fromWaiter, &go, 1) != 1 || qkshareLockRecord(handle, RECORD, 5) != 0)
            return 2;
        if (write(toWaiter, "L", 1) != 1)
            return 3;
        usleep(3000);   // the waiter is inside a pass's pause by now
        int64_t released = nowNanoseconds();
        if (qkshareUnlockRecord(handle, RECORD) != 0 || write(toWaiter, &released, sizeof released) != sizeof released)
            return 4;
    }
    return 0;
}

int main()
{
    char folder[] = "/tmp/zvlockXXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::string path = std::string(folder) + "/shared.dat";
    std::string name = ":" + path;
    FILE* made = fopen(path.c_str(), "w");
    if (!made)
        return 1;
    fclose(made);

    int toWaiter[2], fromWaiter[2];
    if (pipe(toWaiter) != 0 || pipe(fromWaiter) != 0)
        return 1;
    pid_t child = fork();
    if (child == 0)
        _exit(holder(name, toWaiter[1], fromWaiter[0]));

    setWorkstationIdentity(3, 1);
    int handle = qkshareOpen(name.c_str(), nullptr, 2, QKS_SHR_OUTPUT, OFW_EXISTING);
    if (handle < 0)
        return 1;
    std::vector<int64_t> handovers;
    int64_t passes = fileOsLockPasses;
    for (int i = 0; i < HANDOVERS; i++) {
        char locked;
        if (write(fromWaiter[1], "g", 1) != 1 || read(toWaiter[0], &locked, 1) != 1)
            return 2;
        if (qkshareLockRecord(handle, RECORD, 5) != 0)
            return 3;
        int64_t taken = nowNanoseconds();
        int64_t released = 0;
        if (read(toWaiter[0], &released, sizeof released) != sizeof released)
            return 4;
        handovers.push_back(taken - released);
        qkshareUnlockRecord(handle, RECORD);
    }
    int64_t handoverPasses = fileOsLockPasses - passes;
    int status = 0;
    waitpid(child, &status, 0);

    int64_t start = nowNanoseconds();
    for (int i = 0; i < UNCONTENDED; i++) {
        qkshareLockRecord(handle, RECORD, 0);
        qkshareUnlockRecord(handle, RECORD);
    }
    double perPair = static_cast<double>(nowNanoseconds() - start) / UNCONTENDED;
    qkshareClose(handle);
    unlink(path.c_str());
    rmdir(folder);

    std::sort(handovers.begin(), handovers.end());
    printf("record lock hand-over between two processes (%d): median %.1f us, worst %.1f us, %lld lock passes\n",
           HANDOVERS, static_cast<double>(handovers[handovers.size() / 2]) / 1000.0,
           static_cast<double>(handovers.back()) / 1000.0, static_cast<long long>(handoverPasses));
    printf("uncontended lock and unlock of one record: %.2f us\n", perPair / 1000.0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 5;
}
