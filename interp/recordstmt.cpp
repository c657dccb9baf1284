// recordstmt.cpp - the record statements: RESTORE with a file number, READ,
// REREAD, WRITE, REWRITE and DELETE on external and internal files.
//
// A file action is a class and a variant (files/fileio.h): RESTORE 0x50,
// READ 0x60, DELETE 0x70, WRITE 0x80, REWRITE 0x90; variant 1 previous, 3 by
// record number, 5 last, 6 next, 8 the same record by key, 11 key equal, 12
// key greater or equal. K is 8 on a file with a key file: the variant then
// goes through the key file. The position state (POSITION_*) says what the
// line buffer holds between statements.
#include "interp/recordstmt.h"

#include <cstring>
#include <vector>

#include "compiler/pcb.h"
#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/ufcb.h"
#include "interp/conditions.h"
#include "interp/recconv.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"

enum : int {
    READ_CLASS = 0x60, VARIANT_PRIOR = 1, VARIANT_NEXT = 6,
};
// Where the key bytes of uflastkey start: capacity (int32), four bytes, the lead byte.
enum { LASTKEY_LEAD = 8, LASTKEY_KEY = 9 };

static int keyVariant(const ufcb* unit) { return unit->ufkbfcb ? FILEIO_KEYED : 0; }

// The by-key marker: set by the file layer when the current record was
// reached through the key file, cleared by a read by number.
static int16_t& byKeyMarker(ufcb* unit) { return unit->ufbykey; }

static bool s36Mode() { return getFieldsConfig()->s36Mode != 0; }

static int32_t recordsOnFile(const ufcb* unit) { return unit->uffcb ? unit->uffcb->recordCount : 0; }

int allocateLineBuffer(ufcb* unit)
{
    if (unit->uflinebuf)
        return 0;
    int size = maxOf(0, static_cast<int>(unit->ufreclen)) + 2;
    uint8_t* buffer = static_cast<uint8_t*>(ZV_MALLOC(size));
    if (!buffer)
        return ERR_OUT_OF_MEMORY;
    memset(buffer + 2, ' ', size - 2);
    setCountedLength(buffer, 1);
    unit->uflinebuf = buffer;
    return 0;
}

// The action's argument: a LINK= key is checked against the record read.
static int action(ufcb* unit, int code, const IoClauses& io, KeyRead keyRead = KEYREAD_RECORD)
{
    return fileioRecord(unit, code, io.linkGiven ? 1 : 0, keyRead);
}

// Moves a linked file to the first record of its chain: back along the
// previous links until the chain's first record is known, then that record
// current. 0, or the error of a step (the current record put back). A chain
// that loops back on itself ends after as many steps as the file has records.
static int findChainStart(ufcb* unit, const IoClauses& io)
{
    int32_t saved = unit->ufcurrent;
    for (int32_t steps = recordsOnFile(unit) + 1; unit->uffirst == 0 && steps > 0; steps--) {
        int error = action(unit, FILEIO_READ_PRIOR, io);
        if (error == ERR_END_OF_FILE || error == ERR_NO_SUCH_RECORD)
            break;
        if (error) {
            unit->ufcurrent = saved;
            return error;
        }
    }
    unit->ufcurrent = unit->uffirst;
    return 0;
}

// ---- RESTORE -----------------------------------------------------------------------------

// FIRST: the file goes back to its start (the current record kept when that
// fails) and the action chosen reads its first record.
static int chooseFirst(ufcb* unit, const IoClauses& io, int* chosen)
{
    int k = keyVariant(unit);
    int32_t saved = unit->ufcurrent;
    if (int error = action(unit, FILEIO_RESTORE + k, io)) {
        unit->ufcurrent = saved;
        return error;
    }
    *chosen = FILEIO_READ_NEXT + k;
    return 0;
}

