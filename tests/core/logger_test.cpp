// The log: entry format, level rules, the log file and standard error.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/logger.h"
#include "support/testsupport.h"

namespace {

// Checks how log entries are laid out, which levels are written, and whether an entry goes to the
// log file, to standard error or into the held start-up trail. Level and log file are global to
// the process, so tests that change them begin with a guard that closes the file and restores the
// level at the end. Most of them capture standard error and search the text for whole lines, since
// the timestamps vary.
struct LevelGuard {
    int saved = getLogLevel();
    ~LevelGuard()
    {
        // The file is closed first so that the entry about the restored level does not land in it.
        // The guard is declared before the test's own capture and so outlives it, which is why it
        // needs a capture here.
        closeLogFile();
        CaptureStderr quiet;
        setLogLevel(saved);
    }
};

}  // namespace

TEST(LogFormat, TimestampLine)
{
    struct tm when = {};
    // In struct tm years count from 1900 and months from 0, so month 6 is printed as 07.
    when.tm_year = 2024 - 1900;
    when.tm_mon = 6;
    when.tm_mday = 4;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    char entry[LOG_ENTRY_SIZE];
    size_t n = formatLogEntry(entry, sizeof(entry), when, "hello");
    EXPECT_EQ(std::string(entry, n), "07/04/2024 09:05:07 \nhello\n");
}

TEST(LogFormat, LongTextIsCutAtTheBuffer)
{
    struct tm when = {};
    when.tm_year = 100;
    when.tm_mday = 1;
    std::string longText(5000, 'x');
    // The 16 spare bytes hold a marker, so a write past the size passed in would show.
    char entry[LOG_ENTRY_SIZE + 16];
    memset(entry, '#', sizeof(entry));
    size_t n = formatLogEntry(entry, LOG_ENTRY_SIZE, when, longText.c_str());
    // One byte is kept for the terminator, and the cut falls on the text rather than on the
    // closing newline, so the next entry still starts on its own line.
    EXPECT_EQ(n, static_cast<size_t>(LOG_ENTRY_SIZE - 1));
    EXPECT_EQ(entry[n - 1], '\n');
    EXPECT_EQ(entry[LOG_ENTRY_SIZE], '#');   // nothing written past the buffer
}

TEST(LogLevels, WhatIsWritten)
{
    LevelGuard guard;
    CaptureStderr err;
    // An entry is written when its level is not above the one set: at 6, levels 0 and 6 pass and 8
    // is dropped.
    setLogLevel(6);
    logMessage(8, "detail %d", 1);
    logMessage(0, "error %d", 2);
    logMessage(6, "notice");
    setLogLevel(6);   // unchanged: writes nothing
    std::string text = err.text();
    EXPECT_NE(text.find("Log level set to 6."), std::string::npos);
    EXPECT_EQ(text.find("detail 1"), std::string::npos);
    EXPECT_NE(text.find("\nerror 2\n"), std::string::npos);
    EXPECT_NE(text.find("\nnotice\n"), std::string::npos);
    size_t first = text.find("Log level set to 6.");
    EXPECT_EQ(text.find("Log level set to 6.", first + 1), std::string::npos);
}

TEST(LogLevels, LevelText)
{
    LevelGuard guard;
    CaptureStderr err;
    // The prefix chooses the base, as in C: 0x9 is hexadecimal 9 and 010 is octal 8. The level
    // reads back in decimal.
    setLogLevelText("0x9");
    EXPECT_EQ(getLogLevel(), 9);
    EXPECT_STREQ(getLogLevelText(), "9");
    setLogLevelText("010");
    EXPECT_EQ(getLogLevel(), 8);
    setLogLevelText("many");   // no number: the level stays
    EXPECT_EQ(getLogLevel(), 8);
}

TEST(LogFile, SetSameNameAndClose)
{
    LevelGuard guard;
    TempDir dir;
    std::string name = dir.file("zv.log");
    writeFile(name, "earlier\n");
    CaptureStderr err;
    setLogLevel(10);
    ASSERT_EQ(setLogFile(name.c_str()), 0);
    EXPECT_TRUE(isLogFileOpen());
    EXPECT_STREQ(getLogFileName(), name.c_str());
    ASSERT_EQ(setLogFile(name.c_str()), 0);   // same file: nothing changes, nothing logged
    logMessage(6, "into the file");
    closeLogFile();
    logMessage(6, "after close");
    std::string log = readFile(name);
    EXPECT_EQ(log.rfind("earlier\n", 0), 0u);   // contents kept, entries appended
    EXPECT_NE(log.find("Logfile has been set to " + name + "."), std::string::npos);
    // A second search from just past the first hit proves that naming the same file again added no
    // entry.
    size_t first = log.find("Logfile has been set to");
    EXPECT_EQ(log.find("Logfile has been set to", first + 1), std::string::npos);
    EXPECT_NE(log.find("into the file"), std::string::npos);
    EXPECT_EQ(log.find("after close"), std::string::npos);
    EXPECT_NE(err.text().find("after close"), std::string::npos);
}

