// Tests of the field editor on a field of the character grid (no native
// control): every editing key, masks, marking and the clipboard, undo, the
// SELECT form, and the field help texts.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "gui/toolkit/clipboard.h"
#include "gui/windows/fieldedit.h"
#include "gui/windows/fieldhelp.h"
#include "gui/models/fieldspec.h"
#include "gui/windows/keyboard.h"
#include "gui/controls/nativecontrol.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/screencontrol.h"
#include "gui/terminalfixture.h"
#include "link/fieldsconfig.h"
#include "screen/controltypes.h"

namespace {

enum : int32_t {
    PGUP = 2, COPY = 3, DEL = 4, END = 5, PGDN = 6, BTAB = 7, BS = 8, TAB = 9, DOWN = 10, UP = 11, RIGHT = 12,
    ENTER = 13, LEFT = 14, FMINUS = 15, INS = 17, CTRL_R = 18, CTRL_T = 20, FPLUS = 21, PASTE = 22, HOME = 23,
    CUT = 24, HELP = 25, UNDO = 26, CTRL_RIGHT = 0x7500, CTRL_LEFT = 0x7600, SHIFT_HOME = 0x7700,
    SHIFT_END = 0x7800, WHEEL_UP = 0x7C00, WHEEL_DOWN = 0x7D00, SHIFT_LEFT = 0xA000, SHIFT_RIGHT = 0xA100,
    CLICK = 0xB000, DOUBLE_CLICK = 0xB100, F5 = 0x0500, ESC = 0x6300,
};

class FieldEditor : public FieldInputTest {
protected:
    // A field of datalen positions at row 5, column 10 holding text.
    void field(const std::string& text, int datalen, uint32_t flags = 0, char letter = 'C',
               const char* mask = nullptr)
    {
        if (block.fieldData)
            block.fieldData->destroy();
        resetInsertStates();
        block = cfld();
        block.row = 5;
        block.column = 10;
        block.width = block.datalen = block.stringCapacity = datalen;
        block.fieldFlags = flags;
        block.formatLetter = letter;
        if (mask)
            block.mask = ZV_STRDUP(mask);
        uint8_t* data = ScreenControl::allocateFieldData(datalen);
        memcpy(data + 2, text.data(), text.size());
        setCountedLength(data, static_cast<int>(text.size()));
        block.fieldData = new LinkedScreenControl(nullptr, 0, 5, 10, datalen, 1, datalen, datalen, 0, CONTROL_PLAIN,
                                                  data, true, ALIGN_LEFT, -1, false);
        block.fieldData->showControl(&unit);
        block.fieldData->showFieldData(&unit);
    }
    // Edits from cursor with the keys queued; without an ending key the
    // edit ends with the wait running out (101).
    int edit(const std::vector<int32_t>& keys, int cursor)
    {
        for (int32_t key : keys)
            appendKeyToQueue(key);
        int exitCode = -1;
        EXPECT_EQ(prepareAndEditField(&unit, &block, cursor, nullptr, -1, nullptr, false, false, &exitCode), 0);
        terminalKeys.clear();
        return exitCode;
    }
    std::string data() const
    {
        return std::string(reinterpret_cast<const char*>(block.fieldData->dataBytes()),
                           block.fieldData->dataLength());
    }
    std::string shown() { return text(5, 10, block.datalen); }

