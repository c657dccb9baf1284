// keyjournalhold.cpp - the update marker of a key file and the hold of a
// keyed change of a data record on it (keyjournal.h, keyedchange.h).
//
//   routine              does
//   updateMarkerTake     a file's update marker taken by its handle, counted, checked:
//   updateMarkerGive     key files' markers before a data file's header lock
//   keyMarkerTake        the marker taken, or a take nested inside a hold (idle -> held)
//   keyMarkerGive        the marker given back, or a nested take let go (held -> idle)
//   keyChangeCheck       the state this process sees of its own change, checked (test build)
//   keyJournalHold       the marker taken, a dead process's change rolled back, a change opened
//   keyJournalLetGo      the change closed (cleared or rolled back), the marker given back
//   lengthBeforeChange   the key file's length before a shared change, kept where the
//                        change counter shows no other process changed it
#include "files/keyjournalint.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/keyformat.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/ufcb.h"

using namespace keyjournal;

void keyChangeCheck(const fcb* keyFile, KeyChange state)
{
    const KeyJournal* j = journalOf(keyFile);
    if (!j || !j->held) {
        ZV_INVARIANT(qkMarkerHeld(keyFile->handle) == (state != KEY_CHANGE_IDLE));
        ZV_INVARIANT(keyJournalActive(keyFile) == (state == KEY_CHANGE_JOURNALED));
        return;
    }
    // Inside a keyed change of a data record its own take and change do
    // not count: the states are those of the engine's operation within it.
    ZV_INVARIANT(qkMarkerHeld(keyFile->handle) == (j->markerTakes > 0));
    ZV_INVARIANT((j->markerTakes > j->outerTakes) == (state != KEY_CHANGE_IDLE));
    ZV_INVARIANT((j->depth > 1) == (state == KEY_CHANGE_JOURNALED));
}

// The update markers this process holds through updateMarkerTake, by whose.
static int keyMarkersHeld, headerLocksHeld;

// ordered: a key file's marker is taken only while no header lock is held.
static int takeCounted(int handle, MarkerOf whose, bool ordered)
{
    // A key file's marker waited for under a header lock could wait for a
    // process that holds the key file and waits for that header lock.
    ZV_INVARIANT(whose == MarkerOf::DATA_FILE || !ordered || headerLocksHeld == 0);
    if (qkLock(handle) != 0)
        return ERR_RECORD_LOCKED;
    switch (whose) {
    case MarkerOf::KEY_FILE:
        keyMarkersHeld++;
        break;
    case MarkerOf::DATA_FILE:
        headerLocksHeld++;
        break;
    }
    return 0;
}

int updateMarkerTake(int handle, MarkerOf whose)
{
    return takeCounted(handle, whose, true);
}

void updateMarkerGive(int handle, MarkerOf whose)
{
    ZV_INVARIANT(qkMarkerHeld(handle));
    switch (whose) {
    case MarkerOf::KEY_FILE:
        ZV_INVARIANT(keyMarkersHeld > 0);
        keyMarkersHeld--;
        break;
    case MarkerOf::DATA_FILE:
        ZV_INVARIANT(headerLocksHeld > 0);
        headerLocksHeld--;
        break;
    }
    qkUnlock(handle);
}

int keyMarkerTake(fcb* keyFile)
{
    keyChangeCheck(keyFile, KEY_CHANGE_IDLE);
    KeyJournal* j = journalOf(keyFile);
    // Held already by this process's keyed change: the take nests.
    if (j && j->markerTakes > 0) {
        j->markerTakes++;
        keyChangeCheck(keyFile, KEY_CHANGE_HELD);
        return 0;
    }
    // A key file without a journal is not held by a keyed change: its
    // engines take its marker inside the data file's header lock.
    if (takeCounted(keyFile->handle, MarkerOf::KEY_FILE, j != nullptr) != 0)
        return ERR_RECORD_LOCKED;
    if (j)
        j->markerTakes = 1;
    keyChangeCheck(keyFile, KEY_CHANGE_HELD);
    return 0;
}

void keyMarkerGive(fcb* keyFile)
{
    keyChangeCheck(keyFile, KEY_CHANGE_HELD);
    KeyJournal* j = journalOf(keyFile);
    if (j && j->markerTakes > 1) {
        j->markerTakes--;
        keyChangeCheck(keyFile, KEY_CHANGE_IDLE);
        return;
    }
    updateMarkerGive(keyFile->handle, MarkerOf::KEY_FILE);
    if (j)
        j->markerTakes = 0;
    keyChangeCheck(keyFile, KEY_CHANGE_IDLE);
}

