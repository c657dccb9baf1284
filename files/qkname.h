// qkname.h - the file front end: files by name and by handle, and the
// translation of the language's names into operating-system paths.
#pragma once

// Deletes a file by the language's name; 0 or -1 with the last error set.
int qkDelete(const char* name);
// Opens a file by the language's name; a handle, or -1 with the last error
// set (4152 when it does not exist).
int qkOpen(const char* name, int access, int createMode);
int qkClose(int handle);

// A name of the language as an operating-system path: ":" names lose their
// colon, names on a mapped drive letter go to its folder, other names stay
// as they are. 0, or -1 with the last error: 4152 a printer name, 626 a
// client or debugger name, 4129 no room.
int qkTranslateName(const char* name, char* buffer, int size);
// qkTranslateName, then for names that are not ":" names: 600 for a
// wildcard; one final "." (not after "." or "\") removed.
int qkNameToOsName(const char* name, char* buffer, int size);
// An operating-system path as a name of the language: under the first mapped
// drive whose folder holds it "X:\rest"; else the path itself when it starts
// with an unmapped drive letter, or ":" and the path. 0, or -1 with the last
// error (4215 when it does not fit).
int osNameToQkName(const char* path, char* buffer, int size);
// Free bytes on the drive of a name of the language; 0 or -1.
int qkFreeSpace(const char* name, double* freeBytes);

// Appends ".0" to ".99" to name (a buffer with room for 3 more characters)
// and leaves there the first that does not exist: 0, or 4261 when all do.
int uniqueNumberedName(char* name);
