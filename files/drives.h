// drives.h - the drive table: the language's drive letters mapped to
// operating-system folders, and the translation of names between the two.
#pragma once

// Maps drive 0..25 (A..Z) to a folder; "/" in the folder becomes "\" in
// place. 0, or -1 with the last error: 4184 already mapped, 4129 the folder
// with its trailing "\" would be 512 characters or more, 9000 no memory.
int defineDrive(int drive, char* folder);
// The folder of a drive (ending in "\"), or none.
const char* qkGetDrive(int drive);
void undefineDrive(int drive);
void freeDriveTable();
void replaceChar(char* text, char from, char to);
