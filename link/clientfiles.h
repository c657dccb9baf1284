// clientfiles.h - the screen side's handlers of the requests that reach its
// own files and commands: files named "@:", client system commands, the
// shell key's command, today's day number and the raw system error.
#pragma once

struct ufcb;

// CLIENTSYSCALL: the command runs in the client current folder (the
// process's own when none is set) with the low 16 bits of the flags; the
// file record travels back as it came. 0 or an error number, as
// runSystemCommand answers.
int runClientSystemCommand(ufcb* unit, const char* command, int flags, int limit);

// Installs the handlers (the screen side does, at start-up).
void registerClientFileHandlers();
// Closes the files the screen side still holds for the program side.
void closeClientFiles();
