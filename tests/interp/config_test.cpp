// The configuration reader and its statements, read from files at start-up
// and given one at a time as the CONFIG command gives them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "compiler/pcb.h"
#include "core/common.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/logger.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "files/server.h"
#include "files/ufcb.h"
#include "gui/windows/screenaction.h"
#include "gui/dispatcher/screenhandlers.h"
#include "gui/toolkit/screensettings.h"
#include "interp/config.h"
#include "interp/printers.h"
#include "interp/run.h"
#include "interp/strfunc.h"
#include "interp/substitution.h"
#include "link/attributes.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/screenactions.h"
#include "link/serialrecords.h"
#include "link/statusline.h"
#include "fuzz/fuzzloop.h"
#include "support/testsupport.h"

namespace {

// Filled by fakeConfigMessage and emptied in SetUp. A test that reads several files and compares
// the list after each one has to clear it in between, since readConfig itself leaves the earlier
// texts in place.
std::vector<std::string> messages;   // what reached the start-up dialog
// One screen action as fakeScreenAction received it. The text is held as a copy, because the
// decoded block is freed before the handler ends; count1 and count2 are words 3 and 4 of the call,
// in the order in which they were sent.
struct ScreenActionSeen {
    int code;
    std::string data;
    int count1, count2;
};
std::vector<ScreenActionSeen> screenActions;

// A call may come without a text. It is then recorded as an empty string, because a std::string
// must not be built from a null pointer, and the call still counts in messages.
void fakeConfigMessage(const RemoteCall& call)
{
    messages.push_back(call.text(1) ? call.text(1) : "");
}

// Stands in for the screen side: it records the action and then answers it as a real handler
// would, so the statement that sent the action gets a result and can finish.
void fakeScreenAction(const RemoteCall& call)
{
    std::string data;
    void* text = nullptr;
    // The tests run from left to right: an empty blob is never decoded, and the text is copied
    // only when decoding succeeded and gave a pointer. In the other cases data stays empty.
    if (call.length(5) > 0 && screenActionDataFromBlob(call.word(1), call.blob(5), call.length(5), &text) && text)
        data = static_cast<const char*>(text);
    // Reached on every path, also with text still null. It has to come after the copy into data,
    // which reads from this block.
    freeScreenActionData(text);
    screenActions.push_back({call.word(1), data, call.word(3), call.word(4)});
    // The answer is a result of 0, the console's unit record and an empty blob. The record's
    // length is the one writeUnitRecord returns, not the size of the buffer.
    uint8_t unit[UNIT_RECORD_SIZE];
    int32_t length = writeUnitRecord(&consoleUfcb, unit);
    CallFunctionRemote(SCREENACTIONRET, IN_RESP, {inlineParam(0), blobParam(length, unit), blobParam(0, nullptr)});
}

// One item of an ATTRIBUTE statement as it reaches the screen side, with the flags of its
// monochrome and its colour variant side by side. The font is "(none)" when the call carried no
// font text, which keeps that case apart from a font that was named.
struct NamedAttributeSeen {
    std::string name;
    int32_t monoFlags, colorFlags;
    std::string font;
};
std::vector<NamedAttributeSeen> namedAttributes;

// Decodes both variants from their blobs, notes them and answers 0 for success. It is not among
// the fakes below: only the test that needs it installs it, and that test removes it again.
void fakeConfigAttribute(const RemoteCall& call)
{
    Attribute mono, color;
    readAttributeRecord(&mono, call.blob(1), call.length(1));
    readAttributeRecord(&color, call.blob(2), call.length(2));
    namedAttributes.push_back({call.text(0), mono.flags, color.flags, call.text(3) ? call.text(3) : "(none)"});
    CallFunctionRemote(CONFIGATTRIBUTERET, IN_RESP, {inlineParam(0)});
}

// Only these two calls are replaced for every test. Further handlers are installed on top by the
// tests or fixtures that need them, and a later installation for the same code takes the place of
// the earlier one.
const RemoteHandlerEntry fakes[] = {
    {CONFIGMESSAGE, fakeConfigMessage},
    {SCREENACTIONCALL, fakeScreenAction},
};

// Runs the reader against files in a temporary folder. SetUp and TearDown cover fieldsconfig, the
// option table, the log and the allocated texts. Settings kept in other globals, such as
// maxRecall, pageOverflowLines or workStackBytes, are not covered: a test that changes one has to
// put its starting value back, or a later test sees the change.
class ConfigReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before anything below changes a setting, and copied back in TearDown. The login
        // name set further down is therefore undone as well.
        savedConfig = fieldsconfig;
        installRemoteHandlers(fakes);
        messages.clear();
        screenActions.clear();
        substitutionList = createSubstitutionList(400);
        setBuiltinSubstitutions();
        // Lower case on purpose: the tests write the user as CLERK1 and clerk1 in their "@" lines,
        // and they expect this name as the value of [LOGIN_NAME$].
        snprintf(fieldsconfig.loginName, sizeof fieldsconfig.loginName, "clerk1");
        setenv("ZVT_FOLDER", dir.path().c_str(), 1);
    }

    void TearDown() override
    {
        registerScreenActionHandlers();
        // A LOGGING statement leaves its file open, and that file lies in dir. It is closed here,
        // while the folder still exists; dir is a member and goes only after TearDown.
        if (isLogFileOpen())
            closeLogFile();
        freeConfigTexts();
        freePrinterTables();
        freeSubstitutionList();
        freeUserPaths();
        freeServerPath();
        freeProgramList();
        freeApplicationName();
        freeEnvTable();
        // The path and command texts are globals that outlive the fixture. Each is set to null
        // right after it is freed, so that the next test neither reads nor frees the old block.
        ZV_FREE(workPath);
        workPath = nullptr;
        ZV_FREE(pxlPath);
        pxlPath = nullptr;
        ZV_FREE(commandText);
        commandText = nullptr;
        ZV_FREE(openDefaultText);
        openDefaultText = nullptr;
        fieldsconfig = savedConfig;
        // An option left on would change how later statements are judged. After OPTION 28, for
        // example, a PRINTER statement without a printer type is refused.
        memset(optionSet, 0, sizeof optionSet);
        unattendedMode = 0;
        setLogLevel(10);
    }

    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = dir.file(name);
        writeFile(path, text);
        return path;
    }

    // Start-up mode: the file, which holds text.
    int readConfig(const std::string& text) { return processConfigStatements(write("cfg.sys", text).c_str()); }

    // Start-up mode again after CONFIG commands.
    int readConfigAsStartup(const std::string& text)
    {
        // The mode follows from programList, and configCommand leaves its block in place. Without
        // this call the reader would still be in command mode and would take the file's path as
        // the text of a statement.
        freeProgramList();
        return readConfig(text);
    }

    // CONFIG-command mode: a program control block exists.
    int configCommand(const std::string& statement)
    {
        // The block is made by the first command of a test and kept for the following ones;
        // TearDown frees it. processConfigStatements is the same call as in readConfig, but its
        // argument is now the statement itself and no file name.
        if (!programList) {
            EXPECT_EQ(allocatePCB(10, 10, "TEST"), 0);
        }
        return processConfigStatements(statement.c_str());
    }

    bool sawScreenAction(int code) const
    {
        for (const ScreenActionSeen& seen : screenActions)
            if (seen.code == code)
                return true;
        return false;
    }

    TempDir dir;
    FieldsConfig savedConfig;
};

// ---- reading files -----------------------------------------------------------------

TEST_F(ConfigReader, BadLineIsReportedWithItsTextAndReadingGoesOn)
{
    // The result is 1 however many lines fail: here two are refused, and the last line is still
    // applied. "  RD 3" fails because of its leading blanks, and the message keeps them, so the
    // user sees the line as it was written.
    EXPECT_EQ(readConfig("TYPEAHEAD OFF\nNOSUCH 1\n  RD 3\nRD 4\n"), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"NOSUCH 1", "  RD 3"}));
    EXPECT_EQ(fieldsconfig.typeaheadOff, 1);
    EXPECT_EQ(fieldsconfig.rd, 4);
    // The screen side's copy follows every change.
    EXPECT_EQ(Clientfieldsconfig.rd, 4);
}

TEST_F(ConfigReader, NotesAreShownButAreNoErrors)
{
    // The backslash of "\!third" is dropped and the rest is shown like any other note. DIMONLY
    // behind the three notes shows that reading goes on, and the result stays 0.
    EXPECT_EQ(readConfig("! a note\n# another\n\\!third\nDIMONLY\n"), 0);
    EXPECT_EQ(messages, (std::vector<std::string>{"! a note", "# another", "!third"}));
    EXPECT_EQ(dimOnly, 1);
    // dimOnly is no part of fieldsconfig, so TearDown would leave it on.
    dimOnly = 0;
}

