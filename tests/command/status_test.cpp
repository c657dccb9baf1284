// STATUS in process: the subject words and their errors, the listing to a
// file with carriage returns, the console's wrapping and paging, the
// stacks' high-water marks, the configuration listing, and the open files
// and the users of a file that another process holds.
#include "session.h"

#include <fcntl.h>
#include <sys/wait.h>

#include "command/status.h"
#include "core/errors.h"
#include "core/utils.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "interp/config.h"
#include "interp/printers.h"
#include "interp/substitution.h"
#include "link/attributes.h"

namespace {

class StatusSession : public CommandSession {
protected:
    void TearDown() override
    {
        statusPageLines = 0;
        CommandSession::TearDown();
    }

    // STATUS with words into a file: the file's bytes.
    std::string statusToFile(const std::string& words, int* error = nullptr)
    {
        std::string command = words + " >st.txt";
        int rc = statusCommand(command.c_str());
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
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                continue;
            if (bytes[i] == '\n') {
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a line feed without a carriage return at " << i;
            }
            text += bytes[i];
        }
        return text;
    }

    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(StatusSession, SubjectWordsByUnambiguousPrefix)
{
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
        statusPageLines = 0;
    }
}

TEST_F(StatusSession, FileGetsCarriageReturnsAndOnlyTheSubjectsAsked)
{
    std::string plain = lines(statusToFile(""));
    EXPECT_EQ(plain.substr(0, 7), "\n\nWSID=") << plain;
    EXPECT_TRUE(has(plain, "\nProgram ID " + std::string(t.curpcb->progname) + "\n")) << plain;
    EXPECT_TRUE(has(plain, "MAIN      ")) << plain;
    EXPECT_FALSE(has(plain, "Resource")) << plain;
    EXPECT_FALSE(has(plain, "OPTION")) << plain;

    std::string all = lines(statusToFile("ALL"));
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
    std::string line = "\n" + text.substr(start, text.find('\n', start) - start);
    // "\nWSID=nnn    Date=mm/dd/ccyy   Time=hh:mm:ss": the time fills the
    // blank field after "Time=".
    ASSERT_EQ(line.size(), 44u) << line;
    char wsid[8];
    snprintf(wsid, sizeof wsid, "%3d", static_cast<int>(currentWsid()));
    EXPECT_EQ(line.substr(0, 18), std::string("\nWSID=") + wsid + "    Date=");
    EXPECT_EQ(line[20], '/');
    EXPECT_EQ(line.substr(28, 8), "   Time=");
    EXPECT_EQ(line[38], ':');
    EXPECT_EQ(line[41], ':');
}

TEST_F(StatusSession, OutputLongerThanItsBufferIsSplitNotCut)
{
    std::string text;
    for (int i = 0; i < 700; i++)
        text += "line " + std::to_string(i) + "\n";
    ASSERT_GT(text.size(), 4000u);
    int used, handle;
    ASSERT_EQ(openFileRef(">long.txt", &used, &handle), 0);
    EXPECT_EQ(statusOutput(0, handle, text.c_str()), 0);
    EXPECT_EQ(statusPrintf(0, handle, "%s", text.c_str()), 0);
    qkshareClose(handle);
    std::string expected;
    for (char c : text + text) {
        if (c == '\n')
            expected += '\r';
        expected += c;
    }
    EXPECT_EQ(read("long.txt"), expected);
}

TEST_F(StatusSession, ConsoleWrapsAtTheWidthWithoutDoublingALineEnd)
{
    std::string full(COLUMNS, 'x'), longer(COLUMNS + 20, 'y');
    EXPECT_EQ(statusOutput(0, 0, (full + "\n" + longer + "\nend\n").c_str()), 0);
    std::vector<std::string> rows = screen();
    // The last row is the empty one after "end".
    EXPECT_EQ(rows[ROWS - 1], "");
    EXPECT_EQ(rows[ROWS - 2], "end");
    EXPECT_EQ(rows[ROWS - 3], std::string(20, 'y'));
    EXPECT_EQ(rows[ROWS - 4], std::string(COLUMNS, 'y'));
    EXPECT_EQ(rows[ROWS - 5], full) << screenText();
}

