// Printing end to end on the real zvcombined: the spool command with its
// placeholders, pass-through printing to the queues of a print scheduler of
// the test's own (each queue delivering to a loopback listener), the printer
// list, the printer dialog, and the screen print of Ctrl+P.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "support/privatecups.h"
#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Runs zvcombined with the configuration and the procedure in the folder,
// its print scheduler the given one (none: a socket where none listens) and
// its display the given one (none: the test command's).
ProcessResult runPrinting(const TempDir& dir, const std::string& config, const std::string& procedure,
                          const std::string& cupsServer, const std::string& display = "",
                          const std::atomic<bool>* stop = nullptr)
{
    writeFile(dir.file("zv.sys"), config);
    writeFile(dir.file("run.prc"), procedure);
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    std::vector<std::string> argv = {"/usr/bin/env",
                                     "CUPS_SERVER=" + (cupsServer.empty() ? dir.file("no-cups.sock") : cupsServer)};
    if (!display.empty())
        argv.push_back("DISPLAY=" + display);
    for (const std::string& word : {zvcombinedPath(), "-" + dir.file("zv.sys"), std::string("PROC"), std::string("run.prc")})
        argv.push_back(word);
    return runProcess(argv, dir.path(), "", 400, {}, stop);
}

// A script that records its arguments, one a line in brackets, into
// argsN.txt and copies its last argument (the spool file) to outN.prn, N
// counting the runs from 0.
const char* const RECORDER = "n=$(ls args*.txt 2>/dev/null | wc -l)\n"
                             "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; last=$a; done > args$n.txt\n"
                             "[ -f \"$last\" ] && cp \"$last\" out$n.prn\n"
                             "exit 0\n";

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(Printing, TheSpoolCommandGetsEveryPlaceholderAndTheTranslatedLines)
{
    TempDir dir;
    writeFile(dir.file("rec.sh"), RECORDER);
    mkdir(dir.file("spool").c_str(), 0700);
    std::string config = "LOGGING 10, " + dir.file("zv.log") + "\n"
                         "SPOOLCMD sh rec.sh [NAME=] [QUEUE] [PRINTER] [COPIES] [PROGRAM] [WSID] [SPOOLFILE]\n"
                         "SPOOLPATH C:\\spool\n"
                         "PRINTER LASER INIT, \"<I>\"\n"
                         "PRINTER LASER RESET, \"<R>\"\n"
                         "PRINTER LASER [BOLD], 1B45\n"
                         "PRINTER TYPE LASER SELECT PRN:/x\n";
    std::string procedure = "10 OPEN #1: \"NAME=PRN:/x, COPIES=3\", DISPLAY, OUTPUT\n"
                            "20 PRINT #1: \"A[BOLD]B\"\n"
                            "30 PRINT #1: \"PAGE\";CHR$(12)\n"
                            "40 PRINT #1: \"END\"\n"
                            "50 CLOSE #1:\n"
                            "60 OPEN #2: \"NAME=PRN:/x\", DISPLAY, OUTPUT\n"
                            "70 PRINT #2: \"DROPPED\"\n"
                            "80 CLOSE #2, DROP:\n"
                            "RUN\nSYSTEM 7\n";
    ProcessResult r = runPrinting(dir, config, procedure, "");
    ASSERT_EQ(r.exitCode, 7) << r.standardError;
    // One run of the command: DROP deleted the second unit's output.
    EXPECT_FALSE(fileExists(dir.file("args1.txt")));
    std::vector<std::string> args = splitLines(readFile(dir.file("args0.txt")));
    ASSERT_EQ(args.size(), 7u) << readFile(dir.file("args0.txt"));
    EXPECT_EQ(args[0], "[PRN:/x]");
    EXPECT_EQ(args[1], "[ ]");       // no queue between "PRN:" and "/"
    EXPECT_EQ(args[2], "[x]");
    EXPECT_EQ(args[3], "[3]");
    EXPECT_EQ(args[4], "[ ]");       // the program's name has no folder
    std::string wsid = args[5].substr(1, args[5].size() - 2);
    ASSERT_FALSE(wsid.empty());
    EXPECT_EQ(args[6], "[" + dir.file("spool") + "/qkspl" + wsid + ".0]");
    EXPECT_EQ(readFile(dir.file("out0.prn")), "<I>A\x1b" "EB\r\nPAGE\fEND\r\n<R>");
    // The command took the spool file over; the dropped one is gone.
    EXPECT_EQ(filesIn(dir.file("spool")), std::vector<std::string>{"qkspl" + wsid + ".0"});
    std::string log = readFile(dir.file("zv.log"));
    EXPECT_TRUE(contains(log, "Initial spoolcmd string sh rec.sh [NAME=]")) << log;
    // The values reach the command interpreter as its parameters, never in
    // the text it reads; the numbers stand in the text.
    EXPECT_TRUE(contains(log, "Final spoolcmd string sh rec.sh \"${1}\" \"${2}\" \"${3}\" 3 \"${4}\" " + wsid + " \"${5}\""))
        << log;
    EXPECT_TRUE(contains(log, "Spool command parameter $1: PRN:/x\n")) << log;
}

