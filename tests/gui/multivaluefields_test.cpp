// multivaluefields_test.cpp - a GRID and a COMBO field in one FIELDS
// statement on a real window, run as the program side asks for it: the
// grid's rows and the combo's list replaced, appended and put in front by
// "=", "+" and "-" in the same statements, then RINPUT and INPUT with an
// ordinary field beside them, and what comes back to the program's
// variables.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "files/ufcb.h"
#include "gui/controls/combobox.h"
#include "gui/windows/controlfactory.h"
#include "gui/dispatcher/fields.h"
#include "gui/controls/fieldvalues.h"
#include "gui/controls/gridcontrol.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/screencontrol.h"
#include "fieldwindow.h"
#include "guiframe.h"
#include "link/remote.h"
#include "multivalues.h"

namespace {

constexpr int32_t KEY_TAB = 9, KEY_ENTER = 13, KEY_DOWN = 10;

const std::string GRID = "1,2,GRID 6/40";
const std::string COMBO = "10,2,COMBO 8";

class WxMultiValueFields : public GuiFrameSuite {
protected:
    void SetUp() override
    {
        ASSERT_NE(openFieldWindow(unit, 7, RowCol(0, 0), 14, 60), nullptr);
        terminalKeys.clear();
        side = programSide;
        programSide = false;
        Clientinputstate = inputstate();
        Clientinputstate.fkey = -1;
    }
    void TearDown() override
    {
        programSide = side;
        Clientinputstate = savedState;
        closeFieldWindow(unit);
        EXPECT_EQ(linkedControlCount, 0);
        EXPECT_EQ(mainControlContainer()->areaCount(), 0);
    }
    // One statement: its field specifications and its values; the keys are
    // typed first.
    int run(int flags, const std::vector<std::string>& specs, std::vector<Operand> arguments,
            const std::vector<int32_t>& keys = {})
    {
        for (int32_t key : keys)
            appendKeyToQueue(key);
        TestArray specification = TestArray::strings(specs, 40);
        const int result = processFields(&unit, flags, {&specification.entry}, -1, arguments.data(),
                                         arguments.data() + arguments.size());
        processEventsUntilIdle();
        terminalKeys.clear();
        return result;
    }
    // The native controls of the statement's first two fields.
    zvNativeGridControl* grid() const { return controlAt<zvNativeGridControl>(0, 1); }
    zvNativeComboBoxControl* combo() const { return controlAt<zvNativeComboBoxControl>(9, 1); }
    template <class Control> static Control* controlAt(int32_t row, int32_t column)
    {
        return dynamic_cast<Control*>(findNativeControlAt(7, row, column));
    }
    static std::vector<std::string> items(const wxComboBox* box)
    {
        std::vector<std::string> texts;
        for (unsigned int i = 0; i < box->GetCount(); i++)
            texts.push_back(box->GetString(i).ToStdString());
        return texts;
    }
    static std::vector<std::string> names(zvNativeGridBase* control)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < control->GetNumberRows(); row++)
            texts.push_back(control->GetValue(row, 0).Trim().Trim(false).ToStdString());
        return texts;
    }
    static std::string text(const TestArray& array, int element)
    {
        const uint8_t* counted = array.block.data() + element * (array.entry.declaredLength + 2);
        return std::string(reinterpret_cast<const char*>(counted + 2), countedLength(counted));
    }
    static double number(const TestArray& array, int element)
    {
        double value;
        memcpy(&value, array.block.data() + element * 8, 8);
        return value;
    }
    // The grid's columns (a name and an amount) and its rows and the combo's
    // list, each filled by the operation in one statement.
    void fill()
    {
        TestArray h = TestArray::strings({"Name", "Amount"}, 10), w = TestArray::numbers({10, 8}),
                  f = TestArray::strings({"C 8", "N 6"}, 10);
        ASSERT_EQ(run(FIELDS_PRINT, {GRID + ",HEADERS"}, {Operand::codeOf(3), h.operand(), w.operand(), f.operand()}), 0);
        const struct {
            const char* operation;
            std::vector<std::string> names;
            std::vector<double> amounts;
            std::vector<std::string> items;
        } steps[] = {
            {"=", {"R1", "R2"}, {10, 20}, {"red", "green"}},
            {"+", {"LAST"}, {99}, {"last"}},
            {"-", {"FIRST", "SECOND"}, {1, 2}, {"first", "second"}},
        };
        for (const auto& step : steps) {
            TestArray n = TestArray::strings(step.names, 8), a = TestArray::numbers(step.amounts),
                      l = TestArray::strings(step.items, 8);
            ASSERT_EQ(run(FIELDS_PRINT, {GRID + "," + step.operation, COMBO + "," + step.operation},
                          {Operand::codeOf(2), n.operand(), a.operand(), l.operand()}),
                      0)
                << step.operation;
        }
    }

    DefaultFieldSettings defaults;
    inputstate savedState = Clientinputstate;
    bool side = true;
    ufcb unit;
};