TEST_F(ConfigReader, MissingNamedFileIsANoteAndDriveCIsDefined)
{
    // A file the user named that cannot be opened is no error: the defaults
    // apply, and a note says that the file was not read.
    EXPECT_EQ(processConfigStatements(dir.file("none.sys").c_str()), 0);
    // Drives are numbered from 0 for A:, so 2 is C: and 3, in later tests, is D:.
    ASSERT_NE(qkGetDrive(2), nullptr);
    EXPECT_EQ(getDefaultDrive(), 2);
    // C: is the current folder, whichever it is when a file is opened.
    char path[512];
    // The root of C: becomes "./", and the name comes out in lower case. The result names no fixed
    // folder, which is why a later change of the working folder is followed.
    ASSERT_EQ(qkTranslateName("C:\\NAME.DAT", path, sizeof path), 0);
    EXPECT_STREQ(path, "./name.dat");
    EXPECT_EQ(messages, (std::vector<std::string>{"Configuration file " + dir.file("none.sys") + " could not be opened."}));
}

TEST_F(ConfigReader, CommentsEndTheLineUnlessEscaped)
{
    // Of the two exclamation marks in the first line only the second starts a remark: "\!x"
    // becomes "!x". The blanks before the remark are cut off, and [NAME], which no SUBSTITUTE has
    // defined, comes through as written.
    EXPECT_EQ(readConfig("SPOOLCMD lpr \\!x [NAME] ! the remark\nAPPLICATION_NAME Books ! remark\n"), 0);
    ASSERT_NE(spoolCommand, nullptr);
    EXPECT_STREQ(spoolCommand, "lpr !x [NAME]");
    EXPECT_STREQ(getApplicationName(), "Books");
}

// A value is scanned again from its second character, so a variable it
// names is expanded in its turn. A value that names itself stops at a bound
// instead of hanging the reader: one that keeps its length is left as it is,
// one that grows makes the line too long, which is reported.
TEST_F(ConfigReader, EnvironmentAndLoginNameValuesAreExpandedAgain)
{
    // Worked through: %ZVT_A% becomes "a%ZVT_B%b". The scan resumes at the "%" after the "a",
    // finds ZVT_B and puts "yy" there, which gives "ayyb".
    setenv("ZVT_A", "a%ZVT_B%b", 1);
    setenv("ZVT_B", "yy", 1);
    setenv("ZVT_LOGIN", "[LOGIN_NAME$]", 1);
    setenv("ZVT_SELF", "%%ZVT_SELF%", 1);
    setenv("ZVT_GROW", "x%ZVT_GROW%", 1);
    setenv("ZVT_EMPTY", "", 1);
    // A variable of this name in the environment of whoever runs the tests would be expanded. It
    // has to be undefined for the line to keep the text %ZVT_UNSET%.
    unsetenv("ZVT_UNSET");
    EXPECT_EQ(readConfig("SUBSTITUTE [ONE] %ZVT_A%\n"
                         "SUBSTITUTE [TWO] %ZVT_UNSET%\n"
                         "SUBSTITUTE [THREE] x[login_name$]y\n"
                         "SUBSTITUTE [FOUR] %ZVT_LOGIN%\n"
                         "SUBSTITUTE [FIVE] [WSID]\n"
                         "SUBSTITUTE [SIX] %ZVT_FOLDER%\n"
                         "SUBSTITUTE [NINE] <%ZVT_EMPTY%%ZVT_B%>\n"),
              0);
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[ONE]"), "ayyb");
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[TWO]"), "%ZVT_UNSET%");
    // The name is found although it is written in lower case here, and the text on either side of
    // it is kept.
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[THREE]"), "xclerk1y");
    // The scan goes on after the "[" of the value: no name starts there.
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[FOUR]"), "[LOGIN_NAME$]");
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[FIVE]"), "[WSID]");
    EXPECT_EQ(lookupSubstitution(substitutionList, "[SIX]"), dir.path());
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[NINE]"), "<yy>");
    // Only the return of this call matters, so neither its result nor the value is compared: a
    // reader without a bound would hang here.
    readConfig("SUBSTITUTE [SEVEN] %ZVT_SELF%\n");
    // Each expansion of ZVT_GROW puts one more "x" before the same name, so the line gets longer
    // until it passes the limit and is refused. That is the 1; the line after it is read as usual.
    EXPECT_EQ(readConfig("SUBSTITUTE [EIGHT] %ZVT_GROW%\nSUBSTITUTE [TEN] %ZVT_B%\n"), 1);
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[TEN]"), "yy");
}

TEST_F(ConfigReader, LoginLinesApplyOnlyToThatUser)
{
    // Three forms of a login line: the name in another case and followed by a blank, another
    // user's name with a comma, and a quoted name. The line for "other" is passed over without an
    // error, so RD keeps the 2 of the first line.
    EXPECT_EQ(readConfig("@CLERK1 RD 2\n@other, RD 9\n@\"clerk1\",MAXRECALL 17\n"), 0);
    EXPECT_EQ(fieldsconfig.rd, 2);
    EXPECT_EQ(maxRecall, 17);
    maxRecall = 200;
}

TEST_F(ConfigReader, IncludeNestsTenFilesAndRefusesTheEleventh)
{
    // cfg.sys includes inc1 ... inc9 (ten files open); inc9 includes inc10.
    for (int i = 1; i <= 10; i++)
        write("inc" + std::to_string(i) + ".sys",
              "MAXRECALL " + std::to_string(i) + "\n" + (i < 10 ? "INCLUDE " + dir.file("inc" + std::to_string(i + 1) + ".sys") + "\n" : "") +
                  "PAGEOFLOW " + std::to_string(i) + "\n");
    // The refused INCLUDE in inc9 is the only error, and it is enough for a result of 1 although
    // it happens nine levels down. BREAK 5 shows that cfg.sys is taken up again after its INCLUDE.
    EXPECT_EQ(readConfig("INCLUDE " + dir.file("inc1.sys") + "\nBREAK 5\n"), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "INCLUDE " + dir.file("inc10.sys"));
    // MAXRECALL stands before the INCLUDE in each file, so the deepest file that was read sets it
    // last: inc9. PAGEOFLOW stands after it and is applied on the way back, from 9 down to 1, so
    // inc1 has the last word there.
    EXPECT_EQ(maxRecall, 9);
    EXPECT_EQ(pageOverflowLines, 1);   // every file read to its end
    EXPECT_EQ(breakInterval, 5);
    maxRecall = 200, pageOverflowLines = 60, breakInterval = 8;
}

TEST_F(ConfigReader, IncludeThroughTheDriveTable)
{
    write("sub.sys", "PAGEOFLOW 33\n");
    // The lines depend on their order: DRIVE has to map Q: to the test's folder before an INCLUDE
    // can use the letter. %ZVT_FOLDER% is replaced before DRIVE looks at its operands, and the
    // last of its four operands is a single backslash.
    EXPECT_EQ(readConfig("DRIVE Q:,%ZVT_FOLDER%,x,\\\nINCLUDE Q:\\sub.sys\nINCLUDE Q:\\missing.sys\n"), 1);
    EXPECT_EQ(pageOverflowLines, 33);
    EXPECT_EQ(messages, (std::vector<std::string>{"INCLUDE Q:\\missing.sys"}));
    pageOverflowLines = 60;
}

TEST_F(ConfigReader, ReadErrorEndsTheFileAndReachesTheDialogThoughALogIsOpen)
{
    // The process's own memory opens, but its first page cannot be read.
    std::string log = dir.file("zv.log");
    // LOGGING comes first so that the log is open when the read fails. The failure then has to
    // show up in both places, and PAGEOFLOW 44 proves that only the included file ended, not the
    // one that includes it.
    EXPECT_EQ(readConfig("LOGGING 10, " + log + "\nINCLUDE /proc/self/mem\nPAGEOFLOW 44\n"), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("reading configuration file /proc/self/mem"), std::string::npos) << messages[0];
    EXPECT_NE(readFile(log).find("reading configuration file /proc/self/mem"), std::string::npos);
    EXPECT_EQ(pageOverflowLines, 44);
    pageOverflowLines = 60;
}

TEST_F(ConfigReader, ErrorsGoToTheLogAndTheDialogWhenALogIsOpen)
{
    // A line that could not be taken is an error of level 0: a log of any
    // level gets it, and the start-up dialog shows it too.
    std::string log = dir.file("zv.log");
    // With a log open at level 0, the refused line goes to the log and to the dialog, while the
    // note reaches neither of them. Without a log, as in the tests above, a note is shown in the
    // dialog.
    EXPECT_EQ(readConfig("LOGGING 0, " + log + "\nBAD ONE\n! a note\n"), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"BAD ONE"}));
    EXPECT_NE(readFile(log).find("\nBAD ONE\n"), std::string::npos);
    EXPECT_EQ(readFile(log).find("a note"), std::string::npos);
}

TEST_F(ConfigReader, RefusedLineIsReportedWholePastAControlCharacter)
{
    // A tab does not separate a keyword from its value, so both lines are refused. The message
    // keeps the tab and everything after it, but not the remark or the blank before it.
    EXPECT_EQ(readConfig("OPTION\t1\nRD\t3 ! remark\n"), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"OPTION\t1", "RD\t3"}));
}

