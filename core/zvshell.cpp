// zvshell.cpp - system commands. A command runs through the command
// interpreter (COMSPEC when it is set, else /bin/sh, with "-c"), or directly
// with its words split as a program receives them; the process gets its own
// process group, so that ending it ends every process it started. The wait
// pumps events every 10 ms and watches the time limit and the attention key.
#include "core/zvshell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"

int32_t systemCommandLimit = -1;

namespace {

// Commands started without a wait, reaped once they have ended.
std::vector<int> detachedCommands;

void reapDetachedCommands()
{
    for (size_t i = 0; i < detachedCommands.size();) {
        int code;
        if (osPollProcess(detachedCommands[i], &code) != 0)
            detachedCommands.erase(detachedCommands.begin() + static_cast<long>(i));
        else
            i++;
    }
}

int lastProcessError()
{
    if (coreHooks.lastErrorNumber)
        return coreHooks.lastErrorNumber();
    int code = osGetLastError() & ~OS_RUNTIME_ERROR_TAG;
    return code ? code : ERR_OS_OTHER;
}

bool isRootedPath(const char* command)
{
    return command[0] == '/';
}

// Whether the path is this user's own and no other user may write it: a
// program there, or a folder holding one, is what the user put there.
bool isOwnAndClosed(const std::string& path, bool folder)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && status.st_uid == geteuid() && !(status.st_mode & (S_IWGRP | S_IWOTH)) &&
           (folder ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode));
}

