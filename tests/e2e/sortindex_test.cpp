// SORT and INDEX run from a program by EXECUTE, in the real runtime: each
// command does its work and the program goes on after it, reads what it
// made (in order, and by key) and meets a failing command's error at its
// EXECUTE statement.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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

// A version-2 key file damaged in each way that makes a keyed scan answer
// 4123 fails INDEX ... VERIFY with 4123 too: entries that name a record the
// data file does not hold or that does not carry the entry's key (written
// outside the index, or an older copy of the data file), and nodes that cannot be
// read or lead back up the tree. An entry whose record was deleted outside
// the index, which the scan passes over, and the sound file pass. Each row
// damages a fresh copy of one index; the program then scans it by key and
// runs VERIFY.
TEST(UtilityFromProgram, VerifyFailsEveryVersion2IndexThatAKeyedScanFindsDamaged)
{
    TempDir dir;
    runProgram(dir, "10 EXECUTE \"CONFIG OPTION 22\"\n"
                    "20 OPEN #1: \"NAME=d.dat,RECL=16,REPLACE\", INTERNAL, OUTPUT\n"
                    "30 FOR I=1 TO 300\n"
                    "40 WRITE #1, USING 50: \"K\" & STR$(1000000+I), \"VALUE\"\n"
                    "50 FORM C 8, C 8\n"
                    "60 NEXT I\n"
                    "70 CLOSE #1:\n"
                    "80 EXECUTE \"INDEX d.dat d.key 1 8 REPLACE -N\"\n"
                    "90 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                    "100 CLOSE #3:\n");
    const std::string data = readFile(dir.file("d.dat"));
    const std::string key = readFile(dir.file("d.key"));
    ASSERT_GT(key.size(), 512u + 4 * 1024u);
    ASSERT_EQ(key[256 + 252], 2) << "not a version-2 key file";
    // Key bytes 8, so entries of 12 bytes: a leaf holds 63, an inner node 50
    // keys and 51 children from byte 820; node n lies at 512 + 1024 (n - 1).
    auto nodeAt = [](int32_t n) { return static_cast<size_t>(512 + 1024 * (n - 1)); };
    auto word = [](const std::string& bytes, size_t at) {
        int32_t v;
        memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto setWord = [](std::string& bytes, size_t at, int32_t v) { memcpy(bytes.data() + at, &v, 4); };
    ASSERT_EQ(key[nodeAt(1) + 4], 0) << "the root is no inner node";
    const int32_t firstLeaf = word(key, nodeAt(1) + 820);
    ASSERT_EQ(key[nodeAt(firstLeaf) + 4], 1);
    // Entry 5 of the first leaf (not its first, which the root copies).
    auto setRecordOfEntry5 = [&](std::string& bytes, int32_t record) {
        setWord(bytes, nodeAt(firstLeaf) + 8 + 4 * 5, record);
        setWord(bytes, nodeAt(firstLeaf) + 8 + 4 * 63 + 12 * 5 + 8, record);
    };
    const int32_t recordOfEntry5 = word(key, nodeAt(firstLeaf) + 8 + 4 * 5);
    const std::string recordNumber = std::to_string(recordOfEntry5);

    struct Row {
        const char* damage;
        std::function<void(std::string& data, std::string& key)> change;
        std::string linesBefore;  // the program's own change, outside the index
        std::string expected;
    };
    const std::string scanFails = "SCAN ERR 4123\r\n";
    const std::vector<Row> rows = {
        {"none", [](std::string&, std::string&) {}, "", "SCAN 300\r\nVERIFY OK\r\n"},
        {"an entry names a record beyond the data file's end",
         [&](std::string&, std::string& k) { setRecordOfEntry5(k, 400); }, "", scanFails + "VERIFY ERR 4123\r\n"},
        {"an entry names record 0", [&](std::string&, std::string& k) { setRecordOfEntry5(k, 0); }, "",
         scanFails + "VERIFY ERR 4123\r\n"},
        {"the data file is an older copy with ten records fewer (its count in its header)",
         [&](std::string& d, std::string&) {
             d.resize(d.size() - 10 * 17);
             setWord(d, 0, 290);
         },
         "", scanFails + "VERIFY ERR 4123\r\n"},
        {"a record's key is rewritten outside the index", [](std::string&, std::string&) {},
         "1 OPEN #1: \"NAME=d.dat\", INTERNAL, OUTIN, RELATIVE\n"
         "2 REWRITE #1, USING \"FORM C 8\", REC=" + recordNumber + ": \"X0000000\"\n"
         "3 CLOSE #1:\n",
         scanFails + "VERIFY ERR 4123\r\n"},
        {"a record is deleted outside the index", [](std::string&, std::string&) {},
         "1 OPEN #1: \"NAME=d.dat\", INTERNAL, OUTIN, RELATIVE\n"
         "2 DELETE #1, REC=" + recordNumber + ":\n"
         "3 CLOSE #1:\n",
         "SCAN 299\r\nVERIFY OK\r\n"},
        {"a child lies beyond the key file's end", [&](std::string&, std::string& k) { setWord(k, nodeAt(1) + 820, 9999); },
         "", scanFails + "VERIFY ERR 4123\r\n"},
        {"the key file is cut short by a node", [](std::string&, std::string& k) { k.resize(k.size() - 1024); }, "",
         scanFails + "VERIFY ERR 4123\r\n"},
        {"a node's leaf flag is neither 0 nor 1", [&](std::string&, std::string& k) { k[nodeAt(firstLeaf) + 4] = 7; },
         "", scanFails + "VERIFY ERR 4123\r\n"},
        {"a leaf counts more entries than it has room for",
         [&](std::string&, std::string& k) { k[nodeAt(firstLeaf) + 2] = 100; }, "", scanFails + "VERIFY ERR 4123\r\n"},
        {"a child leads back to the root", [&](std::string&, std::string& k) { setWord(k, nodeAt(1) + 820, 1); }, "",
         scanFails + "VERIFY ERR 4123\r\n"},
    };
    for (const Row& row : rows) {
        std::string d = data, k = key;
        row.change(d, k);
        writeFile(dir.file("d.dat"), d);
        writeFile(dir.file("d.key"), k);
        std::string out = runProgram(dir, row.linesBefore +
                                              "10 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                              "20 OPEN #1: \"NAME=d.dat,KFNAME=d.key\", INTERNAL, INPUT, KEYED\n"
                                              "30 READ #1, USING 40: K$, V$ EOF 60 ERROR 70\n"
                                              "40 FORM C 8, C 8\n"
                                              "50 N = N + 1 : GOTO 30\n"
                                              "60 PRINT #3: \"SCAN \" & STR$(N) : GOTO 80\n"
                                              "70 PRINT #3: \"SCAN ERR \" & STR$(ERR)\n"
                                              "80 CLOSE #1:\n"
                                              "90 EXECUTE \"INDEX d.dat d.key 1 8 VERIFY -N\" ERROR 120\n"
                                              "100 PRINT #3: \"VERIFY OK\"\n"
                                              "110 GOTO 130\n"
                                              "120 PRINT #3: \"VERIFY ERR \" & STR$(ERR)\n"
                                              "130 CLOSE #3:\n");
        EXPECT_EQ(out, row.expected) << row.damage;
    }
}

}  // namespace