    cfld block;
};

TEST_F(FieldEditor, EveryEditingKey)
{
    struct Case {
        const char* start;
        int datalen;
        int cursor;
        uint32_t flags;
        std::vector<int32_t> keys;
        const char* result;
        int exitCode;
        int fkey;
        int finalCursor;
    } cases[] = {
        // Ends: the code and the FKEY it sets.
        {"ABC", 10, 1, 0, {ENTER}, "ABC", 0, 0, 1},
        {"ABC", 10, 1, 0, {ESC}, "ABC", 99, 99, 1},
        {"ABC", 10, 1, 0, {PGUP}, "ABC", 90, 90, 1},
        {"ABC", 10, 1, 0, {PGDN}, "ABC", 91, 91, 1},
        {"ABC", 10, 1, 0, {UP}, "ABC", 102, 102, 1},
        {"ABC", 10, 1, 0, {DOWN}, "ABC", 104, 104, 1},
        {"ABC", 10, 1, 0, {CTRL_R}, "ABC", 105, 105, 1},
        {"ABC", 10, 1, 0, {CTRL_T}, "ABC", 106, 106, 1},
        {"ABC", 10, 1, 0, {CTRL_RIGHT}, "ABC", 117, 117, 1},
        {"ABC", 10, 1, 0, {CTRL_LEFT}, "ABC", 118, 118, 1},
        {"ABC", 10, 1, 0, {TAB}, "ABC", 110, 110, 1},
        {"ABC", 10, 1, 0, {BTAB}, "ABC", 111, 111, 1},
        {"ABC", 10, 1, 0, {WHEEL_UP}, "ABC", 124, 124, 1},
        {"ABC", 10, 1, 0, {WHEEL_DOWN}, "ABC", 125, 125, 1},
        {"ABC", 10, 1, 0, {CLICK}, "ABC", 200, 200, 1},
        {"ABC", 10, 1, 0, {DOUBLE_CLICK}, "ABC", 201, 0, 1},
        {"ABC", 10, 1, FIELD_EXIT, {DOUBLE_CLICK}, "ABC", 201, 201, 1},
        {"ABC", 10, 1, 0, {F5}, "ABC", 5, 5, 1},
        {"ABC", 10, 1, 0, {HELP}, "ABC", 100, 100, 1},   // no help text
        {"ABC", 10, 1, 0, {}, "ABC", 101, 101, 1},       // the wait runs out
        // Movement inside the text, and at its ends.
        {"ABC", 10, 3, 0, {RIGHT}, "ABC", 116, 116, 3},
        {"ABC", 10, 0, 0, {LEFT}, "ABC", 103, 103, 0},
        {"ABC", 10, 1, 0, {LEFT, 'x', ENTER}, "xABC", 0, 0, 1},
        {"ABC", 10, 1, 0, {RIGHT, RIGHT, 'x', ENTER}, "ABCx", 0, 0, 4},
        {"ABC", 10, 2, 0, {HOME, 'x', ENTER}, "xABC", 0, 0, 1},
        {"ABC", 10, 0, 0, {HOME}, "ABC", 112, 112, 0},
        {"ABC", 10, 0, 0, {END, 'x', ENTER}, "ABCx", 0, 0, 4},
        {"ABC", 10, 3, 0, {END}, "ABC", 113, 113, 3},
        {"ABC", 10, 1, FIELD_HOME_END_EXIT, {HOME}, "ABC", 122, 0, 1},
        {"ABC", 10, 1, FIELD_HOME_END_EXIT, {END}, "ABC", 123, 0, 1},
        // Backspace and Delete.
        {"ABC", 10, 0, 0, {BS, ENTER}, "ABC", 0, 0, 0},
        {"ABC", 10, 2, 0, {BS, ENTER}, "AC", 0, 0, 1},
        {"ABC", 10, 1, 0, {DEL, ENTER}, "AC", 0, 0, 1},
        // Insert and overwrite.
        {"ABC", 10, 1, 0, {'x', ENTER}, "AxBC", 0, 0, 2},
        {"ABC", 10, 1, 0, {INS, 'x', ENTER}, "AxC", 0, 0, 2},
        // Field plus and minus cut the text at the cursor.
        {"ABCDEF", 10, 2, 0, {FPLUS}, "AB", 104, 114, 2},
        {"ABCDEF", 10, 2, 0, {FMINUS}, "AB", 104, 115, 2},
        {"ABCDEF", 10, 2, FIELD_CHANGE_EXIT, {FPLUS}, "AB", 0, 114, 2},
        // A full field takes no more (the bell); an ADVANCE field ends.
        {"ABCDE", 5, 5, 0, {'x', ENTER}, "ABCDE", 0, 0, 5},
        {"ABCD", 5, 4, FIELD_ADVANCE, {'x'}, "ABCDx", 107, 107, 5},
        {"ABCD", 5, 4, FIELD_ADVANCE | FIELD_CHANGE_EXIT, {'x'}, "ABCDx", 0, 107, 5},
        // Control characters are not typed; upper- and lower-case flags.
        {"", 10, 0, 0, {0x1F, 'a', ENTER}, "a", 0, 0, 1},
        {"", 10, 0, FIELD_UPPER_CASE, {'a', 'b', ENTER}, "AB", 0, 0, 2},
        {"", 10, 0, FIELD_LOWER_CASE, {'A', 'B', ENTER}, "ab", 0, 0, 2},
        // Marking: typing replaces the mark, Delete removes it.
        {"ABCDEF", 10, 0, 0, {SHIFT_RIGHT, SHIFT_RIGHT, 'x', ENTER}, "xCDEF", 0, 0, 1},
        {"ABCDEF", 10, 6, 0, {SHIFT_LEFT, SHIFT_LEFT, DEL, ENTER}, "ABCD", 0, 0, 4},
        {"AB CD   ", 10, 0, 0, {SHIFT_END, BS, ENTER}, "   ", 0, 0, 0},
        {"ABCDEF", 10, 3, 0, {SHIFT_HOME, 'z', ENTER}, "zDEF", 0, 0, 1},
        // Undo brings back the text and the cursor the edit began with.
        {"ABC", 10, 1, 0, {'x', DEL, END, 'y', UNDO, ENTER}, "ABC", 0, 0, 1},
    };
    for (const Case& c : cases) {
        field(c.start, c.datalen, c.flags);
        int exitCode = edit(c.keys, c.cursor);
        std::string label = std::string(c.start) + " case ending " + std::to_string(c.exitCode);
        EXPECT_EQ(exitCode, c.exitCode) << label;
        EXPECT_EQ(Clientinputstate.fkey, c.fkey) << label;
        EXPECT_EQ(data(), c.result) << label;
        EXPECT_EQ(block.cursorPos, c.finalCursor) << label;
        std::string want = c.result;
        want.resize(block.datalen, ' ');
        EXPECT_EQ(shown(), want) << label;
    }
}

TEST_F(FieldEditor, RightAtTheEndMovesDownWithOption37AndAroundInAMultiLineField)
{
    field("ABC", 10);
    Clientfieldsconfig.rightArrowDown = 1;
    EXPECT_EQ(edit({RIGHT}, 3), 104);
    field("ABC", 10, FIELD_MULTI_LINE);
    EXPECT_EQ(edit({RIGHT, 'x', ENTER}, 3), 0);
    EXPECT_EQ(data(), "xABC");
}

TEST_F(FieldEditor, FieldMinusNegatesTheNextNumber)
{
    field("12", 6, 0, 'N');
    EXPECT_EQ(edit({FMINUS}, 2), 104);
    EXPECT_TRUE(block.negateNumber);
    EXPECT_EQ(edit({ENTER}, 2), 0);
    EXPECT_FALSE(block.negateNumber);   // cleared when an edit of the field starts
}

TEST_F(FieldEditor, AMaskWalksOverItsLiteralsAndRefusesWrongCharacters)
{
    // FMT(999-99): the digits go round the "-" without it being typed.
    field("", 6, 0, 'F', "999-99");
    EXPECT_EQ(edit({'1', '2', '3', '4', '5', ENTER}, 0), 0);
    EXPECT_EQ(data(), "123-45");
    EXPECT_EQ(shown(), "123-45");
    // A letter on a digit position rings the bell and changes nothing.
    bellsHeard = 0;
    EXPECT_EQ(edit({'a', ENTER}, 0), 0);
    EXPECT_EQ(data(), "123-45");
    EXPECT_EQ(bellsHeard, 1);
    // Backspace on the first digit after the "-" steps back over it.
    EXPECT_EQ(edit({BS, '9', ENTER}, 4), 0);
    EXPECT_EQ(data(), "129-45");
    // FMT(Y): n is stored as N, x rings the bell.
    field("", 1, 0, 'F', "Y");
    bellsHeard = 0;
    EXPECT_EQ(edit({'x', 'n', ENTER}, 0), 0);
    EXPECT_EQ(data(), "N");
    EXPECT_EQ(bellsHeard, 1);
    // A masked field overwrites even with INSERT ON, and Delete blanks.
    field("12-34", 5, 0, 'F', "99-99");
    EXPECT_EQ(edit({'7', DEL, ENTER}, 0), 0);
    EXPECT_EQ(data(), "7 -34");
}

TEST_F(FieldEditor, ValidateFieldCharByMaskCharacter)
{
    field("", 1);
    struct Case {
        const char* mask;
        int ch;
        int result;
    } cases[] = {
        {"9", '5', '5'}, {"9", ' ', ' '}, {"9", 'a', -1}, {"A", 'b', 'B'}, {"A", '1', -1}, {"G", '1', '1'},
        {"G", 'g', 'G'}, {"G", '-', -1}, {"X", 'q', 'Q'}, {"X", '%', '%'}, {"Y", 'y', 'Y'}, {"Y", 'q', -1},
        {"a", 'b', 'b'}, {"a", 'B', 'B'}, {"a", '1', -1}, {"g", '1', '1'}, {"y", 'n', 'n'}, {"y", 'x', -1},
        {"#9", '3', '3'}, {"#9", 'x', -1}, {"#", '3', -1},   // "#" is decided by the next position
    };
    block.formatLetter = 'F';
    for (const Case& c : cases) {
        block.datalen = static_cast<int32_t>(strlen(c.mask));
        EXPECT_EQ(validateFieldChar(&unit, &block, c.mask, 0, c.ch), c.result) << c.mask << " " << char(c.ch);
    }
    // A picture's "#" takes a digit or a blank.
    block.formatLetter = 'P';
    block.datalen = 7;
    EXPECT_EQ(validateFieldChar(&unit, &block, "####.##", 0, '4'), '4');
    EXPECT_EQ(validateFieldChar(&unit, &block, "####.##", 0, ' '), ' ');
    EXPECT_EQ(validateFieldChar(&unit, &block, "####.##", 5, 'x'), -1);
}

// The clipboard needs the toolkit.
class WxFieldEditor : public FieldEditor {};

TEST_F(WxFieldEditor, TheClipboardCopiesCutsAndPastes)
{
    field("HELLO WORLD", 20);
    EXPECT_EQ(edit({SHIFT_RIGHT, SHIFT_RIGHT, SHIFT_RIGHT, SHIFT_RIGHT, SHIFT_RIGHT, COPY, END, PASTE, ENTER}, 0), 0);
    EXPECT_EQ(data(), "HELLO WORLDHELLO");
    field("HELLO WORLD", 20);
    EXPECT_EQ(edit({SHIFT_END, CUT, ENTER}, 6), 0);
    EXPECT_EQ(data(), "HELLO ");
    char back[32];
    EXPECT_EQ(readClipboardText(back, sizeof back, true), 5);
    EXPECT_EQ(std::string(back, 5), "WORLD");
    // A tab pastes seven blanks.
    ASSERT_TRUE(writeClipboardText("a\tb", 3));
    field("", 20);
    EXPECT_EQ(edit({PASTE, ENTER}, 0), 0);
    EXPECT_EQ(data(), "a       b");
}

TEST_F(WxFieldEditor, SeveralClipboardLinesFillOneFieldEach)
{
    ASSERT_TRUE(writeClipboardText("one\r\ntwo\nthree\n", 15));
    EXPECT_EQ(clipboardLineKind(), 2);
    field("", 8);
    EXPECT_EQ(edit({PASTE}, 0), 132);   // a field of one line hands the lines to the FIELDS loop
    std::vector<cfld> blocks(3);
    for (int i = 0; i < 3; i++) {
        blocks[i].row = i;
        blocks[i].width = blocks[i].datalen = 8;
        blocks[i].formatLetter = 'C';
        uint8_t* data = ScreenControl::allocateFieldData(8);
        memcpy(data + 2, "old", 3);
        setCountedLength(data, 3);
        blocks[i].fieldData = new LinkedScreenControl(nullptr, 0, i, 0, 8, 1, 8, 8, 0, CONTROL_PLAIN, data, true,
                                                      ALIGN_LEFT, -1, false);
        blocks[i].fieldData->showControl(&unit);
    }
    pasteIntoFields(&unit, blocks.data(), 0, 3);
    const char* expected[] = {"one", "two", "three"};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(blocks[i].fieldData->dataBytes()),
                              blocks[i].fieldData->dataLength()),
                  expected[i]);
        EXPECT_EQ(text(i, 0, 5), std::string(expected[i]) + std::string(5 - strlen(expected[i]), ' '));
    }
    ASSERT_TRUE(writeClipboardText("only", 4));
    EXPECT_EQ(clipboardLineKind(), 1);
}

