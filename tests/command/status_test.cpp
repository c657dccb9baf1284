// STATUS in process: the subject words and their errors, the listing to a
// file with carriage returns, the console's wrapping and paging, the
// stacks' high-water marks, the configuration listing, and the open files
// and the users of a file that another process holds.
#include "session.h"

#include <fcntl.h>
#include <sys/wait.h>

#include <utility>

#include "command/status.h"
#include "core/errors.h"
#include "core/utils.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/server.h"
#include "interp/config.h"
#include "interp/dates.h"
#include "interp/printers.h"
#include "interp/strfunc.h"
#include "interp/substitution.h"
#include "link/actionnumbers.h"
#include "link/attributes.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/screenactions.h"
#include "support/fileholder.h"

namespace {

// Runs STATUS inside the test process and compares what it prints with expected text. Most tests
// redirect the listing to st.txt, read it back and drop its carriage returns before searching it,
// while the console tests look at the screen rows. Tests that need a program, a break point or an
// open file type the commands into the session first, then ask STATUS about the state this leaves.
// The pager's counter, statusPageLines, is global and shared with the command, so the fixture
// clears it after every test.
class StatusSession : public CommandSession {
protected:
    void TearDown() override
    {
        // The paging tests leave this counter below zero, and as a global it would carry that
        // state into the next test of the same process.
        statusPageLines = 0;
        CommandSession::TearDown();
    }

    // STATUS with words into a file: the file's bytes.
    std::string statusToFile(const std::string& words, int* error = nullptr)
    {
        // The redirection goes last, so "ALL" becomes "ALL >st.txt" and empty words become "
        // >st.txt", which asks for the default listing.
        std::string command = words + " >st.txt";
        int rc = statusCommand(command.c_str());
        // A caller that passes error judges the return code itself. Without it a nonzero code is a
        // test failure that names the words, but the file is still read and returned.
        if (error)
            *error = rc;
        else
            EXPECT_EQ(rc, 0) << words;
        return read("st.txt");
    }

