// btree2.cpp - B-tree index files of version 2: a B+-tree of 1024-byte nodes
// whose leaves hold every entry (key, record number) and whose root is node 1.
//
// The key file's layout (header and nodes) is told in keyformat.h; this
// file is the one reader and writer of version 2.
#include "files/btree2.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileformat.h"
#include "files/fileos.h"
#include "files/keyengine.h"
#include "files/keyformat.h"
#include "files/keyjournal.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"

#define NODE BTREE2_NODE_BYTES
#define HEADER_BYTES 256
#define ROOT_NODE 1
// Nodes kept in memory for a NOSHR key file: 64 MB at most.
#define KEPT_NODES_MAX 65536
// The mapping of a NOSHR key file grows in steps of this many bytes.
#define VIEW_STEP (16 * 1024 * 1024)

// ---- the work area --------------------------------------------------------

// One per key file, in one allocation with its kept nodes after it: a flag
// byte per kept node, then the nodes.
struct Btree2Work {
    int32_t handle;
    int32_t swapped;
    int32_t keySize;
    int32_t keyLength;          // keySize - 4
    int32_t maxKeys;
    int32_t maxInnerKeys;
    int32_t leafKeyArea;        // 8 + 4 x maxKeys
    int32_t innerKeyArea;       // 8 + 4 x maxInnerKeys
    int32_t childArea;          // 1020 - 4 x maxInnerKeys
    int32_t keepNodes;
    int32_t keptCapacity;       // nodes the allocation has room for
    int32_t brrNumber;          // the node in brr, 0 none
    // A key file whose journal is in memory (held NOSHR, or shared and
    // mapped for reading): its first viewBytes mapped (of the file on
    // viewHandle) for the nodes rewritten in place.
    uint8_t* view;
    int64_t viewBytes;
    int32_t viewHandle;
    int32_t viewRefused;        // the system refused the mapping, or the file was cut short
                                // under it: nodes are written
    // A shared key file: its file mapped for reading (of the file on
    // readViewHandle), so that a node is read without a system call, and
    // how many of its bytes are known to lie within the file. Under the
    // update marker only the holder changes the file, and a completed change
    // never makes it shorter, so a length seen under the marker stays valid
    // until this process cuts the file itself.
    const uint8_t* readView;
    int64_t readViewBytes;
    int64_t readableBytes;
    int32_t readViewHandle;
    int32_t readViewRefused;    // not mapped (a network file system), or the file was cut
                                // short under it: nodes are read
    // The first bytes of a shared key file mapped for storing its change
    // counter, or none: it is written.
    HeaderView counterView;
    uint8_t root[HEADER_BYTES]; // the B-tree header, machine order
    uint8_t brr[NODE];          // the last node read or written, machine order
    // The bulk build: the leaf being filled, one inner node per level and
    // the first entry of each level's subtree.
    int32_t buildActive;
    int32_t buildPrevious[BTREE_MAX_LEVELS + 1];  // [0] the last leaf appended, [d + 1] level d's last node
    int32_t buildFirstRecord[BTREE_MAX_LEVELS];
    uint8_t buildLeaf[NODE];
    uint8_t buildNodes[BTREE_MAX_LEVELS][NODE];
    uint8_t buildFirst[BTREE_MAX_LEVELS][BTREE2_MAX_KEY_SIZE];
};

static Btree2Work* workOf(fcb* keyFile) { return static_cast<Btree2Work*>(keyFile->indexWork); }
static uint8_t* keptFlags(Btree2Work* w) { return reinterpret_cast<uint8_t*>(w + 1); }
static uint8_t* keptNode(Btree2Work* w, int32_t n)
{
    return keptFlags(w) + w->keptCapacity + static_cast<size_t>(n) * NODE;
}

// ---- field access ---------------------------------------------------------

static int16_t get16(const uint8_t* p)
{
    int16_t v;
    memcpy(&v, p, 2);
    return v;
}
static void put16(uint8_t* p, int v)
{
    int16_t x = static_cast<int16_t>(v);
    memcpy(p, &x, 2);
}
static int32_t get32(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}
static void put32(uint8_t* p, int32_t v) { memcpy(p, &v, 4); }
static void swap16(uint8_t* p) { std::swap(p[0], p[1]); }
static void swap32(uint8_t* p)
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}
static int32_t fileOrder(const Btree2Work* w, int32_t v)
{
    if (w->swapped)
        v = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)));
    return v;
}

static int updateCount(const uint8_t* n) { return get16(n); }
static int nbrKeys(const uint8_t* n) { return get16(n + 2); }
static void setNbrKeys(uint8_t* n, int v) { put16(n + 2, v); }
static bool isLeaf(const uint8_t* n) { return get16(n + 4) == 1; }
static int maxOfNode(const Btree2Work* w, const uint8_t* n) { return isLeaf(n) ? w->maxKeys : w->maxInnerKeys; }
static int32_t recOf(const uint8_t* n, int i) { return get32(n + 8 + 4 * i); }
static void setRec(uint8_t* n, int i, int32_t v) { put32(n + 8 + 4 * i, v); }
static uint8_t* keyOf(const Btree2Work* w, uint8_t* n, int i)
{
    return n + (isLeaf(n) ? w->leafKeyArea : w->innerKeyArea) + w->keySize * i;
}
static const uint8_t* keyOf(const Btree2Work* w, const uint8_t* n, int i)
{
    return n + (isLeaf(n) ? w->leafKeyArea : w->innerKeyArea) + w->keySize * i;
}
static int32_t childOf(const Btree2Work* w, const uint8_t* n, int i) { return get32(n + w->childArea + 4 * i); }
static void setChild(const Btree2Work* w, uint8_t* n, int i, int32_t v) { put32(n + w->childArea + 4 * i, v); }

static void clearNode(uint8_t* n, int leaf)
{
    memset(n, 0, NODE);
    put16(n + 4, leaf);
}

static int64_t nodeOffset(int32_t n) { return BTREE2_FIRST_NODE_OFFSET + static_cast<int64_t>(NODE) * (n - 1); }

// Compares key bytes as memcmp does, eight at a time as one big-endian
// number and the rest a byte at a time, without a call: the search makes
// this comparison a few dozen times per operation.
[[gnu::always_inline]] static inline int compareKeys(const uint8_t* a, const uint8_t* b, int length)
{
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t x, y;
        memcpy(&x, a + i, 8);
        memcpy(&y, b + i, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little) {
                x = __builtin_bswap64(x);
                y = __builtin_bswap64(y);
            }
            return x < y ? -1 : 1;
        }
    }
    for (; i < length; i++)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Compares entry i of a node with a search value: key bytes over length,
// then the record number (signed).
[[gnu::always_inline]] static inline int compareEntry(const Btree2Work* w, const uint8_t* node, int i, const uint8_t* key,
                                                      int length, int32_t rec)
{
    int order = compareKeys(keyOf(w, node, i), key, length);
    if (order != 0)
        return order;
    int32_t r = recOf(node, i);
    return r < rec ? -1 : r > rec ? 1 : 0;
}

// ---- node transfer --------------------------------------------------------

static void forgetKept(Btree2Work* w)
{
    if (w->keptCapacity > 0)
        memset(keptFlags(w), 0, static_cast<size_t>(w->keptCapacity));
}

// Gives the work area room to keep nodes; it moves, so no caller may hold
// a pointer into it across this call. 0 or 9000.
static int makeRoomToKeep(fcb* keyFile)
{
    Btree2Work* w = workOf(keyFile);
    if (w->keptCapacity > 0)
        return 0;
    size_t bytes = sizeof(Btree2Work) + static_cast<size_t>(KEPT_NODES_MAX) * (NODE + 1);
    auto* moved = static_cast<Btree2Work*>(ZV_MALLOC(bytes));
    if (!moved)
        return ERR_OUT_OF_MEMORY;
    memcpy(moved, w, sizeof(Btree2Work));
    moved->keptCapacity = KEPT_NODES_MAX;
    memset(keptFlags(moved), 0, KEPT_NODES_MAX);
    ZV_FREE(w);
    keyFile->indexWork = moved;
    return 0;
}

static void keep(fcb* keyFile, int32_t n, const uint8_t* node)
{
    Btree2Work* w = workOf(keyFile);
    if (!w->keepNodes || n >= w->keptCapacity)
        return;
    memcpy(keptNode(w, n), node, NODE);
    keptFlags(w)[n] = 1;
}

static void unkeep(Btree2Work* w, int32_t n)
{
    if (n >= 0 && n < w->keptCapacity)
        keptFlags(w)[n] = 0;
}

static void dropReadView(Btree2Work* w)
{
    fileOsUnmap(w->readView, w->readViewBytes);
    w->readView = nullptr;
    w->readViewBytes = 0;
    w->readViewHandle = 0;
    w->readableBytes = 0;
}

// Another program cut the key file short under the mapping: the nodes are
// read through the handle from then on, which reports what is missing.
static void readViewLost(Btree2Work* w)
{
    dropReadView(w);
    w->readViewRefused = 1;
}

// This process has cut the key file shorter (a change taken back): the
// length is learnt again before a node is read from the mapping.
static void forgetReadableLength(Btree2Work* w) { w->readableBytes = 0; }

// How nodes are read: under the update marker (or from a file held NOSHR),
// where the file's length may be learnt again, or by a search without the
// marker, checked by the change counter afterwards, which reads only up to
// the length learnt under it: a length learnt then could be cut back by a
// rollback before the search ends.
enum NodeReads { UNDER_MARKER, WITHOUT_MARKER };

// Node n of a key file where it lies in the file's mapping (file order, not
// yet checked), or none: the node is then read through the handle. A shared
// key file reads every node there, one held NOSHR those it has no room to
// keep. A node past the length known is looked for after the file's length
// is learnt again, under the marker; one past the end of the file is never
// touched.
static const uint8_t* mappedNode(Btree2Work* w, int32_t n, NodeReads reads)
{
    if ((w->keepNodes && n < w->keptCapacity) || w->readViewRefused || n < 1)
        return nullptr;
    int64_t end = nodeOffset(n) + NODE;
    if (w->readView && w->readViewHandle != w->handle)
        dropReadView(w);
    if (end > w->readableBytes) {
        if (reads == WITHOUT_MARKER)
            return nullptr;
        int saved = fileOsGetError();
        int64_t size = fileOsLength(w->handle);
        fileOsSetError(saved);
        if (size < end)
            return nullptr;
        w->readableBytes = size;
    }
    if (end > w->readViewBytes) {
        int64_t bytes = std::max((w->readableBytes + VIEW_STEP - 1) / VIEW_STEP * VIEW_STEP, 2 * w->readViewBytes);
        int64_t readable = w->readableBytes;
        int saved = fileOsGetError();
        dropReadView(w);
        w->readView = fileOsMapToRead(w->handle, bytes);
        fileOsSetError(saved);
        if (!w->readView) {
            w->readViewRefused = 1;
            return nullptr;
        }
        w->readViewBytes = bytes;
        w->readViewHandle = w->handle;
        w->readableBytes = readable;
    }
    return w->readView + nodeOffset(n);
}

// The journal mark of a shared key file where the file's mapping shows it,
// copied into copy, or none: the journal is then looked for by name.
static const uint8_t* mappedJournalMark(Btree2Work* w, uint8_t* copy, NodeReads reads)
{
    if (!mappedNode(w, ROOT_NODE, reads))
        return nullptr;
    const uint8_t* mark = w->readView + BTREE_JOURNAL_MARK_OFFSET;
    if (!fileOsOnMapping(mark, BTREE_JOURNAL_MARK_BYTES, [&] { memcpy(copy, mark, BTREE_JOURNAL_MARK_BYTES); })) {
        readViewLost(w);
        return nullptr;
    }
    return copy;
}

// Loads the change counter of a shared key file where the file's mapping
// shows it: true, or false when it does not.
static bool mappedCounter(Btree2Work* w, uint32_t* value, NodeReads reads)
{
    if (!mappedNode(w, ROOT_NODE, reads))
        return false;
    const uint8_t* counter = w->readView + BTREE_CHANGE_COUNTER_OFFSET;
    if (!fileOsOnMapping(counter, BTREE_CHANGE_COUNTER_BYTES, [&] {
            *value = __atomic_load_n(reinterpret_cast<const uint32_t*>(counter), __ATOMIC_ACQUIRE);
        })) {
        readViewLost(w);
        return false;
    }
    return true;
}

// The change counter as the file holds it now: read from the mapping, or
// from the file. The caller holds the update marker.
static uint32_t changeCounter(Btree2Work* w)
{
    uint32_t value = 0;
    if (mappedCounter(w, &value, UNDER_MARKER))
        return value;
    int saved = fileOsGetError();
    if (qkshareReadAt(w->handle, &value, BTREE_CHANGE_COUNTER_BYTES, BTREE_CHANGE_COUNTER_OFFSET) != BTREE_CHANGE_COUNTER_BYTES)
        value = 0;
    fileOsSetError(saved);
    return value;
}