TEST(LogFile, FailedOpenKeepsThePreviousLog)
{
    LevelGuard guard;
    TempDir dir;
    std::string good = dir.file("good.log");
    CaptureStderr err;
    setLogLevel(10);
    ASSERT_EQ(setLogFile(good.c_str()), 0);
    // The new file must open before the old one is given up, so the failure itself can be logged
    // in good.log.
    EXPECT_EQ(setLogFile((dir.path() + "/no/such/folder/x.log").c_str()), -1);
    EXPECT_STREQ(getLogFileName(), good.c_str());
    closeLogFile();
    EXPECT_NE(readFile(good).find("failed open of log file"), std::string::npos);
}

// The start-up trail: held while start-up runs with no log file, except that
// an error reaches standard error at once; a log file named meanwhile gets
// the whole trail first; a failing start writes the held entries standard
// error does not have yet; a start that ends well drops them.
TEST(StartupLog, HeldUntilALogFileOrAFailure)
{
    LevelGuard guard;
    TempDir dir;
    {
        CaptureStderr err;
        holdStartupLog();
        // The entry about the new level is held as well, since no log file is open yet.
        setLogLevel(10);
        logMessage(6, "step one");
        logMessage(0, "an error");
        EXPECT_EQ(err.text().find("step one"), std::string::npos) << err.text();
        EXPECT_NE(err.text().find("\nan error\n"), std::string::npos) << err.text();
        ASSERT_EQ(setLogFile(dir.file("zv.log").c_str()), 0);
        logMessage(6, "step two");
        endStartupLog();
        std::string log = readFile(dir.file("zv.log"));
        size_t one = log.find("\nstep one\n"), error = log.find("\nan error\n");
        size_t named = log.find("Logfile has been set");
        ASSERT_NE(one, std::string::npos) << log;
        // The trail keeps the order in which entries were made, even though the error had already
        // gone to standard error.
        EXPECT_LT(one, error);
        EXPECT_LT(error, named);
        EXPECT_LT(named, log.find("\nstep two\n"));
        EXPECT_EQ(err.text().find("step"), std::string::npos) << err.text();
        // Holding applies only while there is no log file, so the next block needs this one
        // closed.
        closeLogFile();
    }
    {
        CaptureStderr err;
        holdStartupLog();
        logMessage(6, "step three");
        logMessage(0, "the failure");
        // The failure went out when it was logged, so only step three is still owed; the second
        // search below checks that the failure is not repeated.
        releaseStartupLog();
        logMessage(6, "after");
        std::string text = err.text();
        EXPECT_NE(text.find("\nstep three\n"), std::string::npos) << text;
        size_t failure = text.find("\nthe failure\n");
        ASSERT_NE(failure, std::string::npos) << text;
        EXPECT_EQ(text.find("\nthe failure\n", failure + 1), std::string::npos) << text;
        EXPECT_NE(text.find("\nafter\n"), std::string::npos) << text;
    }
    {
        CaptureStderr err;
        holdStartupLog();
        logMessage(6, "step four");
        endStartupLog();
        EXPECT_EQ(err.text(), "");
    }
}

// The time the fault handler's entries carry, made without the C library's
// time-zone lock, is the civil time the library gives, across leap days,
// centuries, the ends of years and times before 1970, at offsets either side
// of UTC.
TEST(LogFormat, TimeWithoutLocksIsTheCivilTime)
{
    // The times sit on edges that an offset can push across: 951782399 is the last second of 28
    // February 2000, and 3600 more moves it into the leap day. -1 is the second before 1970.
    for (time_t t : {time_t{0}, time_t{-1}, time_t{951782399}, time_t{951868800}, time_t{978307199},
                     time_t{4107542400}, time_t{-2208988800}, time_t{1797292800}, time(nullptr)})
        for (long offset : {0L, 3600L, -18000L, 19800L, 50400L, -43200L}) {
            SCOPED_TRACE(std::to_string(t) + " " + std::to_string(offset));
            // Adding the offset first and reading the sum as UTC gives the local civil time
            // without any time zone data, which makes it a fair yardstick.
            time_t shifted = t + offset;
            struct tm expected, got;
            ASSERT_NE(gmtime_r(&shifted, &expected), nullptr);
            utcOffsetTime(t, offset, &got);
            EXPECT_EQ(got.tm_year, expected.tm_year);
            EXPECT_EQ(got.tm_mon, expected.tm_mon);
            EXPECT_EQ(got.tm_mday, expected.tm_mday);
            EXPECT_EQ(got.tm_hour, expected.tm_hour);
            EXPECT_EQ(got.tm_min, expected.tm_min);
            EXPECT_EQ(got.tm_sec, expected.tm_sec);
        }
    time_t now = time(nullptr);
    struct tm local, got;
    localtime_r(&now, &local);
    // tm_gmtoff is the offset in force at that moment, daylight saving included, so both
    // timestamps must read the same.
    utcOffsetTime(now, local.tm_gmtoff, &got);
    char a[64], b[64];
    formatLogTimestamp(a, sizeof(a), local);
    formatLogTimestamp(b, sizeof(b), got);
    EXPECT_STREQ(a, b);
}
