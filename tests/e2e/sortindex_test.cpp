// SORT and INDEX run from a program by EXECUTE, in the real runtime: each
// command does its work and the program goes on after it, reads what it
// made (in order, and by key) and meets a failing command's error at its
// EXECUTE statement.
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// Runs the program's lines, then RUN, in a zvcombined of its own in dir;
// what the program wrote to out.txt.
std::string runProgram(const TempDir& dir, const std::string& program)
{
    ProcessResult r = runZvcombined({}, dir.path(), program + "RUN\nSYSTEM\n");
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    return readFile(dir.file("out.txt"));
}

// An INDEX or SORT whose output is its own input, however the name is
// spelt, is refused with 4148 before anything is written: the data file
// keeps its records as they were. Each row is one spelling; after each
// the program reads the data file again.
TEST(UtilityFromProgram, AnOutputThatIsItsOwnInputIsRefused)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink("cust2.dat", dir.file("alias.dat").c_str()), 0);
    std::string program = "10 DIM T$*100, C$*200\n"
                          "20 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                          "30 OPEN #1: \"NAME=cust2.dat,RECL=10,REPLACE\", INTERNAL, OUTPUT\n"
                          "40 WRITE #1, USING 60: \"BERT\", \"PISA\"\n"
                          "50 WRITE #1, USING 60: \"ANNA\", \"OSLO\"\n"
                          "60 FORM C 4, C 6\n"
                          "70 CLOSE #1:\n"
                          "100 READ K$, T$ EOF 400\n"
                          "110 IF K$ = \"I\" THEN C$ = \"INDEX cust2.dat \" & T$ & \" 1 4 REPLACE -N\"\n"
                          "120 IF K$ = \"L\" THEN C$ = \"INDEX cust2.dat c.key 1 4 REPLACE -N >\" & T$\n"
                          "130 IF K$ = \"S\" THEN GOSUB 300\n"
                          "135 IF K$ = \"S\" THEN C$ = \"SORT s.srt -N\"\n"
                          "140 EXECUTE C$ ERROR 170\n"
                          "150 PRINT #3: K$ & \" \" & T$ & \" DONE\"\n"
                          "160 GOTO 180\n"
                          "170 PRINT #3: K$ & \" \" & T$ & \" ERR \" & STR$(ERR)\n"
                          "180 OPEN #1: \"NAME=cust2.dat\", INTERNAL, INPUT\n"
                          "190 READ #1, USING 60: A$, B$ EOF 210\n"
                          "200 PRINT #3: \"  \" & A$ & B$ : GOTO 190\n"
                          "210 CLOSE #1:\n"
                          "220 GOTO 100\n"
                          "300 OPEN #2: \"NAME=s.srt,REPLACE\", DISPLAY, OUTPUT\n"
                          "310 PRINT #2: \"FILE cust2.dat,,,\" & T$ & \",,,,,,,REPLACE\"\n"
                          "320 PRINT #2: \"MASK 1,4,C,A\"\n"
                          "330 CLOSE #2:\n"
                          "340 RETURN\n"
                          "400 CLOSE #3:\n"
                          "500 DATA \"I\", \"cust2.dat\", \"I\", \"CUST2.DAT\", \"I\", \"C:\\CUST2.DAT\"\n"
                          "510 DATA \"I\", \"SUB\\..\\CUST2.DAT\", \"I\", \"ALIAS.DAT\", \"L\", \"CUST2.DAT\"\n"
                          "520 DATA \"I\", \"C.KEY\", \"S\", \"CUST2.DAT\", \"S\", \"C:\\cust2.dat\"\n"
                          "530 DATA \"S\", \"ALIAS.DAT\", \"S\", \"SORTED.DAT\"\n";
    std::string out = runProgram(dir, program);
    std::string expected;
    for (const char* row : {"I cust2.dat ERR 4148", "I CUST2.DAT ERR 4148", "I C:\\CUST2.DAT ERR 4148",
                            "I SUB\\..\\CUST2.DAT ERR 4148", "I ALIAS.DAT ERR 4148",
                            "L CUST2.DAT ERR 4148", "I C.KEY DONE", "S CUST2.DAT ERR 4148",
                            "S C:\\cust2.dat ERR 4148", "S ALIAS.DAT ERR 4148", "S SORTED.DAT DONE"})
        expected += std::string(row) + "\r\n  BERTPISA\r\n  ANNAOSLO\r\n";
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(namesStartingWith(dir.path(), "cust2.dat.new").empty());
    EXPECT_TRUE(fileExists(dir.file("sorted.dat")));
}

