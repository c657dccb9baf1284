// fields_test.cpp - FIELDS statements on the screen side in character
// cells: binding values to fields and drawing them, the input loop with its
// movement codes and exits, the geometric search's table, storing what was
// typed back into the variables, INPUT SELECT and the errors of values that
// do not fit.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "gui/windows/fieldedit.h"
#include "gui/dispatcher/fields.h"
#include "gui/models/fieldspec.h"
#include "gui/controls/fieldvalues.h"
#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/screencontrol.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "../terminalfixture.h"

namespace {

enum : int32_t {
    KEY_UP_ = 11, KEY_DOWN_ = 10, KEY_TAB_ = 9, KEY_BTAB_ = 7, KEY_ENTER_ = 13, KEY_END_ = 5, KEY_HOME_ = 23,
    KEY_ESC_ = 0x6300, KEY_F5_ = 0x0500, KEY_CTRL_R_ = 18, KEY_CTRL_T_ = 20,
};

// Values as the screen side receives them: dictionary entries in memory
// of their own.
class Values {
public:
    ~Values()
    {
        for (void* block : blocks)
            free(block);
    }
    dictEntry* text(const std::string& value, int room)
    {
        auto* entry = static_cast<dictEntry*>(calloc(1, static_cast<size_t>(inPlaceDataDictSize(room))));
        blocks.push_back(entry);
        entry->setString(true);
        entry->declaredLength = entry->currentLength = static_cast<int16_t>(room);
        setCountedLength(entry->inPlaceValue(), static_cast<int>(value.size()));
        memcpy(entry->inPlaceValue() + 2, value.data(), value.size());
        return entry;
    }
    dictEntry* number(double value)
    {
        auto* entry = static_cast<dictEntry*>(calloc(1, DICT_ENTRY_HEADER));
        blocks.push_back(entry);
        entry->value = value;
        return entry;
    }
    dictEntry* texts(const std::vector<std::string>& values, int room)
    {
        auto* entry = static_cast<dictEntry*>(calloc(1, DICT_ENTRY_HEADER));
        blocks.push_back(entry);
        entry->setString(true);
        entry->setArray(true);
        entry->setDimCount(1);
        entry->currentDims[0] = static_cast<int16_t>(values.size());
        entry->declaredLength = entry->currentLength = static_cast<int16_t>(room);
        auto* data = static_cast<uint8_t*>(calloc(values.size(), static_cast<size_t>(room) + 2));
        blocks.push_back(data);
        entry->data = data;
        for (size_t i = 0; i < values.size(); i++) {
            setCountedLength(data + i * (room + 2), static_cast<int>(values[i].size()));
            memcpy(data + i * (room + 2) + 2, values[i].data(), values[i].size());
        }
        return entry;
    }
    static std::string of(dictEntry* entry, int element = 0)
    {
        const uint8_t* counted = entry->dataPointer() + element * entry->elementStorageSize();
        return std::string(reinterpret_cast<const char*>(counted + 2), countedLength(counted));
    }

private:
    std::vector<void*> blocks;
};

// The statement runs on the screen side, whose settings its parsers read.
class FieldsExecution : public FieldInputTest {
protected:
    void SetUp() override
    {
        FieldInputTest::SetUp();
        unit.ufnbr = 0;
        unit.uftype = UFTYPE_WINDOW;
        savedSide = programSide;
        programSide = false;
        Clientinputstate.fkey = -1;
        Clientfieldsconfig.enterClearsFkey = 0;
        Clientfieldsconfig.s36Mode = 0;
        Clientfieldsconfig.decimalRequired = 0;
        Clientfieldsconfig.screenN = screenSettings().screenN;
        Clientfieldsconfig.screenR = screenSettings().screenR;
    }
    void TearDown() override
    {
        programSide = savedSide;
        FieldInputTest::TearDown();
    }
    // One statement; the keys are typed first, and the input ends with the
    // wait running out when they do not end it.
    int run(int flags, const std::string& specs, std::vector<Operand> arguments, std::vector<int32_t> keys = {},
            dictEntry* highlights = nullptr, dictEntry* help = nullptr, int waitSeconds = -1)
    {
        for (int32_t key : keys)
            appendKeyToQueue(key);
        dictEntry* specification = values.text(specs, static_cast<int>(specs.size()));
        int result = processFields(&unit, flags, {specification, highlights, help}, waitSeconds, arguments.data(),
                                   arguments.data() + arguments.size());
        terminalKeys.clear();
        return result;
    }
    static Operand word(dictEntry* entry) { return Operand::variableOf(entry); }
    std::vector<int32_t> typed(const std::string& s)
    {
        return std::vector<int32_t>(s.begin(), s.end());
    }