// Stores the change counter, under the update marker: into a mapping of the
// file's first bytes (no system call; four aligned bytes are never half
// stored), or through the handle where the file cannot be mapped for
// writing (a handle open for reading only, a network file system). Every
// process sees the store before any later store of this one, which is all
// a reader without the marker relies on: no later load here waits on it,
// so it needs no full fence. 0, or the error of a store that did not
// happen (the file layer's, else 50): the counter is then as it was.
static int setChangeCounter(fcb* keyFile, Btree2Work* w, uint32_t value)
{
    int saved = fileOsGetError();
    int error = 0;
    if (!headerViewReady(&w->counterView, w->handle, BTREE2_FIRST_NODE_OFFSET, HEADERVIEW_IN_PLACE)
        || !headerViewStore(&w->counterView, BTREE_CHANGE_COUNTER_OFFSET, &value, BTREE_CHANGE_COUNTER_BYTES)) {
        fileOsSetError(0);
        // A file number that reads only still settles a dead writer's change.
        if (keyJournalWriteKeyFile(keyFile, &value, BTREE_CHANGE_COUNTER_BYTES, BTREE_CHANGE_COUNTER_OFFSET) !=
            BTREE_CHANGE_COUNTER_BYTES) {
            error = fileOsGetError();
            if (error == 0 || error == ERR_END_OF_FILE)
                error = ERR_WRITE_INCOMPLETE;
        }
    }
    std::atomic_thread_fence(std::memory_order_acq_rel);
    fileOsSetError(saved);
    return error;
}

// The states of a shared change (keyjournal.h) that this process sees of its
// own: idle (the marker not held here, no journal open), held (the marker
// held, no journal open: a read, or a change not yet journaled or already
// complete), opened (held, the counter odd) and journaled (opened, with the
// journal open). The test build checks them as a change moves through them.
enum SharedChange { CHANGE_IDLE, CHANGE_HELD, CHANGE_OPENED, CHANGE_JOURNALED };

static void checkSharedChange(fcb* keyFile, SharedChange state)
{
    keyChangeCheck(keyFile, state == CHANGE_IDLE        ? KEY_CHANGE_IDLE
                            : state == CHANGE_JOURNALED ? KEY_CHANGE_JOURNALED
                                                        : KEY_CHANGE_HELD);
    ZV_INVARIANT(state < CHANGE_OPENED || changeCounter(workOf(keyFile)) % 2 == 1);
}

// The kept copy of node n (machine order, already checked when it was
// read), or none: a search reads it where it lies instead of copying it.
static const uint8_t* keptCopy(Btree2Work* w, int32_t n)
{
    if (w->keepNodes && n >= 1 && n < w->keptCapacity && keptFlags(w)[n])
        return keptNode(w, n);
    return nullptr;
}

// Reads node n into out (machine order): 0 or 4123. The node's counts are
// checked against the maxima before anyone trusts them.
static int readNode(fcb* keyFile, int32_t n, uint8_t* out, NodeReads reads)
{
    Btree2Work* w = workOf(keyFile);
    if (n < 1)
        return ERR_INDEX_DAMAGED;
    if (w->keepNodes && n < w->keptCapacity && keptFlags(w)[n]) {
        memcpy(out, keptNode(w, n), NODE);
        return 0;
    }
    const uint8_t* mapped = mappedNode(w, n, reads);
    if (mapped && !fileOsOnMapping(mapped, NODE, [&] { memcpy(out, mapped, NODE); })) {
        readViewLost(w);
        mapped = nullptr;
    }
    if (!mapped && (fileOsSeek(w->handle, nodeOffset(n), 0) < 0 || fileOsRead(w->handle, out, NODE) != NODE))
        return ERR_INDEX_DAMAGED;
    if (w->swapped) {
        int count = static_cast<int>(__builtin_bswap16(static_cast<uint16_t>(get16(out + 2))));
        int leaf = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(get16(out + 4))));
        int most = leaf == 1 ? w->maxKeys : w->maxInnerKeys;
        if (count < 0 || count > most)
            return ERR_INDEX_DAMAGED;
        // A full node has no free slot after its record numbers: the word
        // converted there is the first word of entry 0.
        for (int off = 0; off < 8; off += 2)
            swap16(out + off);
        for (int i = 0; i <= count; i++)
            swap32(out + 8 + 4 * i);
        if (leaf != 1)
            for (int i = 0; i <= w->maxInnerKeys; i++)
                swap32(out + w->childArea + 4 * i);
    }
    int leaf = get16(out + 4);
    if (leaf != 0 && leaf != 1)
        return ERR_INDEX_DAMAGED;
    if (nbrKeys(out) < 0 || nbrKeys(out) > maxOfNode(w, out))
        return ERR_INDEX_DAMAGED;
    keep(keyFile, n, out);
    return 0;
}

// Writes node n from node (machine order) and leaves the kept copy alone:
// 0, or 50 with the node's kept copy forgotten (the file may hold part of
// the new bytes).
// A node (machine order) as its bytes lie in the file: node itself, or out
// holding the converted copy.
static const uint8_t* inFileOrder(const Btree2Work* w, const uint8_t* node, uint8_t* out)
{
    if (!w->swapped)
        return node;
    memcpy(out, node, NODE);
    int count = nbrKeys(out);
    bool leaf = isLeaf(out);
    for (int off = 0; off < 8; off += 2)
        swap16(out + off);
    for (int i = 0; i <= count; i++)
        swap32(out + 8 + 4 * i);
    if (!leaf)
        for (int i = 0; i <= w->maxInnerKeys; i++)
            swap32(out + w->childArea + 4 * i);
    return out;
}

static int putNode(Btree2Work* w, int32_t n, const uint8_t* node)
{
    uint8_t out[NODE];
    const uint8_t* from = inFileOrder(w, node, out);
    if (fileOsSeek(w->handle, nodeOffset(n), 0) < 0 || fileOsWrite(w->handle, from, NODE) != NODE) {
        int error = btreeWriteFailure();
        unkeep(w, n);
        return error;
    }
    return 0;
}

// Writes node n from node (machine order) and keeps it: 0, or the error of
// the write (4239 on a full disk, 50 for a short write without one).
static int writeNode(fcb* keyFile, int32_t n, const uint8_t* node)
{
    int r = putNode(workOf(keyFile), n, node);
    if (r == 0)
        keep(keyFile, n, node);
    return r;
}

static void dropView(Btree2Work* w)
{
    fileOsUnmap(w->view, w->viewBytes);
    w->view = nullptr;
    w->viewBytes = 0;
    w->viewHandle = 0;
}

// Another program cut the key file short under the mapping: the nodes are
// written through the handle from then on.
static void viewLost(Btree2Work* w)
{
    dropView(w);
    w->viewRefused = 1;
}

// A mapping of the key file that reaches past node `last`, for the nodes an
// update rewrites in place, or none (they are written through the handle).
// Only a file whose journal is in memory has one: held NOSHR, or shared
// where the system maps the file for reading (every process of this machine
// then sees a store at once, as it sees a write). A store there costs no
// system call but can be cut short, so every update stored there is
// journaled.
static uint8_t* viewFor(fcb* keyFile, int32_t last)
{
    Btree2Work* w = workOf(keyFile);
    bool shared = !w->keepNodes;
    bool inMemory = (!shared || (w->readView && w->readViewHandle == w->handle)) && keyJournalInMemory(keyFile, shared);
    if (w->view && (w->viewHandle != w->handle || !inMemory))
        dropView(w);
    if (w->viewRefused || !inMemory)
        return nullptr;
    int64_t end = nodeOffset(last) + NODE;
    if (end > w->viewBytes) {
        int64_t bytes = std::max((end + VIEW_STEP - 1) / VIEW_STEP * VIEW_STEP, 2 * w->viewBytes);
        int saved = fileOsGetError();
        dropView(w);
        w->view = fileOsMapInPlace(w->handle, bytes);
        if (!w->view) {
            w->viewRefused = 1;
            fileOsSetError(saved);
            return nullptr;
        }
        w->viewBytes = bytes;
        w->viewHandle = w->handle;
    }
    return w->view;
}

// The number the next appended node gets: 0 or 4123 when the file does not
// end at a node boundary.
// inChange: the caller is an update inside the key file's open change,
// which knows the file's length while it has appended nothing (every node
// such an update appends goes through the journal first), so that no
// system call is needed.
static int nextNodeNumber(fcb* keyFile, int32_t* number, int64_t* length, bool inChange = false)
{
    Btree2Work* w = workOf(keyFile);
    int64_t size = inChange ? keyJournalLength(keyFile) : -1;
    if (size < 0)
        size = fileOsLength(w->handle);
    else
        ZV_INVARIANT(size == fileOsLength(w->handle));
    if (size < BTREE2_FIRST_NODE_OFFSET + NODE || (size - BTREE2_FIRST_NODE_OFFSET) % NODE != 0)
        return ERR_INDEX_DAMAGED;
    *length = size;
    *number = static_cast<int32_t>((size + 512) / NODE);
    return 0;
}

// ---- the header -----------------------------------------------------------

static int keyPartsLength(const fcb* keyFile)
{
    int length = 0;
    if (!keyFile->keyParts)
        return 0;
    for (int i = 0; i < MAX_KEY_PARTS && i < keyFile->keyPartCount; i++) {
        const KeyPart& part = keyFile->keyParts[i];
        if (part.position == 0 || part.position == KEY_PART_END)
            break;
        length += part.length;
    }
    return length;
}

static void deriveOffsets(Btree2Work* w)
{
    w->keySize = get16(w->root + 244);
    w->keyLength = w->keySize - 4;
    w->maxInnerKeys = get16(w->root + 248);
    w->maxKeys = get16(w->root + 250);
    w->leafKeyArea = 8 + 4 * w->maxKeys;
    w->innerKeyArea = 8 + 4 * w->maxInnerKeys;
    w->childArea = 1020 - 4 * w->maxInnerKeys;
}

static int newWork(fcb* keyFile)
{
    if (keyFile->indexWork)
        return 0;
    auto* w = static_cast<Btree2Work*>(ZV_CALLOC(1, sizeof(Btree2Work)));
    if (!w)
        return ERR_OUT_OF_MEMORY;
    keyFile->indexWork = w;
    return 0;
}

static void headerToFileOrder(const Btree2Work* w, uint8_t* bytes)
{
    if (!w->swapped)
        return;
    for (int i = 0; i < 61; i++)
        swap32(bytes + 4 * i);
    for (int off = 244; off <= 250; off += 2)
        swap16(bytes + off);
}

int createBtree2(fcb* keyFile, int handle)
{
    int keySize = 4 + keyPartsLength(keyFile);
    if (keySize > BTREE2_MAX_KEY_SIZE || keySize <= 4)
        return -1;
    uint8_t header[HEADER_BYTES] = {};
    put32(header, ROOT_NODE);
    put16(header + 244, keySize);
    put16(header + 248, 1012 / (keySize + 8));
    put16(header + 250, 1016 / (keySize + 4));
    header[252] = 2;
    uint8_t stored[HEADER_BYTES];
    memcpy(stored, header, HEADER_BYTES);
    Btree2Work probe{};
    probe.swapped = keyFile->swapped;
    headerToFileOrder(&probe, stored);
    uint64_t identity = newKeyFileIdentity();
    memcpy(stored + BTREE_IDENTITY_OFFSET - BTREE2_HEADER_OFFSET, &identity, BTREE_IDENTITY_BYTES);
    uint8_t leaf[NODE];
    clearNode(leaf, 1);
    if (probe.swapped)
        swap16(leaf + 4);
    if (fileOsSeek(handle, BTREE2_HEADER_OFFSET, 0) < 0 || fileOsWrite(handle, stored, HEADER_BYTES) != HEADER_BYTES
        || fileOsWrite(handle, leaf, NODE) != NODE)
        return -1;
    keyFile->btreeVersion = 2;
    if (keyFile->indexWork) {
        Btree2Work* w = workOf(keyFile);
        memcpy(w->root, header, HEADER_BYTES);
        w->handle = handle;
        w->swapped = keyFile->swapped;
        deriveOffsets(w);
        forgetKept(w);
        forgetReadableLength(w);
        clearNode(w->brr, 1);
        w->brrNumber = ROOT_NODE;
        w->buildActive = 0;
    }
    return 0;
}