TEST_F(ConfigReader, LoggingLevelThatIsNoNumberIsRefused)
{
    setLogLevel(10);
    // None of these is a number as a whole. "6x" is the telling one: a reader that stopped at the
    // first wrong character would take it as level 6. After each refusal the log must still be
    // closed and the level still 10.
    for (const char* level : {"abc", "6x", "0x", ""}) {
        messages.clear();
        std::string line = std::string("LOGGING ") + level + ", " + dir.file("zv.log");
        EXPECT_EQ(readConfig(line + "\n"), 1) << level;
        EXPECT_EQ(messages, (std::vector<std::string>{line})) << level;
        EXPECT_FALSE(isLogFileOpen()) << level;
        EXPECT_EQ(getLogLevel(), 10) << level;
    }
    // The forms "%i" reads: decimal, hexadecimal, octal.
    EXPECT_EQ(readConfig("LOGGING 0x8, " + dir.file("zv.log") + "\n"), 0);
    EXPECT_EQ(getLogLevel(), 8);
}

TEST_F(ConfigReader, LoggingWithAFileThatCannotOpenIsReportedAtLevelZero)
{
    setLogLevel(10);
    // The folder no/such does not exist, so the log cannot be opened. The level of a refused
    // statement is not taken either: it stays 10 and does not become 3.
    EXPECT_EQ(readConfig("LOGGING 3, " + dir.file("no/such/zv.log") + "\n"), 1);
    EXPECT_EQ(getLogLevel(), 10);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "LOGGING 3, " + dir.file("no/such/zv.log"));
}

TEST_F(ConfigReader, LineOf800CharactersIsAnError)
{
    // "SUBSTITUTE [X] " has 15 characters, so the first line is exactly 800 long and the second
    // 799. The limit lies between them: the first is refused, and the second keeps its whole value
    // of 799 - 15 = 784 characters.
    std::string longLine = "SUBSTITUTE [X] " + std::string(800 - 15, 'a');
    std::string shortLine = "SUBSTITUTE [Y] " + std::string(799 - 15, 'a');
    EXPECT_EQ(readConfig(longLine + "\n" + shortLine + "\n"), 1);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[X]"), "");
    EXPECT_EQ(strlen(lookupSubstitution(substitutionList, "[Y]")), 784u);
}

TEST_F(ConfigReader, FilesNeedWholeKeywords)
{
    // The CONFIG command accepts the same FIELDH as a unique abbreviation; in a file it is an
    // unknown word.
    EXPECT_EQ(readConfig("FIELDH N=[X]\nTYPEAHEAD OFF\n"), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"FIELDH N=[X]"}));
}

TEST_F(ConfigReader, WordsThatAreAlwaysRefusedOrIgnored)
{
    // The words of this first file are accepted without a message. Each of the four in the next
    // file is refused with a message of its own, so the count of 4 covers both files.
    EXPECT_EQ(readConfig("DEBUG x\nLOAD-OVERLAYS\nMEMORY 5\nPXL3\nREM anything\n"), 0);
    EXPECT_EQ(readConfig("IBMNET\nNOVELL\nNWLITE\nS/23-MODE\n"), 1);
    EXPECT_EQ(messages.size(), 4u);
}

// ---- the CONFIG command --------------------------------------------------------------

TEST_F(ConfigReader, CommandNeedsAStatement)
{
    // Nothing, a note or a Ctrl-Z is no statement of the table.
    for (const char* text : {"", "! note", "# note", "\x1a"})
        EXPECT_EQ(configCommand(text), 1) << text;
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigReader, CommandTakesUniqueAbbreviations)
{
    EXPECT_EQ(configCommand("FIE N=[X]"), 1);   // FIELDBREAK or FIELDHELP
    EXPECT_EQ(configCommand("FIELDH N=[X]"), 0);
    EXPECT_EQ(configCommand("TYPEA OFF"), 0);
    EXPECT_EQ(fieldsconfig.typeaheadOff, 1);
    EXPECT_TRUE(messages.empty());   // the command reports nothing itself
}

TEST_F(ConfigReader, CommandFilterRefusesWhatItLists)
{
    // Each of these is refused as a command for being on the list, not for its form: WORKSTACK 600
    // and OPTION 33 64 are accepted from a file further down. The values compared after the loop
    // are the starting ones.
    for (const char* refused : {"WORKSTACK 600", "EXECUTE run", "FLOWSTACK 20", "FORSTACK 9", "RPNSTACK 80",
                                "PXLPATH c:\\p", "QKSERVER c:\\s", "WORKPATH c:\\w", "WSID 4", "WSID=SESSION",
                                "WSID=UNIQUE", "MEMORY 1", "COM1 9600", "OPTION 33 64"})
        EXPECT_EQ(configCommand(refused), 1) << refused;
    EXPECT_EQ(workStackBytes, 4000);
    EXPECT_EQ(lockSpaceOption, 2);
    EXPECT_EQ(configWsid, -1);
    // The same lines in a file are applied.
    EXPECT_EQ(readConfigAsStartup("WORKSTACK 600\nOPTION 33 64\n"), 0);
    EXPECT_EQ(workStackBytes, 600);
    EXPECT_EQ(lockSpaceOption, 4);
    EXPECT_EQ(lockSpaceTop, 0x7E000000u);
    workStackBytes = 4000;
    // Put back through its setter and not by assignment, because OPTION 33 changes lockSpaceTop
    // along with lockSpaceOption.
    setLockSpaceOption(2);
}

TEST_F(ConfigReader, CommandIncludeReportsTheErrorsOfItsFile)
{
    // The list of refused statements also holds for a file that a command includes: WORKSTACK 900
    // is turned down here although a start-up file may have it. RD 5 is applied all the same.
    write("more.sys", "RD 5\nWORKSTACK 900\nBAD\n");
    // Read as a start-up file, before the first configCommand creates the program block. The drive
    // it defines is still there for the command.
    EXPECT_EQ(readConfig("DRIVE Q:,%ZVT_FOLDER%,x,\\\n"), 0);
    EXPECT_EQ(configCommand("INCLUDE Q:\\more.sys"), 1);
    EXPECT_EQ(fieldsconfig.rd, 5);
    EXPECT_EQ(workStackBytes, 4000);
    EXPECT_EQ(messages, (std::vector<std::string>{"WORKSTACK 900", "BAD"}));
}

// ---- DRIVE ----------------------------------------------------------------------------

TEST_F(ConfigReader, FirstDriveStatementMakesTheDefaultDrive)
{
    mkdir(dir.file("data").c_str(), 0700);
    // The default is D: because its statement comes first; E: after it changes nothing. Names on
    // D: are put into lower case behind the folder, so D:\FILE.DAT becomes file.dat in data.
    EXPECT_EQ(readConfig("DRIVE D:," + dir.file("data") + ",x,\\\nDRIVE E:," + dir.path() + ",x,\\\n"), 0);
    EXPECT_EQ(getDefaultDrive(), 3);
    ASSERT_NE(qkGetDrive(3), nullptr);
    EXPECT_EQ(qkGetDrive(2), nullptr);   // no default C:
    char path[512];
    ASSERT_EQ(qkTranslateName("D:\\FILE.DAT", path, sizeof path), 0);
    EXPECT_EQ(std::string(path), dir.file("data") + "/file.dat");
}

TEST_F(ConfigReader, DriveFailuresAtStartupAreReportedAtLevelZero)
{
    // Each failing DRIVE gives two messages, the line itself and the error number. The first lacks
    // its fourth operand, the second has a digit where the drive letter belongs.
    EXPECT_EQ(readConfig("DRIVE D:," + dir.path() + ",x\nDRIVE 9:,x,x,\\\n"), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"DRIVE D:," + dir.path() + ",x", "Error 4180 processing DRIVE statement",
                                                  "DRIVE 9:,x,x,\\", "Error 4180 processing DRIVE statement"}));
    // The default C: stands in at once.
    EXPECT_NE(qkGetDrive(2), nullptr);
    EXPECT_EQ(configCommand("DRIVE C:,.,.,\\"), 1);   // 4184: already defined
}

// ---- statements one by one -----------------------------------------------------------

struct StatementCase {
    // The line has no line ending; the loop adds it. A check runs after refused lines too, where
    // it tells what the refusal left behind, and it is null where the result alone is compared.
    const char* line;
    bool accepted;
    std::function<void()> check;
};

// Adds nothing to the fixture. It gives the tests of single statements a suite name of their own,
// by which they can be selected.
class ConfigStatements : public ConfigReader {};

