// The real zvcombined reading a configuration file named on its command
// line at start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <vector>

#include "compiler/configstatements.h"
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
           "FONT ASPECT=1/1\n"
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

// Arguments that each statement's handler takes, in a file and from the
// command alike; use counts the statement's lines before this one (DRIVE
// defines a new letter each time).
std::string sampleArguments(ConfigCode code, const TempDir& dir, int use)
{
    switch (code) {
    case CFG_3D_FIELDS: return "ON";
    case CFG_APPLICATION_NAME: return "Ledger";
    case CFG_ATTRIBUTE: return "[Title]R";
    case CFG_BASEYEAR: return "1950";
    case CFG_BREAK: return "8";
    case CFG_BTREE_VERIFY: return "CUST.KEY ON";
    case CFG_CHAINDFLT: return "O";
    case CFG_CLIENT_CURRENT_DIR: return "c:\\work";
    case CFG_COLLATE: return "NATIVE";
    case CFG_COLOR: return "[Teal]#008080";
    case CFG_CONSOLE: return "ON";
    case CFG_CURSOR: return "0B0C";
    case CFG_DATAHILITE: return "WIN_ON";
    case CFG_DEBUG: return "";
    case CFG_DECIMAL: return "ASSUMED";
    case CFG_DIMONLY: return "OFF";
    case CFG_DRIVE: return std::string(1, static_cast<char>('K' + use)) + ":," + dir.path() + ",x,\\";
    case CFG_EDITOR: return "vi NOWAIT";
    case CFG_EXECUTE: return "";
    case CFG_FIELDBREAK: return "MIN_SPACES 3";
    case CFG_FIELDHELP: return "N=/:G";
    case CFG_FILENAMES: return "LOWER_CASE";
    case CFG_FLOWSTACK: return "60";
    case CFG_FONT: return "ASPECT=1/1";
    case CFG_FORCE: return "VISIBILITY ON";
    case CFG_FORSTACK: return "40";
    case CFG_GRAPHIC_LINEDRAW: return "SUNKEN";
    case CFG_GUI: return "ON";
    case CFG_HELPDFLT: return "main.qkh,intro";
    case CFG_IBMNET: return "";
    case CFG_INCLUDE: return "K:\\inc.sys";
    case CFG_INSERT: return "ON";
    case CFG_KEYBOARD: return "CLEAR";
    case CFG_LOAD_OVERLAYS: return "";
    case CFG_LOGGING: return "10, " + dir.file("zv.log");
    case CFG_LOGIN_NAME: return "somebody";
    case CFG_MAX_SORT_MEMORY: return "16 MB";
    case CFG_MAXRECALL: return "100";
    case CFG_MEMORY: return "640";
    case CFG_MIN_FONTSIZE: return "6X10";
    case CFG_NOVELL: return "";
    case CFG_NWLITE: return "";
    case CFG_PXL3: return "";
    case CFG_PXLPATH: return dir.path();
    case CFG_OPTION: return "26";
    case CFG_PAGEOFLOW: return "58";
    case CFG_PICTURE: return "CACHE_ON";
    case CFG_PRINTDIR: return dir.path();
    case CFG_PRINTER: return "EPSON";
    case CFG_PRINTSCREEN: return "APPEND NEWPAGE";
    case CFG_RD: return "6";
    case CFG_REM: return "nothing";
    case CFG_RPNSTACK: return "400";
    case CFG_S23_DRIVES: return "CD";
    case CFG_S23_MODE: return "";
    case CFG_S36_MODE: return "OFF";
    case CFG_SCREEN: return "N 07";
    case CFG_SETENV: return "GREETING Hello";
    case CFG_SHELL: return "LIMIT 60";
    case CFG_SPOOLCMD: return "lpr";
    case CFG_SPOOLPATH: return dir.path();
    case CFG_STATUSLINE: return "ROWCOL ON";
    case CFG_STYLE: return "KEYWORDS UPPER";
    case CFG_SUBSTITUTE: return "[DATA] K:\\DATA";
    case CFG_TYPEAHEAD: return "ON";
    case CFG_USERLEVEL: return "3";
    case CFG_QKSERVER: return dir.path();
    case CFG_WORKPATH: return dir.path();
    case CFG_WORKSTACK: return "5000";
    case CFG_WSID: return "12";
    case CFG_WSID_SESSION: return "";
    case CFG_WSID_UNIQUE: return "";
    }
    return "";
}

}  // namespace

