// drives.h - the drive table: the language's drive letters mapped to
// operating-system folders, and the translation of names between the two.
#pragma once

#include <cstdint>

// Maps drive 0..25 (A..Z) to a folder; "/" in the folder becomes "\" in
// place. 0, or -1 with the last error: 4184 already mapped, 4129 the folder
// with its trailing "\" would be 512 characters or more, 9000 no memory.
int defineDrive(int drive, char* folder);
// The folder of a drive (ending in "\"), or none.
const char* qkGetDrive(int drive);
void undefineDrive(int drive);
void freeDriveTable();
void replaceChar(char* text, char from, char to);
// The drive index of a drive letter (ASCII only, whatever the locale), -1
// for any other character.
int driveIndexOf(char c);

// A DRIVE statement has been applied since start (or since the table was
// last emptied).
extern uint8_t driveStatementSeen;
// The DRIVE statement "letter:, folder, (unused), current folder": maps the
// letter and sets its current folder; the first DRIVE statement also makes
// its letter the default drive. 0, or -1 with the last error (4180 a bad
// statement, 4184 the letter already mapped, or the error of the step that
// failed, after which the letter is unmapped again).
int applyDriveStatement(const char* text);
// With no DRIVE statement applied, "C:,.,.,\": C: is the current folder and
// the default drive. 0 or -1 as applyDriveStatement.
int applyDefaultDrive();
