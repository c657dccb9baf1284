// btree.cpp - B-tree index files: the entry points and version 1.
//
//
// The key file's layout (header and nodes) is told in keyformat.h; this file
// is the one reader and writer of version 1.
#include "files/btree.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/btree2.h"
#include "files/fileformat.h"
#include "files/fileactions.h"
#include "files/fileos.h"
#include "files/keyformat.h"
#include "files/keyjournal.h"
#include "files/qkshare.h"
#include "files/ufcb.h"

#define BTREE1_HEADER_OFFSET BTREE_HEADER_OFFSET
#define BTREE1_HEADER_BYTES BTREE_HEADER_BYTES
#define BTREE1_NODE_START BTREE_FIRST_NODE_OFFSET
#define BTREE1_MIN_KEYS 3
#define BULK_LASTKEY_BYTES 512
#define LASTKEY_KEY 9

// ---- the work area of a key file ----------------------------------------------------

// Kept in the key file's block (indexWork, one allocation freed with it): the
// header copy, the one cached node of a NOSHR file number and the leaf the
// bulk build fills; the two node images follow the structure.
struct Btree1Work {
    int32_t headerValid;
    int32_t firstRec;
    int32_t keySize;
    int32_t maxKeys;
    int32_t nodeSize;
    int32_t cachedNode;     // 0 while the cache is empty
    int32_t bulkNode;       // the bulk build's rightmost leaf, 0 none
    int32_t pad;
    uint64_t identity;      // the header's identity, as stored
};

static uint8_t* cacheImage(Btree1Work* w) { return reinterpret_cast<uint8_t*>(w + 1); }
static uint8_t* bulkImage(Btree1Work* w) { return cacheImage(w) + w->nodeSize; }

static int keyPartsSum(const fcb* kf)
{
    int sum = 0;
    for (int i = 0; kf->keyParts && i < kf->keyPartCount && i < MAX_KEY_PARTS; i++) {
        if (kf->keyParts[i].position == KEY_PART_END || kf->keyParts[i].position == 0)
            break;
        sum += kf->keyParts[i].length;
    }
    return sum;
}

// The work area sized for nodeSize, made (or remade) when needed; null without memory.
static Btree1Work* workArea(fcb* kf, int nodeSize)
{
    Btree1Work* w = static_cast<Btree1Work*>(kf->indexWork);
    if (w && w->nodeSize == nodeSize)
        return w;
    ZV_FREE(kf->indexWork);
    kf->indexWork = nullptr;
    w = static_cast<Btree1Work*>(ZV_CALLOC(1, sizeof(Btree1Work) + 2 * static_cast<size_t>(nodeSize)));
    if (!w)
        return nullptr;
    w->nodeSize = nodeSize;
    kf->indexWork = w;
    return w;
}

// ---- byte order and small fields --------------------------------------------------------

static int16_t get16(const uint8_t* p)
{
    int16_t v;
    memcpy(&v, p, 2);
    return v;
}
static void set16(uint8_t* p, int16_t v) { memcpy(p, &v, 2); }
static int32_t get32(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}
static void set32(uint8_t* p, int32_t v) { memcpy(p, &v, 4); }
static void swap16(uint8_t* p) { std::swap(p[0], p[1]); }
static void swap32(uint8_t* p)
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

// ---- one operation on one key file --------------------------------------------------------

namespace {

struct Tree {
    fcb* kf = nullptr;
    int handle = 0;
    bool swapped = false;
    bool cached = false;
    bool locked = false;
    bool change = false;        // this operation opened a journaled change
    bool bulk = false;          // INDEX's bulk build into a new file: no journal
    Btree1Work* w = nullptr;
    int S = 0, ks = 0, M = 0;
    int32_t firstRec = 0;
};

// One node image in machine order.
struct Node {
    int32_t number = 0;
    std::vector<uint8_t> b;
};

} // namespace

static int count(const Tree& t, const Node& n)
{
    (void)t;
    return get16(n.b.data() + 2);
}
static void setCount(Node& n, int c) { set16(n.b.data() + 2, static_cast<int16_t>(c)); }
static int16_t updateCount(const Node& n) { return get16(n.b.data()); }
static void bump(Node& n) { set16(n.b.data(), static_cast<int16_t>(updateCount(n) + 1)); }
static int32_t child0(const Node& n) { return get32(n.b.data() + 4); }
static void setChild0(Node& n, int32_t v) { set32(n.b.data() + 4, v); }
static int32_t word(const Node& n, int i) { return get32(n.b.data() + 8 + 4 * i); }
static void setWord(Node& n, int i, int32_t v) { set32(n.b.data() + 8 + 4 * i, v); }
static uint8_t* keyAt(const Tree& t, Node& n, int i) { return n.b.data() + 8 + 4 * t.M + t.ks * i; }
static const uint8_t* keyAt(const Tree& t, const Node& n, int i) { return n.b.data() + 8 + 4 * t.M + t.ks * i; }
static bool isInner(const Node& n) { return child0(n) != 0; }
// Child c of an inner node (0 to nbrKeys).
static int32_t childAt(const Node& n, int c) { return c == 0 ? child0(n) : word(n, c - 1); }

static void newNodeImage(const Tree& t, Node& n)
{
    n.number = 0;
    n.b.assign(static_cast<size_t>(t.S), 0);
}

// Converts the stored byte order of a node image to this machine's, or back.
static void convertNode(const Tree& t, uint8_t* b, bool fromFile)
{
    if (!t.swapped)
        return;
    if (fromFile) {
        swap16(b);
        swap16(b + 2);
    }
    int words = get16(b + 2) + 1;
    if (words < 1 || words > t.M + 1)
        words = words < 1 ? 1 : t.M + 1;
    if (!fromFile) {
        swap16(b);
        swap16(b + 2);
    }
    for (int i = 0; i < words; i++)
        swap32(b + 4 + 4 * i);
}

static int64_t nodeOffset(const Tree& t, int32_t n) { return BTREE1_NODE_START + static_cast<int64_t>(t.S) * (n - 1); }

static int readNode(Tree& t, int32_t number, Node& n)
{
    if (number < 1)
        return ERR_INDEX_DAMAGED;
    n.number = number;
    n.b.resize(static_cast<size_t>(t.S));
    if (t.cached && t.w->cachedNode == number) {
        memcpy(n.b.data(), cacheImage(t.w), static_cast<size_t>(t.S));
        return 0;
    }
    t.kf->filePos = -1;
    if (qkshareReadAt(t.handle, n.b.data(), t.S, nodeOffset(t, number)) != t.S)
        return ERR_INDEX_DAMAGED;
    convertNode(t, n.b.data(), true);
    int c = count(t, n);
    if (c < 0 || c > t.M || child0(n) < 0)
        return ERR_INDEX_DAMAGED;
    if (t.cached) {
        memcpy(cacheImage(t.w), n.b.data(), static_cast<size_t>(t.S));
        t.w->cachedNode = number;
    }
    return 0;
}

// Writes bytes at offset of the key file: inside a journaled change their
// old bytes go to the journal first; a lone write across a page boundary is
// made a change of its own. The bytes written, or -1.
static int64_t putBytes(Tree& t, const uint8_t* bytes, int64_t length, int64_t offset)
{
    t.kf->filePos = -1;
    bool own = false;
    if (!t.bulk && t.kf->journal) {
        if (!keyJournalActive(t.kf) && keyJournalCrossesPage(offset, length)) {
            keyJournalBegin(t.kf, -1, !t.cached);
            own = true;
        }
        if (keyJournalActive(t.kf) && keyJournalSave(t.kf, offset, length, nullptr) != 0) {
            if (own)
                keyJournalEnd(t.kf, false);
            return -1;
        }
    }
    int64_t put = qkshareWriteAt(t.handle, bytes, length, offset);
    if (own && keyJournalEnd(t.kf, put == length) != 0)
        return -1;
    return put;
}