// A spool command that fails (ends with a non-zero exit status, or cannot
// be found by the shell) is logged with its exit status and the spool file
// it left unprinted; the CLOSE answers 0, as the command's run gives it, and
// the program goes on. One that works logs nothing of the kind.
TEST(Printing, AFailingSpoolCommandIsLoggedWithItsExitStatus)
{
    struct Case {
        const char* command;
        const char* logged;   // none: nothing is logged
    };
    const Case cases[] = {
        {"sh fail.sh [SPOOLFILE]", "The spool command for PRN:/x ended with exit status 3: the spool file "},
        {"no-such-spooler-here [SPOOLFILE]",
         "The spool command for PRN:/x ended with exit status 127 (the command was not found): the spool file "},
        {"sh rec.sh [SPOOLFILE]", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        writeFile(dir.file("fail.sh"), "exit 3\n");
        writeFile(dir.file("rec.sh"), RECORDER);
        const std::string procedure = "10 OPEN #1: \"NAME=PRN:/x\", DISPLAY, OUTPUT\n"
                                      "20 PRINT #1: \"LINE\"\n"
                                      "30 CLOSE #1:\n"
                                      "40 OPEN #2: \"NAME=after.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                      "RUN\nSYSTEM 7\n";
        ProcessResult r = runPrinting(dir, std::string("SPOOLCMD ") + c.command + "\n", procedure, "");
        ASSERT_EQ(r.exitCode, 7) << r.standardError;
        EXPECT_TRUE(fileExists(dir.file("after.txt"))) << r.standardError;
        if (c.logged) {
            EXPECT_TRUE(contains(r.standardError, c.logged)) << r.standardError;
            // The spool file is named as every other log line names it: by
            // its name in the language, "\" between folders.
            std::smatch m;
            ASSERT_TRUE(std::regex_search(r.standardError, m, std::regex("the spool file (\\S+) was not printed")))
                << r.standardError;
            const std::string name = m[1];
            EXPECT_EQ(name.find('/'), std::string::npos) << name;
            EXPECT_NE(name.find(":\\"), std::string::npos) << name;
            EXPECT_NE(name.find("qkspl"), std::string::npos) << name;
        } else
            EXPECT_FALSE(contains(r.standardError, "The spool command for")) << r.standardError;
    }
}

// Every form of the SPOOLPATH folder, with and without its final separator,
// a folder of the system or a name of the language, names the one spool
// file in that folder for the runtime and for the spool command.
TEST(Printing, EveryFormOfTheSpoolFolderNamesOneFile)
{
    for (const std::string& form : {std::string(":") + "SPOOL_DIR", std::string(":") + "SPOOL_DIR/",
                                    std::string("C:\\spool"), std::string("C:\\spool\\")}) {
        SCOPED_TRACE(form);
        TempDir dir;
        writeFile(dir.file("rec.sh"), RECORDER);
        mkdir(dir.file("spool").c_str(), 0700);
        std::string folder = form;
        if (size_t at = folder.find("SPOOL_DIR"); at != std::string::npos)
            folder.replace(at, 9, dir.file("spool"));
        const std::string config = "SPOOLCMD sh rec.sh [SPOOLFILE]\nSPOOLPATH " + folder + "\n";
        const std::string procedure = "10 OPEN #1: \"NAME=PRN:/x\", DISPLAY, OUTPUT\n"
                                      "20 PRINT #1: \"LINE\"\n"
                                      "30 CLOSE #1:\n"
                                      "RUN\nSYSTEM 7\n";
        ProcessResult r = runPrinting(dir, config, procedure, "");
        ASSERT_EQ(r.exitCode, 7) << r.standardError;
        std::vector<std::string> spooled = filesIn(dir.file("spool"));
        ASSERT_EQ(spooled.size(), 1u);
        EXPECT_EQ(readFile(dir.file("args0.txt")), "[" + dir.file("spool/" + spooled[0]) + "]\n");
        EXPECT_EQ(readFile(dir.file("out0.prn")), "LINE\r\n");
        for (const std::string& name : filesIn(dir.path()))
            EXPECT_EQ(name.find("qkspl"), std::string::npos) << "a spool file beside the folder: " << name;
    }
}

// A printer opened as an internal file closes as any printer does: its
// empty output is dropped and nothing stays behind; one opened as an
// external file spools the records written to it.
TEST(Printing, APrinterOpenedAsAnInternalOrExternalFileCloses)
{
    TempDir dir;
    writeFile(dir.file("rec.sh"), RECORDER);
    mkdir(dir.file("spool").c_str(), 0700);
    const std::string config = "SPOOLCMD sh rec.sh [SPOOLFILE]\nSPOOLPATH C:\\spool\n";
    const std::string procedure = "10 OPEN #9: \"NAME=out.txt, REPLACE\", DISPLAY, OUTPUT\n"
                                  "20 OPEN #1: \"NAME=PRN:/x\", INTERNAL, OUTPUT\n"
                                  "30 CLOSE #1: IOERR 60\n"
                                  "40 PRINT #9: \"CLOSED\"\n"
                                  "50 GOTO 70\n"
                                  "60 PRINT #9: ERR\n"
                                  "70 OPEN #2: \"NAME=PRN:/x, RECL=3\", EXTERNAL, OUTPUT\n"
                                  "80 WRITE #2, USING 90: \"XYZ\"\n"
                                  "90 FORM C 3\n"
                                  "100 CLOSE #2:\n"
                                  "110 CLOSE #9:\nRUN\nSYSTEM 7\n";
    ProcessResult r = runPrinting(dir, config, procedure, "");
    ASSERT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(splitLines(readFile(dir.file("out.txt"))), std::vector<std::string>{"CLOSED\r"});
    EXPECT_EQ(readFile(dir.file("out0.prn")), "XYZ");
    EXPECT_FALSE(fileExists(dir.file("args1.txt")));
    // Only the spool file the command took over is left.
    const std::vector<std::string> left = filesIn(dir.file("spool"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(splitLines(readFile(dir.file("args0.txt"))), std::vector<std::string>{"[" + dir.file("spool/" + left[0]) + "]"});
}

TEST(Printing, ValuesPutIntoTheSpoolCommandRunNothing)
{
    TempDir dir;
    writeFile(dir.file("rec.sh"), RECORDER);
    struct Case {
        const char* command;
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"sh rec.sh [NAME=] [SPOOLFILE]", "PRN:/x';touch pwned;'", {"[PRN:/x';touch pwned;']"}},
        {"sh rec.sh [PRINTER] [SPOOLFILE]", "PRN:/$(touch pwned)`touch pwned`", {"[$(touch pwned)`touch pwned`]"}},
        // Directly started: each value stays inside the word of its placeholder.
        {"-W sh rec.sh -P[PRINTER] [SPOOLFILE]", "PRN:/x;touch pwned", {"[-Px;touch pwned]"}},
    };
    for (const Case& c : cases) {
        for (const std::string& name : filesIn(dir.path()))
            if (name.rfind("args", 0) == 0 || name.rfind("out", 0) == 0)
                unlink(dir.file(name).c_str());
        std::string procedure = std::string("10 OPEN #1: \"NAME=") + c.name + "\", DISPLAY, OUTPUT\n"
                                "20 PRINT #1: \"TEXT\"\n30 CLOSE #1:\nRUN\nSYSTEM 7\n";
        ProcessResult r = runPrinting(dir, std::string("SPOOLCMD ") + c.command + "\n", procedure, "");
        ASSERT_EQ(r.exitCode, 7) << c.command << r.standardError;
        std::vector<std::string> args = splitLines(readFile(dir.file("args0.txt")));
        ASSERT_EQ(args.size(), 2u) << c.command;
        EXPECT_EQ(args[0], c.args[0]) << c.command;
        EXPECT_EQ(readFile(dir.file("out0.prn")), "TEXT\r\n") << c.command;
        EXPECT_FALSE(fileExists(dir.file("pwned"))) << c.command;
    }
}

TEST(Printing, PassThroughSendsTheProgramsBytesOncePerCopy)
{
    TempDir dir;
    PrivateCups cups;
    JobListener desk, hall;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    ASSERT_TRUE(cups.addQueue("hall", hall, "room 2"));
    std::string procedure = "10 OPEN #1: \"NAME=PRN:/hall, COPIES=2\", DISPLAY, OUTPUT\n"
                            "20 PRINT #1: \"RAW\";CHR$(27);\"(s3B\"\n"
                            "30 PRINT #9: FILE$(1)\n"
                            "40 CLOSE #1:\n"
                            "50 OPEN #2: \"NAME=DIRECT:/ROOM 1\", DISPLAY, OUTPUT\n"
                            "60 PRINT #2: \"DIRECT\"\n"
                            "70 CLOSE #2:\n"
                            "80 OPEN #3: \"NAME=PRN:/default\", DISPLAY, OUTPUT\n"
                            "90 PRINT #3: \"DEFAULT\"\n"
                            "100 CLOSE #3:\n"
                            "110 OPEN #4: \"NAME=PRN:/nosuch\", DISPLAY, OUTPUT IOERR 130\n"
                            "120 STOP\n"
                            "130 PRINT #9: ERR\n"
                            "140 DIM P$(1)*40\n"
                            "150 PRINT #9: PRINTER_LIST(MAT P$); P$(1); \"|\"; P$(2)\n"
                            "160 CLOSE #9:\n";
    std::string run = "5 OPEN #9: \"NAME=out.txt, REPLACE\", DISPLAY, OUTPUT\n" + procedure + "RUN\nSYSTEM 7\n";
    ProcessResult r = runPrinting(dir, "", run, cups.server());
    ASSERT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(hall.jobs(2), (std::vector<std::string>{"RAW\x1b(s3B\r\n", "RAW\x1b(s3B\r\n"}));
    EXPECT_EQ(desk.jobs(2), (std::vector<std::string>{"DIRECT\r\n", "DEFAULT\r\n"}));
    EXPECT_EQ(splitLines(readFile(dir.file("out.txt"))),
              (std::vector<std::string>{"PRN:/hall @room 2\r", " 4152\r", " 2 desk @room 1|hall @room 2\r"}));
    // Nothing stays behind in the folder.
    for (const std::string& name : filesIn(dir.path()))
        EXPECT_NE(name.rfind("qkspl", 0), 0u) << name;
}

TEST(Printing, WinUnitsChooseTheirPrinterAndOption31PrintsThemDirectly)
{
    TempDir dir;
    PrivateCups cups;
    JobListener desk;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    std::string program = "10 OPEN #9: \"NAME=out.txt, REPLACE\", DISPLAY, OUTPUT\n"
                          "20 OPEN #1: \"NAME=WIN:/ROOM\", DISPLAY, OUTPUT\n"
                          "30 PRINT #9: FILE$(1)\n"
                          "40 PRINT #1: \"WIN\"\n"
                          "50 CLOSE #1: IOERR 70\n"
                          "60 GOTO 80\n"
                          "70 PRINT #9: ERR\n"
                          "80 REM\n"
                          "110 CLOSE #9:\nRUN\nSYSTEM 7\n";
    const std::string withPreview = "85 OPEN #2: \"NAME=PREVIEW:/desk\", DISPLAY, OUTPUT IOERR 100\n"
                                    "90 STOP\n"
                                    "100 PRINT #9: ERR\n" + program;
    // The runtime lays the page out itself: the queue gets a PostScript
    // document with the program's text, and the spool file is gone.
    ProcessResult r = runPrinting(dir, "", program, cups.server());
    ASSERT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(splitLines(readFile(dir.file("out.txt"))), std::vector<std::string>{"WIN:/desk @room 1\r"});
    std::vector<std::string> jobs = desk.jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].rfind("%!PS", 0), 0u) << jobs[0].substr(0, 40);
    writeFile(dir.file("job.ps"), jobs[0]);
    ASSERT_EQ(runProcess({"/usr/bin/ps2pdf", "job.ps", "job.pdf"}, dir.path(), "", 60).exitCode, 0);
    ProcessResult text = runProcess({"/usr/bin/pdftotext", "-layout", "job.pdf", "-"}, dir.path(), "", 60);
    EXPECT_EQ(splitLines(text.standardOutput)[0], "WIN");
    for (const std::string& name : filesIn(dir.path()))
        EXPECT_NE(name.rfind("qkspl", 0), 0u) << name;
    // OPTION 31: WIN: prints by pass-through, and PREVIEW: is refused.
    r = runPrinting(dir, "OPTION 31\n", withPreview, cups.server());
    ASSERT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(splitLines(readFile(dir.file("out.txt"))),
              (std::vector<std::string>{"WIN:/desk @room 1\r", " 6270\r"}));
    EXPECT_EQ(desk.jobs(2)[1], "WIN\r\n");
}

