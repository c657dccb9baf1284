// index.h - the INDEX facility: builds, rebuilds, reorganises and verifies
// the key file of a keyed internal data file.
#pragma once

#include <cstdint>

struct ufcb;

// Runs the INDEX command line (the word INDEX first); leaves mainActionCode
// at MAIN_UTILITY_DONE and, on failure, the error in commandResult with the
// run status at RUNSTAT_ERROR.
void runIndex(const char* command);

// One INDEX run's settings.
struct IndexSettings {
    char dataName[512] = {};
    char indexName[512] = {};
    char workFolder[512] = {};
    char workDrive = 0;
    int partCount = 0;
    int32_t starts[6] = {};
    int32_t lengths[6] = {};
    int32_t flags[6] = {};
    int kind = 0;               // 7 B-tree, 4 ISAM
    bool replace = false, dupKeys = false, listDupKeys = false, badKeys = false, listBadKeys = false;
    bool reorg = false, verify = false, native = false, shri = false;
    bool messages = true, temporaryKeyFile = false;
    int listHandle = -1;        // the listing file, or -1 for the screen
};

// A file that REPLACE makes new is written beside the old one, under the old
// name with ".NEW", the process id and random digits after it, and renamed
// over it in one step at the end, so that a run that dies leaves the old
// file whole. startReplacement gives the name to write (its
// REPLACEMENT_NAME_SIZE bytes): 0, or 4129 when it does not fit; endReplacement renames it
// over name when keep is set, else deletes it: 0 or the error of the rename
// (the new file is then deleted).
#define REPLACEMENT_NAME_SIZE 528
int startReplacement(const char* name, char* temporary);
int endReplacement(const char* temporary, const char* name, bool keep);

// Reads the text of an INDEX command (after the word INDEX) into settings:
// 0 or 7604, 7605, 7608, 7610, 7611, 7612, or the listing file's open error.
int parseIndexCommand(const char* text, IndexSettings& settings);

// The full name of a file: the drive letter and ":" (a digit 1 to 9 stands
// for the letters from A), the folder and a backslash, then the name; out
// holds 512 characters.
void buildIndexFileName(char* out, const char* name, const char* folder, char drive);

// Reads up to 6 numbers separated by "/", each followed by optional flag
// letters ORed into that part's flags; the number of values, the cursor
// moved past the text.
int parseKeyParts(const char** cursor, int32_t* values, int32_t* flags);

// Ends the listing file, when there is one, with its end byte and closes it.
void closeIndexListing(IndexSettings& settings);

// Builds or checks the index as the settings ask: 0 or the error number.
// message receives what the screen shows on success.
int runIndexBuild(IndexSettings& settings, const char** message);

// Writes one run to the work file at *offset: 0, or 4239 when the records
// were not all written.
int writeIndexRun(const uint8_t* records, int recordSize, int32_t count, int handle, int64_t* offset);
