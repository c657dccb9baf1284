// The real zvcombined reading a configuration file named on its command
// line at start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/testsupport.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Every one of the 72 statements, each in a form the reader accepts, except
// the four words that are always refused.
std::string everyStatement(const TempDir& dir)
{
    return "LOGGING 10, " + dir.file("zv.log") + " UNATTENDED\n"
           "! Configuration used by the end-to-end test\n"
           "# a second note\n"
           "3D_FIELDS UNDR_ON\n"
           "APPLICATION_NAME Ledger\n"
           "ATTRIBUTE [Title]R FONT=Arial [Body]N\n"
           "BASEYEAR 1950\n"
           "BREAK 20\n"
           "BTREE_VERIFY D:\\DATA\\CUST.KEY ON\n"
           "CHAINDFLT O\n"
           "CLIENT_CURRENT_DIR c:\\work\n"
           "COLLATE ALTERNATE\n"
           "COLOR [Teal]#008080\n"
           "CONSOLE ON\n"
           "CURSOR 0B0C\n"
           "DATAHILITE WIN_ON\n"
           "DEBUG\n"
           "DECIMAL REQUIRED\n"
           "DIMONLY OFF\n"
           "DRIVE D:," + dir.file("data") + ",x,\\\n"
           "EDITOR vi NOWAIT\n"
           "EXECUTE \"system 7\"\n"
           "FIELDBREAK MIN_SPACES 3, UNDERSCORE ON\n"
           "FIELDHELP N=[X]\n"
           "FILENAMES LOWER_CASE\n"
           "FLOWSTACK 60\n"
           "FONT ASPECT=1 1\n"
           "FORCE VISIBILITY ON\n"
           "FORSTACK 40\n"
           "GRAPHIC_LINEDRAW SUNKEN\n"
           "GUI OFF\n"
           "HELPDFLT main.qkh,intro\n"
           "IBMNET\n"
           "INCLUDE D:\\more.sys\n"
           "INSERT ON\n"
           "KEYBOARD 0x1B=0x1B\n"
           "LOAD-OVERLAYS\n"
           "LOGIN_NAME somebody\n"
           "MAX_SORT_MEMORY 16 MB\n"
           "MAXRECALL 100\n"
           "MEMORY 640\n"
           "MIN_FONTSIZE 6X10\n"
           "NOVELL\n"
           "NWLITE\n"
           "PXL3\n"
           "PXLPATH " + dir.file("pix") + "\n"
           "OPTION 26\n"
           "PAGEOFLOW 58\n"
           "PICTURE CACHE_ON\n"
           "PRINTDIR " + dir.file("print") + "\n"
           "PRINTER EPSON\n"
           "PRINTSCREEN APPEND NEWPAGE\n"
           "RD 4\n"
           "REM nothing\n"
           "RPNSTACK 400\n"
           "S/23-DRIVES CD\n"
           "S/23-MODE\n"
           "S/36-MODE OFF\n"
           "SCREEN N 07\n"
           "SETENV GREETING Hello\n"
           "SHELL LIMIT 60\n"
           "SPOOLCMD lpr -#[COPIES]\n"
           "SPOOLPATH " + dir.file("spool") + "\n"
           "STATUSLINE ROWCOL ON\n"
           "STYLE KEYWORDS UPPER\n"
           "SUBSTITUTE [DATA] D:\\DATA\n"
           "TYPEAHEAD ON\n"
           "USERLEVEL 2\n"
           "QKSERVER D:\\\n"
           "WORKPATH D:\\WORK\n"
           "WORKSTACK 5000\n"
           "WSID 12+2\n"
           "WSID=SESSION\n"
           "WSID=UNIQUE\n"
           "NOSUCH STATEMENT\n";
}

}  // namespace

