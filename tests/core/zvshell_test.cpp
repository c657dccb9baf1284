// System commands: exit codes, output, the command without an interpreter,
// the program looked up in the folder, COMSPEC, the time limit and the
// attention key ending a command with its children.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/zvshell.h"
#include "support/testsupport.h"

namespace {

struct ShellHooks {
    CoreHooks saved = coreHooks;
    ShellHooks()
    {
        coreHooks.commandFolder = nullptr;
        coreHooks.attentionPending = nullptr;
    }
    ~ShellHooks() { coreHooks = saved; }
};

void writeScript(const std::string& path, const std::string& body)
{
    writeFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

TEST(SystemCommand, ExitCodesAndOutput)
{
    ShellHooks hooks;
    TempDir dir;
    struct Case {
        const char* command;
        int flags;
        int result;
    } cases[] = {
        {"exit 0", SYSCMD_EXIT_CODE_ERROR, 0},
        {"exit 3", SYSCMD_EXIT_CODE_ERROR, ERR_COMMAND_EXIT_CODE},
        {"exit 3", 0, 0},
        {"exit 3", SYSCMD_EXIT_CODE_ERROR | SYSCMD_NO_WAIT, 0},
        {"kill -9 $$", SYSCMD_EXIT_CODE_ERROR, ERR_COMMAND_EXIT_CODE},
    };
    for (const Case& c : cases) {
        osSetSystemErrorCode(0);
        EXPECT_EQ(runCommandInFolder(dir.path().c_str(), c.command, c.flags, -1), c.result) << c.command;
        if (c.result == ERR_COMMAND_EXIT_CODE) {
            EXPECT_NE(osGetSystemErrorCode(), 0) << c.command;
        }
    }
    osSetSystemErrorCode(0);
    EXPECT_EQ(runCommandInFolder(dir.path().c_str(), "exit 3", SYSCMD_EXIT_CODE_ERROR, -1), ERR_COMMAND_EXIT_CODE);
    EXPECT_EQ(osGetSystemErrorCode(), 3);
    // The command runs in the folder and its output lands where it sends it.
    EXPECT_EQ(runCommandInFolder(dir.path().c_str(), "echo hello world > out.txt; pwd >> out.txt", 0, -1), 0);
    EXPECT_EQ(readFile(dir.file("out.txt")), "hello world\n" + dir.path() + "\n");
}

TEST(SystemCommand, WithoutInterpreterTheWordsAreSplit)
{
    ShellHooks hooks;
    TempDir dir;
    char* words[8];
    char buffer[128];
    ASSERT_EQ(splitCommandWords("  prog \"a b\"  c\"d e\"f ", words, 8, buffer, sizeof buffer), 3);
    EXPECT_STREQ(words[0], "prog");
    EXPECT_STREQ(words[1], "a b");
    EXPECT_STREQ(words[2], "cd ef");
    EXPECT_EQ(splitCommandWords("a b c", words, 2, buffer, sizeof buffer), -1);

    // No interpreter: ";" and ">" are plain words for the program.
    writeScript(dir.file("args"), "for a in \"$@\"; do echo \"[$a]\"; done > \"$(dirname \"$0\")/args.txt\"\n");
    EXPECT_EQ(runCommandInFolder(dir.path().c_str(), "args \"one two\" ; > x", SYSCMD_NO_SHELL, -1), 0);
    EXPECT_EQ(readFile(dir.file("args.txt")), "[one two]\n[;]\n[>]\n[x]\n");
    // A program found nowhere is an error of the process's creation.
    EXPECT_NE(runCommandInFolder(dir.path().c_str(), "no-such-program-here", SYSCMD_NO_SHELL, -1), 0);
    // Through the interpreter the first word is looked up in the folder too.
    EXPECT_EQ(runCommandInFolder(dir.path().c_str(), "args three", 0, -1), 0);
    EXPECT_EQ(readFile(dir.file("args.txt")), "[three]\n");
}

// A command word without "/" is taken from the folder only when the folder
// and the program are the user's own and no other user may write either;
// otherwise it is looked for along PATH alone, where this one is not.
TEST(SystemCommand, TheFolderIsSearchedOnlyWhenItAndTheProgramAreClosedToOthers)
{
    ShellHooks hooks;
    const struct {
        const char* row;
        mode_t folderMode;
        mode_t programMode;
        bool otherUsersFolder;
        bool otherUsersProgram;
        bool found;
    } rows[] = {
        {"own folder and program", 0700, 0755, false, false, true},
        {"own folder others may write", 0777, 0755, false, false, false},
        {"own folder the group may write", 0775, 0755, false, false, false},
        {"sticky folder others may write", 01777, 0755, false, false, false},
        {"program the group may write", 0755, 0775, false, false, false},
        {"program others may write", 0755, 0757, false, false, false},
        {"another user's folder", 0755, 0755, true, false, false},
        {"another user's program", 0755, 0755, false, true, false},
    };
    for (const auto& r : rows) {
        if ((r.otherUsersFolder || r.otherUsersProgram) && geteuid() != 0)
            continue;   // one user only: nobody else to own them
        SCOPED_TRACE(r.row);
        TempDir dir;
        chmod(dir.path().c_str(), 0755);
        std::string folder = dir.file("work");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        std::string marker = dir.file("ran.txt");
        writeScript(folder + "/zvlookupcmd", "echo ran > '" + marker + "'\n");
        chmod((folder + "/zvlookupcmd").c_str(), r.programMode);
        if (r.otherUsersProgram) {
            ASSERT_EQ(chown((folder + "/zvlookupcmd").c_str(), 65534, 65534), 0);
        }
        chmod(folder.c_str(), r.folderMode);
        if (r.otherUsersFolder) {
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        }
        for (int flags : {0, static_cast<int>(SYSCMD_NO_SHELL)}) {
            unlink(marker.c_str());
            int result = runCommandInFolder(folder.c_str(), "zvlookupcmd", flags, -1);
            EXPECT_EQ(fileExists(marker), r.found) << flags;
            EXPECT_EQ(result == 0, r.found || flags == 0) << flags;
        }
        // Named with a "/", the program is that file wherever it lies.
        unlink(marker.c_str());
        EXPECT_EQ(runCommandInFolder(folder.c_str(), "./zvlookupcmd", SYSCMD_NO_SHELL, -1) == 0,
                  (r.programMode & 0111) != 0);
    }
}

TEST(SystemCommand, ComspecIsTheInterpreter)
{
    ShellHooks hooks;
    TempDir dir;
    writeScript(dir.file("myshell"), "echo \"$1|$2\" > \"" + dir.file("shell.txt") + "\"\n");
    setenv("COMSPEC", dir.file("myshell").c_str(), 1);
    int result = runCommandInFolder(dir.path().c_str(), "echo hi", 0, -1);
    unsetenv("COMSPEC");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(dir.file("shell.txt")), "-c|echo hi\n");
}

// The process has ended: it no longer exists, or it is a zombie waiting for
// the process that adopted it to reap it.
bool processGone(const std::string& pidFile)
{
    std::string text = readFile(pidFile);
    if (text.empty())
        return false;
    pid_t pid = static_cast<pid_t>(std::stol(text));
    for (int i = 0; i < 500; i++) {
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::string stat = readFile("/proc/" + text.substr(0, text.find('\n')) + "/stat");
        size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z')
            return true;
        osSleepMilliseconds(10);
    }
    return false;
}

int attentionCalls = 0;

TEST(SystemCommand, AttentionEndsTheCommandAndItsChildren)
{
    ShellHooks hooks;
    TempDir dir;
    attentionCalls = 0;
    // Attention once the child has written its pid.
    static std::string pidFile;
    pidFile = dir.file("child.pid");
    coreHooks.attentionPending = [] { return ++attentionCalls > 3 && fileExists(pidFile) && !readFile(pidFile).empty(); };
    std::string command = "sleep 300 & echo $! > child.pid; wait";
    EXPECT_EQ(runCommandInFolder(dir.path().c_str(), command.c_str(), 0, -1), ERR_INTERRUPTED);
    EXPECT_TRUE(processGone(pidFile));
}

TEST(SystemCommand, TimeLimitEndsTheCommand)
{
    ShellHooks hooks;
    TempDir dir;
    std::string command = "sleep 300 & echo $! > child.pid; wait";
    EXPECT_EQ(runCommandInFolder(dir.path().c_str(), command.c_str(), 0, 0), ERR_COMMAND_TIME_LIMIT);
    // A child that had no time to write its pid is gone with its group too.
    if (fileExists(dir.file("child.pid")) && !readFile(dir.file("child.pid")).empty()) {
        EXPECT_TRUE(processGone(dir.file("child.pid")));
    }
    // runSystemCommand takes its limit from shellLimit or systemCommandLimit.
    int32_t savedShell = shellLimit;
    shellLimit = -2;   // any negative value other than -1 times out at once
    EXPECT_EQ(runSystemCommand("sleep 300", 0), ERR_COMMAND_TIME_LIMIT);
    systemCommandLimit = -1;
    EXPECT_EQ(runSystemCommand("exit 0", SYSCMD_COMMAND_LIMIT), 0);
    shellLimit = savedShell;
}

TEST(SystemCommand, TimedOutOnlyPastTheLimit)
{
    EXPECT_FALSE(commandTimedOut(-1, 0, 1e9));
    EXPECT_FALSE(commandTimedOut(5, 100, 105));
    EXPECT_TRUE(commandTimedOut(5, 100, 105.5));
    EXPECT_TRUE(commandTimedOut(-2, 100, 100));
}

}  // namespace
