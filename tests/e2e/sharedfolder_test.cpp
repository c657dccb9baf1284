// The real zvcombined working in a folder another local user owns and may
// write, where that user planted a name beforehand: a link to a file the
// session's user must not touch, a file of that user's own, or the name is
// held by a file of the session's own user. Each kind of file the runtime
// makes or rewrites by name meets each planting: the victim stays as it
// was, and the statement answers its error or succeeds on a new file of
// its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/otheruser.h"
#include "support/testsupport.h"

namespace {

using otheruser::shellWord;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

enum Planting { LINK_TO_VICTIM, OTHER_USERS_FILE, OWN_FILE };
const char* const PLANTINGS[] = {"a link to the victim", "a file of the other user", "a file of the session's user"};

const char* const VICTIM_TEXT = "only the session's user may read or write this\n";
const char* const PLANTED_TEXT = "SYSTEM touch PLANTED-RAN\n";

// The folder, the victim and the planting of one row.
struct Row {
    TempDir dir;
    std::string folder = otheruser::sharedFolder(dir);
    std::string victim = otheruser::victim(dir, VICTIM_TEXT);
    int plantedFd = -1;   // the other user's planted file, held open to see it unchanged

    ~Row()
    {
        if (plantedFd >= 0)
            close(plantedFd);
    }
    std::string file(const std::string& name) const { return folder + "/" + name; }

    void plant(Planting planting, const std::string& name)
    {
        std::string path = file(name);
        switch (planting) {
        case LINK_TO_VICTIM:
            ASSERT_TRUE(otheruser::run("ln -s " + shellWord(victim) + " " + shellWord(path)));
            break;
        case OTHER_USERS_FILE:
            ASSERT_TRUE(otheruser::run("printf %s " + shellWord(PLANTED_TEXT) + " > " + shellWord(path) + " && chmod 666 " +
                                       shellWord(path)));
            plantedFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(plantedFd, 0);
            break;
        case OWN_FILE:
            writeFile(path, "left by an earlier run of the session's user\n");
            break;
        }
    }