int openBtree2(fcb* keyFile, int handle)
{
    if (newWork(keyFile) != 0)
        return ERR_OUT_OF_MEMORY;
    Btree2Work* w = workOf(keyFile);
    uint8_t header[HEADER_BYTES];
    if (fileOsSeek(handle, BTREE2_HEADER_OFFSET, 0) < 0 || fileOsRead(handle, header, HEADER_BYTES) != HEADER_BYTES)
        return ERR_INDEX_HEADER;
    w->swapped = keyFile->swapped;
    headerToFileOrder(w, header);
    int keySize = get16(header + 244);
    // A damaged header is reported as one that does not fit the key file.
    if (keySize != 4 + keyPartsLength(keyFile) || keySize > BTREE2_MAX_KEY_SIZE || get32(header) != ROOT_NODE
        || header[252] != 2 || get16(header + 248) != 1012 / (keySize + 8) || get16(header + 250) != 1016 / (keySize + 4))
        return ERR_INDEX_HEADER;
    memcpy(w->root, header, HEADER_BYTES);
    w->handle = handle;
    deriveOffsets(w);
    forgetKept(w);
    dropReadView(w);
    headerViewDrop(&w->counterView);
    w->brrNumber = 0;
    keyFile->btreeVersion = 2;
    return 0;
}

void closeBtree2(fcb* keyFile)
{
    if (Btree2Work* w = workOf(keyFile)) {
        dropView(w);
        dropReadView(w);
        headerViewDrop(&w->counterView);
    }
    ZV_FREE(keyFile->indexWork);
    keyFile->indexWork = nullptr;
}

void btree2KeepNodes(fcb* keyFile, int on)
{
    Btree2Work* w = workOf(keyFile);
    if (!w)
        return;
    if (!on || !w->keepNodes)
        forgetKept(w);
    // Without room the nodes are simply read each time.
    if (on && makeRoomToKeep(keyFile) != 0)
        on = 0;
    workOf(keyFile)->keepNodes = on ? 1 : 0;
}

// ---- search ---------------------------------------------------------------

// What a search takes from one node on its way down: at is the index where
// the value is or would go, found whether the entry there equals it, child
// (an inner node's) the node to go down to.
struct SearchStep {
    int count;
    bool leaf;
    int at;
    bool found;
    int update;
    int32_t child;
};

// The step through node (machine order, counts within the maxima) for
// (key over length, rec); made in line, as the search's inner loop.
[[gnu::always_inline]] static inline void stepThrough(const Btree2Work* w, const uint8_t* node, const uint8_t* key,
                                                      int length, int32_t rec, SearchStep* step)
{
    int count = nbrKeys(node);
    bool leaf = isLeaf(node);
    int lo = 0, hi = count;
    bool found = false;
    while (lo != hi) {
        int mid = lo + (hi - lo) / 2;
        int order = compareEntry(w, node, mid, key, length, rec);
        if (order < 0)
            lo = mid + 1;
        else if (order > 0)
            hi = mid;
        else {
            lo = leaf ? mid : mid + 1;
            found = true;
            break;
        }
    }
    *step = SearchStep{count, leaf, lo, found, updateCount(node), leaf ? 0 : childOf(w, node, lo)};
}

// The step through node n of a shared key file of this machine's byte order
// where it lies in the mapping, a leaf copied into brr: true; false when the
// node is not mapped, its counts are beyond the maxima (it is then read, and
// a damaged one reported, by readNode) or the file was cut short under it.
static bool stepThroughMapped(Btree2Work* w, int32_t n, const uint8_t* key, int length, int32_t rec, SearchStep* step,
                              NodeReads reads)
{
    if (w->swapped)
        return false;
    const uint8_t* node = mappedNode(w, n, reads);
    if (!node)
        return false;
    bool taken = false;
    bool ranThrough = fileOsOnMapping(node, NODE, [&] {
        int leaf = get16(node + 4);
        if ((leaf != 0 && leaf != 1) || nbrKeys(node) < 0 || nbrKeys(node) > maxOfNode(w, node))
            return;
        stepThrough(w, node, key, length, rec, step);
        if (step->leaf) {
            memcpy(w->brr, node, NODE);
            w->brrNumber = n;
        }
        taken = true;
    });
    if (!ranThrough) {
        readViewLost(w);
        w->brrNumber = 0;
    }
    return ranThrough && taken;
}

// Searches from the root for (key over length, rec). The position names
// the leaf and the index where the value is or would go; *equal tells
// whether the entry there equals it. The leaf is left in brr. 0, 4272 for
// an empty leaf, or 4123.
static int search(fcb* keyFile, BtreePosition* pos, const uint8_t* key, int length, int32_t rec, bool* equal,
                  NodeReads reads)
{
    Btree2Work* w = workOf(keyFile);
    int32_t n = ROOT_NODE;
    *equal = false;
    for (int level = 0;; level++) {
        if (level >= BTREE_MAX_LEVELS)
            return ERR_INDEX_DAMAGED;
        SearchStep step;
        if (const uint8_t* kept = keptCopy(w, n)) {
            stepThrough(w, kept, key, length, rec, &step);
            if (step.leaf) {
                memcpy(w->brr, kept, NODE);
                w->brrNumber = n;
            }
        } else if (!stepThroughMapped(w, n, key, length, rec, &step, reads)) {
            int r = readNode(keyFile, n, w->brr, reads);
            if (r != 0)
                return r;
            w->brrNumber = n;
            stepThrough(w, w->brr, key, length, rec, &step);
        }
        pos->brec[level] = n;
        pos->bknbr[level] = step.at;
        pos->bupdate[level] = step.update;
        if (step.leaf) {
            pos->blevel = level;
            *equal = step.found;
            return step.count == 0 ? ERR_KEY_NOT_FOUND : 0;
        }
        n = step.child;
    }
}

// ---- steps ----------------------------------------------------------------

// Descends from level 'from' (whose node is in brr and index set) to a
// leaf, taking the first (last = false) or last child at each level; the
// leaf index is the first or last entry.
static int descend(fcb* keyFile, BtreePosition* pos, int from, bool last, NodeReads reads)
{
    Btree2Work* w = workOf(keyFile);
    int level = from;
    for (;;) {
        if (isLeaf(w->brr)) {
            pos->blevel = level;
            return 0;
        }
        int32_t child = childOf(w, w->brr, pos->bknbr[level]);
        if (++level >= BTREE_MAX_LEVELS)
            return ERR_INDEX_DAMAGED;
        int r = readNode(keyFile, child, w->brr, reads);
        if (r != 0)
            return r;
        w->brrNumber = child;
        pos->brec[level] = child;
        pos->bupdate[level] = updateCount(w->brr);
        pos->bknbr[level] = last ? (isLeaf(w->brr) ? nbrKeys(w->brr) - 1 : nbrKeys(w->brr)) : 0;
    }
}

static int firstOrLast(fcb* keyFile, BtreePosition* pos, bool last, NodeReads reads)
{
    Btree2Work* w = workOf(keyFile);
    int r = readNode(keyFile, ROOT_NODE, w->brr, reads);
    if (r != 0)
        return r;
    w->brrNumber = ROOT_NODE;
    pos->brec[0] = ROOT_NODE;
    pos->bupdate[0] = updateCount(w->brr);
    pos->bknbr[0] = last ? (isLeaf(w->brr) ? nbrKeys(w->brr) - 1 : nbrKeys(w->brr)) : 0;
    r = descend(keyFile, pos, 0, last, reads);
    if (r != 0)
        return r;
    // An index without entries is at its end either way, as version 1 and
    // ISAM answer, so that a program's READ ... EOF takes its exit.
    if (nbrKeys(w->brr) == 0)
        return ERR_END_OF_FILE;
    return 0;
}

// One step from a position whose leaf is in brr: forward or back. 4270
// when there is no entry that way (the position is then unchanged).
static int stepFrom(fcb* keyFile, BtreePosition* pos, bool forward, NodeReads reads)
{
    Btree2Work* w = workOf(keyFile);
    BtreePosition saved = *pos;
    for (;;) {
        int level = pos->blevel;
        int index = pos->bknbr[level] + (forward ? 1 : -1);
        if (index >= 0 && index < nbrKeys(w->brr)) {
            pos->bknbr[level] = index;
            return 0;
        }
        // Climb to the nearest level that has a further child that way.
        int up = level - 1;
        for (; up >= 0; up--) {
            int r = readNode(keyFile, pos->brec[up], w->brr, reads);
            if (r != 0) {
                *pos = saved;
                return r;
            }
            w->brrNumber = pos->brec[up];
            if (forward ? pos->bknbr[up] < nbrKeys(w->brr) : pos->bknbr[up] > 0)
                break;
        }
        if (up < 0) {
            *pos = saved;
            readNode(keyFile, pos->brec[pos->blevel], w->brr, reads);
            w->brrNumber = pos->brec[pos->blevel];
            return ERR_END_OF_FILE;
        }
        pos->bknbr[up] += forward ? 1 : -1;
        int r = descend(keyFile, pos, up, !forward, reads);
        if (r != 0) {
            *pos = saved;
            return r;
        }
        // Land just before (or after) the leaf's entries, so the loop takes
        // its first (or last) one; an empty leaf is passed.
        pos->bknbr[pos->blevel] = forward ? -1 : nbrKeys(w->brr);
    }
}

// Whether every node of the position's path is as it was when the position
// was taken; the leaf is left in brr. The change counters are 16 bits and
// come round again after 65,536 rewrites, so the path is also checked
// itself: each inner node still leads to the next node of the path, and the
// leaf still holds the entry (lastKey, lastRecord) at the position's index.
// A path that passes both is a valid path of the tree as it is now, so a
// step from it is right whatever happened in between.
static int pathUnchanged(fcb* keyFile, const BtreePosition* pos, const uint8_t* lastKey, int32_t lastRecord,
                         bool* same, NodeReads reads)
{
    Btree2Work* w = workOf(keyFile);
    *same = false;
    for (int level = 0; level <= pos->blevel; level++) {
        int r = readNode(keyFile, pos->brec[level], w->brr, reads);
        if (r != 0)
            return r;
        w->brrNumber = pos->brec[level];
        bool leaf = level == pos->blevel;
        if (updateCount(w->brr) != pos->bupdate[level] || isLeaf(w->brr) != leaf)
            return 0;
        int index = pos->bknbr[level];
        if (!leaf && (index < 0 || index > nbrKeys(w->brr) || childOf(w, w->brr, index) != pos->brec[level + 1]))
            return 0;
        if (leaf && (index < 0 || index >= nbrKeys(w->brr) ||
                     compareEntry(w, w->brr, index, lastKey, w->keyLength, lastRecord) != 0))
            return 0;
    }
    *same = true;
    return 0;
}

// A step from the entry (lastKey, lastRecord). When any node of the path
// changed since the position was taken, the position is found again from
// that entry, whether it is still there or not.
static int step(fcb* keyFile, BtreePosition* pos, bool forward, const uint8_t* lastKey, int32_t lastRecord,
                NodeReads reads)
{
    Btree2Work* w = workOf(keyFile);
    bool same = false;
    int r = pathUnchanged(keyFile, pos, lastKey, lastRecord, &same, reads);
    if (r != 0)
        return r;
    if (same)
        return stepFrom(keyFile, pos, forward, reads);
    BtreePosition fresh = *pos;
    bool equal = false;
    r = search(keyFile, &fresh, lastKey, w->keyLength, lastRecord, &equal, reads);
    if (r == ERR_KEY_NOT_FOUND)
        return ERR_END_OF_FILE;
    if (r != 0)
        return r;
    // Put the index on the entry itself, or between its neighbours when it
    // is gone, so that the step lands on the next or previous one.
    if (forward && !equal)
        fresh.bknbr[fresh.blevel] -= 1;
    r = stepFrom(keyFile, &fresh, forward, reads);
    if (r == 0)
        *pos = fresh;
    return r;
}

// ---- finding an entry for a read mode -------------------------------------

// btree2Find with its nodes read as reads says.
static int findFor(fcb* keyFile, BtreePosition* position, int mode, const uint8_t* search_, int searchLength,
                   const uint8_t* lastKey, int32_t lastRecord, uint8_t* foundKey, int32_t* foundRecord,
                   NodeReads reads)
{
    Btree2Work* w = workOf(keyFile);
    if (!w)
        return ERR_INDEX_HEADER;
    BtreePosition pos = *position;
    int r = 0;
    bool equal = false;
    switch (mode) {
    case 104:
        if (lastRecord == 0)
            return ERR_NO_CURRENT_RECORD;
        r = search(keyFile, &pos, lastKey, w->keyLength, lastRecord, &equal, reads);
        if (r == 0 && !equal)
            r = ERR_KEY_NOT_FOUND;
        break;
    case 105:
    case 110:
        if (position->blevel < 0) {
            r = firstOrLast(keyFile, &pos, mode == 105, reads);
            break;
        }
        r = step(keyFile, &pos, mode == 110, lastKey, lastRecord, reads);
        break;
    case 107:
    case 108: {
        int length = searchLength < w->keyLength ? searchLength : w->keyLength;
        if (length < 0)
            length = 0;
        r = search(keyFile, &pos, search_, length, 0, &equal, reads);
        if (r != 0)
            break;
        if (pos.bknbr[pos.blevel] >= nbrKeys(w->brr)) {
            pos.bknbr[pos.blevel] = nbrKeys(w->brr) - 1;
            r = stepFrom(keyFile, &pos, true, reads);
            if (r == ERR_END_OF_FILE)
                r = ERR_KEY_NOT_FOUND;
            if (r != 0)
                break;
        }
        if (mode == 107 && memcmp(keyOf(w, w->brr, pos.bknbr[pos.blevel]), search_, static_cast<size_t>(length)) != 0)
            r = ERR_KEY_NOT_FOUND;
        break;
    }
    case 109:
        r = firstOrLast(keyFile, &pos, true, reads);
        break;
    default:
        return ERR_BAD_FILE_ACTION;
    }
    if (r != 0)
        return r;
    int index = pos.bknbr[pos.blevel];
    if (foundKey)
        memcpy(foundKey, keyOf(w, w->brr, index), static_cast<size_t>(w->keyLength));
    if (foundRecord)
        *foundRecord = recOf(w->brr, index);
    *position = pos;
    return 0;
}