// The cases run in order on one fixture and nothing is reset between them, so some rest on earlier
// ones. WSID 1000 is refused and leaves the 12 of the case before it but clears the increment;
// OPTION 28 makes the next PRINTER line fail; OPTION 33 16 still finds the option 1 that 30 set. A
// new case has to go where it does not disturb these.
TEST_F(ConfigStatements, EachAcceptsOrRefusesAndSetsItsSetting)
{
    // Some values are limited or filled up, not refused. CURSOR 0F0F is stored as 0x0C0D while
    // 0b0c stays as it is; MIN_SPACES 300 becomes 255; the increment in WSID 12+1000 falls back to
    // 1; S/23-DRIVES CDE is filled with C to nine letters, CDECCCCCC. Under COLLATE ALTERNATE the
    // digits trade places with the codes 128 higher: '0' (48) with 176, and 185 with '9' (57).
    const StatementCase cases[] = {
        {"3D_FIELDS UNDR_ON", true, [] { EXPECT_EQ(fieldsconfig.fields3d, 1); EXPECT_EQ(fieldsconfig.fields3dUnderline, 1); }},
        {"3D_FIELDS OFF", true, [] { EXPECT_EQ(fieldsconfig.fields3d, 0); }},
        {"3D_FIELDS SIDEWAYS", false, nullptr},
        {"CURSOR 0F0F", true, [] { EXPECT_EQ(fieldsconfig.cursorShape, 0x0C0D); }},
        {"CURSOR 0b0c", true, [] { EXPECT_EQ(fieldsconfig.cursorShape, 0x0B0C); }},
        {"CURSOR 0B0", false, nullptr},
        {"GRAPHIC_LINEDRAW THINSUNK", true, [] { EXPECT_EQ(fieldsconfig.graphicLinedraw, 3); }},
        {"GRAPHIC_LINEDRAW THINRAISED", true, [] { EXPECT_EQ(fieldsconfig.graphicLinedraw, 4); }},
        {"DATAHILITE WIN_OFF", true, [] { EXPECT_EQ(fieldsconfig.dataHilite, 1); }},
        {"DATAHILITE OFF", true, [] { EXPECT_EQ(fieldsconfig.dataHilite, 0); }},
        {"TYPEAHEAD", true, [] { EXPECT_EQ(fieldsconfig.typeaheadOff, 0); }},
        {"STATUSLINE BLINK", true, nullptr},
        {"CONSOLE OFF ALWAYS", true, [] { EXPECT_EQ(fieldsconfig.consoleMode, 3); }},
        {"CONSOLE MAYBE", false, [] { EXPECT_EQ(fieldsconfig.consoleMode, 1); }},
        {"FIELDBREAK MIN_SPACES 300, UNDERSCORE OFF", true,
         [] { EXPECT_EQ(fieldsconfig.fieldBreakMinSpaces, 255); EXPECT_EQ(fieldsconfig.fieldBreakUnderscore, 0); }},
        {"FORCE VISIBILITY", true, [] { EXPECT_EQ(fieldsconfig.forceVisibility, 1); }},
        {"INSERT MIN_LENGTH 7", true, [] { EXPECT_EQ(fieldsconfig.insertMode, 3); EXPECT_EQ(fieldsconfig.insertMinLength, 7); }},
        {"MIN_FONTSIZE 8x12", true, nullptr},
        {"MIN_FONTSIZE 8*12", false, nullptr},
        {"PICTURE CACHE_OFF", true, [] { EXPECT_EQ(fieldsconfig.pictureCache, 0); }},
        {"SCREEN N 1F, S 7020", true,
         [] { EXPECT_EQ(fieldsconfig.screenN.flags, 0x1F); EXPECT_EQ(fieldsconfig.screenS.flags, 0x7020); }},
        {"SCREEN OPENDFLT \"SROW=2,SCOL=1\"", true, [] { EXPECT_STREQ(openDefaultText, "SROW=2,SCOL=1"); }},
        {"SCREEN Q 12", false, nullptr},
        {"COLOR [Teal]#008080 [Red]#FF0000", true, nullptr},
        {"COLOR [Teal]#00808", false, nullptr},
        {"ATTRIBUTE [Title]R FONT=Arial [Body]N", true, nullptr},
        {"ATTRIBUTE [NameThatIsTooLong]R", false, nullptr},
        {"ATTRIBUTE ESC SPACE", true, [] { EXPECT_EQ(attributeEscSpace, 1); }},
        {"S/23-DRIVES CDE", true, [] { EXPECT_STREQ(s23Drives, "CDECCCCCC"); }},
        {"S/23-DRIVES C1", false, nullptr},
        {"FILENAMES UPPER_CASE", true, [] { EXPECT_EQ(fileNameCase, 1); }},
        {"FILENAMES TITLE_CASE", false, nullptr},
        {"COLLATE ALTERNATE", true,
         [] { EXPECT_EQ(collateAlternate, 1); EXPECT_EQ(alternateCollatingTable['0'], 176); EXPECT_EQ(alternateCollatingTable[185], '9'); }},
        {"COLLATE ALTERNATE X", false, nullptr},
        {"COLLATE NATIVE", true, [] { EXPECT_EQ(collateAlternate, 0); }},
        {"WORKPATH C:\\Work", true, [] { EXPECT_STREQ(workPath, "c:\\work"); EXPECT_EQ(workPathLength, 7); }},
        {"PXLPATH C:\\Pix", true, [] { EXPECT_STREQ(pxlPath, "c:\\pix"); }},
        {"QKSERVER C:\\Srv", true, [] { EXPECT_STREQ(qkServerPath, "c:\\srv"); }},
        // Folders of the system are taken as written.
        {"WORKPATH /srv/Zv/Work  ", true, [] { EXPECT_STREQ(workPath, "/srv/Zv/Work"); EXPECT_EQ(workPathLength, 12); }},
        {"PXLPATH /srv/Zv/Pix", true, [] { EXPECT_STREQ(pxlPath, "/srv/Zv/Pix"); }},
        {"QKSERVER :/srv/Zv", true, [] { EXPECT_STREQ(qkServerPath, ":/srv/Zv"); }},
        {"PRINTDIR /srv/Zv/Print/", true, [] { EXPECT_STREQ(printDirectory, "/srv/Zv/Print/"); }},
        {"HELPDFLT main.qkh,Intro", true,
         [] { ASSERT_NE(helpDefault, nullptr); EXPECT_EQ(std::string(countedBytes(helpDefault), countedLength(helpDefault)), "MAIN.QKH,INTRO"); }},
        {"HELPDFLT ,TOPIC", false, [] { EXPECT_EQ(helpDefault, nullptr); }},
        {"HELPDFLT FILE,", false, nullptr},
        {"EDITOR \"vi -n\" nowait,REMOVE", true,
         [] { EXPECT_STREQ(editorCommand, "vi -n"); EXPECT_EQ(editorNoWait, 1); EXPECT_EQ(editorRemove, 1); }},
        // The editor is the system's to find: its path and arguments keep their case.
        {"EDITOR /home/me/bin/myEdit", true, [] { EXPECT_STREQ(editorCommand, "/home/me/bin/myEdit"); }},
        {"EDITOR \"/home/me/bin/myEdit -R\"", true, [] { EXPECT_STREQ(editorCommand, "/home/me/bin/myEdit -R"); }},
        {"SHELL LIMIT -30", true, [] { EXPECT_EQ(shellLimit, -30); }},
        {"SHELL LIMIT --30", false, nullptr},
        {"SHELL DEFAULT SERVER", true, [] { EXPECT_EQ(shellDefaultClient, 0); }},
        {"SETENV Greeting Hello World", true,
         [] { char value[40]; ASSERT_EQ(getEnvValue("GREETING", value, sizeof value), 11); EXPECT_EQ(std::string(value, 11), "Hello World"); }},
        {"SUBSTITUTE [Dir] \"C:\\Data Files\"", true, [] { EXPECT_STREQ(lookupSubstitution(substitutionList, "[DIR]"), "C:\\Data Files"); }},
        {"SUBSTITUTE [DIR] clear", true, [] { EXPECT_STREQ(lookupSubstitution(substitutionList, "[DIR]"), ""); }},
        {"SUBSTITUTE ,X", false, nullptr},
        {"WSID 12+", true, [] { EXPECT_EQ(configWsid, 12); EXPECT_EQ(wsidIncrement, 1); }},
        {"WSID 12+5", true, [] { EXPECT_EQ(wsidIncrement, 5); }},
        {"WSID 12+1000", true, [] { EXPECT_EQ(wsidIncrement, 1); }},
        {"WSID 1000", false, [] { EXPECT_EQ(wsidIncrement, 0); EXPECT_EQ(configWsid, 12); }},
        {"WSID=SESSION", true, [] { EXPECT_EQ(wsidPerSession, 1); }},
        {"WSID=UNIQUE", true, [] { EXPECT_EQ(wsidUnique, 1); EXPECT_EQ(fieldsconfig.sessionID, 1); }},
        {"PRINTER EPSON", true, [] { EXPECT_STREQ(builtinPrinterCodesName, "EPSON"); }},
        {"PRINTER EPSON [BOLD], 1B45", true, [] { EXPECT_NE(findPrinterType("EPSON", 1), 0); }},
        {"PRINTER [ITALIC],\"\\E4\\101\"", true,
         [] {
             // A counted text built by hand: the length in two bytes, low byte first, then the
             // characters. [ITALIC] with its brackets has 8.
             uint8_t key[] = {8, 0, '[', 'I', 'T', 'A', 'L', 'I', 'C', ']'};
             const uint8_t* value = static_cast<const uint8_t*>(printerTypes[0].substitutions->get(key, false));
             ASSERT_NE(value, nullptr);
             // The stored value has one more byte ahead of the text, which the comparison skips.
             // In the text itself \E stands for escape and \101 is octal for "A", so "\E4\101" is
             // the three bytes escape, "4", "A".
             EXPECT_EQ(std::string(countedBytes(value) + 1, countedLength(value) - 1), "\x1b" "4A");
         }},
        {"PRINTER [X],\"\\18\"", false, nullptr},
        {"PRINTER 2B1B45, 1B45", true, [] { EXPECT_TRUE(printerPlusEscapes); }},
        {"PRINTER 2B4142, 00", false, nullptr},
        {"PRINTER 2B, 41", false, nullptr},
        {"PRINTER LASER INIT, HP", true, [] { EXPECT_EQ(printerTypes[findPrinterType("LASER", 1)].hasInit, 1); }},
        {"PRINTER TYPE LASER SELECT HP LaserJet", true,
         [] { ASSERT_NE(printerSelections, nullptr); EXPECT_STREQ(printerSelections->pattern, "HP LASERJET"); }},
        {"PRINTSCREEN REPLACE GUI NEWPAGE OFF WIN:Office", true,
         [] {
             // The flags are compared as a whole, so NEWPAGE OFF must leave no bit of its own. The
             // word that is no keyword is taken as the name to open and gets "name=" in front.
             EXPECT_EQ(printScreenFlags, PRINTSCREEN_REPLACE | PRINTSCREEN_GUI);
             EXPECT_STREQ(printScreenOpen, "name=WIN:Office");
         }},
        {"PRINTDIR C:\\Print", true, [] { EXPECT_STREQ(printDirectory, "c:\\print"); }},
        {"SPOOLCMD lpr ] [COPIES]", true, [] { EXPECT_STREQ(spoolCommand, "lpr ] [COPIES]"); }},
        {"SPOOLCMD lpr [COPIES", false, nullptr},
        {"SPOOLPATH @c:\\spool", true, [] { EXPECT_STREQ(lookupSubstitution(substitutionList, "[REMOTESPOOLPATH]"), "@:c:\\spool"); }},
        {"PAGEOFLOW 58", true, [] { EXPECT_EQ(pageOverflowLines, 58); }},
        {"OPTION 13 10", false, nullptr},
        {"OPTION 13 20", true, [] { EXPECT_EQ(fieldsconfig.scanMilliseconds, 20); }},
        {"OPTION 3", false, nullptr},
        {"OPTION 100", false, nullptr},
        {"OPTION 28", true, [] { EXPECT_EQ(optionSet[28], 1); }},
        {"PRINTER [Y], 41", false, nullptr},   // OPTION 28 asks for a printer type
        {"OPTION 24", true, [] { EXPECT_EQ(fieldsconfig.selectXAttribute, 0); }},
        {"OPTION 31 OFF", true, [] { EXPECT_EQ(fieldsconfig.winDirectPrinting, 0); }},
        {"OPTION 31", true, [] { EXPECT_EQ(fieldsconfig.winDirectPrinting, 1); EXPECT_EQ(Clientfieldsconfig.winDirectPrinting, 1); }},
        {"OPTION 9, 40", true, [] { EXPECT_EQ(maxUsersOption, 40); }},
        {"OPTION 33 31", true, [] { EXPECT_EQ(lockSpaceOption, 2); EXPECT_EQ(lockSpaceTop, 0x7E000000u); }},
        {"OPTION 33 30", true, [] { EXPECT_EQ(lockSpaceTop, 0x3E000000u); }},
        {"OPTION 33 16", false, [] { EXPECT_EQ(lockSpaceOption, 1); }},
        {"RD 0", true, [] { EXPECT_DOUBLE_EQ(fuzzEpsilon, 0.5); EXPECT_EQ(fieldsconfig.rd, 0); }},
        {"RD 16", false, nullptr},
        {"BASEYEAR 1950", true, [] { EXPECT_EQ(baseCentury, 19); EXPECT_EQ(baseYear, 50); }},
        {"BASEYEAR 2450", false, nullptr},
        {"BREAK 20, 3", true, [] { EXPECT_EQ(breakInterval, 20); EXPECT_EQ(fieldsconfig.secondBreakValue, 3); }},
        {"DECIMAL REQUIRED", true, [] { EXPECT_EQ(fieldsconfig.decimalRequired, 1); }},
        {"USERLEVEL 1", true, [] { EXPECT_EQ(fieldsconfig.userLevel, '1'); }},
        {"USERLEVEL 4", false, nullptr},
        {"S/36-MODE", true, [] { EXPECT_EQ(fieldsconfig.s36Mode, 1); }},
        {"CHAINDFLT O", true, [] { EXPECT_EQ(chainDefault, 'O'); }},
        {"MAXRECALL 301", false, nullptr},
        {"MAX_SORT_MEMORY 16", false, nullptr},
        {"MAX_SORT_MEMORY 16 MB", true, [] { EXPECT_EQ(maxSortMemory, 16); }},
        {"WORKSTACK 499", false, nullptr},
        {"WORKSTACK 500", true, [] { EXPECT_EQ(workStackBytes, 500); }},
        {"FLOWSTACK 9", false, nullptr},
        {"FORSTACK 5", true, [] { EXPECT_EQ(forStackCount, 5); }},
        {"RPNSTACK 50", true, [] { EXPECT_EQ(rpnStackCount, 50); }},
        {"STYLE KEY UPPER", true, [] { EXPECT_EQ(styleSettings.keywords, STYLE_CLEAR); }},
        {"STYLE COM UPPER", true, [] { EXPECT_EQ(styleSettings.comments, STYLE_UPPER); }},
        {"STYLE C LOWER, LAB MIX", true,
         [] { EXPECT_EQ(styleSettings.comments, STYLE_LOWER); EXPECT_EQ(styleSettings.labels, STYLE_MIXED); }},
        {"STYLE INDENT 4 30", true,
         [] { EXPECT_EQ(styleSettings.indentStep, 4); EXPECT_EQ(styleSettings.commentColumn, 30); EXPECT_EQ(styleSettings.indentOn, 1); }},
        {"STYLE INDENT 4 10", false, nullptr},
        {"STYLE CL", true, [] { EXPECT_EQ(styleSettings.comments, STYLE_CLEAR); EXPECT_EQ(styleSettings.indentStep, 0); }},
        {"STYLE COMMENTS SIDEWAYS", false, nullptr},
        {"DIMONLY OFF", true, [] { EXPECT_EQ(dimOnly, 0); }},
    };
    // An ASSERT inside a check leaves only that lambda, which keeps it from using a null pointer;
    // the loop still goes on to the next case.
    for (const StatementCase& c : cases) {
        messages.clear();
        EXPECT_EQ(readConfig(std::string(c.line) + "\n"), c.accepted ? 0 : 1) << c.line;
        if (c.check)
            c.check();
    }
    // These globals lie outside fieldsconfig. Other tests count on their starting values: the one
    // for the refused commands, for instance, expects a work stack of 4000 and a configWsid of -1.
    configWsid = -1, wsidIncrement = 0, wsidPerSession = 0, wsidUnique = 0;
    maxUsersOption = 1000, maxSortMemory = 8, chainDefault = ' ', baseCentury = 19, baseYear = 0;
    fuzzEpsilon = 5e-7, breakInterval = 8, shellLimit = 240, shellDefaultClient = 1, attributeEscSpace = 0;
    workStackBytes = 4000, forStackCount = 30, rpnStackCount = 300, pageOverflowLines = 60;
    fileNameCase = -1, printScreenFlags = 0, printScreenOpen[0] = 0, styleSettings = StyleSettings();
    // Ten bytes: the nine drive letters and the NUL.
    memcpy(s23Drives, "ABCCCCCCC", 10);
    setLockSpaceOption(2);
}

