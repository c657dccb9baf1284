// uploader.h - the crash-dump uploader: the second process of the crash path,
// which reports the crash, writes the crashed process's dump, ends it with 99
// and sends the dump by FTP.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs the uploader for a crashed process (the uploader mode of zvcombined).
void runCrashDumpUploader(const char* message, uint32_t processId, uint32_t threadId, uintptr_t exceptionPointers);

// "ZV_CRASH_DUMP%06i-%04i-%02i-%02i-%02i-%02i-%06i.DMP" of reportNumber, the
// local date, hour and minute, and a random number; returns the name's length.
int makeCrashDumpName(char* buffer, size_t size);

// The progress text of the transfer, "%i / %i - %i %%", with sizes beyond 2 GB
// kept whole and a total of 0 counted as done.
void formatUploadProgress(char* buffer, size_t size, int64_t sent, int64_t total);

// The dump of a crashed process: the backtrace its crash handler left in
// backtracePath, its /proc status and memory map, the release text and the
// build date, each under a tag of its own. false when the file cannot be
// written.
bool writeCrashDump(const char* dumpPath, int processId, const char* backtracePath);

// The dump of this crashed process into the temporary folder, under the
// dump file's name, when no uploader is to ask about it; the backtrace file
// goes into the dump and is removed.
void writeOwnCrashDump(const char* backtracePath);

// The FTP server that receives crash reports, "host" or "host:port": the
// environment's ZV_CRASH_REPORT_SERVER, else the vendor's.
const char* crashReportServer();