TEST(Configuration, EveryStatementIsReadAtStartup)
{
    TempDir dir;
    mkdir(dir.file("data").c_str(), 0700);
    writeFile(dir.file("data/more.sys"), "OPTION 13 40\nPAGEOFLOW 61\n");
    writeFile(dir.file("every.sys"), everyStatement(dir));
    ProcessResult r = runZvcombined({"-" + dir.file("every.sys")}, dir.path());
    ASSERT_FALSE(r.timedOut);
    // EXECUTE gave the first command; the file went on after its errors.
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    std::string log = readFile(dir.file("zv.log"));
    // The start-up log reaches the file from its first entry, before the
    // file was named; standard error gets none of it.
    EXPECT_TRUE(contains(log, "Log level set to 10.")) << log;
    EXPECT_TRUE(contains(log, "Processing config file.")) << log;
    EXPECT_FALSE(contains(r.standardError, "Processing config file.")) << r.standardError;
    EXPECT_TRUE(contains(log, "Logfile has been set to " + dir.file("zv.log") + ".")) << log;
    EXPECT_TRUE(contains(log, "\n! Configuration used by the end-to-end test\n"));
    EXPECT_TRUE(contains(log, "\n# a second note\n"));
    for (const char* refused : {"IBMNET", "NOVELL", "NWLITE", "S/23-MODE", "NOSUCH STATEMENT"})
        EXPECT_TRUE(contains(log, std::string("\n") + refused + "\n")) << refused;
    // The DRIVE statement and the file it made reachable were applied.
    EXPECT_FALSE(contains(log, "processing DRIVE statement"));
    EXPECT_FALSE(contains(log, "INCLUDE"));
    EXPECT_TRUE(contains(log, "Config file has been processed."));
    EXPECT_TRUE(contains(log, "Startup processing has finished."));
    EXPECT_EQ(readFile(dir.file("zv-electric-fence-leaks.txt")), "0 blocks never freed\n");
}

TEST(Configuration, LoginLinesAndExpansion)
{
    TempDir dir;
    setenv("ZVT_CONFIG_DIR", dir.path().c_str(), 1);
    writeFile(dir.file("cfg.sys"), "LOGGING 10, %ZVT_CONFIG_DIR%/log-[LOGIN_NAME$].txt\n"
                                   "@other EXECUTE system 9\n"
                                   "@CLERK1 EXECUTE system 5\n");
    ProcessResult r = runZvcombined({"-@clerk1", "-" + dir.file("cfg.sys")}, dir.path());
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    EXPECT_TRUE(fileExists(dir.file("log-clerk1.txt")));
    unsetenv("ZVT_CONFIG_DIR");
}

TEST(Configuration, DriveMapsALetterToAFolder)
{
    TempDir dir;
    mkdir(dir.file("data").c_str(), 0700);
    writeFile(dir.file("data/inc.sys"), "EXECUTE system 3\n");
    writeFile(dir.file("cfg.sys"), "DRIVE D:," + dir.file("data") + ",x,\\\nINCLUDE D:\\inc.sys\n");
    ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path());
    EXPECT_EQ(r.exitCode, 3) << r.standardError;
}

TEST(Configuration, BadStatementIsReportedWithItsLineAndTheFileGoesOn)
{
    TempDir dir;
    writeFile(dir.file("cfg.sys"), "LOGGING 10, " + dir.file("zv.log") + "\n  RD 3\nWORKSTACK 100\nEXECUTE system 6\n");
    ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path());
    EXPECT_EQ(r.exitCode, 6) << r.standardError;
    std::string log = readFile(dir.file("zv.log"));
    EXPECT_TRUE(contains(log, "\n  RD 3\n")) << log;
    EXPECT_TRUE(contains(log, "\nWORKSTACK 100\n")) << log;
}

// A configured terminal or 3-D font that is not installed gives way at the
// console's set-up: the terminal font to "SystemPC", the 3-D font to the
// terminal font. A program then reads the fonts the window uses.
TEST(Configuration, FontsThatAreNotInstalledGiveWayAtTheConsolesSetUp)
{
    struct Case {
        const char* statements;
        const char* fonts;
    };
    const Case cases[] = {
        {"FONT No Such Face\n", "SystemPC/SystemPC"},
        {"FONT Terminal\nFONT 3DFONT=No Such Face\n", "TERMINAL/TERMINAL"},
        {"FONT 3DFONT=Terminal\n", "SystemPC/TERMINAL"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("cfg.sys"), c.statements);
        ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(),
                                        "10 OPEN #1: \"name=fonts.txt,replace\", DISPLAY, OUTPUT\n"
                                        "20 PRINT #1: ENV$(\"FONT.GUIOFF\"); \"/\"; ENV$(\"FONT.GUIOFF3D\")\n"
                                        "30 CLOSE #1:\n"
                                        "RUN\n"
                                        "SYSTEM 4\n");
        ASSERT_FALSE(r.timedOut) << c.statements;
        EXPECT_EQ(r.exitCode, 4) << c.statements << r.standardError;
        EXPECT_EQ(readFile(dir.file("fonts.txt")), std::string(c.fonts) + "\r\n") << c.statements;
    }
}