TEST(Printing, WithoutASchedulerThereIsNoDefaultPrinter)
{
    TempDir dir;
    std::string run = "10 OPEN #9: \"NAME=out.txt, REPLACE\", DISPLAY, OUTPUT\n"
                      "20 OPEN #1: \"NAME=PRN:/10\", DISPLAY, OUTPUT IOERR 40\n"
                      "30 STOP\n"
                      "40 PRINT #9: ERR\n"
                      "50 DIM P$(1)*40\n"
                      "60 PRINT #9: PRINTER_LIST(MAT P$)\n"
                      "70 CLOSE #9:\nRUN\nSYSTEM 7\n";
    ProcessResult r = runPrinting(dir, "", run, "");
    ASSERT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(splitLines(readFile(dir.file("out.txt"))), (std::vector<std::string>{" 2198\r", " 0\r"}));
}

TEST(Printing, ACancelledPrinterSelectionPrintsNothing)
{
    TempDir dir;
    PrivateCups cups;
    JobListener desk;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    std::string run = "10 OPEN #9: \"NAME=out.txt, REPLACE\", DISPLAY, OUTPUT\n"
                      "20 OPEN #1: \"NAME=PRN:/select\", DISPLAY, OUTPUT\n"
                      "30 PRINT #9: FILE$(1); FILE(1)\n"
                      "40 PRINT #1: \"NOT PRINTED\"\n"
                      "50 CLOSE #1:\n"
                      "60 CLOSE #9:\nRUN\nSYSTEM 7\n";
    // A dialog that never takes the key ends the run at once, not at its time limit.
    testing::AssertionResult answered = testing::AssertionSuccess();
    std::atomic<bool> givenUp{false};
    std::thread answer([&] {
        answered = display.press("Select Printer", "Escape", dir.path(), true);
        givenUp = !answered;
    });
    ProcessResult r = runPrinting(dir, "", run, cups.server(), display.name, &givenUp);
    answer.join();
    ASSERT_TRUE(answered) << r.standardError;
    ASSERT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(splitLines(readFile(dir.file("out.txt"))), std::vector<std::string>{"CANCELED 30\r"});
    EXPECT_TRUE(desk.jobs(1, 2).empty());
}

