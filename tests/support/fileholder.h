// fileholder.h - other workstations for the sharing tests: the test tool
// zvshare (ZVSHARE names it; by default the one beside the test binary) in a
// process of its own, driven one command line at a time; at the end its
// input closes and it exits, its locks dying with it.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct Workstation {
    pid_t pid = -1;
    int toChild = -1;
    FILE* fromChild = nullptr;

    static std::string toolPath()
    {
        if (const char* named = getenv("ZVSHARE"))
            return named;
        char self[4096];
        ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return "";
        std::string path(self, static_cast<size_t>(length));
        return path.substr(0, path.rfind('/') + 1) + "zvshare";
    }

    // Starts the tool as workstation wsid, session session: true when it runs.
    bool start(int wsid, int session)
    {
        std::string tool = toolPath();
        int in[2], out[2];
        if (tool.empty() || pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            std::string w = std::to_string(wsid), s = std::to_string(session);
            execl(tool.c_str(), tool.c_str(), w.c_str(), s.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild = in[1];
        fromChild = fdopen(out[0], "r");
        return pid > 0 && fromChild;
    }
    // The answer to one command, or -999 when the workstation is gone.
    long long ask(const std::string& command)
    {
        std::string line = command + "\n";
        char reply[64];
        if (write(toChild, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
            !fgets(reply, sizeof reply, fromChild))
            return -999;
        return atoll(reply);
    }
    void finish()
    {
        if (pid <= 0)
            return;
        close(toChild);
        waitpid(pid, nullptr, 0);
        if (fromChild)
            fclose(fromChild);
        fromChild = nullptr;
        pid = -1;
    }
    ~Workstation() { finish(); }
};

// Workstation 5 holding one file open until it ends.
struct FileHolder : Workstation {
    int handle = -1;

    // Opens the operating-system path (by default access 0, share type 3; an
    // existing file): true when the tool holds it.
    bool open(const std::string& path, int access = 0, int share = 3)
    {
        if (!start(5, 1))
            return false;
        long long opened = ask("open :" + path + " " + std::to_string(access) + " " + std::to_string(share) + " 0");
        handle = static_cast<int>(opened);
        return opened >= 5;
    }
};