static int writeNode(Tree& t, const Node& n)
{
    std::vector<uint8_t> image(n.b);
    convertNode(t, image.data(), false);
    if (putBytes(t, image.data(), t.S, nodeOffset(t, n.number)) != t.S) {
        if (t.cached && t.w->cachedNode == n.number)
            t.w->cachedNode = 0;
        return btreeWriteFailure();
    }
    if (t.cached) {
        memcpy(cacheImage(t.w), n.b.data(), static_cast<size_t>(t.S));
        t.w->cachedNode = n.number;
    }
    return 0;
}

// The number a node appended now gets, from the file's length: the block's
// count may be another workstation's out-of-date view.
static int newNodeNumber(Tree& t, int32_t* number)
{
    int64_t length = fileOsLength(t.handle);
    if (length < BTREE1_NODE_START || (length - BTREE1_NODE_START) % t.S != 0)
        return ERR_INDEX_DAMAGED;
    int64_t n = (length - BTREE1_NODE_START) / t.S + 1;
    if (n > INT32_MAX)
        return ERR_INDEX_DAMAGED;
    *number = static_cast<int32_t>(n);
    t.kf->recordCount = *number;
    return 0;
}

// ---- the header -------------------------------------------------------------------------------

static void buildHeader(const Tree& t, uint8_t* h)
{
    memset(h, 0, BTREE1_HEADER_BYTES);
    set32(h, t.firstRec);
    set16(h + 244, static_cast<int16_t>(t.ks));
    set16(h + 246, static_cast<int16_t>(BTREE1_NODE_START - t.S));
    set16(h + 248, static_cast<int16_t>(t.M));
    set16(h + 250, static_cast<int16_t>(t.S));
    h[252] = BTREE1_VERSION;
    if (t.swapped) {
        for (int i = 0; i < 61; i++)
            swap32(h + 4 * i);
        for (int i = 0; i < 4; i++)
            swap16(h + 244 + 2 * i);
    }
    memcpy(h + BTREE_IDENTITY_OFFSET - BTREE1_HEADER_OFFSET, &t.w->identity, BTREE_IDENTITY_BYTES);
}

static int writeHeader(Tree& t)
{
    uint8_t h[BTREE1_HEADER_BYTES];
    buildHeader(t, h);
    if (putBytes(t, h, BTREE1_HEADER_BYTES, BTREE1_HEADER_OFFSET) != BTREE1_HEADER_BYTES)
        return btreeWriteFailure();
    t.w->firstRec = t.firstRec;
    return 0;
}

// Reads and checks the header into the work area: 0 or ERR_INDEX_HEADER.
static int readHeader(fcb* kf, int handle)
{
    uint8_t h[BTREE1_HEADER_BYTES];
    kf->filePos = -1;
    if (qkshareReadAt(handle, h, BTREE1_HEADER_BYTES, BTREE1_HEADER_OFFSET) != BTREE1_HEADER_BYTES)
        return ERR_INDEX_HEADER;
    if (h[252] != BTREE1_VERSION)
        return ERR_INDEX_HEADER;
    uint64_t identity;
    memcpy(&identity, h + BTREE_IDENTITY_OFFSET - BTREE1_HEADER_OFFSET, BTREE_IDENTITY_BYTES);
    if (kf->swapped) {
        for (int i = 0; i < 61; i++)
            swap32(h + 4 * i);
        for (int i = 0; i < 4; i++)
            swap16(h + 244 + 2 * i);
    }
    int32_t firstRec = get32(h);
    int ks = get16(h + 244), base = get16(h + 246), m = get16(h + 248), s = get16(h + 250);
    if (s < 16 || s > BTREE1_MAX_NODE || base != BTREE1_NODE_START - s || ks < 1 || ks != keyPartsSum(kf) ||
        m != btree1MaxKeys(ks, s) || m < BTREE1_MIN_KEYS || firstRec < 1)
        return ERR_INDEX_HEADER;
    Btree1Work* w = workArea(kf, s);
    if (!w)
        return ERR_OUT_OF_MEMORY;
    w->firstRec = firstRec;
    w->keySize = ks;
    w->maxKeys = m;
    w->cachedNode = 0;
    w->identity = identity;
    w->headerValid = 1;
    return 0;
}

// Starts an operation: a shared caller takes the update marker and reads the
// header again under it; a NOSHR caller trusts the block's header copy and
// uses its node cache.
static int begin(Tree& t, fcb* kf, int shared)
{
    t.kf = kf;
    t.handle = kf->handle;
    t.swapped = kf->swapped != 0;
    t.cached = !shared;
    t.locked = false;
    Btree1Work* w = static_cast<Btree1Work*>(kf->indexWork);
    if (shared) {
        if (keyMarkerTake(kf) != 0)
            return ERR_RECORD_LOCKED;
        t.locked = true;
        // A change a dead process left half made is rolled back before the
        // header is read.
        bool rolledBack = false;
        int error = keyJournalRecover(kf, &rolledBack);
        if (error == 0)
            error = readHeader(kf, t.handle);
        if (error) {
            keyMarkerGive(kf);
            t.locked = false;
            return error == ERR_OUT_OF_MEMORY ? error : ERR_INDEX_HEADER;
        }
        w = static_cast<Btree1Work*>(kf->indexWork);
        w->cachedNode = 0;
    } else if (!w || !w->headerValid) {
        int error = readHeader(kf, t.handle);
        if (error)
            return error;
        w = static_cast<Btree1Work*>(kf->indexWork);
    }
    t.w = w;
    t.S = w->nodeSize;
    t.ks = w->keySize;
    t.M = w->maxKeys;
    t.firstRec = w->firstRec;
    return 0;
}

// Several writes that must stand or fall together: one journaled change.
static void beginChange(Tree& t)
{
    if (t.change || t.bulk || !t.kf->journal)
        return;
    // A shared change is journaled under the marker (keyjournal.h).
    ZV_INVARIANT(t.cached || qkMarkerHeld(t.handle));
    keyJournalBegin(t.kf, -1, !t.cached);
    t.change = true;
}

// Closes the change: complete when error is 0, else rolled back, and the
// header copy and cached node are then read again.
static int finishChange(Tree& t, int error)
{
    if (!t.change)
        return error;
    t.change = false;
    int closing = keyJournalEnd(t.kf, error == 0);
    if (error || closing) {
        t.w->cachedNode = 0;
        t.w->headerValid = 0;
    }
    return error ? error : closing;
}

static void end(Tree& t)
{
    if (t.locked)
        keyMarkerGive(t.kf);
    t.locked = false;
}

// ---- comparisons and searching ------------------------------------------------------------

// The first entry under a node, by its leftmost children: its key (keySize
// bytes) and record number; an empty subtree answers no key.
static int firstEntryUnder(Tree& t, int32_t number, int level, std::vector<uint8_t>& key, int32_t* record, bool* any)
{
    Node n;
    for (;; level++) {
        if (level >= BTREE_MAX_LEVELS)
            return ERR_INDEX_DAMAGED;
        int error = readNode(t, number, n);
        if (error)
            return error;
        if (!isInner(n))
            break;
        number = child0(n);
    }
    *any = count(t, n) > 0;
    if (*any) {
        key.assign(keyAt(t, n, 0), keyAt(t, n, 0) + t.ks);
        *record = word(n, 0);
    }
    return 0;
}

namespace {
// A search value: key bytes over len, and a record number when withRecord.
struct Probe {
    const uint8_t* key;
    int len;
    bool withRecord;
    int32_t record;
};
} // namespace

// Whether the entry (k, r) lies before the probe.
static bool entryBefore(const Probe& p, const uint8_t* k, int32_t r)
{
    int c = memcmp(k, p.key, static_cast<size_t>(p.len));
    if (c != 0)
        return c < 0;
    return p.withRecord && r < p.record;
}

// Reads node number as the path's node at level, with its update count.
static int enterNode(Tree& t, Btree1Position& pos, int level, int32_t number, Node& node)
{
    if (level >= BTREE_MAX_LEVELS)
        return ERR_INDEX_DAMAGED;
    int error = readNode(t, number, node);
    if (error)
        return error;
    pos.brec[level] = number;
    pos.bupdate[level] = updateCount(node);
    return 0;
}