// The program's path when the current folder holds it: the word itself,
// then with ".exe" and ".bat"; empty when not found, and so left to the
// search along PATH. A command word is taken from the folder only when the
// folder and the program are the user's own and nobody else may write
// either: in a folder another user may write, "date" or "vi" would be that
// user's program run with this user's rights.
std::string findProgramInFolder(const char* folder, const std::string& word)
{
    if (word.empty() || word.find('/') != std::string::npos)
        return std::string();
    std::string base = folder && *folder ? folder : ".";
    if (base.back() != '/')
        base += '/';
    if (!isOwnAndClosed(base, true))
        return std::string();
    static const char* const extensions[] = {"", ".exe", ".bat"};
    for (const char* extension : extensions) {
        std::string candidate = base + word + extension;
        if (candidate.size() >= 512)
            continue;
        if (isOwnAndClosed(candidate, false) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

}  // namespace

std::string shellQuoted(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

int splitCommandWords(const char* command, char** words, int maxWords, char* buffer, int size)
{
    int count = 0;
    char* out = buffer;
    char* end = buffer + size;
    const char* s = command;
    for (;;) {
        while (*s == ' ' || *s == '\t')
            s++;
        if (!*s)
            break;
        if (count >= maxWords)
            return -1;
        words[count++] = out;
        bool quoted = false;
        while (*s && (quoted || (*s != ' ' && *s != '\t'))) {
            if (*s == '"') {
                quoted = !quoted;
                s++;
                continue;
            }
            if (out + 1 >= end)
                return -1;
            *out++ = *s++;
        }
        if (out >= end)
            return -1;
        *out++ = '\0';
    }
    return count;
}

bool commandTimedOut(int limit, double start, double now)
{
    return limit != -1 && limit < now - start;
}

bool attentionRequested()
{
    waitTenMilliseconds();
    return coreHooks.attentionPending && coreHooks.attentionPending();
}

// Starts the command as createCommandProcess does; through the command
// interpreter, the parameters are its positional parameters "$1", "$2" ...
static int createProcessWithParameters(const char* folder, const char* command,
                                       const std::vector<std::string>& parameters, int flags, int limit)
{
    reapDetachedCommands();
    std::vector<char*> argv;
    std::vector<char> wordBuffer;
    std::string program, line;
    const char* interpreter = nullptr;
    if (flags & SYSCMD_NO_SHELL) {
        size_t length = strlen(command) + 1;
        wordBuffer.resize(length + 1);
        std::vector<char*> words(length / 2 + 2);
        int count = splitCommandWords(command, words.data(), static_cast<int>(words.size()), wordBuffer.data(),
                                      static_cast<int>(wordBuffer.size()));
        if (count <= 0) {
            osSetLastError(OS_ERROR_FILE_NOT_FOUND);
            return lastProcessError();
        }
        if (!isRootedPath(command)) {
            program = findProgramInFolder(folder, words[0]);
            if (!program.empty())
                words[0] = program.data();
        }
        argv.assign(words.begin(), words.begin() + count);
    } else {
        line = command;
        if (!isRootedPath(command)) {
            const char* blank = strchr(command, ' ');
            std::string first = blank ? std::string(command, static_cast<size_t>(blank - command)) : command;
            program = findProgramInFolder(folder, first);
            if (!program.empty())
                line = shellQuoted(program) + (blank ? blank : "");
        }
        interpreter = getenv("COMSPEC");
        if (!interpreter || !*interpreter)
            interpreter = "/bin/sh";
        argv.push_back(const_cast<char*>(interpreter));
        argv.push_back(const_cast<char*>("-c"));
        argv.push_back(line.data());
        if (!parameters.empty()) {
            argv.push_back(const_cast<char*>(interpreter));  // "$0"
            for (const std::string& parameter : parameters)
                argv.push_back(const_cast<char*>(parameter.c_str()));
        }
    }
    argv.push_back(nullptr);
    return startCommandProcess(folder, argv.data(), flags, limit);
}

int createCommandProcess(const char* folder, const char* command, int flags, int limit)
{
    return createProcessWithParameters(folder, command, {}, flags, limit);
}

int startCommandProcess(const char* folder, char* const* argv, int flags, int limit)
{
    // There is no console window on Linux: the window states of
    // SYSCMD_HIDDEN and SYSCMD_MINIMIZED have nothing to act on.
    int pid = osStartProcess(const_cast<char**>(argv), folder && *folder ? folder : nullptr);
    if (pid < 0)
        return lastProcessError();
    if (flags & SYSCMD_NO_WAIT) {
        detachedCommands.push_back(pid);
        return 0;
    }
    double start = secondsSince1970();
    double now = start;
    int result = 0, exitStatus = 0;
    bool done = false, ended = false;
    while (!done && !commandTimedOut(limit, start, now)) {
        int polled = osPollProcess(pid, &exitStatus);
        if (polled == 1) {
            ended = done = true;
        } else if (polled < 0) {
            result = lastProcessError();
            done = true;
        } else if (attentionRequested()) {
            result = ERR_INTERRUPTED;
            done = true;
        } else {
            now = secondsSince1970();
        }
    }
    if (!done)
        result = ERR_COMMAND_TIME_LIMIT;
    if (!ended)
        osEndProcessGroup(pid, [] { waitTenMilliseconds(); });
    if (result != 0)
        return result;
    if (!(flags & SYSCMD_EXIT_CODE_ERROR) || exitStatus == 0)
        return 0;
    osSetSystemErrorCode(exitStatus);
    return ERR_COMMAND_EXIT_CODE;
}

// Runs start with the main window hidden or minimised while it runs, as
// the flags ask.
template <typename Start>
static int withCommandFrame(int flags, Start start)
{
    bool frameChanged = (flags & (SYSCMD_HIDE_FRAME | SYSCMD_MINIMIZE_FRAME)) && coreHooks.commandFrameState;
    if (frameChanged)
        coreHooks.commandFrameState((flags & SYSCMD_HIDE_FRAME) ? COMMAND_FRAME_HIDE : COMMAND_FRAME_MINIMIZE);
    int result = start();
    if (frameChanged)
        coreHooks.commandFrameState(COMMAND_FRAME_RESTORE);
    return result;
}

int runCommandWithFrame(const char* folder, const char* command, int flags, int limit)
{
    return withCommandFrame(flags, [&] { return createCommandProcess(folder, command, flags, limit); });
}

int runClientCommandInFolder(const char* folder, const char* command, int flags, int limit)
{
    return runCommandWithFrame(folder, command, flags & 0xFFFF, limit);
}

int runCommandInFolder(const char* folder, const char* command, int flags, int limit)
{
    int result = runCommandWithFrame(folder, command, flags, limit);
    disconnectCommandDrives();
    return result;
}

// The default drive's current folder, in which commands run ("" for the
// process's own): 0 or the error of its lookup.
static int commandFolder(char* folder, int size)
{
    folder[0] = '\0';
    return coreHooks.commandFolder ? coreHooks.commandFolder(folder, size) : 0;
}

int runSystemCommandWithLimit(const char* command, int flags, int limit)
{
    char folder[ZV_MAX_PATH];
    if (int error = commandFolder(folder, sizeof folder))
        return error;
    return runCommandInFolder(folder[0] ? folder : nullptr, command, flags, limit);
}

int runSystemCommand(const char* command, int flags)
{
    if (!command)
        zvassert("command", "zvshell", __LINE__);
    int limit = (flags & SYSCMD_COMMAND_LIMIT) ? systemCommandLimit : shellLimit;
    return runSystemCommandWithLimit(command, flags, limit);
}

int runSystemCommandWithParameters(const char* command, const std::vector<std::string>& parameters, int flags)
{
    char folder[ZV_MAX_PATH];
    if (int error = commandFolder(folder, sizeof folder))
        return error;
    const char* where = folder[0] ? folder : nullptr;
    int limit = (flags & SYSCMD_COMMAND_LIMIT) ? systemCommandLimit : shellLimit;
    int result = withCommandFrame(
        flags, [&] { return createProcessWithParameters(where, command, parameters, flags & ~SYSCMD_NO_SHELL, limit); });
    disconnectCommandDrives();
    return result;
}

int runSystemCommandWords(const std::vector<std::string>& words, int flags)
{
    if (words.empty()) {
        osSetLastError(OS_ERROR_FILE_NOT_FOUND);
        return lastProcessError();
    }
    char folder[ZV_MAX_PATH];
    if (int error = commandFolder(folder, sizeof folder))
        return error;
    const char* where = folder[0] ? folder : nullptr;
    reapDetachedCommands();
    std::vector<std::string> args = words;
    if (!isRootedPath(args[0].c_str())) {
        std::string program = findProgramInFolder(where, args[0]);
        if (!program.empty())
            args[0] = program;
    }
    std::vector<char*> argv;
    for (std::string& word : args)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int limit = (flags & SYSCMD_COMMAND_LIMIT) ? systemCommandLimit : shellLimit;
    int result = withCommandFrame(flags, [&] { return startCommandProcess(where, argv.data(), flags, limit); });
    disconnectCommandDrives();
    return result;
}

void disconnectCommandDrives() {}