namespace {

// A run with the configuration's lines that prints "VISIBLE TEXT" and
// waits for input, Ctrl+P typed in its window, then a line to end it: the
// jobs the queue "desk" (the default printer) received, and the exit code.
std::vector<std::string> ctrlPJobs(const std::string& config, int* exitCode)
{
    TempDir dir;
    PrivateCups cups;
    JobListener desk;
    if (!cups.addQueue("desk", desk, "room 1", true))
        return {};
    writeFile(dir.file("zv.sys"), config + "LOGGING 10, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("run.prc"), "10 PRINT NEWPAGE\n20 PRINT \"VISIBLE TEXT\"\n30 INPUT #0: A$\nRUN\nSYSTEM 7\n");
    // Once start-up has finished and the run's window has the focus, Ctrl+P
    // while the program waits for input, and a line to end it.
    const std::string script =
        "\"$ZV\" -zv.sys PROC run.prc &\npid=$!\n"
        "for i in $(seq 1 600); do grep -q 'Startup processing has finished' zv.log 2>/dev/null && break; sleep 0.1; done\n" +
        focusedWindowWait("^Zolvane!$") +
        "sleep 1\nxdotool key ctrl+p\nsleep 2\nxdotool type --delay 20 ok\nxdotool key Return\nwait $pid\n";
    std::vector<std::string> jobs;
    PrivateDisplay display;
    if (display.name.empty())
        return jobs;
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    ProcessResult r = runProcess({"/usr/bin/env", "DISPLAY=" + display.name, "CUPS_SERVER=" + cups.server(),
                                  "ZV=" + zvcombinedPath(), "/bin/sh", "-c", script},
                                 dir.path(), "", 300);
    *exitCode = r.exitCode;
    jobs = desk.jobs(1, 5);
    return jobs;
}

}  // namespace

TEST(Printing, CtrlPPrintsTheScreensText)
{
    // OPTION 34: Ctrl+P prints on the default printer without asking.
    int exitCode = -1;
    std::vector<std::string> jobs = ctrlPJobs("OPTION 34\n", &exitCode);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(exitCode, 7);
    // Each row as its characters, CR LF, and the close's carriage return;
    // the status row last. No NUL reaches the printer.
    EXPECT_EQ(jobs[0].find('\0'), std::string::npos);
    std::vector<std::string> rows;
    for (size_t at = 0; at < jobs[0].size();) {
        size_t end = jobs[0].find("\r\n\r", at);
        ASSERT_NE(end, std::string::npos) << jobs[0];
        rows.push_back(jobs[0].substr(at, end - at));
        at = end + 3;
    }
    ASSERT_GE(rows.size(), 3u) << jobs[0];
    for (const std::string& row : rows)
        EXPECT_EQ(row.size(), rows[0].size()) << row;
    bool shown = false;
    for (const std::string& row : rows)
        shown = shown || row.rfind("VISIBLE TEXT", 0) == 0;
    EXPECT_TRUE(shown) << jobs[0];
    EXPECT_EQ(rows.back().substr(0, 5), "INPUT");
}

