// End-to-end runs of small programs through zvrun.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace {

// ZVRUN names the tool; without it, the zvrun built beside this test.
std::string zvrunPath()
{
    if (const char* path = getenv("ZVRUN"))
        return path;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, n) : std::string();
    return dir.substr(0, dir.rfind('/') + 1) + "zvrun";
}

ProcessResult zvrun(const std::string& program, const std::vector<std::string>& options = {})
{
    TempDir dir;
    writeFile(dir.file("p.zv"), program);
    std::vector<std::string> argv{zvrunPath()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(dir.file("p.zv"));
    return runProcess(argv, dir.path());
}

TEST(Zvrun, PrintZonesAndTheOutcomeLine)
{
    ProcessResult r = zvrun("10 PRINT 1, 2, 3\r\n20 PRINT 5;6\n30 PRINT TAB(0);\"X\";\n40 PRINT \"Y\"\n",
                            {"--rows", "4"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.standardOutput, " 1                       2                       3\n 5  6\nXY\n"
                                "ERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

TEST(Zvrun, ErrorsOfDataAndInputAndCompiling)
{
    EXPECT_EQ(zvrun("10 READ A, B\n20 DATA 1\n", {"--rows", "2"}).standardOutput,
              "ERR=54 LINE=00010:01 STATUS=ERROR EXIT=0\n");
    EXPECT_EQ(zvrun("10 READ A\n20 DATA X\n", {"--rows", "2"}).standardOutput,
              "ERR=2 LINE=00010:01 STATUS=ERROR EXIT=0\n");
    EXPECT_EQ(zvrun("10 INPUT A\n", {"--rows", "2"}).standardOutput, "ERR=501 LINE=00010:01 STATUS=ERROR EXIT=0\n");
    EXPECT_EQ(zvrun("10 PRINT (\n").standardOutput, "COMPILE 10 1020\n");
    TempDir dir;
    EXPECT_EQ(runProcess({zvrunPath(), dir.file("missing.zv")}, dir.path()).exitCode, 2);
}

TEST(Zvrun, NumbersAsTextAndBack)
{
    ProcessResult r = zvrun("10 PRINT STR$(1.5)&\"/\"&STR$(-0.25)&\"/\"&STR$(2)\n20 PRINT CNVRT$(\"PIC(ZZ#.##)\", VAL(\" 12.5\"))\n"
                            "30 X = VAL(\"12A\")\n",
                            {"--rows", "3"});
    EXPECT_EQ(r.standardOutput, "1.5/-.25/2\n 12.50\nERR=2 LINE=00030:01 STATUS=ERROR EXIT=0\n");
}

}  // namespace