    Values values;
    bool savedSide = true;
};

TEST_F(FieldsExecution, PrintDrawsLabelsAndValuesAsData)
{
    // Bytes the terminal would act on (bell, escape) are drawn as they are.
    EXPECT_EQ(run(FIELDS_PRINT, "2,3,C 6;3,3,N 8.2;4,3,C 4,R;5,3,C 3",
                  {word(values.text("Name:", 5)), word(values.number(12.5)), word(values.text("ab", 2)),
                   word(values.text("\x07\x1bz", 3))}),
              0);
    EXPECT_EQ(text(1, 2, 6), "Name: ");
    EXPECT_EQ(text(2, 2, 8), "   12.50");
    EXPECT_EQ(text(3, 2, 4), "ab  ");
    EXPECT_EQ(flagsAt(3, 2), screenSettings().screenR.flags);
    EXPECT_EQ(text(4, 2, 3), "\x07\x1bz");
    EXPECT_EQ(Clientinputstate.cnt, 4);
    // Three specifications and two values: two fields drawn.
    EXPECT_EQ(run(FIELDS_PRINT, "7,1,C 2;7,4,C 2;7,7,C 2", {word(values.text("xy", 2)), word(values.text("zw", 2))}), 0);
    EXPECT_EQ(Clientinputstate.cnt, 2);
    EXPECT_EQ(text(6, 0, 8), "xy zw   ");
}

TEST_F(FieldsExecution, ValuesThatDoNotFitAreErrors)
{
    const struct { const char* specs; int kind; int error; } cases[] = {
        {"1,1,C 3;1,5,C 3", 0, ERR_TOO_MANY_VALUES},   // three values, two fields
        {"1,1,N 3", 1, ERR_FIELD_CONVERSION},          // 12345 does not fit N 3
        {"1,1,C 3", 2, ERR_STRING_OVERFLOW},           // "abcdef" is longer than C 3
        {"1,1,C 5", 1, ERR_FIELD_CONVERSION},          // a number on a C field
        {"1,1,N 5", 2, ERR_FIELD_CONVERSION},          // a string on an N field
        {"300,1,C 5", 2, ERR_FIELD_ROW},               // beyond any window
        {"1,300,C 5", 2, ERR_FIELD_COLUMN},
        {"24,75,C 10", 2, ERR_FIELD_COLUMN},           // past the window's last cell
        {"1,1,FMT(XX-XX)", 2, ERR_STRING_OVERFLOW},    // more data than the mask takes
    };
    for (const auto& c : cases) {
        std::vector<Operand> arguments;
        if (c.kind == 0)
            arguments = {word(values.text("a", 1)), word(values.text("b", 1)), word(values.text("c", 1))};
        else if (c.kind == 1)
            arguments = {word(values.number(12345))};
        else
            arguments = {word(values.text("abcdef", 6))};
        EXPECT_EQ(run(FIELDS_PRINT, c.specs, arguments), c.error) << c.specs;
    }
    // RINPUT reports a number that does not fit its field as 725.
    EXPECT_EQ(run(FIELDS_RINPUT, "1,1,N 3", {word(values.number(12345))}), ERR_FIELD_VALUE_OVERFLOW);
}

TEST_F(FieldsExecution, AGroupOfArraysIsInterleaved)
{
    dictEntry* a = values.texts({"a1", "a2", "a3"}, 2);
    dictEntry* b = values.texts({"b1", "b2", "b3"}, 2);
    EXPECT_EQ(run(FIELDS_PRINT, "1,1,C 2;1,4,C 2;1,7,C 2;1,10,C 2;1,13,C 2;1,16,C 2", {Operand::codeOf(2), word(a), word(b)}), 0);
    EXPECT_EQ(text(0, 0, 17), "a1 b1 a2 b2 a3 b3");
    // The variables of a group must have the same number of elements.
    dictEntry* shorter = values.texts({"c1", "c2"}, 2);
    EXPECT_EQ(run(FIELDS_PRINT, "2,1,C 2;2,4,C 2;2,7,C 2;2,10,C 2;2,13,C 2", {Operand::codeOf(2), word(a), word(shorter)}),
              ERR_ELEMENT_COUNTS_DIFFER);
}

TEST_F(FieldsExecution, InputEditsMovesAndStoresEveryField)
{
    dictEntry* name = values.text("Ann", 10);
    dictEntry* amount = values.number(12.5);
    dictEntry* city = values.text("", 8);
    // Name: End, "e"; Tab to the amount, which is retyped; Down to the city
    // (upper case); Up and Shift+Tab back to the amount, Enter.
    std::vector<int32_t> keys = {KEY_END_, 'e', KEY_TAB_, KEY_END_};
    for (int32_t k : {8, 8, 8, 8, 8})
        keys.push_back(k);   // Backspace over "12.50"
    for (int32_t k : typed("1.005"))
        keys.push_back(k);
    keys.push_back(KEY_DOWN_);
    for (int32_t k : typed("paris"))
        keys.push_back(k);
    keys.insert(keys.end(), {KEY_UP_, KEY_ENTER_});
    EXPECT_EQ(run(FIELDS_RINPUT, "1,1,V 10;2,1,N 6.2;3,1,CU 8", {word(name), word(amount), word(city)}, keys), 0);
    EXPECT_EQ(Values::of(name), "Anne");
    EXPECT_DOUBLE_EQ(amount->value, 1.01);   // 1.005 rounds up, not down to 1.00
    EXPECT_EQ(Values::of(city), "PARIS   ");
    EXPECT_EQ(text(1, 0, 6), "  1.01");
    EXPECT_EQ(Clientinputstate.fkey, 0);
    EXPECT_EQ(Clientinputstate.curfld, 2);
    EXPECT_EQ(Clientinputstate.cnt, 3);
    EXPECT_EQ(Clientinputstate.currow, 2);
}

TEST_F(FieldsExecution, ExitCodesEndInputWithTheirKeys)
{
    const struct {
        const char* specs;
        std::vector<int32_t> keys;
        int result, fkey, curfld;
    } cases[] = {
        {"1,1,C 3;2,1,C 3,,5", {KEY_DOWN_, KEY_ENTER_}, 0, 5, 2},   // Enter on a field with key F5
        {"1,1,C 3;2,1,C 3", {KEY_ESC_}, 0, 99, 1},
        {"1,1,C 3;2,1,C 3", {KEY_F5_}, 0, 5, 1},
        {"1,1,C 3;2,1,C 3", {}, ERR_KEYBOARD_TIMEOUT, 101, 1},       // the wait runs out
        {"1,1,C 3,E;2,1,C 3", {'x', KEY_DOWN_}, 0, 104, 1},          // a changed CHGEXIT field ends on Down
        {"1,1,C 3,E;2,1,C 3", {KEY_DOWN_, KEY_ENTER_}, 0, 0, 2},    // unchanged, Down moves on
        {"1,1,C 3;2,1,C 3,L", {KEY_DOWN_, KEY_DOWN_}, 0, 104, 2},   // LEAVE: Down from the last ends
        {"1,1,C 3,L;2,1,C 3", {KEY_DOWN_, KEY_DOWN_, KEY_ENTER_}, 0, 0, 1},   // in the middle it moves
        {"1,1,C 3,X;2,1,C 3", {KEY_TAB_}, 0, 110, 1},               // EXIT ends on every movement
        {"1,1,C 3,P;2,1,C 3", {KEY_ENTER_}, 0, 0, 2},               // a protected field is passed over
        // A check box's click (FKEY 205) and a combo box's choice (208) are
        // moves: the input goes on, unless the field ends on every move.
        {"1,1,C 3;2,1,C 3", {0xCD00, KEY_DOWN_, KEY_ENTER_}, 0, 0, 2},
        {"1,1,C 3;2,1,C 3", {0xD000, KEY_ENTER_}, 0, 0, 1},
        {"1,1,C 3,X;2,1,C 3", {0xCD00}, 0, 205, 1},
        {"1,1,C 3,X;2,1,C 3", {0xD000}, 0, 208, 1},
        {"1,1,C 3,E;2,1,C 3", {'x', 0xD000}, 0, 208, 1},
        {"1,1,C 3,E;2,1,C 3", {0xD000, KEY_ENTER_}, 0, 0, 1},       // unchanged, the input goes on
    };
    for (const auto& c : cases) {
        Clientfieldsconfig.enterClearsFkey = 0;
        EXPECT_EQ(run(FIELDS_INPUT, c.specs, {word(values.text("", 3)), word(values.text("", 3))}, c.keys), c.result)
            << c.specs;
        EXPECT_EQ(Clientinputstate.fkey, c.fkey) << c.specs;
        EXPECT_EQ(Clientinputstate.curfld, c.curfld) << c.specs;
    }
    // OPTION 48: Enter leaves FKEY at 0.
    Clientfieldsconfig.enterClearsFkey = 1;
    EXPECT_EQ(run(FIELDS_INPUT, "1,1,C 3,,5", {word(values.text("", 3))}, {KEY_ENTER_}), 0);
    EXPECT_EQ(Clientinputstate.fkey, 0);
}

TEST_F(FieldsExecution, EveryFieldProtected)
{
    EXPECT_EQ(run(FIELDS_INPUT, "1,1,C 3,P;2,1,C 3,P", {word(values.text("", 3)), word(values.text("", 3))}),
              ERR_NOTHING_TO_INPUT);
    // A field of length 0 is hidden: the statement ends at once.
    EXPECT_EQ(run(FIELDS_PRINT, "1,1,C,P;2,1,C 3,P", {word(values.text("", 0)), word(values.text("", 3))}), 0);
    EXPECT_EQ(run(FIELDS_INPUT, "1,1,C,P;2,1,C 3,P", {word(values.text("", 0)), word(values.text("", 3))}), 0);
    // In S36 mode an empty field on the last row takes the input.
    Clientfieldsconfig.s36Mode = 1;
    EXPECT_EQ(run(FIELDS_INPUT, "1,1,C 3,P", {word(values.text("", 3))}, {'z', KEY_ENTER_}), 0);
    EXPECT_EQ(text(23, 0, 1), "z");
}

// The geometric search over five fields: two rows of two, one below between.
TEST_F(FieldsExecution, NavigationTable)
{
    std::vector<dictEntry*> texts;
    std::vector<Operand> arguments;
    for (int i = 0; i < 5; i++)
        arguments.push_back(word(values.text("", 5)));
    ASSERT_EQ(run(FIELDS_PRINT, "3,11,C 5;3,31,C 5;5,11,C 5;5,31,C 5;7,21,C 5", arguments), 0);
    std::vector<cfld> blocks(5);
    const int32_t cells[5][2] = {{2, 10}, {2, 30}, {4, 10}, {4, 30}, {6, 20}};
    for (int i = 0; i < 5; i++) {
        blocks[i].row = cells[i][0];
        blocks[i].column = cells[i][1];
        blocks[i].width = blocks[i].datalen = 5;
        blocks[i].fieldData = findControlInArea(0, cells[i][0], cells[i][1], 5, 1, true, nullptr);
        ASSERT_NE(blocks[i].fieldData, nullptr);
    }
    blocks[3].fieldFlags |= FIELD_TAB_STOP;
    const struct { int32_t from, code, to, cursor; } cases[] = {
        {0, EXIT_UP, 4, -1},            {2, EXIT_UP, 1, -1},          {4, EXIT_DOWN, 0, -1},
        {1, EXIT_LEFT_AT_START, 0, 0},  {4, EXIT_TAB, 0, -1},         {0, EXIT_BACK_TAB, 4, -1},
        {3, EXIT_HOME_AT_START, 0, -1}, {1, EXIT_END_AT_END, 4, -1},  {4, EXIT_END_AT_END, 4, 0},
        {2, EXIT_CTRL_R, 0, 0},         {3, EXIT_CTRL_R, 1, 0},       {0, EXIT_CTRL_R, 2, 0},
        {0, EXIT_CTRL_T, 2, 0},         {1, EXIT_CTRL_T, 3, 0},       {2, EXIT_CTRL_T, 0, 0},
        {1, EXIT_NEAREST_LEFT, 0, -1},  {3, EXIT_NEAREST_LEFT, 2, -1}, {0, EXIT_NEAREST_RIGHT, 1, -1},
        {2, EXIT_NEAREST_RIGHT, 3, -1}, {0, EXIT_ENTER, 0, -1},       {0, EXIT_WHEEL_DOWN, 1, -1},
    };
    for (const auto& c : cases) {
        int32_t index = c.from, code = c.code, cursor = 99;
        for (cfld& block : blocks)
            block.cursorPos = 0;
        EXPECT_EQ(navigateFields(&unit, 5, blocks.data(), &index, &code, &cursor), 0) << c.from << " " << c.code;
        EXPECT_EQ(index, c.to) << c.from << " " << c.code;
        EXPECT_EQ(cursor, c.cursor) << c.from << " " << c.code;
    }
    for (cfld& block : blocks)
        block.fieldData = nullptr;
}

TEST_F(FieldsExecution, AClickOnACellMovesToItsField)
{
    dictEntry* first = values.text("", 5);
    dictEntry* second = values.text("", 5);
    terminalKeys.pushAt(0xB000, 2, 3);   // a click on the second field's cells
    appendKeyToQueue('z');
    appendKeyToQueue(KEY_ENTER_);
    EXPECT_EQ(run(FIELDS_INPUT, "1,1,C 5;3,1,C 5", {word(first), word(second)}), 0);
    EXPECT_EQ(Values::of(second), "z    ");
    EXPECT_EQ(Clientinputstate.curfld, 2);
    // A click on no field leaves the input where it was.
    terminalKeys.pushAt(0xB000, 10, 40);
    appendKeyToQueue('y');
    appendKeyToQueue(KEY_ENTER_);
    EXPECT_EQ(run(FIELDS_INPUT, "1,1,C 5;3,1,C 5", {word(first), word(second)}), 0);
    EXPECT_EQ(Values::of(first), "y    ");
    EXPECT_EQ(Clientinputstate.curfld, 1);
    // A field past the row's end takes the clicks on the row it runs on
    // into, the cursor on the cell clicked.
    Clientfieldsconfig.mouseInField = 1;
    dictEntry* wrapped = values.text("abcd", 6);
    terminalKeys.pushAt(0xB000, 2, 0);
    appendKeyToQueue('z');
    appendKeyToQueue(KEY_ENTER_);
    EXPECT_EQ(run(FIELDS_RINPUT, "1,1,C 5;2,78,C 6", {word(first), word(wrapped)}), 0);
    EXPECT_EQ(Clientinputstate.curfld, 2);
    EXPECT_EQ(Values::of(wrapped), "abczd ");
}

TEST_F(FieldsExecution, InputSelectReturnsTheChosenRow)
{
    dictEntry* rows = values.texts({"Apples", "Bananas", "Cherries"}, 8);
    dictEntry* highlight = values.text("R", 1);
    Clientinputstate.inputKind = 1;
    // Down twice, then Enter: the third row; its highlight is the first one.
    EXPECT_EQ(run(FIELDS_RINPUT, "1,1,C 8;2,1,C 8;3,1,C 8", {word(rows)}, {KEY_DOWN_, KEY_DOWN_, KEY_ENTER_},
                  highlight),
              0);
    EXPECT_EQ(Clientinputstate.curfld, 3);
    EXPECT_EQ(flagsAt(2, 0) & 0xFF, screenSettings().screenR.flags);
    EXPECT_EQ(Values::of(rows, 2), "Cherries");   // not written back
    // A letter finds the row that starts with it.
    Clientinputstate.inputKind = 1;
    EXPECT_EQ(run(FIELDS_RINPUT, "1,1,C 8;2,1,C 8;3,1,C 8", {word(rows)}, {'b', KEY_ENTER_}, highlight), 0);
    EXPECT_EQ(Clientinputstate.nxtfld, 2);
    Clientinputstate.inputKind = 0;
}

// What the screen showed when the typed keys ran out.
std::string shownWhenWaiting;
int32_t readHelpThenEnter()
{
    std::string s(11, ' ');
    terminalGrid->readChars(4, 16, 11, reinterpret_cast<uint8_t*>(s.data()));
    shownWhenWaiting = s;
    return KEY_ENTER_;
}

TEST_F(FieldsExecution, HelpTextsShowBesideTheirFieldsWhileEdited)
{
    Clientfieldsconfig.userLevel = '3';
    Clientfieldsconfig.fieldHelpBorder[0] = 0;
    keysExhaustedKey = readHelpThenEnter;
    dictEntry* amount = values.number(0);
    EXPECT_EQ(run(FIELDS_INPUT, "5,11,N 5", {word(amount)}, {'4'}, nullptr, values.text("1R'Whole euros'", 15), 0),
              0);
    keysExhaustedKey = nullptr;
    EXPECT_EQ(shownWhenWaiting, "Whole euros");
    EXPECT_EQ(text(4, 16, 11), std::string(11, ' '));   // gone after the edit
    EXPECT_DOUBLE_EQ(amount->value, 4);
}

// With the GUI off, OPTION 41 keeps a check box, a radio button and a
// combo box's text in cells the keys answer; a combo's list has nothing to
// show and its values go nowhere. Without the option each is error 877.
TEST_F(FieldsExecution, Option41KeepsCheckRadioAndComboFieldsInCells)
{
    const char* specs = "2,10,CHECK 8;3,10,RADIO 8,1;4,10,RADIO 8,1;5,10,COMBO 8";
    Clientfieldsconfig.ignoreGuiControls = 0;
    EXPECT_EQ(run(FIELDS_PRINT, specs, {word(values.text("Paid", 8)), word(values.text("^Cash", 8)),
                                        word(values.text("Card", 8)), word(values.text("blue", 8))}),
              ERR_GUI_CONTROL_IN_CHARACTERS);
    Clientfieldsconfig.ignoreGuiControls = 1;
    EXPECT_EQ(run(FIELDS_PRINT, "5,10,COMBO 8,=", {word(values.texts({"red", "green", "blue"}, 8))}), 0);
    dictEntry* paid = values.text("Paid", 8);
    dictEntry* cash = values.text("^Cash", 8);
    dictEntry* card = values.text("Card", 8);
    dictEntry* colour = values.text("blue", 8);
    // Space checks the box; a typed letter there does nothing; Tab twice
    // and Space selects the second radio button, which clears the first;
    // Tab to the combo's text, "gr" typed over it, Enter.
    std::vector<int32_t> keys = {' ', 'x', KEY_TAB_, KEY_TAB_, ' ', KEY_TAB_, 'g', 'r', KEY_ENTER_};
    EXPECT_EQ(run(FIELDS_RINPUT, specs, {word(paid), word(cash), word(card), word(colour)}, keys), 0);
    EXPECT_EQ(text(1, 9, 8), "^Paid   ");
    EXPECT_EQ(text(2, 9, 8), "Cash    ");
    EXPECT_EQ(text(3, 9, 8), "^Card   ");
    EXPECT_EQ(Values::of(paid), "^Paid   ");
    EXPECT_EQ(Values::of(cash), "Cash    ");
    EXPECT_EQ(Values::of(card), "^Card   ");
    EXPECT_EQ(Values::of(colour).substr(0, 2), "gr");
    EXPECT_EQ(Clientinputstate.fkey, 0);
    // With a key part Space ends the input with that key.
    dictEntry* again = values.text("Paid", 8);
    EXPECT_EQ(run(FIELDS_RINPUT, "2,10,CHECK 8,,33", {word(again)}, {' '}), 0);
    EXPECT_EQ(Values::of(again), "^Paid   ");
    EXPECT_EQ(Clientinputstate.fkey, 33);
    Clientfieldsconfig.ignoreGuiControls = 0;
}

}  // namespace
