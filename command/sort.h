// sort.h - the SORT facility: a control file's sort jobs, each sorting
// the records of an internal file by its MASK fields, keeping those its
// RECORD tests select, and writing whole records, record numbers or sort
// records to an output file.
#pragma once

#include <cstdint>
#include <vector>

struct ufcb;

// Output types of the FILE statement.
enum : int { SORT_OUT_RECORD = 'R', SORT_OUT_NUMBER3 = '3', SORT_OUT_PACKED = 'A', SORT_OUT_BINARY = 'B',
             SORT_OUT_INDEX = 'I' };

// The FORM code of text fields (C); the other types use the FMT_ codes.
#define SORT_TEXT_CODE 9
#define SORT_MAX_FIELDS 20
#define SORT_MAX_TESTS 20
#define SORT_BOUND_BYTES 40
#define SORT_NAME_LIMIT 66
#define SORT_RECORD_NUMBER_BYTES 4

// One MASK field: where it lies in the input record (from 1), its FORM
// conversion code and its order.
struct SortField {
    int position = 0;
    int length = 0;
    int code = 0;
    bool descending = false;
    bool date = false;
};

// The bytes a field's key takes in the sort record: one sign byte more for
// the decimal types PD and ZD.
int sortKeyBytes(const SortField& field);
// Appends the key bytes of every field of record, in field order; the
// fields marked as dates are converted in the record first. The bytes
// written.
int buildSortKey(uint8_t* record, const SortField* fields, int count, uint8_t* key);

// The code of a field-type token (an empty one is C), or 0 for none.
int sortMaskType(const char* token);

// The collating table keys and text comparisons go through, and whether it
// is the alternate one (FILE's collating token).
extern uint8_t sortCollating[256];
extern bool sortAlternate;
// -1, 0 or 1: the first byte at which a and b differ decides, through the
// collating table when the alternate one is in use; bytes of equal weight
// let the next byte decide.
int sortCompareText(const uint8_t* a, const uint8_t* b, int length);

// A run of the work file: where its records start and how many it holds.
struct SortRun {
    int64_t offset;
    int32_t count;
};
// Reads the run headers from offset 0 up to the int32 0 that ends them:
// 0, or 4239 when a count is negative or reaches past the file's end.
int readSortRuns(int workHandle, int recordLength, std::vector<SortRun>& runs);

// Writes one output record for the sort record: the input record of its
// number (carried in the sort record, or read by number) for type R, the
// record number or the sort record itself for the others. The output
// records of a sort job's output file go to the file in blocks, the last
// block when the sort job ends. 0 or an error number.
int sortOutputRecord(const uint8_t* sortRecord, ufcb* input, int outputType, ufcb* output);
// The same step for the records of the merge's final pass.
int sortOutputFromMerge(const uint8_t* sortRecord, ufcb* input, int outputType, ufcb* output);

// The summary screen: the five texts, the counts of records read and
// selected and the output's record count; then waits for a key.
void showSortSummary(const char* const texts[5], ufcb* console, ufcb* output, long recordsRead, long recordsSelected);

// Bytes the sort buffer may take at most below MAX_SORT_MEMORY; 0 for no
// limit of its own.
extern int64_t sortBufferLimit;

// The SORT command line (the word SORT first): runs every sort job of its
// control file (or the one that follows in the current procedure). A
// failure leaves its number in commandResult and the run status at ERROR;
// mainActionCode ends as MAIN_UTILITY_DONE.
void runSort(const char* command);