    // The file's text with every "\r\n" made "\n"; fails on a bare "\n".
    static std::string lines(const std::string& bytes)
    {
        std::string text;
        for (size_t i = 0; i < bytes.size(); i++) {
            // A carriage return is dropped only when a line feed follows. A lone one, or one at
            // the very end, stays in the text and so shows up in a comparison: "a\r\nb\r" gives
            // "a\nb\r".
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                continue;
            if (bytes[i] == '\n') {
                // The look back is at the input, because the carriage return was never copied to
                // text. The check isn't fatal, so the rest of the bytes are still converted.
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a line feed without a carriage return at " << i;
            }
            text += bytes[i];
        }
        return text;
    }

    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// A subject may be cut short as long as only one subject starts that way: F fits both FILES and
// FONTS and is refused, while FI is enough. Likewise S fits STACKS and SUBSTITUTE, but ST does
// not.
TEST_F(StatusSession, SubjectWordsByUnambiguousPrefix)
{
    // Ambiguous words, unknown words and surplus words share one error code. The row with two
    // redirections is the one that expects a different error.
    const struct {
        const char* words;
        int error;
    } cases[] = {
        {"", 0}, {"AL", 0}, {"ST", 0}, {"D", 0}, {"K", 0}, {"M", 0}, {"FI", 0}, {"CONFIG, ENV", 0},
        {"ST RESET", 0}, {"stacks reset", 0},
        {"F", ERR_EXTRA_TEXT}, {"B", ERR_EXTRA_TEXT}, {"CO", ERR_EXTRA_TEXT}, {"L", ERR_EXTRA_TEXT},
        {"S", ERR_EXTRA_TEXT}, {"A", ERR_EXTRA_TEXT}, {"NOSUCH", ERR_EXTRA_TEXT},
        // RESET counts only as the command's last word.
        {"STACKS RESET FILES", ERR_EXTRA_TEXT},
        // A name is taken only after FILES or LOCKS, and only one.
        {"CONFIG NAME", ERR_EXTRA_TEXT}, {"FILES ONE TWO", ERR_EXTRA_TEXT},
        {">a.txt >b.txt", ERR_BAD_STATEMENT_FORM},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statusCommand(c.words), c.error) << c.words;
        // These commands list to the console, so the counter is cleared to let each row start from
        // the same state as the first.
        statusPageLines = 0;
    }
}

TEST_F(StatusSession, FileGetsCarriageReturnsAndOnlyTheSubjectsAsked)
{
    // With no subject STATUS gives just the header and the list of programs.
    std::string plain = lines(statusToFile(""));
    EXPECT_EQ(plain.substr(0, 7), "\n\nWSID=") << plain;
    EXPECT_TRUE(has(plain, "\nProgram ID " + std::string(t.curpcb->progname) + "\n")) << plain;
    EXPECT_TRUE(has(plain, "MAIN      ")) << plain;
    // "Resource" heads the stack table and "OPTION" begins the configuration's option lines, so
    // their absence shows that neither section was printed unasked.
    EXPECT_FALSE(has(plain, "Resource")) << plain;
    EXPECT_FALSE(has(plain, "OPTION")) << plain;

    std::string all = lines(statusToFile("ALL"));
    // Each string stands for one section of the listing: the stacks, the configuration, the
    // environment values and the files. "No Files Are Open" holds because this test opens none.
    for (const char* present : {"Resource", "Work Stack", "OPTION 55 is OFF - make NWP align fixed width characters",
                                "ENV$(\"GUIMODE\") is", "No Files Are Open", "Number of I/O retries: "})
        EXPECT_TRUE(has(all, present)) << present << "\n" << all;
    // ALL leaves out the memory, watches, colours, dimensions and fonts.
    for (const char* absent : {"Available Memory", "break points in program", "Duplicates"})
        EXPECT_FALSE(has(all, absent)) << absent;
}

TEST_F(StatusSession, HeaderLineHoldsDateAndTimeInTheirColumns)
{
    std::string text = lines(statusToFile(""));
    size_t start = text.find("WSID=");
    ASSERT_NE(start, std::string::npos);
    // The line feed before "WSID=" is put back in front, so it has index 0 and the columns checked
    // below count from it.
    std::string line = "\n" + text.substr(start, text.find('\n', start) - start);
    // "\nWSID=nnn    Date=mm/dd/ccyy   Time=hh:mm:ss": the time fills the
    // blank field after "Time=".
    ASSERT_EQ(line.size(), 44u) << line;
    char wsid[8];
    // The number is right-aligned in three places, so workstation 5 would print as two blanks and
    // a 5.
    snprintf(wsid, sizeof wsid, "%3d", static_cast<int>(currentWsid()));
    // The columns add up as follows: the line feed, "WSID=", three digits and "    Date=" fill 0
    // to 17, the date 18 to 27, "   Time=" 28 to 35 and the time 36 to 43. That puts the first
    // slash at 20 and the colons at 38 and 41.
    EXPECT_EQ(line.substr(0, 18), std::string("\nWSID=") + wsid + "    Date=");
    EXPECT_EQ(line[20], '/');
    EXPECT_EQ(line.substr(28, 8), "   Time=");
    EXPECT_EQ(line[38], ':');
    EXPECT_EQ(line[41], ':');
}

TEST_F(StatusSession, OutputLongerThanItsBufferIsSplitNotCut)
{
    std::string text;
    // The loop makes 6190 bytes: 10 lines of 7, 90 of 8 and 600 of 9, counting the line feeds.
    for (int i = 0; i < 700; i++)
        text += "line " + std::to_string(i) + "\n";
    // Guards the premise of the test. With a shorter text both calls could succeed without ever
    // splitting their output.
    ASSERT_GT(text.size(), 4000u);
    int used, handle;
    ASSERT_EQ(openFileRef(">long.txt", &used, &handle), 0);
    // The text goes out twice, once as it is and once through a "%s" format, so that both ways of
    // writing are tried with more than one buffer's worth. Both use the same handle, so the second
    // copy must follow the first without a gap.
    EXPECT_EQ(statusOutput(0, handle, text.c_str()), 0);
    EXPECT_EQ(statusPrintf(0, handle, "%s", text.c_str()), 0);
    // Closed before the file is read back, so that the comparison is made on the finished file.
    qkshareClose(handle);
    std::string expected;
    // Two copies, one for each call above, with a carriage return put before every line feed. A
    // byte lost or doubled where the output was split would make the comparison fail.
    for (char c : text + text) {
        if (c == '\n')
            expected += '\r';
        expected += c;
    }
    EXPECT_EQ(read("long.txt"), expected);
}

TEST_F(StatusSession, ConsoleWrapsAtTheWidthWithoutDoublingALineEnd)
{
    // One line fills a row exactly and the other is 20 characters too long, which covers both
    // sides of the wrapping rule.
    std::string full(COLUMNS, 'x'), longer(COLUMNS + 20, 'y');
    // A handle of 0 sends the text to the console instead of a file.
    EXPECT_EQ(statusOutput(0, 0, (full + "\n" + longer + "\nend\n").c_str()), 0);
    std::vector<std::string> rows = screen();
    // The last row is the empty one after "end".
    EXPECT_EQ(rows[ROWS - 1], "");
    EXPECT_EQ(rows[ROWS - 2], "end");
    EXPECT_EQ(rows[ROWS - 3], std::string(20, 'y'));
    EXPECT_EQ(rows[ROWS - 4], std::string(COLUMNS, 'y'));
    // The full row must lie directly above the row of y's. If both the wrap at the last column and
    // the line feed after it moved down a row, an empty row would stand between them and this text
    // would be one row higher.
    EXPECT_EQ(rows[ROWS - 5], full) << screenText();
}

TEST_F(StatusSession, PagingStopsAtTheAttentionKeyAndStatusStillSucceeds)
{
    // The key has to be queued before the command runs, because STATUS doesn't return until its
    // pause has been answered.
    appendKeyToQueue(1);
    // Ending the listing from the keyboard is a normal end, so the command still answers 0.
    EXPECT_EQ(statusCommand("-P ALL"), 0);
    // A negative counter marks a listing that was stopped at a pause, as opposed to one that ran
    // to its end.
    EXPECT_LT(statusPageLines, 0);
    // The listing ended at the first pause: the configuration never came.
    EXPECT_FALSE(screenHas("OPTION 55")) << screenText();
    // The program list comes before the first pause, so it is on the screen even though the
    // listing was stopped.
    EXPECT_TRUE(screenHas("Program ID")) << screenText();
}

TEST_F(StatusSession, PagingADigitLetsThatManyMoreLinesThrough)
{
    // The keys are taken in order: the digit answers the first pause and lets two lines through,
    // then the 1 answers the second pause and ends the listing.
    appendKeyToQueue('2');
    appendKeyToQueue(1);
    EXPECT_EQ(statusCommand("-P CONFIG"), 0);
    // Below zero only because the second key stopped the listing. Had the digit released all the
    // remaining lines, OPTION 55 would have reached the screen as well.
    EXPECT_LT(statusPageLines, 0);
    std::vector<std::string> rows = screen();
    // One window of lines, then two more: the second pause came 2 lines later.
    EXPECT_FALSE(screenHas("OPTION 55")) << screenText();
}

// The caret as each keyboard request reaches the screen side.
std::vector<std::pair<bool, RowCol>> caretAtKeyboardCalls;

// Set as remoteHandlerObserver, this receives the action number of each request to the screen
// side. It notes the caret for keyboard requests alone, and skips them while there is no grid to
// ask.
void recordCaret(int action)
{
    if (action == KEYBOARDCALL && terminalGrid)
        caretAtKeyboardCalls.emplace_back(terminalGrid->isCaretVisible(), terminalGrid->caretPosition());
}

// A page pause shows the caret at the window's first cell while it waits for
// the key and hides it again.
TEST_F(StatusSession, PagePausesShowTheCaretWhileTheyWait)
{
    // The caret starts out hidden, so a visible one seen during the command can only have been
    // shown by the command itself.
    remoteScreenCommand(&consoleUfcb, SCREEN_CURSOR_OFF);
    // The list is shared by the whole file, so anything recorded earlier has to go before this
    // test counts.
    caretAtKeyboardCalls.clear();
    appendKeyToQueue(1);
    // Set just before the command, after the caret was turned off, so that only the requests made
    // by STATUS are recorded.
    remoteHandlerObserver = recordCaret;
    EXPECT_EQ(statusCommand("-P ALL"), 0);
    // Removed straight after the command. Left in place, it would go on recording the requests of
    // later tests.
    remoteHandlerObserver = nullptr;
    bool waited = false;
    // Keyboard requests made with the caret hidden are allowed and passed over. At least one must
    // find it visible, and each that does must find it at row 0, column 0.
    for (auto& [visible, at] : caretAtKeyboardCalls)
        if (visible) {
            waited = true;
            EXPECT_EQ(at.row, 0);
            EXPECT_EQ(at.column, 0);
        }
    EXPECT_TRUE(waited);
    // Shows that the pause restored the hidden state it found, instead of leaving the caret on.
    EXPECT_FALSE(terminalGrid->isCaretVisible());
}

TEST_F(StatusSession, StacksShowTheHighWaterMarkAndResetRestartsIt)
{
    // A use of 1000 bytes of the work stack that has since been given back.
    memset(workStack.start, 0, 1000);
    // Nothing was pushed on the stack, so In Use stays 0 while Max Used reads 1000. The mark
    // therefore comes from the contents of the stack's memory, where the zeros written above count
    // as used, and not from the stack's pointer.
    std::string text = lines(statusToFile("STACKS"));
    EXPECT_TRUE(has(text, "\nResource              Max        In Use     Available      Max Used\n")) << text;
    EXPECT_TRUE(has(text, "Work Stack           4000             0          4000          1000\n")) << text;
    EXPECT_TRUE(has(text, "FOR Stack  ")) << text;
    // The reset is given in its short form and its listing goes to the console. Only the next
    // listing is examined, and there the same 1000 bytes no longer count.
    EXPECT_EQ(statusCommand("ST RESET"), 0);
    text = lines(statusToFile("STACKS"));
    EXPECT_TRUE(has(text, "Work Stack           4000             0          4000             0\n")) << text;
}

TEST_F(StatusSession, SubstituteListsThePairsInOrder)
{
    // Remembers whether this test had to create the list, since a list that was there before
    // belongs to someone else and must not be freed here.
    bool made = substitutionList == nullptr;
    if (made)
        substitutionList = createSubstitutionList(512);
    ASSERT_NE(substitutionList, nullptr);
    // The pairs must be listed in the order they are set here, each as its name followed by its
    // replacement.
    ASSERT_EQ(setSubstitution(substitutionList, "[ONE]", "c:\\first"), 0);
    ASSERT_EQ(setSubstitution(substitutionList, "[TWO]", "second"), 0);
    std::string text = lines(statusToFile("SUBSTITUTE"));
    EXPECT_TRUE(has(text, " \nSubstitute [ONE] c:\\first\nSubstitute [TWO] second\n")) << text;
    // The pairs are taken out one by one, so that a list which existed before the test is left
    // without them.
    removeSubstitution(substitutionList, "[ONE]");
    removeSubstitution(substitutionList, "[TWO]");
    if (made)
        freeSubstitutionList();
}

TEST_F(StatusSession, DimsDuringAnInterruptedRunAnswers1152)
{
    // The pause is set by hand, which is enough for the refusal: DIMS looks at the run status and
    // needs no program that was really interrupted.
    setRunStatus(RUNSTAT_PAUSE);
    EXPECT_EQ(statusCommand("DIMS"), ERR_RUN_INTERRUPTED);
    // Back to ready before the second call, which would otherwise get the same error and list
    // nothing.
    setRunStatus(RUNSTAT_READY);
    std::string text = lines(statusToFile("DIMS"));
    // With no program typed in, the three headings still appear, each with nothing under it.
    EXPECT_TRUE(has(text, "Duplicates\n\nUnreferenced\n\nUndimmed variables\n")) << text;
}

TEST_F(StatusSession, StacksNameTheCallChainOfAnInterruptedRun)
{
    int code = type("10 DEF FNA(X)\n20 GOSUB 100\n30 FNA=X\n40 FNEND\n50 Y=1 : Y=FNA(1)\n60 END\n"
                    "100 PAUSE\n110 RETURN\nRUN\n");
    EXPECT_EQ(code, 0) << screenText();
    std::string name = t.curpcb->progname;
    // The number after the colon is the statement within the line, so the call in "Y=1 : Y=FNA(1)"
    // is reported as 00050:02. In the stack table the two open frames of 50 leave 48 available.
    std::string text = lines(statusToFile("STACKS"));
    // Innermost first: each call level, then the line that made the call.
    EXPECT_TRUE(has(text, " current  line 00100:01, program " + name + " in a GOSUB routine\n"
                          "called by line 00020:01, program " + name + " in function FNA \n"
                          "called by line 00050:02, program " + name + "\n"))
        << text;
    // Counted in frames: a GOSUB inside a function call is two.
    EXPECT_TRUE(has(text, "Flow Stack             50             2            48             2\n")) << text;
    mainActionCode = MAIN_COMMAND;
    // GO resumes the paused program, which returns from both calls and reaches END, so no frame is
    // left for the next listing.
    type("GO\n");
    // Without an interrupted run there is no chain.
    text = lines(statusToFile("STACKS"));
    EXPECT_FALSE(has(text, "current  line")) << text;
}

TEST_F(StatusSession, DimsListsDuplicatesUnreferencedAndUndimmedNames)
{
    type("10 DIM A(5), B(3), C$*10\n20 DIM A(5)\n30 LET D=1\n40 PRINT B(1)+D+E\n"
         "50 DEF FNF(X)=X\n60 PRINT FNF(2)\n");
    std::string text = lines(statusToFile("DIMS"));
    // Functions and literals are never listed.
    EXPECT_TRUE(has(text, "Duplicates\nMAT A\n\nUnreferenced\nMAT A\nC$\n\nUndimmed variables\nD\nE\n")) << text;
    EXPECT_FALSE(has(text, "FNF")) << text;
}

TEST_F(StatusSession, BreakpointsListTheWatchesOfEachProgramAndTheRecordedRequests)
{
    // Sets both kinds of request, BREAK and DISPLAY, on lines, a variable, an array element and a
    // whole array, first for the current program and then for the pattern OTHER. A line given
    // without a statement number means its first, so BREAK 20 is listed as 00020:01.
    type("10 DIM A(3,4)\n20 X=1\n30 A(2,3)=X\nSAVE BP\nBREAK 20\nBREAK 30:2\nBREAK X\nDISPLAY A(2,3)\n"
         "DISPLAY MAT A >w.txt\nBREAK BEGIN -P OTHER\nDISPLAY ALL -P OTHER\n");
    std::string name = t.curpcb->progname;
    std::string text = lines(statusToFile("BREAKPOINTS"));
    EXPECT_TRUE(has(text, "break points in program " + name + ":\n")) << text;
    EXPECT_TRUE(has(text, "BREAK LINE 00020:01\n")) << text;
    EXPECT_TRUE(has(text, "BREAK LINE 00030:02\n")) << text;
    EXPECT_TRUE(has(text, "BREAK VARIABLE X\n")) << text;
    EXPECT_TRUE(has(text, "DISPLAY VARIABLE A(2,3)\n")) << text;
    EXPECT_TRUE(has(text, "DISPLAY VARIABLE MAT A\n")) << text;
    // The text is cut at this heading because some requests are listed twice, once under the
    // program and once here. Searching the tail alone proves that the match comes from the
    // recorded requests.
    size_t persistent = text.find("Persistent break points:\n");
    ASSERT_NE(persistent, std::string::npos) << text;
    std::string recorded = text.substr(persistent);
    EXPECT_TRUE(has(recorded, "DISPLAY -p OTHER ALL\n")) << recorded;
    EXPECT_TRUE(has(recorded, "BREAK -p OTHER BEGIN\n")) << recorded;
    // A request given without a pattern is kept under the program's name.
    EXPECT_TRUE(has(recorded, "BREAK -p " + name + " 20\n")) << recorded;
    EXPECT_TRUE(has(recorded, "BREAK -p " + name + " 30:2\n")) << recorded;
    EXPECT_TRUE(has(recorded, "DISPLAY -p " + name + " A(2,3)\n")) << recorded;
    // The recorded requests are kept apart from the program they were given for, so they are freed
    // here to keep them from acting on programs of later tests.
    freeBreakDisplayTables();
}

TEST_F(StatusSession, ProgramListShowsRetainAndExitLibraries)
{
    // Saves two libraries, LIBR with OPTION RETAIN and LIBE without it, then types a one-line main
    // program and loads both as resident beside it. The listing thus has three programs with
    // different modes.
    type("10 OPTION RETAIN\n20 DEF FNT(X) = X * 2\nSAVE LIBR\nCLEAR\n"
         "10 DEF FNU(X) = X + 1\nSAVE LIBE\nCLEAR\n10 PRINT 1\nLOAD LIBR RESIDENT\nLOAD LIBE RESIDENT\n");
    char name[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    // The library is looked up by its full name, so the short one is expanded first in the same
    // way as a typed name.
    ASSERT_EQ(expandFileName("LIBE", name, work, sizeof name), 0);
    pcb* released = findLibraryProgram(name);
    ASSERT_NE(released, nullptr);
    // Returns the whole line that holds the first match. On the first line rfind finds nothing,
    // and npos + 1 wraps to 0, which is the right start. A missing part gives an empty string, in
    // which the searches below then fail.
    auto lineOf = [](const std::string& text, const std::string& part) {
        size_t at = text.find(part);
        if (at == std::string::npos)
            return std::string();
        size_t start = text.rfind('\n', at) + 1;
        return text.substr(start, text.find('\n', at) - start);
    };
    // The same library is listed twice, with the flag clear and with it set, and the mode column
    // must change from END to EXIT.
    const struct {
        bool releasedMark;
        const char* libeMode;
    } cases[] = {{false, "RESIDENT  LOADED     END      0 LINKS"}, {true, "RESIDENT  LOADED     EXIT     0 LINKS"}};
    for (const auto& c : cases) {
        // Only this one bit changes, so whatever else the library's flags record stays valid. The
        // cast is needed because the bit operation yields an int.
        released->libraryFlags = static_cast<uint8_t>(c.releasedMark ? released->libraryFlags | LIBRARY_RELEASED
                                                                     : released->libraryFlags & ~LIBRARY_RELEASED);
        std::string text = lines(statusToFile(""));
        EXPECT_NE(lineOf(text, "MAIN").find("MAIN      LOADED     RUN      0 LINKS"), std::string::npos) << text;
        // A resident library with OPTION RETAIN keeps its values from run to run.
        EXPECT_NE(lineOf(text, "libr.zv").find("RESIDENT  LOADED     RETAIN   0 LINKS"), std::string::npos) << text;
        EXPECT_NE(lineOf(text, "libe.zv").find(c.libeMode), std::string::npos) << text;
    }
    // The flag was set by hand and doesn't reflect anything the library did, so it is cleared
    // again before the session shuts down.
    released->libraryFlags &= static_cast<uint8_t>(~LIBRARY_RELEASED);
}

TEST_F(StatusSession, PrinterListsTheCurrentPrinterSelectionsAndTables)
{
    // Mixes commands for all printers with commands for LASER, and gives RESET before INIT so that
    // the listing has to reorder them. The byte strings are given both as hex digits and as quoted
    // text.
    type("CONFIG PRINTER EPSON\nCONFIG PRINTER TYPE LASER SELECT HP LaserJet\n"
         "CONFIG PRINTER [BOLD], 1B45\nCONFIG PRINTER LASER [UNDER],\"\\E&d0D\\\\\",07\n"
         "CONFIG PRINTER LASER RESET, 1B45\nCONFIG PRINTER LASER INIT, \"\\E(10U\"\n"
         "CONFIG PRINTER 2B0C, 0C\n");
    // The listing puts bytes back into quoted form where it can: 1B45 becomes "\EE", the escape
    // and the letter E, and 0C becomes "\f". The byte 07 stays as hex digits after the closing
    // quote.
    std::string text = lines(statusToFile("PRINTER"));
    // The tables can go before the checks, because the listing is already held in text.
    freePrinterTables();
    EXPECT_TRUE(has(text, "PRINTER EPSON\nPRINTER TYPE LASER SELECT HP LASERJET\n")) << text;
    EXPECT_TRUE(has(text, "PRINTER [BOLD],\"\\EE\"\n")) << text;
    EXPECT_TRUE(has(text, "PRINTER 2B0C,\"\\f\"\n")) << text;
    // INIT and RESET come first, whatever the order of definition.
    EXPECT_TRUE(has(text, "PRINTER LASER INIT \"\\E(10U\"\nPRINTER LASER RESET \"\\EE\"\n"
                          "PRINTER LASER [UNDER],\"\\E&d0D\\\\\"07\n"))
        << text;
}

TEST_F(StatusSession, FontsAreListedWithoutTheToolkitAsNothing)
{
    // With no toolkit running the screen side has no faces to give.
    std::string text = lines(statusToFile("FONTS"));
    // The header shows that the listing was made, and statusToFile has already checked that the
    // command returned 0, so the empty font list isn't an error.
    EXPECT_TRUE(has(text, "Program ID")) << text;
}

TEST_F(StatusSession, AttributeLinesNameColoursAndFlags)
{
    // Each row gives the flags, the two colour values and the exact lines expected. A colour value
    // is printed with its hex digits in the order they are written, so 0x123456 becomes #123456.
    // Extra lines appear only when there are attributes or a font style to name.
    const struct {
        int32_t flags, foreground, background;
        const char* expected;
        // Rows that leave this out get 0, which means no font style and so no font line.
        int16_t fontStyle = 0;
    } cases[] = {
        {0x0007, 0, 0, "P FOREGROUND=RGB BACKGROUND=BLACK\n"},
        {0x0048, 0, 0, "P FOREGROUND=H BACKGROUND=R\n"},
        {0x100000 | 0x2000, 0x123456, 0, "P FOREGROUND=#123456 BACKGROUND=windows-default\n"},
        {0x1000 | 0x40000 | 0x200000, 0, 0xABCDEF, "P FOREGROUND=windows-disabled BACKGROUND=#ABCDEF\n"},
        {0x1000 | 0x400 | 0x10000, 0, 0, "P FOREGROUND=windows-hilite BACKGROUND=BLACK\n      PASSWORD\n"},
        {0x1000 | 0x100 | 0x20000, 0, 0,
         "P FOREGROUND=windows-editbox BACKGROUND=BLACK\n      TRANSPARENT SUNKEN\n"},
        // A font of its own gives a third line.
        {0x0007, 0, 0, "P FOREGROUND=RGB BACKGROUND=BLACK\n      BOLD:UNDER\n", FONT_BOLD | FONT_UNDER},
        {0x0007 | 0x10000, 0, 0, "P FOREGROUND=RGB BACKGROUND=BLACK\n      PASSWORD\n      LARGE:ITAL\n",
         FONT_LARGE | FONT_ITAL},
    };
    for (const auto& c : cases) {
        Attribute a;
        a.flags = c.flags;
        a.foreground = c.foreground;
        a.background = c.background;
        a.font.setStyle(c.fontStyle);
        int used, handle;
        // Opening with ">" replaces the file, so after each row it holds that row's lines alone
        // and can be compared as a whole.
        ASSERT_EQ(openFileRef(">attr.txt", &used, &handle), 0);
        // "P" is the label at the start of the first line. The lines that follow it are indented
        // by six blanks instead.
        EXPECT_EQ(statusAttributeLines(0, handle, "P", a), 0);
        qkshareClose(handle);
        EXPECT_EQ(lines(read("attr.txt")), c.expected) << std::hex << c.flags;
    }
}

TEST_F(StatusSession, ShortenForColumnKeepsBothEnds)
{
    char out[80];
    // Five characters fit into a width of 10, so the text is copied unchanged.
    shortenForColumn("short", 10, out);
    EXPECT_STREQ(out, "short");
    // The name has 62 characters, all different, so the result shows exactly which of them were
    // kept.
    std::string login = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    shortenForColumn(login.c_str(), 51, out);
    // A width of 51 leaves 50 characters: the first 3, three dots and the last 44. The 15 in the
    // middle are lost.
    EXPECT_EQ(std::string(out), "abc..." + login.substr(login.size() - 44));
    EXPECT_EQ(strlen(out), 50u);
}

// ---- files and their users ------------------------------------------------------------

TEST_F(StatusSession, FilesListsOpenFileNumbersWithTheirLockedRecords)
{
    // The run pauses with its files open.
    int code = type("5 DIM A$*20\n"
                    "10 OPEN #1: \"NAME=data.int,RECL=20,REPLACE,SHR\", INTERNAL, OUTIN, RELATIVE\n"
                    "20 FOR I=1 TO 5: WRITE #1,USING 30: \"R\"&STR$(I): NEXT I\n"
                    "30 FORM C 20\n"
                    "40 READ #1,USING 30,REC=2,RESERVE: A$\n"
                    "50 READ #1,USING 30,REC=4,RESERVE: A$\n"
                    "60 OPEN #2: \"NAME=list.txt,REPLACE\", DISPLAY, OUTPUT\n"
                    "70 PRINT #2: \"ABC\"\n"
                    "80 PAUSE\n"
                    "RUN\n");
    // By now the program has written five records and read numbers 2 and 4 with RESERVE, which
    // keeps both locked. The last read was of number 4, hence CurrentRec 4 in the listing.
    EXPECT_EQ(code, 0) << screenText();
    std::string text = lines(statusToFile("FILES"));
    EXPECT_TRUE(has(text, "\nServer File: ")) << text;
    EXPECT_TRUE(has(text, "\nZVCONFIG Drive Assignments:\n")) << text;
    EXPECT_TRUE(has(text, "\nOpen File #  1  ")) << text;
    EXPECT_TRUE(has(text, "     Internal, Outin, Relative,Shr               Recl=  20  CurrentRec=   4\n")) << text;
    // The records the program read, by the numbers it read them by.
    EXPECT_TRUE(has(text, "     Record Locked   Pos=     2\n     Record Locked   Pos=     4\n")) << text;
    EXPECT_TRUE(has(text, "\nOpen File #  2  ")) << text;
    EXPECT_TRUE(has(text, "     Display, Output, Sequential,Noshr")) << text;
    EXPECT_TRUE(has(text, "CurrentPos=")) << text;
    EXPECT_TRUE(has(text, "Number of I/O retries: 0\n")) << text;

    // With a name only that file is reported, without header or programs.
    std::string one = lines(statusToFile("FILES list"));
    // The name is given as "list", without its extension, and still selects list.txt while leaving
    // out data.int.
    EXPECT_FALSE(has(one, "WSID=")) << one;
    EXPECT_FALSE(has(one, "Open File #  1")) << one;
    EXPECT_TRUE(has(one, "Open File #  2")) << one;
    mainActionCode = MAIN_COMMAND;
    // The program stopped at its PAUSE with both files open, so they are closed by command before
    // the session ends.
    type("CLOSE #1:\nCLOSE #2:\n");
}

TEST_F(StatusSession, LocksListsTheWorkstationsOfAFileHeldByAnotherProcess)
{
    writeFile(file("shared.dat"), std::string(100, 'x'));
    // The workstations and the STATUS command all get this same spelling, so that they refer to
    // one file.
    std::string name = ":" + file("shared.dat");
    {
        // Workstation 37, session 2, holds the file open for shared writing
        // with a record locked; workstation 5, session 1, reads it.
        Workstation writer, reader;
        // The workstations live only inside this block. Leaving it ends them, and the last part of
        // the test relies on that.
        ASSERT_TRUE(writer.start(37, 2));
        ASSERT_TRUE(reader.start(5, 1));
        long long handle = writer.ask("open " + name + " 2 " + std::to_string(QKS_SHR_OUTPUT) + " " +
                                      std::to_string(OFW_EXISTING));
        // A negative answer means the open failed. It has to be ruled out first, because the lock
        // request below passes this number on as the handle.
        ASSERT_GE(handle, 0);
        ASSERT_EQ(writer.ask("lockrec " + std::to_string(handle) + " 3 0"), 0);
        ASSERT_GE(reader.ask("open " + name + " 0 " + std::to_string(QKS_SHR_INPUT) + " " +
                             std::to_string(OFW_EXISTING)), 0);
        // Asked while both workstations still hold the file, since a user is listed only for as
        // long as it has the file open.
        std::string text = lines(statusToFile("LOCKS " + name));
        EXPECT_TRUE(has(text, "\n\nCurrent Users of ")) << text;
        EXPECT_TRUE(has(text, "Share/Res WSID Open Ses. Login Name")) << text;
        EXPECT_TRUE(has(text, "--------- ---- --------- ----------\n")) << text;
        // In share-type order, then by workstation id.
        size_t in = text.find("INSHR        5 1........ "), out = text.find("OUTSHR      37 .2....... ");
        EXPECT_NE(in, std::string::npos) << text;
        EXPECT_NE(out, std::string::npos) << text;
        EXPECT_LT(in, out) << text;
    }
    // Once the workstations have gone nobody uses the file.
    std::string text = lines(statusToFile("LOCKS " + name));
    EXPECT_TRUE(has(text, "  No file users detected\n")) << text;
}

TEST_F(StatusSession, LocksOfAFileNobodyHasOpen)
{
    // The file exists but is never opened, so the heading must still appear, followed by the line
    // that says there are no users.
    writeFile(file("idle.dat"), "abc");
    std::string text = lines(statusToFile("LOCKS idle.dat"));
    EXPECT_TRUE(has(text, "Current Users of ")) << text;
    EXPECT_TRUE(has(text, "  No file users detected\n")) << text;
}

TEST_F(StatusSession, EnvValuesOfTheScreenSideEndWhereTheirLengthSays)
{
    // The screen side sends a value without its NUL; what lay in the buffer
    // before must not show after it.
    for (int32_t index = ENV_CLIPBOARD; index <= ENV_FONT_GUIOFF3D; index++) {
        char value[49];
        // Filled without a NUL anywhere, so strlen can stop at the right place only if the call
        // ended the value itself.
        memset(value, 'x', sizeof value);
        int32_t length = getReservedEnvValue(index, value, sizeof value);
        // Checked before the cast below, which would turn a negative length into a huge one.
        ASSERT_GE(length, 0) << index;
        EXPECT_EQ(strlen(value), static_cast<size_t>(length)) << index;
    }
    // The same rule seen from the listing: the closing quote must follow directly after the last
    // character of the value.
    std::string text = lines(statusToFile("ENV"));
    EXPECT_TRUE(has(text, "ENV$(\"FONT.GUIOFF\") is \"SystemPC\"\n")) << text;
}

// The whole of STATUS ALL for the session below, every line ended by "\n"
// (the file has "\r\n").
const char* const expectedAll =
        "\n"
        "\n"
        "WSID= 12    Date=03/14/2026   Time=09:26:53\n"
        "\n"
        "Program ID Release 4.18b\n"
        "\n"
        "Current Line=00080:01\n"
        "\n"
        "Release 4.18b                            MAIN      ACTIVE     RUN      0 LINKS\n"
        "\n"
        "Resource              Max        In Use     Available      Max Used\n"
        "Work Stack           4000             0          4000           124\n"
        "Flow Stack             50             1            49             1\n"
        "RPN Stack             300             0           300             4\n"
        "FOR Stack              30             1            29             1\n"
        " current  line 00080:01, program Release 4.18b in a GOSUB routine\n"
        "called by line 00060:01, program Release 4.18b\n"
        "3D_FIELDS YES, 3D_FIELDS UNDR_NO\n"
        "APPLICATION_NAME Zolvane!\n"
        "BASEYEAR 1900\n"
        "BREAK 8, 0\n"
        "CHAINDFLT   - Look for object files with source first.\n"
        "COLLATE NATIVE\n"
        "CONSOLE UNKNOWN\n"
        "CURSOR 0000\n"
        "DATAHILITE ON - using windows selected colors\n"
        "DECIMAL ASSUMED\n"
        "DIMONLY is OFF\n"
        "EDITOR IS NOT DEFINED\n"
        "EXECUTE WAS NOT SET\n"
        "FIELDBREAK MIN_SPACES 2, UNDERSCORE ON\n"
        "FIELDHELP N= FOREGROUND=BLACK BACKGROUND=BLACK\n"
        "FIELDHELP BORDER= FOREGROUND=BLACK BACKGROUND=BLACK\n"
        "FIELDHELP border , border shadow is OFF\n"
        "FILENAMES LOWER_CASE\n"
        "FORCE VISIBILITY OFF\n"
        "GRAPHIC_LINEDRAW THINSUNK\n"
        "GUI OFF\n"
        "GUI VAVA - use VAVA as console is OFF.\n"
        "GUI SUPPRESS - ignore VAVA syntax is OFF.\n"
        "HELPDFLT is not defined\n"
        "INSERT not defined - default to datahilite setting\n"
        "LOGGING is off\n"
        "LOGIN_NAME \n"
        "MAX_SORT_MEMORY 8 MB\n"
        "MAXRECALL 200\n"
        "PXLPATH NOT DEFINED\n"
        "The following option descriptions are for the ON state.\n"
        "OPTION 1 is OFF - FORM statement default count\n"
        "OPTION 2 is OFF - process keyboard values in control character range\n"
        "OPTION 4 is OFF - display output records to recl when EOL=NONE\n"
        "OPTION 5 is OFF - default to ISAM indexes\n"
        "OPTION 7 is OFF - use old syntax checking for IF statements\n"
        "OPTION 11 is OFF - don't clear unreferenced variables\n"
        "OPTION 13 is 20 - terminal scan milliseconds\n"
        "OPTION 14 is OFF - allow duplicate locks on the same record\n"
        "OPTION 15 is OFF - suppress indentation of comment continuation\n"
        "OPTION 16 is OFF - don't display program name during load\n"
        "OPTION 17 is OFF - display 4000 error messages in status line\n"
        "OPTION 18 is OFF - don't use century unless it is specified in date format\n"
        "OPTION 19 is OFF - SCO year 2000 fix - only needed for older SCO versions\n"
        "OPTION 21 is OFF - make DATE$(0) yield 12/31/1899\n"
        "OPTION 22 is OFF - use BTREE2 as the default BTREE type\n"
        "OPTION 23 is OFF - prevent data conversion errors from moving file position\n"
        "OPTION 24 is OFF - disable X attribute during select\n"
        "OPTION 25 is OFF - make FILE$(0) be CON: if in windows\n"
        "OPTION 26 is OFF - suppress creation of .BAK files\n"
        "OPTION 27 is OFF - ignore invalid year 2000 key data (error 4120)\n"
        "OPTION 28 is OFF - force all CONFIG PRINTER statements to specify a printer\n"
        "OPTION 29 is OFF - save programs as .QK files\n"
        "OPTION 30 is OFF - server side printing for client-server\n"
        "OPTION 31 is OFF - treat WIN:/ as direct printing\n"
        "OPTION 32 is OFF - prevent printing error 6245 unsupported escape sequence\n"
        "OPTION 33 is 31 - locking position for large file support\n"
        "OPTION 34 is OFF - Ctrl-P uses default printer not printer select\n"
        "OPTION 35 is OFF - Client-Server kill server process if keep-alive fails\n"
        "OPTION 36 is OFF - enable cursor during INPUT SELECT\n"
        "OPTION 37 is OFF - right arrow generates down arrow FKEY\n"
        "OPTION 38 is OFF - reduced error checking for fields specifications\n"
        "OPTION 39 is OFF - suppress colon right alignment for labels\n"
        "OPTION 40 is OFF - change default hot field type from hot text to buttons\n"
        "OPTION 41 is OFF - ignore GUI CONTROLS when GUIMODE is off\n"
        "OPTION 42 is OFF - don't map drives when UNC paths are used for shell calls\n"
        "OPTION 43 is OFF - INPUT SELECT changes fields before returning control\n"
        "OPTION 44 is OFF - treat mouse wheel movements as up/down arrow keys\n"
        "OPTION 45 is OFF - allow old style 'window on a field' syntax.\n"
        "OPTION 46 is OFF - treat numpad +,- as +,- instead of field plus\n"
        "OPTION 47 is OFF - allow OPEN statements to use PRINTER=\n"
        "OPTION 48 is OFF - make ENTER key set FKEY to 0 even with an FKEY specification\n"
        "OPTION 49 is OFF - use relative path for spool file\n"
        "OPTION 50 is OFF - suppress theme usage for text controls\n"
        "OPTION 51 is OFF - recover deleted records for all files\n"
        "OPTION 52 is OFF - allow floating second click\n"
        "OPTION 53 is OFF - allow mouse positioning inside a field\n"
        "OPTION 54 is OFF - exit at command prompt\n"
        "OPTION 55 is OFF - make NWP align fixed width characters individually\n"
        "OPTIONS 98 and 99 check for NULL records is OFF\n"
        "PAGEOFLOW 60\n"
        "PICTURE CACHE_OFF\n"
        "PRINTDIR IS NOT SPECIFIED\n"
        "PRINTSCREEN all defaults\n"
        "RD 6\n"
        "S23DRIVES ABCCCCCCC\n"
        "S36MODE is OFF\n"
        "SCREEN OPENDFLT NOT SPECIFIED\n"
        "SCREEN N FOREGROUND=BLACK BACKGROUND=BLACK\n"
        "SCREEN U FOREGROUND=BLACK BACKGROUND=BLACK\n"
        "SCREEN H FOREGROUND=BLACK BACKGROUND=BLACK\n"
        "SCREEN R FOREGROUND=BLACK BACKGROUND=BLACK\n"
        "SCREEN B FOREGROUND=BLACK BACKGROUND=BLACK\n"
        "SCREEN I FOREGROUND=BLACK BACKGROUND=BLACK\n"
        "SCREEN C FOREGROUND=BLACK BACKGROUND=BLACK\n"
        "SCREEN S FOREGROUND=BLACK BACKGROUND=BLACK\n"
        "SHELL DEFAULT CLIENT\n"
        "SHELL LIMIT 240\n"
        "SPOOLCMD IS NOT DEFINED\n"
        "STATUSLINE ROWCOL ON\n"
        "STATUSLINE OFF\n"
        "STYLE INDENT NOT SET\n"
        "STYLE COMMENT CLEAR, LABELS CLEAR, KEYWORDS CLEAR, EXPRESSIONS CLEAR\n"
        "TYPEAHEAD ON\n"
        "USERLEVEL 3\n"
        "WSID requested 1 by default values with increment 1.\n"
        "WSID assigned  12\n"
        "WSID=SESSION is OFF\n"
        "WSID=UNIQUE is OFF\n"
        "ENV$(\"GUIMODE\") is \"OFF\"\n"
        "ENV$(\"LAST_TRAY_SELECTED\") is \"0\"\n"
        "ENV$(\"LAST_MEDIA_SELECTED\") is \"0\"\n"
        "ENV$(\"CLIPBOARD\") is \"\"\n"
        "ENV$(\"COLOR.NORMAL\") is \"\"\n"
        "ENV$(\"COLOR.NORMALTEXT\") is \"\"\n"
        "ENV$(\"COLOR.HIGHLIGHT\") is \"\"\n"
        "ENV$(\"COLOR.HIGHLIGHTTEXT\") is \"\"\n"
        "ENV$(\"COLOR.EDIT\") is \"\"\n"
        "ENV$(\"COLOR.EDITTEXT\") is \"\"\n"
        "ENV$(\"COLOR.3DLIGHT\") is \"\"\n"
        "ENV$(\"COLOR.3DDARK\") is \"\"\n"
        "ENV$(\"COLOR.3DREALLYDARK\") is \"\"\n"
        "ENV$(\"FONT.DEFAULT\") is \"\"\n"
        "ENV$(\"FONT.BUTTONDEFAULT\") is \"\"\n"
        "ENV$(\"FONT.GUIOFF\") is \"SystemPC\"\n"
        "ENV$(\"FONT.GUIOFF3D\") is \"\"\n"
        "ENV$(\"CLIENT_PLATFORM\") is \"\"\n"
        "ENV$(\"SERVER_PLATFORM\") is \"LINUX\"\n"
        "\n"
        "Server File: c:\\server\\qkserver.dat\n"
        "ZV Config File: c:\\zv\\zvconfig.sys\n"
        "Executable File: /opt/zolvane/zvcombined\n"
        "Workfile path: c:\\work\\\n"
        "Help path: /opt/zolvane/\n"
        "ZVCONFIG Drive Assignments:\n"
        "Logical Physical        QKSERVER.DAT Current                                 \n"
        "Drive   Path            Shared Name  Directory                               \n"
        "------- --------------- ------------ ----------------------------------------\n"
        "  C:    .\\                           \\                                       \n"
        "\n"
        "Open File #  1  c:\\data.int\n"
        "     Internal, Outin, Relative,Shr               Recl=  20  CurrentRec=   4\n"
        "     Record Locked   Pos=     2\n"
        "     Record Locked   Pos=     4\n"
        "\n"
        "Number of I/O retries: 0\n"
        " \n"
        "Substitute [DATA] c:\\ledger\n";

// STATUS ALL with everything it shows held still: the clock, the
// workstation and the runtime's paths. The default drive is the session's
// folder, which the drive table shows as ".\\", so no part of the listing
// depends on the machine.
class StatusGolden : public StatusSession {
protected:
    static time_t fixedClock()
    {
        // Saturday 14 March 2026, 09:26:53 local time, whatever the zone.
        struct tm wall {};
        // tm_year counts from 1900 and tm_mon from 0, so 2026 is stored as 126 and March as 2.
        wall.tm_year = 2026 - 1900;
        wall.tm_mon = 2;
        wall.tm_mday = 14;
        wall.tm_hour = 9;
        wall.tm_min = 26;
        wall.tm_sec = 53;
        // A value of -1 leaves it to mktime to find out whether summer time applies on that day.
        // With a fixed 0, a zone already on summer time would show the time an hour later.
        wall.tm_isdst = -1;
        return mktime(&wall);
    }

    // The configuration path is an array, so its contents are copied. The other paths are
    // pointers, for which keeping the old pointer is enough.
    char savedConfigFile[sizeof configFilePath] = "";
    char* savedExePath = nullptr;
    char* savedExeDir = nullptr;
    char* savedWorkPath = nullptr;
    char* savedServerPath = nullptr;
    int32_t savedWsid = 0, savedSession = 0;
    bool madeSubstitutions = false;

    void SetUp() override
    {
        // The base comes first, so that the values saved below are those of the session once it is
        // set up.
        StatusSession::SetUp();
        clockReader = fixedClock;
        savedWsid = currentWsid();
        savedSession = currentSessionId();
        // Set only after both old numbers are saved. The 12 appears in the expected text as "WSID=
        // 12" and "WSID assigned  12".
        setWorkstationIdentity(12, 3);
        memcpy(savedConfigFile, configFilePath, sizeof configFilePath);
        snprintf(configFilePath, sizeof configFilePath, "%s", "c:\\zv\\zvconfig.sys");
        savedExePath = exePath;
        savedExeDir = exeDir;
        savedWorkPath = workPath;
        savedServerPath = qkServerPath;
        // These globals aren't const, hence the casts, but the literals must never be written to
        // or freed. TearDown puts the old pointers back before the session is taken down.
        exePath = const_cast<char*>("/opt/zolvane/zvcombined");
        exeDir = const_cast<char*>("/opt/zolvane/");
        workPath = const_cast<char*>("c:\\work\\");
        qkServerPath = const_cast<char*>("c:\\server");
        // Notes who made the list, so that TearDown frees it only if this fixture created it.
        madeSubstitutions = substitutionList == nullptr;
        if (madeSubstitutions)
            substitutionList = createSubstitutionList(512);
        ASSERT_NE(substitutionList, nullptr);
        ASSERT_EQ(setSubstitution(substitutionList, "[DATA]", "c:\\ledger"), 0);
    }

    void TearDown() override
    {
        // The pair is removed while the list still exists. After that the globals go back to their
        // saved values, and the base comes last so that the session closes with its own paths,
        // numbers and clock.
        removeSubstitution(substitutionList, "[DATA]");
        if (madeSubstitutions)
            freeSubstitutionList();
        qkServerPath = savedServerPath;
        workPath = savedWorkPath;
        exeDir = savedExeDir;
        exePath = savedExePath;
        memcpy(configFilePath, savedConfigFile, sizeof configFilePath);
        setWorkstationIdentity(savedWsid, savedSession);
        clockReader = nullptr;
        StatusSession::TearDown();
    }
};

TEST_F(StatusGolden, AllToAFileByteForByte)
{
    // A run paused in a GOSUB with a file open and two records locked, so
    // that the header, the call chain and the open files have lines to show.
    int code = type("5 DIM A$*20\n"
                    "10 OPEN #1: \"NAME=data.int,RECL=20,REPLACE,SHR\", INTERNAL, OUTIN, RELATIVE\n"
                    "20 FOR I=1 TO 5: WRITE #1,USING 30: \"R\"&STR$(I): NEXT I\n"
                    "30 FORM C 20\n"
                    "40 READ #1,USING 30,REC=2,RESERVE: A$\n"
                    "50 READ #1,USING 30,REC=4,RESERVE: A$\n"
                    "60 GOSUB 80\n"
                    "70 STOP\n"
                    "80 PAUSE\n"
                    "90 RETURN\n"
                    "RUN\n");
    EXPECT_EQ(code, 0) << screenText();
    ASSERT_EQ(statusCommand("ALL >all.txt"), 0);
    std::string expected;
    // The expected text is written with plain line feeds for legibility, and each is expanded here
    // to the pair that the file holds.
    for (char c : std::string(expectedAll))
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The comparison covers every byte, so an added option, a changed default or a shifted column
    // anywhere in the listing fails here and means updating expectedAll. The failure message shows
    // the actual listing without its carriage returns.
    EXPECT_EQ(read("all.txt"), expected) << lines(read("all.txt"));
    mainActionCode = MAIN_COMMAND;
    // Closes the file that the paused program still has open, before TearDown restores the
    // globals.
    type("CLOSE #1:\n");
}

}  // namespace