// The action RESTORE sends, or 0 for none; newState becomes what the line
// buffer holds afterwards when the action succeeds.
static int chooseRestoreAction(ufcb* unit, const IoClauses& io, int* chosen, uint8_t* newState)
{
    int k = keyVariant(unit);
    *newState = POSITION_PENDING;
    *chosen = 0;
    switch (io.positionClause) {
    case CLAUSE_SAME:
        if (unit->ufkbfcb) {
            if (unit->ufcurrent == 0)
                return ERR_NO_CURRENT_RECORD;
            *chosen = FILEIO_READ_KEY_AGAIN;
        }
        return 0;
    case CLAUSE_END:
        *chosen = FILEIO_RESTORE_END;
        return 0;
    case CLAUSE_FIRST: {
        if (recordsOnFile(unit) == 0)
            return ERR_END_OF_FILE;
        if (unit->uflinked) {
            if (int error = findChainStart(unit, io))
                return error;
            *chosen = FILEIO_RESTORE_RECORD;
            return 0;
        }
        return chooseFirst(unit, io, chosen);
    }
    case CLAUSE_LAST:
        if (recordsOnFile(unit) == 0)
            return ERR_END_OF_FILE;
        *chosen = FILEIO_RESTORE_LAST + k;
        return 0;
    case CLAUSE_NEXT:
        *chosen = FILEIO_READ_NEXT + k;
        return 0;
    case CLAUSE_PRIOR:
        *chosen = FILEIO_RESTORE_PRIOR + k;
        return 0;
    default:
        if (io.keyAction) {
            *chosen = FILEIO_RESTORE + io.keyAction;
        } else {
            *chosen = FILEIO_RESTORE + k;
            *newState = POSITION_NONE;
        }
        return 0;
    }
}

int restoreFileStatement(ufcb* unit, const IoClauses& io)
{
    checkUnitPosition(unit);
    if ((unit->ufaccess == ACCESS_RELATIVE || unit->ufaccess == ACCESS_KEYED) && unit->ufmode == OPEN_OUTPUT)
        return ERR_RESTORE_OUTPUT;
    if (unit->ufaccess == ACCESS_KEYED) {
        if (io.recordNumber != 0)
            return ERR_NOT_RELATIVE;
        if (int error = allocateLineBuffer(unit))
            return error;
    }
    int32_t saved = unit->ufcurrent;
    unit->uflockclause = (unit->uftype == UFTYPE_EXTERNAL || unit->uftype == UFTYPE_INTERNAL) ? LOCKCLAUSE_RELEASE
                                                                                             : io.lockClause;
    uint8_t state;
    int chosen;
    if (int error = chooseRestoreAction(unit, io, &chosen, &state))
        return error;
    if (unit->ufaccess == ACCESS_SEQUENTIAL && unit->ufmode == OPEN_OUTPUT) {
        // A sequential file opened OUTPUT starts again empty.
        if (unit->ufshare != SHARE_NOSHR)
            return ERR_FILE_IN_USE;
        if (int error = fileioClose(unit->uffcb, FILEIO_DROP, 0))
            return error;
        unit->ufcurrent = 0;
        state = POSITION_NONE;
    } else {
        if (io.recordGiven)
            unit->ufcurrent = io.recordNumber;
        if (chosen) {
            if (int error = action(unit, chosen, io)) {
                unit->ufcurrent = saved;
                return error;
            }
        }
    }
    // Text input starts again from the line the file is now at.
    unit->ufinputPos = 1;
    unit->ufinputLength = 0;
    unit->ufpositionState = (state == POSITION_PENDING && unit->uflocking) ? static_cast<uint8_t>(POSITION_LOCKED) : state;
    if (unit->ufkbfcb && unit->ufpositionState != POSITION_NONE) {
        unit->ufrestored = 1;
        unit->ufsavedcurrent = unit->ufcurrent;
    } else {
        unit->ufrestored = 0;
    }
    checkUnitPosition(unit);
    return 0;
}

// ---- READ and REREAD ---------------------------------------------------------------------

