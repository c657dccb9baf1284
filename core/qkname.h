// qkname.h - the file front end: files by name and by handle.
#pragma once

// Deletes a file by the language's name; 0 or -1 with the last error set.
int qkDelete(const char* name);
// Opens a file by the language's name; a handle, or -1 with the last error
// set (4152 when it does not exist).
int qkOpen(const char* name, int access, int createMode);
int qkClose(int handle);
