// logger.cpp - timestamped log entries to the LOGGING file or standard error.
//
// Entry layout (bytes appended to the log, no carriage returns):
//   "MM/DD/YYYY HH:MM:SS \n"   timestamp line, local time
//   text                        the formatted message
//   "\n"
//
// While start-up runs with no log file open, its entries are held in memory
// rather than written to standard error: a start that ends well writes nothing
// there, a LOGGING file receives the whole trail from the first entry, and a
// fatal error shows the trail that led to it. Errors (level 0) still reach
// standard error at once.
#include "core/logger.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unistd.h>

#include "core/basic.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"

static int logLevel = 0;
// The open log file's descriptor; -1 when none is open.
static int logFileHandle = -1;
static char* logFileName = nullptr;
static char levelText[12];
// The start-up trail while it is held: the entries still to be written to a log
// file, each marked when standard error has it already (an error's).
struct HeldEntry {
    bool written;
    std::string text;
};
static bool holdingStartupLog = false;
static std::deque<HeldEntry> heldStartupLog;
static size_t heldBytes = 0;
// A trail longer than this is a start-up gone wrong: the latest entries are
// the ones that tell why, so the oldest are dropped.
static const size_t HELD_LOG_LIMIT = 64 * 1024;

char* formatLogTimestamp(char* buffer, size_t size, const struct tm& when)
{
    char line[64];
    int bufferlen = snprintf(line, sizeof(line), "%02d/%02d/%02d %02d:%02d:%02d \n", when.tm_mon + 1, when.tm_mday,
                             when.tm_year + 1900, when.tm_hour, when.tm_min, when.tm_sec);
    ZV_ASSERT(bufferlen < static_cast<int>(sizeof(line)));
    size_t n = minOf(bufferlen, static_cast<int32_t>(size) - 1);
    memcpy(buffer, line, n);
    buffer[n] = 0;
    return buffer + n;
}

// Local time's distance from UTC at the last entry, and whether entries take
// their time from it: in the fault handler the C library's local time may
// wait for ever on the time-zone lock the interrupted code holds.
static long lastUtcOffset = 0;
static volatile bool timeWithoutLocks = false;

void logTimeWithoutLocks()
{
    timeWithoutLocks = true;
}

void utcOffsetTime(time_t now, long offset, struct tm* parts)
{
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    int64_t seconds = static_cast<int64_t>(now) + offset;
    int64_t days = seconds / 86400, inDay = seconds % 86400;
    if (inDay < 0) {
        inDay += 86400;
        days--;
    }
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t dayOfEra = z - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    *parts = {};
    parts->tm_year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0) - 1900);
    parts->tm_mon = static_cast<int>(month - 1);
    parts->tm_mday = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    parts->tm_hour = static_cast<int>(inDay / 3600);
    parts->tm_min = static_cast<int>(inDay / 60 % 60);
    parts->tm_sec = static_cast<int>(inDay % 60);
}

static void entryTime(struct tm* parts)
{
    time_t now = time(nullptr);
    if (timeWithoutLocks) {
        utcOffsetTime(now, lastUtcOffset, parts);
        return;
    }
    localtime_r(&now, parts);
    lastUtcOffset = parts->tm_gmtoff;
}

char* logTimestamp(char* buffer, size_t size)
{
    struct tm local;
    entryTime(&local);
    return formatLogTimestamp(buffer, size, local);
}

size_t formatLogEntry(char* buffer, size_t size, const struct tm& when, const char* text)
{
    char* end = formatLogTimestamp(buffer, size, when);
    size_t used = static_cast<size_t>(end - buffer);
    // Room for the text, the closing line feed and a NUL: a longer text is cut.
    size_t room = size - used - 2;
    size_t n = strnlen(text, room);
    memcpy(end, text, n);
    end[n] = '\n';
    end[n + 1] = 0;
    return used + n + 1;
}

