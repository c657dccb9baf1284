// pageturnkeys_test.cpp - keys typed into the real zvcombined's window
// while its program turns TAB pages whose inputs hold a COMBO: every key
// reaches the input running when its turn comes, with the GUI on and off,
// with and without a window manager.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

struct PageCase {
    const char* name;
    const char* configuration;
    const char* firstField;
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

const PageCase CASES[] = {
    {"GuiOn", "", "COMBO 8"},
    {"GuiOff", "GUI OFF\n", "C 8"},
};

class PageTurnTypedAhead : public ::testing::TestWithParam<PageCase> {};

// A page's input that ended on its COMBO, an input on the other page, then
// the first page's input again: it starts at its first field, where the
// user's keys go, at a person's pace.
TEST_P(PageTurnTypedAhead, APageTurnedToAgainStartsItsInputAtTheFirstField)
{
    const PageCase& c = GetParam();
    const std::string pageOne =
        std::string("RINPUT #3, FIELDS \"2,2,C 8;3,2,C 8;4,2,") + c.firstField + "\": A$, B$, X$";
    const std::string program =
        "10 DIM A$*8, B$*8, X$*8, D$*8\n"
        "20 OPEN #3: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=One\", DISPLAY, OUTPUT\n"
        "30 OPEN #4: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=Two\", DISPLAY, OUTPUT\n"
        "40 LET X$=\"red\"\n" +
        readyLine(50) + "60 " + pageOne + "\n"
        "70 LET F1=CURFLD\n"
        "80 RINPUT #4, FIELDS \"2,2,C 8\": D$\n"
        "90 " + pageOne + "\n"
        "100 OPEN #9: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n"
        "110 PRINT #9: \"F1=\";F1;\" A=\";RTRM$(A$);\" X=\";RTRM$(X$);\" D=\";RTRM$(D$);\" F=\";CURFLD;\".\"\n"
        "120 CLOSE #9:\n"
        "RUN\nSYSTEM 7\n";
    TempDir dir;
    const int code = runProgramTyped(dir, c.configuration, program,
                                     "xdotool keyup ctrl shift alt\nk Tab\nk Tab\nk Return\nsleep 1\nk d\nk Return\n"
                                     "sleep 1\nk q\nk Return\n");
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "",
              "F1= 3  A=q X=red D=d F= 1 .\r\n");
}

std::string caseName(const ::testing::TestParamInfo<PageCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Pages, PageTurnTypedAhead, ::testing::ValuesIn(CASES), caseName);

}  // namespace
