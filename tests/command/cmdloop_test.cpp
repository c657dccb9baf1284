// The command loop in process: lines typed (from a text) and keys pushed
// into the key queue, classified into program lines, commands, immediate
// statements and printed expressions; runs stopped by errors and resumed.
#include "session.h"

#include "compiler/progfile.h"
#include "core/errors.h"
#include "files/fileos.h"
#include "interp/printers.h"
#include "link/actionnumbers.h"
#include "link/keycodes.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/screenactions.h"
#include "link/statusline.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

using CommandSessionDeathTest = CommandSession;

// The command loop checks its state at every step in the test build: a
// procedure level beyond the deepest, or an interrupted run that no stop
// left, ends the process there.
TEST_F(CommandSessionDeathTest, ABrokenLoopStateIsCaught)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            procLevel = PROC_LEVELS_MAX + 1;
            type("SYSTEM 3\n");
        },
        "zvassertion \\(procLevel <= PROC_LEVELS_MAX\\) failed in command0");
    EXPECT_DEATH(
        {
            InterruptedRun* run = ZV_NEW InterruptedRun();
            run->status = RUNSTAT_READY;
            setInterruptedRun(run);
            type("SYSTEM 3\n");
        },
        "status == RUNSTAT_EXEC\\) failed in command0");
}

// A drive letter and a colon alone is CHDIR of that drive, not an
// expression to print.
TEST_F(CommandSession, ADriveLetterAloneChangesTheDrive)
{
    EXPECT_EQ(type("C:\nSYSTEM 3\n"), 3);
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    EXPECT_STREQ(nthLogCommand(1), "CH C:");
}

TEST_F(CommandSession, EnterListRunStopFixAndGo)
{
    int code = type("10 LET A=6\n"
                    "20 PRINT \"FIRST\";A\n"
                    "30 LET C=SQR(-A)\n"
                    "40 PRINT \"DONE\";C\n"
                    "LIST\n"
                    "RUN\n");
    // The input ends while the run stands stopped on its error.
    EXPECT_EQ(code, EXIT_INPUT_ENDED_ON_ERROR);
    EXPECT_TRUE(screenHas("00010 LET A=6")) << screenText();
    EXPECT_TRUE(screenHas("00040 PRINT \"DONE\";C")) << screenText();
    EXPECT_TRUE(screenHas("FIRST 6")) << screenText();
    // Stopped at line 30 with its error in the status line; the run waits for GO.
    EXPECT_EQ(status(2), " 403");
    EXPECT_EQ(status(3), "00030:01");
    EXPECT_EQ(getCommandState(), 2);
    ASSERT_NE(getInterruptedRun(), nullptr);
    mainActionCode = MAIN_COMMAND;
    code = type("30 LET C=SQR(A-2)\n"
                "GO\n"
                "SYSTEM 7\n");
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(screenHas("DONE 2")) << screenText();
    EXPECT_EQ(getInterruptedRun(), nullptr);
}

// A run stopped by an error shows its number and line in the status line's
// own attribute, as the command errors do: never in an empty attribute,
// which is black on black.
TEST_F(CommandSession, RunErrorKeepsTheStatusLinesAttribute)
{
    Attribute status;
    status.flags = 0x3007;
    setStatusAttributes(status);
    type("10 LET C=SQR(-1)\nRUN\n");
    EXPECT_EQ(lastErrorShown, 403);
    for (int field : {2, 3})
        EXPECT_TRUE(sameAttribute(statusLineSettings().attributes[field], status)) << field;
    mainActionCode = MAIN_COMMAND;
    type("XYZZY 12\n");
    EXPECT_TRUE(sameAttribute(statusLineSettings().attributes[2], status));
}

// CLEAR and LOAD of the program end a run that stopped on its error: none
// waits for GO any more, and the status line's run state is READY again.
TEST_F(CommandSession, ClearAndLoadDropTheStoppedRun)
{
    EXPECT_EQ(typeError("10 PRINT \"OTHER\"\nSAVE other\nCLEAR\n"), 0);
    for (const char* command : {"CLEAR", "LOAD other"}) {
        SCOPED_TRACE(command);
        mainActionCode = MAIN_COMMAND;
        type("10 PRINT SQR(-1)\nRUN\n");
        ASSERT_EQ(lastErrorShown, 403) << screenText();
        EXPECT_EQ(status(0), "ERROR");
        ASSERT_NE(getInterruptedRun(), nullptr);
        EXPECT_EQ(typeError(std::string(command) + "\n"), 0) << screenText();
        EXPECT_EQ(getInterruptedRun(), nullptr);
        EXPECT_EQ(getCommandState(), COMMAND_READY);
        EXPECT_EQ(status(0), "READY") << screenText();
        EXPECT_EQ(typeError("GO\n"), ERR_GO_NOT_INTERRUPTED);
        EXPECT_EQ(status(0), "READY");
    }
}

// A program's EXECUTE "CLEAR" ends its own run: the prompt is READY, as
// after any CLEAR, with no EXECUTE text to go back to, the main window may
// be closed, and GO answers 2102.
TEST_F(CommandSession, ClearInAProgramsExecuteEndsTheRun)
{
    type("10 EXECUTE \"CLEAR\"\n20 PRINT \"AF\";\"TER\"\nRUN\n");
    EXPECT_FALSE(screenHas("AFTER")) << screenText();
    EXPECT_EQ(getInterruptedRun(), nullptr);
    EXPECT_EQ(getCommandState(), COMMAND_READY);
    EXPECT_EQ(status(0), "READY") << screenText();
    EXPECT_EQ(commandMode.commandFlags & CMDF_EXECUTE, 0);
    EXPECT_EQ(typeError("GO\n"), ERR_GO_NOT_INTERRUPTED) << screenText();
    EXPECT_EQ(status(0), "READY");
    EXPECT_EQ(typeError("PRINT 5\n"), 0) << screenText();
    EXPECT_EQ(getCommandState(), COMMAND_READY);
}

// A PRINT that fails part-way writes nothing of its line: after the fix GO
// prints the line once, behind the text an earlier PRINT left open, however
// often it failed before; after GO END the next PRINT at the prompt starts
// from that text too.
TEST_F(CommandSession, AFailingPrintLeavesNothingOfItsLine)
{
    const std::string program = "10 PRINT \"KEPT \";\n20 PRINT USING 30: \"ABC\", 1234567\n30 FORM C 5, PIC(ZZ#.##)\n";
    // The rows the program printed: those that begin with its first text.
    auto printed = [this] {
        std::vector<std::string> rows = screen(), kept;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept), [](const std::string& row) { return row.rfind("KEPT", 0) == 0; });
        return kept;
    };
    type(program + "RUN\nGO\nGO\n");
    EXPECT_EQ(lastErrorShown, ERR_FIELD_CONVERSION);
    EXPECT_EQ(printed(), std::vector<std::string>{}) << screenText();
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(type("30 FORM C 5, PIC(Z,ZZZ,ZZ#.##)\nGO\nSYSTEM 3\n"), 3);
    EXPECT_EQ(printed(), std::vector<std::string>{"KEPT ABC  1,234,567.00"}) << screenText();
}

