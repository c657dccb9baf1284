// otheruser.h - another local user of a folder both may write: uid 65534
// when the tests run as root, whose planting is done by a process that
// runs as that user (setpriv), else this same user.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/testsupport.h"

namespace otheruser {

inline bool distinct() { return geteuid() == 0; }
inline uid_t uid() { return distinct() ? 65534 : geteuid(); }

// Runs the shell command text as the other user; true when it ended with 0.
inline bool run(const std::string& text)
{
    std::vector<std::string> words;
    if (distinct())
        words = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c", text};
    else
        words = {"/bin/sh", "-c", text};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The shell's quoting of a word.
inline std::string shellWord(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A folder of the other user's own, inside a folder the test made (which
// every user may pass through): the kind of folder a user works in that
// another user may write.
inline std::string sharedFolder(const TempDir& dir, const std::string& name = "shared")
{
    std::string folder = dir.file(name);
    chmod(dir.path().c_str(), 0755);
    mkdir(folder.c_str(), 0777);
    chmod(folder.c_str(), 0777);
    if (distinct() && chown(folder.c_str(), 65534, 65534) != 0)
        return "";
    return folder;
}

// A file only this user may touch, outside the shared folder.
inline std::string victim(const TempDir& dir, const std::string& text)
{
    std::string path = dir.file("victim");
    writeFile(path, text);
    chmod(path.c_str(), 0600);
    return path;
}

}  // namespace otheruser
