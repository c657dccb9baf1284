// Tests of printed-line output and the printer translation tables.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "files/fileos.h"
#include "files/ufcb.h"
#include "gui/terminalfixture.h"
#include "interp/printers.h"
#include "support/displayfile.h"
#include "support/testsupport.h"

namespace {

// A display file unit writing into a file of a temporary folder.
struct PrintedLineTest : ::testing::Test, DisplayFile {
    // The printer tables and option 4 are global, so whatever a test sets there is cleared here
    // and cannot reach the next test.
    void TearDown() override
    {
        close();
        freePrinterTables();
        optionSet[4] = 0;
    }
    // Appends text at the print position, as PRINT composes a line.
    void put(const std::string& text)
    {
        // Print positions count from 1 and the text starts after a two-byte count, so position 1
        // is line[2] and position 4 is line[5]. The copy checks no bounds: the text must fit
        // between the position and the record length.
        memcpy(line.data() + 2 + position() - 1, text.data(), text.size());
        setPosition(position() + (int)text.size());
    }
    // The error starts at -1, so a returned 0 proves that writePrintLine set it. The two checks
    // run on every call, failing lines included: the position must be back at 1 and the record
    // blank, because put() writes over the buffer without clearing it.
    int print(const std::string& text, int count = -1)
    {
        put(text);
        int error = -1;
        writePrintLine(&unit, count, &error);
        EXPECT_EQ(position(), 1);
        EXPECT_EQ(std::string(line.begin() + 2, line.end()), std::string(unit.ufreclen, ' '));
        return error;
    }
};

TEST_F(PrintedLineTest, LineEndingsAndTrailingBlanks)
{
    struct Case {
        int reclen, eolMode, count;
        std::string text, expected;
        int lineCount;   // the file's line counter after the line, from 5
    };
    // Mode 2 ends a line with CR LF and mode 1 with LF alone; count -1 gives one ending. A count
    // of 3 gives three endings and raises the counter from 5 to 8.
    const Case cases[] = {
        {10, 2, -1, "ABC   ", "ABC\r\n", 6},
        {10, 2, -1, "", " \r\n", 6},             // a blank line keeps one blank
        {10, 1, 3, "X", "X\n\n\n", 8},
        {1, 2, -1, "Z", "Z\n", 6},               // record length 1: always LF
        {10, 2, 0, "OVER", "OVER\r", 5},         // carriage return alone
        {10, 2, 2, "  A  ", "  A\r\n\r\n", 7},
        {10, 2, -1, "PAGE\f  ", "PAGE\f", 0},    // no ending after a form feed, which restarts the count
        {10, 0, -1, "abc", "abc", 5},            // EOL=NONE: up to the print position
        {6, 2, -2, "ab", "ab    ", 5},           // the record unchanged
    };
    for (const Case& c : cases) {
        open(c.reclen, c.eolMode);
        // Starting from 5 tells a counter left alone (5) from one restarted by a form feed (0).
        file.lineCount = 5;
        EXPECT_EQ(print(c.text, c.count), 0);
        EXPECT_EQ(written(), c.expected) << "[" << c.text << "] count " << c.count;
        EXPECT_EQ(file.lineCount, c.lineCount) << "[" << c.text << "] count " << c.count;
        close();
    }
}

TEST_F(PrintedLineTest, FormFeedRestartsTheLineCounter)
{
    open(20);
    file.lineCount = 40;
    print("END\f");
    EXPECT_EQ(file.lineCount, 0);
    print("NEXT");
    EXPECT_EQ(file.lineCount, 1);
    EXPECT_EQ(written(), "END\fNEXT\r\n");
}

TEST_F(PrintedLineTest, WholeRecordsWithOption4AndCountMinusTwoEndsLineEndings)
{
    // Mode 0 alone would write just "abc", up to the print position, so the three blanks expected
    // below come from option 4.
    open(6, 0);
    optionSet[4] = 1;
    print("abc");
    EXPECT_EQ(written(), "abc   ");
    optionSet[4] = 0;
    open(6, 2);
    print("ab", -2);
    // Count -2 leaves the unit in mode 0, although it was opened with mode 2. The next line,
    // printed with the default count, therefore gets neither padding nor an ending.
    EXPECT_EQ(unit.ufeol, 0);
    print("cd");
    EXPECT_EQ(written(), "ab    cd");
}

// ---- translation through a configured printer type ---------------------------------

struct PrinterTranslationTest : PrintedLineTest {
    int defineType(const char* name) { return printerTypeRow(name); }
    void define(int row, const std::string& key, const std::string& value, int lpp = 0)
    {
        definePrinterKey(row, counted(key).data(), lpp, counted(value).data());
    }
};

TEST_F(PrinterTranslationTest, BracketKeysOfTheUnitsTypeThenRowZero)
{
    int laser = defineType("LASER");
    ASSERT_EQ(laser, 1);
    // The literal is split because a hex escape takes every hex digit after it, and E is one.
    define(laser, "[BOLD]", "\x1b" "E");
    define(0, "[BOLD]", "<default bold>");
    // Only row 0 defines this key. Its 60 lines per page must reach unit.ufrows when the key is
    // used, even though the unit has a type of its own.
    define(0, "[UL]", "\x1b-1", 60);
    open(40);
    ASSERT_EQ(attachPrinterTypeByName(&unit, "laser", 1), 0);
    // Keys match in either case, the type's own [BOLD] wins over row 0's, and [NONE], defined
    // nowhere, is printed as it stands.
    EXPECT_EQ(print("AB[bold]CD[UL]x[NONE]"), 0);
    EXPECT_EQ(written(), "AB\x1b" "ECD\x1b-1x[NONE]\r\n");
    EXPECT_EQ(unit.ufrows, 60);

    // A unit without a type takes row 0's keys.
    ufcb plain;
    std::vector<uint8_t> buffer(42, ' ');
    plain.uffcb = &file;
    plain.uftype = UFTYPE_DISPLAY;
    plain.ufreclen = 40;
    plain.uflinebuf = buffer.data();
    plain.ufcurrent = unit.ufcurrent;   // each file number writes at its own position
    memcpy(buffer.data() + 2, "[BOLD]", 6);
    // The count holds the next print position, so six characters give 7.
    setCountedLength(buffer.data(), 7);
    int error = -1;
    writePrintLine(&plain, -1, &error);
    // The vector owns these bytes, so the unit gives up its pointer before either is destroyed.
    plain.uflinebuf = nullptr;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(written(), "AB\x1b" "ECD\x1b-1x[NONE]\r\n<default bold>\r\n");
}

TEST_F(PrinterTranslationTest, ParameterisedKeys)
{
    int row = defineType("HP");
    // The letters named in the key are placeholders in the value: (16,7) turns "(sAB" into
    // "(s167", and (16) alone leaves the B standing.
    define(row, "[COND(A,B)]", "\x1b(sAB");
    // The record must hold the longest key typed below, 93 characters with its 86 y's.
    open(120);
    setUnitPrinterType(&unit, row);
    EXPECT_EQ(print("[COND(16,7)]"), 0);
    EXPECT_EQ(print("[cond(16)]"), 0);
    EXPECT_EQ(written(), "\x1b(s167\r\n\x1b(s16B\r\n");
    EXPECT_EQ(print("x[COND(16,7]"), ERR_PRINTER_KEY_END);
    // The line is dropped with its failing key.
    EXPECT_EQ(written(), "\x1b(s167\r\n\x1b(s16B\r\n");
    EXPECT_EQ(print("[COND(16,7"), 0);   // no "]": never scanned for keys
    EXPECT_EQ(print("[COND(16,7)x]"), ERR_PRINTER_KEY_END);
    // The argument is put in three times, so 85 characters make 255 bytes and 86 make 258, which
    // is over the limit.
    define(row, "[BIG(A)]", "AAA");
    EXPECT_EQ(print("[BIG(" + std::string(85, 'y') + ")]"), 0);   // 255 bytes fit
    EXPECT_EQ(print("[BIG(" + std::string(86, 'y') + ")]"), ERR_PRINTER_VALUE_LONG);
    // The defined key has no closing parenthesis, which is reported when a line uses it.
    define(row, "[ODD(A]", "A");
    EXPECT_EQ(print("[ODD(1)]"), ERR_PRINTER_PARAMETERS);
}

TEST_F(PrinterTranslationTest, PlusEscapesAndTheBuiltinSetupSequence)
{
    define(0, "+\x07", "BEL", 0);
    open(40);
    EXPECT_EQ(print("a+\x07" "b+c"), 0);
    EXPECT_EQ(written(), "aBELb+c\r\n");

    freePrinterTables();
    ASSERT_TRUE(selectBuiltinPrinterCodes("OKIDATA"));
    open(40);
    // The length is given because the sequence contains a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(print(std::string("+\x02\x05\x00\x0F\x18\x42", 7) + "T"), 0);
    EXPECT_EQ(written(), std::string("\x1D\x1B\x25\x39\x24\x1B\x35\x1B\x46" "66T\r\n"));

    freePrinterTables();
    ASSERT_TRUE(selectBuiltinPrinterCodes("EPSON"));
    open(40);
    EXPECT_EQ(print(std::string("+\x02\x05\x00\x0C\x00\x00", 7)), 0);
    EXPECT_EQ(written(), "\x12\r\n");
    EXPECT_FALSE(selectBuiltinPrinterCodes("LASERJET"));
}

TEST_F(PrinterTranslationTest, InitStringOnceBeforeTheFirstLine)
{
    int row = defineType("DOT");
    // Defining [INIT+] marks the row with hasInit, and attaching the row to a unit sets
    // ufinitPending. The first line then writes the string ahead of its text, and later lines do
    // not repeat it.
    define(row, "[INIT+]", "<init>");
    define(row, "[BAD(A)]", "A");
    EXPECT_EQ(printerTypes[row].hasInit, 1);
    open(20);
    setUnitPrinterType(&unit, row);
    EXPECT_EQ(unit.ufinitPending, 1);
    EXPECT_EQ(print("one"), 0);
    EXPECT_EQ(print("[BAD(x]"), ERR_PRINTER_KEY_END);
    EXPECT_EQ(print("two"), 0);
    EXPECT_EQ(written(), "<init>one\r\ntwo\r\n");

    ufcb narrow;
    std::vector<uint8_t> buffer(8, ' ');
    narrow.uffcb = &file;
    narrow.uftype = UFTYPE_DISPLAY;
    // The record has six columns, one fewer than the characters of [INIT+]; with the init string
    // pending, the write must report an error.
    narrow.ufreclen = 6;
    narrow.uflinebuf = buffer.data();
    setUnitPrinterType(&narrow, row);
    int error = 0;
    writePrintLine(&narrow, -1, &error);
    narrow.uflinebuf = nullptr;
    EXPECT_EQ(error, ERR_OUT_OF_MEMORY);
}

TEST_F(PrinterTranslationTest, TypesSelectionsAndAttaching)
{
    // Row 0 holds the default keys, so types fill the rows from 1 up. Once they are full, a new
    // name gets 0, which is no type's row.
    for (int k = 1; k < PRINTER_TYPE_COUNT; k++)
        ASSERT_EQ(printerTypeRow(("T" + std::to_string(k)).c_str()), k);
    EXPECT_EQ(printerTypeRow("ONE_TOO_MANY"), 0);
    EXPECT_EQ(printerTypeRow("T7"), 7);   // an existing type keeps its row
    // Mode 1 compares the whole name, in either case; mode 2 looks for a type's name inside the
    // text and takes the lowest row that matches.
    EXPECT_EQ(findPrinterType("t12", 1), 12);
    EXPECT_EQ(findPrinterType("PRN:/T12", 2), 1);   // "T1" occurs first
    EXPECT_EQ(printerTypeRow(std::string(67, 'N').c_str()), 0);

    addPrinterSelection("LPT", "T3");
    addPrinterSelection("LPT2", "MISSING");
    ufcb a, b, c;
    // Both selections occur in this name, and LPT2 decides; its type does not exist, hence the
    // error. The next name contains only LPT and gets T3.
    EXPECT_EQ(attachPrinterTable(&a, "PRN:/LPT2"), ERR_PRINTER_TYPE_UNDEFINED);
    EXPECT_EQ(attachPrinterTable(&b, "prn:/lpt1"), 0);
    EXPECT_EQ(b.ufprn_table, 3);
    // Finding no type is an error in mode 1 only.
    EXPECT_EQ(attachPrinterTypeByName(&c, "NOPE", 2), 0);
    EXPECT_EQ(attachPrinterTypeByName(&c, "NOPE", 1), ERR_PRINTER_TYPE_UNDEFINED);
    // The device name matches nothing, so the type is found in the description.
    EXPECT_EQ(attachPrinterTableForDevice(&c, "PRN:/10", "Office T9 printer"), 0);
    EXPECT_EQ(c.ufprn_table, 9);
}

// ---- a window: SCREEN_PRINT_COUNTED and SCREEN_SCROLL_UP -----------------------------

using PrintedWindowLineTest = TerminalTest;

TEST_F(PrintedWindowLineTest, LineGoesToTheLastRowAndTheWindowScrolls)
{
    window(2, 5, 3, 10);
    unit.uftype = UFTYPE_WINDOW;
    unit.ufreclen = 10;
    std::vector<uint8_t> buffer(12, ' ');
    unit.uflinebuf = buffer.data();
    // Each text is copied to the start of the buffer without clearing it, which relies on
    // writePrintLine leaving the record blank.
    auto printLine = [&](const std::string& text, int count) {
        memcpy(buffer.data() + 2, text.data(), text.size());
        int error = -1;
        writePrintLine(&unit, count, &error);
        EXPECT_EQ(error, 0);
    };
    // The line is drawn on the window's last row, 4, and its one line ending scrolls it up to row
    // 3.
    printLine("first", -1);
    EXPECT_EQ(text(3, 5, 10), "first     ");
    EXPECT_EQ(text(4, 5, 10), "          ");
    // Two line endings scroll by two: "second" goes from row 4 to row 2, "first" leaves the
    // window, and the count becomes 1 + 2 = 3.
    printLine("second", 2);
    EXPECT_EQ(text(2, 5, 10), "second    ");
    EXPECT_EQ(text(3, 5, 10), "          ");
    EXPECT_EQ(unit.ufwinLineCount, 3);
    EXPECT_EQ(text(1, 5, 10), "          ");   // nothing above the window moved
    // A form feed clears the window and takes back its line ending.
    printLine("\f", -1);
    EXPECT_EQ(unit.ufwinLineCount, 0);
    EXPECT_EQ(text(2, 5, 10), "          ");
    unit.uflinebuf = nullptr;
}

}  // namespace
