// fileholder.h - another workstation that holds a file open: the test tool
// zvshare (beside the test binary) in a process of its own, which opens the
// file shared for input and keeps it open until the holder ends.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct FileHolder {
    pid_t pid = -1;
    int toChild = -1;
    FILE* fromChild = nullptr;

    int handle = -1;

    // Opens the operating-system path (by default access 0, share type 3; an
    // existing file) as workstation 5: true when the tool holds it.
    bool open(const std::string& path, int access = 0, int share = 3)
    {
        char self[4096];
        ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return false;
        std::string tool(self, static_cast<size_t>(length));
        tool = tool.substr(0, tool.rfind('/') + 1) + "zvshare";
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execl(tool.c_str(), tool.c_str(), "5", "1", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild = in[1];
        fromChild = fdopen(out[0], "r");
        if (pid <= 0 || !fromChild)
            return false;
        long long opened = ask("open :" + path + " " + std::to_string(access) + " " + std::to_string(share) + " 0");
        handle = static_cast<int>(opened);
        return opened >= 5;
    }

    // One command line to the tool: its answer, or -1000 when none came.
    long long ask(const std::string& command)
    {
        std::string line = command + "\n";
        char reply[64];
        if (write(toChild, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
            !fgets(reply, sizeof reply, fromChild))
            return -1000;
        return atoll(reply);
    }
    ~FileHolder()
    {
        if (pid <= 0)
            return;
        close(toChild);
        waitpid(pid, nullptr, 0);
        if (fromChild)
            fclose(fromChild);
    }
};