TEST_F(CommandSession, GoEndAfterAFailingPrintLeavesNothingOfItsLine)
{
    type("10 PRINT \"KEPT \";\n20 PRINT USING 30: \"ABC\", 1234567\n30 FORM C 5, PIC(ZZ#.##)\nRUN\n");
    EXPECT_EQ(lastErrorShown, ERR_FIELD_CONVERSION);
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(type("GO END\nPRINT \"NEXT\"\nSYSTEM 3\n"), 3);
    std::vector<std::string> rows = screen();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "KEPT NEXT"), 1) << screenText();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& row) { return row.rfind("KEPT ABC", 0) == 0; }), 0)
        << screenText();
}

// A CHAIN to a program that is not there fails at its own line, with the
// run standing: once the program is there GO chains to it.
TEST_F(CommandSession, AChainToAMissingProgramFailsAtItsOwnLine)
{
    EXPECT_EQ(typeError("10 PRINT \"IN TWO\"\nSAVE two\nCLEAR\n"), 0);
    mainActionCode = MAIN_COMMAND;
    type("10 PRINT \"ONE\"\n20 CHAIN \"later\"\n30 PRINT \"NOT HERE\"\nRUN\n");
    EXPECT_EQ(lastErrorShown, ERR_FILE_NOT_FOUND) << screenText();
    EXPECT_EQ(status(2), "4152");
    EXPECT_EQ(status(3), "00020:01");
    ASSERT_NE(getInterruptedRun(), nullptr);
    ASSERT_EQ(rename(file("two.zv").c_str(), file("later.zv").c_str()), 0);
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(type("GO\nSYSTEM 3\n"), 3);
    std::vector<std::string> rows = screen();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "IN TWO"), 1) << screenText();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "NOT HERE"), 0) << screenText();
}

// A CHAIN or an EXECUTE that fails goes to ON ERROR like any other error,
// with its own line in LINE.
TEST_F(CommandSession, AFailingChainOrExecuteGoesToOnError)
{
    EXPECT_EQ(type("5 ON ERROR GOTO 100\n10 EXECUTE \"XYZZY 12\"\n20 CHAIN \"NONE\"\n30 STOP\n"
                   "100 PRINT \"CAUGHT\"; ERR; LINE\n110 IF LINE = 10 THEN CONTINUE\nRUN\nSYSTEM 3\n"),
              3);
    EXPECT_TRUE(screenHas("CAUGHT 1000  10")) << screenText();
    EXPECT_TRUE(screenHas("CAUGHT 4152  20")) << screenText();
}

// A SAVE lets keys typed meanwhile into the type-ahead ring: it asks the
// screen side's keyboard while it writes.
TEST_F(CommandSession, ASaveLooksAtTheKeyboard)
{
    type("10 PRINT 1\n");
    static int keyboardCalls;
    keyboardCalls = 0;
    int handle = fileOsOpen(dir.file("p.zv").c_str(), 2, OFW_REPLACE);
    ASSERT_GE(handle, 0);
    keyPendingFlags[0] = 1;
    remoteHandlerObserver = [](int action) {
        if (action == KEYBOARDCALL)
            keyboardCalls++;
    };
    EXPECT_EQ(saveProgramFile(handle, false), 0);
    remoteHandlerObserver = nullptr;
    fileOsClose(handle);
    EXPECT_GE(keyboardCalls, 1);
}

TEST_F(CommandSession, NumberAloneIsPrintedExpressionPrintedStatementRuns)
{
    int code = type("100 PRINT \"KEPT\"\n"
                    "100\n"
                    "2+3*4\n"
                    "LET Z=7\n"
                    "PRINT Z*2\n"
                    "RUN\n"
                    "SYSTEM 3\n");
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(screenHas(" 100")) << screenText();
    EXPECT_TRUE(screenHas(" 14")) << screenText();
    EXPECT_TRUE(screenHas(" 14")) << screenText();
    // Line 100 is still there: RUN printed it.
    EXPECT_TRUE(screenHas("KEPT")) << screenText();
}

TEST_F(CommandSession, RunWhileInterruptedIs2108)
{
    type("10 PAUSE\n20 PRINT \"AFTER\"\nRUN\n");
    ASSERT_EQ(getCommandState(), 2);
    mainActionCode = MAIN_COMMAND;
    type("RUN\n");
    EXPECT_EQ(lastErrorShown, ERR_SAVE_WHILE_INTERRUPTED);
    EXPECT_EQ(status(2), "2108");
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(type("GO\nSYSTEM\n"), 0);
    EXPECT_TRUE(screenHas("AFTER")) << screenText();
}

// An error's number and line leave the status line once a later line
// works, and when a run starts (an immediate statement runs as a program).
TEST_F(CommandSession, AnErrorLeavesTheStatusLineWhenALineWorksOrARunStarts)
{
    type("10 LET C=SQR(-1)\nRUN\n");
    EXPECT_EQ(status(2), " 403");
    EXPECT_EQ(status(3), "00010:01");
    mainActionCode = MAIN_COMMAND;
    type("30 PRINT 2\n");
    EXPECT_EQ(status(2), "");
    EXPECT_EQ(status(3), "");
    mainActionCode = MAIN_COMMAND;
    type("XYZZY 12\n");
    EXPECT_NE(status(2), "");
    mainActionCode = MAIN_COMMAND;
    type("PRINT 1\n");
    EXPECT_EQ(status(2), "");
}

// The status line follows the program: GO takes the error and line of the
// stop away, for the resumed run and after it; CLEAR takes the cleared
// program's name out of fields 1 and 4; a line entered, replaced or deleted
// shows field 4 in the changed (R) attribute until the program is saved.
TEST_F(CommandSession, StatusLineShowsTheProgramAsItStands)
{
    type("10 LET A=-1\n20 LET C=SQR(A)\n30 PRINT \"DONE\";C\nRUN\n");
    ASSERT_EQ(status(2), " 403");
    ASSERT_EQ(status(3), "00020:01");
    mainActionCode = MAIN_COMMAND;
    type("LET A=9\nGO\n");
    EXPECT_TRUE(screenHas("DONE 3")) << screenText();
    EXPECT_EQ(status(2), "");
    EXPECT_EQ(status(3), "");

    const Attribute savedS = fieldsconfig.screenS, savedR = fieldsconfig.screenR;
    fieldsconfig.screenS.reset(0x3007);
    fieldsconfig.screenR.reset(0x3470);
    ASSERT_EQ(typeError("SAVE ledger\n"), 0) << screenText();
    // "ledger.zv" does not fit: the name keeps its start, without the extension.
    const std::string shortName = "ledger";
    EXPECT_EQ(status(4), shortName) << t.curpcb->progname;
    EXPECT_TRUE(sameAttribute(statusLineSettings().attributes[4], fieldsconfig.screenS));
    for (const char* edit : {"30 PRINT 3\n", "20 PRINT 2\n", "DEL 30\n", "RENUM\n"}) {
        ASSERT_EQ(typeError("REPLACE ledger\n"), 0) << screenText();
        EXPECT_TRUE(sameAttribute(statusLineSettings().attributes[4], fieldsconfig.screenS)) << edit;
        ASSERT_EQ(typeError(edit), 0) << edit << screenText();
        EXPECT_TRUE(sameAttribute(statusLineSettings().attributes[4], fieldsconfig.screenR)) << edit;
        EXPECT_EQ(status(4), shortName) << edit;
    }
    ASSERT_EQ(typeError("LOAD ledger\n"), 0) << screenText();
    EXPECT_TRUE(sameAttribute(statusLineSettings().attributes[4], fieldsconfig.screenS));

    ASSERT_NE(typeError("XYZZY 12\n"), 0);
    ASSERT_NE(status(2), "");
    ASSERT_EQ(typeError("CLEAR\n"), 0) << screenText();
    EXPECT_EQ(status(1), "");
    EXPECT_EQ(status(2), "");
    EXPECT_EQ(status(4), "");
    fieldsconfig.screenS = savedS;
    fieldsconfig.screenR = savedR;
}