// A change of this process that failed and could not be rolled back is
// rolled back before the key file, held NOSHR, takes another: 0, or the
// error that keeps it in the journal (the next change is refused with it).
static int settleFailedChange(fcb* keyFile, bool* rolledBack)
{
    KeyJournal* j = journalOf(keyFile);
    if (!j || !j->unsettled)
        return 0;
    return recoverJournal(keyFile, markSetInFile(keyFile), rolledBack);
}

// The recovery of a key file whose update marker the caller has just taken
// for a shared keyed change: a version-2 key file shows by its journal mark
// whether a journal holds a change (every sharing process sets it first),
// so with the mark clear its journal needs no look.
static int recoverHeld(fcb* keyFile, bool* rolledBack)
{
    *rolledBack = false;
    KeyJournal* j = journalOf(keyFile);
    if (!j || j->depth > 0)
        return 0;
    bool markSet = markSetInFile(keyFile);
    if (!markSet && !j->unsettled && isVersion2(keyFile))
        return 0;
    j->lengthKept = false;
    return recoverJournal(keyFile, markSet, rolledBack);
}

// The change counter of a shared version-2 key file, read through the
// mapping of its first bytes where every process's store shows there (the
// caller holds the update marker): true, or false where it does not show.
static bool counterSeen(fcb* keyFile, KeyJournal* j, uint32_t* counter)
{
    return generationShown(keyFile, j) &&
           headerViewRead(&j->markView, BTREE_CHANGE_COUNTER_OFFSET, counter, BTREE_CHANGE_COUNTER_BYTES);
}

// The key file's length before a shared change about to be opened under the
// update marker, without a system call where the change counter shows that
// no process has changed the file since this process's last change; else
// from the system. -1 when neither answers.
static int64_t lengthOnDisk(const fcb* keyFile)
{
    int saved = fileOsGetError();
    int64_t length = keyFile->handle > 0 ? fileOsLength(keyFile->handle) : -1;
    fileOsSetError(saved);
    return length;
}

static int64_t lengthBeforeChange(fcb* keyFile, KeyJournal* j, bool shared)
{
    uint32_t counter = 0;
    if (shared && j->lengthKept && isVersion2(keyFile) && counterSeen(keyFile, j, &counter) && counter == j->counterKept) {
        ZV_INVARIANT(j->keptLength == lengthOnDisk(keyFile));
        return j->keptLength;
    }
    j->lengthKept = false;
    return lengthOnDisk(keyFile);
}

// After a shared change closed complete under the update marker: a change
// that appended nothing leaves the key file the length it began with, kept
// with the counter the change left for the next change.
static void keepLength(fcb* keyFile, KeyJournal* j, bool shared, int64_t lengthBefore, bool grew)
{
    uint32_t counter = 0;
    j->lengthKept = shared && !grew && !j->unsettled && lengthBefore >= 0 && isVersion2(keyFile) &&
                    counterSeen(keyFile, j, &counter) && (counter & 1) == 0;
    j->counterKept = counter;
    j->keptLength = lengthBefore;
}

int keyJournalHold(fcb* keyFile, bool shared, bool* rolledBack)
{
    *rolledBack = false;
    KeyJournal* j = journalOf(keyFile);
    if (!j || j->held)
        return 0;
    if (shared) {
        if (int error = keyMarkerTake(keyFile))
            return error;
        if (int error = recoverHeld(keyFile, rolledBack)) {
            keyMarkerGive(keyFile);
            return error;
        }
    } else if (int error = settleFailedChange(keyFile, rolledBack)) {
        return error;
    }
    // The length before the change, taken now: an engine may append to the
    // key file before it saves any old bytes.
    int64_t length = lengthBeforeChange(keyFile, j, shared);
    keyJournalBegin(keyFile, length >= 0 ? length : -1, shared);
    j->held = true;
    j->outerTakes = shared ? 1 : 0;
    return 0;
}

int keyJournalLetGo(fcb* keyFile, bool complete, bool* rolledBack)
{
    *rolledBack = false;
    KeyJournal* j = journalOf(keyFile);
    if (!j || !j->held)
        return 0;
    ZV_INVARIANT(j->depth == 1 && j->markerTakes == j->outerTakes);
    int64_t lengthBefore = j->fileLength;
    bool grew = j->grows;
    int error = endChange(keyFile, complete, rolledBack);
    if (j->outerTakes)
        keepLength(keyFile, j, complete && error == 0, lengthBefore, grew);
    j->held = false;
    if (j->outerTakes)
        keyMarkerGive(keyFile);
    j->outerTakes = 0;
    return error;
}

bool keyJournalHeld(const fcb* keyFile)
{
    const KeyJournal* j = journalOf(keyFile);
    return j && j->held;
}
