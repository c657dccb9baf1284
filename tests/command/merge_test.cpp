// LIST of a program file ("<" name) and MERGE, which lists a program file's
// lines into a work file and reads them back as typed lines.
#include "session.h"

#include <dirent.h>

#include "core/errors.h"
#include "interp/conditions.h"

namespace {

class Merge : public CommandSession {
protected:
    // Clears lastErrorShown first, so a check after the call cannot pick up an error from an
    // earlier command. A missing final newline is added; the text must not be empty, since back()
    // needs a character.
    void command(const std::string& lines)
    {
        lastErrorShown = 0;
        mainActionCode = MAIN_COMMAND;
        type(lines.back() == '\n' ? lines : lines + "\n");
    }

    // Follows the next links from firstLine until a negative index, so the numbers come in the
    // program's linked order, not by slot. An empty program gives an empty vector.
    std::vector<int32_t> numbers()
    {
        std::vector<int32_t> n;
        for (int16_t i = t.curpcb->firstLine; i >= 0; i = t.curpcb->lineptr[i].next)
            n.push_back(t.curpcb->lineptr[i].lineNumber());
        return n;
    }

    // Files of the folder whose names end with the extension.
    int filesEndingWith(const std::string& extension)
    {
        int count = 0;
        DIR* folder = opendir(dir.path().c_str());
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            // The size test must come first: it keeps the unsigned subtraction from wrapping on
            // short names.
            count += name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
        }
        closedir(folder);
        return count;
    }

    // Leaves the program only on disk, with memory cleared, so lines a test finds later came from
    // the file or its own typing. A failed ASSERT here returns from this helper only; the calling
    // test goes on.
    void saveParts()
    {
        command("10 PRINT \"PART ONE\"\n20 GOSUB 40\n30 STOP\n40 PRINT \"PART TWO\" : RETURN\nSAVE parts\nCLEAR\n");
        ASSERT_EQ(lastErrorShown, 0) << screenText();
        ASSERT_TRUE(numbers().empty());
    }
};

TEST_F(Merge, ListOfAProgramFileLeavesTheCurrentProgramAlone)
{
    saveParts();
    command("100 PRINT \"MINE\"\nLIST <parts >all.txt\nLIST <parts 20 30 >range.txt\nLIST <parts #500 >shifted.txt\n");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    EXPECT_EQ(read("all.txt"), "00010 PRINT \"PART ONE\"\r\n00020 GOSUB 40\r\n00030 STOP\r\n"
                               "00040 PRINT \"PART TWO\": RETURN\r\n");
    EXPECT_EQ(read("range.txt"), "00020 GOSUB 40\r\n00030 STOP\r\n");
    EXPECT_EQ(read("shifted.txt"), "00500 PRINT \"PART ONE\"\r\n00510 GOSUB 530\r\n00520 STOP\r\n"
                                   "00530 PRINT \"PART TWO\": RETURN\r\n");
    EXPECT_EQ(numbers(), (std::vector<int32_t>{100}));
}

TEST_F(Merge, ListOfAProgramFileRefusals)
{
    saveParts();
    write("text.zv", "10 PRINT 1\n");
    const std::pair<const char*, int> cases[] = {
        {"LIST <text.zv", ERR_NOT_DATA_FILE},
        {"LIST <parts <parts", ERR_PROGRAM_NAME},
        {"LIST <parts 20-", ERR_BAD_STATEMENT_FORM},
        {"LIST <", ERR_PROGRAM_NAME},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        command(text);
        EXPECT_EQ(lastErrorShown, error);
    }
    // Kept out of the table because only some error is required here, not a particular code.
    command("LIST <nothere");
    EXPECT_NE(lastErrorShown, 0);
}

TEST_F(Merge, MergeAddsTheLinesAndDeletesItsWorkFile)
{
    saveParts();
    command("5 PRINT \"START\"\n20 PRINT \"KEPT? NO\"\nMERGE parts\n");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    // The file's lines come in by their numbers; its line 20 replaces the current one.
    EXPECT_EQ(numbers(), (std::vector<int32_t>{5, 10, 20, 30, 40}));
    EXPECT_EQ(filesEndingWith(".$$$"), 0);
    command("LIST 20 >line20.txt\nRUN");
    EXPECT_EQ(read("line20.txt"), "00020 GOSUB 40\r\n");
    EXPECT_TRUE(screenHas("PART TWO")) << screenText();
}

TEST_F(Merge, MergeAddAndMergeAtANumber)
{
    saveParts();
    command("10 PRINT \"MINE\"\nMERGE parts ADD\n");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    EXPECT_EQ(numbers(), (std::vector<int32_t>{10, 20, 30, 40, 50}));
    command("MERGE parts -20 -40 1000\n");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    EXPECT_EQ(numbers(), (std::vector<int32_t>{10, 20, 30, 40, 50, 1000, 1010, 1020}));
    command("LIST 1000 >merged.txt");
    EXPECT_EQ(read("merged.txt"), "01000 GOSUB 1020\r\n");
    command("MERGE parts FIRST");
    EXPECT_EQ(lastErrorShown, ERR_BAD_STATEMENT_FORM);
    // Covers both successful merges and the refused one.
    EXPECT_EQ(filesEndingWith(".$$$"), 0);
}

}  // namespace
