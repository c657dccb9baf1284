// Tests of line input on a window of the character grid.
#include <cstring>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/countedtext.h"
#include "gui/windows/fieldedit.h"
#include "gui/dispatcher/fields.h"
#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/screenaction.h"
#include "gui/terminalfixture.h"
#include "link/fieldsconfig.h"

namespace {

enum { KIND_COMMAND_LINE = 0, KIND_LINPUT = 1 };
enum : int32_t {
    DEL = 4, END = 5, BS = 8, TAB = 9, DOWN = 10, UP = 11, RIGHT = 12, ENTER = 13, LEFT = 14, INS = 17, FIELD_PLUS = 21,
    HOME = 23, UNDO = 26, SHIFT_END = 0x7800, SHIFT_RIGHT = 0xA100, F7 = 0x0700,
};

class LineInput : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        terminalKeys.clear();
        keysExhaustedKey = nullptr;
        Clientinputstate = inputstate();
        Clientfieldsconfig.insertMode = 0;
        Clientfieldsconfig.dataHilite = 2;   // with INSERT not set: insert
        resetInsertStates();
    }
    void TearDown() override
    {
        terminalKeys.clear();
        resetInsertStates();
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

// LINPUT K$ (K$*10) behind a prompt on the last row: every typed character
// that fits the variable reaches it, wherever the prompt ends; more stops at
// the variable's length.
TEST_F(LineInput, BehindAPromptTheVariablesWholeLengthIsTyped)
{
    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {{"100001", "100001    "}, {"123456789012", "1234567890"}};
    for (const Case& c : cases) {
        window(0, 0, 4, 40);
        print(RowCol(3, 0), 21, "New customer number: ");
        UnitSpan span(&unit);
        unit.ufoutpos = span.endIndex - span.width + 21;
        std::vector<uint8_t> line = buffer(10);
        for (const char* k = c.typed; *k; k++)
            keys({*k});
        keys({ENTER});
        EXPECT_EQ(linputWindow(&unit, KIND_LINPUT, 10, 0, line.data(), 0), 10) << c.typed;
        EXPECT_EQ(textOf(line), c.kept) << c.typed;
        EXPECT_EQ(text(3, 0, 31), std::string("New customer number: ") + c.kept) << c.typed;
    }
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

// The prompt's line: the cursor moves inside the text, characters go in at
// it, Backspace and Delete take them out there.
TEST_F(LineInput, EditingInsideTheText)
{
    window(0, 0, 4, 20);
    struct Case {
        const char* start;   // the text the field starts with
        int cursor;          // where the edit starts
        std::vector<int32_t> keys;
        const char* result;
    } cases[] = {
        {"", 0, {'a', 'b', 'c', LEFT, LEFT, 'X', ENTER}, "aXbc"},
        {"abc", 3, {HOME, DEL, ENTER}, "bc"},
        {"abc", 3, {LEFT, BS, ENTER}, "ac"},
        {"abc", 3, {HOME, END, 'd', ENTER}, "abcd"},
        // Left at the start goes to the end; Right at the end to the start.
        {"abc", 0, {LEFT, 'd', ENTER}, "abcd"},
        {"abc", 3, {RIGHT, 'X', ENTER}, "Xabc"},
        {"abcdefghij", 0, {TAB, 'X', ENTER}, "abcdefgXhij"},
        // The edit starts at the cursor given, behind blanks when past the text.
        {"hello", 2, {'X', ENTER}, "heXllo"},
        {"ab", 4, {'X', ENTER}, "ab  X"},
        // Undo brings back the text and cursor the edit started with.
        {"old", 3, {'x', HOME, 'y', UNDO, 'z', ENTER}, "oldz"},
        // A marked range is replaced by what is typed, or deleted.
        {"abcdef", 0, {SHIFT_RIGHT, SHIFT_RIGHT, 'X', ENTER}, "Xcdef"},
        {"abc  ", 0, {SHIFT_END, DEL, 'Z', ENTER}, "Z"},
        // Field plus cuts the text at the cursor and ends the input.
        {"abcdef", 6, {LEFT, LEFT, FIELD_PLUS}, "abcd"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> line = buffer(40, c.start);
        keys(c.keys);
        EXPECT_EQ(linputWindow(&unit, KIND_COMMAND_LINE, 20, c.cursor, line.data(), 0), 20) << c.start;
        std::string result = textOf(line);
        result.erase(result.find_last_not_of(' ') + 1);
        EXPECT_EQ(result, c.result) << c.start;
        EXPECT_EQ(Clientinputstate.fkey, 0) << c.start;
        std::string shown = text(3, 0, 20);
        EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), c.result) << c.start;
        terminalKeys.clear();
    }
}

TEST_F(LineInput, TheInsertKeyChoosesOverwritingForLaterLinesToo)
{
    window(0, 0, 4, 20);
    std::vector<uint8_t> line = buffer(40, "abc");
    keys({HOME, INS, 'X', 'Y', ENTER});
    linputWindow(&unit, KIND_COMMAND_LINE, 20, 3, line.data(), 0);
    EXPECT_EQ(textOf(line).substr(0, 4), "XYc ");
    line = buffer(40, "abc");
    keys({HOME, 'Z', INS, 'W', ENTER});
    linputWindow(&unit, KIND_COMMAND_LINE, 20, 3, line.data(), 0);
    EXPECT_EQ(textOf(line).substr(0, 5), "ZWbc ");
}

TEST_F(LineInput, AFunctionKeyLeavesTheCaretWhereTheCursorIs)
{
    window(0, 0, 4, 20);
    std::vector<uint8_t> line = buffer(40, "abc");
    keys({LEFT, LEFT, F7});
    linputWindow(&unit, KIND_COMMAND_LINE, 20, 3, line.data(), 0);
    EXPECT_EQ(Clientinputstate.fkey, 7);
    EXPECT_EQ(unit.ufcursor.row, 3);
    EXPECT_EQ(unit.ufcursor.column, 1);
}

// Typing at the end of the field scrolls the window up and the field grows
// by a row; Up and Down move between its rows, and leave the command line
// only from its first and last rows.
TEST_F(LineInput, TheFieldGrowsUpwardAndTheArrowsMoveBetweenItsRows)
{
    window(0, 0, 4, 10);
    print(RowCol(2, 0), 5, "above");
    std::vector<uint8_t> line = buffer(25);
    keys({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', UP, 'X', DOWN, 'Y', UP, UP});
    EXPECT_EQ(linputWindow(&unit, KIND_COMMAND_LINE, 10, 0, line.data(), 0), 20);
    EXPECT_EQ(Clientinputstate.fkey, 102);
    EXPECT_EQ(textOf(line), "abXcdefghijklY      ");
    EXPECT_EQ(text(1, 0, 5), "above");   // scrolled up with the window
    EXPECT_EQ(text(2, 0, 10), "abXcdefghi");
    EXPECT_EQ(text(3, 0, 10), "jklY      ");
    // At the room the field grows no more: the keys beyond it ring the bell.
    line = buffer(12);
    keys({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', ENTER});
    EXPECT_EQ(linputWindow(&unit, KIND_COMMAND_LINE, 10, 0, line.data(), 0), 12);
    EXPECT_EQ(textOf(line), "abcdefghijkl");
}

}  // namespace
