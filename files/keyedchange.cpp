// keyedchange.cpp - the one order of a change of a keyed data record
// (keyedchange.h): the hold of every key file around the engines' work.
#include "files/keyedchange.h"

#include <algorithm>
#include <tuple>

#include "core/basic.h"
#include "core/logger.h"
#include "files/btree.h"
#include "files/isam.h"
#include "files/keyjournal.h"
#include "files/qkshare.h"
#include "files/ufcb.h"

static bool isIsamKeyFile(const fcb* keyFile)
{
    return keyFile->kind == UFTYPE_INTERNAL;
}

// Whether another process may change the key file while this one writes:
// a keyed file number opened on it shares it, or (ISAM) locks records, as
// the engines decide when they take its marker.
static bool sharedKeyFile(const ufcb* unit, const fcb* keyFile)
{
    auto shares = [&](const ufcb* u) {
        return u->ufkbfcb == keyFile &&
               ((u->ufshare & 0x0F) != SHARE_NOSHR || (isIsamKeyFile(keyFile) && u->uflocking != 0));
    };
    if (shares(unit))
        return true;
    for (const ufcb* u = unit->uffcb->firstIndexUser; u; u = u->ufnextindex)
        if (shares(u))
            return true;
    return false;
}

// What the engine keeps of an index goes after its key file was rolled back.
static void forgetCopies(fcb* keyFile)
{
    if (isIsamKeyFile(keyFile))
        forgetIsamCopies(keyFile);
    else
        forgetBtreeCopies(keyFile);
}

int keyedChangeBegin(KeyedChange* change, ufcb* unit)
{
    ZV_INVARIANT(change->keyFiles.empty() && !change->unit);
    std::vector<fcb*> files;
    auto add = [&](fcb* keyFile) {
        if (keyFile && std::find(files.begin(), files.end(), keyFile) == files.end())
            files.push_back(keyFile);
    };
    for (ufcb* u = unit->uffcb->firstIndexUser; u; u = u->ufnextindex)
        add(u->ufkbfcb);
    add(unit->ufkbfcb);
    // One order in every process, whatever its file numbers: two processes
    // never hold one key file each while each waits for the other's.
    auto place = [](const fcb* keyFile) {
        uint64_t device = 0, inode = 0;
        bool journaled = keyJournalPlace(keyFile, &device, &inode);
        return std::make_tuple(!journaled, device, inode);
    };
    if (files.size() > 1)
        std::stable_sort(files.begin(), files.end(), [&](const fcb* a, const fcb* b) { return place(a) < place(b); });
    change->unit = unit;
    change->journaled = !files.empty();
    change->saved.clear();
    unit->uffcb->keyedChange = change;
    bool anyRolledBack = false;
    for (fcb* keyFile : files) {
        if (!keyFile->journal) {
            change->journaled = false;
            continue;
        }
        bool rolledBack = false;
        if (int error = keyJournalHold(keyFile, sharedKeyFile(unit, keyFile), &rolledBack)) {
            keyedChangeEnd(change, true);
            return error;
        }
        anyRolledBack = anyRolledBack || rolledBack;
        change->keyFiles.push_back(keyFile);
    }
    // A rollback of the first key file's journal may have rolled back the
    // journals of the others it was tied to, under their own names.
    if (anyRolledBack)
        for (fcb* keyFile : change->keyFiles)
            forgetCopies(keyFile);
    if (change->keyFiles.size() > 1)
        if (int error = keyJournalTie(change->keyFiles[0], change->keyFiles.data() + 1, change->keyFiles.size() - 1)) {
            keyedChangeEnd(change, false);
            return error;
        }
    return 0;
}

int keyedChangeSaveRecord(KeyedChange* change, int64_t offset, int64_t length, const uint8_t* old,
                          const uint8_t* written, bool appended)
{
    for (fcb* keyFile : change->keyFiles)
        if (int error = keyJournalSaveRecord(keyFile, change->unit->uffcb, offset, length, old, written, appended))
            return error;
    change->saved.emplace_back(offset, length);
    return 0;
}

int keyedChangeSaveOverwrite(fcb* dataFile, int64_t offset, int64_t count, const uint8_t* written)
{
    KeyedChange* change = dataFile->keyedChange;
    if (!change || change->keyFiles.empty() || count <= 0)
        return 0;
    for (auto& [from, length] : change->saved)
        if (offset >= from && offset + count <= from + length)
            return 0;
    std::vector<uint8_t> old(static_cast<size_t>(count));
    int64_t got = qkshareReadAt(dataFile->handle, old.data(), count, offset);
    dataFile->filePos = -1;
    // Bytes past the file's end have none to put back: an append journals its slot itself.
    if (got <= 0)
        return 0;
    return keyedChangeSaveRecord(change, offset, got, old.data(), written, false);
}

// A journal tied to a change that passed its commit point could not be
// cleared: the change stands, and the journal's next user clears it.
static void logUnclearedLink(const fcb* keyFile, int error)
{
    logMessage(0, "The journal of key file %s could not be cleared after a change that stands (error %d): "
                  "its next user clears it.",
               keyFile->fileName, error);
}

// Lets go of a key file of the change: 0 or the error. What the engine
// keeps of an index goes when its journal was rolled back, or may still
// hold the change.
static int letGo(fcb* keyFile, bool complete)
{
    bool rolledBack = false;
    int error = keyJournalLetGo(keyFile, complete, &rolledBack);
    if (rolledBack || error)
        forgetCopies(keyFile);
    return error;
}

// The commit journal could not be cleared: the change never reached its
// commit point and fails. Every other journal is rolled back (in the
// reverse order of the hold), then the commit journal, which still holds
// the change, under its marker again. A journal whose rollback fails keeps
// the change and is rolled back before its key file takes another one.
static void rollBackUncommitted(KeyedChange* change)
{
    std::vector<fcb*>& files = change->keyFiles;
    for (size_t i = files.size(); i-- > 1;)
        letGo(files[i], false);
    fcb* commit = files[0];
    bool rolledBack = false;
    if (keyJournalHold(commit, sharedKeyFile(change->unit, commit), &rolledBack) == 0)
        keyJournalLetGo(commit, true, &rolledBack);
    // Its rollback rolls back, by their names, the journals tied to it that
    // still hold the change.
    for (fcb* keyFile : files)
        forgetCopies(keyFile);
}

int keyedChangeEnd(KeyedChange* change, bool complete)
{
    std::vector<fcb*>& files = change->keyFiles;
    int first = 0;
    if (complete && !files.empty()) {
        // The first journal (the commit journal) is cleared first: the change
        // stands from then on. Past the commit point a linked journal left
        // holding the change is cleared without a rollback by its next user.
        first = letGo(files[0], true);
        if (first) {
            rollBackUncommitted(change);
            complete = false;
        } else {
            for (size_t i = 1; i < files.size(); i++)
                if (int error = letGo(files[i], true))
                    logUnclearedLink(files[i], error);
        }
    } else {
        // Rolled back, the commit journal goes last, after every journal
        // tied to it.
        for (size_t i = files.size(); i-- > 0;)
            if (int error = letGo(files[i], false); error && !first)
                first = error;
    }
    if (!complete)
        change->unit->uffcb->filePos = -1;
    if (change->unit && change->unit->uffcb->keyedChange == change)
        change->unit->uffcb->keyedChange = nullptr;
    change->saved.clear();
    change->keyFiles.clear();
    change->unit = nullptr;
    change->journaled = false;
    return first;
}