TEST(Printing, AnUnsupportedEscapeFailsTheCloseUnlessOption32)
{
    TempDir dir;
    PrivateCups cups;
    JobListener desk;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    const std::string program = "10 OPEN #9: \"NAME=out.txt, REPLACE\", DISPLAY, OUTPUT\n"
                                "20 OPEN #1: \"NAME=WIN:/desk\", DISPLAY, OUTPUT\n"
                                "30 PRINT #1: \"SHOWN\";CHR$(27);\"*c100A\"\n"
                                "40 CLOSE #1: IOERR 60\n"
                                "50 PRINT #9: \"PRINTED\"\n"
                                "55 GOTO 70\n"
                                "60 PRINT #9: ERR\n"
                                "70 CLOSE #9:\nRUN\nSYSTEM 7\n";
    ProcessResult r = runPrinting(dir, "", program, cups.server());
    ASSERT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(splitLines(readFile(dir.file("out.txt"))), std::vector<std::string>{" 6245\r"});
    EXPECT_TRUE(desk.jobs(1, 2).empty());
    r = runPrinting(dir, "OPTION 32\nLOGGING 8, " + dir.file("zv.log") + "\n", program, cups.server());
    ASSERT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(splitLines(readFile(dir.file("out.txt"))), std::vector<std::string>{"PRINTED\r"});
    std::vector<std::string> jobs = desk.jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    writeFile(dir.file("job.ps"), jobs[0]);
    ASSERT_EQ(runProcess({"/usr/bin/ps2pdf", "job.ps", "job.pdf"}, dir.path(), "", 60).exitCode, 0);
    ProcessResult text = runProcess({"/usr/bin/pdftotext", "-layout", "job.pdf", "-"}, dir.path(), "", 60);
    EXPECT_EQ(splitLines(text.standardOutput)[0], "SHOWN");
    // Logged once, though the page is laid out more than once.
    std::string log = readFile(dir.file("zv.log"));
    const std::string line = "Escape sequence not supported: \\E*c100A";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
}

TEST(Printing, CtrlPUnderPrintScreenGuiPrintsAPictureOfTheWindow)
{
    // No printer named: "win:/10", the default printer under OPTION 34.
    int exitCode = -1;
    std::vector<std::string> jobs = ctrlPJobs("OPTION 34\nPRINTSCREEN GUI\n", &exitCode);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(exitCode, 7);
    // One page of PostScript holding one picture and no text.
    ASSERT_EQ(jobs[0].rfind("%!PS", 0), 0u) << jobs[0].substr(0, 40);
    TempDir dir;
    writeFile(dir.file("job.ps"), jobs[0]);
    ASSERT_EQ(runProcess({"/usr/bin/ps2pdf", "job.ps", "job.pdf"}, dir.path(), "", 60).exitCode, 0);
    const std::string info = runProcess({"/usr/bin/pdfinfo", "job.pdf"}, dir.path(), "", 60).standardOutput;
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(atoi(info.c_str() + pages + 6), 1) << info;
    const std::vector<std::string> images =
        splitLines(runProcess({"/usr/bin/pdfimages", "-list", "job.pdf"}, dir.path(), "", 60).standardOutput);
    ASSERT_EQ(images.size(), 3u);
    // "page num type width height ...": the window's size in pixels.
    int page = 0, number = 0, width = 0, height = 0;
    char type[16] = {};
    ASSERT_EQ(sscanf(images[2].c_str(), "%d %d %15s %d %d", &page, &number, type, &width, &height), 5) << images[2];
    EXPECT_GE(width, 300);
    EXPECT_GE(height, 200);
    const std::string text = runProcess({"/usr/bin/pdftotext", "job.pdf", "-"}, dir.path(), "", 60).standardOutput;
    EXPECT_EQ(text.find_first_not_of(" \n\f"), std::string::npos) << text;
}

namespace {

// What a grab of the print preview shows: the page's top (rows of more
// than 100 pixels of pure white), the first row of the page's text
// below it (ten dark pixels within the page) and the rows above the page
// (the control bar with the page box).
struct PreviewLook {
    int pageTop = -1;
    int textOffset = -1;
    std::vector<uint32_t> bar;
    std::vector<uint8_t> all;
};

// The lines of a preview's program that hold the preview back until the
// keys' first lines let it go (go.txt): till then the program's window is
// the one that has the focus.
std::string previewGate(int lineNumber)
{
    return std::to_string(lineNumber) + " LET W = SLEEP(0.05)\n" + std::to_string(lineNumber + 1) +
           " IF EXISTS(\"go.txt\") = 0 THEN GOTO " + std::to_string(lineNumber) + "\n";
}

// The keys' first lines: the program's window has the focus ($w) while the
// program waits at its gate; they let it go on, then wait until the preview
// that took the focus over and hid that window is the one window shown and
// has the focus, and call it $w.
const std::string PREVIEW_FOCUS_WAIT =
    "m=$w\n"
    ": > go.txt\n"
    "for i in $(seq 1 300); do f=$(xdotool getwindowfocus 2>/dev/null); "
    "v=$(xdotool search --onlyvisible --pid $pid --name '^Zolvane!$' 2>/dev/null); "
    "[ \"$v\" = \"$f\" ] && [ \"$f\" != \"$m\" ] && break; sleep 0.1; done\n"
    "w=$f\n";

// A program that shows a page of one line in the preview of the queue
// desk, and ends with 7 once the preview is closed.
std::string onePagePreview()
{
    return "10 OPEN #1: \"NAME=PREVIEW:/desk\", DISPLAY, OUTPUT\n"
           "20 PRINT #1: \"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\"\n" +
           readyLine(30) + previewGate(34) +
           "40 CLOSE #1:\n"
           "RUN\nSYSTEM 7\n";
}

PreviewLook lookAtPreview(const WindowShot& shot)
{
    PreviewLook look;
    look.all = shot.rgb;
    // The page is the first block of such rows fifty rows high: the white
    // boxes of the control bar are lower.
    std::vector<int> counts(static_cast<size_t>(shot.height)), lefts(counts), rights(counts);
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            if (shot.pixel(x, y) == 0xFFFFFF) {
                lefts[y] = counts[y]++ == 0 ? x : lefts[y];
                rights[y] = x;
            }
    for (int y = 0; y + 50 < shot.height && look.pageTop < 0; y++) {
        bool block = true;
        for (int below = 0; below < 50 && block; below++)
            block = counts[static_cast<size_t>(y + below)] > 100;
        if (block)
            look.pageTop = y;
    }
    if (look.pageTop < 0)
        return look;
    for (int y = 0; y < look.pageTop; y++)
        for (int x = 0; x < shot.width; x++)
            look.bar.push_back(shot.pixel(x, y));
    const int left = lefts[static_cast<size_t>(look.pageTop)], right = rights[static_cast<size_t>(look.pageTop)];
    for (int y = look.pageTop + 1; y < shot.height && look.textOffset < 0; y++) {
        int dark = 0;
        for (int x = left; x <= right; x++) {
            const uint32_t p = shot.pixel(x, y);
            dark += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
        }
        if (dark >= 10)
            look.textOffset = y - look.pageTop;
    }
    return look;
}

}  // namespace

