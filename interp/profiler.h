// profiler.h - the profiler: TIMED statement times and SAMPLED call stacks
// written as typed big-endian records into a profile file.
#pragma once

#include <cstdint>

struct pcb;

// profilerMode bits: the TIMED hook runs, the sampling thread runs.
enum : int { PROFILE_OFF = 0, PROFILE_TIMED = 1, PROFILE_SAMPLED = 2 };
extern int profilerMode;

// Record types of a profile file.
enum : uint8_t {
    PROFILE_RECORD_PROGRAM = 1, PROFILE_RECORD_POSITION = 3, PROFILE_RECORD_ELAPSED = 4, PROFILE_RECORD_FRAME = 5,
    PROFILE_RECORD_END_ENTRY = 6, PROFILE_RECORD_FUNCTION = 7, PROFILE_RECORD_SUBROUTINE = 8,
    PROFILE_RECORD_END_STACK = 9,
};

#define PROFILE_BUFFER_SIZE 131072

// The text after DEBUG PROFILE: "SAMPLED name", "TIMED name" or "STOP".
// 0, 1006 for another word, the error of the file name or its open, 9000.
int profileCommand(const char* text);
// Ends any profile: the sampling thread, the file, the buffer and the
// program ids. Harmless when none runs. Answers 0.
int stopProfiler();
// Before each clause of a numbered line while TIMED runs: the time of the
// clause that has just finished.
void profileTimedStatement();
// Closes the pending clause's time when a run hands back to command mode,
// so that the time spent there is not counted in the clause.
void profileRunEnded();
// The program's id in the current profile; the first use writes its
// program record. Called with interpreterMutex held while sampling runs.
int16_t getProfileProgramId(pcb* program);
// Appends one record; the buffer goes to the file when it is full.
void appendProfileRecord(const uint8_t* bytes, int length);
// One sample of the current position and the flow stack (mutex held).
void sampleCallStack();
// The error number of the last failed profile write (0 when none): the
// profile ended there.
extern int profileWriteError;