// The read a READ sends when no key or record clause names one. 0 when the
// record RESTORE positioned is taken as it stands; keepMarker is set when
// the read by number must leave the by-key marker as it was.
static int chooseReadAction(ufcb* unit, const IoClauses& io, bool* keepMarker)
{
    int k = keyVariant(unit);
    if (unit->ufrestored) {
        unit->ufrestored = 0;
        if (unit->ufcurrent != unit->ufsavedcurrent || unit->ufpositionState != POSITION_PENDING) {
            unit->ufcurrent = unit->ufsavedcurrent;
            *keepMarker = true;
            return FILEIO_READ_RECORD;
        }
    }
    switch (unit->ufpositionState) {
    case POSITION_PENDING:
        if (io.positionClause == 0 && !unit->uflinked)
            return 0;
        if (io.positionClause == CLAUSE_SAME || io.keyOnly || (io.positionClause == CLAUSE_PRIOR && !s36Mode())) {
            *keepMarker = true;
            return FILEIO_READ_RECORD;
        }
        return FILEIO_READ_NEXT + k;
    case POSITION_LOCKED:
        if (unit->uflinked && unit->ufcurrent == 0)
            return FILEIO_READ_NEXT;
        *keepMarker = true;
        return FILEIO_READ_RECORD;
    default:
        return FILEIO_READ_NEXT + k;
    }
}

// Unpacks the line buffer into the I/O list. A failure that no error exit
// catches leaves the file where it was: the record's lock given up, the
// state and record number of before the READ.
static int takeRecord(ufcb* unit, const IoClauses& io, int32_t savedRecord, uint8_t savedState)
{
    int error = unpackRecord(unit->uffcb);
    if (error) {
        int32_t caught = error;
        if (t.curpcb && errorPosition && findErrorExit(&caught, nullptr) == EXIT_SYSTEM_DEFAULT) {
            unlockRecord(unit, unit->ufcurrent);
            unit->ufpositionState = savedState;
            unit->ufcurrent = savedRecord;
            t.curpcb->inputErrorVariable = reinterpret_cast<int16_t*>(currentIoItem);
        }
        return error;
    }
    if (io.keyOnly)
        unit->ufpositionState = POSITION_NONE;
    return 0;
}

static int readRecord(int statement, ufcb* unit, const IoClauses& io)
{
    int32_t savedRecord = unit->ufcurrent;
    uint8_t savedState = unit->ufpositionState;
    if (statement == ST_REREAD) {
        if (io.lockClause == LOCKCLAUSE_RELEASE)
            if (int error = fileioRecord(unit, FILEIO_RELEASE_LOCKS, 0))
                return error;
        return takeRecord(unit, io, savedRecord, savedState);
    }
    int k = keyVariant(unit);
    int code = 0;
    bool keepMarker = false;
    if (io.keyAction) {
        code = READ_CLASS + io.keyAction;
        unit->ufcurrent = io.recordNumber;
    } else {
        code = chooseReadAction(unit, io, &keepMarker);
    }
    switch (io.positionClause) {
    case CLAUSE_SAME:
        code = unit->ufkbfcb ? FILEIO_READ_KEY_AGAIN : FILEIO_READ_RECORD;
        break;
    case CLAUSE_FIRST:
        if (unit->uflinked) {
            int error = findChainStart(unit, io);
            if (error) {
                unit->ufpositionState = savedState;
                unit->ufcurrent = savedRecord;
                return error;
            }
            code = FILEIO_READ_RECORD;
        } else {
            if (int error = action(unit, FILEIO_RESTORE + k, io)) {
                unit->ufpositionState = savedState;
                unit->ufcurrent = savedRecord;
                return error;
            }
            code = FILEIO_READ_NEXT + k;
        }
        break;
    case CLAUSE_LAST:
        code = FILEIO_READ_LAST + k;
        break;
    case CLAUSE_PRIOR:
        if (code && !(code == FILEIO_READ_RECORD && !s36Mode()))
            code -= VARIANT_NEXT - VARIANT_PRIOR;
        break;
    default:
        break;
    }
    if (code) {
        if (io.keyOnly && code == FILEIO_READ_RECORD)
            code = FILEIO_READ_KEY_AGAIN;
        int16_t marker = byKeyMarker(unit);
        int error = action(unit, code, io, io.keyOnly ? KEYREAD_KEY_ONLY : KEYREAD_RECORD);
        if (keepMarker)
            byKeyMarker(unit) = marker;
        if (error) {
            if (error == ERR_SHORT_TRANSFER) {
                unit->ufpositionState = POSITION_TAKEN;
            } else {
                unit->ufpositionState = savedState;
                unit->ufcurrent = savedRecord;
            }
            return error;
        }
    }
    return takeRecord(unit, io, savedRecord, savedState);
}

