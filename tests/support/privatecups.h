// privatecups.h - a CUPS scheduler of a test's own, with queues whose device
// is a listener of the test on the loopback address: each job's bytes
// arrive there exactly as the printer would receive them (AppSocket).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/testsupport.h"

// A TCP listener on 127.0.0.1 (a port of the system's choosing) that keeps
// the bytes of each connection as one job.
class JobListener {
public:
    JobListener();
    ~JobListener();
    JobListener(const JobListener&) = delete;
    JobListener& operator=(const JobListener&) = delete;

    int port() const { return listenPort; }
    // The jobs received so far, after waiting up to the time-out for at
    // least count of them.
    std::vector<std::string> jobs(size_t count, int timeoutSeconds = 30);

private:
    void serve();
    int socketFd = -1;
    int listenPort = 0;
    std::atomic<bool> stopping{false};
    std::mutex lock;
    std::vector<std::string> received;
    std::thread server;
};

// cupsd run in the foreground with its own configuration, folders and Unix
// socket in a temporary folder; stopped by its process id at destruction.
class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // The address clients give as CUPS_SERVER; empty when cupsd did not start.
    const std::string& server() const { return socketPath; }
    // Adds a raw queue delivering to the listener, with a location; the
    // default destination when makeDefault. False when lpadmin failed.
    bool addQueue(const std::string& name, const JobListener& listener, const std::string& location,
                  bool makeDefault = false);
    // Points this process's CUPS clients at the scheduler (CUPS_SERVER), and
    // back at destruction.
    void useInThisProcess();

private:
    TempDir dir;
    std::string socketPath;
    int pid = -1;
    bool switched = false;
    std::string savedServer;
    bool hadServer = false;
};
