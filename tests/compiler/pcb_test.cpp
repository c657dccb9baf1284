// Program control blocks, the dictionary's limits and the scanner.
#include <cstring>
#include <string>

#include "core/dictentry.h"
#include "core/errors.h"
#include "fixture.h"

namespace {

using Program = CompilerFixture;

TEST_F(Program, DefaultsOfANewProgram)
{
    pcb* p = t.curpcb;
    ASSERT_EQ(p, programList);
    EXPECT_EQ(p->formatNumber, 37);
    EXPECT_EQ(p->firstLine, -2);
    EXPECT_EQ(p->currentLine, -1);
    EXPECT_EQ(p->errorLine, -1);
    EXPECT_EQ(p->listFrom, -3);
    EXPECT_EQ(p->optionBytes[0], 1);
    EXPECT_EQ(p->optionBytes[1], 24);
    EXPECT_EQ(p->onTable[0], -2);
    EXPECT_EQ(p->onTable[5], -3);
    EXPECT_EQ(p->onTable[12], 0);
    EXPECT_EQ(p->onTable[13], -3);
    EXPECT_EQ(p->onTable[24], 0);
    // A second program goes right behind the head.
    ASSERT_EQ(allocatePCB(1, 1, "LIB.ZV"), 0);
    // LIB2 is allocated after LIB but ends up in front of it, because a new program is put between
    // the head and what followed it. The current program stays the head.
    ASSERT_EQ(allocatePCB(1, 1, "LIB2.ZV"), 0);
    EXPECT_EQ(t.curpcb, p);
    EXPECT_STREQ(programList->next->progname, "LIB2.ZV");
    EXPECT_STREQ(programList->next->next->progname, "LIB.ZV");
}

TEST(ProgramNames, BaseNameLength)
{
    EXPECT_EQ(programBaseNameLength("C:\\APP\\MENU.ZV"), 11);
    // The dot belongs to the folder APP.D, so it does not start an extension and all 13 characters
    // count.
    EXPECT_EQ(programBaseNameLength("C:\\APP.D\\MENU"), 13);
    EXPECT_EQ(programBaseNameLength("MENU"), 4);
}

TEST(DictionarySizes, Table)
{
    EXPECT_EQ(inPlaceDataDictSize(30), 88);
    EXPECT_EQ(inPlaceDataDictSize(31), 92);
    // A name takes its length plus 2, rounded up to a multiple of 4: 6 gives 8, 7 gives 12. No
    // name takes nothing.
    const struct { int n, size; } names[] = {{0, 0}, {5, 8}, {6, 8}, {7, 12}, {30, 32}};
    for (const auto& c : names)
        EXPECT_EQ(nameStorageSize(c.n), c.size) << c.n;
    dictEntry e{};
    e.flag = DE_STRING;
    e.declaredLength = e.currentLength = 30;
    // The 56 bytes of the entry and 32 for a 30-character value kept in place. Once the entry is
    // an array, its values are no longer counted and 56 remain.
    EXPECT_EQ(e.storageSize(), 88);
    EXPECT_EQ(e.elementStorageSize(), 32);
    e.setDeclaredArray(true);
    EXPECT_EQ(e.storageSize(), 56);
    e.flag = 0;
    EXPECT_EQ(e.entrySize(), 56);
    EXPECT_EQ(e.elementSize(), 8);
}

TEST(DictionaryEntries, ImplicitArray)
{
    dictEntry e{};
    e.setImplicitArray();
    EXPECT_EQ(e.implicitDim(), 1);
    EXPECT_TRUE(e.isArray());
    EXPECT_EQ(e.elementCount(), 10);
    e.setExplicitDim();
    EXPECT_EQ(e.implicitDim(), 0);
}

// Links lines into the chain by hand, as the line store does.
static void addLine(pcb* p, int index, int number, int16_t next)
{
    p->lineptr[index].numberAndFlags = number;
    p->lineptr[index].next = next;
    // The count is set from the index, not raised by one, so lines have to be added in index
    // order.
    p->lineCount = index + 1;
}

TEST_F(Program, FindLine)
{
    pcb* p = t.curpcb;
    // A pointer that is not null shows that findLine itself clears it when it finds nothing.
    linetbl* found = reinterpret_cast<linetbl*>(1);
    EXPECT_EQ(findLine(p, 10, &found), -1);
    EXPECT_EQ(found, nullptr);
    // Lines 10, 20, 30 stored out of order: 20 at 0, 10 at 1, 30 at 2.
    addLine(p, 0, 20, 2);
    addLine(p, 1, 10, 0);
    addLine(p, 2, 30, -2);
    // The chain now runs 1, 0, 2, which gives 10, 20, 30; the next value -2 ends it.
    p->firstLine = 1;
    EXPECT_EQ(findLine(p, 20, &found), 0);
    EXPECT_EQ(found, &p->lineptr[0]);
    // For a missing number the result is the complement of the index of the line before it, and
    // found points at that line. Index 0 gives -1, the same value as for no line before, so found
    // has to tell the two apart.
    EXPECT_EQ(findLine(p, 25, &found), ~0);
    EXPECT_EQ(found, &p->lineptr[0]);
    EXPECT_EQ(findLine(p, 35, &found), ~2);
    EXPECT_EQ(findLine(p, 5, &found), -1);
    EXPECT_EQ(found, nullptr);
    static uint8_t code[] = {1, 0x6E};
    // The code pointer goes past the length byte, which is read as code[-1].
    p->lineptr[1].code = code + 1;
    EXPECT_EQ(findPreviousLine(p, 0), 1);
    EXPECT_EQ(findPreviousLine(p, 1), -1);
}

TEST_F(Program, NamesFiledByTheLineStoreAreFound)
{
    Bytes image;
    ASSERT_GT(compile("TOTAL = TOTAL + 1", true, &image), 0);
    adoptPendingEntries(t.curpcb, commandWork);
    pcb* p = t.curpcb;
    // TOTAL occurs twice but is filed once; the literal 1 is the second entry. It adds 56 entry
    // bytes and no name bytes.
    EXPECT_EQ(p->dictEntryCount, 2);
    EXPECT_EQ(p->nameBytes, nameStorageSize(5));
    EXPECT_EQ(p->entryBytes, 2 * 56);
    EXPECT_TRUE(p->editFlags & EDIT_LINES_CHANGED);
    const uint8_t total[] = "total";
    // Lower-case letters find the name stored as TOTAL, at the first dictionary index, 256.
    EXPECT_EQ(findDictName(p, total, 5), 256);
    char buffer[40];
    getDictName(p, 256, buffer);
    EXPECT_STREQ(buffer, "TOTAL");
    EXPECT_EQ(dictNameAt(p, 257), nullptr);   // a literal has no name
}

// The dictionary holds at most 32511 slots: a new name beyond them is 9000.
TEST_F(Program, DictionaryLimit)
{
    pcb* p = t.curpcb;
    freePCBTables(p);
    ASSERT_TRUE(allocatePCBTables(p, 1, MAX_DICTIONARY_ELEMENTS - 1));
    static dictEntry used{};
    // Every slot is taken, one short of the limit, so the next new name has to make the table
    // grow.
    for (int i = 0; i < p->dict_lim; i++)
        p->dictEntryPointer[i] = &used;
    p->dictEntryCount = p->dict_lim;
    Bytes image;
    ASSERT_GT(compile("X", true, &image), 0);
    EXPECT_EQ(p->dict_lim, MAX_DICTIONARY_ELEMENTS);
    // X is not adopted by the first compile and is new again here. It would take the last slot,
    // which leaves none for Y.
    EXPECT_EQ(compile("X + Y", true, &image), -ERR_OUT_OF_MEMORY);
    // The slots share one static entry that the program does not own, so they are emptied before
    // the program is torn down.
    for (int i = 0; i < p->dict_lim; i++)
        p->dictEntryPointer[i] = nullptr;
}

TEST(Scanner, Pieces)
{
    // The count is of source characters used, not of characters written: "print   a , b" uses 5
    // letters and 3 blanks, 8 in all, and writes PRINT.
    const struct { const char* source; const char* piece; int count; } cases[] = {
        {"print   a , b", "PRINT", 8},
        {"a , b", "A ", 2},
        {"A(B,C)", "A(B,C)", 6},
        {"x else y", "X ", 2},
        {"xelse y", "X", 1},
        {"REM a comment", "REM", 3},
        {"MAT A = B", "MAT A = B", 9},
        {"LET A = B", "LET", 4},
        {"a=1  and  not b", "A=1 AND NOT B", 15},
        {"\"it\"\"s\" x", "\"it\"\"s\"", 8},
        {"not  x", "NOT X", 6},
        {"a  <=  b", "A <= B", 8},
        {"x ! note", "X ", 2},
        {"a:b", "A", 1},
        {"a:=b", "A:=B", 4},
    };
    for (const auto& c : cases) {
        char out[100];
        int count = scanStatement(c.source, out, 0, sizeof out);
        EXPECT_EQ(count, c.count) << c.source;
        if (count >= 0) {
            EXPECT_STREQ(out, c.piece) << c.source;
        }
    }
    char out[100];
    EXPECT_EQ(scanStatement("\"open", out, 0, sizeof out), -ERR_OPEN_QUOTE);
    EXPECT_EQ(scanStatement("(a", out, 0, sizeof out), -ERR_UNBALANCED_PARENTHESES);
    EXPECT_EQ(scanStatement("a)", out, 0, sizeof out), -ERR_UNBALANCED_PARENTHESES);
    // The third argument says how many parentheses are already open, so the text refused above now
    // passes.
    EXPECT_EQ(scanStatement("a)", out, 1, sizeof out), 2);
    // In place, the closing parenthesis of a call ends an argument.
    char in[] = "b)";
    EXPECT_EQ(scanStatement(in, in, 0, sizeof in), 1);
    // A piece that does not fit its output is too complex, and nothing is
    // written past the room given: "A +B" grows to "A + B".
    char small[8];
    memset(small, '#', sizeof small);
    EXPECT_EQ(scanStatement("A +B +C", small, 0, 6), -ERR_EXPRESSION_TOO_COMPLEX);
    EXPECT_EQ(small[6], '#');
    // "A + B" and its closing zero byte fill the 6 bytes exactly.
    EXPECT_EQ(scanStatement("A +B", small, 0, 6), 4);
    EXPECT_STREQ(small, "A + B");
}

}  // namespace