TEST_F(FieldEditor, DataHiliteMarksTheTextSoThatTypingReplacesIt)
{
    Clientfieldsconfig.dataHilite = 2;
    field("OLD  ", 8);
    appendKeyToQueue('n');
    appendKeyToQueue(ENTER);
    int exitCode = -1;
    EXPECT_EQ(prepareAndEditField(&unit, &block, -1, nullptr, -1, nullptr, true, false, &exitCode), 0);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(data(), "n  ");
}

TEST_F(FieldEditor, UnderSelectALetterEndsTheEditAndTheArrowsFindNeighbours)
{
    Clientinputstate.inputKind = 1;
    struct Case {
        int32_t key;
        int exitCode;
    } cases[] = {{'k', 256 + 'k'}, {UP, 105}, {DOWN, 106}, {LEFT, 108}, {RIGHT, 109}, {CTRL_LEFT, 108},
                 {CTRL_RIGHT, 109}, {END, 113}, {SHIFT_RIGHT, 0xA1}};
    for (const Case& c : cases) {
        field("Apples", 8);
        EXPECT_EQ(edit({' ', c.key}, 3), c.exitCode) << c.key;
        EXPECT_EQ(data(), "Apples") << c.key;   // the blank was ignored, nothing typed
        EXPECT_EQ(block.cursorPos, 0) << c.key;
    }
}

