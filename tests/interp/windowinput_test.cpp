// Tests of INPUT, LINPUT and RINPUT on a window of the character grid.
#include <cstring>
#include <string>
#include <vector>

#include "core/countedtext.h"
#include "core/errors.h"
#include "files/ufcb.h"
#include "fixture.h"
#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/screenaction.h"
#include "gui/toolkit/screensettings.h"
#include "gui/models/textgrid.h"
#include "interp/printtext.h"
#include "link/fieldsconfig.h"

namespace {

enum { INPUT = 25, LINPUT = 26, RINPUT = 27, NO_WAIT = -1 };

// A program's variables and a window of 3 rows of 10 columns over the grid.
class WindowInput : public InterpFixture {
protected:
    ufcb unit;
    std::vector<uint8_t> line;

    void SetUp() override
    {
        InterpFixture::SetUp();
        setProgramFieldsDefaults(&fieldsconfig);
        screenSettings().screenN.flags = 0x07;
        screenRows = 3;
        screenColumns = 10;
        terminalGrid = new TextGrid(3, 10, screenSettings().screenN);
        resetConsoleGeometry(&unit);
        unit.uftype = UFTYPE_WINDOW;
        unit.ufreclen = 10;
        line.assign(12, ' ');
        setCountedLength(line.data(), 1);
        unit.uflinebuf = line.data();
        terminalKeys.clear();
        keysExhaustedKey = nullptr;
        programinputstate = inputstate();
    }
    void TearDown() override
    {
        terminalKeys.clear();
        unit.uflinebuf = nullptr;
        resetConsoleGeometry(&unit);
        delete terminalGrid;
        terminalGrid = nullptr;
        screenRows = 24;
        screenColumns = 80;
        runFlags = 0;
        InterpFixture::TearDown();
    }
    int read(int statement, std::initializer_list<int> targets, const std::string& keys, int wait = 0)
    {
        for (char c : keys)
            appendKeyToQueue(c == '\n' ? 13 : (uint8_t)c);
        for (int index : targets)
            pushOperand(reinterpret_cast<RpnWord>(program()->dictEntryAt(index)));
        return inputText(&unit, statement, nullptr, wait);
    }
    std::string row(int r)
    {
        std::string s(10, ' ');
        terminalGrid->readChars(r, 0, 10, reinterpret_cast<uint8_t*>(s.data()));
        return s;
    }
};

TEST_F(WindowInput, LineInputTakesTheWholeLine)
{
    int s = str("S$", 20), n = num("N");
    EXPECT_EQ(read(LINPUT, {s}, "a, \"b\"\n"), 0);
    EXPECT_EQ(text(s), "a, \"b\"");
    EXPECT_EQ(getInputState()->cnt, 1);
    EXPECT_EQ(statusField(0), "RUN");
    EXPECT_EQ(read(INPUT, {n, s}, "7, x\n"), 0);
    EXPECT_EQ(value(n), 7);
    EXPECT_EQ(text(s), " x");   // an unquoted answer keeps the blank behind the comma
    EXPECT_EQ(getInputState()->cnt, 2);
    EXPECT_EQ(read(LINPUT, {n}, "1\n"), ERR_FIELD_CONVERSION);
    EXPECT_EQ(rpnDepth(), 0);
}

TEST_F(WindowInput, AFailedReadKeepsTheValue)
{
    int s = str("S$", 20);
    setText(s, "old");
    EXPECT_EQ(read(LINPUT, {s}, "", NO_WAIT), ERR_KEYBOARD_TIMEOUT);
    EXPECT_EQ(text(s), "old");
    EXPECT_EQ(lastInputCondition, 101);
    // The next read is not taken for a time-out.
    EXPECT_EQ(read(LINPUT, {s}, "new\n"), 0);
    EXPECT_EQ(text(s), "new");
    EXPECT_EQ(lastInputCondition, 0);
    // Procedure input that ends without an EOF exit gives the end of file.
    runFlags |= RUN_PROC_INPUT;
    EXPECT_EQ(read(LINPUT, {s}, ""), 54);
    EXPECT_EQ(text(s), "new");
    // Attention ends the statement with 9999.
    runFlags = 0;
    EXPECT_EQ(read(LINPUT, {s}, "ab\x01"), ERR_INTERRUPTED);
}

TEST_F(WindowInput, ReinputShowsTheValueFirst)
{
    int s = str("S$", 30);
    setText(s, "hello");
    EXPECT_EQ(read(RINPUT, {s}, "!\n"), 0);
    EXPECT_EQ(text(s), "hello!");
    EXPECT_EQ(row(1), "hello!    ");   // drawn on the last row, then a new line
    // Two rows for 12 characters; more than three rows do not fit.
    setText(s, "abcdefghijkl");
    EXPECT_EQ(read(RINPUT, {s}, "\n"), 0);
    EXPECT_EQ(row(0), "abcdefghij");
    EXPECT_EQ(row(1), "kl        ");
    int t = str("T$", 40);
    setText(t, std::string(30, 'x'));
    EXPECT_EQ(read(RINPUT, {t}, "\n"), 0);   // exactly three rows
    setText(t, std::string(31, 'y'));
    EXPECT_EQ(read(RINPUT, {t}, "\n"), ERR_WINDOW_TOO_SMALL);
    EXPECT_EQ(text(t), std::string(31, 'y'));
}

}  // namespace