TEST_F(ConfigStatements, ScreenStatementsSendTheirScreenActions)
{
    EXPECT_EQ(readConfig("CURSOR 0A0B\nGRAPHIC_LINEDRAW RAISED\nCONSOLE ON\nFONT Courier New\n"
                         "APPLICATION_NAME Ledger Plus\nMIN_FONTSIZE 7X14\n"),
              0);
    std::vector<int> codes;
    for (const ScreenActionSeen& seen : screenActions)
        codes.push_back(seen.code);
    // Each of the six statements sends exactly one action, in the order of the lines, so the
    // indexes used below are line positions: 3 is FONT, 4 APPLICATION_NAME and 5 MIN_FONTSIZE. The
    // font's name arrives in upper case, the application's as written.
    EXPECT_EQ(codes, (std::vector<int>{SCREEN_CARET_SHAPE, SCREEN_LINE_DRAW_STYLE, SCREEN_CONSOLE_MODE, SCREEN_FONT,
                                       SCREEN_APPLICATION_NAME, SCREEN_MIN_CELL_SIZE}));
    EXPECT_EQ(screenActions[3].data, "COURIER NEW");
    EXPECT_EQ(screenActions[4].data, "Ledger Plus");
    EXPECT_EQ(screenActions[5].count1, 14);   // the height first, as the screen side reads it
    EXPECT_EQ(screenActions[5].count2, 7);
    EXPECT_EQ(Clientfieldsconfig.cursorShape, 0x0A0B);
}