TEST_F(CommandSession, ErrorsRingAndShowTheirNumberAndTheLineStays)
{
    type("10 PRIMT X\n");
    EXPECT_NE(lastErrorShown, 0);
    EXPECT_EQ(status(2), std::string(4 - std::to_string(lastErrorShown).size(), ' ') + std::to_string(lastErrorShown));
    // The failing line is kept in the history for correction.
    EXPECT_STREQ(newestLogCommand(), "10 PRIMT X");
}

TEST_F(CommandSession, ListRangesSearchReplaceAndFile)
{
    type("10 PRINT \"alpha\"\n"
         "20 PRINT \"Beta\"\n"
         "30 PRINT \"gamma beta\"\n"
         "40 REM end\n"
         "LIST 20 30 >part.txt\n"
         "LIST 'BETA' >>search.txt\n"
         "LIST \"gamma\" REPLACE \"delta\" >replaced.txt\n"
         "LIST 'beta' ~\"gamma\" >not.txt\n"
         "LIST 30 >one.txt\n"
         "LIST 40 20\n");
    EXPECT_EQ(read("part.txt"), "00020 PRINT \"Beta\"\r\n00030 PRINT \"gamma beta\"\r\n");
    EXPECT_EQ(read("search.txt"), "00020 PRINT \"Beta\"\r\n00030 PRINT \"gamma beta\"\r\n");
    EXPECT_EQ(read("replaced.txt"), "00030 PRINT \"delta beta\"\r\n");
    EXPECT_EQ(read("not.txt"), "00020 PRINT \"Beta\"\r\n");
    EXPECT_EQ(read("one.txt"), "00030 PRINT \"gamma beta\"\r\n");
    EXPECT_EQ(lastErrorShown, ERR_RANGE_END_BEFORE_START);
    // LIST shows, it does not change the program.
    mainActionCode = MAIN_COMMAND;
    type("LIST >all.txt\n");
    EXPECT_NE(read("all.txt").find("gamma beta"), std::string::npos);
}

// A program saved as object only has no text for its lines (a DIM line
// keeps its own): LIST says so rather than that memory ran out.
TEST_F(CommandSession, ListOfAProgramSavedWithoutSourceSaysSo)
{
    type("10 DIM A(3)\n"
         "20 PRINT \"alpha\"\n"
         "SAVE P OBJECT\n"
         "LOAD P\n"
         "LIST 10 >dim.txt\n"
         "LIST\n");
    EXPECT_EQ(read("dim.txt"), "00010 DIM A(3)\r\n");
    EXPECT_EQ(lastErrorShown, ERR_SAVED_WITHOUT_SOURCE);
    EXPECT_EQ(status(2), "2110");
}

TEST_F(CommandSession, ListToThePrinterRunsOnAndEndsThePageWhenWhole)
{
    // The printer's copy of each job lands in the print folder, named
    // after the program ("no_pgm" for an unnamed one).
    ASSERT_EQ(mkdir(file("pd").c_str(), 0700), 0);
    printDirectory = ZV_STRDUP("c:\\pd");
    // A spool command takes each job over (and leaves its spool file).
    spoolCommand = ZV_STRDUP("true");
    struct Restore {
        ~Restore()
        {
            ZV_FREE(printDirectory);
            printDirectory = nullptr;
            ZV_FREE(spoolCommand);
            spoolCommand = nullptr;
        }
    } restore;
    t.curpcb->progname[0] = 0;
    type("10 PRINT 1\n20 PRINT 2\n30 PRINT 3\n");
    const std::string two = "00020 PRINT 2\r\n", three = "00030 PRINT 3\r\n", page = "\f\r\n";
    struct Case {
        const char* command;
        std::string printed;
    };
    const Case cases[] = {
        {"LIST 20 PRINT", two + three + page},      // one line starts a listing to the end
        {"LIST PRINT NOEJECT", "00010 PRINT 1\r\n" + two + three},
        {"LIST 10 20 PRINT", "00010 PRINT 1\r\n" + two},   // not the whole program: no form feed
        {"LIST \"3\" PRINT", three},                 // picked out by a search: no form feed
        {"LIST 30 >PRN:/10 SKIP", three},
    };
    for (const Case& c : cases) {
        for (const std::string& name : listFolder(file("pd")))
            unlink((file("pd") + "/" + name).c_str());
        mainActionCode = MAIN_COMMAND;
        type(std::string(c.command) + "\n");
        EXPECT_EQ(lastErrorShown, 0) << c.command;
        std::vector<std::string> copies = listFolder(file("pd"));
        ASSERT_EQ(copies.size(), 1u) << c.command;
        EXPECT_EQ(read("pd/" + copies[0]), c.printed) << c.command;
    }
    mainActionCode = MAIN_COMMAND;
    type("LIST NOEJECT\n");
    EXPECT_EQ(lastErrorShown, ERR_BAD_STATEMENT_FORM);
}

TEST_F(CommandSession, RunRedirectsPrintedLinesToAFileUntilThePrompt)
{
    type("10 PRINT \"ONE\"\n"
         "20 PRINT \"TWO\";\n"
         "30 PRINT 3\n"
         "RUN >out.txt\n"
         "PRINT \"BACK\"\n"
         "RUN >>out.txt\n");
    EXPECT_EQ(read("out.txt"), "ONE\r\nTWO 3\r\nONE\r\nTWO 3\r\n");
    EXPECT_EQ(redirectFileHandle(), -1);
    std::vector<std::string> rows = screen();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "BACK"), rows.end()) << screenText();
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "ONE"), rows.end()) << screenText();
    // A run stopped by an error keeps its file: GO goes on writing into it.
    mainActionCode = MAIN_COMMAND;
    type("10 PRINT 1\n20 LET X=SQR(-1)\n30 PRINT 2\nRUN >stop.txt\n");
    EXPECT_NE(redirectFileHandle(), -1);
    mainActionCode = MAIN_COMMAND;
    type("GO >x.txt\n");
    EXPECT_EQ(lastErrorShown, ERR_GO_REDIRECT);
    mainActionCode = MAIN_COMMAND;
    type("20 LET X=1\nGO\n");
    EXPECT_EQ(read("stop.txt"), " 1\r\n 2\r\n");
    EXPECT_EQ(redirectFileHandle(), -1);
}