static void writeStandardError(const char* entry, size_t length)
{
    lseek(STDERR_FILENO, 0, SEEK_END);
    size_t done = 0;
    while (done < length) {
        ssize_t n = write(STDERR_FILENO, entry + done, length - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

static void holdEntry(const char* entry, size_t length, bool written)
{
    heldStartupLog.push_back({written, std::string(entry, length)});
    heldBytes += length;
    while (heldBytes > HELD_LOG_LIMIT) {
        heldBytes -= heldStartupLog.front().text.size();
        heldStartupLog.pop_front();
    }
}

static void writeEntry(int level, const char* entry, size_t length)
{
    if (logFileHandle >= 0 && osSeekFile(logFileHandle, 0, 2) >= 0) {
        osWriteFile(logFileHandle, entry, static_cast<int64_t>(length));
        return;
    }
    if (holdingStartupLog && logFileHandle < 0) {
        holdEntry(entry, length, level == 0);
        if (level != 0)
            return;
    }
    writeStandardError(entry, length);
}

void logText(int level, const char* text)
{
    if (logLevel < level)
        return;
    char entry[LOG_ENTRY_SIZE];
    struct tm local;
    entryTime(&local);
    writeEntry(level, entry, formatLogEntry(entry, sizeof(entry), local, text));
}

void logMessage(int level, const char* format, ...)
{
    if (logLevel < level)
        return;
    char text[LOG_ENTRY_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    logText(level, text);
}

void setLogLevel(int level)
{
    if (level == logLevel)
        return;
    logLevel = level;
    logMessage(6, "Log level set to %i.", level);
}

void setLogLevelText(const char* text)
{
    char* end;
    long level = strtol(text, &end, 0);
    // A text that is no number leaves the level as it was.
    if (end == text)
        return;
    setLogLevel(static_cast<int>(level));
}

const char* getLogLevelText()
{
    snprintf(levelText, sizeof(levelText), "%i", logLevel);
    return levelText;
}

int getLogLevel()
{
    return logLevel;
}

int setLogFile(const char* name)
{
    if (logFileHandle >= 0 && logFileName && strcmp(logFileName, name) == 0)
        return 0;
    int handle = osOpenFile(name, OS_ACCESS_READ_WRITE, OFW_USE);
    if (handle < 0) {
        logMessage(0, "failed open of log file %s", name);
        return -1;
    }
    if (logFileHandle >= 0) {
        osCloseFile(logFileHandle);
        ZV_FREE(logFileName);
        logFileName = nullptr;
    }
    logFileHandle = handle;
    if (!heldStartupLog.empty() && osSeekFile(logFileHandle, 0, 2) >= 0)
        for (const HeldEntry& held : heldStartupLog)
            osWriteFile(logFileHandle, held.text.data(), static_cast<int64_t>(held.text.size()));
    heldStartupLog.clear();
    heldBytes = 0;
    logFileName = ZV_STRDUP(name);
    if (!logFileName)
        logMessage(0, "out of memory");
    logMessage(6, "Logfile has been set to %s.", name);
    return 0;
}

int closeLogFile()
{
    ZV_FREE(logFileName);
    logFileName = nullptr;
    int result = 0;
    if (logFileHandle >= 0)
        result = osCloseFile(logFileHandle);
    logFileHandle = -1;
    return result;
}

bool isLogFileOpen()
{
    return logFileHandle >= 0;
}

const char* getLogFileName()
{
    return logFileName;
}

void holdStartupLog()
{
    holdingStartupLog = true;
}

void endStartupLog()
{
    holdingStartupLog = false;
    heldStartupLog.clear();
    heldStartupLog.shrink_to_fit();
    heldBytes = 0;
}

void releaseStartupLog()
{
    for (const HeldEntry& held : heldStartupLog)
        if (!held.written)
            writeStandardError(held.text.data(), held.text.size());
    endStartupLog();
}