TEST_F(WxMultiValueFields, OneStatementReplacesAppendsAndPrependsTheGridsRowsAndTheCombosList)
{
    fill();
    ASSERT_NE(grid(), nullptr);
    ASSERT_NE(combo(), nullptr);
    EXPECT_EQ(names(grid()), (std::vector<std::string>{"FIRST", "SECOND", "R1", "R2", "LAST"}));
    EXPECT_EQ(grid()->GetValue(4, 1).Trim().Trim(false).ToStdString(), "99");
    EXPECT_EQ(items(combo()), (std::vector<std::string>{"first", "second", "red", "green", "last"}));
}

// RINPUT: the grid's cells come back through CELL,ALLR, the combo's edit
// part and the plain field beside them through their variables (a C field
// blank-filled to its length); INPUT then reads the grid's current cell
// after Down twice.
TEST_F(WxMultiValueFields, InputGivesTheGridsCellsTheCombosTextAndTheFieldBackToTheProgram)
{
    fill();
    TestArray rn = TestArray::strings(std::vector<std::string>(5), 8), ra = TestArray::numbers(std::vector<double>(5));
    TestArray x = TestArray::strings({""}, 8), y = TestArray::strings({""}, 6);
    std::vector<int32_t> keys = {KEY_TAB, 'b', 'l', 'u', 'e', KEY_TAB, 'x', 'y', KEY_ENTER};
    ASSERT_EQ(run(FIELDS_RINPUT, {GRID + ",CELL,ALLR", COMBO, "12,2,C 6"}, {Operand::codeOf(2), rn.operand(), ra.operand(), x.operand(), y.operand()},
                  keys),
              0);
    const std::vector<std::string> expectedNames = {"FIRST   ", "SECOND  ", "R1      ", "R2      ", "LAST    "};
    const std::vector<double> expectedAmounts = {1, 2, 10, 20, 99};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(text(rn, i), expectedNames[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(number(ra, i), expectedAmounts[static_cast<size_t>(i)]) << i;
    }
    EXPECT_EQ(text(x, 0), "blue");
    EXPECT_EQ(text(y, 0), "xy    ");
    EXPECT_EQ(Clientinputstate.curfld, 3);
    // The combo's list is the one the output statements made.
    ASSERT_NE(combo(), nullptr);
    EXPECT_EQ(combo()->GetCount(), 5u);
    TestArray s = TestArray::numbers({0});
    TestArray x2 = TestArray::strings({""}, 8);
    ASSERT_EQ(run(FIELDS_INPUT, {GRID + ",SUB,CUR", COMBO}, {s.operand(), x2.operand()}, {KEY_DOWN, KEY_DOWN, KEY_TAB, KEY_ENTER}),
              0);
    // Row 3 (counted from 0: 2), column 0 of two, from the array base.
    EXPECT_EQ(number(s, 0), 2 * 2 + 0 + Clientfieldsconfig.arrayBase);
    // INPUT draws nothing first: the edit part still shows what RINPUT left.
    EXPECT_EQ(text(x2, 0), "blue");
    EXPECT_EQ(Clientinputstate.curfld, 2);
}

// A field with a drop-down button ("Q") whose button falls on cells that a
// text control of an earlier statement holds: the control there is cut,
// the button stands after the field, and nothing of the statement's
// fields is read beyond its array.
TEST_F(WxMultiValueFields, AComboButtonOnAnEarlierStatementsControlTakesItsCell)
{
    TestArray earlier = TestArray::strings({"earlier"}, 10), field = TestArray::strings({"field"}, 10);
    ASSERT_EQ(run(FIELDS_PRINT, {"4,12,C 10"}, {earlier.operand()}), 0);
    ASSERT_NE(findNativeControlAt(7, 3, 11), nullptr);
    ASSERT_EQ(run(FIELDS_PRINT, {"4,2,C 10,Q"}, {field.operand()}), 0);
    zvNativeControl* button = findNativeControlAt(7, 3, 11);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->controlTypeOf(), CONTROL_COMBO_BUTTON);
}

}  // namespace
