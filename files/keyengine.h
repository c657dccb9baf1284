// keyengine.h - what the B-tree engines of both versions keep of a file
// number (its place in the index and its last-key buffer) and the error of
// a node write. The key file's layout is keyformat.h's; the entry points the
// dispatcher calls are btree.h's.
#pragma once

#include <cstdint>

struct fcb;
struct ufcb;

// How a keyed read reads the data record an entry names, the engines being
// below the record actions: recordio.h's readIndexedRecord, which the
// record actions hand to the engines' reads (its answers are that
// function's).
using IndexedRecordReader = int (*)(ufcb* unit, const fcb* keyFile, const uint8_t* key, int keyLength);

#define BTREE_MAX_LEVELS 12

// Bytes of a file number's last-key buffer before the key: capacity, four
// unused bytes and the lead byte.
#define LASTKEY_KEY_OFFSET 9

// A file number's position in a version-2 key file. Level 0 is the root;
// blevel is the leaf's level, -1 when there is no position.
struct BtreePosition {
    int32_t brec[BTREE_MAX_LEVELS];     // node number per level
    int32_t blevel;
    int32_t bknbr[BTREE_MAX_LEVELS];    // child taken, at the leaf the current entry
    int32_t bupdate[BTREE_MAX_LEVELS];  // updateCount of each node of the path when it was read
};

// A file number's place in a version-1 index (ufkw): per level from the root
// the node, at inner levels the index of the key left of the child taken
// (-1 for child 0), at the leaf the entry's index, and each node's change
// counter when it was read.
struct Btree1Position {
    int32_t blevel = -1;        // the leaf's level; -1 no position
    int32_t brec[BTREE_MAX_LEVELS] = {};
    int32_t bknbr[BTREE_MAX_LEVELS] = {};
    int32_t bupdate[BTREE_MAX_LEVELS] = {};
    int32_t bulkAppending = 0;  // the bulk build holds the rightmost leaf in memory
};

// A file number's ufkw: its place in the index, kept by the engine of the key
// file's version; the other member stays without a position. So at most one
// member has a blevel other than -1, and it is below BTREE_MAX_LEVELS
// (checkUnitPosition asserts both with the file number's position state).
struct KeyPosition {
    Btree1Position v1;
    BtreePosition v2 = {{}, -1, {}, {}};
};
// A new KeyPosition without a position in either version, or none when
// memory is short; freed with ZV_FREE.
KeyPosition* newKeyPosition();
// The file number's last-key buffer (at least bytes long, its capacity in its
// first word) and its KeyPosition, made when missing. 0 or 9000.
int prepareKeyUnit(ufcb* unit, int bytes);


// The error of a node write that failed or fell short: the mapped last error
// (4239 for a full disk), else 50.
int btreeWriteFailure();