TEST_F(CommandSession, DelRemovesLinesAndNeedsAnExistingSingleLine)
{
    type("10 PRINT 1\n20 PRINT 2\n30 PRINT 3\n40 PRINT 4\nDEL 20 30\nLIST >left.txt\nDEL 25\n");
    EXPECT_EQ(read("left.txt"), "00010 PRINT 1\r\n00040 PRINT 4\r\n");
    EXPECT_EQ(lastErrorShown, ERR_DEL_BOUND_NOT_FOUND);
}

TEST_F(CommandSession, ConfigAppliesAStatement)
{
    optionSet[29] = 0;
    type("CONFIG OPTION 29\n");
    EXPECT_EQ(optionSet[29], 1);
    optionSet[29] = 0;
    mainActionCode = MAIN_COMMAND;
    type("CONFIG " + std::string(129, 'X') + "\n");
    EXPECT_EQ(lastErrorShown, ERR_LISTING_OVERFLOW);
}

// After LOAD and SAVE the status line names the program (its last 28
// characters, a resident library marked "*") and field 4 the start of the
// file's own name, without its extension where the whole does not fit in 8;
// OPTION 16 keeps the name field quiet.
TEST_F(CommandSession, LoadAndSaveShowTheProgramsName)
{
    std::string folder = "a_folder_with_a_rather_long_name";
    ASSERT_EQ(mkdir(file(folder).c_str(), 0700), 0);
    ASSERT_EQ(typeError("10 PRINT 1\nSAVE " + folder + "\\PAYROLL\n"), 0) << screenText();
    std::string name = t.curpcb->progname;
    ASSERT_GT(name.size(), 28u) << name;
    EXPECT_EQ(status(1), name.substr(name.size() - 28)) << name;
    EXPECT_EQ(status(4), "payroll") << name;
    ASSERT_EQ(typeError("CLEAR\n"), 0);
    setStatusText(nullptr, "");
    setStatusField4(nullptr, "");
    ASSERT_EQ(typeError("LOAD " + folder + "\\PAYROLL\n"), 0) << screenText();
    EXPECT_EQ(status(1), name.substr(name.size() - 28));
    EXPECT_EQ(status(4), "payroll");
    ASSERT_EQ(typeError("LOAD " + folder + "\\PAYROLL RESIDENT\n"), 0) << screenText();
    EXPECT_EQ(status(1), name.substr(name.size() - 27) + "*");
    optionSet[16] = 1;
    ASSERT_EQ(typeError("LOAD " + folder + "\\PAYROLL\n"), 0) << screenText();
    optionSet[16] = 0;
    EXPECT_EQ(status(1), "");
    // A name of 9 characters keeps its start.
    ASSERT_EQ(typeError("SAVE maint.zvs\n"), 0) << screenText();
    EXPECT_EQ(status(4), "maint") << t.curpcb->progname;
}

TEST_F(CommandSession, TimeAndDateAloneArePrinted)
{
    type("DATE\n");
    ASSERT_FALSE(screenText().empty());
    bool dated = false;
    for (const std::string& row : screen())
        dated |= row.size() == 8 && row[2] == '/' && row[5] == '/';
    EXPECT_TRUE(dated) << screenText();
}

TEST_F(CommandSession, SortAndIndexAbbreviatedAreExpressions)
{
    // SOR and IND abbreviate no command: they are variables, printed.
    type("SOR\nIND+2\n");
    EXPECT_TRUE(screenHas(" 0")) << screenText();
    EXPECT_TRUE(screenHas(" 2")) << screenText();
    EXPECT_EQ(lastErrorShown, 0);
}

TEST_F(CommandSession, GoWithoutInterruptedRunIs2102)
{
    type("GO\n");
    EXPECT_EQ(lastErrorShown, ERR_GO_NOT_INTERRUPTED);
}

TEST_F(CommandSession, HistoryKeepsMaxrecallLines)
{
    maxRecall = 3;
    type("PRINT 1\nPRINT 2\nPRINT 3\nPRINT 4\nPRINT 5\n");
    EXPECT_EQ(logCommandCount(), 3);
    EXPECT_STREQ(recallLogCommand(true), "PRINT 5");
    EXPECT_STREQ(recallLogCommand(false), "PRINT 4");
    EXPECT_STREQ(recallLogCommand(false), "PRINT 3");
    EXPECT_STREQ(recallLogCommand(false), "PRINT 5");
}

// A line a command runs is never recorded and leaves the loop's marks
// alone; the mark a "PROC *" level leaves as it ends keeps the loop's next
// line out, and ends with it.
TEST_F(CommandSession, ALineMarkedUnloggedStaysOutOfTheLogAndTheMarkEnds)
{
    type("PRINT 1\n");
    const int before = logCommandCount();
    commandMode.unloggedLevelEnded = true;
    CommandLine own;
    own.logged = false;
    ASSERT_EQ(setCommandLineText(own, "PRINT 2"), 0);
    logCommandLine(own);
    EXPECT_EQ(own.text, nullptr);
    EXPECT_EQ(logCommandCount(), before);
    EXPECT_TRUE(commandMode.unloggedLevelEnded);
    ASSERT_EQ(setCommandText("PRINT 3"), 0);
    logCommandLine();
    EXPECT_EQ(commandText, nullptr);
    EXPECT_EQ(logCommandCount(), before);
    EXPECT_FALSE(commandMode.unloggedLevelEnded);
    ASSERT_EQ(setCommandText("PRINT 4"), 0);
    logCommandLine();
    EXPECT_EQ(logCommandCount(), before + 1);
    EXPECT_STREQ(nthLogCommand(1), "PRINT 4");
}

TEST_F(CommandSession, SilentExecuteIsNotRecorded)
{
    type("EXECUTE \"*PRINT 1\"\nEXECUTE \"PRINT 2\"\n");
    // The silent one leaves neither its line nor its text; the other both.
    EXPECT_EQ(logCommandCount(), 2);
    EXPECT_STREQ(nthLogCommand(1), "PRINT 2");
    EXPECT_STREQ(nthLogCommand(2), "EXECUTE \"PRINT 2\"");
    EXPECT_TRUE(screenHas(" 1")) << screenText();
    EXPECT_TRUE(screenHas(" 2")) << screenText();
}

// A program's EXECUTE of a CONFIG statement applies it and the run goes on
// to its end: the program's status is READY again, not EXEC.
TEST_F(CommandSession, ExecuteOfConfigInAProgramGoesOn)
{
    int savedVersion = defaultBtreeVersion;
    type("10 EXECUTE \"CONFIG OPTION 22\"\n20 PRINT \"AFTER\"\nRUN\n");
    EXPECT_EQ(defaultBtreeVersion, 2);
    defaultBtreeVersion = savedVersion;
    optionSet[22] = 0;
    EXPECT_TRUE(screenHas("AFTER")) << screenText();
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    EXPECT_EQ(getRunStatus(), RUNSTAT_READY) << screenText();
    EXPECT_EQ(status(0), "READY") << screenText();
}