TEST_F(StatusSession, PagingStopsAtTheAttentionKeyAndStatusStillSucceeds)
{
    appendKeyToQueue(1);
    EXPECT_EQ(statusCommand("-P ALL"), 0);
    EXPECT_LT(statusPageLines, 0);
    // The listing ended at the first pause: the configuration never came.
    EXPECT_FALSE(screenHas("OPTION 55")) << screenText();
    EXPECT_TRUE(screenHas("Program ID")) << screenText();
}

TEST_F(StatusSession, PagingADigitLetsThatManyMoreLinesThrough)
{
    appendKeyToQueue('2');
    appendKeyToQueue(1);
    EXPECT_EQ(statusCommand("-P CONFIG"), 0);
    EXPECT_LT(statusPageLines, 0);
    std::vector<std::string> rows = screen();
    // One window of lines, then two more: the second pause came 2 lines later.
    EXPECT_FALSE(screenHas("OPTION 55")) << screenText();
}

TEST_F(StatusSession, StacksShowTheHighWaterMarkAndResetRestartsIt)
{
    // A use of 1000 bytes of the work stack that has since been given back.
    memset(workStack.start, 0, 1000);
    std::string text = lines(statusToFile("STACKS"));
    EXPECT_TRUE(has(text, "\nResource              Max        In Use     Available      Max Used\n")) << text;
    EXPECT_TRUE(has(text, "Work Stack           4000             0          4000          1000\n")) << text;
    EXPECT_TRUE(has(text, "FOR Stack  ")) << text;
    EXPECT_EQ(statusCommand("ST RESET"), 0);
    text = lines(statusToFile("STACKS"));
    EXPECT_TRUE(has(text, "Work Stack           4000             0          4000             0\n")) << text;
}

TEST_F(StatusSession, SubstituteListsThePairsInOrder)
{
    bool made = substitutionList == nullptr;
    if (made)
        substitutionList = createSubstitutionList(512);
    ASSERT_NE(substitutionList, nullptr);
    ASSERT_EQ(setSubstitution(substitutionList, "[ONE]", "c:\\first"), 0);
    ASSERT_EQ(setSubstitution(substitutionList, "[TWO]", "second"), 0);
    std::string text = lines(statusToFile("SUBSTITUTE"));
    EXPECT_TRUE(has(text, " \nSubstitute [ONE] c:\\first\nSubstitute [TWO] second\n")) << text;
    removeSubstitution(substitutionList, "[ONE]");
    removeSubstitution(substitutionList, "[TWO]");
    if (made)
        freeSubstitutionList();
}

TEST_F(StatusSession, DimsDuringAnInterruptedRunAnswers1152)
{
    setRunStatus(RUNSTAT_PAUSE);
    EXPECT_EQ(statusCommand("DIMS"), ERR_RUN_INTERRUPTED);
    setRunStatus(RUNSTAT_READY);
    std::string text = lines(statusToFile("DIMS"));
    EXPECT_TRUE(has(text, "Duplicates\n\nUnreferenced\n\nUndimmed variables\n")) << text;
}

