// zvfuzz.h - the fuzz target's two steps, shared by its driver and by the
// libFuzzer entry point.
#pragma once

#include <cstddef>
#include <cstdint>

// Makes folder the working folder of every run; each run executes at most
// clauses clauses. Once, before the first run.
void zvfuzzStart(const char* folder, int64_t clauses);
// Enters the program text line by line, runs it and releases what it left;
// aborts with the allocator's list when a block of the run stays live.
void zvfuzzRun(const uint8_t* data, size_t size);