// ---- WRITE, REWRITE and DELETE -----------------------------------------------------------

static int packFailed(int error)
{
    if (t.curpcb)
        t.curpcb->inputErrorVariable = reinterpret_cast<int16_t*>(currentIoItem);
    return error;
}

// WRITE packs the record in the line buffer, which may hold the record read
// last (REREAD takes it again, REWRITE finds its keys there): a WRITE that
// fails puts it back as it was.
static std::vector<uint8_t> writeBefore;

static int writeRecord(ufcb* unit, const IoClauses& io)
{
    size_t size = static_cast<size_t>(maxOf(0, static_cast<int>(unit->ufreclen))) + 2;
    writeBefore.assign(unit->uflinebuf, unit->uflinebuf + size);
    int error = packRecord(ST_WRITE, unit->uflinebuf + 1, unit->uffcb);
    if (error) {
        packFailed(error);
    } else {
        rpnStack.next = rpnStack.base;
        unit->ufcurrent = io.recordNumber;
        error = fileioRecord(unit, FILEIO_WRITE + keyVariant(unit), 0);
    }
    if (error) {
        memcpy(unit->uflinebuf, writeBefore.data(), size);
        return error;
    }
    unit->ufpositionState = POSITION_NONE;
    return 0;
}

// SAME on a record not taken by a READ: the key the record in the line
// buffer has, into uflastkey, so that the rewrite replaces its entry.
static int rebuildLastKey(ufcb* unit)
{
    const fcb* keys = unit->ufkbfcb;
    uint8_t* last = unit->uflastkey;
    int32_t capacity;
    memcpy(&capacity, last, sizeof capacity);
    if (!keys || !keys->keyParts || capacity < LASTKEY_KEY + keys->keyPartsLength + 4)
        return ERR_KEY_LENGTH;
    last[LASTKEY_LEAD] = ' ';
    int length = buildRecordKey(last + LASTKEY_KEY, unit->uflinebuf + 2, keys->keyParts, keys->keyPartCount,
                                unit->ufcurrent, unit->uffcb ? unit->uffcb->swapped : 0, keys->collate);
    return length < 0 ? -length : 0;
}

// The action that brings the record a position clause of REWRITE or DELETE
// names into the line buffer, or 0 for none.
static int chooseRepositionAction(ufcb* unit, const IoClauses& io, int* chosen)
{
    int k = keyVariant(unit);
    uint8_t state = unit->ufpositionState;
    *chosen = 0;
    switch (io.positionClause) {
    case CLAUSE_SAME:
        if (state == POSITION_TAKEN)
            return 0;
        if (unit->uflastkey)
            return rebuildLastKey(unit);
        *chosen = FILEIO_READ_RECORD + k;
        return 0;
    case CLAUSE_FIRST:
        return chooseFirst(unit, io, chosen);
    case CLAUSE_LAST:
        *chosen = FILEIO_READ_LAST + k;
        return 0;
    case CLAUSE_NEXT:
        if (unit->ufcurrent == 0 || state == POSITION_NONE)
            *chosen = FILEIO_READ_NEXT + k;
        return 0;
    case CLAUSE_PRIOR:
        if (unit->ufcurrent == 0)
            return ERR_NO_CURRENT_RECORD;
        if (state == POSITION_NONE || s36Mode())
            *chosen = FILEIO_READ_PRIOR + k;
        return 0;
    default:
        return 0;
    }
}

