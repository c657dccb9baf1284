// recconv.h - FORM walking, and the move between an I/O list and a record.
//
// Compiled FORM items, as the walker reads them (a 0 byte ends the items):
//   item byte      code in the low six bits; the repeat in the top two:
//                  0x40 once, 0x80 a count byte (0: the FORM default
//                  count), 0xC0 an int16 count (0: skipped), 0x00 the next
//                  variable's value (below 1: the default count). For POS,
//                  X, SKIP and "(" the repeat is the item's argument.
//   operands       by code:
//     1 POS, 2 X, 3 SKIP, 4 (, 5 ), 24 L, 25 D, 26 S, 12, 13, 27, 31: none
//     6 PIC(       width byte, decimals byte, the picture's characters
//     7 literal    length byte, the characters
//     8-11 V C CC CR   int16 width; negative: the next variable's value
//     14-23 numeric    width byte, decimals byte; 255: the next variable's
//     28-30 DT DH DL   width byte; 255: the next variable's
//
// Internal record layout (no USING), positions counted from 1:
//   position  width  field
//    1        2      count of values, in the file's byte order (none with OBJECT=)
//    3        ...    per value, in I/O list order, element by element:
//                      a number: 8, then the double's 8 bytes (reversed on a
//                        byte-swapped file)
//                      a string below 255 characters: its length byte, its characters
//                      a longer string: 255, int16 length low byte first, its characters
//    ...             blanks (WRITE) or what was there before (REWRITE)
#pragma once

#include <cstdint>

#include "core/basic.h"
#include "core/dictentry.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"

struct fcb;

enum : int {
    FORM_POS = 1, FORM_X = 2, FORM_SKIP = 3, FORM_GROUP = 4, FORM_GROUP_END = 5, FORM_PIC = 6, FORM_LITERAL = 7,
    FORM_V = 8, FORM_C = 9, FORM_CC = 10, FORM_CR = 11, FORM_FILLER = 31,
};

// The walker's state for one statement.
struct FormCursor {
    const uint8_t* formStart;       // the first item byte; null when the statement has no USING
    const uint8_t* itemCursor;      // the next item byte to read
    const uint8_t* variableStart;   // the FORM's int16 variable indexes
    const uint8_t* variableCursor;
    int variableCount;
    int code;                       // the item delivered; 0 when the FORM delivers none at all
    int width;                      // its width in bytes (for PIC the picture's characters)
    int formatWidth;                // the width as the field conversions take it (PIC: with its exponent mark)
    int decimals;
    const uint8_t* data;            // a literal's or picture's characters
    int repeat;                     // further uses of the item delivered
    int groupCount;
    const uint8_t* groupRestart;
    const uint8_t* groupRestartVariable;
    uint8_t* position;              // the int16 position word POS and X move
    int positionLimit;              // the largest position they may set (the record or line length + 1)
    bool restarted;                 // the last call began the FORM again
};
extern FormCursor formCursor;
// The I/O list item being transferred (kept for the program's record of
// the item an error came from).
extern dictEntry* currentIoItem;

// Points the walker at a compiled FORM clause: the count byte n, n int16
// variable indexes (and a 0 byte when n > 0), the FORM statement token, a
// filler byte, then the items. The position word is the caller's to set.
// 0, or 707 when the statement token is not FORM's.
int startFormCursor(const uint8_t* clause);
// 0 when a string's bytes (the string less its leading 0 byte) hold a
// whole compiled FORM clause: every item's count and operand bytes inside
// the string, widths that match, groups that open and close once, no more
// variables used than listed, and the items' 0 byte; otherwise 801 (707
// when the statement token is not FORM's).
int checkCompiledForm(const uint8_t* bytes, int length);

// Advances to the next item to transfer: sets code, width, decimals and data
// (POS and X only move the position on the way). The further uses of that
// item left, or 0; code is 0 when a whole pass of the FORM delivers nothing.
int nextFormItem();

// Reads the item at the item cursor as it stands, without delivering it:
// its count or argument as written (no default applied) and, for a
// literal, its width and text; moves the cursor past it. The item code, or
// 0 at the FORM's end (the cursor stays).
int takeFormItem(int* count);

// Calls visit(entry, data, size, count) for every entry of the I/O list, in
// order, until one answers other than 0; that answer, or 0.
template <typename Visit>
int forEachIoEntry(Visit visit)
{
    RpnWord* operand = reinterpret_cast<RpnWord*>(rpnStack.base);
    RpnWord* operandEnd = reinterpret_cast<RpnWord*>(rpnStack.next);
    for (; operand < operandEnd; operand++) {
        if (isSmallOperand(*operand))
            continue;
        dictEntry* entry = reinterpret_cast<dictEntry*>(*operand);
        uint8_t* data;
        int32_t size, count;
        dictEntryData(entry, &data, &size, &count);
        if (int answer = visit(entry, data, size, count))
            return answer;
    }
    return 0;
}

// Calls step for every element of the I/O list, in order, counting CNT.
template <typename Step>
int forEachElement(Step step)
{
    return forEachIoEntry([&](dictEntry* entry, uint8_t* data, int32_t size, int32_t count) {
        currentIoItem = entry;
        for (int32_t k = 0; k < count; k++) {
            if (int error = step(entry, data + static_cast<int64_t>(k) * size))
                return error;
            getInputState()->cnt++;
        }
        return 0;
    });
}

// READ, REREAD: moves the record in the current unit's line buffer into
// the I/O list, by the FORM when one is set, else by the internal layout.
// 0, 58, 714, 726 or 816.
int unpackRecord(fcb* file);
// WRITE (statement code 21, the record blanked first), REWRITE: moves the
// I/O list into the record; position p of the record is recordBase[p]. The
// caller resets the RPN stack afterwards. 0, 58, 720, 726 or 816.
int packRecord(int statement, uint8_t* recordBase, fcb* file);
