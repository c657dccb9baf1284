// End-to-end runs of keyed files through zvrun: a program that writes,
// finds, rewrites with a changed key and deletes records of a keyed file,
// and a second program, run twice, that reads the same files back, for a
// version-1 B-tree and for an ISAM key file.
#include <cstdint>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace {

// Runs the program in the folder (its files stay there); the window's
// lines that hold something.
std::string runIn(const TempDir& dir, const std::string& program, int rows = 12)
{
    writeFile(dir.file("p.zv"), program);
    ProcessResult r = runProcess({zvrunPath(), "--rows", std::to_string(rows), dir.file("p.zv")}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    std::string out;
    size_t at = 0;
    while (at < r.standardOutput.size()) {
        size_t end = r.standardOutput.find('\n', at);
        if (end == std::string::npos)
            end = r.standardOutput.size();
        std::string line = r.standardOutput.substr(at, end - at);
        if (line.find_first_not_of(' ') != std::string::npos)
            out += line + "\n";
        at = end + 1;
    }
    return out;
}

std::string writer(const std::string& kind)
{
    return "10 OPEN #1: \"NAME=cust.int, RECL=12, KFNAME=cust.key, KPS=1, KLN=4, REPLACE, " + kind +
           "\", INTERNAL, OUTIN, KEYED\n"
           "20 FORM C 4, C 8\n"
           "30 WRITE #1, USING 20: \"KARL\", \"ROME\"\n"
           "40 WRITE #1, USING 20: \"ANNA\", \"OSLO\"\n"
           "50 WRITE #1, USING 20: \"BERT\", \"PISA\"\n"
           "60 WRITE #1, USING 20: \"DORA\", \"LIMA\"\n"
           "70 READ #1, USING 20, KEY=\"BERT\": N$, T$\n"
           "80 REWRITE #1, USING 20: \"CARL\", T$\n"
           "90 READ #1, USING 20, KEY=\"DORA\": N$, T$\n"
           "100 DELETE #1:\n"
           "110 READ #1, USING 20, KEY=\"DORA\": N$, T$ NOKEY 130\n"
           "120 PRINT \"DORA STAYED\"\n"
           "130 READ #1, USING 20, KEY=\"BERT\": N$, T$ NOKEY 150\n"
           "140 PRINT \"BERT STAYED\"\n"
           "150 READ #1, USING 20, KEY=\"CARL\": N$, T$\n"
           "160 PRINT \"CARL IN \"; T$; REC(1)\n"
           "170 CLOSE #1:\n";
}

const char* reader =
    "10 OPEN #1: \"NAME=cust.int, KFNAME=cust.key\", INTERNAL, OUTIN, KEYED\n"
    "20 FORM C 4, C 8\n"
    "30 RESTORE #1:\n"
    "40 READ #1, USING 20: N$, T$ EOF 70\n"
    "50 PRINT N$; \" \"; T$; REC(1)\n"
    "60 GOTO 40\n"
    "70 RESTORE #1, SEARCH>=\"C\":\n"
    "80 READ #1, USING 20: N$, T$\n"
    "90 PRINT \"FROM C \"; N$; REC(1)\n"
    "100 READ #1, USING 20, KEY=\"ZZZZ\": N$, T$ NOKEY 120\n"
    "110 PRINT \"ZZZZ FOUND\"\n"
    "120 PRINT \"END\"\n"
    "130 CLOSE #1:\n";

TEST(KeyedRuns, WrittenRewrittenDeletedAndReadBack)
{
    for (const char* kind : {"BTREE", "ISAM"}) {
        TempDir dir;
        std::string written = runIn(dir, writer(kind));
        EXPECT_EQ(written.substr(0, written.find("ERR=")), "CARL IN PISA     3\n") << kind;
        std::string expected = "ANNA OSLO     2\n"
                               "CARL PISA     3\n"
                               "KARL ROME     1\n"
                               "FROM C CARL 3\n"
                               "END\n";
        std::string first = runIn(dir, reader);
        EXPECT_EQ(first.substr(0, first.find("ERR=")), expected) << kind;
        EXPECT_EQ(runIn(dir, reader), first) << kind;
        std::string key = readFile(dir.file("cust.key"));
        if (std::string(kind) == "BTREE") {
            // a version-1 index: 256-byte nodes after the two headers
            ASSERT_GE(key.size(), 512u);
            EXPECT_EQ(key[256 + 252], 1);
            EXPECT_EQ((key.size() - 512) % 256, 0u);
        } else {
            // ISAM: the four WRITEs and the REWRITE's new key in the overflow,
            // 9 bytes a key record; the old BERT and DORA marked deleted
            ASSERT_GE(key.size(), 5u * 9);
            std::string records = key.substr(key.size() - 5 * 9);
            for (const char* status : {" KARL", " ANNA", "DBERT", "DDORA", " CARL"})
                EXPECT_NE(records.find(status), std::string::npos) << status;
        }
    }
}

} // namespace