TEST_F(CommandSession, RunStatusChangesAreShownOnce)
{
    setRunStatusField("RENUM");
    setRunStatusWithText(RUNSTAT_READY);
    EXPECT_EQ(status(0), "READY");
    setRunStatusField("LIST");
    setRunStatusWithText(RUNSTAT_READY);
    EXPECT_EQ(status(0), "READY");
}

// ---- keys pushed into the key queue ------------------------------------------------------

int32_t systemKeys()
{
    static const char* text = "SYSTEM 99\r";
    static int at = 0;
    int32_t key = text[at] == '\r' ? 13 : text[at];
    at = text[at + 1] ? at + 1 : 0;
    return key;
}

class CommandKeys : public CommandSession {
protected:
    void SetUp() override
    {
        CommandSession::SetUp();
        savedExhausted = keysExhaustedKey;
        keysExhaustedKey = systemKeys;
    }
    void TearDown() override
    {
        keysExhaustedKey = savedExhausted;
        CommandSession::TearDown();
    }
    int32_t (*savedExhausted)() = nullptr;

    std::vector<int32_t> join(std::initializer_list<std::vector<int32_t>> parts)
    {
        std::vector<int32_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

constexpr int32_t F(int n) { return n * 256; }

TEST_F(CommandKeys, RecallKeysBringBackCommands)
{
    // F3 recalls the newest line, F2 steps to older ones, wrapping around.
    int code = keys(join({text("PRINT \"ONE\""), text("PRINT \"TWO\""), {F(3)}, {F(2)}, text(""),
                          text("SYSTEM 4")}));
    EXPECT_EQ(code, 4);
    // F2 after F3 brought back the older line, which ran again.
    EXPECT_EQ(logCommandCount(), 3);
    EXPECT_STREQ(nthLogCommand(1), "PRINT \"ONE\"");
    EXPECT_STREQ(nthLogCommand(2), "PRINT \"TWO\"");
}

TEST_F(CommandKeys, ListKeysPutListOnTheLine)
{
    int code = keys(join({text("10 PRINT 1"), text("20 PRINT 2"), {F(5)}, text(""), text("SYSTEM 5")}));
    EXPECT_EQ(code, 5);
    EXPECT_TRUE(screenHas("00020 PRINT 2")) << screenText();
    EXPECT_STREQ(nthLogCommand(1), "LIST 1-");
}

TEST_F(CommandKeys, AutoOffersTheNextNumber)
{
    int code = keys(join({text("AUTO 100,5"), text("PRINT 1"), text("PRINT 2"), text(""),
                          text("LIST >auto.txt"), text("SYSTEM 6")}));
    EXPECT_EQ(code, 6);
    EXPECT_EQ(read("auto.txt"), "00100 PRINT 1\r\n00105 PRINT 2\r\n");
    EXPECT_EQ(commandMode.autoLine, 0);
}

TEST_F(CommandKeys, Option54EndsAtTheFirstPrompt)
{
    EXPECT_EXIT(
        {
            optionSet[54] = 1;
            unattendedMode = 1;
            // Exit processing frees the console's line buffer as start-up made it.
            uint8_t* line = static_cast<uint8_t*>(ZV_MALLOC(COLUMNS + 2));
            memcpy(line, consoleUfcb.uflinebuf, COLUMNS + 2);
            consoleUfcb.uflinebuf = line;
            keys({});
        },
        ::testing::ExitedWithCode(0), "Attempt to enter command mode not allowed from program");
}

}  // namespace

namespace {

constexpr int32_t KEY_UP_ARROW = 11, KEY_BACK = 8;

TEST_F(CommandKeys, MarkCopiesCutsAndPastesTheMarkedText)
{
    // F7 marks at the caret; F7 again copies from the mark to the caret, the
    // cell under the caret included; F8 after a mark cuts; F8 alone pastes.
    int code = keys(join({text("PRINT 12", false), {F(7), '3', '4', F(7)}, text(""),
                          {F(8)}, text(""),
                          text("PRINT 5", false), {F(7), '6', F(8)}, text(""),
                          text("SYSTEM 4")}));
    EXPECT_EQ(code, 4);
    EXPECT_STREQ(nthLogCommand(3), "PRINT 1234");
    EXPECT_STREQ(nthLogCommand(2), "34");
    EXPECT_STREQ(nthLogCommand(1), "PRINT 5");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cutBuffer + 2), countedLength(cutBuffer)), "6 ");
    EXPECT_TRUE(screenHas(" 1234")) << screenText();
    EXPECT_TRUE(screenHas(" 5")) << screenText();
}

// The mark of F7 and the place F8 pastes at are the cursor's, wherever it
// was moved in the line.
TEST_F(CommandKeys, MarkAndPasteAtTheCursorInsideTheLine)
{
    constexpr int32_t LEFT = 14, RIGHT = 12;
    int code = keys(join({text("PRINT 1234", false), {LEFT, LEFT, LEFT, LEFT, F(7), RIGHT, RIGHT, F(8)}, text(""),
                          text("PRINT 9", false), {LEFT, F(8)}, text(""), text("SYSTEM 4")}));
    EXPECT_EQ(code, 4);
    EXPECT_STREQ(nthLogCommand(2), "PRINT 4");
    EXPECT_STREQ(nthLogCommand(1), "PRINT 1239");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cutBuffer + 2), countedLength(cutBuffer)), "123");
    setCountedLength(cutBuffer, 0);
}

// Lines typed ahead of a line that fails (from a listing, faster than the
// prompt comes back) never join it: they are dropped with the error, and
// the kept line stays as it failed, to be corrected or, with Escape,
// thrown away.
TEST_F(CommandKeys, KeysTypedAheadNeverJoinAFailingLineAndEscapeClearsIt)
{
    int code = keysThenRest(join({text("10 PRINT 1+"), text("20 PRINT 2"), text("30 PRINT 3")}),
                            join({{KEY_ESCAPE}, text("PRINT 7")}));
    EXPECT_EQ(code, 99);
    // The prompt came back with the failing line alone on it.
    ASSERT_FALSE(restingRows.empty());
    EXPECT_EQ(restingRows.back(), "10 PRINT 1+") << screenText();
    EXPECT_EQ(lastErrorShown, 0);
    // Escape threw it away: the line typed after it ran on its own, and no
    // line of the three was stored.
    EXPECT_STREQ(nthLogCommand(1), "PRINT 7");
    EXPECT_STREQ(nthLogCommand(2), "10 PRINT 1+");
    EXPECT_TRUE(screenHas(" 7")) << screenText();
    EXPECT_LT(t.curpcb->firstLine, 0);
}

TEST_F(CommandKeys, PasteThatWouldPassTenRowsChangesNothing)
{
    std::string saved(795, '9');
    memcpy(cutBuffer + 2, saved.data(), saved.size());
    setCountedLength(cutBuffer, static_cast<int16_t>(saved.size()));
    int code = keys(join({text("PRINT 77", false), {F(8)}, text(""), text("SYSTEM 2")}));
    EXPECT_EQ(code, 2);
    EXPECT_STREQ(nthLogCommand(1), "PRINT 77");
    EXPECT_EQ(countedLength(cutBuffer), 795);
    setCountedLength(cutBuffer, 0);
}

