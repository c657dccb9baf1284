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

    // Opens the operating-system path (access 0, share type 3, an existing
    // file) as workstation 5: true when the tool holds it.
    bool open(const std::string& path)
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
        std::string command = "open :" + path + " 0 3 0\n";
        char reply[64];
        return pid > 0 && fromChild &&
               write(toChild, command.data(), command.size()) == static_cast<ssize_t>(command.size()) &&
               fgets(reply, sizeof reply, fromChild) && atoll(reply) >= 5;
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
