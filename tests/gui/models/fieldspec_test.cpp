// fieldspec_test.cpp - field specifications into field control blocks: the
// table of specifications and what each gives, several to a string, the
// cell form of multi-value controls, the highlight form, and blocks that
// own their masks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "gui/models/fieldspec.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

namespace {

// Bits for the options member of Expected, joined with | where a case needs more than one. The
// numbers belong to these tests alone: the parser never sees them, because setOptions turns each
// bit into the setting the parser reads.
enum : int { RELAXED = 1, WINDOW_ON_FIELD = 2, S36 = 4, BUTTONS = 8 };

// Counted strings laid stride bytes apart, as a string array holds them.
std::vector<char> countedStrings(const std::vector<std::string>& texts, int stride)
{
    // Each string is a two-byte length followed by its text, with no terminator, so a text may
    // take at most stride - 2 bytes or it runs into the next string. The longest length an int16_t
    // holds is 32767, which is why the overlong tests use a stride of 32769.
    std::vector<char> bytes(texts.size() * stride + 1, 0);
    for (size_t i = 0; i < texts.size(); i++) {
        int16_t length = static_cast<int16_t>(texts[i].size());
        // Copied byte by byte, since the buffer is a char array and a stride may put a length at
        // an odd offset.
        memcpy(&bytes[i * stride], &length, 2);
        memcpy(&bytes[i * stride + 2], texts[i].data(), texts[i].size());
    }
    return bytes;
}

// Parses against a fixed window of 24 rows and 80 columns. The parser also reads its settings from
// global structures, so each test starts from known values there and puts the old ones back. The
// results beside the error code land in members, which keep their values from one parse to the
// next within a test.
class FieldSpec : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whole structures are saved rather than single settings, so whatever setOptions changes
        // later in a test is undone too.
        savedConfig = Clientfieldsconfig;
        savedState = Clientinputstate;
        savedSide = programSide;
        programSide = false;
        // The three screen attributes get values of their own, so the expected flags can be traced
        // to the letter that gave them: R yields 0x70, and H brings in 0x08.
        Clientfieldsconfig.screenN.reset(0x07);
        Clientfieldsconfig.screenH.reset(0x08);
        Clientfieldsconfig.screenR.reset(0x70);
        Clientfieldsconfig.attributeVariant = 'Y';
        window.ufwinsize.set(24, 80);
        // The base for field attributes. It differs from the 0x07 of screenN, so a test can tell
        // which of the two a parse started from.
        window.ufattr.reset(0x1E);
        // Must come after the saves above, because it writes to the same global structures.
        setOptions(0);
    }
    void TearDown() override
    {
        Clientfieldsconfig = savedConfig;
        Clientinputstate = savedState;
        programSide = savedSide;
    }

    // Sets all four settings on every call. A bit left out switches its setting off, so a case in
    // a table never inherits the options of the case before it.
    void setOptions(int options)
    {
        Clientfieldsconfig.relaxedFieldSpecs = (options & RELAXED) != 0;
        Clientfieldsconfig.windowOnField = (options & WINDOW_ON_FIELD) != 0;
        Clientfieldsconfig.s36Mode = (options & S36) != 0;
        Clientinputstate.inputKind = options & BUTTONS ? INPUT_KIND_BUTTONS : 0;
    }

    // Parses the strings into blocks (room for maxFields); the error.
    int parse(const std::vector<std::string>& texts, std::vector<cfld>& blocks, int maxFields, int stride = 200)
    {
        // The strings live only until this method returns, while the tests read the blocks
        // afterwards. A mask therefore has to be a copy owned by its block, not a pointer into
        // this text.
        std::vector<char> specs = countedStrings(texts, stride);
        // Clearing first destroys the blocks of an earlier parse, masks included, and resize then
        // builds fresh ones. With resize alone, old blocks would survive and their values could
        // pass for new results.
        blocks.clear();
        blocks.resize(maxFields);
        // No count can be -1, so a test that compares the count also proves that the parser wrote
        // it. startField is deliberately not reset here: one test checks that the caller's value
        // survives.
        protectedCount = -1;
        return parseFieldSpec(&window, blocks.data(), nullptr, specs.data(), static_cast<int>(texts.size()), stride,
                              maxFields, &parsed, &protectedCount, &startField, buttonRows);
    }

    FieldsConfig savedConfig;
    inputstate savedState;
    bool savedSide = true;
    ufcb window;
    int32_t parsed = 0;       // the fields parsed, or the one in error
    int32_t protectedCount = 0;
    int32_t startField = 0;   // where input starts: left alone unless a field asks for the cursor
    int32_t buttonRows = 0;   // the rows of the main frame's button row
};