TEST_F(CommandKeys, UpBringsListedLinesBackToBeEditedAndEntered)
{
    int code = keys(join({text("10 PRINT 1"), text("20 PRINT 2"), text("30 PRINT 3"), text("LIST 20 30"),
                          {KEY_UP_ARROW, KEY_BACK, '4'}, text(""), text("LIST >after.txt"), text("SYSTEM 5")}));
    EXPECT_EQ(code, 5);
    // The listed line 30 became the input line, was changed and entered.
    EXPECT_EQ(read("after.txt"), "00010 PRINT 1\r\n00020 PRINT 2\r\n00030 PRINT 4\r\n");
    // Line 10, never listed, scrolled into view above the listing.
    EXPECT_TRUE(screenHas("00010 PRINT 1")) << screenText();
}

// A listed line longer than the console's width takes the rows it needs;
// brought back with Up and entered, it is stored whole.
TEST_F(CommandKeys, LongListedLineIsEnteredAgainWhole)
{
    const std::string line = "00010 LET TOTAL=8000000 ! " + std::string(70, 'x') + " the end of the remark";
    const std::string listed = line + "\r\n00020 PRINT TOTAL\r\n";
    int code = keys(join({text(line), text("20 PRINT TOTAL"), text("LIST 10"), {KEY_UP_ARROW}, text(""),
                          text("LIST >after.txt"), text("SYSTEM 5")}));
    EXPECT_EQ(code, 5);
    EXPECT_EQ(read("after.txt"), listed) << screenText();
    EXPECT_TRUE(screenHas(line.substr(COLUMNS))) << screenText();
}

// A wrapped listed line brought back with Up keeps its rows: the line
// before it is listed above its first row, never over it, and Enter stores
// exactly the text shown.
TEST_F(CommandKeys, WrappedListedLineComesBackWholeWithTheLineBeforeAboveIt)
{
    const std::string wrapped = "20 LET X=1 ! " + std::string(COLUMNS - 16, 'w') + " 0 + 1000000";
    const std::string listed = "00010 PRINT \"HI\";\r\n000" + wrapped + "\r\n";
    int code = keys(join({text("10 PRINT \"HI\";"), text(wrapped), text("LIST 20"), {KEY_UP_ARROW}, text(""),
                          text("LIST >after.txt"), text("SYSTEM 5")}));
    EXPECT_EQ(code, 5);
    EXPECT_EQ(read("after.txt"), listed) << screenText();
    EXPECT_TRUE(screenHas("00010 PRINT \"HI\";")) << screenText();
}

// A "-" range lists a screenful counted in rows: lines of two rows each
// fill the console with half as many lines, the first of them in view.
TEST_F(CommandKeys, DashRangeCountsTheRowsOfLongLines)
{
    std::string program;
    for (int n = 10; n <= 300; n += 10)
        program += std::to_string(n) + " REM " + std::string(90, 'W') + "\n";
    type(program);
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(keys(join({text("LIST 10-"), text("SYSTEM 5")})), 5);
    EXPECT_TRUE(screenHas("00010 REM")) << screenText();
    EXPECT_TRUE(screenHas("00110 REM")) << screenText();
    EXPECT_FALSE(screenHas("00120 REM")) << screenText();
}

// A line that fails to compile or run stays on the bottom row as the line
// to correct, with the bell and its error number: the keys typed next go
// on from its end.
TEST_F(CommandKeys, FailingLineStaysForCorrection)
{
    // The corrections are typed once the failing line is shown.
    int code = keysThenRest(text("10 PRINT (1"), join({text(")"), text("PRINT 40+"), text("2"),
                                                       text("LIST >fixed.txt"), text("SYSTEM 5")}));
    EXPECT_EQ(code, 5);
    EXPECT_EQ(read("fixed.txt"), "00010 PRINT (1)\r\n");
    EXPECT_STREQ(nthLogCommand(2), "PRINT 40+2");
    EXPECT_TRUE(screenHas(" 42")) << screenText();
}

// A recalled line longer than a row takes the bottom rows as one block;
// on an empty line the window first scrolls by its extra row, so the output
// above stays whole. Enter runs it again.
TEST_F(CommandKeys, RecalledLongLineTakesTheBottomRowsWithTheOutputAbove)
{
    const std::string line = "PRINT \"" + std::string(90, 'A') + "\"";
    int code = keysThenRest(join({text(line), {F(3)}}), {13});
    EXPECT_EQ(code, 99);
    const std::vector<std::string> expected = {line.substr(0, 80), line.substr(80), std::string(80, 'A'),
                                               std::string(10, 'A'), line.substr(0, 80), line.substr(80)};
    ASSERT_EQ(restingRows.size(), 24u);
    EXPECT_EQ(std::vector<std::string>(restingRows.end() - 6, restingRows.end()), expected) << screenText();
    const std::vector<std::string> rows = screen();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), std::string(80, 'A')), 2) << screenText();
}

// A failing line of two rows stands once for correction, on the rows where
// it was typed.
TEST_F(CommandKeys, FailingLongLineStaysOnceOnItsRows)
{
    const std::string line = "PRINT \"" + std::string(80, 'B') + "\";1+";
    int code = keysThenRest(text(line), text("1"));
    EXPECT_EQ(code, 99);
    ASSERT_EQ(restingRows.size(), 24u);
    EXPECT_EQ(restingRows[22], line.substr(0, 80));
    EXPECT_EQ(restingRows[23], line.substr(80));
    EXPECT_EQ(restingRows[21], "");
    // Corrected, it runs.
    EXPECT_TRUE(screenHas("B\";1+1")) << screenText();
    EXPECT_TRUE(screenHas(" 2")) << screenText();
}

// PgUp on an empty line lists the screenful that ends with the line before
// the topmost listed one; PgDn lists on from the line after the last.
class PageKeys : public CommandKeys {
protected:
    static constexpr int32_t PAGE_UP = 2, PAGE_DOWN = 6;
    void SetUp() override
    {
        CommandKeys::SetUp();
        for (int n = 10; n <= 600; n += 10)
            ASSERT_EQ(enterSourceLine((std::to_string(n) + " PRINT " + std::to_string(n)).c_str(), nullptr), 0);
    }
};

TEST_F(PageKeys, PageUpListsTheScreenfulBeforeTheListing)
{
    EXPECT_EQ(keys(join({text("LIST 300 400"), {PAGE_UP}, text("SYSTEM 5")})), 5);
    EXPECT_TRUE(screenHas("00290 PRINT 290")) << screenText();
    EXPECT_FALSE(screenHas("00300 PRINT 300")) << screenText();
    EXPECT_FALSE(screenHas("00410 PRINT 410")) << screenText();
}

