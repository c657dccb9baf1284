// What the log of a run without a person says about what failed and where:
// the real zvcombined reads its command lines from standard input (as a
// scripted run does) and logs at level 6 into a file; the test reads that
// file afterwards.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/testsupport.h"

namespace {

// The spool file a "Printing on ... failed" entry names, by its last part.
std::string spoolFileNamed(const std::string& log, const std::string& error)
{
    std::smatch m;
    const std::regex entry("Printing on PRN:/x failed with error " + error + ": the spool file (.*) is kept\\.\n");
    if (!std::regex_search(log, m, entry))
        return "";
    std::string name = m[1];
    size_t last = name.find_last_of("\\/");
    return last == std::string::npos ? name : name.substr(last + 1);
}

}  // namespace

// An immediate statement that fails is logged with its text; a run that
// stops on an error with the error, the program and the line:clause; a
// LOAD SOURCE that fails with the line of the source it refused; a spool
// command that cannot start, or is too long, at level 0 with the printer
// and the spool file it keeps.
TEST(FailureLog, SaysWhatFailedWhere)
{
    TempDir dir;
    writeFile(dir.file("zv.sys"), "LOGGING 6, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("bad.zvs"), "10 PRINT 1\n20 PRINT (1\n30 END\n");
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    // Each [SPOOLFILE] becomes the spool file's full path: nine of them are
    // too long for a spool command, in a CONFIG line that is not.
    std::string tooLong = "sh";
    for (int i = 0; i < 9; i++)
        tooLong += " [SPOOLFILE]";
    const std::string lines = "PRINT #7: 1\n"
                              "10 PRINT \"A\"\n"
                              "20 PRINT #7: 2\n"
                              "SAVE STOPS\n"
                              "RUN\n"
                              "CLEAR\n"
                              "LOAD BAD SOURCE\n"
                              "CONFIG SPOOLCMD -W /no/such/program [SPOOLFILE]\n"
                              "10 OPEN #1: \"NAME=PRN:/x\", DISPLAY, OUTPUT\n"
                              "20 PRINT #1: \"TEXT\"\n"
                              "30 CLOSE #1: IOERR 40\n"
                              "40 END\n"
                              "RUN\n"
                              "CONFIG SPOOLCMD " + tooLong + "\n"
                              "RUN\n"
                              "CLEAR\n"
                              "10 REM NEVER SAVED\n"
                              "20 PRINT #7: 3\n"
                              "RUN\n"
                              "SYSTEM 7\n";
    ProcessResult r = runProcess({zvcombinedPath(), "-" + dir.file("zv.sys")}, dir.path(), lines, 120,
                                 {"ZV_STDIN=1"});
    const std::string log = readFile(dir.file("zv.log"));
    ASSERT_EQ(r.exitCode, 7) << r.standardError << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("Command error 704: PRINT #7: 1\n"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("Command error 704: the run stopped in \\S*stops\\.zv at line 00020:01\n")))
        << log;
    // A program never saved is named as such, not by the runtime's release.
    EXPECT_TRUE(std::regex_search(log, std::regex("Command error 704: the run stopped in a program not saved at line 00020:01\n")))
        << log;
    EXPECT_EQ(log.find("Release "), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("LOAD SOURCE refused line 20 of \\S*bad\\.zvs with error \\d+: 20 PRINT \\(1\n")))
        << log;
    for (const char* error : {"4152", "9006"}) {
        const std::string spool = spoolFileNamed(log, error);
        ASSERT_NE(spool, "") << error << "\n" << log;
        EXPECT_TRUE(fileExists(dir.file(spool))) << spool;
    }
}

// A SORT or an INDEX that fails is logged with its text, as any command
// is: typed at the prompt, read from a procedure and run by EXECUTE.
TEST(FailureLog, AFailedSortOrIndexIsLoggedWithItsText)
{
    TempDir dir;
    writeFile(dir.file("zv.sys"), "LOGGING 6, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("text.txt"), "a line\r\n");
    writeFile(dir.file("in.srt"), "FILE TEXT.TXT,,,OUT.DAT\r\nMASK 1,1\r\n");
    writeFile(dir.file("fails.prc"), "PROCERR RETURN\nSORT NONE.SRT -N\nINDEX NONE.DAT NONE.IDX 1 4\n");
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    const std::string lines = "SORT MISSING.SRT -N\n"
                              "SORT IN.SRT -N\n"
                              "INDEX TEXT.TXT T.IDX 1 4\n"
                              "PROC FAILS.PRC\n"
                              "10 EXECUTE \"SORT GONE.SRT -N\" ERROR 20\n"
                              "20 EXECUTE \"INDEX GONE.DAT GONE.IDX 1 4\" ERROR 30\n"
                              "30 END\n"
                              "RUN\n"
                              "SYSTEM 7\n";
    ProcessResult r = runProcess({zvcombinedPath(), "-" + dir.file("zv.sys")}, dir.path(), lines, 120,
                                 {"ZV_STDIN=1"});
    const std::string log = readFile(dir.file("zv.log"));
    ASSERT_EQ(r.exitCode, 7) << r.standardError << log;
    for (const char* line : {"Command error 7853: SORT MISSING.SRT -N\n", "Command error 7810: SORT IN.SRT -N\n",
                             "Command error 7609: INDEX TEXT.TXT T.IDX 1 4\n",
                             "Command error 7853: SORT NONE.SRT -N\n",
                             "Command error 4152: INDEX NONE.DAT NONE.IDX 1 4\n",
                             "Command error 7853: SORT GONE.SRT -N\n",
                             "Command error 4152: INDEX GONE.DAT GONE.IDX 1 4\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(log.find("Command error 7853: \n"), std::string::npos) << log;
}
