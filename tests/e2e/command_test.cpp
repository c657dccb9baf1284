// The real zvcombined driven by a procedure file given as the initial
// command (and lines on standard input): a development session from entering
// lines to SYSTEM n, and procedures that nest, skip and report errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

// The line numbers of a listing file, in its order.
std::vector<std::string> listedNumbers(const std::string& text)
{
    std::vector<std::string> numbers;
    for (const std::string& line : splitLines(text))
        if (line.size() >= 5)
            numbers.push_back(line.substr(0, 5));
    return numbers;
}

using Numbers = std::vector<std::string>;

TEST(CommandProcess, SessionEntersListsRunsStopsIsFixedAndGoesOn)
{
    TempDir dir;
    writeFile(dir.file("session.prc"),
              "10 LET A=6\n"
              "20 OPEN #1: \"name=out.txt,replace\", DISPLAY, OUTPUT\n"
              "30 PRINT #1: \"FIRST\";A\n"
              "40 LET C=SQR(-A)\n"
              "50 PRINT #1: \"DONE\";C\n"
              "60 CLOSE #1:\n"
              "LIST >list.txt\n"
              "LIST 20 30 >range.txt\n"
              "LIST 'print' >search.txt\n"
              "LIST \"FIRST\" REPLACE \"1ST\" >replaced.txt\n"
              "RUN\n"
              "SYSTEM 12\n");
    // The run stops at line 40; the lines typed fix it and go on.
    ProcessResult r = runZvcombined({"PROC", "session.prc"}, dir.path(), "40 LET C=SQR(A-2)\nGO\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 12) << r.standardError;
    EXPECT_NE(r.standardError.find("Command error 403"), std::string::npos) << r.standardError;
    std::string list = readFile(dir.file("list.txt"));
    EXPECT_NE(list.find("00010 LET A=6\r\n"), std::string::npos) << list;
    EXPECT_NE(list.find("00060 CLOSE #1:\r\n"), std::string::npos) << list;
    EXPECT_EQ(listedNumbers(list), (Numbers{"00010", "00020", "00030", "00040", "00050", "00060"}));
    EXPECT_EQ(listedNumbers(readFile(dir.file("range.txt"))), (Numbers{"00020", "00030"}));
    EXPECT_EQ(listedNumbers(readFile(dir.file("search.txt"))), (Numbers{"00030", "00050"}));
    std::string replaced = readFile(dir.file("replaced.txt"));
    EXPECT_EQ(listedNumbers(replaced), (Numbers{"00030"}));
    EXPECT_NE(replaced.find("\"1ST\""), std::string::npos) << replaced;
    std::string out = readFile(dir.file("out.txt"));
    EXPECT_NE(out.find("FIRST 6"), std::string::npos) << out;
    EXPECT_NE(out.find("DONE 2"), std::string::npos) << out;
}

// Ending the process while a stopped run waits for GO (here the end of the
// input at the prompt) frees the screen saved for it; the test support fails
// a run that leaves a block.
TEST(CommandProcess, EndingWhileARunWaitsForGoLeavesNothingAllocated)
{
    TempDir dir;
    writeFile(dir.file("stop.prc"), "10 PRINT \"BEFORE\"\n20 LET C=SQR(-1)\nRUN\nSYSTEM 12\n");
    ProcessResult r = runZvcombined({"PROC", "stop.prc"}, dir.path(), "");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 98) << r.standardError;
    EXPECT_NE(r.standardError.find("Command error 403"), std::string::npos) << r.standardError;
}

