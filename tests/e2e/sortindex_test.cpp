// SORT and INDEX run from a program by EXECUTE, in the real runtime: each
// command does its work and the program goes on after it, reads what it
// made (in order, and by key) and meets a failing command's error at its
// EXECUTE statement.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/testsupport.h"

namespace {

TEST(UtilityFromProgram, SortAndIndexByExecuteLetTheProgramGoOn)
{
    TempDir dir;
    std::string input = "10 OPEN #1: \"NAME=cust.dat,RECL=16,REPLACE\", INTERNAL, OUTPUT\n"
                        "20 FORM C 4, ZD 4, C 8\n"
                        "30 WRITE #1, USING 20: \"KARL\", -10, \"ROME\"\n"
                        "40 WRITE #1, USING 20: \"ANNA\", 7, \"OSLO\"\n"
                        "50 WRITE #1, USING 20: \"DORA\", -1, \"LIMA\"\n"
                        "60 WRITE #1, USING 20: \"BERT\", 250, \"PISA\"\n"
                        "70 WRITE #1, USING 20: \"EMIL\", -11, \"KIEL\"\n"
                        "80 CLOSE #1:\n"
                        "90 OPEN #2: \"NAME=by.srt,REPLACE\", DISPLAY, OUTPUT\n"
                        "100 PRINT #2: \"FILE cust.dat,,,sorted.dat,,,,,,,REPLACE\"\n"
                        "110 PRINT #2: \"MASK 5,4,ZD,A\"\n"
                        "120 CLOSE #2:\n"
                        "130 EXECUTE \"SORT by.srt -N\"\n"
                        "140 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "150 OPEN #1: \"NAME=sorted.dat\", INTERNAL, INPUT\n"
                        "160 READ #1, USING 20: N$, V, C$ EOF 180\n"
                        "170 PRINT #3: N$ : GOTO 160\n"
                        "180 CLOSE #1:\n"
                        "190 EXECUTE \"INDEX cust.dat cust.key 1 4 -N\"\n"
                        "200 OPEN #1: \"NAME=cust.dat,KFNAME=cust.key\", INTERNAL, INPUT, KEYED\n"
                        "210 READ #1, USING 20, KEY=\"DORA\": N$, V, C$\n"
                        "220 PRINT #3: C$ & STR$(REC(1))\n"
                        "230 CLOSE #1:\n"
                        "240 EXECUTE \"SORT missing.srt -N\" ERROR 260\n"
                        "250 PRINT #3: \"NOT CAUGHT\"\n"
                        "260 PRINT #3: \"ERR \" & STR$(ERR)\n"
                        "270 CLOSE #3:\n"
                        "RUN\n"
                        "SYSTEM\n";
    ProcessResult r = runZvcombined({}, dir.path(), input);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    // Zoned fields as FORM ZD writes them sort by their values, the
    // negative ones first.
    EXPECT_EQ(readFile(dir.file("out.txt")), "EMIL\r\nKARL\r\nDORA\r\nANNA\r\nBERT\r\n"
                                             "LIMA    3\r\n"
                                             "ERR 7853\r\n");
}

// Every path that writes a new file and renames it over an old one keeps
// the old file's mode and group: program REPLACE (object and SOURCE form,
// and the ".bak" copy it leaves), SORT's REPLACE output and INDEX ...
// REPLACE, each over a 0600 file and over a 0640 file of another group.
TEST(UtilityFromProgram, ReplacedFilesKeepTheirModeAndGroup)
{
    TempDir dir;
    const std::string data = "10 OPEN #1: \"NAME=cust.dat,RECL=16,REPLACE\", INTERNAL, OUTPUT\n"
                             "20 WRITE #1, USING \"FORM C 4, ZD 4, C 8\": \"KARL\", -10, \"ROME\"\n"
                             "30 CLOSE #1:\n";
    std::string first = data + "40 FOR I=1 TO 2\n"
                               "50 OPEN #2: \"NAME=s\"&STR$(I)&\".srt,REPLACE\", DISPLAY, OUTPUT\n"
                               "60 PRINT #2: \"FILE cust.dat,,,sorted\"&STR$(I)&\".dat,,,,,,,REPLACE\"\n"
                               "70 PRINT #2: \"MASK 5,4,ZD,A\"\n"
                               "80 CLOSE #2:\n"
                               "90 EXECUTE \"SORT s\"&STR$(I)&\".srt -N\"\n"
                               "100 EXECUTE \"INDEX cust.dat key\"&STR$(I)&\".key 1 4 REPLACE -N\"\n"
                               "110 NEXT I\n"
                               "RUN\nSAVE prog1\nSAVE prog2\nSAVE text1 SOURCE\nSAVE text2 SOURCE\nSYSTEM\n";
    ProcessResult r = runZvcombined({}, dir.path(), first);
    ASSERT_EQ(r.exitCode, 0) << r.standardError;
    // Row 1 of every path private to the user, row 2 readable by a group
    // the writer's files do not get by themselves.
    const group* other = getgrnam("users");
    ASSERT_NE(other, nullptr);
    const gid_t otherGroup = other->gr_gid;
    ASSERT_NE(otherGroup, getegid());
    std::vector<std::string> rows[2];
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        for (int row = 0; row < 2; row++)
            if (name.find(std::to_string(row + 1) + ".") != std::string::npos && name.find(".srt") == std::string::npos)
                rows[row].push_back(name);
    }
    ASSERT_EQ(rows[0].size(), 4u);   // prog1, text1, sorted1.dat, key1.key
    for (const std::string& name : rows[0])
        ASSERT_EQ(chmod(dir.file(name).c_str(), 0600), 0);
    for (const std::string& name : rows[1]) {
        ASSERT_EQ(chown(dir.file(name).c_str(), static_cast<uid_t>(-1), otherGroup), 0);
        ASSERT_EQ(chmod(dir.file(name).c_str(), 0640), 0);
    }
    std::string second = data + "40 FOR I=1 TO 2\n"
                                "90 EXECUTE \"SORT s\"&STR$(I)&\".srt -N\"\n"
                                "100 EXECUTE \"INDEX cust.dat key\"&STR$(I)&\".key 1 4 REPLACE -N\"\n"
                                "110 NEXT I\n"
                                "RUN\nREPLACE prog1\nREPLACE prog2\nREPLACE text1 SOURCE\nREPLACE text2 SOURCE\nSYSTEM\n";
    r = runZvcombined({}, dir.path(), second);
    ASSERT_EQ(r.exitCode, 0) << r.standardError;
    for (int row = 0; row < 2; row++) {
        std::vector<std::string> names = rows[row];
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".bak" && entry.path().stem().string().back() == '1' + row)
                names.push_back(entry.path().filename().string());
        EXPECT_EQ(names.size(), rows[row].size() + 2) << "the .bak copies of row " << row + 1;
        for (const std::string& name : names) {
            struct stat status;
            ASSERT_EQ(stat(dir.file(name).c_str(), &status), 0) << name;
            EXPECT_EQ(status.st_mode & 07777, row == 0 ? 0600u : 0640u) << name;
            if (row == 1) {
                EXPECT_EQ(status.st_gid, otherGroup) << name;
            }
        }
    }
}