// Descends from the root to the leaf that holds the first entry not before
// the probe; the position records the path and the leaf's index (which may
// equal its count: after its last entry).
static int descend(Tree& t, Btree1Position& pos, const Probe& p, Node& leaf)
{
    int32_t number = t.firstRec;
    for (int level = 0;; level++) {
        int error = enterNode(t, pos, level, number, leaf);
        if (error)
            return error;
        int lo = 0, hi = count(t, leaf);
        if (isInner(leaf)) {
            // the child: the number of keys the probe passes
            while (lo < hi) {
                int mid = lo + (hi - lo) / 2;
                const uint8_t* k = keyAt(t, leaf, mid);
                int c = memcmp(k, p.key, static_cast<size_t>(p.len));
                bool pass = c < 0;
                if (c == 0 && p.withRecord) {
                    // equal keys: the right-hand subtree's first entry decides
                    std::vector<uint8_t> firstKey;
                    int32_t first = 0;
                    bool any = false;
                    error = firstEntryUnder(t, word(leaf, mid), level + 1, firstKey, &first, &any);
                    if (error)
                        return error;
                    int order = any ? memcmp(firstKey.data(), p.key, static_cast<size_t>(p.len)) : 1;
                    pass = order < 0 || (order == 0 && first <= p.record);
                }
                if (pass)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            pos.bknbr[level] = lo - 1;
            number = childAt(leaf, lo);
            continue;
        }
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            if (entryBefore(p, keyAt(t, leaf, mid), word(leaf, mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        pos.bknbr[level] = lo;
        pos.blevel = level;
        return 0;
    }
}

#define CHANGED (-1)
#define AT_END (-2)

// Goes down from node number at level to a leaf by the leftmost (or
// rightmost) children, recording the path; the leaf's index is its first (or
// last) entry.
static int descendEdge(Tree& t, Btree1Position& pos, int level, int32_t number, bool rightmost, Node& leaf)
{
    for (;; level++) {
        int error = enterNode(t, pos, level, number, leaf);
        if (error)
            return error;
        int c = count(t, leaf);
        if (isInner(leaf)) {
            int child = rightmost ? c : 0;
            pos.bknbr[level] = child - 1;
            number = childAt(leaf, child);
            if (number < 1)
                return ERR_INDEX_DAMAGED;
            continue;
        }
        pos.bknbr[level] = rightmost ? c - 1 : 0;
        pos.blevel = level;
        return 0;
    }
}

// Reads the path's node at level again: CHANGED when it changed since the
// position was taken.
static int rereadPathNode(Tree& t, const Btree1Position& pos, int level, Node& node)
{
    int error = readNode(t, pos.brec[level], node);
    if (error)
        return error;
    return updateCount(node) != pos.bupdate[level] ? CHANGED : 0;
}

// Climbs the path from the leaf's parent to the nearest node with a child
// after (forward) or before the one taken, takes that child and descends to
// its first (or last) entry: 0, AT_END (nothing to take), CHANGED or an error.
static int crossToNeighbour(Tree& t, Btree1Position& trial, bool forward, Node& leaf)
{
    Node n;
    for (int level = trial.blevel - 1; level >= 0; level--) {
        int error = rereadPathNode(t, trial, level, n);
        if (error)
            return error;
        int child = trial.bknbr[level] + 1;
        if (forward ? child < count(t, n) : child > 0) {
            trial.bknbr[level] = forward ? child : child - 2;
            return descendEdge(t, trial, level + 1, childAt(n, trial.bknbr[level] + 1), !forward, leaf);
        }
    }
    return AT_END;
}

// Moves a position whose leaf index lies past the leaf's entries on to the
// next entry of the index: 0, AT_END (the position kept), CHANGED (a node of
// the path changed since it was read) or an error.
static int settleForward(Tree& t, Btree1Position& pos, Node& leaf)
{
    while (pos.bknbr[pos.blevel] >= count(t, leaf)) {
        Btree1Position trial = pos;
        int error = crossToNeighbour(t, trial, true, leaf);
        if (error)
            return error;
        pos = trial;
    }
    return 0;
}

// Moves the position one entry back: 0, AT_END (the position kept), CHANGED or an error.
static int stepBack(Tree& t, Btree1Position& pos, Node& leaf)
{
    if (pos.bknbr[pos.blevel] - 1 >= 0 && pos.bknbr[pos.blevel] - 1 < count(t, leaf)) {
        pos.bknbr[pos.blevel]--;
        return 0;
    }
    Btree1Position trial = pos;
    if (trial.bknbr[trial.blevel] > count(t, leaf))
        trial.bknbr[trial.blevel] = count(t, leaf);
    while (trial.bknbr[trial.blevel] <= 0) {
        int error = crossToNeighbour(t, trial, false, leaf);
        if (error)
            return error;
        trial.bknbr[trial.blevel]++;   // one past the last entry; taken back below
    }
    trial.bknbr[trial.blevel]--;
    pos = trial;
    return 0;
}

// The first entry not before the probe: 0 with the position on it, AT_END
// with the position after the last entry, or an error.
static int seek(Tree& t, Btree1Position& pos, const Probe& p, Node& leaf)
{
    for (int tries = 0; tries < 3; tries++) {
        int error = descend(t, pos, p, leaf);
        if (error)
            return error;
        error = settleForward(t, pos, leaf);
        if (error != CHANGED)
            return error;
    }
    return ERR_INDEX_DAMAGED;
}

static void takeEntry(const Tree& t, const Btree1Position& pos, const Node& leaf, uint8_t* key, int32_t* record)
{
    int i = pos.bknbr[pos.blevel];
    if (key)
        memcpy(key, keyAt(t, leaf, i), static_cast<size_t>(t.ks));
    if (record)
        *record = word(leaf, i);
}

// Whether a saved position can be trusted: the root is where it was and the
// leaf unchanged; the leaf is read into leaf.
static int positionHolds(Tree& t, const Btree1Position& pos, Node& leaf, bool* holds)
{
    *holds = false;
    if (pos.blevel < 0 || pos.blevel >= BTREE_MAX_LEVELS || pos.brec[0] != t.firstRec)
        return 0;
    int error = readNode(t, pos.brec[pos.blevel], leaf);
    if (error)
        return error;
    *holds = updateCount(leaf) == pos.bupdate[pos.blevel] && !isInner(leaf) && pos.bknbr[pos.blevel] >= 0 &&
             pos.bknbr[pos.blevel] < count(t, leaf);
    return 0;
}

// One entry on (forward) or back from a saved position that still holds: 0
// with pos moved, an error (ERR_END_OF_FILE at either end), or CHANGED when
// the position no longer holds or the path changed on the way; trial is
// then where the step left it, for a search from the key.
static int stepFromSaved(Tree& t, Btree1Position& pos, bool forward, Btree1Position& trial, Node& leaf)
{
    bool holds;
    int error = positionHolds(t, pos, leaf, &holds);
    if (error)
        return error;
    trial = pos;
    if (!holds)
        return CHANGED;
    if (forward) {
        trial.bknbr[trial.blevel]++;
        error = settleForward(t, trial, leaf);
    } else {
        error = stepBack(t, trial, leaf);
    }
    if (error == 0) {
        pos = trial;
        return 0;
    }
    return error == AT_END ? ERR_END_OF_FILE : error;
}

static int findNext(Tree& t, Btree1Position& pos, const uint8_t* key, int32_t record, Node& leaf)
{
    if (pos.blevel < 0) {
        Btree1Position trial;
        int error = descendEdge(t, trial, 0, t.firstRec, false, leaf);
        if (error)
            return error;
        error = settleForward(t, trial, leaf);
        if (error)
            return error == AT_END ? ERR_END_OF_FILE : ERR_INDEX_DAMAGED;
        pos = trial;
        return 0;
    }
    Btree1Position trial;
    int error = stepFromSaved(t, pos, true, trial, leaf);
    if (error != CHANGED)
        return error;
    // found again after the current entry (key, record)
    if (record == INT32_MAX)
        return ERR_END_OF_FILE;
    Probe p{key, t.ks, true, record + 1};
    error = seek(t, trial, p, leaf);
    if (error)
        return error == AT_END ? ERR_END_OF_FILE : error;
    pos = trial;
    return 0;
}

static int findPrevious(Tree& t, Btree1Position& pos, const uint8_t* key, int32_t record, Node& leaf)
{
    if (pos.blevel < 0)
        return ERR_END_OF_FILE;
    Btree1Position trial;
    int error = stepFromSaved(t, pos, false, trial, leaf);
    if (error != CHANGED)
        return error;
    Probe p{key, t.ks, true, record};
    error = seek(t, trial, p, leaf);
    if (error && error != AT_END)
        return error;
    error = stepBack(t, trial, leaf);
    if (error)
        return error == AT_END || error == CHANGED ? ERR_END_OF_FILE : error;
    pos = trial;
    return 0;
}

static int findInTree(Tree& t, Btree1Position* position, int mode, const uint8_t* key, int keyLength, int32_t record,
                      uint8_t* foundKey, int32_t* foundRecord)
{
    Node leaf;
    Btree1Position trial = *position;
    int error = 0;
    switch (mode) {
    case FILEIO_READ_KEY_AGAIN & 0xFF: {
        if (record == 0)
            return ERR_NO_CURRENT_RECORD;
        Probe p{key, t.ks, true, record};
        error = seek(t, trial, p, leaf);
        if (error)
            return error == AT_END ? ERR_KEY_NOT_FOUND : error;
        const uint8_t* k = keyAt(t, leaf, trial.bknbr[trial.blevel]);
        if (memcmp(k, key, static_cast<size_t>(t.ks)) == 0 && word(leaf, trial.bknbr[trial.blevel]) != record) {
            // the entry is gone: the first greater key, past this key's other records
            Probe q{key, t.ks, true, INT32_MAX};
            error = seek(t, trial, q, leaf);
            if (error == 0 && memcmp(keyAt(t, leaf, trial.bknbr[trial.blevel]), key, static_cast<size_t>(t.ks)) == 0) {
                trial.bknbr[trial.blevel]++;
                error = settleForward(t, trial, leaf);
            }
            if (error)
                return error == AT_END || error == CHANGED ? ERR_KEY_NOT_FOUND : error;
        }
        break;
    }
    case FILEIO_READ_KEY_PRIOR & 0xFF:
        error = findPrevious(t, trial, key, record, leaf);
        break;
    case FILEIO_READ_KEY_EQUAL & 0xFF:
    case FILEIO_READ_KEY_NOT_LESS & 0xFF: {
        int len = keyLength < 0 ? 0 : keyLength > t.ks ? t.ks : keyLength;
        Probe p{key, len, false, 0};
        error = seek(t, trial, p, leaf);
        if (error)
            return error == AT_END ? ERR_KEY_NOT_FOUND : error;
        if (mode == (FILEIO_READ_KEY_EQUAL & 0xFF) &&
            memcmp(keyAt(t, leaf, trial.bknbr[trial.blevel]), key, static_cast<size_t>(len)) != 0)
            return ERR_KEY_NOT_FOUND;
        break;
    }
    case FILEIO_READ_KEY_LAST & 0xFF:
        error = descendEdge(t, trial, 0, t.firstRec, true, leaf);
        if (error == 0 && trial.bknbr[trial.blevel] < 0) {
            trial.bknbr[trial.blevel] = 0;
            error = stepBack(t, trial, leaf);
        }
        if (error)
            return error == AT_END || error == CHANGED ? ERR_END_OF_FILE : error;
        break;
    case FILEIO_READ_KEY_NEXT & 0xFF:
        error = findNext(t, trial, key, record, leaf);
        break;
    default:
        return ERR_BAD_FILE_ACTION;
    }
    if (error)
        return error;
    takeEntry(t, trial, leaf, foundKey, foundRecord);
    *position = trial;
    return 0;
}

int btree1Find(fcb* keyFile, int shared, Btree1Position* position, int mode, const uint8_t* key, int keyLength,
               int32_t record, uint8_t* foundKey, int32_t* foundRecord)
{
    if (mode < 104 || mode > 110 || mode == 106)
        return ERR_BAD_FILE_ACTION;
    Tree t;
    int error = begin(t, keyFile, shared);
    if (error)
        return error;
    error = findInTree(t, position, mode, key, keyLength, record, foundKey, foundRecord);
    end(t);
    return error;
}

// ---- insertion ------------------------------------------------------------------------------

namespace {
// The items of a node in order, with one more room: key bytes and the word
// (record number or child) of each.
struct Items {
    std::vector<uint8_t> keys;
    std::vector<int32_t> words;
    int n = 0;
};
} // namespace

static void gather(const Tree& t, const Node& node, Items& items)
{
    int c = count(t, node);
    items.keys.resize(static_cast<size_t>(t.ks) * (c + 2));
    items.words.resize(static_cast<size_t>(c + 2));
    memcpy(items.keys.data(), keyAt(t, node, 0), static_cast<size_t>(t.ks) * c);
    for (int i = 0; i < c; i++)
        items.words[i] = word(node, i);
    items.n = c;
}

static void appendItem(const Tree& t, Items& items, const uint8_t* key, int32_t w)
{
    items.keys.resize(static_cast<size_t>(t.ks) * (items.n + 1));
    items.words.resize(static_cast<size_t>(items.n + 1));
    memcpy(items.keys.data() + static_cast<size_t>(t.ks) * items.n, key, static_cast<size_t>(t.ks));
    items.words[items.n++] = w;
}

// Puts items [from, to) into a node's slots from 0 and zeroes the rest.
static void scatter(const Tree& t, Node& node, const Items& items, int from, int to)
{
    int c = to - from;
    memset(node.b.data() + 8, 0, static_cast<size_t>(node.b.size() - 8));
    memcpy(keyAt(t, node, 0), items.keys.data() + static_cast<size_t>(t.ks) * from, static_cast<size_t>(t.ks) * c);
    for (int i = 0; i < c; i++)
        setWord(node, i, items.words[from + i]);
    setCount(node, c);
}

static void insertSlot(const Tree& t, Node& node, int i, const uint8_t* key, int32_t w)
{
    int c = count(t, node);
    memmove(keyAt(t, node, i + 1), keyAt(t, node, i), static_cast<size_t>(t.ks) * (c - i));
    memcpy(keyAt(t, node, i), key, static_cast<size_t>(t.ks));
    for (int j = c; j > i; j--)
        setWord(node, j, word(node, j - 1));
    setWord(node, i, w);
    setCount(node, c + 1);
}

static void removeSlot(const Tree& t, Node& node, int i)
{
    int c = count(t, node);
    memmove(keyAt(t, node, i), keyAt(t, node, i + 1), static_cast<size_t>(t.ks) * (c - i - 1));
    memset(keyAt(t, node, c - 1), 0, static_cast<size_t>(t.ks));
    for (int j = i; j < c - 1; j++)
        setWord(node, j, word(node, j + 1));
    setWord(node, c - 1, 0);
    setCount(node, c - 1);
}

// The child index under which a parent holds node number; -1 when none.
static int childIndexOf(const Tree& t, const Node& parent, int32_t number, int hint)
{
    int c = count(t, parent);
    if (hint >= 0 && hint <= c && childAt(parent, hint) == number)
        return hint;
    for (int i = 0; i <= c; i++)
        if (childAt(parent, i) == number)
            return i;
    return -1;
}

enum SplitRule { SPLIT_HALF, SPLIT_SEVEN_EIGHTHS };

// Puts (key, w) at index i of the node at level of the path, splitting full
// nodes up to the root. Nothing is written when the tree would grow deeper
// than its limit.
static int insertAtPath(Tree& t, const Btree1Position& pos, int level, Node node, int i, const uint8_t* key,
                        int32_t w, SplitRule rule)
{
    if (count(t, node) >= t.M) {
        // a split that reaches the root adds a level: refuse before anything changes
        bool reachesRoot = true;
        Node up;
        for (int l = level - 1; l >= 0; l--) {
            int error = readNode(t, pos.brec[l], up);
            if (error)
                return error;
            if (count(t, up) < t.M) {
                reachesRoot = false;
                break;
            }
        }
        if (reachesRoot && level + 1 >= BTREE_MAX_LEVELS)
            return ERR_INDEX_DAMAGED;
    }
    std::vector<uint8_t> carried(key, key + t.ks);
    for (;;) {
        int c = count(t, node);
        if (c < t.M) {
            insertSlot(t, node, i, carried.data(), w);
            bump(node);
            return writeNode(t, node);
        }
        Items items;
        gather(t, node, items);
        Items all;
        all.n = 0;
        for (int j = 0; j < i; j++)
            appendItem(t, all, items.keys.data() + static_cast<size_t>(t.ks) * j, items.words[j]);
        appendItem(t, all, carried.data(), w);
        for (int j = i; j < c; j++)
            appendItem(t, all, items.keys.data() + static_cast<size_t>(t.ks) * j, items.words[j]);
        int oldCount = rule == SPLIT_HALF ? (c + 1) / 2 : c - ((c + 1) / 8 + 1);
        bool inner = isInner(node);
        Node right;
        newNodeImage(t, right);
        std::vector<uint8_t> separator(all.keys.begin() + static_cast<long>(t.ks) * oldCount,
                                       all.keys.begin() + static_cast<long>(t.ks) * (oldCount + 1));
        if (inner) {
            setChild0(right, all.words[oldCount]);
            scatter(t, right, all, oldCount + 1, all.n);
        } else {
            scatter(t, right, all, oldCount, all.n);
        }
        set16(right.b.data(), 1);
        int error = newNodeNumber(t, &right.number);
        if (error)
            return error;
        error = writeNode(t, right);
        if (error)
            return error;
        scatter(t, node, all, 0, oldCount);
        bump(node);
        error = writeNode(t, node);
        if (error)
            return error;
        if (level == 0) {
            Node root;
            newNodeImage(t, root);
            error = newNodeNumber(t, &root.number);
            if (error)
                return error;
            set16(root.b.data(), 1);
            setChild0(root, node.number);
            insertSlot(t, root, 0, separator.data(), right.number);
            error = writeNode(t, root);
            if (error)
                return error;
            t.firstRec = root.number;
            return writeHeader(t);
        }
        int32_t splitNumber = node.number;
        level--;
        error = readNode(t, pos.brec[level], node);
        if (error)
            return error;
        int at = childIndexOf(t, node, splitNumber, pos.bknbr[level] + 1);
        if (at < 0)
            return ERR_INDEX_SEPARATOR;
        i = at;
        carried = separator;
        w = right.number;
    }
}

static int insertInTree(Tree& t, const uint8_t* key, int32_t record)
{
    Btree1Position pos;
    Node leaf;
    Probe p{key, t.ks, true, record};
    int error = descend(t, pos, p, leaf);
    if (error)
        return error;
    int i = pos.bknbr[pos.blevel];
    if (i < count(t, leaf) && memcmp(keyAt(t, leaf, i), key, static_cast<size_t>(t.ks)) == 0 && word(leaf, i) == record)
        return ERR_INDEX_SEPARATOR;
    if (count(t, leaf) >= t.M)
        beginChange(t);
    return insertAtPath(t, pos, pos.blevel, leaf, i, key, record, SPLIT_HALF);
}

int btree1Insert(fcb* keyFile, int shared, const uint8_t* key, int32_t record)
{
    Tree t;
    int error = begin(t, keyFile, shared);
    if (error)
        return error;
    error = finishChange(t, insertInTree(t, key, record));
    end(t);
    return error;
}

// ---- deletion -------------------------------------------------------------------------------

// Finds the entry (key, record) exactly: 0 with the position on it, or ERR_KEY_NOT_FOUND.
static int locate(Tree& t, Btree1Position& pos, const uint8_t* key, int32_t record, Node& leaf)
{
    Probe p{key, t.ks, true, record};
    int error = seek(t, pos, p, leaf);
    if (error)
        return error == AT_END ? ERR_KEY_NOT_FOUND : error;
    int i = pos.bknbr[pos.blevel];
    if (memcmp(keyAt(t, leaf, i), key, static_cast<size_t>(t.ks)) != 0 || word(leaf, i) != record)
        return ERR_KEY_NOT_FOUND;
    return 0;
}

// The separator of a leaf whose first entry was removed: in the nearest
// ancestor where the path did not take child 0, the key equal to the removed
// one becomes the leaf's new first key. A separator that differs is left.
static int replaceSeparator(Tree& t, const Btree1Position& pos, const uint8_t* removed, const uint8_t* first)
{
    for (int l = pos.blevel - 1; l >= 0; l--) {
        if (pos.bknbr[l] < 0)
            continue;
        Node n;
        int error = readNode(t, pos.brec[l], n);
        if (error)
            return error;
        if (pos.bknbr[l] >= count(t, n) || memcmp(keyAt(t, n, pos.bknbr[l]), removed, static_cast<size_t>(t.ks)) != 0)
            return 0;
        memcpy(keyAt(t, n, pos.bknbr[l]), first, static_cast<size_t>(t.ks));
        bump(n);
        return writeNode(t, n);
    }
    return 0;
}

static int removeInTree(Tree& t, const uint8_t* key, int32_t record, int missingIsError)
{
    Btree1Position pos;
    Node node;
    int error = locate(t, pos, key, record, node);
    if (error == ERR_KEY_NOT_FOUND)
        return missingIsError ? error : 0;
    if (error)
        return error;
    int level = pos.blevel;
    int i = pos.bknbr[level];
    removeSlot(t, node, i);
    int threshold = (t.M + 1) / 2;
    // Anything but one node written alone is a change of several writes.
    int left = count(t, node);
    bool lone = level == 0 ? !(left == 0 && isInner(node)) : left > threshold && !(i == 0 && left > 0);
    if (!lone)
        beginChange(t);
    if (i == 0 && level > 0 && count(t, node) > 0) {
        error = replaceSeparator(t, pos, key, keyAt(t, node, 0));
        if (error)
            return error;
    }
    for (;;) {
        int c = count(t, node);
        if (level == 0) {
            bump(node);
            error = writeNode(t, node);
            if (error)
                return error;
            if (c == 0 && isInner(node)) {
                t.firstRec = child0(node);
                return writeHeader(t);
            }
            return 0;
        }
        if (c > threshold) {
            bump(node);
            return writeNode(t, node);
        }
        // underflow: balance with a neighbour under the same parent
        Node parent;
        error = readNode(t, pos.brec[level - 1], parent);
        if (error)
            return error;
        int at = childIndexOf(t, parent, node.number, pos.bknbr[level - 1] + 1);
        if (at < 0)
            return ERR_INDEX_SEPARATOR;
        int pc = count(t, parent);
        Node left, right;
        int s;
        if (at == pc) {
            s = at - 1;
            error = readNode(t, childAt(parent, s), left);
            right = node;
        } else {
            s = at;
            left = node;
            error = readNode(t, childAt(parent, s + 1), right);
        }
        if (error)
            return error;
        bool inner = isInner(node);
        Items all;
        gather(t, left, all);
        if (inner)
            appendItem(t, all, keyAt(t, parent, s), child0(right));
        Items r;
        gather(t, right, r);
        for (int j = 0; j < r.n; j++)
            appendItem(t, all, r.keys.data() + static_cast<size_t>(t.ks) * j, r.words[j]);
        int len = all.n;
        if (len > t.M) {
            int lc = len / 2;
            scatter(t, left, all, 0, lc);
            std::vector<uint8_t> separator(all.keys.begin() + static_cast<long>(t.ks) * lc,
                                           all.keys.begin() + static_cast<long>(t.ks) * (lc + 1));
            if (inner) {
                setChild0(right, all.words[lc]);
                scatter(t, right, all, lc + 1, len);
            } else {
                scatter(t, right, all, lc, len);
            }
            bump(left);
            bump(right);
            if ((error = writeNode(t, right)) != 0 || (error = writeNode(t, left)) != 0)
                return error;
            memcpy(keyAt(t, parent, s), separator.data(), static_cast<size_t>(t.ks));
            bump(parent);
            return writeNode(t, parent);
        }
        // merge into the left node; the right one is left empty and unreferenced
        scatter(t, left, all, 0, len);
        bump(left);
        memset(right.b.data() + 2, 0, right.b.size() - 2);
        bump(right);
        if ((error = writeNode(t, left)) != 0 || (error = writeNode(t, right)) != 0)
            return error;
        removeSlot(t, parent, s);
        node = parent;
        level--;
    }
}

int btree1Remove(fcb* keyFile, int shared, const uint8_t* key, int32_t record, int missingIsError)
{
    Tree t;
    int error = begin(t, keyFile, shared);
    if (error)
        return error;
    error = finishChange(t, removeInTree(t, key, record, missingIsError));
    end(t);
    return error;
}

int btree1Contains(fcb* keyFile, int shared, const uint8_t* key, int32_t record)
{
    Tree t;
    int error = begin(t, keyFile, shared);
    if (error)
        return error;
    Btree1Position pos;
    Node leaf;
    error = locate(t, pos, key, record, leaf);
    end(t);
    return error;
}

// ---- bulk build ------------------------------------------------------------------------------

int btree1AppendSorted(fcb* keyFile, int shared, Btree1Position* position, const uint8_t* entry)
{
    Tree t;
    int error = begin(t, keyFile, shared);
    if (error)
        return error;
    Btree1Work* w = t.w;
    t.bulk = true;
    Node leaf;
    leaf.b.resize(static_cast<size_t>(t.S));
    if (!entry) {
        if (position->bulkAppending && w->bulkNode) {
            memcpy(leaf.b.data(), bulkImage(w), static_cast<size_t>(t.S));
            leaf.number = w->bulkNode;
            bump(leaf);
            error = writeNode(t, leaf);
        }
        position->bulkAppending = 0;
        w->bulkNode = 0;
        end(t);
        return error;
    }
    int32_t record = get32(entry + t.ks);
    if (!position->bulkAppending || !w->bulkNode) {
        error = descendEdge(t, *position, 0, t.firstRec, true, leaf);
        if (error) {
            end(t);
            return error;
        }
        memcpy(bulkImage(w), leaf.b.data(), static_cast<size_t>(t.S));
        w->bulkNode = leaf.number;
        position->bulkAppending = 1;
    }
    memcpy(leaf.b.data(), bulkImage(w), static_cast<size_t>(t.S));
    leaf.number = w->bulkNode;
    int c = count(t, leaf);
    if (c < t.M) {
        insertSlot(t, leaf, c, entry, record);
        memcpy(bulkImage(w), leaf.b.data(), static_cast<size_t>(t.S));
        end(t);
        return 0;
    }
    // a full leaf: it is written and splits, seven eighths staying behind
    position->bulkAppending = 0;
    w->bulkNode = 0;
    bump(leaf);
    error = writeNode(t, leaf);
    if (error == 0)
        error = insertAtPath(t, *position, position->blevel, leaf, c, entry, record, SPLIT_SEVEN_EIGHTHS);
    end(t);
    return error;
}

// ---- structural check ------------------------------------------------------------------------

static int checkSubtree(Tree& t, int32_t number, int level, const uint8_t* low, const uint8_t* high, int* leafDepth,
                        int64_t* entries, std::vector<uint8_t>& lastKey, int32_t* lastRecord, bool* haveLast)
{
    if (level >= BTREE_MAX_LEVELS)
        return ERR_INDEX_DAMAGED;
    Node n;
    int error = readNode(t, number, n);
    if (error)
        return error;
    int c = count(t, n);
    size_t ks = static_cast<size_t>(t.ks);
    for (int i = 0; i < c; i++) {
        const uint8_t* k = keyAt(t, n, i);
        if (i > 0 && memcmp(keyAt(t, n, i - 1), k, ks) > 0)
            return ERR_INDEX_DAMAGED;
        if ((low && memcmp(k, low, ks) < 0) || (high && memcmp(k, high, ks) > 0))
            return ERR_INDEX_DAMAGED;
    }
    if (!isInner(n)) {
        if (level > 0 && c == 0)
            return ERR_INDEX_DAMAGED;
        if (*leafDepth < 0)
            *leafDepth = level;
        if (*leafDepth != level)
            return ERR_INDEX_DAMAGED;
        for (int i = 0; i < c; i++) {
            const uint8_t* k = keyAt(t, n, i);
            int order = *haveLast ? memcmp(lastKey.data(), k, ks) : -1;
            if (order > 0 || (order == 0 && *lastRecord >= word(n, i)))
                return ERR_INDEX_DAMAGED;
            memcpy(lastKey.data(), k, ks);
            *lastRecord = word(n, i);
            *haveLast = true;
            (*entries)++;
        }
        return 0;
    }
    if (c == 0 && level > 0)
        return ERR_INDEX_DAMAGED;
    for (int i = 0; i <= c; i++) {
        int32_t child = childAt(n, i);
        if (child < 1)
            return ERR_INDEX_DAMAGED;
        const uint8_t* lo = i == 0 ? low : keyAt(t, n, i - 1);
        const uint8_t* hi = i == c ? high : keyAt(t, n, i);
        error = checkSubtree(t, child, level + 1, lo, hi, leafDepth, entries, lastKey, lastRecord, haveLast);
        if (error)
            return error;
    }
    return 0;
}

int btree1Check(fcb* keyFile, int64_t* entries, int* depth)
{
    Tree t;
    int error = begin(t, keyFile, 1);
    if (error)
        return error;
    int leafDepth = -1;
    int64_t found = 0;
    std::vector<uint8_t> lastKey(static_cast<size_t>(t.ks));
    int32_t lastRecord = 0;
    bool haveLast = false;
    error = checkSubtree(t, t.firstRec, 0, nullptr, nullptr, &leafDepth, &found, lastKey, &lastRecord, &haveLast);
    end(t);
    if (entries)
        *entries = found;
    if (depth)
        *depth = leafDepth + 1;
    return error;
}

// ---- making and opening an index ---------------------------------------------------------------

int btree1NodeSize(int keyLength) { return keyLength < 50 ? 256 : 512; }

int btree1MaxKeys(int keyLength, int nodeSize) { return keyLength < 1 ? 0 : (nodeSize - 8) / (keyLength + 4); }

static int createVersion1(fcb* kf, int handle)
{
    int ks = keyPartsSum(kf);
    int s = kf->recordLength >= 16 && kf->recordLength <= BTREE1_MAX_NODE ? kf->recordLength : btree1NodeSize(ks);
    int m = btree1MaxKeys(ks, s);
    if (ks < 1 || m < BTREE1_MIN_KEYS)
        return -1;
    Btree1Work* w = workArea(kf, s);
    if (!w)
        return -1;
    w->identity = newKeyFileIdentity();
    Tree t;
    t.kf = kf;
    t.handle = handle;
    t.swapped = kf->swapped != 0;
    t.w = w;
    t.S = s;
    t.ks = ks;
    t.M = m;
    t.firstRec = 1;
    Node root;
    newNodeImage(t, root);
    root.number = 1;
    if (writeHeader(t) != 0 || writeNode(t, root) != 0)
        return -1;
    w->keySize = ks;
    w->maxKeys = m;
    w->firstRec = 1;
    w->cachedNode = 0;
    w->bulkNode = 0;
    w->headerValid = 1;
    kf->btreeVersion = BTREE1_VERSION;
    kf->recordCount = 1;
    return 0;
}

int newBtreeVersion(const fcb* keyFile)
{
    return keyFile->btreeVersion ? keyFile->btreeVersion : defaultBtreeVersion;
}

int createBtreeIndex(fcb* keyFile, int handle)
{
    if (!keyFile)
        return -1;
    bool version2 = newBtreeVersion(keyFile) == 2;
    if (keyFile->indexWork && keyFile->btreeVersion != (version2 ? 2 : BTREE1_VERSION)) {
        ZV_FREE(keyFile->indexWork);
        keyFile->indexWork = nullptr;
    }
    if (version2)
        return createBtree2(keyFile, handle);
    return createVersion1(keyFile, handle);
}

int openBtreeIndex(fcb* keyFile, int handle)
{
    if (updateMarkerTake(handle, MarkerOf::KEY_FILE) != 0)
        return ERR_SHARE_SET_BUSY;
    uint8_t h[BTREE1_HEADER_BYTES];
    keyFile->filePos = -1;
    int64_t got = qkshareReadAt(handle, h, BTREE1_HEADER_BYTES, BTREE1_HEADER_OFFSET);
    updateMarkerGive(handle, MarkerOf::KEY_FILE);
    if (got != BTREE1_HEADER_BYTES)
        return ERR_INDEX_HEADER;
    if (h[BTREE_VERSION_OFFSET - BTREE_HEADER_OFFSET] == BTREE2_VERSION) {
        if (keyFile->indexWork && keyFile->btreeVersion == BTREE1_VERSION) {
            ZV_FREE(keyFile->indexWork);
            keyFile->indexWork = nullptr;
        }
        keyFile->btreeVersion = 2;
        return openBtree2(keyFile, handle);
    }
    if (h[252] != BTREE1_VERSION)
        return ERR_INDEX_HEADER;
    if (keyFile->indexWork && keyFile->btreeVersion != BTREE1_VERSION) {
        ZV_FREE(keyFile->indexWork);
        keyFile->indexWork = nullptr;
    }
    keyFile->btreeVersion = BTREE1_VERSION;
    if (updateMarkerTake(handle, MarkerOf::KEY_FILE) != 0)
        return ERR_SHARE_SET_BUSY;
    int error = readHeader(keyFile, handle);
    updateMarkerGive(handle, MarkerOf::KEY_FILE);
    return error;
}

// ---- the entry points on file numbers --------------------------------------------------------------

static bool isVersion2(const ufcb* unit) { return unit && unit->ufkbfcb && unit->ufkbfcb->btreeVersion == 2; }
static bool isVersion1KeyFile(const fcb* kf) { return kf && kf->kind != UFTYPE_INTERNAL && kf->btreeVersion != 2; }
static int sharedUnit(const ufcb* unit) { return (unit->ufshare & 0x0F) != SHARE_NOSHR; }

static Btree1Position* positionOf(ufcb* unit) { return &unit->ufkw->v1; }

// The key length of a key file (from its work area, else its key parts).
static int keyLengthOf(fcb* kf)
{
    Btree1Work* w = static_cast<Btree1Work*>(kf->indexWork);
    return w && w->headerValid ? w->keySize : keyPartsSum(kf);
}

// The search key of a keyed read, turned by the key parts' rules as keys are
// built: upper case, whole date parts, the collating table.
static int convertSearchKey(const ufcb* unit, fcb* kf, uint8_t* out, int capacity)
{
    if (!unit->ufsearchkey)
        return 0;
    int len = get16(unit->ufsearchkey);
    if (len < 0)
        len = 0;
    if (len > capacity)
        len = capacity;
    memcpy(out, unit->ufsearchkey + 2, static_cast<size_t>(len));
    int at = 0;
    for (int i = 0; kf->keyParts && i < kf->keyPartCount && i < MAX_KEY_PARTS && at < len; i++) {
        const KeyPart& part = kf->keyParts[i];
        if (part.position == KEY_PART_END || part.position == 0)
            break;
        int n = part.length;
        int here = len - at < n ? len - at : n;
        convertKeyPartBytes(part.flags, out + at, here, here == n, kf->collate);
        at += n;
    }
    return len;
}

// The key-only answer: the entry's key and record number where the record's
// data goes, as much as the record buffer holds.
static void keyOnlyRecord(ufcb* unit, const uint8_t* key, int ks, int32_t record)
{
    if (!unit->uflinebuf)
        return;
    int room = unit->ufreclen > 0 ? unit->ufreclen : 0;
    int len = ks + 4 <= room ? ks + 4 : ks <= room ? ks : room;
    memcpy(unit->uflinebuf + 2, key, static_cast<size_t>(len < ks ? len : ks));
    if (len == ks + 4)
        set32(unit->uflinebuf + 2 + ks, record);
    set16(unit->uflinebuf, static_cast<int16_t>(len));
}

// The entry read becomes the file number's current entry; KREC names the
// key-file record (the leaf node) that holds it.
static void saveCurrent(ufcb* unit, const Btree1Position& pos, const uint8_t* key, int ks, int32_t record)
{
    *positionOf(unit) = pos;
    memcpy(unit->uflastkey + LASTKEY_KEY, key, static_cast<size_t>(ks));
    set32(unit->uflastkey + LASTKEY_KEY + ks, record);
    unit->ufkrec = pos.blevel >= 0 ? pos.brec[pos.blevel] : 0;
}

static int readByKey1(ufcb* unit, int mode, KeyRead keyRead, IndexedRecordReader readRecord)
{
    fcb* kf = unit->ufkbfcb;
    if (mode < 104 || mode > 110 || mode == 106)
        return ERR_BAD_FILE_ACTION;
    int ks = keyLengthOf(kf);
    if (ks < 1)
        return ERR_INDEX_HEADER;
    int error = prepareKeyUnit(unit, ks + 16);
    if (error)
        return error;
    int shared = sharedUnit(unit);
    std::vector<uint8_t> search(static_cast<size_t>(ks) + 1);
    int searchLength = 0;
    if (mode == 107 || mode == 108)
        searchLength = convertSearchKey(unit, kf, search.data(), ks);
    std::vector<uint8_t> found(static_cast<size_t>(ks));
    int32_t record = 0;
    Btree1Position pos = *positionOf(unit);
    int32_t savedCurrent = unit->ufcurrent;
    int step = mode;
    for (;;) {
        uint8_t* last = unit->uflastkey + LASTKEY_KEY;
        int32_t lastRecord = get32(last + ks);
        if (step == 107 || step == 108)
            error = btree1Find(kf, shared, &pos, step, search.data(), searchLength, 0, found.data(), &record);
        else
            error = btree1Find(kf, shared, &pos, step, last, ks, lastRecord, found.data(), &record);
        if (error) {
            if (step != mode) {
                // a step past a deleted record found nothing
                if (error == ERR_END_OF_FILE || error == ERR_KEY_NOT_FOUND)
                    error = mode == 105 || mode == 109 || mode == 110 ? ERR_END_OF_FILE : ERR_KEY_NOT_FOUND;
            }
            return error;
        }
        if (mode == 107 && step != mode && memcmp(found.data(), search.data(), static_cast<size_t>(searchLength)) != 0)
            return ERR_KEY_NOT_FOUND;
        unit->ufcurrent = record;
        unit->ufbykey = 1;
        if (keyRead == KEYREAD_KEY_ONLY) {
            keyOnlyRecord(unit, found.data(), ks, record);
            saveCurrent(unit, pos, found.data(), ks, record);
            return 0;
        }
        int answer = readRecord(unit, kf, found.data(), ks);
        unit->ufbykey = 1;
        if (answer == ERR_NO_SUCH_RECORD) {
            // an entry whose record was deleted is passed over
            saveCurrent(unit, pos, found.data(), ks, record);
            step = mode == 105 || mode == 109 ? 105 : 110;
            continue;
        }
        if (answer == 0)
            saveCurrent(unit, pos, found.data(), ks, record);
        else if (answer == ERR_INDEX_DAMAGED)
            unit->ufcurrent = savedCurrent;
        return answer;
    }
}

int readByKey(ufcb* keyUnit, int mode, KeyRead keyRead, IndexedRecordReader readRecord)
{
    if (!keyUnit || !keyUnit->ufkbfcb)
        return ERR_FILE_NOT_OPEN;
    if (isVersion2(keyUnit))
        return readByKey2(keyUnit, mode, keyRead, readRecord);
    return readByKey1(keyUnit, mode, keyRead, readRecord);
}

namespace {
struct AddedKey {
    ufcb* unit;
    std::vector<uint8_t> key;
};
} // namespace

// The key of a record (its data bytes) for a key file; negative: an error number.
static int keyOfRecord(fcb* kf, const uint8_t* data, int32_t record, std::vector<uint8_t>& key)
{
    int ks = keyPartsSum(kf);
    key.assign(static_cast<size_t>(ks) + 4, 0);
    int length = buildRecordKey(key.data(), data, kf->keyParts, kf->keyPartCount, record, 0, kf->collate);
    if (length < 0)
        return length;
    key.resize(static_cast<size_t>(ks));
    return length;
}

int addKeysOfRecord(ufcb* unit)
{
    if (!unit || !unit->uffcb || !unit->ufkbfcb)
        return ERR_FILE_NOT_OPEN;
    if (isVersion2(unit))
        return addKeysOfRecord2(unit);
    int error = 0;
    int32_t record = unit->ufcurrent;
    const uint8_t* data = unit->uflinebuf + 2;
    std::vector<AddedKey> added;
    for (ufcb* ku = unit->uffcb->firstIndexUser; ku; ku = ku->ufnextindex) {
        fcb* kf = ku->ufkbfcb;
        if (!isVersion1KeyFile(kf))
            continue;
        AddedKey a{ku, {}};
        int length = keyOfRecord(kf, data, record, a.key);
        if (length < 0) {
            error = -length;
            break;
        }
        error = prepareKeyUnit(ku, static_cast<int>(a.key.size()) + 16);
        if (error == 0)
            error = btree1Insert(kf, sharedUnit(ku), a.key.data(), record);
        if (error)
            break;
        added.push_back(std::move(a));
    }
    if (error == 0)
        return 0;
    // The entries already added go again: the caller takes the record back.
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        btree1Remove(it->unit->ufkbfcb, sharedUnit(it->unit), it->key.data(), record, 0);
    return error;
}

int deleteKeys(ufcb* unit, const uint8_t* found)
{
    if (!unit || !unit->uffcb || !unit->ufkbfcb)
        return ERR_FILE_NOT_OPEN;
    if (isVersion2(unit))
        return deleteKeys2(unit, found);
    fcb* data = unit->uffcb;
    int32_t record = unit->ufcurrent;
    if (record < 1)
        return ERR_NO_SUCH_RECORD;
    // the keys come from the record as stored, whatever the program did to its buffer
    std::vector<uint8_t> stored;
    const uint8_t* recordData = found;
    if (!found) {
        int32_t bytes = storedRecordBytes(data);
        stored.resize(static_cast<size_t>(bytes > 0 ? bytes : 1));
        data->filePos = -1;
        if (bytes < 1 || qkshareReadAt(data->handle, stored.data(), bytes, recordOffset(data, record)) != bytes) {
            int error = fileOsGetError();
            return error == 0 || error == ERR_END_OF_FILE ? ERR_NO_SUCH_RECORD : error;
        }
        recordData = stored.data() + (data->kind == UFTYPE_EXTERNAL ? 0 : 1);
    }
    std::vector<AddedKey> keys;
    for (ufcb* ku = data->firstIndexUser; ku; ku = ku->ufnextindex) {
        fcb* kf = ku->ufkbfcb;
        if (!isVersion1KeyFile(kf))
            continue;
        AddedKey k{ku, {}};
        int length = keyOfRecord(kf, recordData, record, k.key);
        if (length < 0)
            return -length;
        keys.push_back(std::move(k));
    }
    // every entry must be there before any is taken out (found: the caller looked them up)
    for (size_t i = 0; !found && i < keys.size(); i++) {
        const AddedKey& k = keys[i];
        int error = btree1Contains(k.unit->ufkbfcb, sharedUnit(k.unit), k.key.data(), record);
        if (error)
            return error;
    }
    for (const AddedKey& k : keys) {
        int error = btree1Remove(k.unit->ufkbfcb, sharedUnit(k.unit), k.key.data(), record, 1);
        if (error)
            return error;
    }
    return 0;
}

int rewriteKey(int changed, const uint8_t* oldKey, const uint8_t* newKey, int keyLength, ufcb* keyUnit,
               ufcb* dataUnit)
{
    if (!keyUnit || !keyUnit->ufkbfcb || !dataUnit)
        return ERR_FILE_NOT_OPEN;
    if (isVersion2(keyUnit))
        return rewriteKey2(changed, oldKey, newKey, keyLength, keyUnit, dataUnit);
    fcb* kf = keyUnit->ufkbfcb;
    int ks = keyLengthOf(kf);
    int newLength = get16(newKey);
    if (ks < 1 || keyLength < ks || newLength < 1 + ks || newLength > KEY_RECORD_BYTES - 2)
        return ERR_INDEX_HEADER;
    int error = prepareKeyUnit(keyUnit, ks + 16);
    if (error)
        return error;
    int32_t record = dataUnit->ufcurrent;
    // One change under one hold of the marker: the record is never left
    // without its entry.
    Tree t;
    error = begin(t, kf, sharedUnit(keyUnit));
    if (error)
        return error;
    beginChange(t);
    // Both keys come as key records: a lead byte, the key, the record number.
    error = removeInTree(t, oldKey + 1, record, changed);
    if (error == 0)
        error = insertInTree(t, newKey + 3, record);
    error = finishChange(t, error);
    end(t);
    return error;
}

// One B-tree key file's entry of a record, either version: op 1 adds it,
// -1 removes it (missing: 4272), 0 looks for it.
static int changeRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record, int op)
{
    if (!keyUnit || !keyUnit->ufkbfcb)
        return ERR_FILE_NOT_OPEN;
    if (isVersion2(keyUnit))
        return op > 0 ? addRecordKey2(keyUnit, data, record)
               : op < 0 ? removeRecordKey2(keyUnit, data, record)
                        : findRecordKey2(keyUnit, data, record);
    fcb* kf = keyUnit->ufkbfcb;
    std::vector<uint8_t> key;
    int length = keyOfRecord(kf, data, record, key);
    if (length < 0)
        return -length;
    int error = prepareKeyUnit(keyUnit, static_cast<int>(key.size()) + 16);
    if (error)
        return error;
    int shared = sharedUnit(keyUnit);
    return op > 0   ? btree1Insert(kf, shared, key.data(), record)
           : op < 0 ? btree1Remove(kf, shared, key.data(), record, 1)
                    : btree1Contains(kf, shared, key.data(), record);
}

int addRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record) { return changeRecordKey(keyUnit, data, record, 1); }
int removeRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record) { return changeRecordKey(keyUnit, data, record, -1); }
int findRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record) { return changeRecordKey(keyUnit, data, record, 0); }