// REWRITE packs the new record apart from the record as read, so that the
// file layer finds the old keys in the line buffer and the new record in
// ufoutbuf. A file number without a shared output buffer borrows this one
// for the action.
static std::vector<uint8_t> rewriteBuffer;

static int rewriteRecord(int statement, ufcb* unit, const IoClauses& io)
{
    int32_t saved = unit->ufcurrent;
    int chosen;
    if (int error = chooseRepositionAction(unit, io, &chosen))
        return error;
    if (io.keyAction == KEYACTION_RECORD) {
        chosen = FILEIO_READ_RECORD;
        unit->ufcurrent = io.recordNumber;
    } else if (io.keyAction) {
        chosen = READ_CLASS + io.keyAction;
    }
    if (chosen) {
        // The record is held for the rewrite that follows.
        unit->uflockclause = LOCKCLAUSE_RESERVE;
        int error = action(unit, chosen, io);
        unit->uflockclause = io.lockClause;
        if (error) {
            unit->ufcurrent = saved;
            return error;
        }
    } else if (unit->ufpositionState != POSITION_TAKEN && io.positionClause == 0) {
        return ERR_NO_CURRENT_RECORD;
    }
    int code;
    if (statement == ST_DELETE) {
        code = byKeyMarker(unit) ? FILEIO_DELETE_KEYED : FILEIO_DELETE;
    } else {
        size_t size = static_cast<size_t>(maxOf(0, static_cast<int>(unit->ufreclen))) + 2;
        uint8_t* shared = unit->ufoutbuf;
        if (!shared && rewriteBuffer.size() < size)
            rewriteBuffer.resize(size);
        uint8_t* record = shared ? shared : rewriteBuffer.data();
        memcpy(record, unit->uflinebuf, size);
        if (int error = packRecord(ST_REWRITE, record + 1, unit->uffcb))
            return packFailed(error);
        rpnStack.next = rpnStack.base;
        code = (unit->ufkbfcb && chosen != FILEIO_READ_RECORD && byKeyMarker(unit)) ? FILEIO_REWRITE_KEYED
                                                                                   : FILEIO_REWRITE;
        unit->ufoutbuf = record;
        int error = fileioRecord(unit, code, 0);
        unit->ufoutbuf = shared;
        if (error)
            return error;
        // The line buffer holds the record as it now stands on file.
        memcpy(unit->uflinebuf, record, size);
        unit->ufpositionState = POSITION_NONE;
        return 0;
    }
    int error = fileioRecord(unit, code, 0);
    if (!error)
        unit->ufpositionState = POSITION_NONE;
    return error;
}

// ---- the record statements ---------------------------------------------------------------

static int transferRecord(int statement, ufcb* unit, const IoClauses& io, int requiredMode)
{
    if (statement != ST_DELETE)
        getInputState()->cnt = 0;
    if (unit->uftype > UFTYPE_INTERNAL || (unit->ufmode & requiredMode) != requiredMode)
        return ERR_WRONG_FILE_KIND;
    unit->uflockclause = unit->ufshare == SHARE_SHR_INPUT ? LOCKCLAUSE_RELEASE : io.lockClause;
    if (int error = allocateLineBuffer(unit))
        return error;
    if (io.keyAction > KEYACTION_RECORD)
        unit->ufrestored = 0;
    switch (statement) {
    case ST_READ: case ST_REREAD: return readRecord(statement, unit, io);
    case ST_WRITE: return writeRecord(unit, io);
    default: return rewriteRecord(statement, unit, io);
    }
}

int recordStatement(int statement, ufcb* unit, const IoClauses& io, int requiredMode)
{
    checkUnitPosition(unit);
    int error = transferRecord(statement, unit, io, requiredMode);
    checkUnitPosition(unit);
    rpnStack.next = rpnStack.base;
    return error;
}