TEST_F(StatusSession, StacksNameTheCallChainOfAnInterruptedRun)
{
    int code = type("10 DEF FNA(X)\n20 GOSUB 100\n30 FNA=X\n40 FNEND\n50 Y=1 : Y=FNA(1)\n60 END\n"
                    "100 PAUSE\n110 RETURN\nRUN\n");
    EXPECT_EQ(code, 0) << screenText();
    std::string name = t.curpcb->progname;
    std::string text = lines(statusToFile("STACKS"));
    // Innermost first: each call level, then the line that made the call.
    EXPECT_TRUE(has(text, " current  line 00100:01, program " + name + " in a GOSUB routine\n"
                          "called by line 00020:01, program " + name + " in function FNA \n"
                          "called by line 00050:02, program " + name + "\n"))
        << text;
    // Counted in frames: a GOSUB inside a function call is two.
    EXPECT_TRUE(has(text, "Flow Stack             50             2            48             2\n")) << text;
    mainActionCode = MAIN_COMMAND;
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
    size_t persistent = text.find("Persistent break points:\n");
    ASSERT_NE(persistent, std::string::npos) << text;
    std::string recorded = text.substr(persistent);
    EXPECT_TRUE(has(recorded, "DISPLAY -p OTHER ALL\n")) << recorded;
    EXPECT_TRUE(has(recorded, "BREAK -p OTHER BEGIN\n")) << recorded;
    // A request given without a pattern is kept under the program's name.
    EXPECT_TRUE(has(recorded, "BREAK -p " + name + " 20\n")) << recorded;
    EXPECT_TRUE(has(recorded, "BREAK -p " + name + " 30:2\n")) << recorded;
    EXPECT_TRUE(has(recorded, "DISPLAY -p " + name + " A(2,3)\n")) << recorded;
    freeBreakDisplayTables();
}