// The print preview takes the keys typed to it at once, with no click: a
// job of four pages, each with its line of text lower than the page
// before; Ctrl+Page Down turns to page 2 and then 3 (the text lies lower on
// the page, and the page box changes from 2 to 3 while the page buttons stay
// as they are), Page Down scrolls or turns the page, Escape closes it.
TEST(Printing, ThePreviewTurnsPagesWithTheFirstKeysTyped)
{
    TempDir dir;
    PrivateCups cups;
    JobListener desk;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    const std::string program = "10 OPEN #1: \"NAME=PREVIEW:/desk\", DISPLAY, OUTPUT\n"
                                "20 FOR P = 1 TO 4\n"
                                "30 FOR L = 1 TO (P - 1) * 6 : PRINT #1: \"\" : NEXT L\n"
                                "40 PRINT #1: \"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\"\n"
                                "50 IF P < 4 THEN PRINT #1: NEWPAGE\n"
                                "60 NEXT P\n" +
                                readyLine(70) + previewGate(74) +
                                "80 CLOSE #1:\n"
                                "90 OPEN #3: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #3: \"closed\" : CLOSE #3:\n"
                                "RUN\nSYSTEM 7\n";
    // The program's window had the focus before the preview took it over
    // and hid it: the keys are for the preview, once it is the one window
    // shown and has the focus.
    const std::string keys =
        PREVIEW_FOCUS_WAIT +
        "look first\n/usr/bin/import -window root shot.png\n"
        "k ctrl+Page_Down\nlook second\n"
        "k ctrl+Page_Down\nlook third\n"
        "k Page_Down\nlook down\n"
        "k Escape\n";
    std::vector<PreviewLook> looks;
    std::string seen;
    // A look counts once two grabs in a row agree on the page and its text:
    // a grab taken while the preview paints can show the page without its
    // text yet.
    PreviewLook last;
    std::string lastName;
    auto look = [&looks, &seen, &last, &lastName](const std::string& name, const WindowShot& shot) -> std::string {
        PreviewLook now = lookAtPreview(shot);
        seen += name + ":" + std::to_string(now.pageTop) + ":" + std::to_string(now.textOffset) + " ";
        const bool settled = name == lastName && now.pageTop == last.pageTop && now.textOffset == last.textOffset;
        last = now;
        lastName = name;
        if (!settled)
            return "";
        if (now.textOffset < 0 && name != "down")
            return "";
        // A page turned shows its text lower; Page Down changes the picture.
        if (name != "first" && name != "down" && !looks.empty() && now.textOffset == looks.back().textOffset)
            return "";
        if (name == "down" && !looks.empty() && now.all == looks.back().all)
            return "";
        looks.push_back(now);
        return "1 1";
    };
    setenv("CUPS_SERVER", cups.server().c_str(), 1);
    const int code = runProgramTyped(dir, "", program, keys, "^Zolvane!$", look);
    unsetenv("CUPS_SERVER");
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "", "closed\r\n");
    EXPECT_EQ(looks.size(), 4u) << seen.substr(0, 2000);
    if (looks.size() == 4) {
        EXPECT_LT(looks[0].textOffset, looks[1].textOffset);
        EXPECT_LT(looks[1].textOffset, looks[2].textOffset);
        EXPECT_EQ(looks[1].pageTop, looks[2].pageTop);
        EXPECT_NE(looks[1].bar, looks[2].bar) << "the page box shows the same page";
    }
    keepShotOnFailure(dir, std::string("Printing.ThePreviewTurnsPagesWithTheFirstKeysTyped") +
                               (underWindowManager() ? ".WindowManager" : ""));
}

namespace {

// The white boxes of the preview's control bar (the text boxes), left to
// right: white runs of columns at least ten pixels wide whose first columns
// stay white for at least ten rows (the buttons' light edges are a pixel
// high).
struct BarBox {
    int x0, x1, y0, y1;
};

std::vector<BarBox> barBoxes(const WindowShot& shot, int pageTop)
{
    const auto white = [&shot](int x, int y) { return shot.pixel(x, y) == 0xFFFFFF; };
    std::vector<BarBox> boxes;
    for (int y = 0; y < pageTop; y++) {
        for (int x = 0; x < shot.width;) {
            if (!white(x, y)) {
                x++;
                continue;
            }
            int end = x;
            while (end + 1 < shot.width && white(end + 1, y))
                end++;
            BarBox box{x, end, y, y};
            while (box.y1 + 1 < pageTop && white(x + 1, box.y1 + 1))
                box.y1++;
            const bool known = std::any_of(boxes.begin(), boxes.end(), [&box](const BarBox& other) {
                return box.x0 <= other.x1 && other.x0 <= box.x1;
            });
            if (end - x >= 9 && box.y1 - box.y0 >= 9 && !known)
                boxes.push_back(box);
            x = end + 1;
        }
    }
    std::sort(boxes.begin(), boxes.end(), [](const BarBox& a, const BarBox& b) { return a.x0 < b.x0; });
    return boxes;
}

}  // namespace