int btree2Find(fcb* keyFile, BtreePosition* position, int mode, const uint8_t* search_, int searchLength,
               const uint8_t* lastKey, int32_t lastRecord, uint8_t* foundKey, int32_t* foundRecord)
{
    return findFor(keyFile, position, mode, search_, searchLength, lastKey, lastRecord, foundKey, foundRecord,
                   UNDER_MARKER);
}

// Where the entry (key, record number) stands or would stand: *pos its leaf
// position, *equal whether it is there. 0, 4124 for a key file without its
// work, or the search's error.
static int findEntry(fcb* keyFile, const uint8_t* key, int32_t recordNumber, BtreePosition* pos, bool* equal,
                     NodeReads reads)
{
    Btree2Work* w = workOf(keyFile);
    if (!w)
        return ERR_INDEX_HEADER;
    *pos = BtreePosition{};
    *equal = false;
    return search(keyFile, pos, key, w->keyLength, recordNumber, equal, reads);
}

// btree2Contains with its nodes read as reads says.
static int containsFor(fcb* keyFile, const uint8_t* key, int32_t recordNumber, NodeReads reads)
{
    BtreePosition pos;
    bool equal;
    int r = findEntry(keyFile, key, recordNumber, &pos, &equal, reads);
    if (r != 0)
        return r;
    return equal ? 0 : ERR_KEY_NOT_FOUND;
}

int btree2Contains(fcb* keyFile, const uint8_t* key, int32_t recordNumber)
{
    return containsFor(keyFile, key, recordNumber, UNDER_MARKER);
}

// ---- updates: planned in memory, then written -----------------------------

// The nodes one update writes: appended nodes first, in the order they are
// listed, then the nodes rewritten in place, deepest first, the root last.
// A failure takes back what was written, so the index is as before.
struct UpdatePlan {
    struct Item {
        int32_t number;
        int32_t append;         // 0 rewritten in place, 1 appended, 2 left out (abandoned)
        const uint8_t* kept;    // in-place items: the node as read when it is kept or in brr, else none
        uint8_t copy[NODE];     // in-place items: the node as read when it is not kept
        uint8_t node[NODE];
    };
    int count = 0;
    Item items[3 * BTREE_MAX_LEVELS + 2];
};

// Entries of a leaf, or keys and children of an inner node, gathered in
// order so that two neighbours can be merged or shared out again.
struct Gathered {
    int count = 0;
    int32_t recs[2 * 113 + 1];
    uint8_t keys[2 * 113 + 1][BTREE2_MAX_KEY_SIZE];
    int32_t children[2 * 113 + 2];
};

// The plan and the gathering area of the update being made: updates run one
// at a time on the main thread.
static UpdatePlan thePlan;
static Gathered theGathered;

// An in-place item's node as it was before the update. Kept copies change
// only when the whole plan is written, and so does the leaf the update's
// search left in brr, so either serves.
static const uint8_t* before(const UpdatePlan::Item& item) { return item.kept ? item.kept : item.copy; }

static UpdatePlan* freshPlan()
{
    thePlan.count = 0;
    return &thePlan;
}

static UpdatePlan::Item* planFind(UpdatePlan* plan, int32_t number)
{
    for (int i = 0; i < plan->count; i++)
        if (plan->items[i].number == number)
            return &plan->items[i];
    return nullptr;
}

// The working copy of a node rewritten in place, read on first use unless
// it is kept or is the leaf in brr (searched: the position's last level).
static int planNode(fcb* keyFile, UpdatePlan* plan, int32_t number, uint8_t** node, const BtreePosition* searched = nullptr)
{
    UpdatePlan::Item* item = planFind(plan, number);
    if (!item) {
        Btree2Work* w = workOf(keyFile);
        item = &plan->items[plan->count];
        item->kept = keptCopy(w, number);
        if (!item->kept && searched && number == searched->brec[searched->blevel] && w->brrNumber == number)
            item->kept = w->brr;
        if (!item->kept) {
            int r = readNode(keyFile, number, item->copy, UNDER_MARKER);
            if (r != 0)
                return r;
        }
        plan->count++;
        item->number = number;
        item->append = 0;
        memcpy(item->node, before(*item), NODE);
    }
    *node = item->node;
    return 0;
}

static uint8_t* planAppend(UpdatePlan* plan, int32_t number, int leaf)
{
    UpdatePlan::Item* item = &plan->items[plan->count++];
    item->number = number;
    item->append = 1;
    item->kept = nullptr;
    clearNode(item->node, leaf);
    return item->node;
}

// Moves an in-place item to the end of the write order (the root is written last).
static void planLast(UpdatePlan* plan, int32_t number)
{
    for (int i = 0; i < plan->count; i++)
        if (plan->items[i].number == number && !plan->items[i].append) {
            UpdatePlan::Item held;
            memcpy(&held, &plan->items[i], sizeof held);
            memmove(&plan->items[i], &plan->items[i + 1], sizeof(UpdatePlan::Item) * static_cast<size_t>(plan->count - i - 1));
            memcpy(&plan->items[plan->count - 1], &held, sizeof held);
            return;
        }
}

// Writes the plan: appends, then rewrites in the order listed (their
// updateCount raised by 1), and keeps the nodes once all are written. 0, or
// 50 with the index as it was before.
static int planWrite(fcb* keyFile, UpdatePlan* plan, int64_t lengthBefore)
{
    Btree2Work* w = workOf(keyFile);
    int r = 0;
    int failedAt = -1;
    // One node written within a page cannot be left half written; anything
    // more, or a store into the mapping, goes through the journal: the old
    // images of the nodes rewritten in place first, so that a rollback finds
    // the index as it was.
    int writes = 0;
    bool acrossPages = false;
    int32_t lastInPlace = 0;
    for (int i = 0; i < plan->count; i++)
        if (plan->items[i].append != 2) {
            writes++;
            acrossPages = acrossPages || keyJournalCrossesPage(nodeOffset(plan->items[i].number), NODE);
            if (plan->items[i].append == 0)
                lastInPlace = std::max(lastInPlace, plan->items[i].number);
        }
    uint8_t* view = keyFile->journal && lastInPlace > 0 ? viewFor(keyFile, lastInPlace) : nullptr;
    bool journaled = keyFile->journal && (writes > 1 || acrossPages || view || keyJournalActive(keyFile));
    if (journaled) {
        keyJournalBegin(keyFile, lengthBefore > 0 ? lengthBefore : KEY_JOURNAL_NO_APPEND, !w->keepNodes);
        if (!w->keepNodes)
            checkSharedChange(keyFile, CHANGE_JOURNALED);
        uint8_t image[NODE];
        for (int i = 0; i < plan->count && r == 0; i++) {
            const UpdatePlan::Item& item = plan->items[i];
            if (item.append == 0)
                r = keyJournalSave(keyFile, nodeOffset(item.number), NODE, inFileOrder(w, before(item), image));
            else if (item.append == 1)
                r = keyJournalSave(keyFile, nodeOffset(item.number), NODE, nullptr);
        }
        if (r != 0) {
            keyJournalEnd(keyFile, false);
            return r;
        }
    }
    for (int i = 0; i < plan->count && r == 0; i++)
        if (plan->items[i].append == 1)
            r = putNode(w, plan->items[i].number, plan->items[i].node);
    for (int i = 0; i < plan->count && r == 0; i++) {
        UpdatePlan::Item& item = plan->items[i];
        if (item.append)
            continue;
        put16(item.node, updateCount(before(item)) + 1);
        if (view) {
            uint8_t out[NODE];
            if (fileOsStore(w->handle, view, nodeOffset(item.number), inFileOrder(w, item.node, out), NODE))
                continue;
            viewLost(w);
            view = nullptr;
        }
        r = putNode(w, item.number, item.node);
        if (r != 0)
            failedAt = i;
    }
    if (r == 0) {
        for (int i = 0; i < plan->count; i++) {
            if (plan->items[i].append != 2)
                keep(keyFile, plan->items[i].number, plan->items[i].node);
            // A node appended lies within the file: a search reaches it
            // through the mapping without asking the system for the length.
            // A rollback that cuts it off forgets this length again.
            if (plan->items[i].append == 1 && w->readView)
                w->readableBytes = std::max(w->readableBytes, nodeOffset(plan->items[i].number) + NODE);
        }
        return journaled ? keyJournalEnd(keyFile, true) : 0;
    }
    // Take back: the nodes rewritten so far, and the one that failed, get
    // their old bytes; the appended nodes go.
    for (int j = failedAt; j >= 0; j--)
        if (plan->items[j].append == 0)
            putNode(w, plan->items[j].number, before(plan->items[j]));
    if (lengthBefore > 0)
        fileOsSetLength(w->handle, lengthBefore);
    if (journaled)
        keyJournalEnd(keyFile, false);
    forgetKept(w);
    forgetReadableLength(w);
    w->brrNumber = 0;
    return r;
}

static void insertLeafEntry(const Btree2Work* w, uint8_t* node, int at, const uint8_t* entry, int32_t rec)
{
    int count = nbrKeys(node);
    memmove(node + 8 + 4 * (at + 1), node + 8 + 4 * at, static_cast<size_t>(4 * (count - at)));
    uint8_t* k = keyOf(w, node, at);
    memmove(k + w->keySize, k, static_cast<size_t>(w->keySize * (count - at)));
    setRec(node, at, rec);
    memcpy(k, entry, static_cast<size_t>(w->keySize));
    setNbrKeys(node, count + 1);
}

static void insertInnerKey(const Btree2Work* w, uint8_t* node, int at, const uint8_t* entry, int32_t rec, int32_t child)
{
    int count = nbrKeys(node);
    memmove(node + 8 + 4 * (at + 1), node + 8 + 4 * at, static_cast<size_t>(4 * (count - at)));
    uint8_t* k = keyOf(w, node, at);
    memmove(k + w->keySize, k, static_cast<size_t>(w->keySize * (count - at)));
    uint8_t* c = node + w->childArea;
    memmove(c + 4 * (at + 2), c + 4 * (at + 1), static_cast<size_t>(4 * (count - at)));
    setRec(node, at, rec);
    memcpy(k, entry, static_cast<size_t>(w->keySize));
    setChild(w, node, at + 1, child);
    setNbrKeys(node, count + 1);
}

// Moves entries from..count-1 of a node to the front of an empty node of
// the same kind (children too: from..count for an inner node), zeroing the
// freed slots.
static void moveTail(const Btree2Work* w, uint8_t* from, int at, uint8_t* to)
{
    int count = nbrKeys(from);
    int moved = count - at;
    memcpy(to + 8, from + 8 + 4 * at, static_cast<size_t>(4 * moved));
    memset(from + 8 + 4 * at, 0, static_cast<size_t>(4 * moved));
    memcpy(keyOf(w, to, 0), keyOf(w, from, at), static_cast<size_t>(w->keySize * moved));
    memset(keyOf(w, from, at), 0, static_cast<size_t>(w->keySize * moved));
    if (!isLeaf(from)) {
        memcpy(to + w->childArea, from + w->childArea + 4 * at, static_cast<size_t>(4 * (moved + 1)));
        memset(from + w->childArea + 4 * (at + 1), 0, static_cast<size_t>(4 * moved));
    }
    setNbrKeys(from, at);
    setNbrKeys(to, moved);
}

static void makeEntry(const Btree2Work* w, uint8_t* entry, const uint8_t* key, int32_t rec)
{
    memcpy(entry, key, static_cast<size_t>(w->keyLength));
    put32(entry + w->keyLength, fileOrder(w, rec));
}

