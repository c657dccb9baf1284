// INDEX from the prompt and from a procedure: the command reaches the
// facility through the action loop, its messages show, and its errors take
// command mode's error path.
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "files/btree.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/keyformat.h"
#include "interp/closefile.h"
#include "interp/conditions.h"
#include "interp/openfile.h"
#include "link/remote.h"
#include "session.h"

namespace {

class IndexCommand : public CommandSession {
protected:
    // A data file of count records of 20 bytes whose first 10 are the key.
    void makeData(const std::string& name, int count)
    {
        std::string text = "NAME=" + name + ",RECL=20,REPLACE";
        std::vector<uint8_t> counted(2 + text.size());
        counted[0] = static_cast<uint8_t>(text.size());
        counted[1] = static_cast<uint8_t>(text.size() >> 8);
        memcpy(counted.data() + 2, text.data(), text.size());
        uint8_t units[] = {25, 27 | 0x40};
        ASSERT_EQ(openUserFile(counted.data(), units, 9), 0);
        ufcb* unit = findUfcb(9);
        for (int i = 0; i < count; i++) {
            char record[64];
            snprintf(record, sizeof record, "KEY%07dREC%07d", (i * 37) % count, i);
            memcpy(unit->uflinebuf + 2, record, 20);
            unit->ufcurrent = 0;
            ASSERT_EQ(fileio(unit, FILEIO_WRITE), 0);
        }
        ASSERT_EQ(closeUserFile(unit, nullptr), 0);
    }
};

TEST_F(IndexCommand, BuildsFromThePromptAndReportsErrors)
{
    makeData("S.DAT", 200);
    type("INDEX S.DAT S.IDX 1 10\n");
    EXPECT_TRUE(screenHas("Create Index File successful.")) << screenText();
    EXPECT_TRUE(fileExists(file("s.idx")));
    // SHR is refused; the error takes the error path to the status line.
    mainActionCode = MAIN_COMMAND;
    type("INDEX S.DAT S.IDX 1 10 SHR\n");
    EXPECT_EQ(lastErrorShown, ERR_INDEX_SHARED_BUILD);
    EXPECT_EQ(status(2), "7608");
}

TEST_F(IndexCommand, RunsTheBlocksOfAProcedure)
{
    makeData("P.DAT", 120);
    write("idx.prc", "INDEX\r\nMASFILE=P.DAT\r\nIDXFILE=P1.IDX   ! the first index\r\nKEYSTART=1\r\nKEYLGTH=10\r\n"
                     "CONT\r\nMASFILE=P.DAT\r\nIDXFILE=P2.IDX\r\nKEYSTART=4\r\nKEYLGTH=7\r\nISAM\r\nENDLINK\r\n");
    type("PROC IDX.PRC\n");
    EXPECT_TRUE(fileExists(file("p1.idx")));
    EXPECT_TRUE(fileExists(file("p2.idx")));
    write("bad.prc", "INDEX\r\nMASFILE=P.DAT\r\nNONSENSE=1\r\nENDLINK\r\n");
    mainActionCode = MAIN_COMMAND;
    type("PROC BAD.PRC\n");
    EXPECT_EQ(lastErrorShown, ERR_BAD_STATEMENT_FORM);
}

// The attention key during a build ends INDEX with 7636; a REPLACE leaves
// the old index whole and usable.
TEST_F(IndexCommand, AttentionLeavesTheOldIndexUsable)
{
    makeData("A.DAT", 3000);
    type("INDEX A.DAT A.IDX 1 10\n");
    ASSERT_TRUE(fileExists(file("a.idx")));
    std::string before = readFile(file("a.idx"));
    mainActionCode = MAIN_COMMAND;
    appendKeyToQueue(1);
    keyPendingFlags[1] = 1;
    type("INDEX A.DAT A.IDX 1 10 REPLACE\n");
    EXPECT_EQ(lastErrorShown, ERR_INDEX_INTERRUPTED);
    EXPECT_EQ(readFile(file("a.idx")), before);
    EXPECT_TRUE(namesStartingWith(".", "a.idx.new").empty());
    // Read through the old index: every record once, in key order.
    std::string text = "NAME=A.DAT,KFNAME=A.IDX";
    std::vector<uint8_t> counted(2 + text.size());
    counted[0] = static_cast<uint8_t>(text.size());
    memcpy(counted.data() + 2, text.data(), text.size());
    uint8_t units[] = {25, 26, 31 | 0x40};
    ASSERT_EQ(openUserFile(counted.data(), units, 8), 0);
    ufcb* unit = findUfcb(8);
    std::string previous;
    int count = 0;
    while (fileio(unit, FILEIO_READ_KEY_NEXT) == 0) {
        std::string key(reinterpret_cast<char*>(unit->uflinebuf + 2), 10);
        EXPECT_LT(previous, key);
        previous = key;
        count++;
    }
    EXPECT_EQ(count, 3000);
    closeUserFile(unit, nullptr);
}

// Calls that change files (writes, renames, deletes) counted in a child
// that is killed at the chosen one.
int changeCalls = 0, killAtChange = 0;
void countChanges(int, int64_t, const void*, int64_t)
{
    if (++changeCalls == killAtChange)
        raise(SIGKILL);
}

// Killed at any write, rename or delete of INDEX ... REPLACE, the key file
// stands under its own name, old or new; a new file a killed run left under
// ".new" is removed by the next INDEX of the name.
TEST_F(IndexCommand, AKilledReplaceLeavesTheOldOrTheNewIndex)
{
    makeData("K.DAT", 400);
    type("INDEX K.DAT K.IDX 1 10\n");
    // Each new key file has an identity of its own: the rest is compared.
    auto readIndex = [&](const std::string& name) {
        std::string bytes = readFile(file(name));
        if (bytes.size() >= BTREE_IDENTITY_OFFSET + BTREE_IDENTITY_BYTES)
            bytes.replace(BTREE_IDENTITY_OFFSET, BTREE_IDENTITY_BYTES, BTREE_IDENTITY_BYTES, '\0');
        return bytes;
    };
    std::string before = readIndex("k.idx");
    auto replace = [&](int killAt) {
        pid_t child = fork();
        if (child == 0) {
            changeCalls = 0;
            killAtChange = killAt;
            fileOsChangeHook = countChanges;
            mainActionCode = MAIN_COMMAND;
            type("INDEX K.DAT K.IDX 1 10 REPLACE\n");
            writeFile(file("calls"), std::to_string(changeCalls));
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    };
    writeFile(file("k.before"), readFile(file("k.idx")));
    ASSERT_EQ(replace(0), 0);
    std::string after = readIndex("k.idx");
    int calls = std::stoi(readFile(file("calls")));
    for (int n = calls; n > 0; n--) {
        writeFile(file("k.idx"), readFile(file("k.before")));
        int status = replace(n);
        ASSERT_TRUE(WIFSIGNALED(status)) << n;
        ASSERT_TRUE(fileExists(file("k.idx"))) << "killed at change " << n << " of " << calls;
        std::string now = readIndex("k.idx");
        EXPECT_TRUE(now == before || now == after) << n;
    }
    ASSERT_FALSE(namesStartingWith(".", "k.idx.new").empty());
    mainActionCode = MAIN_COMMAND;
    type("INDEX K.DAT K.IDX 1 10 REPLACE\n");
    EXPECT_EQ(readIndex("k.idx"), after);
    EXPECT_TRUE(namesStartingWith(".", "k.idx.new").empty());
    // Only a leftover of a run that has ended, and of this user's own, goes.
    writeFile(file("k2.idx.new9999999-0123456789abcdef"), "left by a killed run");
    writeFile(file("k2.idx.new1-0123456789abcdef"), "of a run still going");
    symlink("k2.idx.new1-0123456789abcdef", file("k2.idx.new9999998-0123456789abcdef").c_str());
    mainActionCode = MAIN_COMMAND;
    type("INDEX K.DAT K2.IDX 1 10 REPLACE\n");
    EXPECT_TRUE(fileExists(file("k2.idx")));
    EXPECT_EQ(namesStartingWith(".", "k2.idx.new").size(), 2u);
    EXPECT_FALSE(fileExists(file("k2.idx.new9999999-0123456789abcdef")));
}

// Messages on: the window is cleared before the message. With -N nothing is
// shown and the screen moves up one line at the end, except with -M.
TEST_F(IndexCommand, ScreenActionsAroundTheBuild)
{
    makeData("W.DAT", 50);
    auto rowOf = [this](const std::string& text) {
        std::vector<std::string> rows = screen();
        for (size_t r = 0; r < rows.size(); r++)
            if (rows[r].find(text) != std::string::npos)
                return static_cast<int>(r);
        return -1;
    };
    type("PRINT \"MARKER\"\nINDEX W.DAT W1.IDX 1 10\n");
    EXPECT_EQ(rowOf("MARKER"), -1) << screenText();
    EXPECT_NE(rowOf("Create Index File successful."), -1) << screenText();
    int rows[2];
    const char* commands[2] = {"INDEX W.DAT W2.IDX 1 10 -N\n", "INDEX W.DAT W3.IDX 1 10 -N -M\n"};
    for (int i = 0; i < 2; i++) {
        mainActionCode = MAIN_COMMAND;
        type("PRINT NEWPAGE\nPRINT \"MARKER\"\n" + std::string(commands[i]));
        rows[i] = rowOf("MARKER");
        EXPECT_EQ(rowOf("Create Index File"), -1) << screenText();
    }
    EXPECT_NE(rows[1], -1);
    EXPECT_EQ(rows[0], rows[1] - 1) << screenText();
}

} // namespace
