// lockhandover - how soon a record lock that one workstation gives up is
// taken by another that waits for it (median and worst of 1,000 hand-overs
// between two processes), beside its peer in the same run: a byte-range lock
// of the system handed over between the same two processes, the waiter
// blocked in the system (F_OFD_SETLKW); the two kinds take turns. Then what
// one uncontended lock and unlock of a record costs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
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

// The system's own byte-range lock on a descriptor of its own: taken
// waiting (blocked in the system until it is handed over) or given up.
static int kernelLock(int fd, short type)
{
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = RECORD;
    range.l_len = 1;
    return fcntl(fd, type == F_UNLCK ? F_OFD_SETLK : F_OFD_SETLKW, &range);
}

// Hand-over i uses the record lock when even, the system's lock when odd.
static bool kernelTurn(int i) { return i % 2 == 1; }

// The holder: takes the lock, says so, gives it up a moment later and
// tells when it did.
static int holder(const std::string& name, const std::string& path, int toWaiter, int fromWaiter)
{
    setWorkstationIdentity(2, 1);
    int handle = qkshareOpen(name.c_str(), nullptr, 2, QKS_SHR_OUTPUT, OFW_EXISTING);
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (handle < 0 || fd < 0)
        return 1;
    for (int i = 0; i < 2 * HANDOVERS; i++) {
        char go;
        bool kernel = kernelTurn(i);
        if (read(fromWaiter, &go, 1) != 1 || (kernel ? kernelLock(fd, F_WRLCK) : qkshareLockRecord(handle, RECORD, 5)) != 0)
            return 2;
        if (write(toWaiter, "L", 1) != 1)
            return 3;
        usleep(3000);   // the waiter is waiting by now
        int64_t released = nowNanoseconds();
        if ((kernel ? kernelLock(fd, F_UNLCK) : qkshareUnlockRecord(handle, RECORD)) != 0 ||
            write(toWaiter, &released, sizeof released) != sizeof released)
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
    std::string kernelPath = path + ".kernel";
    made = fopen(kernelPath.c_str(), "w");
    if (!made)
        return 1;
    fclose(made);
    pid_t child = fork();
    if (child == 0)
        _exit(holder(name, kernelPath, toWaiter[1], fromWaiter[0]));

    setWorkstationIdentity(3, 1);
    int handle = qkshareOpen(name.c_str(), nullptr, 2, QKS_SHR_OUTPUT, OFW_EXISTING);
    int fd = open(kernelPath.c_str(), O_RDWR | O_CLOEXEC);
    if (handle < 0 || fd < 0)
        return 1;
    std::vector<int64_t> handovers, kernelHandovers;
    int64_t passes = fileOsLockPasses;
    for (int i = 0; i < 2 * HANDOVERS; i++) {
        char locked;
        bool kernel = kernelTurn(i);
        if (write(fromWaiter[1], "g", 1) != 1 || read(toWaiter[0], &locked, 1) != 1)
            return 2;
        if ((kernel ? kernelLock(fd, F_WRLCK) : qkshareLockRecord(handle, RECORD, 5)) != 0)
            return 3;
        int64_t taken = nowNanoseconds();
        int64_t released = 0;
        if (read(toWaiter[0], &released, sizeof released) != sizeof released)
            return 4;
        (kernel ? kernelHandovers : handovers).push_back(taken - released);
        if (kernel)
            kernelLock(fd, F_UNLCK);
        else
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
    close(fd);
    unlink(path.c_str());
    unlink(kernelPath.c_str());
    rmdir(folder);

    std::sort(handovers.begin(), handovers.end());
    std::sort(kernelHandovers.begin(), kernelHandovers.end());
    auto median = [](const std::vector<int64_t>& v) { return static_cast<double>(v[v.size() / 2]) / 1000.0; };
    auto worst = [](const std::vector<int64_t>& v) { return static_cast<double>(v.back()) / 1000.0; };
    printf("record lock hand-over between two processes (%d): median %.1f us, worst %.1f us, %lld lock passes\n",
           HANDOVERS, median(handovers), worst(handovers), static_cast<long long>(handoverPasses));
    printf("the system's byte-range lock hand-over, same processes (%d): median %.1f us, worst %.1f us\n", HANDOVERS,
           median(kernelHandovers), worst(kernelHandovers));
    printf("ratio (record lock / system's lock): median %.2f, worst %.2f\n", median(handovers) / median(kernelHandovers),
           worst(handovers) / worst(kernelHandovers));
    printf("uncontended lock and unlock of one record: %.2f us\n", perPair / 1000.0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 5;
}