TEST_F(ConfigStatements, AttributeItemsWithAndWithoutFont)
{
    const RemoteHandlerEntry attributeFake[] = {{CONFIGATTRIBUTECALL, fakeConfigAttribute}};
    // A null handler takes the fake out again. That is done before the first ASSERT below, because
    // a failing ASSERT leaves the test at once and would otherwise leave the fake installed.
    const RemoteHandlerEntry noAttributeHandler[] = {{CONFIGATTRIBUTECALL, nullptr}};
    installRemoteHandlers(attributeFake);
    namedAttributes.clear();
    EXPECT_EQ(readConfig("ATTRIBUTE [Title]R font=Arial Bold [Body]N\n"), 0);
    installRemoteHandlers(noAttributeHandler);
    ASSERT_EQ(namedAttributes.size(), 2u);
    EXPECT_EQ(namedAttributes[0].name, "TITLE");
    EXPECT_EQ(namedAttributes[0].font, "ARIAL BOLD");
    // Both variants of [Title], which has a font, carry this bit; in [Body], which has none, it is
    // clear.
    EXPECT_TRUE(namedAttributes[0].monoFlags & 0x80000);
    EXPECT_TRUE(namedAttributes[0].colorFlags & 0x80000);
    EXPECT_EQ(namedAttributes[1].name, "BODY");
    EXPECT_EQ(namedAttributes[1].font, "(none)");
    EXPECT_FALSE(namedAttributes[1].colorFlags & 0x80000);
}

TEST_F(ConfigStatements, GuiChangesNeedThePermissionBits)
{
    fieldsconfig.guiFlags = GUI_SUPPRESS;   // nothing may change
    EXPECT_EQ(readConfig("GUI ON\n"), 1);
    EXPECT_EQ(readConfig("GUI SUPPRESS OFF\n"), 1);
    EXPECT_EQ(readConfig("GUI VAVA\n"), 1);
    EXPECT_EQ(fieldsconfig.guiFlags, GUI_SUPPRESS);
    // GUI ON and GUI SUPPRESS OFF each need their own permission bit. Together they set GUI_ON and
    // clear GUI_SUPPRESS; the permission bits stay, so the statements may be given again.
    fieldsconfig.guiFlags = GUI_ON_ALLOWED | GUI_SUPPRESS_OFF_ALLOWED | GUI_SUPPRESS;
    EXPECT_EQ(readConfig("GUI ON\nGUI SUPPRESS OFF\n"), 0);
    EXPECT_EQ(fieldsconfig.guiFlags, GUI_ON_ALLOWED | GUI_SUPPRESS_OFF_ALLOWED | GUI_ON);
}

TEST_F(ConfigStatements, ExecuteGivesTheInitialCommandUnlessTheCommandLineDid)
{
    // The quotes hold the command together and the word after them is left out; the command is
    // stored in lower case. The source is given as zvconfig.sys although the file read here is
    // called cfg.sys.
    EXPECT_EQ(readConfig("EXECUTE \"RUN Menu\" now\n"), 0);
    EXPECT_STREQ(commandText, "run menu");
    EXPECT_STREQ(executeText, "run menu");
    EXPECT_STREQ(executeSource, "zvconfig.sys");
    // A second EXECUTE is accepted without an error but changes nothing: a command that is already
    // there wins.
    EXPECT_EQ(readConfig("EXECUTE other\n"), 0);
    EXPECT_STREQ(commandText, "run menu");
}

TEST_F(ConfigStatements, SubstituteClearKeepsTheBuiltInNames)
{
    setSubstitution(substitutionList, "[WSID]", "05");
    setSubstitution(substitutionList, "[SESSION]", "051");
    EXPECT_EQ(readConfig("SUBSTITUTE [A] 1\nSUBSTITUTE CLEAR\n"), 0);
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[A]"), "");
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[WSID]"), "05");
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[SESSION]"), "051");
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[SPOOLPATH]"), ".");
}

TEST_F(ConfigStatements, LoginNameLongerThanItsFieldIsRefusedNotCut)
{
    // SetUp has filled in a name, and a name that is already there is kept. Without this line
    // neither statement could show whether its value fits.
    fieldsconfig.loginName[0] = 0;
    EXPECT_EQ(readConfig("LOGIN_NAME " + std::string(64, 'A') + "\n"), 1);
    EXPECT_STREQ(fieldsconfig.loginName, "");
    EXPECT_EQ(readConfig("LOGIN_NAME " + std::string(63, 'A') + "\n"), 0);
    EXPECT_EQ(std::string(fieldsconfig.loginName), std::string(63, 'a'));
    // A name given earlier (command line, terminal) is kept.
    EXPECT_EQ(readConfig("LOGIN_NAME Someone\n"), 0);
    EXPECT_EQ(std::string(fieldsconfig.loginName), std::string(63, 'a'));
}

TEST_F(ConfigStatements, PrintScreenNameThatDoesNotFitIsRefused)
{
    std::string fits = "WIN:" + std::string(242, 'p');   // "name=" + 246 + NUL = 252
    EXPECT_EQ(readConfig("PRINTSCREEN " + fits + "\n"), 0);
    EXPECT_EQ(std::string(printScreenOpen), "name=" + fits);
    // One character more than fits: the statement is refused as a whole, and the earlier name is
    // still complete.
    EXPECT_EQ(readConfig("PRINTSCREEN " + fits + "q\n"), 1);
    EXPECT_EQ(std::string(printScreenOpen), "name=" + fits);
    printScreenOpen[0] = 0;
    // A control character among the words is refused, and the next line read.
    EXPECT_EQ(readConfig("PRINTSCREEN \"\x1b" "1B45\"\nPRINTSCREEN GUI \x1b\nPAGEOFLOW 44\n"), 1);
}

TEST_F(ConfigStatements, PrinterValueTable)
{
    // Parts of different kinds are joined: in the second case the leading comma is skipped, then
    // hexadecimal 41, the quoted "b\n" and 'c' give "Ab", a line feed and "c". "\18" fails because
    // 8 is no octal digit, 4G because G is no hexadecimal one. The bytes are compared only where
    // the result is 0.
    struct Case {
        const char* text;
        int result;
        std::string bytes;
    } cases[] = {
        {"1B45", 0, "\x1b" "E"},
        {", 41 \"b\\n\" 'c'", 0, "Ab\nc"},
        {"\"\\101\"", 0, "A"},
        {"\"\\18\"", -1, ""},
        {"\"open", -1, ""},
        {"4G", -1, ""},
        {"41 ! remark", 0, "A"},
        {"hp 41", 0, std::string("\x1b%-12345X@PJL SET PAGEPROTECT=OFF\n@PJL ENTER LANGUAGE=PCL\n\x1b" "E") + "A"},
    };
    for (const Case& c : cases) {
        uint8_t out[300];
        EXPECT_EQ(parsePrinterValue(c.text, out, 255), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(std::string(countedBytes(out), countedLength(out)), c.bytes) << c.text;
        }
    }
    uint8_t out[300];
    // 414243 stands for three bytes and the limit is 2. The limit counts the bytes of the value,
    // not its hexadecimal digits.
    EXPECT_EQ(parsePrinterValue("414243", out, 2), -1);   // more than the limit
}

// ---- settings the screen side keeps ------------------------------------------------

// The screen side's own handlers, with the start-up dialog and the screen
// actions still observed by the fakes.
class ConfigScreenSide : public ConfigReader {
protected:
    // The order matters: the base class saves fieldsconfig before the attributes below are set,
    // and the fakes go in last, because registering the screen side's own handlers puts those back
    // for the same calls.
    void SetUp() override
    {
        ConfigReader::SetUp();
        registerScreenActionHandlers();
        installRemoteHandlers(fakes);
        fieldsconfig.attributeVariant = 'Y';
        fieldsconfig.screenR.reset(0x70);
        fieldsconfig.screenN.reset(0x07);
    }
    void TearDown() override
    {
        // These lists and the client folder belong to the screen side and are not touched by the
        // base class. Left alone, a name, colour or key defined here would be found by the next
        // test.
        clearAttributeLists();
        clearColorLists();
        clearKeyboardMapping();
        freeClientCurrentDir();
        ConfigReader::TearDown();
    }

