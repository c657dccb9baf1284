// privatedisplay.cpp - an X server of a test's own.
#include "support/privatedisplay.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/testsupport.h"

void silenceStandardStreams()
{
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
}

void endChild(pid_t& pid, int signal)
{
    if (pid <= 0)
        return;
    kill(pid, signal);
    int status;
    waitpid(pid, &status, 0);
    pid = -1;
}

PrivateDisplay::PrivateDisplay()
{
    for (int attempt = 0; attempt < 3 && name.empty(); attempt++)
        start(attempt);
}

PrivateDisplay::~PrivateDisplay()
{
    endChild(pid, SIGTERM);
}

bool PrivateDisplay::press(const std::string& title, const std::string& key, const std::string& home) const
{
    for (int i = 0; i < 600; i++) {
        ProcessResult r = runProcess({"/usr/bin/env", "DISPLAY=" + name, "/usr/bin/xdotool", "search", "--onlyvisible",
                                      "--name", "^" + title + "$", "windowfocus", "--sync", "%1", "sleep", "0.3",
                                      "key", key},
                                     "/", "", 20);
        if (r.exitCode == 0) {
            for (int j = 0; j < 50; j++) {
                if (!shows(title, home))
                    return true;
                usleep(100000);
            }
            continue;
        }
        usleep(100000);
    }
    return false;
}

bool PrivateDisplay::shows(const std::string& title, const std::string& home) const
{
    return runProcess({"/usr/bin/env", "DISPLAY=" + name, "/usr/bin/xdotool", "search", "--onlyvisible", "--name",
                       "^" + title + "$"},
                      "/", "", 20)
               .exitCode == 0;
}

// Each server is started on a display number of its own, made from this
// process's id, rather than searching for a free one: a search that
// passes other servers starting at the same moment has been seen to leave
// one of them unreachable.
void PrivateDisplay::start(int attempt)
{
    name = ":" + std::to_string(300 + (getpid() * 3 + attempt) % 30000);
    pid = fork();
    if (pid == 0) {
        silenceStandardStreams();
        execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The server answers clients before the tests start theirs; on a
    // loaded machine a new server can take a while to do so. A server
    // that ends has found its number taken.
    for (int i = 0; i < 600 && pid > 0; i++) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        if (runProcess({"/usr/bin/env", "DISPLAY=" + name, "/usr/bin/xdotool", "getdisplaygeometry"}, "/", "", 20)
                .exitCode == 0)
            return;
        usleep(100000);
    }
    name.clear();
    endChild(pid, SIGTERM);
}
