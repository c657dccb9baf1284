// Tests of PRINT's placing of values, print zones and padded fields.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/ufcb.h"
#include "gui/terminalfixture.h"
#include "interp/printers.h"
#include "interp/printtext.h"
#include "link/fieldsconfig.h"
#include "support/displayfile.h"
#include "support/testsupport.h"

namespace {

// A display file of 80 columns written into a temporary folder.
struct PrintTextTest : ::testing::Test, DisplayFile {
    PrintOutput out;

    void SetUp() override
    {
        // These settings are global and decide how numbers print, so every test sets them before
        // printing.
        fieldsconfig.decimalPoint = '.';
        fieldsconfig.thousandsSeparator = ',';
        fieldsconfig.rd = 6;
        open(80);
    }
    void TearDown() override { close(); }
    void number(double v, int kind) { printValue(&unit, false, &v, kind, &out); }
    void string(const std::string& s, int kind) { printValue(&unit, true, counted(s).data(), kind, &out); }
    void endLine()
    {
        int e = 0;
        writePrintLine(&unit, -1, &e);
        EXPECT_EQ(e, 0);
    }
};

TEST_F(PrintTextTest, CommasMoveToPrintZones)
{
    // PRINT 1, 2, 3, 4: each comma moves to the next zone after its value.
    for (double v : {1.0, 2.0, 3.0}) {
        number(v, PRINT_COMMA);
        nextPrintZone(&unit, &out);
        // Zones start at columns 1, 25 and 49. The 3 ends before column 51, and a zone at 73 would
        // have only 8 of the 80 columns left, so the line is written out and printing restarts at
        // 1.
        EXPECT_EQ(position(), v == 3 ? 1 : 1 + 24 * (int)v);   // after 49 no whole zone is left
    }
    number(4, PRINT_END_OF_LINE);
    endLine();
    EXPECT_EQ(written(), " 1" + std::string(22, ' ') + " 2" + std::string(22, ' ') + " 3\r\n 4\r\n");
    EXPECT_EQ(out.error, 0);
}

TEST_F(PrintTextTest, AValueEndingAtColumn23SkipsAZone)
{
    // The 23 characters leave the position at 24, right before the zone at 25, and the comma
    // passes over that zone to 49.
    string(std::string(23, 'x'), PRINT_COMMA);
    nextPrintZone(&unit, &out);
    EXPECT_EQ(position(), 49);
    string(std::string(22, 'x'), PRINT_COMMA);
    nextPrintZone(&unit, &out);
    EXPECT_EQ(position(), 1);   // 49 + 22 ended at 71: the next zone would pass the line
}

TEST_F(PrintTextTest, SemicolonsAndTheSignColumn)
{
    // A number is printed with a column before it for the sign, and the semicolon adds one blank
    // after it, so two blanks separate 5 and 6. A negative number keeps the leading blank too.
    number(5, PRINT_SEMICOLON);
    number(6, PRINT_END_OF_LINE);
    endLine();
    number(-2.5, PRINT_SEMICOLON);
    number(1e20, PRINT_END_OF_LINE);
    endLine();
    // With rd at 6 the fraction stops after six decimals.
    number(1.0 / 3, PRINT_END_OF_LINE);
    endLine();
    EXPECT_EQ(written(), " 5  6\r\n -2.5  1E+20\r\n 0.333333\r\n");
}

TEST_F(PrintTextTest, LongValuesGoOnOnTheNextLine)
{
    // Columns 79 and 80 are still free and take "bc"; the full line is then written and "d" starts
    // the next.
    string(std::string(78, 'a'), PRINT_SEMICOLON);
    string("bcd", PRINT_END_OF_LINE);
    endLine();
    EXPECT_EQ(written(), std::string(78, 'a') + "bc\r\nd\r\n");
}

TEST_F(PrintTextTest, PaddedFieldsWiderThanTheLine)
{
    // The field of 100 fills the 80 columns and goes on for 20 in the next line, which is the
    // value returned. That rest is all blanks, so it is written as a single blank.
    int used = printPadded(&unit, "hello", 5, 100, 81, &out);
    EXPECT_EQ(used, 20);
    EXPECT_EQ(position(), 21);
    endLine();
    EXPECT_EQ(written(), "hello\r\n \r\n");
}

using PrintWindowTextTest = TerminalTest;

TEST_F(PrintWindowTextTest, PendingLineIsDrawnWithoutMovingOn)
{
    fieldsconfig.decimalPoint = '.';
    window(0, 0, 4, 20);
    unit.uftype = UFTYPE_WINDOW;
    unit.ufreclen = 20;
    std::vector<uint8_t> line(22, ' ');
    unit.uflinebuf = line.data();
    // A count of 1 marks an empty line, with the next character going to column 1.
    setCountedLength(line.data(), 1);
    int error = 0;
    PrintOutput out;
    double v = 7;
    printValue(&unit, false, &v, PRINT_SEMICOLON, &out);
    // The pending text is drawn on the last row without scrolling, and the count stays at 4, after
    // the three characters " 7 ". The next value can thus join the same line, which scrolls to row
    // 2 only when writePrintLine ends it.
    showPendingWindowLine(&unit, &error);
    EXPECT_EQ(text(3, 0, 5), " 7   ");
    EXPECT_EQ(countedLength(line.data()), 4);
    // The next PRINT continues the same line.
    std::string more = counted("ok");
    printValue(&unit, true, more.data(), PRINT_END_OF_LINE, &out);
    writePrintLine(&unit, -1, &error);
    EXPECT_EQ(text(2, 0, 6), " 7 ok ");
    EXPECT_EQ(error + out.error, 0);
    unit.uflinebuf = nullptr;
}

TEST_F(PrintWindowTextTest, PendingLineWithoutRoomForItsCopyIsNotShown)
{
    window(0, 0, 4, 20);
    unit.uftype = UFTYPE_WINDOW;
    unit.ufreclen = 20;
    std::vector<uint8_t> line(22, ' ');
    unit.uflinebuf = line.data();
    setCountedLength(line.data(), 4);
    memcpy(countedBytes(line.data()), "abc", 3);
    // An arbitrary mark that shows whether the failed call touched this field.
    unit.uflastControl = 12;
    int error = 0;
    // Makes the allocation for the line's copy fail. The call must then draw nothing, report no
    // error and keep the pending line, so that it can still be shown later.
    zvFailAllocationsFrom("link/remotestubs.cpp");
    showPendingWindowLine(&unit, &error);
    // Lifted before the second call, which needs the copy to succeed.
    zvFailAllocationsFrom(nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(unit.uflastControl, 12);
    EXPECT_EQ(text(3, 0, 3), "   ");
    EXPECT_EQ(countedLength(line.data()), 4);
    // With room the same line is shown on the last row.
    showPendingWindowLine(&unit, &error);
    EXPECT_EQ(text(3, 0, 3), "abc");
    unit.uflinebuf = nullptr;
}

}  // namespace