// An index built with BADKEYS holds every record, the ones whose date key
// is bad too: a keyed scan reaches them all in key order (the bad keys
// after the dates) and a read by the bad key finds its record, in a
// B-tree and an ISAM index alike. Without BADKEYS the index is built and
// INDEX answers 7602.
TEST(UtilityFromProgram, AnIndexBuiltWithBadKeysReachesEveryRecord)
{
    TempDir dir;
    std::string out = runProgram(dir, "10 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                      "20 OPEN #1: \"NAME=d.dat,RECL=10,REPLACE\", INTERNAL, OUTPUT\n"
                                      "30 FORM C 6, C 4\n"
                                      "40 WRITE #1, USING 30: \"201010\", \"REC1\"\n"
                                      "50 WRITE #1, USING 30: \"AB0101\", \"REC2\"\n"
                                      "60 WRITE #1, USING 30: \"200105\", \"REC3\"\n"
                                      "70 WRITE #1, USING 30: \"ZZ9999\", \"REC4\"\n"
                                      "80 WRITE #1, USING 30: \"200301\", \"REC5\"\n"
                                      "90 CLOSE #1:\n"
                                      "100 READ KIND$ EOF 300\n"
                                      "110 PRINT #3: KIND$\n"
                                      "120 EXECUTE \"INDEX d.dat d.key 1 6Y REPLACE BADKEYS -N \" & KIND$ ERROR 280\n"
                                      "130 OPEN #1: \"NAME=d.dat,KFNAME=d.key\", INTERNAL, INPUT, KEYED\n"
                                      "140 READ #1, USING 30: K$, R$ EOF 170 IOERR 290\n"
                                      "150 PRINT #3: K$ & \" \" & R$\n"
                                      "160 GOTO 140\n"
                                      "170 READ #1, USING 30, KEY=\"AB0101\": K$, R$ IOERR 290\n"
                                      "180 PRINT #3: \"KEY \" & K$ & \" \" & R$\n"
                                      "190 CLOSE #1:\n"
                                      "200 EXECUTE \"INDEX d.dat e.key 1 6Y REPLACE -N \" & KIND$ ERROR 220\n"
                                      "210 PRINT #3: \"NO ERROR\"\n"
                                      "220 PRINT #3: \"WITHOUT BADKEYS \" & STR$(ERR)\n"
                                      "230 GOTO 100\n"
                                      "280 PRINT #3: \"INDEX ERR \" & STR$(ERR) : GOTO 100\n"
                                      "290 PRINT #3: \"READ ERR \" & STR$(ERR) : CLOSE #1: : GOTO 100\n"
                                      "300 CLOSE #3:\n"
                                      "310 DATA BTREE, ISAM\n");
    std::string round = "200105 REC3\r\n200301 REC5\r\n201010 REC1\r\nAB0101 REC2\r\nZZ9999 REC4\r\n"
                        "KEY AB0101 REC2\r\nWITHOUT BADKEYS 7602\r\n";
    EXPECT_EQ(out, "BTREE\r\n" + round + "ISAM\r\n" + round);
}

// REORG of a sound B-tree index ends at once with success (its duplicate
// keys were allowed when it was built); VERIFY of an index that is not
// there builds it from the data file; a SORT that fails while it reads
// (726, a numeric field that holds no number) leaves no new output.
TEST(UtilityFromProgram, ReorgVerifyAndAFailedSortLeaveWhatTheyShould)
{
    TempDir dir;
    std::string out = runProgram(dir, "10 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                      "20 OPEN #1: \"NAME=d.dat,RECL=8,REPLACE\", INTERNAL, OUTPUT\n"
                                      "30 FORM C 4, C 4\n"
                                      "40 WRITE #1, USING 30: \"ANNA\", \"  12\"\n"
                                      "50 WRITE #1, USING 30: \"BERT\", \"   7\"\n"
                                      "60 WRITE #1, USING 30: \"ANNA\", \"AB  \"\n"
                                      "70 CLOSE #1:\n"
                                      "80 EXECUTE \"INDEX d.dat d.key 1 4 REPLACE DUPKEYS -N\"\n"
                                      "90 EXECUTE \"INDEX d.dat d.key 1 4 REORG -N\" ERROR 110\n"
                                      "100 PRINT #3: \"REORG DONE\" : GOTO 120\n"
                                      "110 PRINT #3: \"REORG ERR \" & STR$(ERR)\n"
                                      "120 EXECUTE \"INDEX d.dat v.key 5 4 VERIFY -N\" ERROR 160\n"
                                      "130 OPEN #1: \"NAME=d.dat,KFNAME=v.key\", INTERNAL, INPUT, KEYED\n"
                                      "140 READ #1, USING 30, KEY=\"   7\": K$, V$\n"
                                      "150 PRINT #3: \"VERIFY BUILT \" & K$ : CLOSE #1: : GOTO 170\n"
                                      "160 PRINT #3: \"VERIFY ERR \" & STR$(ERR)\n"
                                      "170 OPEN #2: \"NAME=s.srt,REPLACE\", DISPLAY, OUTPUT\n"
                                      "180 PRINT #2: \"FILE d.dat,,,s.out\"\n"
                                      "190 PRINT #2: \"RECORD I,5,4,N,'1','20'\"\n"
                                      "200 PRINT #2: \"MASK 1,4,C,A\"\n"
                                      "210 CLOSE #2:\n"
                                      "220 EXECUTE \"SORT s.srt -N\" ERROR 240\n"
                                      "230 PRINT #3: \"SORT DONE\" : GOTO 250\n"
                                      "240 PRINT #3: \"SORT ERR \" & STR$(ERR)\n"
                                      "250 CLOSE #3:\n");
    EXPECT_EQ(out, "REORG DONE\r\nVERIFY BUILT BERT\r\nSORT ERR 726\r\n");
    EXPECT_FALSE(fileExists(dir.file("s.out")));
}

}  // namespace