int btree2Insert(fcb* keyFile, const uint8_t* key, int32_t recordNumber)
{
    BtreePosition pos;
    bool equal;
    int r = findEntry(keyFile, key, recordNumber, &pos, &equal, UNDER_MARKER);
    if (r == 0 && equal)
        return ERR_RECORD_EXISTS;
    if (r != 0 && r != ERR_KEY_NOT_FOUND)
        return r;
    Btree2Work* w = workOf(keyFile);
    uint8_t entry[BTREE2_MAX_KEY_SIZE];
    makeEntry(w, entry, key, recordNumber);

    UpdatePlan* plan = freshPlan();
    int level = pos.blevel;
    int at = pos.bknbr[level];
    uint8_t* leaf = nullptr;
    r = planNode(keyFile, plan, pos.brec[level], &leaf, &pos);
    if (r == 0 && nbrKeys(leaf) < w->maxKeys) {
        insertLeafEntry(w, leaf, at, entry, recordNumber);
        r = planWrite(keyFile, plan, 0);
        return r;
    }
    int32_t next = 0;
    int64_t length = 0;
    if (r == 0)
        r = nextNodeNumber(keyFile, &next, &length, true);
    if (r != 0) {
        return r;
    }
    // Split the leaf: the old one keeps the lower half.
    int count = nbrKeys(leaf);
    int half = count / 2;
    int32_t rightNumber = next++;
    uint8_t* right = planAppend(plan, rightNumber, 1);
    moveTail(w, leaf, half, right);
    if (at > half)
        insertLeafEntry(w, right, at - half, entry, recordNumber);
    else
        insertLeafEntry(w, leaf, at, entry, recordNumber);
    uint8_t separator[BTREE2_MAX_KEY_SIZE];
    memcpy(separator, keyOf(w, right, 0), static_cast<size_t>(w->keySize));
    int32_t separatorRec = recOf(right, 0);

    for (int up = level - 1;; up--) {
        if (up < 0) {
            // The root split: its content moves to a new node, node 1 becomes
            // an inner node over the two halves.
            if (pos.blevel + 2 > BTREE_MAX_LEVELS) {
                return ERR_INDEX_DAMAGED;
            }
            uint8_t* rootNode = nullptr;
            planNode(keyFile, plan, ROOT_NODE, &rootNode);
            int32_t leftNumber = next++;
            uint8_t* left = planAppend(plan, leftNumber, isLeaf(rootNode));
            memcpy(left, rootNode, NODE);
            clearNode(rootNode, 0);
            setNbrKeys(rootNode, 1);
            setRec(rootNode, 0, separatorRec);
            memcpy(keyOf(w, rootNode, 0), separator, static_cast<size_t>(w->keySize));
            setChild(w, rootNode, 0, leftNumber);
            setChild(w, rootNode, 1, rightNumber);
            planLast(plan, ROOT_NODE);
            break;
        }
        uint8_t* parent = nullptr;
        r = planNode(keyFile, plan, pos.brec[up], &parent);
        if (r != 0) {
            return r;
        }
        int p = pos.bknbr[up];
        if (nbrKeys(parent) < w->maxInnerKeys) {
            insertInnerKey(w, parent, p, separator, separatorRec, rightNumber);
            break;
        }
        int c = nbrKeys(parent);
        int h = c / 2;
        int32_t newNumber = next++;
        uint8_t* fresh = planAppend(plan, newNumber, 0);
        moveTail(w, parent, h, fresh);
        // The parent keeps children 0 to h: child h stays as it was.
        setChild(w, parent, h, childOf(w, fresh, 0));
        if (p > h)
            insertInnerKey(w, fresh, p - h, separator, separatorRec, rightNumber);
        else
            insertInnerKey(w, parent, p, separator, separatorRec, rightNumber);
        // The new node gives up its key 0 (the separator one level up) and child 0.
        memcpy(separator, keyOf(w, fresh, 0), static_cast<size_t>(w->keySize));
        separatorRec = recOf(fresh, 0);
        int n = nbrKeys(fresh);
        memmove(fresh + 8, fresh + 12, static_cast<size_t>(4 * (n - 1)));
        put32(fresh + 8 + 4 * (n - 1), 0);
        memmove(keyOf(w, fresh, 0), keyOf(w, fresh, 1), static_cast<size_t>(w->keySize * (n - 1)));
        memset(keyOf(w, fresh, n - 1), 0, static_cast<size_t>(w->keySize));
        memmove(fresh + w->childArea, fresh + w->childArea + 4, static_cast<size_t>(4 * n));
        put32(fresh + w->childArea + 4 * n, 0);
        setNbrKeys(fresh, n - 1);
        rightNumber = newNumber;
        level = up;
    }
    r = planWrite(keyFile, plan, length);
    return r;
}

static void removeLeafEntry(const Btree2Work* w, uint8_t* node, int at)
{
    int count = nbrKeys(node);
    memmove(node + 8 + 4 * at, node + 8 + 4 * (at + 1), static_cast<size_t>(4 * (count - at - 1)));
    put32(node + 8 + 4 * (count - 1), 0);
    uint8_t* k = keyOf(w, node, at);
    memmove(k, k + w->keySize, static_cast<size_t>(w->keySize * (count - at - 1)));
    memset(keyOf(w, node, count - 1), 0, static_cast<size_t>(w->keySize));
    setNbrKeys(node, count - 1);
}

// Removes key s (with its record number) and child s + 1 of an inner node.
static void removeInnerKey(const Btree2Work* w, uint8_t* node, int s)
{
    int count = nbrKeys(node);
    removeLeafEntry(w, node, s);
    uint8_t* c = node + w->childArea;
    memmove(c + 4 * (s + 1), c + 4 * (s + 2), static_cast<size_t>(4 * (count - s - 1)));
    put32(c + 4 * count, 0);
}

static void gather(const Btree2Work* w, const uint8_t* node, Gathered* g)
{
    int n = nbrKeys(node);
    for (int i = 0; i < n; i++) {
        g->recs[g->count + i] = recOf(node, i);
        memcpy(g->keys[g->count + i], keyOf(w, node, i), static_cast<size_t>(w->keySize));
    }
    g->count += n;
}

// Two inner neighbours and the key between them, in order: left's keys,
// the separating key (rec, key), right's keys; left's children, right's.
static void gatherInnerPair(const Btree2Work* w, const uint8_t* left, int32_t rec, const uint8_t* key,
                            const uint8_t* right, Gathered* g)
{
    int nl = nbrKeys(left), nr = nbrKeys(right);
    g->count = 0;
    gather(w, left, g);
    g->recs[g->count] = rec;
    memcpy(g->keys[g->count], key, static_cast<size_t>(w->keySize));
    g->count++;
    gather(w, right, g);
    for (int i = 0; i <= nl; i++)
        g->children[i] = childOf(w, left, i);
    for (int i = 0; i <= nr; i++)
        g->children[nl + 1 + i] = childOf(w, right, i);
}

// Fills a cleared node with keys from..from+n-1 of g (inner nodes: children
// from childFrom on, n + 1 of them).
static void scatter(const Btree2Work* w, uint8_t* node, const Gathered* g, int from, int n, int childFrom)
{
    int leaf = isLeaf(node);
    int keep = updateCount(node);
    clearNode(node, leaf);
    put16(node, keep);
    for (int i = 0; i < n; i++) {
        setRec(node, i, g->recs[from + i]);
        memcpy(keyOf(w, node, i), g->keys[from + i], static_cast<size_t>(w->keySize));
    }
    if (!leaf)
        for (int i = 0; i <= n; i++)
            setChild(w, node, i, g->children[childFrom + i]);
    setNbrKeys(node, n);
}

// The two neighbours under a parent that balance a node with child index c.
static void neighbours(const Btree2Work* w, const uint8_t* parent, int c, int32_t self, int32_t* left, int32_t* right,
                       int* s)
{
    if (c > 0) {
        *left = childOf(w, parent, c - 1);
        *right = self;
        *s = c - 1;
    } else {
        *left = self;
        *right = childOf(w, parent, 1);
        *s = 0;
    }
}

static void dropItem(UpdatePlan* plan, int32_t number)
{
    UpdatePlan::Item* item = planFind(plan, number);
    if (item && item->append == 0)
        item->append = 2;
}

int btree2Delete(fcb* keyFile, const uint8_t* key, int32_t recordNumber)
{
    BtreePosition pos;
    bool equal;
    int r = findEntry(keyFile, key, recordNumber, &pos, &equal, UNDER_MARKER);
    if (r == 0 && !equal)
        r = ERR_KEY_NOT_FOUND;
    if (r != 0)
        return r;
    Btree2Work* w = workOf(keyFile);
    UpdatePlan* plan = freshPlan();
    Gathered* g = &theGathered;
    int level = pos.blevel;
    int index = pos.bknbr[level];
    // The separator that copies the removed entry (when it is its leaf's
    // first): checked before anything changes.
    int sepLevel = -1;
    if (index == 0)
        for (int up = level - 1; up >= 0; up--)
            if (pos.bknbr[up] != 0) {
                sepLevel = up;
                break;
            }
    uint8_t* node = nullptr;
    if (sepLevel >= 0) {
        r = planNode(keyFile, plan, pos.brec[sepLevel], &node);
        int k = pos.bknbr[sepLevel] - 1;
        if (r == 0 && (memcmp(keyOf(w, node, k), key, static_cast<size_t>(w->keyLength)) != 0 || recOf(node, k) != recordNumber))
            r = ERR_INDEX_SEPARATOR;
    }
    uint8_t* leaf = nullptr;
    if (r == 0)
        r = planNode(keyFile, plan, pos.brec[level], &leaf, &pos);
    if (r != 0) {
        return r;
    }
    removeLeafEntry(w, leaf, index);
    bool separatorGone = false;
    bool collapsed = false;
    uint8_t* first = leaf;  // the leaf whose first entry the separator copies
    int innerLevel = -1;    // an inner level that lost a key
    if (level > 0 && nbrKeys(leaf) < w->maxKeys / 2) {
        int up = level - 1;
        uint8_t* parent = nullptr;
        int32_t leftNumber, rightNumber;
        int s;
        r = planNode(keyFile, plan, pos.brec[up], &parent);
        uint8_t *left = nullptr, *right = nullptr;
        if (r == 0) {
            neighbours(w, parent, pos.bknbr[up], pos.brec[level], &leftNumber, &rightNumber, &s);
            r = planNode(keyFile, plan, leftNumber, &left);
        }
        if (r == 0)
            r = planNode(keyFile, plan, rightNumber, &right);
        if (r == 0 && (!isLeaf(left) || !isLeaf(right)))
            r = ERR_INDEX_DAMAGED;
        if (r != 0) {
            return r;
        }
        g->count = 0;
        gather(w, left, g);
        gather(w, right, g);
        int total = g->count;
        if (total <= w->maxKeys) {
            scatter(w, left, g, 0, total, 0);
            dropItem(plan, rightNumber);
            if (pos.bknbr[up] > 0)
                separatorGone = true;
            first = left;
            if (up == 0 && nbrKeys(parent) == 1) {
                // The tree loses a level: the merged leaf becomes the root.
                int keepCount = updateCount(parent);
                memcpy(parent, left, NODE);
                put16(parent, keepCount);
                dropItem(plan, leftNumber);
                collapsed = true;
                separatorGone = true;
            } else {
                removeInnerKey(w, parent, s);
                innerLevel = up;
            }
        } else {
            int leftCount = (total + 1) / 2;
            scatter(w, left, g, 0, leftCount, 0);
            scatter(w, right, g, leftCount, total - leftCount, 0);
            memcpy(keyOf(w, parent, s), keyOf(w, right, 0), static_cast<size_t>(w->keySize));
            setRec(parent, s, recOf(right, 0));
            first = pos.bknbr[up] > 0 ? right : left;
            if (pos.bknbr[up] > 0)
                separatorGone = true;  // key s was the separator and now copies the right node's first entry
        }
    }
    if (sepLevel >= 0 && !separatorGone) {
        planNode(keyFile, plan, pos.brec[sepLevel], &node);
        int k = pos.bknbr[sepLevel] - 1;
        memcpy(keyOf(w, node, k), keyOf(w, first, 0), static_cast<size_t>(w->keySize));
        setRec(node, k, recOf(first, 0));
    }
    // Inner nodes below the root that hold too few children are balanced
    // against a neighbour, upwards.
    for (int lvl = innerLevel; lvl >= 1 && !collapsed && r == 0; lvl--) {
        uint8_t* inner = nullptr;
        r = planNode(keyFile, plan, pos.brec[lvl], &inner);
        if (r != 0 || nbrKeys(inner) + 1 >= w->maxInnerKeys / 2)
            break;
        int gp = lvl - 1;
        uint8_t* parent = nullptr;
        r = planNode(keyFile, plan, pos.brec[gp], &parent);
        if (r != 0)
            break;
        int32_t leftNumber, rightNumber;
        int s;
        neighbours(w, parent, pos.bknbr[gp], pos.brec[lvl], &leftNumber, &rightNumber, &s);
        uint8_t *left = nullptr, *right = nullptr;
        r = planNode(keyFile, plan, leftNumber, &left);
        if (r == 0)
            r = planNode(keyFile, plan, rightNumber, &right);
        if (r == 0 && (isLeaf(left) || isLeaf(right)))
            r = ERR_INDEX_DAMAGED;
        if (r != 0)
            break;
        int nl = nbrKeys(left), nr = nbrKeys(right);
        gatherInnerPair(w, left, recOf(parent, s), keyOf(w, parent, s), right, g);
        int m = nl + nr;
        if (m + 1 <= w->maxInnerKeys) {
            scatter(w, left, g, 0, m + 1, 0);
            dropItem(plan, rightNumber);
            if (gp == 0 && nbrKeys(parent) == 1) {
                int keepCount = updateCount(parent);
                memcpy(parent, left, NODE);
                put16(parent, keepCount);
                dropItem(plan, leftNumber);
                break;
            }
            removeInnerKey(w, parent, s);
            continue;
        }
        int half = (m + 1) / 2;
        int newLeft = nl < half ? half : half - 1;
        scatter(w, left, g, 0, newLeft, 0);
        scatter(w, right, g, newLeft + 1, m - newLeft, newLeft + 1);
        setRec(parent, s, g->recs[newLeft]);
        memcpy(keyOf(w, parent, s), g->keys[newLeft], static_cast<size_t>(w->keySize));
        break;
    }
    if (r == 0) {
        planLast(plan, ROOT_NODE);
        r = planWrite(keyFile, plan, 0);
    }
    return r;
}