// Every row of the table of statements, read by the real program: in the
// file its whole name is taken where its row says and an abbreviation never
// is; the CONFIG command takes the statements its rows allow, by the whole
// name and by the row's abbreviation, and refuses the others (1006) however
// good their arguments.
TEST(Configuration, EveryStatementIsTakenWhereItsRowSays)
{
    TempDir dir;
    writeFile(dir.file("inc.sys"), "REM included\n");
    int uses[CONFIG_STATEMENT_COUNT + 1] = {};
    auto line = [&](const char* keyword, const ConfigStatementRow& row) {
        std::string arguments = sampleArguments(row.code, dir, uses[row.code]++);
        return std::string(keyword) + (arguments.empty() ? "" : " " + arguments);
    };
    std::string file = "LOGGING 10, " + dir.file("zv.log") + "\n";
    std::vector<std::pair<std::string, bool>> fileLines, commands;   // a line, and whether it is taken
    for (const ConfigStatementRow& row : CONFIG_STATEMENTS) {
        fileLines.emplace_back(line(row.name, row), (row.takenIn & CONFIG_IN_FILE) != 0);
        if (row.abbreviation)
            fileLines.emplace_back(line(row.abbreviation, row), false);
    }
    for (const ConfigStatementRow& row : CONFIG_STATEMENTS) {
        commands.emplace_back("CONFIG " + line(row.name, row), (row.takenIn & CONFIG_BY_COMMAND) != 0);
        if (row.abbreviation)
            commands.emplace_back("CONFIG " + line(row.abbreviation, row), true);
    }
    std::string typed;
    for (const auto& [text, taken] : fileLines)
        file += text + "\n";
    for (const auto& [text, taken] : commands)
        typed += text + "\n";
    writeFile(dir.file("every.sys"), file);
    ProcessResult r = runZvcombined({"-" + dir.file("every.sys")}, dir.path(), typed + "SYSTEM 6\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 6) << r.standardError;
    const std::string log = readFile(dir.file("zv.log"));
    ASSERT_TRUE(contains(log, "Startup processing has finished.")) << log;
    for (const auto& [text, taken] : fileLines)
        EXPECT_EQ(contains(log, "\n" + text + "\n"), !taken) << "in the file: " << text;
    for (const auto& [text, taken] : commands)
        EXPECT_EQ(contains(log, "Command error 1006: " + text + "\n"), !taken) << "typed: " << text;
    EXPECT_FALSE(contains(log, "Command error 1060")) << log;
}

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

// The folders of QKSERVER, WORKPATH, PXLPATH and PRINTDIR written as folders
// of the system, with capital letters in their names: the server file is
// made in the one, MERGE's work file goes through the other, and STATUS
// shows them as written.
TEST(Configuration, FoldersOfTheSystemAreTakenAsWritten)
{
    TempDir dir;
    for (const char* folder : {"Srv", "Work", "Pix", "Print"})
        ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0700), 0);
    writeFile(dir.file("cfg.sys"), "LOGGING 6, " + dir.file("zv.log") + " UNATTENDED\n"
                                   "QKSERVER " + dir.file("Srv") + "\n"
                                   "WORKPATH " + dir.file("Work") + "\n"
                                   "PXLPATH " + dir.file("Pix") + "\n"
                                   "PRINTDIR " + dir.file("Print") + "/\n");
    ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(),
                                    "STATUS CONFIG >cfg.txt\nSTATUS FILES >files.txt\n"
                                    "20 PRINT 2\nSAVE part\nCLEAR\n10 PRINT 1\nMERGE part\nLIST >list.txt\n"
                                    "SYSTEM 3\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.standardError << readFile(dir.file("zv.log"));
    EXPECT_TRUE(fileExists(dir.file("Srv/qkserver.dat")));
    std::string listing = readFile(dir.file("cfg.txt"));
    EXPECT_TRUE(contains(listing, "PXLPATH " + dir.file("Pix") + "\r\n")) << listing;
    EXPECT_TRUE(contains(listing, "PRINTDIR " + dir.file("Print") + "/\r\n")) << listing;
    std::string files = readFile(dir.file("files.txt"));
    EXPECT_TRUE(contains(files, "Workfile path: :" + dir.file("Work") + "/")) << files;
    EXPECT_EQ(readFile(dir.file("list.txt")), "00010 PRINT 1\r\n00020 PRINT 2\r\n");
}