// MERGE lists the program into its work file in the work folder, which
// other users may write: a link planted at the work file's name is never
// written through; the MERGE fails with 4150 and logs why.
TEST(UtilityFromProgram, MergeWritesThroughNoLinkPlantedAtItsWorkFile)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("work").c_str(), 01777), 0);
    writeFile(dir.file("victim.txt"), "KEEP\n");
    // The name holds the workstation id and the session number, which the
    // start-up chooses: every name they can make here is planted.
    for (int wsid = 0; wsid <= 20; wsid++)
        for (int session = 0; session <= 99; session++) {
            char name[32];
            snprintf(name, sizeof name, "work/w%03d%d1.$$$", wsid, session);
            ASSERT_EQ(symlink(dir.file("victim.txt").c_str(), dir.file(name).c_str()), 0);
        }
    writeFile(dir.file("cfg.sys"), "LOGGING 6, " + dir.file("zv.log") + "\nWSID 7\nWORKPATH " + dir.file("work") + "\n");
    ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(),
                                    "10 PRINT 1\nSAVE other\nNEW\nMERGE other\nSYSTEM 5\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(readFile(dir.file("victim.txt")), "KEEP\n");
    const std::string log = readFile(dir.file("zv.log"));
    EXPECT_NE(log.find("is not this user's own file: it is left alone."), std::string::npos) << log;
    EXPECT_NE(log.find("Command error 4150: MERGE other"), std::string::npos) << log;
}

}  // namespace
