// recordio.h - the dispatcher's actions on the records of one file number.
#pragma once

struct ufcb;

// RESTORE, READ, DELETE, WRITE and REWRITE of a file number, and the release
// of its record locks: 0 or a runtime error number.
int recordFileAction(ufcb* unit, int action, int argument);
