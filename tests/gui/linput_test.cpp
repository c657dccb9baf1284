// Tests of line input on a window of the character grid.
#include <cstring>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/countedtext.h"
#include "gui/fields.h"
#include "gui/keyboard.h"
#include "gui/keyqueue.h"
#include "gui/terminalfixture.h"
#include "link/fieldsconfig.h"

namespace {

enum { KIND_COMMAND_LINE = 0, KIND_LINPUT = 1, KEY_HELP = 25 };

class LineInput : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        terminalKeys.clear();
        keysExhaustedKey = nullptr;
        Clientinputstate = inputstate();
    }
    void TearDown() override
    {
        terminalKeys.clear();
        TerminalTest::TearDown();
    }
    // A counted buffer of the given room holding text, blank-filled.
    static std::vector<uint8_t> buffer(int room, const std::string& text = "")
    {
        std::vector<uint8_t> line(room + 2, ' ');
        setCountedLength(line.data(), room);
        memcpy(countedBytes(line.data()), text.data(), text.size());
        return line;
    }
    static std::string textOf(const std::vector<uint8_t>& line)
    {
        return std::string(reinterpret_cast<const char*>(line.data() + 2), countedLength(line.data()));
    }
    void keys(const std::vector<int32_t>& codes)
    {
        for (int32_t code : codes)
            appendKeyToQueue(code);
    }
};

TEST_F(LineInput, TheFieldIsAtLeastOneRowAndAtMostTheRoom)
{
    window(0, 0, 4, 20);
    struct Case {
        int length, room, field;
    } cases[] = {{5, 100, 20}, {30, 100, 30}, {30, 25, 25}, {80, 100, 80}};
    for (const Case& c : cases) {
        std::vector<uint8_t> line = buffer(c.room);
        keys({'a', 'b', 13});
        EXPECT_EQ(linputWindow(&unit, KIND_LINPUT, c.length, 0, line.data(), 0), c.field) << c.length;
        EXPECT_EQ(textOf(line), "ab" + std::string(c.field - 2, ' '));
        EXPECT_EQ(Clientinputstate.fkey, 0);
    }
    // More than the window's cells: nothing is read.
    std::vector<uint8_t> line = buffer(100);
    EXPECT_EQ(linputWindow(&unit, KIND_LINPUT, 81, 0, line.data(), 0), -1);
}

TEST_F(LineInput, TheWaitRunningOutLeavesTheLineAndTheConditionCode)
{
    window(0, 0, 4, 20);
    unit.ufflagByte = 0x80;
    std::vector<uint8_t> line = buffer(30, "old");
    keys({'x'});
    EXPECT_EQ(linputWindow(&unit, KIND_LINPUT, 20, 0, line.data(), -1), 0);
    EXPECT_EQ(Clientinputstate.fkey, 101);
    EXPECT_EQ(unit.ufflagByte, 0x80 | 101);   // the window's flag bit stays
    EXPECT_EQ(countedLength(line.data()), 30);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.data() + 2), 4), "old ");   // the x was not taken
}

TEST_F(LineInput, TheTextGoesOnBehindTheValueTheFieldStartsWith)
{
    window(0, 0, 3, 10);
    std::vector<uint8_t> line = buffer(30, "hello");
    print(RowCol(2, 0), 5, "hello");
    keys({'!', 8, '?', 13});
    EXPECT_EQ(linputWindow(&unit, KIND_LINPUT, 10, 0, line.data(), 0), 10);
    EXPECT_EQ(textOf(line), "hello?    ");
    EXPECT_EQ(text(2, 0, 7), "hello? ");
}

TEST_F(LineInput, UpAndDownEndOnlyTheOtherKinds)
{
    window(0, 0, 4, 20);
    struct Case {
        int kind;
        int32_t key;
        int exitCode;   // -1: the edit went on to Enter
    } cases[] = {{KIND_LINPUT, 11, -1}, {KIND_LINPUT, 10, -1}, {KIND_COMMAND_LINE, 11, 102},
                 {KIND_COMMAND_LINE, 10, 104}, {KIND_COMMAND_LINE, 18, -1}, {2, 18, 105}};
    for (const Case& c : cases) {
        std::vector<uint8_t> line = buffer(20);
        keys({'a', c.key, 'b', 13});
        linputWindow(&unit, c.kind, 20, 0, line.data(), 0);
        EXPECT_EQ(Clientinputstate.fkey, c.exitCode < 0 ? 0 : c.exitCode) << c.kind << " " << c.key;
        EXPECT_EQ(textOf(line).substr(0, 2), c.exitCode < 0 ? "ab" : "a ") << c.kind << " " << c.key;
        terminalKeys.clear();
    }
}

TEST_F(LineInput, HelpAndAttention)
{
    window(0, 0, 4, 20);
    // The program side does not trap HELP here: LINPUT goes on editing, the
    // command line ends with the help key's exit code.
    std::vector<uint8_t> line = buffer(20);
    keys({'a', KEY_HELP, 'b', 13});
    EXPECT_EQ(linputWindow(&unit, KIND_LINPUT, 20, 0, line.data(), 0), 20);
    EXPECT_EQ(textOf(line).substr(0, 3), "ab ");
    line = buffer(20);
    keys({'a', KEY_HELP});
    EXPECT_EQ(linputWindow(&unit, KIND_COMMAND_LINE, 20, 0, line.data(), 0), 20);
    EXPECT_EQ(Clientinputstate.fkey, 100);
    // Attention ends the input and is reported in the input state; the next
    // input starts with it cleared.
    line = buffer(20);
    keys({'a', KEY_ATTENTION});
    EXPECT_EQ(linputWindow(&unit, KIND_LINPUT, 20, 0, line.data(), 0), 20);
    EXPECT_EQ(Clientinputstate.attention, 1);
    keys({13});
    linputWindow(&unit, KIND_LINPUT, 20, 0, line.data(), 0);
    EXPECT_EQ(Clientinputstate.attention, 0);
}

}  // namespace
