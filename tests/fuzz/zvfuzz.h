// zvfuzz.h - the fuzz target's two steps, shared by its driver and by the
// libFuzzer entry point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A fresh working folder below TMPDIR (else /tmp) for zvfuzzStart; ends
// the process with 2 when none can be made.
std::string zvfuzzMakeFolder();
// Makes folder the working folder of every run; each run executes at most
// clauses clauses. Once, before the first run.
void zvfuzzStart(const char* folder, int64_t clauses);
// Enters the program text line by line, runs it and releases what it left;
// aborts with the allocator's list when a block of the run stays live.
void zvfuzzRun(const uint8_t* data, size_t size);
// Enters the program text as zvfuzzRun does and saves it as SAVE writes a
// program file: the file's bytes, empty when no line was entered.
std::string zvfuzzProgramFile(const uint8_t* data, size_t size);
// Writes the bytes as a program file, LOADs it and, when it loads, RUNs it
// as command mode does; then releases what it left as zvfuzzRun does. The
// load's error number (0 when the file was taken).
int zvfuzzRunProgramFile(const uint8_t* data, size_t size);
// Enters the program text as zvfuzzRun does, writes it as SAVE SOURCE does
// and enters that text into a fresh program as LOAD SOURCE does: empty when
// every line compiles back to the object code it had, else what differs
// and the text written.
std::string zvfuzzRoundTrip(const uint8_t* data, size_t size);
