// keyformat.h - the B-tree key file as it lies on the disk, both versions:
// its header, its nodes, and the fields a sharing process keeps in the
// B-tree header (identity, journal mark, change counter, journal
// generation). btree.cpp reads and writes version 1, btree2.cpp version 2,
// keyjournal.cpp the journal mark and generation; the states of a shared
// change these fields go through are told in keyjournal.h. This header
// includes nothing of the file system, so every floor may read it.
//
// Key file (byte offsets, both versions):
//   0     256        key-file header and key-part table (fileformat)
//   256   256        B-tree header
//   512   S per node node n at 512 + S * (n - 1); S is 1024 in version 2, the
//                    key file's record length in version 1
//
// B-tree header (256 bytes at offset 256):
//   0     int32      firstRec: the root's node number (version 2: always 1;
//                    version 1: moves when the root splits or collapses)
//   4     8 bytes    identity: the key file's own number, given at its making,
//                    kept by copies (0 in files made before it was kept); as is
//   12    4 bytes    journal mark (version 2): set while a sharing process's
//                    journal holds a change (keyjournal.h); zero in version 1
//   16    uint32     change count (version 2): odd while a sharing process
//                    changes the index; zero in version 1
//   20    uint32     journal generation (version 2): raised when a process
//                    cuts or deletes the journal; zero in version 1
//   24    55 int32   reserved, zero
//   244   int16      keySize: version 1 the sum of the key-part lengths;
//                    version 2 key bytes + 4 (the record number), at most 128
//   246   int16      version 1: node base, 512 - S; version 2: reserved
//   248   int16      version 1: maxKeys, (S - 8) / (keySize + 4);
//                    version 2: maxInnerKeys, 1012 / (keySize + 8)
//   250   int16      version 1: node size S; version 2: maxKeys, 1016 / (keySize + 4)
//   252   byte       version: 1 or 2
//   253   3 bytes    zero
//
// Version-1 node (M = maxKeys):
//   0     int16      updateCount: raised whenever the node changes
//   2     int16      nbrKeys
//   4     int32      child 0 of an inner node; 0 in a leaf
//   8     M int32    leaf: record number of key i; inner node: child i + 1
//   8+4M  M keys     key i at 8 + 4M + keySize * i
// Entries are ordered by key bytes (unsigned) and, for equal keys, by record
// number. Key i of an inner node lies between child i and child i + 1 and is
// a copy of the first key under child i + 1; inner nodes hold no record
// numbers, so an equal key there is decided by the first record number of
// the right-hand subtree.
//
// Version-2 node (1024 bytes; M is maxKeys in a leaf, maxInnerKeys in an
// inner node), a B+-tree whose leaves hold every entry and whose root is node 1:
//   0              int16           updateCount  raised by 1 at each rewrite in place
//   2              int16           nbrKeys
//   4              int16           leafFlag     1 leaf, 0 inner node
//   6              int16           reserved
//   8              M x int32       record number of entry i
//   8 + 4M         M x keySize     entry i: key bytes, record number in the file's order
//   1020 - 4 x maxInnerKeys        (maxInnerKeys + 1) x int32: children (inner nodes)
// Key i of an inner node is a copy of the first entry of the subtree under
// child i + 1. Slots beyond nbrKeys are zero.
//
// In a file of the other byte order the header's int32 and int16 fields, a
// node's int16 fields, the first nbrKeys + 1 words of its record-number
// array and (version 2) its children are stored reversed.
#pragma once

#define BTREE_HEADER_OFFSET 256
#define BTREE_HEADER_BYTES 256
#define BTREE_FIRST_NODE_OFFSET 512

#define BTREE_IDENTITY_OFFSET 260
#define BTREE_IDENTITY_BYTES 8
// The journal mark: zero when clear. A process sharing the file sets it
// before its journal takes a change and clears it once the journal is empty
// again.
#define BTREE_JOURNAL_MARK_OFFSET 268
#define BTREE_JOURNAL_MARK_BYTES 4
// The change counter, machine order: raised to an odd number under the
// update marker before a sharing process changes the index, to the next even
// number once the change is complete, so that a reader that finds the same
// even number before and after its search knows that nothing changed under it.
#define BTREE_CHANGE_COUNTER_OFFSET 272
#define BTREE_CHANGE_COUNTER_BYTES 4
// The journal generation, machine order: raised under the update marker by
// every process that cuts the journal shorter or deletes it, so that a
// sharing process that finds the number it saw when it last checked its
// handle on the journal keeps using the handle and its mapping.
#define BTREE_JOURNAL_GENERATION_OFFSET 276
#define BTREE_JOURNAL_GENERATION_BYTES 4
#define BTREE_VERSION_OFFSET 508

#define BTREE1_VERSION 1
#define BTREE1_MAX_NODE 4096

#define BTREE2_VERSION 2
#define BTREE2_NODE_BYTES 1024
#define BTREE2_HEADER_OFFSET BTREE_HEADER_OFFSET
#define BTREE2_FIRST_NODE_OFFSET BTREE_FIRST_NODE_OFFSET
#define BTREE2_MAX_KEY_SIZE 128