// A work folder with a blank in its name serves MERGE; one that does not
// exist is refused at start, its line logged whole, and the start-up folder
// stays the work folder. APPLICATION_NAME and PXLPATH with nothing after
// them keep their defaults; STATUS FILES names the server file as it is
// opened.
TEST(Configuration, WorkFoldersAndEmptyNamesKeepTheRunWorking)
{
    const struct {
        const char* workFolder;   // made when it ends with "/"
        bool taken;
    } cases[] = {{"My Work/", true}, {"Missing/", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workFolder);
        TempDir dir;
        ASSERT_EQ(mkdir(dir.file("Srv").c_str(), 0700), 0);
        if (c.taken) {
            ASSERT_EQ(mkdir(dir.file(c.workFolder).c_str(), 0700), 0);
        }
        writeFile(dir.file("cfg.sys"), "LOGGING 6, " + dir.file("zv.log") + " UNATTENDED\n"
                                       "QKSERVER " + dir.file("Srv") + "\n"
                                       "WORKPATH " + dir.file(c.workFolder) + "\n"
                                       "APPLICATION_NAME\n"
                                       "PXLPATH\n");
        ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(),
                                        "STATUS CONFIG >cfg.txt\nSTATUS FILES >files.txt\n"
                                        "20 PRINT 2\nSAVE part\nCLEAR\n10 PRINT 1\nMERGE part\nLIST >list.txt\n"
                                        "SYSTEM 3\n");
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 3) << r.standardError << readFile(dir.file("zv.log"));
        EXPECT_EQ(readFile(dir.file("list.txt")), "00010 PRINT 1\r\n00020 PRINT 2\r\n");
        std::string files = readFile(dir.file("files.txt"));
        EXPECT_TRUE(contains(files, "Server File: :" + dir.file("Srv") + "/qkserver.dat")) << files;
        EXPECT_EQ(contains(files, "Workfile path: :" + dir.file(c.workFolder)), c.taken) << files;
        std::string log = readFile(dir.file("zv.log"));
        EXPECT_EQ(contains(log, "\nWORKPATH " + dir.file(c.workFolder) + "\n"), !c.taken) << log;
        std::string listing = readFile(dir.file("cfg.txt"));
        EXPECT_TRUE(contains(listing, "APPLICATION_NAME Zolvane!\r\n")) << listing;
        EXPECT_FALSE(contains(listing, "PXLPATH \r\n")) << listing;
    }
}

// A server folder that cannot be used ends the start with 99 and a message
// that says why, in the system's words: a folder that does not exist, a
// file in its place.
TEST(Configuration, ServerFolderThatCannotBeUsedIsNamedWithTheReason)
{
    struct Case {
        const char* folder;
        const char* reason;
    };
    const Case cases[] = {
        {"Missing", "/Missing: No such file or directory."},
        {"plain.txt", "/plain.txt is not a folder."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("plain.txt"), "x\n");
        writeFile(dir.file("cfg.sys"), "LOGGING 6, " + dir.file("zv.log") + " UNATTENDED\n"
                                       "QKSERVER " + dir.file(c.folder) + "\n");
        ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(), "SYSTEM 3\n");
        ASSERT_FALSE(r.timedOut) << c.folder;
        EXPECT_EQ(r.exitCode, 99) << c.folder;
        std::string log = readFile(dir.file("zv.log"));
        EXPECT_TRUE(contains(log, "Couldn't open qkserver at PATH=" + dir.file(c.folder) + ". \n")) << log;
        EXPECT_TRUE(contains(log, c.reason)) << c.folder << "\n" << log;
        EXPECT_FALSE(contains(log, "Please check")) << log;
    }
}