    // The screen side's copy of the status line.
    static StatusLineSettings screenStatusLine()
    {
        // statusLineSettings answers for the side that programSide names, so the flag is turned
        // for one call and turned back. The result is a copy: a test has to call this again after
        // each statement to see the new state.
        programSide = false;
        StatusLineSettings copy = statusLineSettings();
        programSide = true;
        return copy;
    }
};

TEST_F(ConfigScreenSide, NamedAttributesAndColoursAreKeptAndReadBack)
{
    // COLOR has to come first, as ATTRIBUTE looks its names up, whatever their case. In
    // [TITLE]R/[SKY]:[SEA] the part before the slash is the monochrome variant, the part after it
    // the colour one, with the foreground before the colon and the background after it.
    EXPECT_EQ(readConfig("COLOR [SKY]#87CEEB [Sea]#000080\n"
                         "ATTRIBUTE [TITLE]R/[SKY]:[SEA] FONT=Bold:Ital [BODY]N/#FFFF00\n"),
              0);
    int32_t rgb = 0;
    ASSERT_EQ(lookupColor("sky", &rgb), 0);
    EXPECT_EQ(rgb, 0x87CEEB);
    AttributeList* title = findAttributeList("Title");
    ASSERT_NE(title, nullptr);
    // The colour variant has the named colours; the monochrome one the R attribute.
    EXPECT_EQ(title->alternate.flags & (ATTR_FG_RGB | ATTR_BG_RGB), ATTR_FG_RGB | ATTR_BG_RGB);
    EXPECT_EQ(title->alternate.foreground, 0x87CEEB);
    EXPECT_EQ(title->alternate.background, 0x000080);
    // The font bit is masked out because FONT= applies to both variants; what remains has to equal
    // the R attribute that SetUp chose.
    EXPECT_EQ(title->normal.flags & ~ATTR_FONT, fieldsconfig.screenR.flags);
    EXPECT_TRUE(title->normal.flags & ATTR_FONT);
    EXPECT_EQ(title->alternate.font.getStyle(), FONT_BOLD | FONT_ITAL);
    AttributeList* body = findAttributeList("BODY");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->alternate.foreground, 0xFFFF00);
    EXPECT_FALSE(body->alternate.flags & ATTR_FONT);
    // A field's attribute on the program side reads the same list.
    Attribute attribute;
    int32_t position, flags;
    ASSERT_EQ(parseAttributeSpec(&position, &attribute, &flags, "[title]"), 0);
    EXPECT_EQ(attribute.foreground, 0x87CEEB);

    EXPECT_EQ(readConfig("ATTRIBUTE CLEAR\n"), 0);
    EXPECT_EQ(attributeLists, nullptr);
    ASSERT_EQ(lookupColor("SEA", &rgb), 0);   // colours stay
}

TEST_F(ConfigScreenSide, AttributeValuesThatDoNotParseFailTheStatement)
{
    // Items are applied one at a time from left to right. [GOOD] is stored, [BAD] names a colour
    // nobody defined and ends the statement, and [LATE] is never reached.
    EXPECT_EQ(readConfig("ATTRIBUTE [GOOD]H [BAD]/[UNDEFINED] [LATE]R\n"), 1);
    EXPECT_NE(findAttributeList("GOOD"), nullptr);   // items before the failing one stay
    EXPECT_EQ(findAttributeList("BAD"), nullptr);
    EXPECT_EQ(findAttributeList("LATE"), nullptr);
    EXPECT_EQ(readConfig("ATTRIBUTE [X]/RQ\n"), 1);
    EXPECT_EQ(findAttributeList("X"), nullptr);
    // The display kind is put back after both parses, also after a failure.
    EXPECT_EQ(fieldsconfig.attributeVariant, 'Y');
}

TEST_F(ConfigScreenSide, ScreenDataHiliteAndFieldHelpAttributesAreParsed)
{
    // The lines build on each other: SCREEN R can use [HEAD] only after ATTRIBUTE has defined it.
    // A value that starts with the slash gives just the colour variant: H and B together are 0x09,
    // and G after the colon, as a background, is 0x20.
    EXPECT_EQ(readConfig("ATTRIBUTE [HEAD]/#102030\nSCREEN R [HEAD],N 17\nDATAHILITE /HB\nFIELDHELP N=/:G\n"), 0);
    EXPECT_EQ(fieldsconfig.screenR.flags, ATTR_FG_RGB);
    EXPECT_EQ(fieldsconfig.screenR.foreground, 0x102030);
    EXPECT_EQ(fieldsconfig.screenN.flags, 0x17);
    EXPECT_EQ(fieldsconfig.dataHilite, 1);
    EXPECT_EQ(fieldsconfig.dataHiliteAttribute.flags, 0x09);
    EXPECT_EQ(fieldsconfig.fieldHelpAttribute.flags, 0x20);
    // The screen side's copy follows.
    EXPECT_EQ(Clientfieldsconfig.dataHiliteAttribute.flags, 0x09);
    EXPECT_EQ(readConfig("SCREEN R [NO/NAME]\n"), 1);
    EXPECT_EQ(readConfig("DATAHILITE /#12\n"), 1);
    EXPECT_EQ(fieldsconfig.dataHilite, 3);   // left at inverse by the failure
    EXPECT_EQ(readConfig("FIELDHELP N=^BOGUS\n"), 1);
    // Unlike DATAHILITE, a refused FIELDHELP leaves the earlier attribute as it was.
    EXPECT_EQ(fieldsconfig.fieldHelpAttribute.flags, 0x20);
}

TEST_F(ConfigScreenSide, MinimumFontSizeKeepsItsWidthAndHeight)
{
    registerScreenActionHandlers();   // the screen side's own screen actions
    EXPECT_EQ(readConfig("MIN_FONTSIZE 7X14\n"), 0);
    // The screen action carries the height first and the width second, so this also shows that the
    // two are not exchanged on the way.
    EXPECT_EQ(minimumCellWidth, 7);
    EXPECT_EQ(minimumCellHeight, 14);
    minimumCellWidth = minimumCellHeight = 0;
}

TEST_F(ConfigScreenSide, KeyboardTextIsAppliedOrRefused)
{
    EXPECT_EQ(readConfig("KEYBOARD 41 4243\n"), 0);
    ASSERT_EQ(keyMappingCount, 1);
    EXPECT_EQ(keyMappingTable[0].key, 0x41);
    // An entry stores only where its codes start; their number is the distance to the start of the
    // next entry, here two for 42 and 43. So the table has one entry more than keyMappingCount,
    // which closes the last mapping.
    EXPECT_EQ(keyMappingTable[1].firstCode - keyMappingTable[0].firstCode, 2);
    EXPECT_EQ(readConfig("KEYBOARD ZZ\n"), 1);
    EXPECT_EQ(configCommand("KEYBOARD CLEAR"), 0);
    EXPECT_EQ(keyMappingCount, 0);
}

TEST_F(ConfigScreenSide, ClientCurrentFolderIsKeptAsWrittenWithItsSeparator)
{
    EXPECT_EQ(clientCurrentDir(), nullptr);
    char path[64];
    // With no client folder set, "@:" alone is the current folder.
    ASSERT_EQ(clientPathToLocal("@:", path, sizeof path), 0);
    EXPECT_STREQ(path, ".");
    EXPECT_EQ(readConfig("CLIENT_CURRENT_DIR \"c:\\data\"\n"), 0);
    ASSERT_NE(clientCurrentDir(), nullptr);
    EXPECT_STREQ(clientCurrentDir(), "c:\\data\\");
    ASSERT_EQ(clientPathToLocal("@:\\x.dat", path, sizeof path), 0);
    EXPECT_STREQ(path, "c:\\data\\x.dat");
    // A second colon marks a name that is taken as it stands: the client folder is not put in
    // front.
    ASSERT_EQ(clientPathToLocal("@::c:\\x", path, sizeof path), 0);
    EXPECT_STREQ(path, "c:\\x");
    // The folder has 8 characters and the name 60. Together they do not fit into 64 bytes, so the
    // call fails with an error number and does not cut the name.
    EXPECT_EQ(clientPathToLocal(("@:" + std::string(60, 'n')).c_str(), path, sizeof path), -1);
    EXPECT_EQ(fileOsGetError(), 4129);
    EXPECT_EQ(configCommand("CLIENT_CURRENT_DIR /home/Clerk/work"), 0);
    EXPECT_STREQ(clientCurrentDir(), "/home/Clerk/work\\");
}

TEST_F(ConfigScreenSide, PictureCacheSettingReachesTheScreenSide)
{
    EXPECT_EQ(readConfig("PICTURE CACHE_OFF\n"), 0);
    EXPECT_EQ(Clientfieldsconfig.pictureCache, 0);
    EXPECT_EQ(readConfig("PICTURE CACHE_ON\n"), 0);
    EXPECT_EQ(Clientfieldsconfig.pictureCache, 1);
}