// MERGE takes a program file: a source file is refused with 4122, and the
// log names the command as it was typed. The source file's lines are
// entered by running it as a procedure, as the help on MERGE says.
TEST(CommandProcess, MergeTakesAProgramFileAndItsFailureIsLoggedAsTyped)
{
    TempDir dir;
    writeFile(dir.file("trailer.zvs"), "900 PRINT \"TRAILER\"\n");
    ProcessResult r = runZvcombined({}, dir.path(),
                                    "20 PRINT \"PART\"\nSAVE part\nCLEAR\n10 PRINT \"MAIN\"\n"
                                    "MERGE trailer.zvs\nMERGE part\nSUBPROC trailer.zvs\nLIST >list.txt\nSYSTEM 4\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 4) << r.standardError;
    EXPECT_NE(r.standardError.find("Command error 4122: MERGE trailer.zvs\n"), std::string::npos) << r.standardError;
    EXPECT_EQ(r.standardError.find("MERGE <"), std::string::npos) << r.standardError;
    EXPECT_EQ(listedNumbers(readFile(dir.file("list.txt"))), (Numbers{"00010", "00020", "00900"}));
}

// RUN of a program file that is not there fails with the line as typed:
// the log names it, and the program in memory stays.
TEST(CommandProcess, RunOfAMissingProgramFailsAsTyped)
{
    TempDir dir;
    ProcessResult r = runZvcombined({}, dir.path(), "10 PRINT 1\nRUN NOSUCH\nRUN NOSUCH 20\nLIST >list.txt\nSYSTEM 4\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 4) << r.standardError;
    EXPECT_NE(r.standardError.find("Command error 4152: RUN NOSUCH\n"), std::string::npos) << r.standardError;
    EXPECT_NE(r.standardError.find("Command error 4152: RUN NOSUCH 20\n"), std::string::npos) << r.standardError;
    EXPECT_EQ(r.standardError.find("Z\x01"), std::string::npos) << r.standardError;
    EXPECT_EQ(readFile(dir.file("list.txt")), "00010 PRINT 1\r\n");
}

TEST(CommandProcess, ProceduresNestSkipAndEndWithTheirCode)
{
    TempDir dir;
    writeFile(dir.file("outer.prc"), "SUBPROC inner.prc\nSKIP END\nSYSTEM 1\n:END\nSYSTEM 21\n");
    writeFile(dir.file("inner.prc"), "PROCERR RETURN\nDEL 999\n10 PRINT 1\nLIST >inner.txt\n");
    ProcessResult r = runZvcombined({"PROC", "outer.prc"}, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 21) << r.standardError;
    EXPECT_EQ(readFile(dir.file("inner.txt")), "00010 PRINT 1\r\n");
}

TEST(CommandProcess, AnErrorPausesTheProcedureUntilGo)
{
    TempDir dir;
    writeFile(dir.file("pause.prc"), "SKIP NOWHERE\nSYSTEM 30\n");
    // Standard input answers the paused procedure: GO goes on with it.
    ProcessResult r = runZvcombined({"PROC", "pause.prc"}, dir.path(), "GO\n");
    EXPECT_EQ(r.exitCode, 30) << r.standardError;
    EXPECT_NE(r.standardError.find("Command error 2101"), std::string::npos) << r.standardError;
    // Without an answer the end of the input ends the session, not with 0:
    // the procedure stopped on an error and its SYSTEM 30 never ran.
    r = runZvcombined({"PROC", "pause.prc"}, dir.path(), "");
    EXPECT_EQ(r.exitCode, 98) << r.standardError;
}

// A procedure stopped on an error, or a last line that failed, ends the
// process with 98 when the input ends; a failed line followed by one that
// works does not.
TEST(CommandProcess, TheEndOfTheInputAfterAnErrorIsNoSuccess)
{
    TempDir dir;
    writeFile(dir.file("save.prc"), "10 PRINT 1\nSAVE TWICE\nSAVE TWICE\nSYSTEM 4\n");
    ProcessResult r = runZvcombined({"PROC", "save.prc"}, dir.path(), "");
    EXPECT_EQ(r.exitCode, 98) << r.standardError;
    EXPECT_NE(r.standardError.find("Command error 4150"), std::string::npos) << r.standardError;
    r = runZvcombined({}, dir.path(), "LIST NOSUCH\n");
    EXPECT_EQ(r.exitCode, 98) << r.standardError;
    r = runZvcombined({}, dir.path(), "LIST NOSUCH\nPRINT 1\n");
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
}

// Two bounds of LIST and DEL are two words, with a blank or a comma
// between them; "10-20" is a bound followed by a "-" word, 1006 for both
// commands, and lists or deletes nothing. "20-" and "-20" alone ask LIST for
// a screenful. The rows run in one session: each starts from CLEAR and the
// same three lines, and lists into a file of its own.
TEST(CommandProcess, RangeWordsOfListAndDel)
{
    const struct {
        const char* command;
        int error;           // 0: no error
        const char* listed;  // the line numbers LIST >file wrote, or of the program after DEL
    } cases[] = {
        {"LIST 10 20", 0, "00010 00020 "},
        {"LIST 10,20", 0, "00010 00020 "},
        {"LIST 20", 0, "00020 "},
        {"LIST 10-20", 1006, ""},
        {"LIST 10 -20", 1006, ""},
        {"LIST 10 20-", 1006, ""},
        {"LIST 10-20-30", 1006, ""},
        {"DEL 10 20", 0, "00030 "},
        {"DEL 10,20", 0, "00030 "},
        {"DEL 10-20", 1006, "00010 00020 00030 "},
        {"DEL 10 -20", 1006, "00010 00020 00030 "},
        // A bound past every line number stays past them.
        {"LIST 4294967306", 0, ""},
        {"LIST 20 4294967306", 0, "00020 00030 "},
        {"DEL 4294967306", 2002, "00010 00020 00030 "},
        {"DEL 20 99999999999999999999", 0, "00010 "},
    };
    TempDir dir;
    std::string typed;
    std::vector<std::string> lines;
    for (size_t n = 0; n < std::size(cases); n++) {
        const std::string file = "range" + std::to_string(n) + ".txt";
        std::string line = cases[n].command;
        typed += "CLEAR\n10 PRINT 1\n20 PRINT 2\n30 PRINT 3\n";
        if (line.rfind("DEL", 0) == 0) {
            typed += line + "\nLIST >" + file + "\n";
        } else {
            line += " >" + file;
            typed += line + "\n";
        }
        lines.push_back(line);
    }
    ProcessResult r = runZvcombined({}, dir.path(), typed + "SYSTEM 5\n");
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    // The log names each failed line as it was typed.
    std::map<std::string, int> failed;
    for (const std::string& logged : splitLines(r.standardError)) {
        int number = 0;
        int at = 0;
        if (sscanf(logged.c_str(), "Command error %d: %n", &number, &at) == 1 && at > 0)
            failed[logged.substr(static_cast<size_t>(at))] = number;
    }
    for (size_t n = 0; n < std::size(cases); n++) {
        const auto& c = cases[n];
        SCOPED_TRACE(c.command);
        EXPECT_EQ(failed.count(lines[n]) ? failed[lines[n]] : 0, c.error) << r.standardError;
        std::string numbers;
        const std::string file = dir.file("range" + std::to_string(n) + ".txt");
        if (fileExists(file))
            for (const std::string& number : listedNumbers(readFile(file)))
                numbers += number + " ";
        EXPECT_EQ(numbers, c.listed);
    }
    EXPECT_EQ(failed.size(), 7u) << r.standardError;
}

// AUTO's numbers are line numbers: a start or step of 0 or past 99999 is
// refused (a step of 0 offered one number again and again, each typed line
// replacing the one before). LIST's "#" takes a line number too, and RUN's
// start line past every line number names none.
TEST(CommandProcess, LineNumbersOfAutoListAndRun)
{
    const struct {
        const char* typed;   // after the lines 10, 20 and 30
        int error;           // 0: no error
        const char* listed;  // the line numbers of the program, or of LIST's file
    } cases[] = {
        {"AUTO 100,0\nPRINT 5\nPRINT 6\n\nLIST >range.txt", 1006, "00010 00020 00030 "},
        {"AUTO 0\nPRINT 7\nLIST >range.txt", 1006, "00010 00020 00030 "},
        {"AUTO 100,100000\nLIST >range.txt", 1006, "00010 00020 00030 "},
        {"AUTO 100 5\nPRINT 5\nPRINT 6\n\nLIST >range.txt", 0, "00010 00020 00030 00100 00105 "},
        {"AUTO 99999\nPRINT 5\nPRINT 6\nLIST >range.txt", 0, "00010 00020 00030 99999 "},
        {"LIST #1000 >range.txt", 0, "01000 01010 01020 "},
        {"LIST # >range.txt", 0, "00040 00050 00060 "},
        {"LIST #ABC >range.txt", 1006, ""},
        {"LIST #0 >range.txt", 1006, ""},
        {"LIST #100000 >range.txt", 1006, ""},
        {"RUN 4294967306", 2101, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TempDir dir;
        std::string typed = std::string("10 PRINT 1\n20 PRINT 2\n30 PRINT 3\n") + c.typed + "\n";
        ProcessResult r = runZvcombined({}, dir.path(), typed + "SYSTEM 5\n");
        EXPECT_EQ(r.exitCode, 5) << r.standardError;
        EXPECT_EQ(r.standardError.find("Command error") != std::string::npos, c.error != 0) << r.standardError;
        if (c.error) {
            EXPECT_NE(r.standardError.find("Command error " + std::to_string(c.error) + ":"), std::string::npos)
                << r.standardError;
        }
        std::string numbers;
        if (fileExists(dir.file("range.txt")))
            for (const std::string& n : listedNumbers(readFile(dir.file("range.txt"))))
                numbers += n + " ";
        EXPECT_EQ(numbers, c.listed);
    }
}

// LINK runs the rest of its line (up to a "/") as a line of its own, which
// answers as the same line typed alone.
TEST(CommandProcess, LinkRunsTheRestAsATypedLine)
{
    const struct {
        const char* command;
        int error;             // 0: no error
        const char* written;   // what dir.txt holds afterwards ("" when it is not there)
    } cases[] = {
        {"DIR *.PRC", 4152, ""},
        {"LINK DIR *.PRC", 4152, ""},
        {"LINK   DIR *.PRC/ANY TEXT", 4152, ""},
        {"LINK DIR *.TXT -B >dir.txt", 0, "notes.txt"},
        {"LINK PRINT 5", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        writeFile(dir.file("notes.txt"), "a note\n");
        ProcessResult r = runZvcombined({}, dir.path(), std::string(c.command) + "\nSYSTEM 5\n");
        EXPECT_EQ(r.exitCode, 5) << r.standardError;
        EXPECT_EQ(r.standardError.find("Command error") != std::string::npos, c.error != 0) << r.standardError;
        if (c.error) {
            EXPECT_NE(r.standardError.find("Command error " + std::to_string(c.error) + ":"), std::string::npos)
                << r.standardError;
        }
        const std::string written = fileExists(dir.file("dir.txt")) ? readFile(dir.file("dir.txt")) : "";
        EXPECT_NE(written.find(c.written), std::string::npos) << written;
    }
}

TEST(CommandProcess, TypedLinesFromStandardInput)
{
    TempDir dir;
    ProcessResult r = runZvcombined({}, dir.path(), "10 PRINT \"HELLO\"\nLIST >typed.txt\nsystem 9\n");
    EXPECT_EQ(r.exitCode, 9) << r.standardError;
    EXPECT_EQ(readFile(dir.file("typed.txt")), "00010 PRINT \"HELLO\"\r\n");
}

}  // namespace

TEST(CommandProcess, RenumRewritesReferencesAndARefusalChangesNothing)
{
    TempDir dir;
    writeFile(dir.file("renum.prc"),
              "100 ON ERROR GOTO 150\n"
              "110 GOSUB 140\n"
              "120 RESTORE 160 : READ A : PRINT A\n"
              "130 GOTO 170\n"
              "140 RETURN\n"
              "150 STOP\n"
              "160 DATA 7\n"
              "170 END\n"
              "LIST >before.txt\n"
              "RENUM 99950 10\n"
              "LIST >refused.txt\n"
              "RENUM 1000 5 -140 -160\n"
              "RENUM\n"
              "LIST >after.txt\n"
              "RENUM LABELS_ONLY\n"
              "LIST >labels.txt\n"
              "RUN\n"
              "SYSTEM 5\n");
    // The refusal pauses the procedure; GO on standard input goes on with it.
    ProcessResult r = runZvcombined({"PROC", "renum.prc"}, dir.path(), "GO\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    EXPECT_NE(r.standardError.find("Command error 2020"), std::string::npos) << r.standardError;
    EXPECT_EQ(readFile(dir.file("refused.txt")), readFile(dir.file("before.txt")));
    // 140 to 160 moved behind 170, then all renumbered from 10 by 10.
    EXPECT_EQ(readFile(dir.file("after.txt")), "00010 ON ERROR GOTO 70\r\n"
                                                "00020 GOSUB 60\r\n"
                                                "00030 RESTORE 80: READ A: PRINT A\r\n"
                                                "00040 GOTO 50\r\n"
                                                "00050 END\r\n"
                                                "00060 RETURN\r\n"
                                                "00070 STOP\r\n"
                                                "00080 DATA 7\r\n");
    EXPECT_EQ(readFile(dir.file("labels.txt")), "00010 ON ERROR GOTO L70\r\n"
                                                 "00020 GOSUB L60\r\n"
                                                 "00030 RESTORE L80: READ A: PRINT A\r\n"
                                                 "00040 GOTO L50\r\n"
                                                 "00050 L50: END\r\n"
                                                 "00060 L60: RETURN\r\n"
                                                 "00070 L70: STOP\r\n"
                                                 "00080 L80: DATA 7\r\n");
}

// Error exits to IGNORE refer to no line: RENUM leaves them as they are,
// and a saved program lists and runs the same after LOAD.
TEST(CommandProcess, IgnoreExitTargetsThroughRenumSaveAndLoad)
{
    TempDir dir;
    writeFile(dir.file("ignore.prc"),
              "100 READ A CONV IGNORE, EOF 130\n"
              "110 EXIT ZDIV IGNORE, NOREC 130\n"
              "120 ON ERROR IGNORE: X = 1 / 0 EXIT 110\n"
              "130 DATA X\n"
              "140 OPEN #2: \"NAME=out.txt, REPLACE\", DISPLAY, OUTPUT\n"
              "150 PRINT #2: \"DONE\"; ERR\n"
              "160 CLOSE #2:\n"
              "RENUM\n"
              "LIST >renum.txt\n"
              "SAVE ignprog\n"
              "CLEAR\n"
              "LOAD ignprog\n"
              "LIST >loaded.txt\n"
              "RUN\n"
              "RENUM LABELS_ONLY\n"
              "LIST >labels.txt\n"
              "SYSTEM 7\n");
    ProcessResult r = runZvcombined({"PROC", "ignore.prc"}, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    const char* listed = "00010 READ A CONV IGNORE, EOF 40\r\n"
                         "00020 EXIT ZDIV IGNORE, NOREC 40\r\n"
                         "00030 ON ERROR IGNORE: X = 1 / 0 EXIT 20\r\n"
                         "00040 DATA X\r\n"
                         "00050 OPEN #2: \"NAME=out.txt, REPLACE\", DISPLAY, OUTPUT\r\n"
                         "00060 PRINT #2: \"DONE\"; ERR\r\n"
                         "00070 CLOSE #2:\r\n";
    EXPECT_EQ(readFile(dir.file("renum.txt")), listed);
    EXPECT_EQ(readFile(dir.file("loaded.txt")), listed);
    // Both errors were ignored: the run reached its end with ERR 0.
    EXPECT_EQ(readFile(dir.file("out.txt")), "DONE 0\r\n");
    EXPECT_EQ(readFile(dir.file("labels.txt")), "00010 READ A CONV IGNORE, EOF L40\r\n"
                                                 "00020 L20: EXIT ZDIV IGNORE, NOREC L40\r\n"
                                                 "00030 ON ERROR IGNORE: X = 1 / 0 EXIT L20\r\n"
                                                 "00040 L40: DATA X\r\n"
                                                 "00050 OPEN #2: \"NAME=out.txt, REPLACE\", DISPLAY, OUTPUT\r\n"
                                                 "00060 PRINT #2: \"DONE\"; ERR\r\n"
                                                 "00070 CLOSE #2:\r\n");
}

TEST(CommandProcess, MergeBringsAProgramFilesLinesIn)
{
    TempDir dir;
    writeFile(dir.file("merge.prc"),
              "10 PRINT 1\n"
              "20 GOTO 10\n"
              "SAVE parts\n"
              "CLEAR\n"
              "10 PRINT 0\n"
              "MERGE parts ADD\n"
              "LIST <parts >file.txt\n"
              "LIST >merged.txt\n"
              "SYSTEM 6\n");
    ProcessResult r = runZvcombined({"PROC", "merge.prc"}, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 6) << r.standardError;
    EXPECT_EQ(readFile(dir.file("file.txt")), "00010 PRINT 1\r\n00020 GOTO 10\r\n");
    EXPECT_EQ(readFile(dir.file("merged.txt")), "00010 PRINT 0\r\n00020 PRINT 1\r\n00030 GOTO 20\r\n");
}