int appendSortedKey(ufcb* keyUnit, const uint8_t* entry)
{
    if (!keyUnit || !keyUnit->ufkbfcb)
        return ERR_FILE_NOT_OPEN;
    fcb* kf = keyUnit->ufkbfcb;
    if (isVersion2(keyUnit)) {
        int32_t record = entry ? get32(entry + keyPartsSum(kf)) : 0;
        return appendSortedKey2(keyUnit, entry, record);
    }
    int error = prepareKeyUnit(keyUnit, BULK_LASTKEY_BYTES);
    if (error)
        return error;
    return btree1AppendSorted(kf, sharedUnit(keyUnit), positionOf(keyUnit), entry);
}

void resetKeyPosition(ufcb* unit)
{
    if (!unit)
        return;
    if (isVersion2(unit)) {
        resetPosition2(unit);
        return;
    }
    if (unit->ufkw)
        positionOf(unit)->blevel = -1;
}

void forgetBtreeCopies(fcb* keyFile)
{
    if (!keyFile || !keyFile->indexWork)
        return;
    if (keyFile->btreeVersion == 2) {
        btree2Forget(keyFile);
        return;
    }
    auto* w = static_cast<Btree1Work*>(keyFile->indexWork);
    w->cachedNode = 0;
    w->headerValid = 0;
}
