// fontname_test.cpp - the face of a named attribute's font in the real
// zvcombined: the screen side registers it, the program side lists it by
// asking the screen side for its name.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"

namespace {

TEST(FontNames, StatusAttributesNamesTheFaceOfAnAttributesFont)
{
    TempDir dir;
    writeFile(dir.file("cfg.sys"), "ATTRIBUTE [TITLE]R FONT=Courier:MODERN:BOLD:LARGE\n"
                                   "ATTRIBUTE [BODY]N FONT=ital:small\n");
    markUsedToday(dir.path());
    ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(), "STATUS ATTRIBUTES >attr.txt\nSYSTEM 0\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    std::string text = readFile(dir.file("attr.txt"));
    std::erase(text, '\r');
    EXPECT_NE(text.find("      COURIER:MODERN:LARGE:BOLD\n"), std::string::npos) << text;
    EXPECT_NE(text.find("      SMALL:ITAL\n"), std::string::npos) << text;
}

}  // namespace