// ---- the bulk build -------------------------------------------------------

static int appendNode(fcb* keyFile, const uint8_t* node, int32_t* number)
{
    int64_t length = 0;
    int r = nextNodeNumber(keyFile, number, &length);
    if (r != 0)
        return r;
    r = writeNode(keyFile, *number, node);
    if (r != 0) {
        fileOsSetLength(workOf(keyFile)->handle, length);
        forgetReadableLength(workOf(keyFile));
    }
    return r;
}

// Adds a child (its node number and the first entry of its subtree) to the
// inner node of build level d.
static int buildAddChild(fcb* keyFile, int d, int32_t child, const uint8_t* firstEntry, int32_t firstRec)
{
    Btree2Work* w = workOf(keyFile);
    if (d >= BTREE_MAX_LEVELS - 1)
        return ERR_INDEX_DAMAGED;
    uint8_t* node = w->buildNodes[d];
    if (childOf(w, node, 0) != 0 && nbrKeys(node) == w->maxInnerKeys) {
        int32_t number = 0;
        int r = appendNode(keyFile, node, &number);
        if (r == 0)
            r = buildAddChild(keyFile, d + 1, number, w->buildFirst[d], w->buildFirstRecord[d]);
        if (r != 0)
            return r;
        w = workOf(keyFile);
        node = w->buildNodes[d];
        w->buildPrevious[d + 1] = number;
        clearNode(node, 0);
    }
    if (childOf(w, node, 0) == 0) {
        memcpy(w->buildFirst[d], firstEntry, static_cast<size_t>(w->keySize));
        w->buildFirstRecord[d] = firstRec;
        setChild(w, node, 0, child);
        return 0;
    }
    int n = nbrKeys(node);
    memcpy(keyOf(w, node, n), firstEntry, static_cast<size_t>(w->keySize));
    setRec(node, n, firstRec);
    setChild(w, node, n + 1, child);
    setNbrKeys(node, n + 1);
    return 0;
}

// The last node of a level takes entries (or keys and children) from its
// left neighbour, already written, until it holds at least the minimum.
static int buildBalance(fcb* keyFile, uint8_t* last, int32_t leftNumber, uint8_t* firstEntry, int32_t* firstRec)
{
    Btree2Work* w = workOf(keyFile);
    bool leaf = isLeaf(last);
    int minimum = leaf ? w->maxKeys / 2 : w->maxInnerKeys / 2 - 1;
    if (leftNumber == 0 || nbrKeys(last) >= minimum)
        return 0;
    uint8_t left[NODE];
    int r = readNode(keyFile, leftNumber, left, UNDER_MARKER);
    if (r != 0)
        return r;
    Gathered* g = &theGathered;
    int nl = nbrKeys(left), nr = nbrKeys(last);
    if (leaf) {
        g->count = 0;
        gather(w, left, g);
        gather(w, last, g);
        int leftCount = (g->count + 1) / 2;
        scatter(w, left, g, 0, leftCount, 0);
        scatter(w, last, g, leftCount, g->count - leftCount, 0);
    } else {
        gatherInnerPair(w, left, *firstRec, firstEntry, last, g);
        int m = nl + nr;
        int newLeft = (m + 1) / 2;
        scatter(w, left, g, 0, newLeft, 0);
        scatter(w, last, g, newLeft + 1, m - newLeft, newLeft + 1);
        memcpy(firstEntry, g->keys[newLeft], static_cast<size_t>(w->keySize));
        *firstRec = g->recs[newLeft];
    }
    if (leaf) {
        memcpy(firstEntry, keyOf(w, last, 0), static_cast<size_t>(w->keySize));
        *firstRec = recOf(last, 0);
    }
    return writeNode(keyFile, leftNumber, left);
}

int btree2Append(fcb* keyFile, const uint8_t* key, int32_t recordNumber)
{
    Btree2Work* w = workOf(keyFile);
    if (!w)
        return ERR_INDEX_HEADER;
    if (!w->buildActive) {
        memset(w->buildPrevious, 0, sizeof w->buildPrevious);
        clearNode(w->buildLeaf, 1);
        for (auto& node : w->buildNodes)
            clearNode(node, 0);
        w->buildActive = 1;
    }
    uint8_t* leaf = w->buildLeaf;
    if (key) {
        if (nbrKeys(leaf) == w->maxKeys) {
            int32_t number = 0;
            int r = appendNode(keyFile, leaf, &number);
            if (r == 0)
                r = buildAddChild(keyFile, 0, number, keyOf(w, leaf, 0), recOf(leaf, 0));
            if (r != 0)
                return r;
            w = workOf(keyFile);
            leaf = w->buildLeaf;
            w->buildPrevious[0] = number;
            clearNode(leaf, 1);
        }
        int n = nbrKeys(leaf);
        uint8_t* k = keyOf(w, leaf, n);
        memcpy(k, key, static_cast<size_t>(w->keyLength));
        put32(k + w->keyLength, fileOrder(w, recordNumber));
        setRec(leaf, n, recordNumber);
        setNbrKeys(leaf, n + 1);
        return 0;
    }
    // Finishing.
    w->buildActive = 0;
    if (nbrKeys(leaf) == 0)
        return 0;
    if (w->buildPrevious[0] == 0)
        return writeNode(keyFile, ROOT_NODE, leaf);
    uint8_t first[BTREE2_MAX_KEY_SIZE];
    int32_t firstRec = 0;
    int r = buildBalance(keyFile, leaf, w->buildPrevious[0], first, &firstRec);
    w = workOf(keyFile);
    leaf = w->buildLeaf;
    memcpy(first, keyOf(w, leaf, 0), static_cast<size_t>(w->keySize));
    firstRec = recOf(leaf, 0);
    int32_t number = 0;
    if (r == 0)
        r = appendNode(keyFile, leaf, &number);
    if (r == 0)
        r = buildAddChild(keyFile, 0, number, first, firstRec);
    int d = 0;
    for (; r == 0; d++) {
        w = workOf(keyFile);
        if (d + 1 >= BTREE_MAX_LEVELS || childOf(w, w->buildNodes[d + 1], 0) == 0)
            break;
        r = buildBalance(keyFile, w->buildNodes[d], w->buildPrevious[d + 1], w->buildFirst[d], &w->buildFirstRecord[d]);
        w = workOf(keyFile);
        if (r == 0)
            r = appendNode(keyFile, w->buildNodes[d], &number);
        w = workOf(keyFile);
        if (r == 0)
            r = buildAddChild(keyFile, d + 1, number, w->buildFirst[d], w->buildFirstRecord[d]);
    }
    if (r != 0)
        return r;
    w = workOf(keyFile);
    uint8_t root[NODE];
    uint8_t current[NODE];
    memcpy(root, w->buildNodes[d], NODE);
    if (readNode(keyFile, ROOT_NODE, current, UNDER_MARKER) == 0)
        put16(root, updateCount(current) + 1);
    return writeNode(keyFile, ROOT_NODE, root);
}

// ---- the structural check -------------------------------------------------

// A check that reads no record.
struct NoRecords {
    int operator()(const uint8_t*, int32_t) const { return 0; }
};

// Checks the nodes below n, each read once: the keys of every node in order
// within the bounds its parents give, a leaf's first entry equal to the
// separator above it, every leaf at one depth (*leafDepth, -1 before the
// first leaf), and each leaf that passes has visit(key bytes, record
// number) called for its entries in key order. 0, 4123 for a fault of the
// tree, or the first non-zero answer of visit.
template <class Visit>
static int checkNode(fcb* keyFile, int32_t n, int depth, const uint8_t* low, int32_t lowRec, bool lowEqual,
                     const uint8_t* high, int32_t highRec, int* leafDepth, Visit& visit)
{
    Btree2Work* w = workOf(keyFile);
    if (depth >= BTREE_MAX_LEVELS)
        return ERR_INDEX_DAMAGED;
    uint8_t node[NODE];
    if (readNode(keyFile, n, node, UNDER_MARKER) != 0)
        return ERR_INDEX_DAMAGED;
    int count = nbrKeys(node);
    bool leaf = isLeaf(node);
    for (int i = 1; i < count; i++)
        if (memcmp(keyOf(w, node, i - 1), keyOf(w, node, i), static_cast<size_t>(w->keyLength)) > 0)
            return ERR_INDEX_DAMAGED;
    // Every entry lies within the bounds the parents give; a leaf's first
    // entry equals the separator above it.
    for (int i = 0; i < count; i++) {
        if (low && compareEntry(w, node, i, low, w->keyLength, lowRec) < 0)
            return ERR_INDEX_DAMAGED;
        if (high && compareEntry(w, node, i, high, w->keyLength, highRec) >= 0)
            return ERR_INDEX_DAMAGED;
        if (i > 0 && compareEntry(w, node, i, keyOf(w, node, i - 1), w->keyLength, recOf(node, i - 1)) <= 0)
            return ERR_INDEX_DAMAGED;
    }
    if (leaf) {
        if (low && lowEqual && (count == 0 || compareEntry(w, node, 0, low, w->keyLength, lowRec) != 0))
            return ERR_INDEX_DAMAGED;
        if (*leafDepth < 0)
            *leafDepth = depth;
        if (*leafDepth != depth)
            return ERR_INDEX_DAMAGED;
        for (int i = 0; i < count; i++)
            if (int r = visit(keyOf(w, node, i), recOf(node, i)))
                return r;
        return 0;
    }
    if (count == 0 && n != ROOT_NODE)
        return ERR_INDEX_DAMAGED;
    for (int i = 0; i <= count; i++) {
        int32_t child = childOf(w, node, i);
        if (child <= 0)
            return ERR_INDEX_DAMAGED;
        const uint8_t* childLow = i == 0 ? low : keyOf(w, node, i - 1);
        int32_t childLowRec = i == 0 ? lowRec : recOf(node, i - 1);
        bool childEqual = i == 0 ? lowEqual : true;
        const uint8_t* childHigh = i == count ? high : keyOf(w, node, i);
        int32_t childHighRec = i == count ? highRec : recOf(node, i);
        uint8_t lowCopy[BTREE2_MAX_KEY_SIZE], highCopy[BTREE2_MAX_KEY_SIZE];
        if (childLow)
            memcpy(lowCopy, childLow, static_cast<size_t>(w->keySize));
        if (childHigh)
            memcpy(highCopy, childHigh, static_cast<size_t>(w->keySize));
        int r = checkNode(keyFile, child, depth + 1, childLow ? lowCopy : nullptr, childLowRec, childEqual,
                          childHigh ? highCopy : nullptr, childHighRec, leafDepth, visit);
        if (r != 0)
            return r;
    }
    return 0;
}

// The whole tree checked in one walk (checkNode), visit called for every entry.
template <class Visit>
static int checkTree(fcb* keyFile, Visit& visit)
{
    if (!workOf(keyFile))
        return ERR_INDEX_DAMAGED;
    int leafDepth = -1;
    return checkNode(keyFile, ROOT_NODE, 0, nullptr, 0, false, nullptr, 0, &leafDepth, visit);
}

int btree2Check(fcb* keyFile)
{
    NoRecords none;
    return checkTree(keyFile, none);
}

// ---- file numbers ---------------------------------------------------------

