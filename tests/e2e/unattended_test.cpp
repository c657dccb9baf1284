// Runs that no person answers (unattended mode, or command mode reading
// standard input) end with their exit code where a box would wait for an
// answer that never comes: a server folder that cannot be opened, a
// workstation id in use, and a crash. Each run has a generous time-out; a
// run that reaches it has waited on a box.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/testsupport.h"

namespace {

enum class Nobody { UNATTENDED, COMMANDS_FROM_INPUT };

// Runs zvcombined with the configuration in a fresh home folder, either in
// unattended mode (its LOGGING statement says so) or reading its commands
// from standard input.
ProcessResult runAlone(const TempDir& dir, Nobody nobody, const std::string& configuration)
{
    std::string statement = nobody == Nobody::UNATTENDED ? "LOGGING 10, " + dir.file("zv.log") + " UNATTENDED\n" : "";
    writeFile(dir.file("cfg.sys"), statement + configuration);
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    std::vector<std::string> environment;
    if (nobody == Nobody::COMMANDS_FROM_INPUT)
        environment.push_back("ZV_STDIN=1");
    return runProcess({zvcombinedPath(), "-" + dir.file("cfg.sys"), "SYSTEM", "3"}, dir.path(), "", 120, environment);
}

std::string workstationPath()
{
    return zvrunPath().substr(0, zvrunPath().rfind('/') + 1) + "zvworkstation";
}

TEST(NobodyToAnswer, ServerFolderThatCannotBeOpenedEndsWith99)
{
    for (Nobody nobody : {Nobody::UNATTENDED, Nobody::COMMANDS_FROM_INPUT}) {
        TempDir dir;
        ProcessResult r = runAlone(dir, nobody, "QKSERVER " + dir.file("missing") + "\n");
        ASSERT_FALSE(r.timedOut) << "waited on a box";
        EXPECT_EQ(r.exitCode, 99) << r.standardError;
    }
}

TEST(NobodyToAnswer, WorkstationIdInUseEndsWith99)
{
    for (Nobody nobody : {Nobody::UNATTENDED, Nobody::COMMANDS_FROM_INPUT}) {
        TempDir dir;
        std::string server = dir.file("server");
        ASSERT_EQ(mkdir(server.c_str(), 0700), 0);
        // Another workstation holds id 1, the id the run asks for with no
        // increment (it takes the id of the user's other live session).
        std::string holding = dir.file("holder.txt");
        FILE* holder = popen(("exec " + workstationPath() + " " + server + " 1 0 1 holder >" + holding).c_str(), "w");
        ASSERT_NE(holder, nullptr);
        for (int i = 0; i < 600 && readFile(holding).find("ASSIGN 0 1") == std::string::npos; i++)
            usleep(50000);
        ASSERT_NE(readFile(holding).find("ASSIGN 0 1"), std::string::npos) << readFile(holding);
        ProcessResult r = runAlone(dir, nobody, "QKSERVER C:\\SERVER\\\n");
        pclose(holder);
        ASSERT_FALSE(r.timedOut) << "waited on a box";
        EXPECT_EQ(r.exitCode, 99) << r.standardError;
        std::string log = nobody == Nobody::UNATTENDED ? readFile(dir.file("zv.log")) : r.standardError;
        EXPECT_NE(log.find("is already in use"), std::string::npos) << log;
    }
}

// A crash asks nobody: the process writes its dump into the temporary
// folder and ends with 99 at once, without an uploader. In unattended mode
// a procedure keeps the run busy in an endless loop; reading its commands
// from a pipe the script holds open, it waits at the prompt. Either way it
// is made to crash once start-up has finished, which on a loaded machine
// may take minutes.
TEST(NobodyToAnswer, CrashWritesItsDumpAndEndsWith99)
{
    for (Nobody nobody : {Nobody::UNATTENDED, Nobody::COMMANDS_FROM_INPUT}) {
        SCOPED_TRACE(nobody == Nobody::UNATTENDED ? "unattended" : "commands from standard input");
        TempDir dir;
        ASSERT_EQ(mkdir(dir.file("tmp").c_str(), 0700), 0);
        markUsedToday(dir.path());
        markAnotherSessionLive(dir.path());
        // The run is crashed once it is under way: the unattended run's log
        // says its start-up has finished; the run reading its commands from
        // the pipe has listed its program into a file, which it does only at
        // the prompt.
        std::string start, underWay;
        if (nobody == Nobody::UNATTENDED) {
            writeFile(dir.file("cfg.sys"), "LOGGING 10, " + dir.file("zv.log") + " UNATTENDED\n");
            writeFile(dir.file("loop.prc"), "10 GOTO 10\nRUN\n");
            start = "TMPDIR=" + dir.file("tmp") + " \"$1\" -cfg.sys PROC loop.prc </dev/null >/dev/null 2>zv.err &\n"
                    "pid=$!\n";
            underWay = "grep -q 'Startup processing has finished' zv.log";
        } else {
            start = "mkfifo in\n"
                    "ZV_STDIN=1 TMPDIR=" + dir.file("tmp") + " \"$1\" <in >/dev/null 2>zv.err &\n"
                    "pid=$!\n"
                    "exec 4>in\n"
                    "printf '10 REM\\nLIST >listed.txt\\n' >&4\n";
            underWay = "[ -s listed.txt ]";
        }
        writeFile(dir.file("crash.sh"), start + "for i in $(seq 1 3000); do " + underWay
                                        + " && break; sleep 0.1; done\n"
                                        "kill -SEGV $pid\n"
                                        "wait $pid\n"
                                        "echo \"exit $?\"\n");
        ProcessResult r = runProcess({"/bin/sh", dir.file("crash.sh"), zvcombinedPath()}, dir.path(), "", 400);
        ASSERT_FALSE(r.timedOut) << "waited on a box";
        std::string written = readFile(dir.file("zv.err"));
        if (nobody == Nobody::UNATTENDED)
            written += readFile(dir.file("zv.log"));
        EXPECT_EQ(r.standardOutput, "exit 99\n") << written;
        std::string dump;
        for (const std::string& name : splitLines(runProcess({"/bin/ls", dir.file("tmp")}, dir.path()).standardOutput))
            if (name.rfind("ZV_CRASH_DUMP", 0) == 0)
                dump = readFile(dir.file("tmp/" + name));
        EXPECT_NE(dump.find("[backtrace]"), std::string::npos) << written;
        EXPECT_NE(dump.find("[maps]"), std::string::npos) << written;
        EXPECT_EQ(written.find("CRASH_DUMP_UPLOADER"), std::string::npos) << written;
        EXPECT_EQ(written.find("Starting FTP upload process"), std::string::npos) << written;
    }
}

// A crash in a temporary folder others may write follows no link planted
// there: the backtrace and the dump are made new with mode 0600 under names
// holding 16 random hexadecimal digits, and a link at the backtrace's old
// fixed name leaves its target untouched.
TEST(NobodyToAnswer, CrashFilesAreMadeNewPrivateAndUnguessable)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("tmp").c_str(), 0777), 0);
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    writeFile(dir.file("victim.txt"), "KEEP\n");
    writeFile(dir.file("cfg.sys"), "LOGGING 10, " + dir.file("zv.log") + " UNATTENDED\n");
    writeFile(dir.file("loop.prc"), "10 GOTO 10\nRUN\n");
    writeFile(dir.file("crash.sh"), "umask 022\n"
                                    "TMPDIR=" + dir.file("tmp") + " \"$1\" -cfg.sys PROC loop.prc </dev/null >/dev/null 2>zv.err &\n"
                                    "pid=$!\n"
                                    "ln -s " + dir.file("victim.txt") + " tmp/ZV_CRASH_BACKTRACE$pid.TXT\n"
                                    "for i in $(seq 1 3000); do grep -q 'Startup processing has finished' zv.log && break; "
                                    "sleep 0.1; done\n"
                                    "kill -SEGV $pid\n"
                                    "wait $pid\n"
                                    "echo \"exit $?\"\n");
    ProcessResult r = runProcess({"/bin/sh", dir.file("crash.sh"), zvcombinedPath()}, dir.path(), "", 400);
    ASSERT_FALSE(r.timedOut);
    std::string log = readFile(dir.file("zv.log")) + readFile(dir.file("zv.err"));
    EXPECT_EQ(r.standardOutput, "exit 99\n") << log;
    EXPECT_EQ(readFile(dir.file("victim.txt")), "KEEP\n");
    const std::regex dumpName("ZV_CRASH_DUMP000000-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9a-f]{16}\\.DMP");
    int dumps = 0;
    for (const std::string& name : splitLines(runProcess({"/bin/ls", dir.file("tmp")}, dir.path()).standardOutput)) {
        if (name.rfind("ZV_CRASH_DUMP", 0) != 0)
            continue;
        dumps++;
        EXPECT_TRUE(std::regex_match(name, dumpName)) << name;
        struct stat status;
        ASSERT_EQ(lstat(dir.file("tmp/" + name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
        EXPECT_NE(readFile(dir.file("tmp/" + name)).find("[backtrace]\n"), std::string::npos) << name;
        EXPECT_EQ(readFile(dir.file("tmp/" + name)).find("(could not be read"), std::string::npos) << name;
    }
    EXPECT_EQ(dumps, 1) << log;
}

// A crash whose uploader cannot start (here its executable is gone, as
// after an upgrade under a running session) has no one to wait for: the
// process writes its own dump and ends with 99 at once instead of waiting
// minutes to be ended. The run has a display and a person to ask, as far as
// it knows.
TEST(NobodyToAnswer, CrashWhoseUploaderCannotStartEndsWith99)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("tmp").c_str(), 0700), 0);
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    writeFile(dir.file("zv.sys"), "LOGGING 10, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("loop.prc"), "10 GOTO 10\nRUN\n");
    std::string folder = zvcombinedPath().substr(0, zvcombinedPath().rfind('/') + 1);
    writeFile(dir.file("crash.sh"), "cp \"$1\" zvcopy && cp \"$2\"SystemPC.ttf \"$2\"Terminal.ttf . || exit 2\n"
                                    "TMPDIR=" + dir.file("tmp") + " ./zvcopy -zv.sys PROC loop.prc </dev/null >/dev/null 2>zv.err &\n"
                                    "pid=$!\n"
                                    "for i in $(seq 1 3000); do grep -q 'Startup processing has finished' zv.log && break; "
                                    "sleep 0.1; done\n"
                                    "rm zvcopy\n"
                                    "kill -SEGV $pid\n"
                                    "wait $pid\n"
                                    "echo \"exit $?\"\n");
    ProcessResult r = runProcess({"/bin/sh", dir.file("crash.sh"), zvcombinedPath(), folder}, dir.path(), "", 400);
    ASSERT_FALSE(r.timedOut) << "waited for an uploader that is not there";
    std::string log = readFile(dir.file("zv.log")) + readFile(dir.file("zv.err"));
    EXPECT_EQ(r.standardOutput, "exit 99\n") << log;
    EXPECT_NE(log.find("Starting FTP upload process failed."), std::string::npos) << log;
    bool dumped = false;
    for (const std::string& name : splitLines(runProcess({"/bin/ls", dir.file("tmp")}, dir.path()).standardOutput))
        dumped = dumped || (name.rfind("ZV_CRASH_DUMP", 0) == 0
                            && readFile(dir.file("tmp/" + name)).find("[backtrace]") != std::string::npos);
    EXPECT_TRUE(dumped) << log;
}

}  // namespace
