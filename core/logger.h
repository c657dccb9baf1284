// logger.h - the runtime's trace log.
#pragma once

#include <cstddef>
#include <ctime>

#define LOG_ENTRY_SIZE 2000

// Levels in use: 0 errors, 6 start-up steps and notices, 8 details, 9 spool commands.
void logMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes one entry whose text is taken as it is (never as a format).
void logText(int level, const char* text);
char* logTimestamp(char* buffer, size_t size);
// From here on entries take their time from local time's distance from UTC
// at the last entry, without the C library's time-zone lock: for the fault
// handler, which may have interrupted code holding it.
void logTimeWithoutLocks();
// The civil time of now at offset seconds from UTC (only the date and time
// fields are set).
void utcOffsetTime(time_t now, long offset, struct tm* parts);
char* formatLogTimestamp(char* buffer, size_t size, const struct tm& when);
// Builds a whole entry (timestamp line, text, line feed) into buffer; the
// text is cut so that the entry fits. Returns the entry's length.
size_t formatLogEntry(char* buffer, size_t size, const struct tm& when, const char* text);

void setLogLevel(int level);
void setLogLevelText(const char* text);
const char* getLogLevelText();
int getLogLevel();
int setLogFile(const char* name);
int closeLogFile();
bool isLogFileOpen();
const char* getLogFileName();

// The start-up trail: from holdStartupLog on, entries that would go to
// standard error are held (level 0 ones are written there as well); a log
// file opened meanwhile receives them all first. endStartupLog drops what is
// held and writes to standard error again; releaseStartupLog (a start that
// fails) first writes there the held entries it does not have yet.
void holdStartupLog();
void endStartupLog();
void releaseStartupLog();