// The terminal takes what these statements set from the record the screen
// side receives: SCREEN's attributes for the attribute bytes of printed
// text, the caret shape, the 3-D look of fields and the mouse wheel.
TEST_F(ConfigScreenSide, ScreenCursor3DFieldsAndOption44ReachTheTerminal)
{
    // Has to be a copy, because screenSettings gives access to the settings themselves. TearDown
    // restores fieldsconfig but not these, so the last line of the test writes them back.
    const ScreenSettings saved = screenSettings();
    EXPECT_EQ(readConfig("SCREEN R 1E, H 0E\nCURSOR 000D\n3D_FIELDS OFF\nOPTION 44\n"), 0);
    EXPECT_EQ(screenSettings().screenR.flags, 0x1E);
    EXPECT_EQ(screenSettings().screenH.flags, 0x0E);
    EXPECT_EQ(screenSettings().caretShape, 0x000D);
    EXPECT_FALSE(screenSettings().threeDFields);
    EXPECT_TRUE(screenSettings().wheelAsArrows);
    // Printed text reaches SCREEN R's attribute through its code, so code 8 must give the 1E set
    // above, not a value fixed earlier.
    EXPECT_EQ(attributeForCode(8).flags, 0x1E);
    EXPECT_EQ(readConfig("3D_FIELDS ON\n"), 0);
    EXPECT_TRUE(screenSettings().threeDFields);
    screenSettings() = saved;
}

TEST_F(ConfigScreenSide, StatusLineSettingsReachTheScreenSide)
{
    EXPECT_EQ(readConfig("STATUSLINE OFF Ledger closed for audit ! remark\n"), 0);
    StatusLineSettings screen = screenStatusLine();
    // OFF with a text does two things: it changes the mode and puts the text, without the remark,
    // into field 9. ON afterwards changes the mode back to 1.
    EXPECT_EQ(screen.mode, 0);   // message mode
    EXPECT_STREQ(screen.texts[9], "Ledger closed for audit");
    EXPECT_EQ(readConfig("STATUSLINE ON\n"), 0);
    EXPECT_EQ(screenStatusLine().mode, 1);
    EXPECT_EQ(readConfig("STATUSLINE ROWCOL OFF\n"), 0);
    screen = screenStatusLine();
    // Field 7 now shows the release text from its ninth character on.
    EXPECT_STREQ(screen.texts[7], getReleaseText() + 8);
    EXPECT_EQ(fieldsconfig.statusLineRowCol, 0);
    // SCREEN S recolours the status line when it comes from the CONFIG command.
    EXPECT_EQ(configCommand("SCREEN S 1E"), 0);
    screen = screenStatusLine();
    for (int i = 0; i < STATUS_FIELD_COUNT; i++)
        EXPECT_EQ(screen.attributes[i].flags, 0x1E) << i;
    EXPECT_EQ(statusLineSettings().attributes[0].flags, 0x1E);
}

TEST_F(ConfigReader, RestOfAnOverlongLineIsNeverReadAsALine)
{
    // The part beyond the limit would be a good statement on a line of its own.
    std::string padded = "SUBSTITUTE [X] " + std::string(800 - 15 - 10, 'a') + std::string(10, ' ');
    // 15 + 775 + 10 characters make exactly 800, so "RD 3" begins right where the limit is
    // reached. The whole line has to give one message and no setting.
    EXPECT_EQ(readConfig(padded + "RD 3\nRD 5\n"), 1);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(fieldsconfig.rd, 5);
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[X]"), "");
    // Also when what is kept ends in blanks, which trimming would hide.
    std::string blanks = "SUBSTITUTE [Y] b" + std::string(800, ' ') + "c\n";
    messages.clear();
    EXPECT_EQ(readConfig(blanks + "RD 2\n"), 1);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_STREQ(lookupSubstitution(substitutionList, "[Y]"), "");
    EXPECT_EQ(fieldsconfig.rd, 2);
    // The last line of a file, without a line ending.
    messages.clear();
    // The end of the file closes the overlong line in place of a line ending. It is reported once,
    // and the line before it stays applied.
    EXPECT_EQ(readConfig("RD 4\n" + std::string(900, 'Z')), 1);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(fieldsconfig.rd, 4);
}

// Configuration files, however mutated, are read to their end with each
// line taken or reported: never a fault (the sanitizers end the test on
// one). The seeds are files as people write them: notes, remarks, long
// values, INCLUDE, every kind of statement. Each input starts from the
// settings the first did. ZV_CONFIG_FUZZ_RUNS and ZV_CONFIG_FUZZ_SEED
// give a longer run another seed.
TEST_F(ConfigReader, MutatedConfigurationFilesEndInErrorsNotCrashes)
{
    const std::vector<std::string> seeds = {
        "! the office's settings\nTYPEAHEAD OFF\nRD 3\nMAXRECALL 17\n@CLERK1 RD 2\n@\"clerk1\",MAXRECALL 9\n",
        "SPOOLCMD lpr -P office [SPOOLFILE] ! the remark\nAPPLICATION_NAME Books ! remark\nSPOOLPATH spool\n"
        "PRINTER NWP [BOLD(\\x1B\\x45)] [ITALIC(\"\\E(s1S\")]\nPRINTSCREEN \"1B45\"\n",
        "SUBSTITUTE [ONE] %ZVT_A%\nSUBSTITUTE [TWO] " + std::string(300, 'x') + "\nSUBSTITUTE CLEAR\n",
        "DRIVE Q:,%ZVT_FOLDER%,x,\\\nINCLUDE Q:\\inc.sys\nINCLUDE Q:\\missing.sys\nFILENAMES MIXED_CASE\n",
        "LOGGING 10, zv.log\nPAGEOFLOW 44\nOPTION 38\nOPTION 45\nOPTION 23 ON\nSHELL LIMIT -5\nSHELL DEFAULT CLIENT\n",
        "CURSOR 0A0B\nGRAPHIC_LINEDRAW RAISED\nCONSOLE ON\nFONT Courier New\nGUI OFF\nGUI SUPPRESS OFF\n",
        "COLOR [SKY]#87CEEB [Sea]#000080\nATTRIBUTE [Title]R font=Arial Bold [Body]N\nATTRIBUTE [HEAD]/#102030\n"
        "SCREEN R [HEAD],N 17\nDATAHILITE /HB\nFIELDHELP N=/:G\nATTRIBUTE CLEAR\n",
        "KEYBOARD 41 4243\nEXECUTE \"RUN Menu\" now\nLOGIN_NAME Someone\nWSID 12+3\nHELPDFLT main.qkh,intro\n"
        "PICTURE CACHE_ON\nSTATUSLINE ON\nSTYLE UPPER\nCOLLATE ALTERNATE\nDIMONLY\nREM anything\n",
        "\\!escaped\n# a note\nNOSUCH 1\nSETENV ZVT_B value with blanks\nWORKPATH work\nEDITOR vi\n" +
        std::string(CONFIG_LINE_LIMIT + 20, 'A') + "\n",
    };
    // The DRIVE seed includes this file through Q:, and it includes the next one in turn, so
    // nested files are read too. Both are written once and stay for all inputs.
    write("inc.sys", "RD 5\nINCLUDE Q:\\inc2.sys\n");
    write("inc2.sys", "ATTRIBUTE [INC]H\n");
    const char* runsText = getenv("ZV_CONFIG_FUZZ_RUNS");
    const char* seedText = getenv("ZV_CONFIG_FUZZ_SEED");
    // Counts the mutated inputs only; the seeds come on top. With the default of 3000 and the
    // fixed start value 1 every run tries the same inputs, so the number shown by a failure leads
    // back to the same one.
    const long runs = runsText ? atol(runsText) : 3000;
    FuzzRandom random{std::mt19937_64(seedText ? strtoull(seedText, nullptr, 10) : 1)};
    const std::vector<std::string> words = {"\n", "!", "\\", ",", "\"", "[", "]", "#", "%ZVT_A%", "INCLUDE ",
                                            "DRIVE ", "ATTRIBUTE ", "COLOR ", "SCREEN ", "OPTION ", "@", "Q:\\",
                                            "/", ":", "^", "=", "65536", "-1", "4294967296", " "};
    const std::string folder = dir.path();
    char previous[4096];
    // Seeds name files without a folder, such as zv.log and work. The test moves into its
    // temporary folder so that whatever the statements create lands there, and goes back at the
    // end, before that folder is removed.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    for (long n = 0; n < runs + static_cast<long>(seeds.size()); n++) {
        // The first inputs are the seeds unchanged. After them a seed is drawn at random and
        // mutated, with the other seeds and the words as material.
        const std::string input = n < static_cast<long>(seeds.size())
                                      ? seeds[static_cast<size_t>(n)]
                                      : mutateBytes(seeds[random.below(seeds.size())], 0, seeds, words, random, 4000);
        const int result = readConfig(input);
        ASSERT_TRUE(result == 0 || result == 1) << n;
        // Called by hand, this frees what the input allocated and sets the fixture up afresh. The
        // temporary folder is a member and is not made anew, so the included files are still
        // there. The last SetUp is matched by the TearDown that the test framework calls.
        TearDown();
        SetUp();
    }
    ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
