// stoppedrun_test.cpp - a run stopped at a break keeps its place through the
// session, typed at the prompt (standard input) and issued over the
// debugger link alike: an immediate line of any kind leaves the refusal of
// changes to the lines the run holds (1150) in force, the first step after a
// break counts its nesting from the level it is given at, and CLEAR PROC and
// EDIT leave the run for GO.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

#include "support/testdebugger.h"
#include "support/testsupport.h"

namespace {

enum : int32_t { ISSUE_COMMAND = 2, ENTER_INPUT_MODE = 102, TERMINATE_CONNECTION = 200 };
const int WAIT_MS = 240000;

enum class Way { TYPED, LINKED };

std::string wayName(Way way)
{
    return way == Way::TYPED ? "typed" : "over the link";
}

// The error number each command line answered, taken from the log's
// "Command error N: line" lines, matched to the lines in their order.
std::vector<int> errorsLogged(const std::vector<std::string>& lines, const std::string& log)
{
    std::vector<int> errors(lines.size(), 0);
    size_t next = 0;
    const std::string mark = "Command error ";
    for (const std::string& row : splitLines(log)) {
        size_t at = row.find(mark);
        if (at == std::string::npos)
            continue;
        size_t colon = row.find(": ", at);
        if (colon == std::string::npos)
            continue;
        int error = atoi(row.c_str() + at + mark.size());
        std::string text = row.substr(colon + 2);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        for (size_t i = next; i < lines.size(); i++)
            if (lines[i] == text) {
                errors[i] = error;
                next = i + 1;
                break;
            }
    }
    return errors;
}

struct SessionResult {
    std::vector<int> errors;   // each line's error number, 0 for none
    std::string log;           // the process's standard error
};

// Runs the lines in a fresh zvcombined in the folder, then SYSTEM. Typed,
// the lines are the prompt's standard input; linked, the test's debugger
// issues them one by one and reads each one's answer. The process must end
// with 0.
SessionResult runSession(Way way, const TempDir& dir, const std::vector<std::string>& lines,
                         const std::string& configuration = "")
{
    std::vector<std::string> args;
    if (!configuration.empty()) {
        writeFile(dir.file("session.sys"), configuration);
        args.push_back("-" + dir.file("session.sys"));
    }
    if (way == Way::TYPED) {
        std::string input;
        for (const std::string& line : lines)
            input += line + "\n";
        ProcessResult r = runZvcombined(args, dir.path(), input + "SYSTEM\n", 240);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.standardError;
        return {errorsLogged(lines, r.standardError), r.standardError};
    }
    TestDebugger debugger;
    int port = debugger.listen();
    args.insert(args.end(), {"DEBUG", "CONNECT", "127.0.0.1:" + std::to_string(port)});
    std::vector<std::string> argv = {zvcombinedPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    ProcessResult r;
    std::thread worker([&] { r = runProcess(argv, dir.path(), "", 240); });
    std::vector<int> errors(lines.size(), -1);
    if (debugger.accept(WAIT_MS) && !debugger.receiveUntil(ENTER_INPUT_MODE, WAIT_MS).empty()) {
        for (size_t i = 0; i < lines.size(); i++) {
            debugger.sendFrame(ISSUE_COMMAND, lines[i]);
            std::vector<TestDebugFrame> frames = debugger.receiveUntil(ENTER_INPUT_MODE, WAIT_MS);
            if (frames.empty())
                break;
            errors[i] = frames.back().word(4);
        }
        debugger.sendFrame(ISSUE_COMMAND, "SYSTEM");
        debugger.receiveUntil(TERMINATE_CONNECTION, WAIT_MS);
    }
    worker.join();
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    return {errors, r.standardError};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A loop whose pass runs a subroutine, stopped inside the subroutine at
// the second clause of 100: the run stands on 100, GOSUB 30 comes back to
// 30 and NEXT goes back to the FOR of 20.
const std::vector<std::string> LOOP_PROGRAM = {
    "10 OPEN #1: \"NAME=log.txt,REPLACE\", DISPLAY, OUTPUT",
    "20 FOR I = 1 TO 2",
    "30 GOSUB 100",
    "40 NEXT I",
    "50 CLOSE #1:",
    "60 STOP",
    "100 LET A = I : LET B = I * 2",
    "110 PRINT #1: I; A; B",
    "120 RETURN",
    "200 DEF FNTWICE(X) = X * 2",
};
const char* const LOOP_LOG = " 1  1  2\r\n 2  2  4\r\n";

// Each kind of immediate line, typed before each change to a line the
// stopped run holds: the change answers 1150 all the same, and GO runs the
// loop's passes as written.
TEST(StoppedRun, AnImmediateLineLeavesTheLinesTheRunHolds)
{
    const char* const immediates[] = {"PRINT A", "LET Z = 1", "REM WATCH", "LET Z = VAL(\"X\")",
                                      "DISPLAY A", "STATUS", "LIST 100", "PRINT FNTWICE(3)"};
    const char* const changes[] = {"DEL 100", "100 LET A = I * 1000 + 7 : LET B = 5", "DEL 30", "DEL 20"};
    for (Way way : {Way::TYPED, Way::LINKED})
        for (const char* immediate : immediates) {
            SCOPED_TRACE(wayName(way) + ", " + immediate);
            TempDir dir;
            std::vector<std::string> lines = LOOP_PROGRAM + std::vector<std::string>{"BREAK 100:2", "RUN"};
            for (const char* change : changes)
                lines = lines + std::vector<std::string>{immediate, change};
            lines = lines + std::vector<std::string>{"GO", "GO"};
            std::vector<int> errors = runSession(way, dir, lines).errors;
            ASSERT_EQ(errors.size(), lines.size());
            for (size_t i = 0; i < lines.size(); i++) {
                bool isChange = false;
                for (const char* change : changes)
                    isChange |= lines[i] == change;
                if (isChange)
                    EXPECT_EQ(errors[i], 1150) << lines[i];
                else if (lines[i] == "LET Z = VAL(\"X\")")
                    EXPECT_NE(errors[i], 0) << lines[i];
                else
                    EXPECT_EQ(errors[i], 0) << lines[i];
            }
            EXPECT_EQ(readFile(dir.file("log.txt")), LOOP_LOG);
        }
}

// A main program, a subroutine called from a subroutine, a function that
// runs a subroutine and a recursive function.
const std::vector<std::string> STEP_PROGRAM = {
    "10 OPEN #1: \"NAME=log.txt,REPLACE\", DISPLAY, OUTPUT",
    "20 GOSUB 100",
    "30 X = FNF(3)",
    "40 Y = FNR(3)",
    "50 PRINT #1: \"END\"; X; Y",
    "60 CLOSE #1:",
    "70 STOP",
    "100 GOSUB 200",
    "110 PRINT #1: \"110\"",
    "120 RETURN",
    "200 PRINT #1: \"200\"",
    "210 PRINT #1: \"210\" : PRINT #1: \"210b\"",
    "220 RETURN",
    "300 DEF FNF(N)",
    "310 GOSUB 200",
    "320 FNF = N : PRINT #1: \"320\"",
    "330 FNEND",
    "400 DEF FNR(N)",
    "410 IF N <= 1 THEN FNR = 1 ELSE FNR = N * FNR(N - 1)",
    "420 FNEND",
};

// The first step after a break, at the main level and inside a subroutine,
// a function and a recursive function: where it stops, as STATUS shows.
// OVER steps run a call on the line whole and stop at the same level; a
// step over the RETURN stops in the caller.
TEST(StoppedRun, TheFirstStepAfterABreakCountsFromItsLevel)
{
    struct Row {
        const char* stop;
        const char* step;
        const char* stopsAt;
    };
    const Row rows[] = {
        {"100", "OVER LINE", "00110:01"},  {"100", "OVER CLAUSE", "00110:01"}, {"100", "INTO LINE", "00200:01"},
        {"100", "INTO CLAUSE", "00200:01"}, {"210", "OVER LINE", "00220:01"},  {"210", "OVER CLAUSE", "00210:02"},
        {"210", "INTO LINE", "00220:01"},  {"210", "INTO CLAUSE", "00210:02"}, {"220", "OVER LINE", "00110:01"},
        {"220", "OVER CLAUSE", "00110:01"}, {"310", "OVER LINE", "00320:01"},  {"310", "OVER CLAUSE", "00320:01"},
        {"310", "INTO LINE", "00200:01"},  {"310", "INTO CLAUSE", "00200:01"}, {"410", "OVER LINE", "00420:01"},
        {"410", "OVER CLAUSE", "00410:04"}, {"410", "INTO LINE", "00400:02"},  {"410", "INTO CLAUSE", "00410:04"},
        {"20", "OVER LINE", "00030:01"},   {"20", "OVER CLAUSE", "00030:01"},  {"20", "INTO LINE", "00100:01"},
        {"20", "INTO CLAUSE", "00100:01"},
    };
    for (Way way : {Way::TYPED, Way::LINKED}) {
        SCOPED_TRACE(wayName(way));
        TempDir dir;
        std::vector<std::string> lines = STEP_PROGRAM;
        for (size_t i = 0; i < std::size(rows); i++) {
            const Row& row = rows[i];
            lines = lines + std::vector<std::string>{std::string("BREAK ") + row.stop, "RUN",
                                                     std::string("DEBUG STEP ") + row.step,
                                                     "STATUS >step" + std::to_string(i) + ".txt",
                                                     std::string("BREAK ") + row.stop + " OFF", "GO END"};
        }
        // Without a break the run goes its whole way.
        lines.push_back("RUN");
        std::vector<int> errors = runSession(way, dir, lines).errors;
        for (size_t i = 0; i < lines.size(); i++)
            EXPECT_EQ(errors[i], 0) << lines[i];
        for (size_t i = 0; i < std::size(rows); i++) {
            std::string status = readFile(dir.file("step" + std::to_string(i) + ".txt"));
            EXPECT_NE(status.find(std::string("Current Line=") + rows[i].stopsAt), std::string::npos)
                << "BREAK " << rows[i].stop << ", DEBUG STEP " << rows[i].step << "\n" << status;
        }
        EXPECT_EQ(readFile(dir.file("log.txt")), "200\r\n210\r\n210b\r\n110\r\n200\r\n210\r\n210b\r\n320\r\nEND 3  6\r\n");
    }
}

// CLEAR PROC at a stop ends no run; EDIT at a stop keeps it whether the
// editor changes nothing or changes the line the run stands on, which the
// run refuses (1150) as it refuses the same change typed, the edit file
// kept though the configuration asks for its removal.
TEST(StoppedRun, ClearProcAndEditKeepTheRun)
{
    const char* const editors[] = {
        "cp \"$1\" edited-copy.txt\n",
        "sed 's/LET A = I: LET B = I \\* 2/LET A = I * 1000 + 7: LET B = 5/' \"$1\" > \"$1.new\" && "
        "mv \"$1.new\" \"$1\" && cp \"$1\" edited-copy.txt\n",
    };
    for (Way way : {Way::TYPED, Way::LINKED})
        for (const char* editor : editors) {
            bool changes = editor == editors[1];
            SCOPED_TRACE(wayName(way) + (changes ? ", the current line changed" : ", nothing changed"));
            TempDir dir;
            writeFile(dir.file("editor.sh"), std::string("#!/bin/sh\n") + editor);
            chmod(dir.file("editor.sh").c_str(), 0755);
            std::vector<std::string> lines = LOOP_PROGRAM + std::vector<std::string>{
                "BREAK 100:2", "RUN", "CLEAR PROC", "STATUS >cleared.txt", "EDIT", "STATUS >edited.txt",
                "LIST >listing.txt", "GO", "GO"};
            SessionResult r = runSession(way, dir, lines, "EDITOR " + dir.file("editor.sh") + " NOWAIT REMOVE\n");
            // Over the link the reload's refusal is the answer to EDIT, whose
            // procedure ran the changed line; typed, the log names the line.
            for (size_t i = 0; i < lines.size(); i++)
                EXPECT_EQ(r.errors[i], way == Way::LINKED && changes && lines[i] == "EDIT" ? 1150 : 0) << lines[i];
            EXPECT_EQ(r.log.find("Command error 1150: 00100 LET A = I * 1000 + 7") != std::string::npos, changes)
                << r.log;
            for (const char* status : {"cleared.txt", "edited.txt"})
                EXPECT_NE(readFile(dir.file(status)).find("Current Line=00100:02"), std::string::npos)
                    << status << "\n" << readFile(dir.file(status));
            std::string listing = readFile(dir.file("listing.txt"));
            EXPECT_NE(listing.find("LET A = I: LET B = I * 2"), std::string::npos) << listing;
            EXPECT_EQ(readFile(dir.file("log.txt")), LOOP_LOG);
            std::string editFile = dir.file("myspace-1.zvs");
            if (changes) {
                ASSERT_TRUE(fileExists(editFile));
                EXPECT_EQ(readFile(editFile), readFile(dir.file("edited-copy.txt")));
                EXPECT_NE(readFile(editFile).find("LET A = I * 1000 + 7"), std::string::npos);
            } else {
                EXPECT_FALSE(fileExists(editFile));
            }
        }
}

// CLEAR STATUS at a stop only takes the resident mark away, of every
// library or of the one named: the run keeps its place and goes on with GO,
// and the library, no longer resident, goes when the run ends. A library
// not loaded answers 2270 and leaves the run as it was.
TEST(StoppedRun, ClearStatusTakesTheResidentMarkAndKeepsTheRun)
{
    for (Way way : {Way::TYPED, Way::LINKED})
        for (const char* clear : {"CLEAR STATUS", "CLEAR STATUS LIBX"}) {
            SCOPED_TRACE(wayName(way) + ", " + clear);
            TempDir dir;
            std::vector<std::string> lines =
                std::vector<std::string>{"10 DEF FNONE(X) = X + 1", "SAVE LIBX", "CLEAR", "LOAD LIBX RESIDENT"} +
                LOOP_PROGRAM +
                std::vector<std::string>{"BREAK 100:2", "RUN",  "CLEAR STATUS NOLIB", clear, "STATUS >cleared.txt",
                                         "GO",          "GO",   "STATUS >ended.txt"};
            std::vector<int> errors = runSession(way, dir, lines).errors;
            ASSERT_EQ(errors.size(), lines.size());
            for (size_t i = 0; i < lines.size(); i++)
                EXPECT_EQ(errors[i], lines[i] == "CLEAR STATUS NOLIB" ? 2270 : 0) << lines[i];
            std::string cleared = readFile(dir.file("cleared.txt"));
            EXPECT_NE(cleared.find("Current Line=00100:02"), std::string::npos) << cleared;
            // The library's row names its file as the folder has it.
            size_t library = cleared.find("libx.zv");
            ASSERT_NE(library, std::string::npos) << cleared;
            std::string row = cleared.substr(library, cleared.find('\n', library) - library);
            EXPECT_NE(row.find("LIBRARY"), std::string::npos) << row;
            EXPECT_EQ(row.find("RESIDENT"), std::string::npos) << row;
            EXPECT_EQ(readFile(dir.file("log.txt")), LOOP_LOG);
            std::string ended = readFile(dir.file("ended.txt"));
            EXPECT_NE(ended.find("Release"), std::string::npos) << ended;
            EXPECT_EQ(ended.find("libx.zv"), std::string::npos) << ended;
        }
}

// A debugger that stops reading ends the link once a frame cannot be sent
// within the frame time-out; the log says so, and the run goes on to its
// end without the link.
TEST(StoppedRun, ALinkEndedByASendThatTimedOutIsLogged)
{
    TempDir dir;
    TestDebugger debugger;
    int port = debugger.listen();
    std::string input = "DEBUG CONNECT 127.0.0.1:" + std::to_string(port) + "\n"
                        "10 FOR I = 1 TO 100000\n"
                        "20 PRINT #250: RPT$(\"X\", 200)\n"
                        "30 NEXT I\n"
                        "RUN\n"
                        "SYSTEM 3\n";
    ProcessResult r;
    std::thread worker([&] { r = runZvcombined({}, dir.path(), input, 240); });
    ASSERT_TRUE(debugger.accept(WAIT_MS));
    // Nothing is read: the socket's buffers fill and the runtime's send waits.
    int small = 4096;
    setsockopt(debugger.socket(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    worker.join();
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.standardError.substr(0, 3000);
    EXPECT_NE(r.standardError.find("Debugger link ended: a frame of code 104 not sent within 5 seconds."),
              std::string::npos)
        << r.standardError.substr(0, 3000);
}

}  // namespace