TEST_F(FieldEditor, ALabelFieldTranslatesEveryKey)
{
    struct Case {
        int32_t key;
        int answer;
        int32_t code;
    } cases[] = {{ENTER, 0, 0}, {ESC, 0, 0}, {-1, 0, 0}, {END, 2, 113}, {BTAB, 2, 111}, {BS, 2, 103},
                 {LEFT, 2, 103}, {TAB, 2, 110}, {DOWN, 2, 104}, {FPLUS, 2, 104}, {UP, 2, 102}, {RIGHT, 2, 116},
                 {CTRL_R, 2, 105}, {CTRL_T, 2, 106}, {HOME, 2, 112}, {CTRL_RIGHT, 2, 117}, {CTRL_LEFT, 2, 118},
                 {WHEEL_UP, 2, 124}, {WHEEL_DOWN, 2, 125}, {CLICK, 2, 200}, {DOUBLE_CLICK, 2, 201},
                 {F5, 2, 5}, {'a', 1, 0}};
    for (const Case& c : cases) {
        int32_t code = 0;
        EXPECT_EQ(labelKeyCode(c.key, &code), c.answer) << c.key;
        if (c.answer == 2) {
            EXPECT_EQ(code, c.code) << c.key;
        }
    }
    field("Name:", 5, FIELD_LABEL);
    EXPECT_EQ(edit({'a', ENTER, TAB}, 0), 110);
    EXPECT_EQ(data(), "Name:");
}