// A case names just the members that differ from the defaults, but on success the omitted ones are
// compared too, so an unexpected cursor position or mask fails the case. Designated initialisers
// have to follow declaration order, so a new member's place here decides where the cases may name
// it.
struct Expected {
    const char* spec;
    int options = 0;
    int error = 0;
    // Counted from 0, while the specification counts from 1: "5,10,C 20" gives row 4 and column 9.
    int32_t row = 0, column = 0;
    int32_t letter = 0;
    // width is the cells shown and datalen the length of the value. They differ in the "/" forms:
    // "10/C 20" shows 10 cells of a 20 character value, and "0/C 20" falls back to a width of 20.
    int32_t width = 0, datalen = 0, decimals = 0;
    // Compared as whole values, so a flag too many fails a case just as a missing one does.
    uint32_t fieldFlags = 0, formatFlags = 0;
    // The size of a GRID, LIST or P area. GRID 10/40 gives 10 rows and 40 columns here while its
    // width and datalen stay 1; for P both stay 0.
    int32_t areaRows = 0, areaColumns = 0;
    int32_t listOperation = 0, selectionMode = 0;
    // A function key sits above the low byte, so F1 is 1 << 8, or 256, and F2 is 512. A
    // hexadecimal character code is stored as it is: X0D gives 13.
    int32_t keyValue = 0;
    // The text between the outer parentheses, so "PIC((((#.##))" keeps "(((#.##)", whose 8
    // characters are also its width. Null means the block must have no mask at all.
    const char* mask = nullptr;
    // Counted from 0, with -1 for a part that names no position: "C 5,3" gives 2, and "C 5,5"
    // gives 4, the last cell of the field.
    int32_t startCursorPos = -1;
    int32_t searchRow = 0, searchColumn = 0;
};

