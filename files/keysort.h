// keysort.h - the key sort of INDEX and SORT: fixed-length sort records
// sorted in memory, written as runs to one work file and merged from it.
//
// A sort record is sortKeyLength key bytes followed by the record number
// (int32, machine order). The work file holds runs, each an int32 record
// count (machine order) followed by that many records in ascending order,
// ended by a count of 0.
#pragma once

#include <cstdint>

// The key length of the sort under way; INDEX and SORT set it before sorting.
extern int sortKeyLength;

// The order of sort records: the key bytes unsigned, then the record numbers
// as unsigned 32-bit numbers. Negative, 0 or positive.
int compareSortRecords(const void* a, const void* b);

// Sorts count elements of size bytes in place, stable (of two equal elements
// the earlier stays first). The first form allocates a scratch area of the
// same size for the duration (9000 when it cannot), the second takes the
// caller's. 0 or 9000.
int mergeSortArray(void* elements, int64_t count, int size, int (*compare)(const void*, const void*));
void mergeSortArrayWith(void* elements, void* scratch, int64_t count, int size,
                        int (*compare)(const void*, const void*));

// One sort record in an in-memory sort: its first 8 key bytes as one
// number (the first byte most significant, zeros past the key), so that
// most records are placed by that number alone, and where the record lies.
struct SortEntry {
    uint64_t prefix;
    const uint8_t* record;
};
uint64_t sortKeyPrefix(const uint8_t* key, int keyLength);
// Orders count entries of sort records of keyLength key bytes (prefixes
// set): by the key bytes unsigned, then by the record numbers after the
// keys as compareSortRecords takes them when byNumber, else by where the
// records lie. A radix sort on the prefixes; records that share theirs are
// compared whole.
void sortEntries(SortEntry* entries, int64_t count, int keyLength, bool byNumber);
// Sorts count sort records of keyLength key bytes in place into the order
// of compareSortRecords through sortEntries, with room for count entries
// and a scratch area of the records' size.
void sortKeyRecords(uint8_t* records, uint8_t* scratch, SortEntry* entries, int64_t count, int keyLength);

// Where the last pass of a merge sends its records, in order: write answers
// 0, or -1 to end the merge.
struct MergeOutput {
    int (*write)(const uint8_t* record, void* state);
    void* state;
};

// Merges the runs of the work file (from firstOffset; endOffset is the
// file's length after the runs and their end marker) in passes, with
// memorySize bytes of memory, until one pass holds all totalRecords, which
// go to output. outputFlag: 0 INDEX, 1 SORT. 0, or -1 with the last error
// set (a read or write of the work file, a damaged run count (4239), or the
// output routine's own).
int mergeRuns(int handle, int64_t firstOffset, int64_t endOffset, uint8_t* memory, int64_t memorySize,
              int64_t totalRecords, int recordSize, int outputFlag, const MergeOutput* output);