// ---- field help ------------------------------------------------------------------------

TEST(FieldHelp, TheHelpStringsPointEachFieldAtItsEntry)
{
    const char* strings = "X1R'help'&2;";
    HelpStringElement element{strings, static_cast<int32_t>(strlen(strings))};
    const char* texts[4];
    EXPECT_EQ(parseFieldHelp(4, &element, 1, texts), 0);
    EXPECT_EQ(texts[0], nullptr);
    EXPECT_EQ(texts[1], strings + 1);
    EXPECT_EQ(texts[2], strings + 1);
    EXPECT_EQ(texts[3], nullptr);
    // Each element goes on with the next field; an empty one passes one over.
    HelpStringElement elements[] = {{"2A<'a'", 6}, {"", 0}, {"3B>\"c\"", 6}};
    EXPECT_EQ(parseFieldHelp(3, elements, 3, texts), 0);
    EXPECT_EQ(texts[0], elements[0].text);
    EXPECT_EQ(texts[1], nullptr);
    EXPECT_EQ(texts[2], elements[2].text);
    struct Case {
        const char* strings;
        int error;
    } cases[] = {{"&1;", ERR_HELP_REFERENCE}, {"X&3;", ERR_HELP_REFERENCE}, {"X&1", ERR_HELP_REFERENCE},
                 {"&0;", ERR_HELP_REFERENCE}, {"4R'help'", ERR_HELP_LEVEL}, {"1", ERR_HELP_ENDS},
                 {"1R'help", ERR_HELP_DELIMITER}, {"1Rahelpa", ERR_HELP_DELIMITER}, {"15'x'", 0}};
    for (const Case& c : cases) {
        HelpStringElement one{c.strings, static_cast<int32_t>(strlen(c.strings))};
        EXPECT_EQ(parseFieldHelp(2, &one, 1, texts), c.error) << c.strings;
    }
}