// A line the reader refuses reaches a log of level 0 whole, a tab and what
// follows it included; a LOGGING level that is no number is refused and
// opens no file.
TEST(Configuration, RefusedLinesReachALogOfLevelZeroWhole)
{
    TempDir dir;
    writeFile(dir.file("cfg.sys"), "LOGGING 0, " + dir.file("zv.log") + ", UNATTENDED\n"
                                   "OPTION 3\n"
                                   "OPTION\t1\n"
                                   "LOGGING abc, " + dir.file("other.log") + "\n"
                                   "! a note\n");
    ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(), "SYSTEM 5\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    std::string log = readFile(dir.file("zv.log"));
    EXPECT_TRUE(contains(log, "\nOPTION 3\n")) << log;
    EXPECT_TRUE(contains(log, "\nOPTION\t1\n")) << log;
    EXPECT_TRUE(contains(log, "\nLOGGING abc, " + dir.file("other.log") + "\n")) << log;
    EXPECT_FALSE(fileExists(dir.file("other.log")));
    // A note is no error: level 8 leaves it out.
    EXPECT_FALSE(contains(log, "a note")) << log;
}

// The CONFIG command takes one statement of the table: nothing, or a note,
// is a statement error (1006), as an unknown word is. (Command mode takes a
// "!" and what follows as a remark of the command line.)
TEST(Configuration, ConfigCommandWithoutAStatementIsAnError)
{
    const std::pair<const char*, const char*> lines[] = {
        {"CONFIG", "CONFIG"},
        {"CONFIG ! note", "CONFIG"},
        {"CONFIG # note", "CONFIG # note"},
        {"CONFIG FROBNICATE 3", "CONFIG FROBNICATE 3"},
    };
    for (const auto& [line, logged] : lines) {
        TempDir dir;
        ProcessResult r = runZvcombined({}, dir.path(), std::string(line) + "\nSYSTEM 6\n");
        ASSERT_FALSE(r.timedOut) << line;
        EXPECT_EQ(r.exitCode, 6) << line;
        EXPECT_TRUE(contains(r.standardError, std::string("Command error 1006: ") + logged + "\n"))
            << line << "\n" << r.standardError;
    }
    TempDir dir;
    ProcessResult r = runZvcombined({}, dir.path(), "CONFIG OPTION 1\nSYSTEM 6\n");
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_FALSE(contains(r.standardError, "Command error")) << r.standardError;
}

// EDITOR, SPOOLCMD and PRINTDIR given nothing show in STATUS CONFIG as not
// defined; PXLPATH and APPLICATION_NAME given nothing keep their defaults.
TEST(Configuration, EmptyTextsShowAsNotDefined)
{
    TempDir dir;
    writeFile(dir.file("cfg.sys"), "EDITOR\nSPOOLCMD\nPRINTDIR\nPXLPATH\nAPPLICATION_NAME\n");
    ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(), "STATUS CONFIG >cfg.txt\nSYSTEM 2\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 2) << r.standardError;
    std::string listing = readFile(dir.file("cfg.txt"));
    for (const char* line : {"\nEDITOR IS NOT DEFINED\r\n", "\nSPOOLCMD IS NOT DEFINED\r\n",
                             "\nPRINTDIR IS NOT SPECIFIED\r\n", "APPLICATION_NAME Zolvane!\r\n"})
        EXPECT_TRUE(contains(listing, line)) << line << "\n" << listing;
    EXPECT_FALSE(contains(listing, "\nPXLPATH NOT DEFINED\r\n")) << listing;
}

// FILENAMES UPPER_CASE applies to the procedure named on the command line.
TEST(Configuration, UpperCaseFileNamesReachTheCommandLinesProcedure)
{
    TempDir dir;
    writeFile(dir.file("cfg.sys"), "FILENAMES UPPER_CASE\n");
    writeFile(dir.file("T.PRC"), "SYSTEM 8\n");
    writeFile(dir.file("t.prc"), "SYSTEM 9\n");
    ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys"), "PROC", "t.prc"}, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 8) << r.standardError;
}