// The preview's zoom box shows the whole zoom the page is shown at: "150%"
// at first, four glyphs inside the box's white ground, none cut at its
// right edge. The second white box of the bar (after the page box) is the
// zoom box's entry.
TEST(Printing, ThePreviewZoomBoxShowsTheWholeZoom)
{
    TempDir dir;
    PrivateCups cups;
    JobListener desk;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    const std::string program = onePagePreview();
    const std::string keys =
        PREVIEW_FOCUS_WAIT +
        "look zoom\n/usr/bin/import -window root shot.png\n"
        "k Escape\n";
    bool looked = false;
    WindowShot kept;
    auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
        const PreviewLook now = lookAtPreview(shot);
        if (now.textOffset < 0)
            return "";
        looked = true;
        kept = shot;
        return "1 1";
    };
    setenv("CUPS_SERVER", cups.server().c_str(), 1);
    const int code = runProgramTyped(dir, "", program, keys, "^Zolvane!$", look);
    unsetenv("CUPS_SERVER");
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    const std::vector<BarBox> boxes = looked ? barBoxes(kept, lookAtPreview(kept).pageTop) : std::vector<BarBox>();
    EXPECT_TRUE(looked) << "the preview does not show";
    EXPECT_TRUE(!looked || boxes.size() >= 2) << "the zoom box does not show";
    if (boxes.size() >= 2) {
        const BarBox& zoom = boxes[1];
        // Columns of dark ink inside the box's white ground.
        std::vector<std::pair<int, int>> glyphs;
        for (int x = zoom.x0; x <= zoom.x1; x++) {
            bool ink = false;
            for (int y = zoom.y0; y <= zoom.y1 && !ink; y++) {
                const uint32_t p = kept.pixel(x, y);
                ink = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x90;
            }
            if (!ink)
                continue;
            if (!glyphs.empty() && glyphs.back().second == x - 1)
                glyphs.back().second = x;
            else
                glyphs.emplace_back(x, x);
        }
        EXPECT_EQ(glyphs.size(), 4u) << "the zoom box from " << zoom.x0 << " to " << zoom.x1;
        if (!glyphs.empty()) {
            EXPECT_LT(glyphs.back().second, zoom.x1 - 1) << "the last glyph is cut at the box's edge";
        }
    }
    keepShotOnFailure(dir, std::string("Printing.ThePreviewZoomBoxShowsTheWholeZoom") +
                               (underWindowManager() ? ".WindowManager" : ""));
}

namespace {

// Whether the last control of the preview's tool bar, Find, lies whole
// inside the grabbed window: the lowest line of dark text in the bar (the
// rows of the bar's ground at the window's left edge) ends with the word
// Find, and right of it and below it the button's face meets its border
// inside the window and inside the bar. Empty when it does, else what is
// wrong.
std::string findButtonInside(const WindowShot& shot)
{
    const auto sum = [&shot](int x, int y) {
        const uint32_t p = shot.pixel(x, y);
        return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
    };
    const uint32_t ground = shot.pixel(0, 0);
    int barBottom = 0;
    while (barBottom < shot.height && shot.pixel(0, barBottom) == ground)
        barBottom++;
    int inkBottom = -1;
    for (int y = 0; y < barBottom; y++)
        for (int x = 0; x < shot.width; x++)
            if (sum(x, y) < 3 * 0x60)
                inkBottom = y;
    if (inkBottom < 0)
        return "no text in the bar (" + std::to_string(barBottom) + " rows)";
    int inkRight = -1, inkTop = inkBottom;
    for (int y = std::max(0, inkBottom - 12); y <= inkBottom; y++)
        for (int x = 0; x < shot.width; x++)
            if (sum(x, y) < 3 * 0x60) {
                inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y);
            }
    const int middle = (inkTop + inkBottom) / 2, faceX = inkRight + 3;
    if (faceX >= shot.width)
        return "the button's text reaches the window's right edge";
    const int face = sum(faceX, middle);
    int right = faceX;
    while (right < shot.width && sum(right, middle) > face - 30)
        right++;
    int bottom = middle;
    while (bottom < barBottom && sum(faceX, bottom) > sum(faceX, bottom - 1) - 30)
        bottom++;
    const std::string where = "text ending at " + std::to_string(inkRight) + "," + std::to_string(middle) + ", border at " +
                              std::to_string(right) + "," + std::to_string(bottom) + ", window " +
                              std::to_string(shot.width) + "x" + std::to_string(shot.height) + ", bar " +
                              std::to_string(barBottom) + " rows";
    if (right >= shot.width - 1)
        return "the button reaches the window's right edge: " + where;
    if (bottom >= barBottom - 1)
        return "the button reaches the bar's bottom: " + where;
    return "";
}

}  // namespace