TEST(FieldHelp, TheTextIsCutIntoLines)
{
    FieldHelpText help;
    EXPECT_EQ(readFieldHelp("1'Line one\\nLine two'", false, &help), 0);
    EXPECT_EQ(help.place, 'R');
    EXPECT_EQ(help.lines, 2);
    EXPECT_EQ(help.width, 8);
    EXPECT_EQ(std::string(help.text), "Line one\nLine two");
    EXPECT_EQ(readFieldHelp("2A<'Enter the name'", false, &help), 0);
    EXPECT_EQ(help.place, 'A');
    EXPECT_EQ(help.align, '<');
    EXPECT_EQ(help.lines, 1);
    EXPECT_EQ(help.width, 14);
    EXPECT_EQ(readFieldHelp("112/x/", false, &help), 0);
    EXPECT_EQ(help.window, 12);
    EXPECT_EQ(std::string(help.text), "x");
    std::string longText = "1'" + std::string(FIELD_HELP_ROOM + 1, 'a') + "'";
    EXPECT_EQ(readFieldHelp(longText.c_str(), false, &help), ERR_HELP_PLACE);
}

TEST(FieldHelp, ThePlaceBesideTheField)
{
    struct Case {
        char place, align;
        int lines, width;
        int fieldRow, fieldColumn, bottomRow, rightColumn;
        int error, top, left;
    } cases[] = {
        // Above, left-aligned with the field (bordered: the text starts a cell in).
        {'A', '<', 1, 14, 10, 20, 10, 29, 0, 6, 21},
        // Right of a one-row field, centred on its row.
        {'R', 0, 2, 8, 10, 20, 10, 29, 0, 8, 32},
        // Left of a two-row field is refused, and so is right: below.
        {'L', 0, 1, 1, 10, 0, 11, 79, 0, 13, 40},
        // Below a field that ends at the right edge: moved left, so that the
        // frame and its shadow end in the last column.
        {'B', 0, 1, 40, 0, 40, 0, 79, 0, 2, 38},
        // Right of a field near the edge the frame would reach past it: below.
        {'R', 0, 1, 8, 10, 60, 10, 69, 0, 12, 61},
        // Too wide for the screen.
        {'R', 0, 1, 79, 10, 20, 10, 29, ERR_HELP_PLACE, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t top = 0, left = 0;
        EXPECT_EQ(placeFieldHelp(c.place, c.align, c.lines, c.width, 24, 80, c.fieldRow, c.fieldColumn, c.bottomRow,
                                 c.rightColumn, true, true, &top, &left),
                  c.error)
            << c.place;
        if (c.error)
            continue;
        EXPECT_EQ(top, c.top) << c.place;
        EXPECT_EQ(left, c.left) << c.place;
    }
}

// Of the places that fit, the help takes the first whose frame covers
// nothing; where every place covers something, the first that covers no
// input field; where every place covers an input field, the one that covers
// the fewest of their cells. The field lies in row 10, columns 20 to 29; the
// frames: right rows 8-10 columns 31-40, below 11-13 and 20-29, left 8-10 and
// 9-18, above 6-8 and 20-29.
TEST(FieldHelp, ThePlaceBesideTheFieldKeepsClearOfWhatItCovers)
{
    struct Box {
        int top, left, bottom, right;
        bool input;   // an input field of the statement, else a label or printed text
    };
    struct Case {
        const char* what;
        std::vector<Box> shown;
        int top, left;
    } cases[] = {
        {"right taken", {{9, 33, 9, 40, true}}, 12, 21},
        {"right and below taken", {{9, 33, 9, 40, true}, {12, 20, 12, 29, true}}, 9, 10},
        {"only above free", {{9, 33, 9, 40, true}, {12, 20, 12, 29, true}, {10, 5, 10, 12, true}}, 7, 21},
        // Right a label, below an input field, left and above labels: the
        // right-hand place, which covers no input field.
        {"labels beside",
         {{9, 33, 9, 40, false}, {12, 20, 12, 29, true}, {10, 5, 10, 12, false}, {7, 22, 7, 24, false}},
         9,
         32},
        // Only the place below is clear of input fields.
        {"only below clear of input",
         {{9, 33, 9, 40, true}, {12, 20, 12, 29, false}, {10, 5, 10, 12, true}, {7, 22, 7, 24, true}},
         12,
         21},
        // Every place covers an input field: right 8 cells, below 10, left
        // 4, above 3; above covers the fewest.
        {"every place covers input",
         {{9, 33, 9, 40, true}, {12, 20, 12, 29, true}, {10, 5, 10, 12, true}, {7, 22, 7, 24, true}},
         7,
         21},
        // Above covers 30 cells now: left, with 4, covers the fewest.
        {"left covers fewest",
         {{9, 33, 9, 40, true}, {12, 20, 12, 29, true}, {10, 5, 10, 12, true}, {6, 20, 8, 29, true}},
         9,
         10},
    };
    for (const Case& c : cases) {
        auto covers = [&c](int32_t top, int32_t left, int32_t bottom, int32_t right) {
            HelpCover cover;
            for (const Box& b : c.shown) {
                const int rows = std::min(b.bottom, bottom) - std::max(b.top, top) + 1;
                const int columns = std::min(b.right, right) - std::max(b.left, left) + 1;
                if (rows <= 0 || columns <= 0)
                    continue;
                cover.anything = true;
                if (b.input)
                    cover.inputCells += rows * columns;
            }
            return cover;
        };
        int32_t top = 0, left = 0;
        EXPECT_EQ(placeFieldHelp('R', 0, 1, 8, 24, 80, 10, 20, 10, 29, true, false, &top, &left, covers), 0)
            << c.what;
        EXPECT_EQ(top, c.top) << c.what;
        EXPECT_EQ(left, c.left) << c.what;
    }
}

TEST_F(FieldEditor, TheHelpKeyShowsTheFieldsHelpBesideIt)
{
    field("", 10);
    block.row = 5;
    ufcb helpUnit;
    Clientfieldsconfig.userLevel = '1';   // below the help's level: only on request
    Clientfieldsconfig.fieldHelpBorder[0] = 0;
    Clientfieldsconfig.fieldHelpAttribute.flags = 0x70;
    appendKeyToQueue(HELP);
    appendKeyToQueue(ENTER);
    int exitCode = -1;
    EXPECT_EQ(prepareAndEditField(&unit, &block, 0, "2R'Type a name'", -1, &helpUnit, false, false, &exitCode), 0);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(helpUnit.ufnbr, FIELD_HELP_FILE_NUMBER);
    EXPECT_EQ(text(5, 21, 11), "Type a name");
    screenWindowClose(&helpUnit, true);
    // At the user's level it shows at once; a second help key while it is
    // open ends the edit with the help code.
    ufcb second;
    Clientfieldsconfig.userLevel = '3';
    appendKeyToQueue(HELP);
    EXPECT_EQ(prepareAndEditField(&unit, &block, 0, "2B'Below'", -1, &second, false, false, &exitCode), 0);
    EXPECT_EQ(exitCode, 100);
    EXPECT_EQ(text(6, 13, 5), "Below");
    screenWindowClose(&second, true);
    // A help that fits nowhere ends the edit with its error.
    ufcb third;
    std::string wide = "1'" + std::string(81, 'w') + "'";
    EXPECT_EQ(prepareAndEditField(&unit, &block, 0, wide.c_str(), -1, &third, false, false, &exitCode),
              ERR_HELP_PLACE);
    EXPECT_EQ(exitCode, 0);
}

}  // namespace