// Every case of one field text in a 24 x 80 window: the block it fills, or
// its error; an error leaves cnt on the field text in error (0) and, like a
// success, no block of the allocator behind once the blocks are gone.
TEST_F(FieldSpec, EverySpecificationGivesItsBlockOrItsError)
{
    const uint32_t own = FIELD_OWN_ATTRIBUTE;
    // The window has 24 * 80 = 1920 cells, and a field has to end within them. "1,1,C 1920" fills
    // it exactly and 1921 is refused; "24,80,C 1" takes the last cell and a length of 2 is
    // refused. Column 81 is accepted on row 1, where the next row follows, but not on row 24.
    // Column 82 is refused even on row 1. Areas are held to the rows and columns themselves: 23
    // rows fit from row 2, 30 do not.
    const Expected cases[] = {
        // Position and plain formats.
        {.spec = "5,10,C 20", .row = 4, .column = 9, .letter = 'C', .width = 20, .datalen = 20},
        {.spec = "  5 , 1 0 ,C 20", .row = 4, .column = 9, .letter = 'C', .width = 20, .datalen = 20},
        {.spec = "1,81,C 1", .column = 80, .letter = 'C', .width = 1, .datalen = 1},
        {.spec = "24,81,C 1", .error = ERR_FIELD_COLUMN},
        {.spec = "24,80,C 1", .row = 23, .column = 79, .letter = 'C', .width = 1, .datalen = 1},
        {.spec = "24,80,C 2", .error = ERR_FIELD_COLUMN},
        {.spec = "1,1,C 1921", .error = ERR_FIELD_COLUMN},
        {.spec = "1,1,C 1920", .letter = 'C', .width = 1920, .datalen = 1920},
        {.spec = "0,1,C 5", .error = ERR_FIELD_ROW},
        {.spec = "25,1,C 5", .error = ERR_FIELD_ROW},
        {.spec = "1,0,C 5", .error = ERR_FIELD_COLUMN},
        {.spec = "1,82,C 1", .error = ERR_FIELD_COLUMN},
        {.spec = "1", .error = ERR_FIELD_SEPARATOR},
        {.spec = "1;1,C 5", .error = ERR_FIELD_SEPARATOR},
        {.spec = "1,1;C 5", .error = ERR_FIELD_SEPARATOR},
        {.spec = "1,1", .error = ERR_FIELD_SEPARATOR},
        {.spec = "A,1,C 5", .error = ERR_FIELD_SEPARATOR},
        // Numbers that do not fit 16 bits, or 32, are out of the window.
        {.spec = "65537,1,C 5", .error = ERR_FIELD_ROW},
        {.spec = "1,65537,C 5", .error = ERR_FIELD_COLUMN},
        {.spec = "4294967297,1,C 5", .error = ERR_FIELD_ROW},
        {.spec = "99999999999999999999,1,C 5", .error = ERR_FIELD_ROW},
        // A length beyond the longest text, whatever its display width.
        {.spec = "1,1,C 65537", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,C 4294967297", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,10/C 4294967296,S", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,10/C 32768", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,10/C 32767", .letter = 'C', .width = 10, .datalen = 32767},
        {.spec = "1,1,65537/C 5", .error = ERR_FIELD_COLUMN},
        {.spec = "1,1,N 5.4294967296", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,C 10/4294967296", .options = WINDOW_ON_FIELD, .error = ERR_FIELD_LENGTH},
        // The value behind a window on a field is a counted string.
        {.spec = "1,1,C 10/2147483647", .options = WINDOW_ON_FIELD, .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,C 10/32768", .options = WINDOW_ON_FIELD, .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,C 10/32767", .options = WINDOW_ON_FIELD, .letter = 'C', .width = 10, .datalen = 32767},
        // Lengths, decimals and the "/" forms.
        {.spec = "1,1,N 10.10", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,N 10.9", .letter = 'N', .width = 10, .datalen = 10, .decimals = 9},
        {.spec = "1,1,C 10/20", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1,C 10/20", .options = WINDOW_ON_FIELD, .letter = 'C', .width = 10, .datalen = 20},
        {.spec = "1,1,C 10/0", .options = WINDOW_ON_FIELD, .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,10/C 20", .letter = 'C', .width = 10, .datalen = 20},
        {.spec = "1,1,0/C 20", .letter = 'C', .width = 20, .datalen = 20},
        {.spec = "1,1,10 C 20", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1,10/", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1,C x", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,C 5 x", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,N 5.x", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1, ,H", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1,Q 5", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1,V 5", .letter = 'V', .width = 5, .datalen = 5},
        {.spec = "1,1,g 5", .letter = 'G', .width = 5, .datalen = 5},
        {.spec = "1,1,L 8", .letter = 'L', .width = 8, .datalen = 8, .formatFlags = FORMAT_FREE},
        // Suffix letters.
        {.spec = "1,1,CC 5", .letter = 'C', .width = 5, .datalen = 5, .formatFlags = FORMAT_CENTRED},
        {.spec = "1,1,VR 5", .letter = 'V', .width = 5, .datalen = 5, .formatFlags = FORMAT_RIGHT},
        {.spec = "1,1,cl 5", .letter = 'C', .width = 5, .datalen = 5, .fieldFlags = FIELD_LOWER_CASE},
        {.spec = "1,1,GU 5", .letter = 'G', .width = 5, .datalen = 5, .fieldFlags = FIELD_UPPER_CASE},
        {.spec = "1,1,GF 8", .letter = 'G', .width = 8, .datalen = 8, .formatFlags = FORMAT_FREE},
        {.spec = "1,1,NZ 8.2", .letter = 'N', .width = 8, .datalen = 8, .decimals = 2, .formatFlags = FORMAT_ZERO_BLANK},
        {.spec = "1,1,NC 5", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1,NF 5", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1,CZ 5", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1,LU 5", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1,DC 5", .error = ERR_FIELD_FORMAT},
        // Controls and areas.
        {.spec = "1,1,GRID 10/40", .letter = 'X', .width = 1, .datalen = 1, .formatFlags = FORMAT_GRID, .areaRows = 10,
         .areaColumns = 40},
        {.spec = "1,1,GRID 10", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,list 3/7", .letter = 'X', .width = 1, .datalen = 1, .formatFlags = FORMAT_LIST, .areaRows = 3,
         .areaColumns = 7},
        {.spec = "1,1,P 5/20", .letter = 'X', .formatFlags = FORMAT_PICTURE, .areaRows = 5, .areaColumns = 20},
        {.spec = "1,1,P 5", .error = ERR_FIELD_LENGTH},
        // An area inside the window, as a field; sizes beyond any window.
        {.spec = "1,1,P 4294967296/20", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,P 20/4294967296", .error = ERR_FIELD_LENGTH},
        {.spec = "2,2,P 30/20", .error = ERR_FIELD_ROW},
        {.spec = "2,2,P 23/20", .row = 1, .column = 1, .letter = 'X', .formatFlags = FORMAT_PICTURE, .areaRows = 23,
         .areaColumns = 20},
        {.spec = "2,62,P 5/20", .error = ERR_FIELD_COLUMN},
        {.spec = "2,61,P 5/20", .row = 1, .column = 60, .letter = 'X', .formatFlags = FORMAT_PICTURE, .areaRows = 5,
         .areaColumns = 20},
        {.spec = "20,1,GRID 6/40", .error = ERR_FIELD_ROW},
        {.spec = "1,50,LIST 5/40", .error = ERR_FIELD_COLUMN},
        {.spec = "1,1,COMBO 10", .letter = 'X', .width = 10, .datalen = 10, .formatFlags = FORMAT_COMBO_BOX},
        {.spec = "1,1,COMBO 10/30", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1,RADIOR 8", .letter = 'X', .width = 8, .datalen = 8, .formatFlags = FORMAT_RADIO | FORMAT_RIGHT},
        {.spec = "1,1,CHECK 8", .letter = 'X', .width = 8, .datalen = 8, .formatFlags = FORMAT_CHECK},
        {.spec = "1,1,SEARCH 10", .letter = 'X', .width = 10, .datalen = 10, .formatFlags = FORMAT_SEARCH},
        // PIC, FMT and DATE.
        {.spec = "1,1,PIC(###.##-)", .letter = 'P', .width = 7, .datalen = 7, .decimals = 2, .mask = "###.##-"},
        {.spec = "1,1,PIC(##.--)", .letter = 'P', .width = 5, .datalen = 5, .decimals = 2, .mask = "##.--"},
        {.spec = "1,1,PIC((((#.##))", .letter = 'P', .width = 8, .datalen = 8, .decimals = 2, .mask = "(((#.##)"},
        {.spec = "1,1,PIC(##.##))", .error = ERR_PIC_SPEC},
        {.spec = "1,1,PIC((##.##)", .error = ERR_PIC_SPEC},
        {.spec = "1,1,PIC(**.##))", .error = ERR_PIC_SPEC},
        {.spec = "1,1,PIC(**.##))", .options = S36, .letter = 'P', .width = 6, .datalen = 6, .decimals = 2,
         .mask = "**.##)"},
        {.spec = "1,1,pic ($#,###.##)", .letter = 'P', .width = 9, .datalen = 9, .decimals = 2, .mask = "$#,###.##"},
        {.spec = "1,1,PIC(##", .error = ERR_PIC_SPEC},
        {.spec = "1,1,PIC(", .error = ERR_PIC_SPEC},
        {.spec = "1,1,PIC 5", .error = ERR_PIC_SPEC},
        {.spec = "1,1,PX 5", .error = ERR_PIC_SPEC},
        {.spec = "1,1,FMT(999-99)", .letter = 'F', .width = 6, .datalen = 6, .decimals = 5, .mask = "999-99"},
        {.spec = "1,1,FMT(PP)", .error = ERR_FMT_SPEC},
        {.spec = "1,1,FMT(R-99)", .error = ERR_FMT_SPEC},
        {.spec = "1,1,FMT(99R)", .error = ERR_FMT_SPEC},
        {.spec = "1,1,FMT(9#)", .error = ERR_FMT_SPEC},
        {.spec = "1,1,FMT(--)", .error = ERR_FMT_SPEC},
        {.spec = "1,1,FMT(999", .error = ERR_FMT_SPEC},
        {.spec = "1,1,FMT 999", .error = ERR_FMT_SPEC},
        {.spec = "1,1,FM(999)", .error = ERR_FMT_SPEC},
        {.spec = "1,1,DATE(MM/DD/YY)", .letter = 'D', .width = 8, .datalen = 8, .mask = "M/D/Y"},
        {.spec = "1,1,DATE(month d, cy)", .letter = 'D', .width = 18, .datalen = 18, .mask = "MONTH D, CY"},
        {.spec = "1,1,DATE MM/DD/YY)", .error = ERR_FMT_SPEC},
        {.spec = "1,1,DATE(MM/DD/YY", .error = ERR_FMT_SPEC},
        // Attribute parts, the cursor position and protection.
        {.spec = "1,1,C 5,H", .letter = 'C', .width = 5, .datalen = 5, .fieldFlags = own},
        {.spec = "1,1,C 5,3", .letter = 'C', .width = 5, .datalen = 5, .startCursorPos = 2},
        {.spec = "1,1,C 5,5", .letter = 'C', .width = 5, .datalen = 5, .startCursorPos = 4},
        {.spec = "1,1,C 5,6", .error = ERR_FIELD_CURSOR},
        {.spec = "1,1,C 5,99999999999", .error = ERR_FIELD_CURSOR},
        {.spec = "1,1,C 5,^NOSUCH", .error = ERR_ATTRIBUTE_KEYWORD},
        {.spec = "1,1,C 5,[bad name]", .error = ERR_LIST_NAME},
        {.spec = "1,1,C 5,/Z", .error = ERR_COLOR_LETTER},
        {.spec = "1,1,C 5,/#12", .error = ERR_COLOR_VALUE},
        {.spec = "1,1,C 5,Q", .letter = 'C', .width = 5, .datalen = 5, .formatFlags = FORMAT_COMBO},
        {.spec = "1,1,C 5,PQ,F1", .letter = 'C', .width = 5, .datalen = 5, .fieldFlags = FIELD_PROTECTED},
        {.spec = "1,1,C 5,AEGLTX", .letter = 'C', .width = 5, .datalen = 5,
         .fieldFlags = FIELD_ADVANCE | FIELD_CHANGE_EXIT | FIELD_NO_WAIT | FIELD_LEAVE | FIELD_TAB_STOP | FIELD_EXIT},
        // Keys and NOWAIT.
        {.spec = "1,1,C 5,,F1", .letter = 'C', .width = 5, .datalen = 5, .keyValue = 1 << 8},
        {.spec = "1,1,C 5,,0", .letter = 'C', .width = 5, .datalen = 5, .keyValue = 10000 << 8},
        {.spec = "1,1,C 5,,bf2", .letter = 'C', .width = 5, .datalen = 5, .formatFlags = FORMAT_BUTTON, .keyValue = 2 << 8},
        {.spec = "1,1,C 5,,TX0D", .letter = 'C', .width = 5, .datalen = 5, .formatFlags = FORMAT_HOT_TEXT, .keyValue = 13},
        {.spec = "1,1,C 5,,-1", .letter = 'C', .width = 5, .datalen = 5, .keyValue = -1},
        {.spec = "1,1,C 5,,F513", .error = ERR_KEY_SPEC},
        {.spec = "1,1,C 5,,F513", .options = RELAXED, .letter = 'C', .width = 5, .datalen = 5},
        {.spec = "1,1,C 5,,B", .error = ERR_KEY_SPEC},
        {.spec = "1,1,C 5,,X0D5", .error = ERR_FIELD_SEPARATOR},
        {.spec = "1,1,C 5,,NOWAIT", .letter = 'C', .width = 5, .datalen = 5, .fieldFlags = FIELD_NO_WAIT},
        {.spec = "1,1,C 5,,n", .letter = 'C', .width = 5, .datalen = 5},
        {.spec = "1,1,C 5,,F1,nowait", .letter = 'C', .width = 5, .datalen = 5, .fieldFlags = FIELD_NO_WAIT,
         .keyValue = 1 << 8},
        {.spec = "1,1,C 5,,F1,F2", .error = ERR_UNEXPECTED_PART},
        {.spec = "1,1,C 5,,F1,N", .error = ERR_UNEXPECTED_PART},
        {.spec = "1,1,C 5,,F1,N", .options = RELAXED, .letter = 'C', .width = 5, .datalen = 5, .keyValue = 1 << 8},
        {.spec = "1,1,C 5,,F1,NOWAIT,X", .error = ERR_UNEXPECTED_PART},
        {.spec = "1,1,C 5,,,X", .error = ERR_UNEXPECTED_PART},
        {.spec = "1,1,C 5,,,X", .options = RELAXED, .letter = 'C', .width = 5, .datalen = 5},
        {.spec = "1,1,C 5,,F1,NOWAIT,X,Y,Z", .options = RELAXED, .letter = 'C', .width = 5, .datalen = 5,
         .fieldFlags = FIELD_NO_WAIT, .keyValue = 1 << 8},
        {.spec = "1,1,C 5,", .letter = 'C', .width = 5, .datalen = 5},
        {.spec = "1,1,C 5 x,H", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,C 5.2x", .error = ERR_FIELD_LENGTH},
        {.spec = "1,1,N 5.2/3", .error = ERR_FIELD_FORMAT},
        {.spec = "1,1,PIC(##)x", .error = ERR_FIELD_SEPARATOR},
        {.spec = "1,1,PIC(##)x", .options = RELAXED, .letter = 'P', .width = 2, .datalen = 2, .mask = "##"},
        // Operations and selections of multi-value fields.
        {.spec = "1,1,LIST 5/10,=CL", .letter = 'X', .width = 1, .datalen = 1, .fieldFlags = FIELD_OPERATION_C | FIELD_LEAVE,
         .formatFlags = FORMAT_LIST, .areaRows = 5, .areaColumns = 10, .listOperation = LIST_OPERATION_SET},
        {.spec = "1,1,GRID 5/10,+", .letter = 'X', .width = 1, .datalen = 1, .fieldFlags = FIELD_ADD_VALUES,
         .formatFlags = FORMAT_GRID, .areaRows = 5, .areaColumns = 10, .listOperation = LIST_OPERATION_SET},
        {.spec = "1,1,GRID 5/10,-,ALLC", .letter = 'X', .width = 1, .datalen = 1, .fieldFlags = FIELD_PREPEND_VALUES,
         .formatFlags = FORMAT_GRID, .areaRows = 5, .areaColumns = 10, .listOperation = LIST_OPERATION_SET,
         .selectionMode = SELECTION_ALL_COLUMNS},
        {.spec = "1,1,LIST 5/10,HEADERS,H", .letter = 'X', .width = 1, .datalen = 1, .fieldFlags = own,
         .formatFlags = FORMAT_LIST, .areaRows = 5, .areaColumns = 10, .listOperation = LIST_OPERATION_HEADERS},
        {.spec = "1,1,LIST 5/10,rowcnt", .letter = 'X', .width = 1, .datalen = 1, .formatFlags = FORMAT_LIST,
         .areaRows = 5, .areaColumns = 10, .listOperation = LIST_OPERATION_ROWCNT},
        {.spec = "1,1,LIST 5/10,ROWSUB,CUR", .letter = 'X', .width = 1, .datalen = 1, .formatFlags = FORMAT_LIST,
         .areaRows = 5, .areaColumns = 10, .listOperation = LIST_OPERATION_ROWSUB,
         .selectionMode = SELECTION_CURRENT},
        {.spec = "1,1,LIST 5/10,ROWSUB,,CUR", .error = ERR_UNEXPECTED_PART},
        {.spec = "1,1,COMBO 10,ROWS", .error = ERR_FIELD_SEPARATOR},
        {.spec = "1,1,LIST 5/10,,SEL,F3", .letter = 'X', .width = 1, .datalen = 1, .formatFlags = FORMAT_LIST,
         .areaRows = 5, .areaColumns = 10, .selectionMode = SELECTION_SEL, .keyValue = 3 << 8},
        {.spec = "1,1,LIST 5/10,,SELONE,NOWAIT", .letter = 'X', .width = 1, .datalen = 1, .fieldFlags = FIELD_NO_WAIT,
         .formatFlags = FORMAT_LIST, .areaRows = 5, .areaColumns = 10, .selectionMode = SELECTION_SELONE},
        {.spec = "1,1,LIST 5/10,,ALL,F999", .error = ERR_UNEXPECTED_PART},
        {.spec = "1,1,COMBO 10,,CHG", .letter = 'X', .width = 10, .datalen = 10, .formatFlags = FORMAT_COMBO_BOX,
         .selectionMode = SELECTION_CHANGED},
        {.spec = "1,1,C 10,,SEL", .error = ERR_KEY_SPEC},
        // The target of a SEARCH field.
        {.spec = "1,1,SEARCH 10,,5,7", .letter = 'X', .width = 10, .datalen = 10, .formatFlags = FORMAT_SEARCH,
         .searchRow = 4, .searchColumn = 6},
        {.spec = "1,1,SEARCH 10,,25,1", .error = ERR_FIELD_ROW},
        {.spec = "1,1,SEARCH 10,,1,82", .error = ERR_FIELD_COLUMN},
        {.spec = "1,1,SEARCH 10,,1", .error = ERR_FIELD_SEPARATOR},
        // The BUTTONS form: rows of the button row (none here), columns up
        // to 16777216, and the window's own fit.
        {.spec = "1,1,C 5", .options = BUTTONS, .error = ERR_FIELD_ROW},
        {.spec = "1,90,C 5", .error = ERR_FIELD_COLUMN},
    };
    for (const Expected& c : cases) {
        // The options are traced as well as the text, because some specifications appear twice
        // with different options and different outcomes, such as "1,1,C 10/20".
        SCOPED_TRACE(c.spec);
        SCOPED_TRACE(c.options);
        setOptions(c.options);
        // Counted before the vector exists and compared after the inner scope has destroyed it, so
        // a mask that outlives its block shows up, on the error paths too.
        size_t blocksBefore = zvAllocatedBlockCount();
        {
            std::vector<cfld> blocks;
            // There is room for two blocks though each text holds one specification, so a parser
            // that found a second field would report 2 instead of being stopped by the limit.
            int error = parse({c.spec}, blocks, 2);
            EXPECT_EQ(c.error, error);
            EXPECT_EQ(c.error ? 0 : 1, parsed);
            // After an error just the code and the index are fixed; what the block holds by then
            // is left open.
            if (!c.error) {
                const cfld& b = blocks[0];
                EXPECT_EQ(c.row, b.row);
                EXPECT_EQ(c.column, b.column);
                EXPECT_EQ(c.letter, b.formatLetter);
                EXPECT_EQ(c.width, b.width);
                EXPECT_EQ(c.datalen, b.datalen);
                EXPECT_EQ(c.decimals, b.decimals);
                EXPECT_EQ(c.fieldFlags, b.fieldFlags);
                EXPECT_EQ(c.formatFlags, b.formatFlags);
                EXPECT_EQ(c.areaRows, b.areaRows);
                EXPECT_EQ(c.areaColumns, b.areaColumns);
                EXPECT_EQ(c.listOperation, b.listOperation);
                EXPECT_EQ(c.selectionMode, b.selectionMode);
                EXPECT_EQ(c.keyValue, b.keyValue);
                EXPECT_EQ(c.startCursorPos, b.startCursorPos);
                EXPECT_EQ(c.searchRow, b.searchRow);
                EXPECT_EQ(c.searchColumn, b.searchColumn);
                // This comparison accepts two null pointers as equal, but not null against an
                // empty string, so a case without a mask demands a null pointer.
                EXPECT_STREQ(c.mask, b.mask);
                // With a single field the count can only be 1 or 0, and it has to agree with the
                // protected flag of that field.
                EXPECT_EQ((c.fieldFlags & FIELD_PROTECTED) ? 1 : 0, protectedCount);
            }
        }
        EXPECT_EQ(blocksBefore, zvAllocatedBlockCount());
    }
}

// Four fields differ only in their attribute part: none at all, an empty one after the comma, H,
// and R.
TEST_F(FieldSpec, AnAttributePartTakesTheWindowsDefaultAsItsBase)
{
    std::vector<cfld> blocks;
    ASSERT_EQ(0, parse({"1,1,C 5;2,1,C 5,;3,1,C 5,H;4,1,C 5,R"}, blocks, 4));
    EXPECT_EQ(0, blocks[0].attribute.flags);   // no attribute part: the default comes later
    // The comma alone makes an attribute part, and an empty part takes the window's 0x1E
    // unchanged.
    EXPECT_EQ(0x1E, blocks[1].attribute.flags);
    EXPECT_EQ(0x08 | 0x1E, blocks[2].attribute.flags);
    // R replaces the base instead of adding to it: 0x70 | 0x1E would be 0x7E.
    EXPECT_EQ(0x70, blocks[3].attribute.flags);
}

TEST_F(FieldSpec, SpecificationsOfOneStringAndOfAnArray)
{
    std::vector<cfld> blocks;
    ASSERT_EQ(0, parse({"1,1,C 5;2,1,C 5"}, blocks, 2));
    EXPECT_EQ(2, parsed);
    EXPECT_EQ(0, blocks[0].row);
    EXPECT_EQ(1, blocks[1].row);

    // With room for one block the parse ends without an error after the first field, and the
    // second specification of the same string is left unread.
    ASSERT_EQ(0, parse({"1,1,C 5;2,1,C 5"}, blocks, 1));
    EXPECT_EQ(1, parsed);

    // A mask may hold the separators; blanks and an empty remainder end a string.
    ASSERT_EQ(0, parse({"1,1,PIC(#,#;#) ; 2,1,C 5;  ", "", "  3,1,C 5", "4,1,C 5,P;5,1,C 5,P,F1"}, blocks, 9, 30));
    // Two fields come from the first string, none from the empty second, one from the third and
    // two from the fourth. The empty string does not end the array.
    EXPECT_EQ(5, parsed);
    EXPECT_STREQ("#,#;#", blocks[0].mask);
    EXPECT_EQ(1, blocks[1].row);
    EXPECT_EQ(2, blocks[2].row);
    EXPECT_EQ(4, blocks[4].row);
    // The fifth field names F1, but it is protected, and a protected field keeps no key.
    EXPECT_EQ(0, blocks[4].keyValue);
    // The count runs over the whole array, not per string: the fields on rows 4 and 5.
    EXPECT_EQ(2, protectedCount);

    // Strings beyond maxFields are not read: the fault in the third is not seen.
    ASSERT_EQ(0, parse({"1,1,C 5", "2,1,C 5", "99,1,C 5"}, blocks, 2, 20));
    EXPECT_EQ(2, parsed);
}

TEST_F(FieldSpec, AnErrorLeavesCntOnTheSpecificationInError)
{
    std::vector<cfld> blocks;
    EXPECT_EQ(ERR_FIELD_ROW, parse({"1,1,C 5;2,1,C 5", "99,1,C 5"}, blocks, 5, 40));
    // The index counts from 0 across all strings. The first string gave fields 0 and 1, so the
    // field on row 99 is number 2, although it opens the second string.
    EXPECT_EQ(2, parsed);
}

TEST_F(FieldSpec, TheCursorLetterMakesItsFieldTheStartField)
{
    std::vector<cfld> blocks;
    startField = 0;
    ASSERT_EQ(0, parse({"1,1,C 5;2,1,C 5,C;3,1,C 5"}, blocks, 3));
    // An index from 0, so the second field is 1. The keyword ^CURSOR below does the same as the
    // letter C, and there moves the start from 1 to 2.
    EXPECT_EQ(1, startField);
    ASSERT_EQ(0, parse({"1,1,C 5;2,1,C 5;3,1,C 5,^CURSOR"}, blocks, 3));
    EXPECT_EQ(2, startField);
    startField = 2;
    ASSERT_EQ(0, parse({"1,1,C 5;2,1,C 5;3,1,C 5"}, blocks, 3));
    EXPECT_EQ(2, startField);   // the caller's start field stands without a cursor letter
}

TEST_F(FieldSpec, TheButtonsFormAdmitsColumnsBeyondTheWindow)
{
    setOptions(BUTTONS);
    std::vector<cfld> blocks;
    // A button row without rows refuses every row; one of two rows takes a
    // column past the window's.
    EXPECT_EQ(ERR_FIELD_ROW, parse({"1,90,C 5"}, blocks, 1));
    // parse passes the value on with each call, so the change counts from the next parse. Row 1 is
    // now inside the button row and column 90 is accepted; row 3 lies past its two rows.
    buttonRows = 2;
    EXPECT_EQ(0, parse({"1,90,C 5"}, blocks, 1));
    EXPECT_EQ(ERR_FIELD_ROW, parse({"3,1,C 5"}, blocks, 1));
    // Without the buttons input kind the two button rows no longer matter, and column 90 is
    // measured against the window's 80 columns again.
    setOptions(0);
    EXPECT_EQ(ERR_FIELD_COLUMN, parse({"1,90,C 5"}, blocks, 1));
}

TEST_F(FieldSpec, MaskAllocationFailureIsOutOfMemory)
{
    std::vector<cfld> blocks;
    // The mask is what fieldspec.cpp has to allocate for this specification, so a PIC format is
    // needed to reach the failure; a plain C field has no mask.
    zvFailAllocationsFrom("fieldspec.cpp");
    int error = parse({"1,1,PIC(##)"}, blocks, 1);
    // Taken back straight after the parse and before the check, because TearDown does not do it
    // and the setting would carry over into later tests.
    zvFailAllocationsFrom(nullptr);
    EXPECT_EQ(ERR_OUT_OF_MEMORY, error);
}

TEST_F(FieldSpec, OverlongSpecificationsGiveTheirErrorAndLeaveNothing)
{
    std::vector<cfld> blocks;
    std::string mask(250, 'X');
    size_t blocksBefore = zvAllocatedBlockCount();
    // The date mask's error arrives with its sign reversed, unlike the other codes compared in
    // this file, so a caller cannot test for positive values alone.
    EXPECT_EQ(-ERR_DATE_MASK, parse({"1,1,DATE(" + mask + ")"}, blocks, 1, 300));
    // Repeated letters fold: the normalised mask fits.
    ASSERT_EQ(0, parse({"1,1,DATE(" + std::string(250, 'D') + ")"}, blocks, 1, 300));
    EXPECT_STREQ("D", blocks[0].mask);
    // The length comes from the folded mask, not from the 250 letters typed: a single D is a day
    // of two digits. In the same way "MONTH D, CY" needs 18, from 9 for September, 1 blank, 2 for
    // the day, 2 for the comma and blank, and 4 for the year.
    EXPECT_EQ(2, blocks[0].datalen);
    // Specifications as long as a string holds: the field's error, and its
    // mask goes with the block.
    EXPECT_EQ(ERR_FIELD_COLUMN, parse({"1,1,PIC(" + std::string(30000, '#') + ")"}, blocks, 1, 32769));
    // The digits run far past 32 bits. The number must stay large instead of wrapping round to a
    // position that would fit the 5 cells.
    EXPECT_EQ(ERR_FIELD_CURSOR, parse({"1,1,C 5," + std::string(32000, '9')}, blocks, 1, 32769));
    // The first commas open the attribute, key and NOWAIT parts, which may all be empty; the
    // commas after them are parts too many.
    EXPECT_EQ(ERR_UNEXPECTED_PART, parse({"1,1,C 5" + std::string(32000, ',')}, blocks, 1, 32769));
    // The blocks were declared before this point and still live, so they have to be destroyed
    // before the counts can be compared.
    blocks.clear();
    EXPECT_EQ(blocksBefore, zvAllocatedBlockCount());
}

// Follows the ownership of a mask through a second parse into the same block, a copy, an
// assignment and a self-assignment. The count at the end catches a mask lost in any of these
// steps.
TEST_F(FieldSpec, ABlockReusedOrCopiedOwnsOneMask)
{
    size_t blocksBefore = zvAllocatedBlockCount();
    {
        cfld first;
        const char* picture = "PIC(##.#)";
        const char* p = picture;
        ASSERT_EQ(0, parseFieldFormat(&first, &p, picture + strlen(picture)));
        const char* fmt = "FMT(99-99)";
        // The parse moves p forward through the text, so p has to be set again before each call.
        p = fmt;
        // The block still holds the PIC mask here. The second parse has to release it before
        // storing the new one, or the final count is one too high.
        ASSERT_EQ(0, parseFieldFormat(&first, &p, fmt + strlen(fmt)));
        EXPECT_STREQ("99-99", first.mask);
        cfld copy(first);
        // Two blocks sharing one mask would both release it when the scope ends, so equal text at
        // different addresses is what a copy must give.
        EXPECT_NE(first.mask, copy.mask);
        EXPECT_STREQ("99-99", copy.mask);
        cfld other;
        // other gets a mask of its own first, so the assignment below has an old mask to release
        // as well as a new one to copy.
        p = picture;
        ASSERT_EQ(0, parseFieldFormat(&other, &p, picture + strlen(picture)));
        other = first;
        EXPECT_STREQ("99-99", other.mask);
        EXPECT_NE(first.mask, other.mask);
        // An assignment that released the target's mask before copying the source's would destroy
        // the text it is about to copy.
        other = other;
        EXPECT_STREQ("99-99", other.mask);
    }
    EXPECT_EQ(blocksBefore, zvAllocatedBlockCount());
}

TEST_F(FieldSpec, ReadSpecNumberStopsAtSeparatorsAndRefusesOtherText)
{
    // stop is the offset where reading ended. Blanks between and after digits are skipped, so "1 2
    // ;" gives 12 and stops at 4. No digits give 0, and other text gives -1 with the pointer left
    // on it. A number too large becomes INT32_MAX, yet its digits are still consumed: the 30 digit
    // number stops at its comma, so parsing could go on from there.
    struct Case {
        const char* text;
        int32_t value;
        size_t stop;
    } cases[] = {
        {"12,", 12, 2}, {"1 2 ;", 12, 4}, {"7.5", 7, 1}, {"8/9", 8, 1}, {"", 0, 0}, {",", 0, 0}, {"3x", -1, 1},
        {"65537", 65537, 5}, {"2147483647", INT32_MAX, 10}, {"2147483648", INT32_MAX, 10},
        {"123456789012345678901234567890,", INT32_MAX, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        EXPECT_EQ(c.value, readSpecNumber(&p, c.text + strlen(c.text)));
        EXPECT_EQ(c.stop, static_cast<size_t>(p - c.text));
    }
}

// Adds nothing to the fixture; it gives the tests of the cell form a suite name of their own.
class ControlFieldSpec : public FieldSpec {};

TEST_F(ControlFieldSpec, ACellTakesTheUnitsAttributeUnlessItsPartGivesOne)
{
    cfld plain;
    // The cell form begins with the format and has no row or column in front. Its text is an
    // ordinary C string, not a counted one.
    ASSERT_EQ(0, parseControlFieldSpec(&window, &plain, "C 10"));
    EXPECT_EQ(10, plain.datalen);
    EXPECT_EQ(-1, plain.startCursorPos);
    // Here a missing attribute part already means the window's attribute, marked as the field's
    // own. parseFieldSpec leaves the flags at 0 in that case.
    EXPECT_EQ(0x1E, plain.attribute.flags);
    EXPECT_TRUE(plain.fieldFlags & FIELD_OWN_ATTRIBUTE);

    cfld bright;
    // One part may hold both a letter and a position: H sets the attribute and 3 becomes cursor
    // position 2.
    ASSERT_EQ(0, parseControlFieldSpec(&window, &bright, "N 8.2,H3"));
    EXPECT_EQ(0x08 | 0x1E, bright.attribute.flags);
    EXPECT_EQ(2, bright.startCursorPos);
    EXPECT_EQ(2, bright.decimals);

    // One block serves all four failures in turn, so a failed parse must leave it fit for the
    // next.
    cfld bad;
    EXPECT_EQ(ERR_FIELD_CURSOR, parseControlFieldSpec(&window, &bad, "C 10,11"));
    EXPECT_EQ(ERR_FIELD_FORMAT, parseControlFieldSpec(&window, &bad, "Q 10"));
    EXPECT_EQ(ERR_FIELD_SEPARATOR, parseControlFieldSpec(&window, &bad, "PIC(##)H"));
    EXPECT_EQ(ERR_FIELD_FORMAT, parseControlFieldSpec(&window, &bad, ""));
}

TEST_F(FieldSpec, HighlightAttributesCountEverySpecificationAndReportNoFault)
{
    Attribute attributes[4];
    std::vector<char> specs = countedStrings({"R;H", "/Z;B"}, 10);
    // The count is 2 + 2 over both strings. The unknown colour letter in "/Z" is neither reported
    // nor left out of the count.
    EXPECT_EQ(4, parseHighlightAttributes(attributes, specs.data(), 2, 10, 4));
    EXPECT_EQ(0x70, attributes[0].flags);
    // No window is passed to this call, so the base is the 0x07 of screenN and not the window's
    // 0x1E.
    EXPECT_EQ(0x08 | 0x07, attributes[1].flags);
    // "/" cleared the colours before the unknown letter: what was parsed stays.
    EXPECT_EQ(0, attributes[2].flags);

    Attribute two[2];
    // The count stops at the room given, though the strings hold four specifications. The array
    // has exactly two elements, so a third must not be written.
    EXPECT_EQ(2, parseHighlightAttributes(two, specs.data(), 2, 10, 2));
}

}  // namespace
