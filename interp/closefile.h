// closefile.h - CLOSE of a file number: its pending output, record locks,
// window, and the physical close of its data and key files.
#pragma once

#include <cstdint>

struct ufcb;

// Closes a file number with the CLOSE clause words (or none) and frees its
// block: 0 or the first error met. File number 0 is never closed. A DROP or
// FREE that another user of the file keeps from acting answers 4148 and
// leaves the file number open as it was.
int closeUserFile(ufcb* unit, const uint8_t* code);
// Takes a file number out of its data file's chain of keyed writers; another
// writer on the same data and key file takes its place.
void leaveKeyedChain(ufcb* unit);
// Closes every file number of the run but the console.
void closeRunFiles();
// Closes every file number whose parent window is unit.
void closeChildWindows(ufcb* unit);
// Releases file number 0 before the console is opened again.
void releaseScreenFile();
