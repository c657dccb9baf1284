// keyedchange.h - the one order of a change of a keyed data record: WRITE
// 142, REWRITE 150 and 158 and DELETE 126 of a data file that has key
// files, of every kind (B-tree version 1, version 2, ISAM), held NOSHR or
// shared. A process killed at any moment of such a change leaves the old
// record under its old keys or the new record under its new keys: the
// record's old bytes go to the journal of every key file (keyjournal.h)
// beside the old bytes of the key files, and the next user of a key file
// (under its update marker, or its next OPEN) rolls them back together.
//
//   step  what                                           a death after it leaves
//   1     hold every key file of the data file, in one   nothing changed
//         order in every process (by device and inode):
//         its update marker taken when shared (a change
//         a dead process left rolled back first), then
//         its journal's change opened (keyJournalHold);
//         with more than one key file the journals are
//         tied (keyJournalTie): the first names the
//         others, each other links to the first
//   2     the record's old bytes saved in each journal   the journals roll back nothing
//         (for an append: the slot it will take, put
//         back only where the new record landed; for a
//         record written over: put back only where the
//         file holds its old or its new bytes)
//   3     REWRITE: the keys replaced, then the record    the journals put back the
//         written; DELETE: the record marked deleted,     keys and the record
//         then the keys removed; WRITE: the record
//         appended, then the keys added. The record
//         actions (recordio.cpp) write and take back the
//         record, the engines add and remove keys only.
//         Every engine takes the marker and opens its
//         changes inside the hold (they nest); every
//         other write over the data file's bytes (a
//         linked record's links and its neighbours',
//         the deleted-record chain word, a deleted slot
//         a WRITE reuses) is journaled before it is
//         made; a failure here rolls the whole change
//         back from the journals, the first key file's
//         last
//   4     the data file's counters in memory (record     as 3
//         count, end of the record area; the header's
//         count is written at CLOSE)
//   5     let go of every key file in the order of step  the first journal cleared:
//         1: its journal cleared, its marker given back.  the change stands; the other
//         The first journal's clearing is the change's    journals, found still holding
//         one commit point                                it, are cleared without a
//                                                         rollback
//
// A journal tied to the first is rolled back, by whoever next uses its key
// file, only while the first journal still holds the change; the first
// journal's rollback first rolls back, under their markers, the others that
// still hold it. So a death between two clearings of step 5 leaves the new
// record under its new keys in every index, and a death before leaves the
// old one under its old keys in every index, whichever key file is opened
// first afterwards.
//
// Sharing: the update markers of the key files are held from step 1 to 5,
// so no other process changes or rolls back these indexes in between; the
// data file's header lock (its own update marker) is taken by an append
// only, after the key files' markers, in every process: a shared keyed
// WRITE takes it before step 2 and keeps it to the record's write, so that
// no file number without the key files appends into the slot its journals
// name.
// Record locks are the statements' own (they are not taken here).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct fcb;
struct ufcb;

// The key files a change holds; all zero/empty is the state before
// keyedChangeBegin and after keyedChangeEnd. journaled: every held key file
// has a journal, so a failure is rolled back from them; otherwise the
// caller puts back what it changed itself.
struct KeyedChange {
    ufcb* unit = nullptr;
    std::vector<fcb*> keyFiles;
    bool journaled = false;
    // The regions of the data file whose old bytes the journals hold.
    std::vector<std::pair<int64_t, int64_t>> saved;
};

// Step 1 for the data file of unit: 0, or the error of a hold (61 when an
// update marker cannot be had), with nothing held.
int keyedChangeBegin(KeyedChange* change, ufcb* unit);
// Step 2: the length bytes of the data file at offset (old) are saved in
// every held journal; written, when given, is what the change will write
// there (appended: into a slot it appends). 0 or the error (then nothing
// may be written).
int keyedChangeSaveRecord(KeyedChange* change, int64_t offset, int64_t length, const uint8_t* old,
                          const uint8_t* written, bool appended);
// Inside step 3: before the data file is written over at offset (count
// bytes, the part the file already holds), what it holds there goes to the
// journals with written, the bytes that replace it, unless those bytes are
// saved already: the links of a linked record and its neighbours, and the
// deleted-record chain word, go back with the record. A file with no keyed
// change under way journals nothing. 0 or the error (then the bytes must
// not be written).
int keyedChangeSaveOverwrite(fcb* dataFile, int64_t offset, int64_t count, const uint8_t* written);
// Step 5: complete, the change stands; otherwise it is rolled back from the
// journals. Answers the error of letting go (0 when none).
int keyedChangeEnd(KeyedChange* change, bool complete);