TEST_F(PageKeys, PageDownAfterPageUpListsOnFromTheNextLine)
{
    EXPECT_EQ(keys(join({text("LIST 300 400"), {PAGE_UP}, {PAGE_DOWN}, text("SYSTEM 5")})), 5);
    EXPECT_TRUE(screenHas("00300 PRINT 300")) << screenText();
    EXPECT_FALSE(screenHas("00290 PRINT 290")) << screenText();
}

TEST_F(CommandKeys, StepKeysGoOnByOneLine)
{
    int code = keys(join({text("10 PRINT \"A\""), text("20 LET X=SQR(-1)"), text("30 PRINT \"B\""),
                          text("40 PRINT \"C\""), text("RUN"), text("20 LET X=1"), {F(13)}, {F(13)},
                          text("SYSTEM 8")}));
    EXPECT_EQ(code, 8);
    // Two steps of one line each: lines 20 and 30 ran, 40 did not.
    std::vector<std::string> rows = screen();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "B"), rows.end()) << screenText();
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "C"), rows.end()) << screenText();
}

// The help key classifies the typed line in help mode: its topic in the
// command help file; on an empty line, the topic of the error the status
// line shows.
TEST(CommandHelp, TopicsOfTypedLines)
{
    struct Case {
        const char* line;
        int shownError;
        const char* topic;
    } cases[] = {
        {"LIST 10-20", 0, "LIST"},
        {"  list", 0, "LIST"},
        {"REN A B", 0, "RENAME"},
        {"PROCFILE", 0, "PROC"},
        {"C:", 0, "CHDIR"},
        {"CD ..", 0, "CHDIR"},
        {"PRINT X", 0, "PRINT"},
        {"FOR I=1 TO 3", 0, "FOR"},
        {"X=5", 0, "UNRECOGNIZED"},
        {"ERR0403", 0, "ERR0403"},
        {"ERR04", 0, "UNRECOGNIZED"},
        {"", 403, "ERR0403"},
        {"", 0, "CMDMENU"},
        {"00100 PRINT X", 0, "PRINT"},
        {"100 X=1", 0, "LET"},
        {"100 START: GOTO 10", 0, "GOTO"},
        {"100 ELSE PRINT 1", 0, "PRINT"},
        {"100 SYSTEM", 0, "LET"},
        {"100", 0, "UNRECOGNIZED"},
        {"123456 PRINT", 0, "UNRECOGNIZED"},
    };
    for (const Case& c : cases) {
        setStatusError(nullptr, c.shownError);
        char topic[64];
        commandHelpTopic(c.line, topic, sizeof topic);
        EXPECT_STREQ(topic, c.topic) << c.line;
    }
    setStatusError(nullptr, 0);
}

std::vector<std::string> helpRequests;
int helpAnswer = 0;

int recordingHelpViewer(ufcb* window, const uint8_t* topic, int32_t pages, uint8_t* answer)
{
    helpRequests.emplace_back(reinterpret_cast<const char*>(topic + 2), countedLength(topic));
    setCountedLength(answer, 0);
    return helpAnswer;
}

int quietHelpViewer(ufcb*, const uint8_t*, int32_t, uint8_t* answer)
{
    setCountedLength(answer, 0);
    return 0;
}

// F1 and ^Y open the command help at the line's topic; the line stands
// again to be edited and entered. A viewer's failure is shown on the last row.
TEST_F(CommandKeys, TheHelpKeyShowsTheLinesTopicAndKeepsTheLine)
{
    helpRequests.clear();
    helpAnswer = 0;
    installHelpViewer(recordingHelpViewer);
    // Line 100 is there to be listed: a LIST that failed would stay on the
    // line for correction.
    int code = keys(join({text("100 REM"), {25}, text(""), text("LIST 10", false), {F(1)}, {'0'}, text(""),
                          text("PRINT 3", false), {F(1)}, text(""), text("SYSTEM 6")}));
    EXPECT_EQ(code, 6) << screenText();
    ASSERT_EQ(helpRequests.size(), 3u);
    EXPECT_EQ(helpRequests[0], "*CMDMENU,qkcmd.qkh");
    EXPECT_EQ(helpRequests[1], "*LIST,qkcmd.qkh");
    EXPECT_EQ(helpRequests[2], "*PRINT,qkcmd.qkh");
    EXPECT_STREQ(nthLogCommand(2), "LIST 100");
    EXPECT_STREQ(nthLogCommand(1), "PRINT 3");
    installHelpViewer(quietHelpViewer);
}

TEST_F(CommandKeys, AHelpFailureIsShownOnTheLastRow)
{
    helpRequests.clear();
    helpAnswer = 9;
    installHelpViewer(recordingHelpViewer);
    int code = keys(join({text("DIR", false), {F(1)}, text(""), text("SYSTEM 7")}));
    EXPECT_EQ(code, 7);
    EXPECT_EQ(helpRequests, std::vector<std::string>{"*DIR,qkcmd.qkh"});
    EXPECT_TRUE(screenHas("Help Error 9   DIR")) << screenText();
    EXPECT_STREQ(nthLogCommand(1), "DIR");
    installHelpViewer(quietHelpViewer);
}

// Answers as the viewer does for a topic its file lacks, for NOSUCH.
int noSuchHelpViewer(ufcb* window, const uint8_t* topic, int32_t pages, uint8_t* answer)
{
    recordingHelpViewer(window, topic, pages, answer);
    return helpRequests.back().rfind("*NOSUCH,", 0) == 0 ? ERR_TOPIC_NOT_FOUND : 0;
}

// The help key on a word opens the word's topic: a command's (an
// abbreviation's too), a statement's, a topic's of its own name
// (STATEMENTS); a word the file has no topic for opens the topic of
// unknown words. HELP typed as a command answers 1000 and says how help is
// reached, and opens nothing.
TEST_F(CommandKeys, TheHelpKeyOpensAWordsTopicAndTheHelpCommandAnswers1000)
{
    helpRequests.clear();
    installHelpViewer(noSuchHelpViewer);
    int code = keysThenRest(join({text("print", false), {F(1)}, text(""), text("cd", false), {F(1)}, {KEY_ESCAPE},
                                  text("STATEMENTS", false), {F(1)}, {KEY_ESCAPE}, text("NOSUCH", false), {F(1)},
                                  {KEY_ESCAPE}, text("HELP OPEN")}),
                            join({{KEY_ESCAPE}, text("SYSTEM 6")}));
    EXPECT_EQ(code, 6) << screenText();
    EXPECT_EQ(helpRequests, (std::vector<std::string>{"*PRINT,qkcmd.qkh", "*CHDIR,qkcmd.qkh", "*STATEMENTS,qkcmd.qkh",
                                                      "*NOSUCH,qkcmd.qkh", "*UNRECOGNIZED,qkcmd.qkh"}));
    EXPECT_TRUE(screenHas("Type the word and press F1 for its help (F1 on an empty line: the commands).")) << screenText();
    EXPECT_STREQ(nthLogCommand(1), "HELP OPEN");
    EXPECT_FALSE(screenHas("Help Error")) << screenText();
    installHelpViewer(quietHelpViewer);
}

