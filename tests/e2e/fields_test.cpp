// A data-entry screen of the real zvcombined: PRINT FIELDS draws labels,
// RINPUT FIELDS shows five values (a name, an amount under a numeric
// picture, a date, an upper-case city and a note with field help) and keys
// typed on the window edit them, moving with Tab, Down and Home; the program
// writes back what it got, FKEY and CURFLD. Once with the GUI off (the
// character window) and once with it on (native text boxes). A screenshot
// of the screen before Enter is kept as screenshots/<test>.png when the
// test fails.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

struct EntryMode {
    const char* name;
    const char* configuration;
};

// A case is named by what it is in the list of tests and in failures.
void PrintTo(const EntryMode& entryMode, std::ostream* os)
{
    *os << entryMode.name;
}

const std::string DATA_ENTRY_PROGRAM =
    "10 DIM NAME$*20, CITY$*12, NOTE$*10\n"
    "20 PRINT FIELDS \"2,2,C 8;3,2,C 8;4,2,C 8;5,2,C 8;6,2,C 8\": \"Name:\", \"Amount:\", \"Due:\", \"City:\", \"Note:\"\n"
    "30 NAME$=\"Ann\" : AMOUNT=12.5 : DUE=DAYS(20261213,\"CCYYMMDD\") : CITY$=\"\" : NOTE$=\"\"\n" +
    readyLine(40) +
    "50 RINPUT FIELDS \"2,12,C 20;3,12,PIC(####.##);4,12,DATE(MM/DD/CCYY);5,12,CU 12;6,12,C 10\", "
    "HELP \"XXXX1R'Any text'\": NAME$, AMOUNT, DUE, CITY$, NOTE$\n"
    "60 LET K=FKEY : LET F=CURFLD\n"
    "70 OPEN #1: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n"
    "80 PRINT #1: NAME$;\"|\";AMOUNT;\"|\";DATE$(DUE,\"CCYY-MM-DD\");\"|\";CITY$;\"|\";NOTE$;\"|\";K;F\n"
    "90 CLOSE #1:\n"
    "RUN\n"
    "SYSTEM 7\n";

// Once the program takes input:
const char* const TYPED_ENTRY =
    // Name: "ie" after the text; the amount from its start, the "x" refused
    // by the picture; the date marked to its end and typed over; the city
    // in upper case; the note.
    "k End; ty ie; k Tab; k Home; ty 0123x45; k Down; k shift+End; ty 01/02/2027; k Tab; ty paris; k Down; ty note\n"
    "sleep 1.5\n"
    "/usr/bin/import -window root shot.png\n"
    "k Return\n";

class DataEntry : public ::testing::TestWithParam<EntryMode> {};

TEST_P(DataEntry, TypedKeysEditMoveAndComeBackToTheProgram)
{
    TempDir dir;
    int code = runProgramTyped(dir, GetParam().configuration, DATA_ENTRY_PROGRAM, TYPED_ENTRY);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("result.txt")), "Annie               | 123.45 |2027-01-02|PARIS       |note      | 0  5\r\n");
    keepShotOnFailure(dir, std::string("DataEntry.") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Modes, DataEntry,
                         ::testing::Values(EntryMode{"GuiOff", "GUI OFF\n"}, EntryMode{"GuiOn", ""}),
                         [](const ::testing::TestParamInfo<EntryMode>& info) { return info.param.name; });

}  // namespace