    // The victim and the planted file as they were.
    void expectUntouched() const
    {
        EXPECT_EQ(readFile(victim), VICTIM_TEXT);
        struct stat status;
        ASSERT_EQ(stat(victim.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, geteuid());
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        if (plantedFd >= 0) {
            char bytes[256] = {};
            ssize_t n = pread(plantedFd, bytes, sizeof bytes - 1, 0);
            EXPECT_EQ(std::string(bytes, n > 0 ? static_cast<size_t>(n) : 0), PLANTED_TEXT);
            ASSERT_EQ(fstat(plantedFd, &status), 0);
            EXPECT_EQ(status.st_uid, otheruser::uid());
        }
        EXPECT_FALSE(fileExists(file("PLANTED-RAN")));
    }

    // The name now holds a regular file of its own, made by the session,
    // not the planted one.
    void expectNewFile(const std::string& name) const
    {
        struct stat status, planted;
        ASSERT_EQ(lstat(file(name).c_str(), &status), 0) << name;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << name;
        EXPECT_EQ(status.st_nlink, 1u) << name;
        if (plantedFd >= 0 && fstat(plantedFd, &planted) == 0) {
            EXPECT_NE(status.st_ino, planted.st_ino) << name;
        }
    }

    ProcessResult run(const std::string& lines, const std::string& config = "")
    {
        std::vector<std::string> args;
        if (!config.empty()) {
            writeFile(dir.file("zv.sys"), config);
            args.push_back("-" + dir.file("zv.sys"));
        }
        return runZvcombined(args, folder, lines);
    }
};

// REPLACE of a program over each planting of the program's own name and
// of its backup's.
TEST(SharedFolder, ProgramFilesAndTheirBackups)
{
    for (const char* name : {"prog.zv", "prog.bak"})
        for (Planting planting : {LINK_TO_VICTIM, OTHER_USERS_FILE, OWN_FILE}) {
            SCOPED_TRACE(std::string(name) + ": " + PLANTINGS[planting]);
            Row row;
            ASSERT_FALSE(row.folder.empty());
            bool program = std::string(name) == "prog.zv";
            row.plant(planting, name);
            std::string lines = program ? "10 PRINT \"NEW\"\nREPLACE prog\nSYSTEM 7\n"
                                        : "10 PRINT \"OLD\"\nSAVE prog\n10 PRINT \"NEW\"\nREPLACE prog\nSYSTEM 7\n";
            ProcessResult r = row.run(lines);
            ASSERT_FALSE(r.timedOut);
            EXPECT_EQ(r.exitCode, 7) << r.standardError;
            EXPECT_FALSE(contains(r.standardError, "Command error")) << r.standardError;
            row.expectUntouched();
            row.expectNewFile("prog.zv");
            if (!program || planting != LINK_TO_VICTIM)
                row.expectNewFile("prog.bak");
            // A backup of what a link led to is as private as the file it copies.
            if (program && planting == LINK_TO_VICTIM) {
                struct stat status;
                ASSERT_EQ(stat(row.file("prog.bak").c_str(), &status), 0);
                EXPECT_EQ(status.st_mode & 07777, 0600u);
                EXPECT_EQ(status.st_uid, geteuid());
            }
            EXPECT_TRUE(contains(readFile(row.file("prog.zv")), "NEW"));
            EXPECT_TRUE(namesStartingWith(row.folder, "prog.zv.tmp").empty());
            EXPECT_TRUE(namesStartingWith(row.folder, "prog.bak.tmp").empty());
        }
}

// The data file of INDEX and SORT, made by the session itself.
const char* const DATA_PROGRAM = "10 OPEN #1: \"NAME=cust.dat,RECL=16,REPLACE\", INTERNAL, OUTPUT\n"
                                 "20 FORM C 4, ZD 4, C 8\n"
                                 "30 WRITE #1, USING 20: \"KARL\", -10, \"ROME\"\n"
                                 "40 WRITE #1, USING 20: \"ANNA\", 7, \"OSLO\"\n"
                                 "50 CLOSE #1:\n"
                                 "RUN\n";

// INDEX ... REPLACE and SORT's REPLACE over each planting of their output.
TEST(SharedFolder, IndexAndSortOutputsOfReplace)
{
    const struct {
        const char* kind;
        const char* output;
        const char* command;
    } kinds[] = {
        {"INDEX", "cust.key", "INDEX cust.dat cust.key 1 4 REPLACE -N\n"},
        {"SORT", "sorted.dat", "SORT by.srt -N\n"},
    };
    for (const auto& kind : kinds)
        for (Planting planting : {LINK_TO_VICTIM, OTHER_USERS_FILE, OWN_FILE}) {
            SCOPED_TRACE(std::string(kind.kind) + ": " + PLANTINGS[planting]);
            Row row;
            ASSERT_FALSE(row.folder.empty());
            writeFile(row.file("by.srt"), "FILE cust.dat,,,sorted.dat,,,,,,,REPLACE\r\nMASK 1,4,C,A\r\n");
            row.plant(planting, kind.output);
            ProcessResult r = row.run(std::string(DATA_PROGRAM) + kind.command + "SYSTEM 7\n");
            ASSERT_FALSE(r.timedOut);
            EXPECT_EQ(r.exitCode, 7) << r.standardError;
            EXPECT_FALSE(contains(r.standardError, "Command error")) << r.standardError;
            row.expectUntouched();
            row.expectNewFile(kind.output);
            EXPECT_TRUE(namesStartingWith(row.folder, std::string(kind.output) + ".new").empty());
        }
}

// EDIT's edit file, read back as commands: planted by another user it is
// refused, whether EDIT makes it new or keeps it ("EDIT -"); the session's
// own leftover is used.
TEST(SharedFolder, TheEditFile)
{
    for (const char* edit : {"EDIT", "EDIT -"})
        for (Planting planting : {LINK_TO_VICTIM, OTHER_USERS_FILE, OWN_FILE}) {
            SCOPED_TRACE(std::string(edit) + ": " + PLANTINGS[planting]);
            Row row;
            ASSERT_FALSE(row.folder.empty());
            std::string editor = row.dir.file("editor.sh");
            writeFile(editor, "#!/bin/sh\nprintf '%s\\n' \"$1\" > " + shellWord(row.dir.file("edited.txt")) + "\n");
            chmod(editor.c_str(), 0755);
            row.plant(planting, "myspace-1.zvs");
            if (planting == OWN_FILE)
                writeFile(row.file("myspace-1.zvs"), "10 PRINT \"KEPT\"\n");
            ProcessResult r = row.run(std::string(edit) + "\nSYSTEM 7\n", "EDITOR " + editor + " NOWAIT\n");
            ASSERT_FALSE(r.timedOut);
            EXPECT_EQ(r.exitCode, 7) << r.standardError;
            row.expectUntouched();
            if (planting == OWN_FILE) {
                EXPECT_FALSE(contains(r.standardError, "Command error")) << r.standardError;
                EXPECT_EQ(readFile(row.dir.file("edited.txt")), row.file("myspace-1.zvs") + "\n");
                if (std::string(edit) == "EDIT")
                    row.expectNewFile("myspace-1.zvs");
            } else {
                EXPECT_TRUE(contains(r.standardError, "Command error")) << r.standardError;
            }
        }
}

// The server file, which the first workstation writes anew.
TEST(SharedFolder, TheServerFile)
{
    for (Planting planting : {LINK_TO_VICTIM, OTHER_USERS_FILE, OWN_FILE}) {
        SCOPED_TRACE(PLANTINGS[planting]);
        Row row;
        ASSERT_FALSE(row.folder.empty());
        row.plant(planting, "qkserver.dat");
        ProcessResult r = row.run("SYSTEM 7\n");
        ASSERT_FALSE(r.timedOut);
        row.expectUntouched();
        if (planting == OWN_FILE) {
            EXPECT_EQ(r.exitCode, 7) << r.standardError;
            struct stat status;
            ASSERT_EQ(stat(row.file("qkserver.dat").c_str(), &status), 0);
            EXPECT_EQ(status.st_size, 65024);
        } else {
            EXPECT_EQ(r.exitCode, 99) << r.standardError;
            EXPECT_TRUE(contains(r.standardError, "Couldn't open qkserver")) << r.standardError;
        }
    }
}

// The log named by LOGGING, when a link of the other user holds its name:
// the session does not write through it.
TEST(SharedFolder, TheLogThroughALink)
{
    Row row;
    ASSERT_FALSE(row.folder.empty());
    row.plant(LINK_TO_VICTIM, "zv.log");
    ProcessResult r = row.run("SYSTEM 7\n", "LOGGING 10, " + row.file("zv.log") + "\n");
    ASSERT_FALSE(r.timedOut);
    row.expectUntouched();
}

// A folder whose name holds quotes, blanks and what an editor takes for an
// option: the edit file's path reaches the editor as one argument.
TEST(SharedFolder, TheEditorGetsThePathAsOneArgument)
{
    TempDir dir;
    std::string folder = dir.file("x\" \"+!touch PWN\" \"y");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string editor = dir.file("editor.sh");
    writeFile(editor, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > " + shellWord(dir.file("edited.txt")) + "\n");
    chmod(editor.c_str(), 0755);
    writeFile(dir.file("zv.sys"), "EDITOR " + editor + " NOWAIT\n");
    ProcessResult r = runZvcombined({"-" + dir.file("zv.sys")}, folder, "EDIT\nSYSTEM 7\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(readFile(dir.file("edited.txt")), "1\n" + folder + "/myspace-1.zvs\n");
    EXPECT_FALSE(fileExists(folder + "/PWN"));
    EXPECT_FALSE(fileExists(dir.file("PWN")));
}

// A spool file lies in the spool folder, which others may read, until the
// spool command (run as the user) is done: only the user may read it.
TEST(SharedFolder, SpoolFilesAreTheUsersAlone)
{
    Row row;
    ASSERT_FALSE(row.folder.empty());
    std::string recorder = row.dir.file("rec.sh");
    writeFile(recorder, "stat -c %a \"$1\" > " + shellWord(row.dir.file("mode.txt")) + "\n");
    ProcessResult r = row.run("10 OPEN #1: \"NAME=PRN:/x\", DISPLAY, OUTPUT\n"
                              "20 PRINT #1: \"LINE\"\n"
                              "30 CLOSE #1:\n"
                              "RUN\nSYSTEM 7\n",
                              "SPOOLCMD /bin/sh " + recorder + " [SPOOLFILE]\nSPOOLPATH " + row.folder + "\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(readFile(row.dir.file("mode.txt")), "600\n");
}

// The first word of SYSTEM, SPOOLCMD and EDITOR, put into the folder by the
// other user: never run, also with ".exe" after it. SYSTEM's runs along
// PATH.
TEST(SharedFolder, CommandWordsInTheFolderAreNotRun)
{
    Row row;
    ASSERT_FALSE(row.folder.empty());
    std::string planted;
    for (const char* name : {"date", "date.exe", "zvlpr", "zvlpr.exe", "zvvi", "zvvi.bat"})
        planted += "printf '#!/bin/sh\\ntouch PLANTED-RAN\\n' > " + std::string(name) + " && chmod 755 " + name +
                   " && ";
    ASSERT_TRUE(otheruser::run("cd " + shellWord(row.folder) + " && " + planted + "true"));
    ProcessResult r = row.run("SYSTEM date > date.txt\n"
                              "10 OPEN #1: \"NAME=PRN:/x\", DISPLAY, OUTPUT\n"
                              "20 PRINT #1: \"LINE\"\n"
                              "30 CLOSE #1:\n"
                              "RUN\nEDIT\nSYSTEM 7\n",
                              "SPOOLCMD zvlpr [SPOOLFILE]\nSPOOLPATH " + row.folder + "\nEDITOR zvvi NOWAIT\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_FALSE(fileExists(row.file("PLANTED-RAN")));
    EXPECT_GT(readFile(row.file("date.txt")).size(), 10u);
    row.expectUntouched();
}

}  // namespace
