// The FORM compiler: compiled records as byte images, refusals, and a FORM
// line entered through the statement driver.
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "linefixture.h"
#include "support/testsupport.h"

namespace {

using Forms = LineFixture;

// The compiled record of text; the record's bytes, or the result when not 0.
static int compileText(const std::string& text, Bytes* record, bool create = true, int capacity = 300)
{
    char buffer[400];
    snprintf(buffer, sizeof(buffer), "%s", text.c_str());
    uint8_t out[300] = {};
    int result = compileForm(buffer, out, capacity, create);
    if (result == 0)
        record->assign(out, out + 1 + out[0]);
    return result;
}

// A record without variables: length, 0, 0x5E, 0x40, the items.
static Bytes plain(Bytes items)
{
    Bytes out = {static_cast<int>(items.size() + 3), 0, 0x5E, 0x40};
    out.insert(out.end(), items.begin(), items.end());
    return out;
}

TEST_F(Forms, Records)
{
    const struct {
        const char* text;
        Bytes record;
    } cases[] = {
        {"FORM POS 10, C 5, N 8.2", plain({0x81, 10, 0x49, 5, 0, 0x51, 8, 2, 0})},
        {"form pos 10,c 5,n 8.2", plain({0x81, 10, 0x49, 5, 0, 0x51, 8, 2, 0})},
        {"FORM 3*C 5", plain({0x89, 3, 5, 0, 0})},
        {"FORM 300*C 5", plain({0xC9, 0x2C, 0x01, 5, 0, 0})},
        {"FORM POS 300, X 2, SKIP 1, C", plain({0xC1, 0x2C, 0x01, 0x82, 2, 0x83, 1, 0x49, 0, 0, 0})},
        {"FORM PIC(ZZ#.##)", plain({0x46, 6, 2, 'Z', 'Z', '#', '.', '#', '#', 0})},
        {"FORM PIC(#.##^^^^)", plain({0x46, 0x88, 0x12, '#', '.', '#', '#', '^', '^', '^', '^', 0})},
        {"FORM \"Total: \", N 5", plain({0x47, 7, 'T', 'o', 't', 'a', 'l', ':', ' ', 0x51, 5, 0, 0})},
        {"FORM B 4, BH 2, PD 5.2, G 10, DT 4, D, L, S, V 3, CR 2", plain({0x55, 4, 0, 0x57, 2, 0, 0x53, 5, 2, 0x52, 10, 0,
                                                                          0x5C, 4, 0x59, 0x58, 0x5A, 0x48, 3, 0, 0x4B, 2, 0, 0})},
        {"FORM 2*(C 5, N 3)", plain({0x84, 2, 0x49, 5, 0, 0x51, 3, 0, 0x45, 0})},
        {"FORM X 5", plain({0x82, 5, 0x5F, 0})},
        {"FORM C 32767", plain({0x49, 0xFF, 0x7F, 0})},
    };
    for (const auto& c : cases) {
        Bytes record;
        ASSERT_EQ(compileText(c.text, &record), 0) << c.text;
        EXPECT_EQ(record, c.record) << c.text;
    }
}

TEST_F(Forms, VariableWidthsAndCounts)
{
    Bytes record;
    ASSERT_EQ(compileText("FORM C W, N*C 3", &record), 0);
    // Two variables (W and N, created), 0, then C with width -1 and C counted by a variable.
    EXPECT_EQ(record, (Bytes{15, 2, 0x00, 0x01, 0x01, 0x01, 0x00, 0x5E, 0x40, 0x49, 0xFF, 0xFF, 0x09, 3, 0, 0}));
    // At run time a name that does not exist is an error.
    restart();
    EXPECT_EQ(compileText("FORM C W", &record, false), ERR_BAD_FORM_NUMBER);
}

TEST_F(Forms, Refusals)
{
    const struct {
        const char* text;
        int result;   // a positive error, or -1 for "a negative offset"
    } cases[] = {
        {"FORM B 5", -1}, {"FORM GF 10.2", -1}, {"FORM DT 5", -1}, {"FORM C 5 N 3", -1}, {"FORM BAD 3", -1},
        {"FORM (C 5, (N 3))", -1}, {"FORM C 5)", -1}, {"FORM N 127", -1}, {"FORM PIC(#^^)", -1}, {"POS 10", -1},
        {"FORM (C 5, N 3", ERR_UNBALANCED_PARENTHESES},
        // Numbers above 32767 are refused instead of wrapping.
        {"FORM C 32768", ERR_BAD_FORM_NUMBER}, {"FORM POS 40000", ERR_BAD_FORM_NUMBER}, {"FORM 99999*C 1", ERR_BAD_FORM_NUMBER},
        {"FORM C 5, N 3: PRINT", ERR_MUST_STAND_ALONE},
    };
    for (const auto& c : cases) {
        Bytes record;
        int result = compileText(c.text, &record);
        if (c.result < 0)
            EXPECT_LT(result, 0) << c.text;
        else
            EXPECT_EQ(result, c.result) << c.text;
    }
    Bytes record;
    EXPECT_EQ(compileText("FORM C 5, N 3", &record, true, 10), ERR_EXPRESSION_TOO_COMPLEX);
}

TEST_F(Forms, FormLine)
{
    ASSERT_EQ(enter("10 FORM POS 10, C 5, N 8.2 ! layout"), 0);
    EXPECT_EQ(code(10), (Bytes{0x00, 0x5E, 0x40, 0x81, 10, 0x49, 5, 0, 0x51, 8, 2, 0}));
    EXPECT_EQ(list(10), "00010 FORM POS 10, C 5, N 8.2 ! layout\r\n");
    EXPECT_EQ(enter("20 FORM C 5, BAD"), ERR_BAD_STATEMENT_FORM);
    EXPECT_EQ(enter("20 FORM C 99999"), ERR_BAD_FORM_NUMBER);
    EXPECT_EQ(lineEntry(20), nullptr);
}

// The rows of the FORM topic of the command help file's source: a row
// begins at the left margin and goes on over the indented lines below it;
// rows without "e.g." are the topic's prose.
static std::vector<std::string> formTopicRows()
{
    std::vector<std::string> rows;
    bool inForm = false;
    for (const std::string& line : splitLines(readFile(std::string(ZV_SOURCE_DIR) + "/screen/qkcmd.txt"))) {
        if (line.rfind(".TOPIC ", 0) == 0)
            inForm = line == ".TOPIC FORM";
        else if (!inForm || line.empty() || line[0] == '.')
            continue;
        else if (line[0] != ' ')
            rows.push_back(line);
        else if (!rows.empty())
            rows.back() += " " + line.substr(line.find_first_not_of(' '));
    }
    std::erase_if(rows, [](const std::string& row) { return row.find("e.g. ") == std::string::npos; });
    return rows;
}

// Every item word the FORM compiler takes has its row in the FORM topic: the
// word in the row's head, a meaning, and an example that compiles to an item
// of that word's code. The group's closing ")" shares the row of its "(".
TEST_F(Forms, EveryItemWordHasItsRowInTheHelp)
{
    const std::vector<std::string> rows = formTopicRows();
    ASSERT_GT(rows.size(), 20u);
    int groupCode = -1;
    for (int k = 0; k < formItemTableSize; k++)
        if (strcmp(formItemTable[k].word, "(") == 0)
            groupCode = formItemTable[k].code;
    ASSERT_NE(groupCode, -1);
    for (int k = 0; k < formItemTableSize; k++) {
        std::string word = formItemTable[k].word;
        word.erase(word.find_last_not_of(' ') + 1);
        const int code = word == ")" ? groupCode : formItemTable[k].code;
        bool named = false;
        for (const std::string& row : rows) {
            const std::string head = row.substr(0, row.find(' '));
            const size_t example = row.find("e.g. ");
            if (head.find(word) == std::string::npos || row.find_first_not_of(' ', head.size()) >= example)
                continue;
            Bytes record;
            restart();
            if (compileText("FORM " + row.substr(example + 5), &record) == 0 && record.size() > 4
                && (record[4] & 0x3F) == code) {
                named = true;
                break;
            }
        }
        EXPECT_TRUE(named) << "FORM item \"" << word << "\" has no row with a meaning and an example in HELP FORM";
    }
}

}  // namespace
