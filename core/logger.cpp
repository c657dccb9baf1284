// logger.cpp - timestamped log entries to the LOGGING file or standard error.
//
// Entry layout (bytes appended to the log, no carriage returns):
//   "MM/DD/YYYY HH:MM:SS \n"   timestamp line, local time
//   text                        the formatted message
//   "\n"
#include "core/logger.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/basic.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"

static int logLevel = 0;
// The open log file's descriptor; -1 when none is open.
static int logFileHandle = -1;
static char* logFileName = nullptr;
static char levelText[12];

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

char* logTimestamp(char* buffer, size_t size)
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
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

static void writeEntry(const char* entry, size_t length)
{
    if (logFileHandle >= 0 && osSeekFile(logFileHandle, 0, 2) >= 0) {
        osWriteFile(logFileHandle, entry, static_cast<int64_t>(length));
        return;
    }
    lseek(STDERR_FILENO, 0, SEEK_END);
    size_t done = 0;
    while (done < length) {
        ssize_t n = write(STDERR_FILENO, entry + done, length - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

void logText(int level, const char* text)
{
    if (logLevel < level)
        return;
    char entry[LOG_ENTRY_SIZE];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    writeEntry(entry, formatLogEntry(entry, sizeof(entry), local, text));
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