static uint8_t* lastKeyBytes(ufcb* unit) { return unit->uflastkey + LASTKEY_KEY_OFFSET; }
static int32_t lastKeyRecord(ufcb* unit, const Btree2Work* w)
{
    return get32(unit->uflastkey + LASTKEY_KEY_OFFSET + w->keyLength);
}
static BtreePosition* positionOf(ufcb* unit) { return &unit->ufkw->v2; }
// The data bytes of a file number's record buffer, after its length.
static const uint8_t* recordData(const ufcb* unit) { return unit->uflinebuf + 2; }

static bool sharedUnit(const ufcb* unit) { return (unit->ufshare & 0x0F) != SHARE_NOSHR; }

// The part of the preparation step that needs no lock: the file number's
// position and last-key buffer. 0, 9000 or 4124.
static int prepareUnit(ufcb* unit, fcb* keyFile)
{
    Btree2Work* w = keyFile ? workOf(keyFile) : nullptr;
    if (!w)
        return ERR_INDEX_HEADER;
    if (int error = prepareKeyUnit(unit, w->keyLength + 16))
        return error;
    w->handle = keyFile->handle;
    btree2KeepNodes(keyFile, sharedUnit(unit) ? 0 : 1);
    return 0;
}

// The preparation step of every operation on a file number: its position
// and last-key buffer, and for a shared file number the update marker of
// the key file. An update (change) also makes the change counter odd, so
// that readers without the marker know to look again. 0, 9000, 61 or 4124.
static int prepare(ufcb* unit, fcb* keyFile, bool* locked, bool change = false)
{
    *locked = false;
    if (int error = prepareUnit(unit, keyFile))
        return error;
    Btree2Work* w = workOf(keyFile);
    if (sharedUnit(unit)) {
        checkSharedChange(keyFile, CHANGE_IDLE);
        if (keyMarkerTake(keyFile) != 0)
            return ERR_RECORD_LOCKED;
        *locked = true;
        // A process that died in the middle of a change left its journal:
        // the change is rolled back before the index is read. The rollback
        // is a change too.
        uint8_t markCopy[BTREE_JOURNAL_MARK_BYTES];
        const uint8_t* mark = mappedJournalMark(w, markCopy, UNDER_MARKER);
        bool marked = mark && memcmp(mark, "\0\0\0\0", BTREE_JOURNAL_MARK_BYTES) != 0;
        if (change || marked) {
            // A reader without the marker trusts an even counter: a change
            // whose odd counter was not stored writes no node.
            uint32_t counter = changeCounter(w);
            if (counter % 2 == 0)
                if (int error = setChangeCounter(keyFile, w, counter + 1))
                    return error;
            checkSharedChange(keyFile, CHANGE_OPENED);
        }
        bool rolledBack = false;
        if (int error = keyJournalRecoverMarked(keyFile, mark, &rolledBack))
            return error;
        if (rolledBack) {
            forgetKept(w);
            forgetReadableLength(w);
            w->brrNumber = 0;
        }
    }
    return 0;
}

// Ends an operation: an odd change counter (this operation's change, or that
// of a process that died in the middle of one, now rolled back) becomes
// even, then the update marker goes.
static void release(fcb* keyFile, bool locked)
{
    if (!locked)
        return;
    Btree2Work* w = workOf(keyFile);
    if (w) {
        checkSharedChange(keyFile, CHANGE_HELD);
        // A counter left odd only sends readers to the marker.
        uint32_t counter = changeCounter(w);
        if (counter % 2 != 0)
            setChangeCounter(keyFile, w, counter + 1);
    }
    keyMarkerGive(keyFile);
}

// The search key of modes 107 and 108 under the key parts' rules: upper
// case for "u" parts, the collating translation for character parts.
static int convertSearchKey(const ufcb* unit, const fcb* keyFile, uint8_t* out)
{
    if (!unit->ufsearchkey)
        return 0;
    int length = get16(unit->ufsearchkey);
    const Btree2Work* w = static_cast<const Btree2Work*>(keyFile->indexWork);
    if (length < 0)
        length = 0;
    if (length > w->keyLength)
        length = w->keyLength;
    memcpy(out, unit->ufsearchkey + 2, static_cast<size_t>(length));
    int at = 0;
    for (int i = 0; i < keyFile->keyPartCount && i < MAX_KEY_PARTS && at < length; i++) {
        const KeyPart& part = keyFile->keyParts[i];
        bool upper = (part.flags & KEYFLAG_UPPER) != 0;
        bool collated = keyFile->collate != 0 && !(part.flags & (KEYFLAG_BINARY | KEYFLAG_PACKED));
        // A part with neither rule is taken as it stands.
        for (int j = 0; (upper || collated) && j < part.length && at + j < length; j++) {
            uint8_t& c = out[at + j];
            if (upper && c >= 'a' && c <= 'z')
                c = static_cast<uint8_t>(c - 'a' + 'A');
            if (collated)
                c = alternateCollatingTable[c];
        }
        at += part.length;
    }
    return length;
}

// Whether a result of a search made without the marker may stand once the
// change counter shows that nothing changed during it: anything else (a node
// past the length known, a node that looked damaged) is looked at again
// under the marker.
static bool locklessAnswer(int r)
{
    return r == 0 || r == ERR_KEY_NOT_FOUND || r == ERR_END_OF_FILE || r == ERR_NO_CURRENT_RECORD;
}

// Runs a search of a shared key file without the update marker, through the
// file's mapping, between two looks at the change counter: the same even
// number both times (and no journal mark) means no process changed the
// index meanwhile, so what the search saw is the index as it stands. true
// with the search's answer in *r when it stands; false when the search is
// to be made again under the marker. search(reads) makes the search.
template <class Search>
static bool searchWithoutMarker(fcb* keyFile, Search search, int* r)
{
    Btree2Work* w = workOf(keyFile);
    checkSharedChange(keyFile, CHANGE_IDLE);
    // Only a length learnt under the marker is trusted: the first search
    // of the file is made under it.
    uint32_t before = 0;
    uint8_t mark[BTREE_JOURNAL_MARK_BYTES];
    bool seen = mappedCounter(w, &before, WITHOUT_MARKER) && mappedJournalMark(w, mark, WITHOUT_MARKER);
    if (!seen || before % 2 != 0 || memcmp(mark, "\0\0\0\0", BTREE_JOURNAL_MARK_BYTES) != 0)
        return false;
    *r = search(WITHOUT_MARKER);
    std::atomic_thread_fence(std::memory_order_acquire);
    uint32_t after = 0;
    seen = mappedCounter(w, &after, WITHOUT_MARKER);
    if (seen && after == before && locklessAnswer(*r))
        return true;
    w->brrNumber = 0;
    return false;
}

// btree2Find for a file number, with its preparation step. A shared file
// number first searches without the update marker; the search is made
// again under the marker, from the same position, when that one's answer
// does not stand.
static int findForUnit(ufcb* keyUnit, fcb* keyFile, BtreePosition* pos, int mode, const uint8_t* search_,
                       int searchLength, const uint8_t* lastKey, int32_t lastRecord, uint8_t* foundKey,
                       int32_t* foundRecord)
{
    if (sharedUnit(keyUnit)) {
        if (int error = prepareUnit(keyUnit, keyFile))
            return error;
        // What the search finds is held apart until it is known to stand:
        // the caller's last key may be its found key too.
        BtreePosition tried = *pos;
        uint8_t key[BTREE2_MAX_KEY_SIZE];
        int32_t record = 0;
        int r = 0;
        auto find = [&](NodeReads reads) {
            return findFor(keyFile, &tried, mode, search_, searchLength, lastKey, lastRecord, key, &record, reads);
        };
        if (searchWithoutMarker(keyFile, find, &r)) {
            if (r == 0) {
                *pos = tried;
                if (foundKey)
                    memcpy(foundKey, key, static_cast<size_t>(workOf(keyFile)->keyLength));
                if (foundRecord)
                    *foundRecord = record;
            }
            return r;
        }
    }
    bool locked = false;
    int r = prepare(keyUnit, keyFile, &locked);
    if (r == 0)
        r = btree2Find(keyFile, pos, mode, search_, searchLength, lastKey, lastRecord, foundKey, foundRecord);
    release(keyFile, locked);
    return r;
}

// btree2Contains for a file number, with its preparation step: a shared
// file number looks without the update marker first, as findForUnit does.
static int containsForUnit(ufcb* keyUnit, fcb* keyFile, const uint8_t* key, int32_t n)
{
    if (sharedUnit(keyUnit)) {
        if (int error = prepareUnit(keyUnit, keyFile))
            return error;
        int r = 0;
        if (searchWithoutMarker(keyFile, [&](NodeReads reads) { return containsFor(keyFile, key, n, reads); }, &r))
            return r;
    }
    bool locked = false;
    int r = prepare(keyUnit, keyFile, &locked);
    if (r == 0)
        r = btree2Contains(keyFile, key, n);
    release(keyFile, locked);
    return r;
}

int readByKey2(ufcb* keyUnit, int mode, KeyRead keyRead, IndexedRecordReader readRecord)
{
    fcb* keyFile = keyUnit->ufkbfcb;
    if (mode < 104 || mode > 110 || mode == 106)
        return ERR_BAD_FILE_ACTION;
    int r = prepareUnit(keyUnit, keyFile);
    if (r != 0)
        return r;
    Btree2Work* w = workOf(keyFile);
    uint8_t search_[BTREE2_MAX_KEY_SIZE];
    int searchLength = convertSearchKey(keyUnit, keyFile, search_);
    BtreePosition pos = *positionOf(keyUnit);
    uint8_t key[BTREE2_MAX_KEY_SIZE];
    int32_t found = 0;
    r = findForUnit(keyUnit, keyFile, &pos, mode, search_, searchLength, lastKeyBytes(keyUnit), lastKeyRecord(keyUnit, w),
                    key, &found);
    keyUnit->ufbykey = 1;
    if (r != 0)
        return r;
    int32_t savedCurrent = keyUnit->ufcurrent;
    keyUnit->ufcurrent = found;
    if (keyRead == KEYREAD_KEY_ONLY) {
        if (keyUnit->uflinebuf) {
            // The key and its record number, cut to the buffer's room.
            uint8_t entry[BTREE2_MAX_KEY_SIZE];
            memcpy(entry, key, static_cast<size_t>(w->keyLength));
            put32(entry + w->keyLength, found);
            int length = w->keySize < keyUnit->ufreclen ? w->keySize : keyUnit->ufreclen;
            memcpy(keyUnit->uflinebuf + 2, entry, static_cast<size_t>(length));
            put16(keyUnit->uflinebuf, length);
        }
    } else {
        bool back = mode == 105 || mode == 109;
        for (;;) {
            r = readRecord(keyUnit, keyFile, key, w->keyLength);
            if (r != ERR_NO_SUCH_RECORD)
                break;
            // The entry's record is gone: pass over it.
            int s = findForUnit(keyUnit, keyFile, &pos, back ? 105 : 110, nullptr, 0, key, found, key, &found);
            w = workOf(keyFile);
            if (s == 0 && mode == 107 && memcmp(key, search_, static_cast<size_t>(searchLength)) != 0)
                s = ERR_KEY_NOT_FOUND;
            if (s != 0) {
                if (mode == 107)
                    return s == ERR_INDEX_DAMAGED || s == ERR_RECORD_LOCKED ? s : ERR_KEY_NOT_FOUND;
                if (s == ERR_END_OF_FILE)
                    return mode == 104 || mode == 108 || mode == 107 ? ERR_KEY_NOT_FOUND : ERR_END_OF_FILE;
                return s;
            }
            keyUnit->ufcurrent = found;
        }
        keyUnit->ufbykey = 1;
        if (r == ERR_INDEX_DAMAGED)
            keyUnit->ufcurrent = savedCurrent;
        if (r != 0)
            return r;
    }
    *positionOf(keyUnit) = pos;
    memcpy(lastKeyBytes(keyUnit), key, static_cast<size_t>(w->keyLength));
    put32(lastKeyBytes(keyUnit) + w->keyLength, found);
    // KREC: the key-file record (the leaf node) that holds the entry.
    keyUnit->ufkrec = pos.blevel >= 0 ? pos.brec[pos.blevel] : 0;
    return 0;
}

// Runs the structural check after an update through a file number that
// carries the verify flag: 0, or the warning that the update is made but
// the index failed its check.
static int checkAfterUpdate(const ufcb* unit, fcb* keyFile)
{
    if (!unit->ufverify)
        return 0;
    return btree2Check(keyFile) == 0 ? 0 : ERR_CHECK_AFTER_UPDATE;
}

static bool isVersion2(const ufcb* indexUser)
{
    return indexUser->ufkbfcb && indexUser->ufkbfcb->btreeVersion == 2 && indexUser->ufkbfcb->indexWork;
}

