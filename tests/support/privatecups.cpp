// privatecups.cpp - a private CUPS scheduler and job listeners for tests.
#include "support/privatecups.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/privatedisplay.h"

// Runs a TCP listener on the loopback address and a cupsd child whose queues deliver to it, so
// that a test can look at the bytes a printer would get. The listener's thread appends each
// finished connection to received under lock, and jobs() polls that list from the test's thread.
// The scheduler's constructor writes its configuration, forks cupsd and sets socketPath only once
// the socket takes a connection; an empty path therefore means failure, and addQueue() checks it
// first. A listener must exist before its queue, because the queue's device address holds the
// listener's port.
JobListener::JobListener()
{
    socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // Port 0 lets the kernel pick a free port, and getsockname() reads back which one. When a step
    // fails, listenPort stays 0 and no thread starts.
    if (socketFd < 0 || bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socketFd, 8) != 0 || getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    listenPort = ntohs(address.sin_port);
    // Started last, because serve() reads socketFd without taking the lock.
    server = std::thread([this] { serve(); });
}

JobListener::~JobListener()
{
    // The order matters: serve() uses socketFd until it returns, so the socket is closed only
    // after the join. The flag is noticed within about 50 ms when idle, or 100 ms inside a quiet
    // connection.
    stopping = true;
    if (server.joinable())
        server.join();
    if (socketFd >= 0)
        close(socketFd);
}

// Takes one connection at a time; others wait in the listen queue until the current one has ended.
void JobListener::serve()
{
    while (!stopping) {
        pollfd waiting = {socketFd, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        int connection = accept4(socketFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::string job;
        char block[4096];
        for (;;) {
            pollfd reading = {connection, POLLIN, 0};
            // A pause does not end a job. Only end of stream, a read error or stopping does, so a
            // slow sender's bytes stay together.
            if (poll(&reading, 1, 100) == 0) {
                if (stopping)
                    break;
                continue;
            }
            ssize_t got = read(connection, block, sizeof block);
            if (got <= 0)
                break;
            job.append(block, static_cast<size_t>(got));
        }
        close(connection);
        std::lock_guard<std::mutex> guard(lock);
        // A connection that sent nothing is kept too, as an empty string, and counts towards the
        // number jobs() waits for.
        received.push_back(job);
    }
}

// Returns a copy of the whole list, which may hold more than count jobs, or fewer after the
// time-out, so the caller checks the size.
std::vector<std::string> JobListener::jobs(size_t count, int timeoutSeconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        {
            // The guard's block ends before the sleep, so serve() can add a job between two polls.
            std::lock_guard<std::mutex> guard(lock);
            if (received.size() >= count || std::chrono::steady_clock::now() > end)
                return received;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PrivateCups::PrivateCups()
{
    // cupsd hands the jobs to its backends as the user lp.
    chmod(dir.path().c_str(), 0755);
    for (const char* folder : {"spool", "cache", "state", "tmp", "log"}) {
        // mkdir() applies the umask (0777 under 022 gives 0755), so chmod() sets the full mode
        // afterwards.
        mkdir(dir.file(folder).c_str(), 0777);
        chmod(dir.file(folder).c_str(), 0777);
    }
    std::string socket = dir.file("cups.sock");
    // The Unix socket is the only Listen line, so no TCP port can clash with another scheduler.
    writeFile(dir.file("cupsd.conf"), "Listen " + socket + "\n"
                                      "LogLevel info\nBrowsing Off\nWebInterface No\n"
                                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                      "  </Limit>\n</Policy>\n");
    // All these paths lie inside dir, which keeps spool, state and logs apart from those of the
    // system's own cupsd.
    writeFile(dir.file("cups-files.conf"), "ServerRoot " + dir.path() + "\nRequestRoot " + dir.file("spool") +
                                               "\nCacheDir " + dir.file("cache") + "\nStateDir " +
                                               dir.file("state") + "\nTempDir " + dir.file("tmp") +
                                               "\nAccessLog " + dir.file("log/access_log") + "\nErrorLog " +
                                               dir.file("log/error_log") + "\nPageLog " +
                                               dir.file("log/page_log") + "\nPrintcap " + dir.file("printcap") +
                                               "\nUser lp\nGroup lp\n"
                                               // The state files are a test's own: no fsync on a busy disk.
                                               "SyncOnClose No\n");
    pid = fork();
    if (pid == 0) {
        silenceStandardStreams();
        // With -f cupsd does not detach, so pid stays the scheduler's own process for waitpid()
        // and the final SIGTERM.
        execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", dir.file("cupsd.conf").c_str(), "-s",
              dir.file("cups-files.conf").c_str(), static_cast<char*>(nullptr));
        // _exit() skips the exit handlers and stream buffers copied from the parent by fork().
        _exit(127);
    }
    // Ready when its socket takes connections.
    for (int i = 0; i < 300 && pid > 0; i++) {
        // Each try uses a new socket. 300 tries with 20 ms sleeps give cupsd about 6 seconds;
        // after that socketPath is still empty, but pid is kept so the destructor ends the child.
        int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        bool ready = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(probe);
        if (ready) {
            socketPath = socket;
            return;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // The child has been reaped here, so its number may be reused; -1 keeps the destructor
            // from signalling it.
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PrivateCups::~PrivateCups()
{
    if (switched) {
        // An unset variable and an empty one are different to restore, hence hadServer beside
        // savedServer.
        if (hadServer)
            setenv("CUPS_SERVER", savedServer.c_str(), 1);
        else
            unsetenv("CUPS_SERVER");
        // Drops the server name the CUPS library has cached, so that its next call reads the
        // environment again.
        cupsSetServer(nullptr);
    }
    if (pid > 0)
        endChild(pid, SIGTERM);
}

bool PrivateCups::addQueue(const std::string& name, const JobListener& listener, const std::string& location,
                           bool makeDefault)
{
    if (socketPath.empty()) {
        fprintf(stderr, "cupsd did not start\n");
        return false;
    }
    std::vector<std::vector<std::string>> steps = {{"/usr/sbin/lpadmin", "-h", socketPath, "-p", name, "-v",
                                                    "socket://127.0.0.1:" + std::to_string(listener.port()),
                                                    "-E", "-L", location}};
    // A second run, after the first, since the queue must exist before it can be the default.
    if (makeDefault)
        steps.push_back({"/usr/sbin/lpadmin", "-h", socketPath, "-d", name});
    for (const std::vector<std::string>& step : steps) {
        // The time limit only catches a scheduler that hangs.
        ProcessResult result = runProcess(step, dir.path(), "", 120);
        if (result.exitCode != 0) {
            fprintf(stderr, "lpadmin ended with %d: %s\ncupsd's log:\n%s\n", result.exitCode,
                    result.standardError.c_str(), readFile(dir.file("log/error_log")).c_str());
            // Earlier steps are not undone: if only the default step fails, the queue remains.
            return false;
        }
    }
    return true;
}

void PrivateCups::useInThisProcess()
{
    // Only the first call saves the old value; a second would otherwise save this scheduler's own
    // socket as the one to restore.
    if (!switched) {
        const char* saved = getenv("CUPS_SERVER");
        hadServer = saved != nullptr;
        savedServer = saved ? saved : "";
        switched = true;
    }
    setenv("CUPS_SERVER", socketPath.c_str(), 1);
    cupsSetServer(nullptr);
}