int scribblingHelpViewer(ufcb* window, const uint8_t*, int32_t, uint8_t* answer)
{
    remoteScreenCells(window, SCREEN_FILL_CHARACTERS, RowCol(0, 0), {.count = 24 * 80, .character = 'x'});
    setCountedLength(answer, 0);
    return 0;
}

// What the viewer draws over the console goes when it ends: the console is
// as it was, and a run's screen saved for GO stays saved.
TEST_F(CommandKeys, LeavingTheHelpGivesTheConsoleBackAsItWas)
{
    installHelpViewer(scribblingHelpViewer);
    int code = keys(join({text("PRINT 12345"), text("PRINT", false), {F(1)}, text(""), {F(1)}, text(""),
                          text("SYSTEM 6")}));
    EXPECT_EQ(code, 6);
    EXPECT_TRUE(screenHas(" 12345")) << screenText();
    EXPECT_FALSE(screenHas("xxxxxxxxxx")) << screenText();
    installHelpViewer(quietHelpViewer);
}

std::string messageDuringInput;

int32_t noteMessageThenEnter()
{
    messageDuringInput = statusLineSettings().texts[1];
    keysExhaustedKey = systemKeys;
    return 13;
}

// An INPUT that fails on its reply (726 for a number) reads again on GO
// behind the same prompt: the new reply echoes where the first one was.
TEST_F(CommandKeys, GoAfterAFailedInputEchoesBehindThePrompt)
{
    int code = keys(join({text("10 PRINT \"AMOUNT? \";"), text("20 INPUT A"), text("30 PRINT \"GOT\"; A"),
                          text("RUN"), text("abc"), text("GO"), text("12"), text("SYSTEM 3")}));
    EXPECT_EQ(code, 3);
    std::vector<std::string> rows = screen();
    auto prompt = std::find(rows.begin(), rows.end(), "AMOUNT? 12");
    ASSERT_NE(prompt, rows.end()) << screenText();
    ASSERT_NE(prompt + 1, rows.end());
    EXPECT_EQ(prompt[1], "GOT 12") << screenText();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "12"), 0) << screenText();
}

// While a program runs, the status line's message says how to stop it; back
// at the prompt the message is gone.
TEST_F(CommandKeys, TheStatusLineTellsHowToStopARun)
{
    messageDuringInput.clear();
    keysExhaustedKey = noteMessageThenEnter;
    int code = keys(join({text("10 LINPUT A$"), text("RUN")}));
    EXPECT_EQ(code, 99);
    EXPECT_EQ(messageDuringInput, " Ctrl+A stops the run");
    EXPECT_STREQ(statusLineSettings().texts[1], "");
}

// RUN is refused while a run stands, and an EXECUTE text runs while its
// own statement stands: the EXECUTE fails with 2108, typed at the prompt
// (alone or through a procedure it starts) and in a program. At the prompt
// no run is left for GO; in a program the run stops at the EXECUTE, and GO
// tries it again. A procedure that is not there fails the EXECUTE likewise.
TEST_F(CommandSession, RunInsideAnExecuteIsRefused)
{
    write("again", "RUN\n");
    const std::string program = "10 PRINT \"ONE\"\n20 LET C=SQR(-1)\n30 PRINT \"DONE\"\n";
    // The rows the program printed.
    auto printedOne = [this] {
        std::vector<std::string> rows = screen();
        return std::count(rows.begin(), rows.end(), "ONE");
    };
    const struct {
        const char* lines;
        int error;
        const char* line;   // the stopped run's line, none when no run waits
    } rows[] = {
        {"EXECUTE \"RUN\"\n", ERR_SAVE_WHILE_INTERRUPTED, nullptr},
        {"EXECUTE \"PROC again\"\n", ERR_SAVE_WHILE_INTERRUPTED, nullptr},
        {"EXECUTE \"PROC missing\"\n", ERR_FILE_NOT_FOUND, nullptr},
        {"5 EXECUTE \"RUN\"\nRUN\n", ERR_SAVE_WHILE_INTERRUPTED, "00005:01"},
        {"5 EXECUTE \"PROC again\"\nRUN\n", ERR_SAVE_WHILE_INTERRUPTED, "00005:01"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        mainActionCode = MAIN_COMMAND;
        ASSERT_EQ(typeError("CLEAR\n" + program), 0);
        EXPECT_EQ(typeError(row.lines), row.error) << screenText();
        EXPECT_EQ(printedOne(), 0) << screenText();
        EXPECT_EQ(procLevel, 0);
        if (row.line) {
            EXPECT_EQ(status(0), "ERROR");
            EXPECT_EQ(status(3), row.line);
            ASSERT_NE(getInterruptedRun(), nullptr);
            EXPECT_EQ(typeError("GO\n"), row.error) << screenText();
            EXPECT_EQ(status(3), row.line);
        } else {
            EXPECT_EQ(getInterruptedRun(), nullptr);
            EXPECT_EQ(getCommandState(), COMMAND_READY);
            EXPECT_EQ(status(0), "READY");
            EXPECT_EQ(typeError("GO\n"), ERR_GO_NOT_INTERRUPTED) << screenText();
        }
        EXPECT_EQ(printedOne(), 0) << screenText();
    }
}

// A program's EXECUTE of a command that fails stops the run at the
// EXECUTE with the command's error; GO tries the command again, and once it
// works the run goes on behind it.
TEST_F(CommandSession, AProgramsFailingExecuteStopsAtItsLine)
{
    EXPECT_EQ(typeError("10 PRINT \"ONE\"\n20 EXECUTE \"PROC later\"\n30 PRINT \"DONE\"\nRUN\n"), ERR_FILE_NOT_FOUND)
        << screenText();
    EXPECT_EQ(status(0), "ERROR");
    EXPECT_EQ(status(3), "00020:01");
    ASSERT_NE(getInterruptedRun(), nullptr);
    write("later", "PRINT \"IN LATER\"\n");
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(type("GO\nSYSTEM 3\n"), 3);
    std::vector<std::string> rows = screen();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "IN LATER"), 1) << screenText();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "DONE"), 1) << screenText();
}

// EXECUTE "GO" typed while a run stands stopped goes on from its own
// statement, which is done: the stopped run still waits, and GO typed then
// continues it.
TEST_F(CommandSession, ExecuteGoAtThePromptLeavesTheStoppedRun)
{
    type("10 PRINT \"ONE\"\n20 LET C=SQR(-1)\n30 PRINT \"DONE\"\nRUN\n");
    ASSERT_EQ(lastErrorShown, 403);
    EXPECT_EQ(typeError("EXECUTE \"GO\"\n"), 0) << screenText();
    ASSERT_NE(getInterruptedRun(), nullptr);
    EXPECT_EQ(getCommandState(), COMMAND_INTERRUPTED);
    auto printedDone = [this] {
        std::vector<std::string> rows = screen();
        return std::count(rows.begin(), rows.end(), "DONE");
    };
    EXPECT_EQ(printedDone(), 0) << screenText();
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(type("20 LET C=SQR(4)\nGO\nSYSTEM 3\n"), 3);
    EXPECT_EQ(printedDone(), 1) << screenText();
    EXPECT_EQ(getInterruptedRun(), nullptr);
}

}  // namespace