// The preview's tool bar fits its window at every size the user gives it:
// at its first size, at the display's size, at 1063 x 812, shrunk step by step to 200 x 150
// (the window keeps the least size it allows) and grown again, its last
// control, Find, lies whole inside the window, and the toolkit writes no
// warning to standard error meanwhile. Under a window manager the maximised
// preview is restored first, as its title bar's button does.
TEST(Printing, ThePreviewToolBarFitsItsWindowAtEverySize)
{
    TempDir dir;
    PrivateCups cups;
    JobListener desk;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    const std::string program = onePagePreview();
    // The display's size is the maximised preview's under a window manager;
    // grown again, the window and its frame stay inside the display (a
    // window partly off the display cannot be grabbed).
    std::vector<std::string> sizes = {"1063 812", "900 700", "700 500", "500 400", "300 250",
                                      "200 150",  "500 400", "900 700", "1250 950"};
    if (!underWindowManager())
        sizes.insert(sizes.begin(), "1280 1024");
    // Each size is looked at once the window has changed its size (a step
    // to a size below the least one the window allows may leave it as it
    // was: the wait for the change then ends after five seconds).
    std::string keys =
        PREVIEW_FOCUS_WAIT +
        "size() { xdotool getwindowgeometry $w | sed -n 's/.*Geometry: //p'; }\n"
        "resize() {\n"
        "    was=$(size); xdotool windowsize $w $1 $2\n"
        "    for i in $(seq 1 50); do [ \"$(size)\" != \"$was\" ] && break; sleep 0.1; done\n"
        "}\n"
        "look first\n";
    if (underWindowManager())
        keys += "wmctrl -ir $w -b remove,maximized_vert,maximized_horz\n"
                "for i in $(seq 1 100); do xprop -id $w _NET_WM_STATE | grep -q MAXIMIZED || break; sleep 0.1; done\n";
    for (size_t step = 0; step < sizes.size(); step++)
        keys += "resize " + sizes[step] + "\nlook " + std::to_string(step) + "\n";
    keys += "/usr/bin/import -window root shot.png\nk Escape\n";
    // A look counts once two grabs in a row agree: a grab taken while the
    // bar is laid out again can show it half drawn.
    std::map<std::string, std::string> verdicts;
    std::map<std::string, std::vector<uint8_t>> lastGrab;
    int narrowest = 100000;
    auto look = [&verdicts, &lastGrab, &narrowest](const std::string& name, const WindowShot& shot) -> std::string {
        if (!sameAsLastGrab(lastGrab[name], shot.rgb))
            return "";
        verdicts[name] = findButtonInside(shot);
        narrowest = std::min(narrowest, shot.width);
        return "1 1";
    };
    setenv("CUPS_SERVER", cups.server().c_str(), 1);
    const int code = runProgramTyped(dir, "", program, keys, "^Zolvane!$", look);
    unsetenv("CUPS_SERVER");
    const std::string out = readFile(dir.file("out.txt"));
    EXPECT_EQ(code, 7) << out;
    EXPECT_EQ(out.find("-CRITICAL **"), std::string::npos) << out;
    EXPECT_EQ(out.find("-WARNING **"), std::string::npos) << out;
    EXPECT_EQ(verdicts.size(), sizes.size() + 1) << "not every size was looked at";
    // The bar wraps rather than holding the window as wide as one row of it.
    EXPECT_LT(narrowest, 500) << "the window is not made narrower";
    for (const auto& [name, verdict] : verdicts)
        EXPECT_EQ(verdict, "") << "at " << (name == "first" ? "the first size" : sizes[std::stoul(name)]);
    keepShotOnFailure(dir, std::string("Printing.ThePreviewToolBarFitsItsWindowAtEverySize") +
                               (underWindowManager() ? ".WindowManager" : ""));
}

// Printer names that a program gives, holding what a command interpreter
// reads as code, reach the spool command as text wherever SPOOLCMD places
// their placeholder: outside quotes, inside double or single quotes, or
// started directly with "-W". A line placing a placeholder where its value
// could not be passed as text is refused at start-up.
TEST(Printing, NoPrinterNameReachesTheCommandInterpreterAsCode)
{
    TempDir dir;
    writeFile(dir.file("rec.sh"), "n=$(ls args*.txt 2>/dev/null | wc -l)\n"
                                  "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args$n.txt\n");
    const std::vector<std::string> values = {"$(touch I1)", "`touch I2`", ";touch I3", "|touch I4", "&touch I5",
                                             ">I6", "\ntouch I7", "';touch I8;'", "\";touch I9;\""};
    const std::string config = "LOGGING 0, " + dir.file("zv.log") + "\n"
                               "SPOOLCMD sh rec.sh `echo [PRINTER]`\n";
    const char* const forms[] = {
        "sh rec.sh b:[NAME=] \"d:[NAME=]\" 's:[NAME=]'",
        "sh rec.sh b:[QUEUE] \"d:[QUEUE]\" 's:[QUEUE]'",
        "sh rec.sh b:[PRINTER] \"d:[PRINTER]\" 's:[PRINTER]'",
        "-W sh rec.sh b:[NAME=] \"d:[QUEUE]\" s:[PRINTER]",
    };
    std::string procedure = "10 DIM V$(9)*16\n"
                            "20 V$(1)=\"$(touch I1)\" : V$(2)=\"`touch I2`\" : V$(3)=\";touch I3\"\n"
                            "30 V$(4)=\"|touch I4\" : V$(5)=\"&touch I5\" : V$(6)=\">I6\"\n"
                            "40 V$(7)=CHR$(10)&\"touch I7\" : V$(8)=\"';touch I8;'\"\n"
                            "50 V$(9)=CHR$(34)&\";touch I9;\"&CHR$(34)\n"
                            "60 FOR I=1 TO 9\n"
                            "70 OPEN #1: \"NAME=PRN:\"&V$(I)&\"/\"&V$(I), DISPLAY, OUTPUT\n"
                            "80 PRINT #1: \"X\"\n"
                            "90 CLOSE #1:\n"
                            "100 NEXT I\n";
    for (const char* form : forms)
        procedure += std::string("CONFIG SPOOLCMD ") + form + "\nRUN\n";
    procedure += "SYSTEM 7\n";
    ProcessResult r = runPrinting(dir, config, procedure, "");
    ASSERT_EQ(r.exitCode, 7) << r.standardError;
    for (int i = 1; i <= 9; i++)
        EXPECT_FALSE(fileExists(dir.file("I" + std::to_string(i)))) << "I" << i;
    for (size_t f = 0; f < 4; f++) {
        for (size_t v = 0; v < values.size(); v++) {
            const std::string& value = values[v];
            const std::string name = "PRN:" + value + "/" + value;
            const std::string expected = f == 0   ? "[b:" + name + "]\n[d:" + name + "]\n[s:" + name + "]\n"
                                         : f < 3  ? "[b:" + value + "]\n[d:" + value + "]\n[s:" + value + "]\n"
                                                  : "[b:" + name + "]\n[d:" + value + "]\n[s:" + value + "]\n";
            const std::string args = dir.file("args" + std::to_string(f * values.size() + v) + ".txt");
            EXPECT_EQ(readFile(args), expected) << forms[f] << " with " << value;
        }
    }
    const std::string log = readFile(dir.file("zv.log"));
    EXPECT_TRUE(contains(log, "\nSPOOLCMD sh rec.sh `echo [PRINTER]`\n")) << log;
}