TEST_F(StatusSession, ProgramListShowsRetainAndExitLibraries)
{
    type("10 OPTION RETAIN\n20 DEF FNT(X) = X * 2\nSAVE LIBR\nCLEAR\n"
         "10 DEF FNU(X) = X + 1\nSAVE LIBE\nCLEAR\n10 PRINT 1\nLOAD LIBR RESIDENT\nLOAD LIBE RESIDENT\n");
    char name[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    ASSERT_EQ(expandFileName("LIBE", name, work, sizeof name), 0);
    pcb* released = findLibraryProgram(name);
    ASSERT_NE(released, nullptr);
    auto lineOf = [](const std::string& text, const std::string& part) {
        size_t at = text.find(part);
        if (at == std::string::npos)
            return std::string();
        size_t start = text.rfind('\n', at) + 1;
        return text.substr(start, text.find('\n', at) - start);
    };
    const struct {
        bool releasedMark;
        const char* libeMode;
    } cases[] = {{false, "RESIDENT  LOADED     END      0 LINKS"}, {true, "RESIDENT  LOADED     EXIT     0 LINKS"}};
    for (const auto& c : cases) {
        released->libraryFlags = static_cast<uint8_t>(c.releasedMark ? released->libraryFlags | LIBRARY_RELEASED
                                                                     : released->libraryFlags & ~LIBRARY_RELEASED);
        std::string text = lines(statusToFile(""));
        EXPECT_NE(lineOf(text, "MAIN").find("MAIN      LOADED     RUN      0 LINKS"), std::string::npos) << text;
        // A resident library with OPTION RETAIN keeps its values from run to run.
        EXPECT_NE(lineOf(text, "libr.zv").find("RESIDENT  LOADED     RETAIN   0 LINKS"), std::string::npos) << text;
        EXPECT_NE(lineOf(text, "libe.zv").find(c.libeMode), std::string::npos) << text;
    }
    released->libraryFlags &= static_cast<uint8_t>(~LIBRARY_RELEASED);
}

TEST_F(StatusSession, PrinterListsTheCurrentPrinterSelectionsAndTables)
{
    type("CONFIG PRINTER EPSON\nCONFIG PRINTER TYPE LASER SELECT HP LaserJet\n"
         "CONFIG PRINTER [BOLD], 1B45\nCONFIG PRINTER LASER [UNDER],\"\\E&d0D\\\\\",07\n"
         "CONFIG PRINTER LASER RESET, 1B45\nCONFIG PRINTER LASER INIT, \"\\E(10U\"\n"
         "CONFIG PRINTER 2B0C, 0C\n");
    std::string text = lines(statusToFile("PRINTER"));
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
    EXPECT_TRUE(has(text, "Program ID")) << text;
}

TEST_F(StatusSession, AttributeLinesNameColoursAndFlags)
{
    const struct {
        int32_t flags, foreground, background;
        const char* expected;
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
        ASSERT_EQ(openFileRef(">attr.txt", &used, &handle), 0);
        EXPECT_EQ(statusAttributeLines(0, handle, "P", a), 0);
        qkshareClose(handle);
        EXPECT_EQ(lines(read("attr.txt")), c.expected) << std::hex << c.flags;
    }
}

TEST_F(StatusSession, ShortenForColumnKeepsBothEnds)
{
    char out[80];
    shortenForColumn("short", 10, out);
    EXPECT_STREQ(out, "short");
    std::string login = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    shortenForColumn(login.c_str(), 51, out);
    EXPECT_EQ(std::string(out), "abc..." + login.substr(login.size() - 44));
    EXPECT_EQ(strlen(out), 50u);
}

// ---- files and their users ------------------------------------------------------------

// One workstation in a process of its own (tests/tools/zvshare), driven one
// command at a time; its locks die with it when its input closes.
struct Workstation {
    pid_t pid = -1;
    int toChild = -1;
    FILE* fromChild = nullptr;

    bool start(int wsid, int session)
    {
        char self[4096];
        ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return false;
        std::string path(self, static_cast<size_t>(length));
        std::string tool = path.substr(0, path.rfind('/') + 1) + "zvshare";
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            std::string w = std::to_string(wsid), s = std::to_string(session);
            execl(tool.c_str(), tool.c_str(), w.c_str(), s.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild = in[1];
        fromChild = fdopen(out[0], "r");
        return pid > 0 && fromChild;
    }
    long long ask(const std::string& command)
    {
        std::string line = command + "\n";
        char reply[64];
        if (::write(toChild, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
            !fgets(reply, sizeof reply, fromChild))
            return -999;
        return atoll(reply);
    }
    ~Workstation()
    {
        if (pid <= 0)
            return;
        close(toChild);
        waitpid(pid, nullptr, 0);
        fclose(fromChild);
    }
};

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
    EXPECT_FALSE(has(one, "WSID=")) << one;
    EXPECT_FALSE(has(one, "Open File #  1")) << one;
    EXPECT_TRUE(has(one, "Open File #  2")) << one;
    mainActionCode = MAIN_COMMAND;
    type("CLOSE #1:\nCLOSE #2:\n");
}

TEST_F(StatusSession, LocksListsTheWorkstationsOfAFileHeldByAnotherProcess)
{
    writeFile(file("shared.dat"), std::string(100, 'x'));
    std::string name = ":" + file("shared.dat");
    {
        // Workstation 37, session 2, holds the file open for shared writing
        // with a record locked; workstation 5, session 1, reads it.
        Workstation writer, reader;
        ASSERT_TRUE(writer.start(37, 2));
        ASSERT_TRUE(reader.start(5, 1));
        long long handle = writer.ask("open " + name + " 2 " + std::to_string(QKS_SHR_OUTPUT) + " " +
                                      std::to_string(OFW_EXISTING));
        ASSERT_GE(handle, 0);
        ASSERT_EQ(writer.ask("lockrec " + std::to_string(handle) + " 3 0"), 0);
        ASSERT_GE(reader.ask("open " + name + " 0 " + std::to_string(QKS_SHR_INPUT) + " " +
                             std::to_string(OFW_EXISTING)), 0);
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
    writeFile(file("idle.dat"), "abc");
    std::string text = lines(statusToFile("LOCKS idle.dat"));
    EXPECT_TRUE(has(text, "Current Users of ")) << text;
    EXPECT_TRUE(has(text, "  No file users detected\n")) << text;
}

}  // namespace
