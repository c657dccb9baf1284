// recordio.h - the dispatcher's actions on the records of one file number.
#pragma once

#include <cstdint>

struct ufcb;

// RESTORE, READ, DELETE, WRITE and REWRITE of a file number, and the release
// of its record locks: 0 or a runtime error number.
int recordFileAction(ufcb* unit, int action, int argument);

// Told the number of bytes of a partial record (a read that answers 4271);
// the program side installs it to set CNT.
extern void (*partialRecordCountAction)(int32_t bytes);