// The key of a record for one key file; its length, or a negative error.
static int keyForRecord(const fcb* keyFile, const uint8_t* data, int32_t n, uint8_t* key)
{
    uint8_t built[BTREE2_MAX_KEY_SIZE + 8];
    int length =
        buildRecordKey(built, data, keyFile->keyParts, keyFile->keyPartCount, n, keyFile->swapped, keyFile->collate);
    if (length < 0)
        return length;
    memcpy(key, built, static_cast<size_t>(length));
    return length;
}

// Adds or removes one entry through a key file's file number, under its
// preparation step.
static int changeEntry(ufcb* indexUser, const uint8_t* key, int32_t n, bool add)
{
    fcb* keyFile = indexUser->ufkbfcb;
    bool locked = false;
    int r = prepare(indexUser, keyFile, &locked, true);
    if (r == 0)
        r = add ? btree2Insert(keyFile, key, n) : btree2Delete(keyFile, key, n);
    release(keyFile, locked);
    return r;
}

// One key file's entry of record n whose data bytes are `data`, through the
// key file's own file number: op 1 adds it, -1 removes it, 0 looks for it.
static int changeRecordKey2(ufcb* keyUnit, const uint8_t* data, int32_t n, int op)
{
    if (!isVersion2(keyUnit))
        return ERR_INDEX_HEADER;
    uint8_t key[BTREE2_MAX_KEY_SIZE];
    int length = keyForRecord(keyUnit->ufkbfcb, data, n, key);
    if (length < 0)
        return -length;
    if (op != 0)
        return changeEntry(keyUnit, key, n, op > 0);
    return containsForUnit(keyUnit, keyUnit->ufkbfcb, key, n);
}

int addRecordKey2(ufcb* keyUnit, const uint8_t* data, int32_t record) { return changeRecordKey2(keyUnit, data, record, 1); }
int removeRecordKey2(ufcb* keyUnit, const uint8_t* data, int32_t record)
{
    return changeRecordKey2(keyUnit, data, record, -1);
}
int findRecordKey2(ufcb* keyUnit, const uint8_t* data, int32_t record) { return changeRecordKey2(keyUnit, data, record, 0); }

int addKeysOfRecord2(ufcb* unit)
{
    int32_t n = unit->ufcurrent;
    int r = 0;
    int warning = 0;
    ufcb* failedAt = nullptr;
    uint8_t key[BTREE2_MAX_KEY_SIZE];
    for (ufcb* k = unit->uffcb ? unit->uffcb->firstIndexUser : nullptr; k; k = k->ufnextindex) {
        if (!isVersion2(k))
            continue;
        int length = keyForRecord(k->ufkbfcb, recordData(unit), n, key);
        r = length < 0 ? -length : changeEntry(k, key, n, true);
        if (r != 0) {
            failedAt = k;
            break;
        }
        if (checkAfterUpdate(unit, k->ufkbfcb) != 0)
            warning = ERR_CHECK_AFTER_UPDATE;
    }
    if (!failedAt)
        return warning;
    // The entries already added go again before the caller takes the record
    // back, so that no key file names a record that is not there.
    for (ufcb* k = unit->uffcb->firstIndexUser; k && k != failedAt; k = k->ufnextindex) {
        if (!isVersion2(k))
            continue;
        if (keyForRecord(k->ufkbfcb, recordData(unit), n, key) >= 0)
            changeEntry(k, key, n, false);
    }
    return r;
}

// The data bytes of record n as stored in the data file (with its status
// byte first): 0 or the file layer's error.
static int readStoredRecord(fcb* dataFile, int32_t n, uint8_t* bytes, int32_t size)
{
    dataFile->filePos = -1;
    if (fileOsSeek(dataFile->handle, recordOffset(dataFile, n), 0) < 0 || fileOsRead(dataFile->handle, bytes, size) != size) {
        int e = fileOsGetError();
        return e ? e : ERR_NO_SUCH_RECORD;
    }
    return 0;
}

int deleteKeys2(ufcb* unit, const uint8_t* found)
{
    int32_t n = unit->ufcurrent;
    fcb* dataFile = unit->uffcb;
    if (!dataFile)
        return ERR_BAD_FILE_ACTION;
    uint8_t* stored = nullptr;
    int r = 0;
    const uint8_t* data = found;
    if (!found) {
        int32_t size = storedRecordBytes(dataFile);
        if (size <= 0)
            return ERR_BAD_FILE_ACTION;
        stored = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(size)));
        if (!stored)
            return ERR_OUT_OF_MEMORY;
        r = readStoredRecord(dataFile, n, stored, size);
        data = stored + 1;
    }
    // Every entry is looked up before any is removed, so a missing one
    // changes nothing (found: the caller looked them up).
    for (int pass = found ? 1 : 0; pass < 2 && r == 0; pass++)
        for (ufcb* k = dataFile->firstIndexUser; k && r == 0; k = k->ufnextindex) {
            if (!isVersion2(k))
                continue;
            uint8_t key[BTREE2_MAX_KEY_SIZE];
            int length = keyForRecord(k->ufkbfcb, data, n, key);
            if (length < 0) {
                r = -length;
                break;
            }
            if (pass == 0) {
                r = containsForUnit(k, k->ufkbfcb, key, n);
            } else {
                r = changeEntry(k, key, n, false);
                if (r == 0 && checkAfterUpdate(unit, k->ufkbfcb) != 0) {
                    ZV_FREE(stored);
                    return ERR_CHECK_AFTER_UPDATE;
                }
            }
        }
    ZV_FREE(stored);
    return r;
}

int rewriteKey2(int changed, const uint8_t* oldKey, const uint8_t* newKeyRecord, int keyLength, ufcb* keyUnit,
                ufcb* dataUnit)
{
    (void)changed;
    fcb* keyFile = keyUnit->ufkbfcb;
    bool locked = false;
    int r = prepare(keyUnit, keyFile, &locked, true);
    Btree2Work* w = keyFile ? workOf(keyFile) : nullptr;
    int32_t n = dataUnit->ufcurrent;
    if (r == 0 && (keyLength < w->keyLength || get16(newKeyRecord) < 1 + w->keyLength))
        r = ERR_BAD_FILE_ACTION;
    // The new entry goes in before the old one goes, so the record is never
    // missing from the index.
    // Both keys come as key records: a lead byte, the key, the record number.
    const uint8_t* newKey = newKeyRecord + 3;
    oldKey++;
    // Both steps are one change: killed between them, the file would hold
    // the record under both keys.
    bool change = r == 0 && keyFile->journal;
    if (change)
        keyJournalBegin(keyFile, -1, !w->keepNodes);
    if (r == 0)
        r = btree2Insert(keyFile, newKey, n);
    if (r == 0) {
        r = btree2Delete(keyFile, oldKey, n);
        if (r != 0 && !change)
            btree2Delete(keyFile, newKey, n);
    }
    if (change) {
        int closing = keyJournalEnd(keyFile, r == 0);
        if (r != 0 || closing) {
            forgetKept(workOf(keyFile));
            forgetReadableLength(workOf(keyFile));
            workOf(keyFile)->brrNumber = 0;
        }
        if (r == 0)
            r = closing;
    }
    release(keyFile, locked);
    if (r == 0)
        r = checkAfterUpdate(dataUnit, keyFile);
    return r;
}

int appendSortedKey2(ufcb* keyUnit, const uint8_t* entry, int32_t recordNumber)
{
    fcb* keyFile = keyUnit->ufkbfcb;
    bool locked = false;
    int r = prepare(keyUnit, keyFile, &locked, true);
    if (r == 0)
        r = btree2Append(keyFile, entry, recordNumber);
    release(keyFile, locked);
    if (r == 0 && !entry)
        r = checkAfterUpdate(keyUnit, keyFile);
    return r;
}

// The tree checked (checkTree) in the same walk as every entry is looked
// at for a record that a keyed READ reaches through it: each is read as the
// keyed READ reads it, so an entry beyond the data file's end, of record 0,
// or whose record does not carry its key answers 4123 here as it does
// there. A deleted record passes (the keyed READ passes over its entry), as
// does a record of nulls; any other failure of a read is answered.
static int checkTreeAndRecords(fcb* keyFile, ufcb* dataUnit, IndexedRecordReader readRecord)
{
    Btree2Work* w = workOf(keyFile);
    auto visit = [&](const uint8_t* key, int32_t record) {
        dataUnit->ufcurrent = record;
        int r = readRecord(dataUnit, keyFile, key, w->keyLength);
        return r == ERR_NO_SUCH_RECORD || r == ERR_NULL_READ ? 0 : r;
    };
    return checkTree(keyFile, visit);
}

int verifyBtree2File(fcb* keyFile, ufcb* dataUnit, IndexedRecordReader readRecord)
{
    bool opened = false;
    if (!keyFile->indexWork) {
        if (openBtree2(keyFile, keyFile->handle) != 0) {
            closeBtree2(keyFile);
            return ERR_INDEX_DAMAGED;
        }
        opened = true;
    }
    workOf(keyFile)->handle = keyFile->handle;
    int r = !dataUnit ? (btree2Check(keyFile) == 0 ? 0 : ERR_INDEX_DAMAGED)
            : readRecord ? checkTreeAndRecords(keyFile, dataUnit, readRecord) : ERR_BAD_FILE_ACTION;
    if (opened)
        closeBtree2(keyFile);
    return r;
}

void resetPosition2(ufcb* unit)
{
    if (unit->ufkw)
        positionOf(unit)->blevel = -1;
}

// ---- the BTREE_VERIFY list ------------------------------------------------

static char btreeVerifyNames[BTREE_VERIFY_SLOTS][FCB_NAME_SIZE];
// The names as given, expanded again after every configuration statement.
static char btreeVerifyGiven[BTREE_VERIFY_SLOTS][FCB_NAME_SIZE];

// The full name of a file named in a BTREE_VERIFY statement: 0, or 1 when
// it cannot be expanded.
static int verifyFullName(const char* name, char* full)
{
    if (strlen(name) >= FCB_NAME_SIZE)
        return 1;
    if (!t.curpcb) {
        strcpy(full, name);
        return 0;
    }
    char work[FCB_NAME_SIZE];
    return expandFileName(name, full, work, FCB_NAME_SIZE) == 0 ? 0 : 1;
}

static void setVerifyFlags(const char* full, int32_t on)
{
    for (ufcb* u = t.tufcb; u; u = u->ufnext)
        if (u->uffcb && strcmp(u->uffcb->fileName, full) == 0)
            u->ufverify = on;
}

int addBtreeVerifyFile(const char* name)
{
    char full[FCB_NAME_SIZE];
    if (verifyFullName(name, full) != 0 || isBtreeVerifyFile(full))
        return 1;
    for (int i = 0; i < BTREE_VERIFY_SLOTS; i++)
        if (!btreeVerifyNames[i][0]) {
            strcpy(btreeVerifyNames[i], full);
            strcpy(btreeVerifyGiven[i], name);
            setVerifyFlags(full, 1);
            return 0;
        }
    return 1;
}

int removeBtreeVerifyFile(const char* name)
{
    char full[FCB_NAME_SIZE];
    if (verifyFullName(name, full) != 0)
        return 1;
    for (int i = 0; i < BTREE_VERIFY_SLOTS; i++)
        if (btreeVerifyNames[i][0] && strcmp(btreeVerifyNames[i], full) == 0) {
            setVerifyFlags(full, 0);
            btreeVerifyNames[i][0] = 0;
            btreeVerifyGiven[i][0] = 0;
            return 0;
        }
    return 1;
}

void refreshBtreeVerifyNames()
{
    for (int i = 0; i < BTREE_VERIFY_SLOTS; i++)
        if (btreeVerifyNames[i][0]) {
            char full[FCB_NAME_SIZE];
            if (verifyFullName(btreeVerifyGiven[i], full) != 0) {
                btreeVerifyNames[i][0] = 0;
                btreeVerifyGiven[i][0] = 0;
            } else
                strcpy(btreeVerifyNames[i], full);
        }
}

int isBtreeVerifyFile(const char* name)
{
    for (int i = 0; i < BTREE_VERIFY_SLOTS; i++)
        if (btreeVerifyNames[i][0] && strcmp(btreeVerifyNames[i], name) == 0)
            return 1;
    return 0;
}

void markBtreeVerifyOnOpen(ufcb* unit)
{
    if (unit->uffcb && isBtreeVerifyFile(unit->uffcb->fileName))
        unit->ufverify = 1;
}

const char* btreeVerifyName(int slot)
{
    if (slot < 0 || slot >= BTREE_VERIFY_SLOTS || !btreeVerifyNames[slot][0])
        return nullptr;
    return btreeVerifyNames[slot];
}

void btree2Forget(fcb* keyFile)
{
    Btree2Work* w = keyFile ? workOf(keyFile) : nullptr;
    if (!w)
        return;
    forgetKept(w);
    forgetReadableLength(w);
    w->brrNumber = 0;
}
