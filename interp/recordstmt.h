// recordstmt.h - the record statements: RESTORE with a file number, READ,
// REREAD, WRITE, REWRITE and DELETE. They choose the file action from the
// statement's header clauses and the file number's position state, and keep
// the current record and that state consistent from one statement to the next.
#pragma once

#include <cstdint>

#include "core/basic.h"
#include "files/btree.h"
#include "files/ufcb.h"

struct dictEntry;

// keyAction of IoClauses: the variant a key or record clause asks for.
enum : int32_t { KEYACTION_RECORD = 3, KEYACTION_KEY_EQUAL = 11, KEYACTION_KEY_NOT_LESS = 12 };

// ufpositionState: what the file number's line buffer holds.
//
// Between statements (checkUnitPosition): the state is one of these four;
// ufrestored is set only on a file number with a key file; the record locks
// it holds fill at most uflockedcount slots, which exist whenever that count
// is above 0; its place in the key file (ufkw) is held by at most one of the
// two engines' positions, each at a level within the tree's.
enum : uint8_t {
    POSITION_PENDING = 0,   // a record positioned by RESTORE, not yet taken
    POSITION_TAKEN = 1,     // the buffered record went into an I/O list
    POSITION_NONE = 2,      // nothing pending
    POSITION_LOCKED = 3,    // positioned while record locking is active: READ reads it again
};

// The header clauses of one I/O statement, cleared at its start.
struct IoClauses {
    int32_t recordNumber;       // REC= or POS=; -1 for a value no record can have
    int32_t fileNumber;         // 0 when none was given
    int32_t fileNumberGiven;
    int32_t keyAction;          // 0, KEYACTION_*
    int32_t lockClause;         // 0, 23 RELEASE, 39 RESERVE
    int32_t positionClause;     // 0, a position clause code, or 1 after KEYONLY alone
    int32_t keyOnly;
    int32_t waitClauseSeconds;
    int32_t recordGiven;        // REC= or POS= given
    int32_t linkGiven;          // LINK=: reads check the record's key against the key given
    dictEntry* fieldsSpec;
    dictEntry* keyValue;        // the key clause's operand
    dictEntry* highlights;      // a screen statement's ATTR operand: INPUT SELECT's highlight attributes
    dictEntry* helpStrings;     // a FIELDS statement's HELP operand: the field help strings
    dictEntry* borderText;
    dictEntry* usingText;       // the USING expression's operand
    int32_t usingLine;          // -1 none
    int32_t listKind;           // 0, or MENU, TEXT, DATA, STATUS (33 to 36)
    int32_t fieldsKind;         // 0 FIELDS, 1 SELECT, 32 BUTTONS
    ufcb* unit;                 // the file number's unit, once looked up
};

inline void checkUnitPosition(const ufcb* unit)
{
    ZV_INVARIANT(unit->ufpositionState <= POSITION_LOCKED);
    ZV_INVARIANT(!unit->ufrestored || unit->ufkbfcb);
    ZV_INVARIANT(unit->uflockedcount >= 0 && (unit->uflockedcount == 0 || unit->uflocked));
    // The release build checks nothing, and place is then unused.
    if ([[maybe_unused]] const KeyPosition* place = unit->ufkw) {
        ZV_INVARIANT(BETWEEN(-1, BTREE_MAX_LEVELS - 1, place->v1.blevel));
        ZV_INVARIANT(BETWEEN(-1, BTREE_MAX_LEVELS - 1, place->v2.blevel));
        ZV_INVARIANT(place->v1.blevel == -1 || place->v2.blevel == -1);
    }
}

// A line buffer for the unit: ufreclen + 2 bytes, length 1, blanks. 0 or 9000.
int allocateLineBuffer(ufcb* unit);

// RESTORE #n: positions the file (or empties a sequential file opened
// OUTPUT). 0 or an error number; after an error the current record is the
// one before the statement.
int restoreFileStatement(ufcb* unit, const IoClauses& io);

// READ, REREAD, WRITE, REWRITE and DELETE of a record; requiredMode holds the
// open-mode bits the statement needs. Leaves the operand stack empty.
int recordStatement(int statement, ufcb* unit, const IoClauses& io, int requiredMode);