// INCLUDE of something that is no regular file (a device that never ends,
// one that never stops giving bytes) is refused as a wrong line, and the
// start goes on.
TEST(Configuration, IncludeOfANonRegularFileIsRefused)
{
    TempDir dir;
    writeFile(dir.file("cfg.sys"), "LOGGING 0, " + dir.file("zv.log") + ", UNATTENDED\n"
                                   "INCLUDE :/dev/zero\n"
                                   "INCLUDE :/dev/urandom\n"
                                   "OPTION 3\n");
    ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(), "SYSTEM 5\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    std::string log = readFile(dir.file("zv.log"));
    EXPECT_TRUE(contains(log, "\nINCLUDE :/dev/zero\n")) << log.substr(0, 2000);
    EXPECT_TRUE(contains(log, "\nINCLUDE :/dev/urandom\n")) << log.substr(0, 2000);
    EXPECT_LT(log.size(), 10000u);
}

// CHAINDFLT and QKSERVER written without a value leave their defaults in
// force, and STATUS CONFIG and STATUS FILES show those defaults as a run
// without the lines does.
TEST(Configuration, EmptyChainDefaultAndServerFolderLeaveTheDefaults)
{
    std::string shown[2][2];
    for (int withLines = 0; withLines < 2; withLines++) {
        TempDir dir;
        writeFile(dir.file("cfg.sys"), withLines ? "CHAINDFLT\nQKSERVER\n" : "");
        ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(),
                                        "STATUS CONFIG >cfg.txt\nSTATUS FILES >files.txt\nSYSTEM 3\n");
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 3) << r.standardError;
        for (std::string& line : splitLines(readFile(dir.file("cfg.txt"))))
            if (line.rfind("CHAINDFLT", 0) == 0)
                shown[withLines][0] = line;
        for (std::string& line : splitLines(readFile(dir.file("files.txt"))))
            if (line.rfind("Server File: ", 0) == 0)
                shown[withLines][1] = line;
        // The server file is the current folder's.
        EXPECT_TRUE(fileExists(dir.file("qkserver.dat")));
    }
    EXPECT_EQ(shown[1][0], shown[0][0]);
    EXPECT_NE(shown[0][0].find("CHAINDFLT   - Look for object files with source first."), std::string::npos)
        << shown[0][0];
    EXPECT_EQ(shown[1][1], shown[0][1]);
    EXPECT_EQ(shown[0][1].rfind("Server File: c:\\qkserver.dat", 0), 0u) << shown[0][1];
}

// A server folder name longer than a path may be is refused as a line of
// the file, reported whole in the log, and the start goes on with the
// default server folder; a line over the reader's limit the same.
TEST(Configuration, OverlongServerFolderIsRefused)
{
    for (size_t length : {513u, 600u, 780u, 1000u}) {
        SCOPED_TRACE(length);
        TempDir dir;
        std::string folder = "/" + std::string(length - 1, 's');
        writeFile(dir.file("cfg.sys"), "LOGGING 0, " + dir.file("zv.log") + ", UNATTENDED\n"
                                       "QKSERVER " + folder + "\n");
        ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(), "SYSTEM 5\n");
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 5) << r.standardError.substr(0, 3000);
        std::string log = readFile(dir.file("zv.log"));
        // A line over the reader's limit is reported as far as it was read.
        std::string reported = ("QKSERVER " + folder).substr(0, 790);
        EXPECT_TRUE(contains(log, "\n" + reported)) << log.substr(0, 3000);
        EXPECT_TRUE(fileExists(dir.file("qkserver.dat")));
    }
}

// PROC of a named pipe, as the initial command and typed, is refused as a
// file of another kind (4205) instead of waiting for a writer.
TEST(Configuration, ProcOfANamedPipeIsRefused)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe.prc").c_str(), 0600), 0);
    ProcessResult r = runZvcombined({"PROC", "pipe.prc"}, dir.path(), "PROC pipe.prc\nSYSTEM 5\n", 120);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    std::string refused = "Command error 4205: PROC pipe.prc";
    size_t first = r.standardError.find(refused);
    ASSERT_NE(first, std::string::npos) << r.standardError;
    EXPECT_NE(r.standardError.find(refused, first + 1), std::string::npos) << r.standardError;
}
