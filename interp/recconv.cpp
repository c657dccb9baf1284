// recconv.cpp - the FORM walker, and READ and WRITE between a record and
// the I/O list, by a FORM or in the internal record layout (see recconv.h).
#include "compiler/stmtcodes.h"
#include "interp/recconv.h"

#include <cstring>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/byteorder.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "files/ufcb.h"
#include "interp/run.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"

// Each item of a compiled FORM starts with one byte: the top two bits say where its repeat count
// comes from, the low six bits are the item code. A count byte or count word follows at once,
// before the item's operands.
enum { REPEAT_MASK = 0xC0, CODE_MASK = 0x3F };
enum { REPEAT_VARIABLE = 0x00, REPEAT_ONCE = 0x40, REPEAT_BYTE = 0x80, REPEAT_WORD = 0xC0 };
// The value 255 does two separate jobs: as an operand byte it means "take the next variable", and
// as a stored length it announces a two-byte length. The width limits below stay under 255, so a
// written operand cannot be mistaken for the first meaning.
enum { OPERAND_FROM_VARIABLE = 255, STORED_LONG_STRING = 255, STORED_NUMBER = 8, NUMBER_BYTES = 8 };
// A translated numeric field is converted from a copy of at most this size.
enum { TRANSLATED_FIELD_LIMIT = 40 };
// The widest number L, D and S write (S36MODE's S: four bytes and a zero byte).
enum { FIXED_FLOAT_AREA = 16 };
// Limits compiled FORM fields keep to.
enum { NUMERIC_WIDTH_LIMIT = 126, BINARY_WIDTH_LIMIT = 4 };

// One cursor serves the whole program, so only one FORM can be walked at a time. A null formStart
// tells packRecord and unpackRecord to use the internal record layout.
FormCursor formCursor;
dictEntry* currentIoItem;

// The position word POS and X move when the caller has set none.
static int16_t idlePosition;

// The position is reached through a byte pointer that may point to any caller's word, hence the
// memcpy instead of a short access.
static int readPosition()
{
    int16_t p;
    memcpy(&p, formCursor.position, 2);
    return p;
}

static void writePosition(int position)
{
    // The record functions set the limit to the record length plus one, because a full record
    // leaves the position just past its end: in an 80-byte record a 5-byte field at 76 moves it to
    // 81. A limit of 0 means none is set, and then only the range of the 16-bit word holds.
    int limit = formCursor.positionLimit > 0 ? minOf(formCursor.positionLimit, 32767) : 32767;
    int16_t p = static_cast<int16_t>(clampBetween(1, limit, position));
    memcpy(formCursor.position, &p, 2);
}

int startFormCursor(const uint8_t* clause)
{
    // The clause is a count byte n, n two-byte variable entries, a 0 byte if n is not 0, the FORM
    // token, one more byte, then the items. With n = 2 the token is at offset 6 and the items
    // start at 8. The cursor keeps pointers into the clause, so the clause must outlive the walk.
    FormCursor& f = formCursor;
    // Clearing comes before the token check, so a refused clause leaves formStart null and no
    // pointers of an earlier FORM behind.
    memset(&f, 0, sizeof f);
    f.position = reinterpret_cast<uint8_t*>(&idlePosition);
    int n = clause[0];
    const uint8_t* token = clause + 1 + 2 * n;
    if (n > 0)
        token++;   // the 0 byte that ends the clause's operand part
    if (codeByteValue(*token) != ST_FORM)
        return ERR_NOT_A_FORM;
    f.variableStart = f.variableCursor = clause + 1;
    f.variableCount = n;
    f.formStart = f.itemCursor = token + 2;
    return 0;
}

// ---- checking a compiled FORM held in a string -----------------------------------------

int checkCompiledForm(const uint8_t* bytes, int length)
{
    // The walker carries no end pointer and stops only at the 0 item, so here the same layout is
    // walked with every step held against length. A change to the operands read by readOperands
    // has to be made here as well.
    if (length < 1)
        return ERR_FORM_TEXT;
    int n = bytes[0];
    int p = 1 + 2 * n;
    if (n > 0) {
        if (p >= length || bytes[p] != 0)
            return ERR_FORM_TEXT;
        p++;
    }
    if (p + 2 > length)
        return ERR_FORM_TEXT;
    if (codeByteValue(bytes[p]) != ST_FORM)
        return ERR_NOT_A_FORM;
    p += 2;
    // Each reference to a variable counts once, even inside a repeated group, because the walker
    // rewinds the variable cursor with every pass of the group.
    int variablesUsed = 0;
    bool groupOpen = false;
    // True when count more bytes lie within the string. have(0) asks whether the p just advanced
    // is still inside, which is how a cut-off repeat count is noticed.
    auto have = [&](int count) { return p + count <= length; };
    for (;;) {
        if (!have(1))
            return ERR_FORM_TEXT;
        uint8_t item = bytes[p++];
        if (item == 0)
            break;
        int code = item & CODE_MASK;
        switch (item & REPEAT_MASK) {
        case REPEAT_BYTE: p += 1; break;
        case REPEAT_WORD: p += 2; break;
        case REPEAT_VARIABLE: variablesUsed++; break;
        }
        if (!have(0))
            return ERR_FORM_TEXT;
        switch (code) {
        case FORM_POS: case FORM_X: case FORM_SKIP: case 12: case 13: case FMT_L: case FMT_D: case FMT_S: case 27:
        case FORM_FILLER:
            break;
        case FORM_GROUP:
            // The cursor holds a single set of restart points, so a group inside a group is
            // refused.
            if (groupOpen)
                return ERR_FORM_TEXT;
            groupOpen = true;
            break;
        case FORM_GROUP_END:
            if (!groupOpen)
                return ERR_FORM_TEXT;
            groupOpen = false;
            break;
        case FORM_PIC: {
            if (!have(2))
                return ERR_FORM_TEXT;
            // The low seven bits of the width byte bound the picture bytes before pictureWidth
            // gets to look at them; the width it answers is then checked again, since that is the
            // distance the walker will move.
            int widthByte = bytes[p];
            if (!have(2 + (widthByte & 0x7F)))
                return ERR_FORM_TEXT;
            const char* picture = reinterpret_cast<const char*>(bytes + p + 2);
            int width = pictureWidth(widthByte, picture);
            if (width < 1 || !have(2 + width))
                return ERR_FORM_TEXT;
            // The digit positions the decimals byte counts lie in the picture.
            int decimals = bytes[p + 1];
            // With an exponent the byte holds two digit counts, one in each half: 0x32 gives 3 + 2
            // = 5 digit positions, so the picture must be at least 5 wide.
            int digits = pictureHasExponent(widthByte, picture) ? (decimals >> 4) + (decimals & 15) : decimals;
            if (digits > width)
                return ERR_FORM_TEXT;
            p += 2 + width;
            break;
        }
        case FORM_LITERAL:
            if (!have(1) || !have(1 + bytes[p]))
                return ERR_FORM_TEXT;
            p += 1 + bytes[p];
            break;
        case FORM_V: case FORM_C: case FORM_CC: case FORM_CR:
            if (!have(2))
                return ERR_FORM_TEXT;
            // A negative width word stands for a width taken from the variable list when the item
            // is walked.
            if (fetchShort(bytes + p) < 0)
                variablesUsed++;
            p += 2;
            break;
        case FMT_DT: case FMT_DH: case FMT_DL:
            if (!have(1))
                return ERR_FORM_TEXT;
            if (bytes[p] == OPERAND_FROM_VARIABLE)
                variablesUsed++;
            else if (bytes[p] != 3 && bytes[p] != 4)
                return ERR_FORM_TEXT;
            p += 1;
            break;
        default:
            if (code < FMT_GF || code > FMT_BH)
                return ERR_FORM_TEXT;
            if (!have(2))
                return ERR_FORM_TEXT;
            // The first byte is the width and the second the decimals. Only the width has the
            // tighter limit, and only for codes from FMT_B on; either byte may be 255 to use a
            // variable.
            for (int k = 0; k < 2; k++) {
                int limit = (k == 0 && code >= FMT_B) ? BINARY_WIDTH_LIMIT : NUMERIC_WIDTH_LIMIT;
                if (bytes[p + k] == OPERAND_FROM_VARIABLE)
                    variablesUsed++;
                else if (bytes[p + k] > limit)
                    return ERR_FORM_TEXT;
            }
            p += 2;
            break;
        }
    }
    // A group still open at the end, or more references than the clause has entries, makes the
    // FORM unusable.
    if (groupOpen || variablesUsed > n)
        return ERR_FORM_TEXT;
    return 0;
}

// ---- the walker ------------------------------------------------------------------------

// The next variable of the FORM's list, to the nearest integer in 0..65535;
// 0 when the list is used up or the entry is no numeric scalar.
static int takeVariable()
{
    FormCursor& f = formCursor;
    if (f.variableCursor >= f.variableStart + 2 * f.variableCount)
        return 0;
    int index = fetchShort(f.variableCursor);
    // The cursor moves on before the entry is examined, so an unusable entry is still used up and
    // the items after it keep their own variables.
    f.variableCursor += 2;
    pcb* program = t.curpcb;
    if (!program || index < DICT_BASE || index >= DICT_BASE + program->dictEntryCount)
        return 0;
    dictEntry* entry = program->dictEntryAt(index);
    if (!entry || entry->isString() || entry->isArray())
        return 0;
    return toUShortInt(operandNumber(entry->dataPointer()));
}

// The count written with an item byte, as written (no default applied).
static int readCount(int repeatForm, const uint8_t** p)
{
    int count;
    switch (repeatForm) {
    case REPEAT_BYTE:
        count = **p;
        *p += 1;
        return count;
    case REPEAT_WORD:
        // Taken as unsigned, so that counts from 32768 to 65535 do not turn negative.
        count = static_cast<uint16_t>(fetchShort(*p));
        *p += 2;
        return count;
    case REPEAT_VARIABLE:
        return takeVariable();
    default:
        return 1;
    }
}

// What a count below 1 becomes: one use of the item when option 1 is set, otherwise none, which
// makes nextFormItem pass over the item.
static int defaultCount() { return optionSet[1] ? 1 : 0; }

// Reads the operand bytes of a transfer item at *p into the cursor.
static void readOperands(int code, const uint8_t** p)
{
    // Fills in width, formatWidth, decimals and data, and moves *p past the operands. Operands
    // given by variables are taken in the order they stand, so the width comes before the
    // decimals.
    FormCursor& f = formCursor;
    const uint8_t* q = *p;
    f.decimals = 0;
    f.data = nullptr;
    switch (code) {
    case FORM_PIC:
        // For a picture, formatWidth keeps the raw width byte that the conversion routines are
        // given, while width is the number of record bytes. For the other codes the two are equal.
        f.formatWidth = q[0];
        f.decimals = q[1];
        // Picture and literal text are not copied: data points into the compiled FORM.
        f.data = q + 2;
        f.width = pictureWidth(f.formatWidth, reinterpret_cast<const char*>(f.data));
        q += 2 + f.width;
        break;
    case FORM_LITERAL:
        f.width = q[0];
        f.data = q + 1;
        q += 1 + f.width;
        break;
    case FORM_V: case FORM_C: case FORM_CC: case FORM_CR:
        f.width = fetchShort(q);
        q += 2;
        if (f.width < 0)
            f.width = takeVariable();
        break;
    case FMT_L: f.width = 9; break;
    case FMT_D: f.width = 8; break;
    case FMT_S: f.width = 4; break;
    case FMT_DT: case FMT_DH: case FMT_DL:
        f.width = q[0] == OPERAND_FROM_VARIABLE ? takeVariable() : q[0];
        q += 1;
        break;
    default:
        if (code >= FMT_GF && code <= FMT_BH) {
            f.width = q[0] == OPERAND_FROM_VARIABLE ? takeVariable() : q[0];
            f.decimals = q[1] == OPERAND_FROM_VARIABLE ? takeVariable() : q[1];
            q += 2;
        } else {
            f.width = 0;
        }
        break;
    }
    if (code != FORM_PIC)
        f.formatWidth = f.width;
    *p = q;
}

int takeFormItem(int* count)
{
    // Delivers items as they are written: repeats are not expanded, groups not followed and the
    // position not moved. Position and group items have no operands, so after them the cursor's
    // width and data are still those of an earlier item.
    FormCursor& f = formCursor;
    const uint8_t* p = f.itemCursor;
    *count = 0;
    // The cursor stays on the 0 byte, so further calls answer 0 again.
    if (*p == 0)
        return 0;
    int code = *p & CODE_MASK;
    int repeatForm = *p++ & REPEAT_MASK;
    *count = readCount(repeatForm, &p);
    if (code < FORM_POS || code > FORM_GROUP_END)
        readOperands(code, &p);
    f.itemCursor = p;
    return code;
}

int nextFormItem()
{
    // Answers how many uses of the item are still to come, and leaves the item itself in the
    // cursor. An item with count 3 answers 2, 1, 0 over three calls. Since 0 is also the answer
    // when nothing can be delivered, callers must look at code, not at the result.
    FormCursor& f = formCursor;
    f.restarted = false;
    // A repeated item is not read again, so a width or count taken from a variable is fetched once
    // for all its uses.
    if (f.repeat > 0)
        return --f.repeat;
    bool skippingGroup = false;
    int restarts = 0;
    for (;;) {
        const uint8_t* p = f.itemCursor;
        uint8_t item = *p++;
        if (item == 0) {
            // A FORM shorter than the I/O list is used again from its start;
            // one that delivers nothing in a whole pass never will.
            if (++restarts > 1) {
                f.code = 0;
                f.width = f.formatWidth = 0;
                return 0;
            }
            // Items and variables are rewound together so each item meets the same variable as
            // before. The record position is left alone: a FORM with one 5-byte field fills 1-5,
            // 6-10 and 11-15 for three values.
            f.itemCursor = f.formStart;
            f.variableCursor = f.variableStart;
            f.groupCount = 0;
            f.restarted = true;
            skippingGroup = false;
            continue;
        }
        int code = item & CODE_MASK;
        int repeatForm = item & REPEAT_MASK;
        int count = readCount(repeatForm, &p);
        switch (code) {
        case FORM_POS:
            // A count of 0 leaves the position where it is.
            if (count != 0 && !skippingGroup)
                writePosition(count);
            f.itemCursor = p;
            continue;
        case FORM_X:
            if (!skippingGroup)
                writePosition(readPosition() + count);
            f.itemCursor = p;
            continue;
        case FORM_GROUP:
            // Groups do not nest: one set of restart points.
            if (count < 1) {
                // The count of 1 lets the group's end close it normally. Without option 1 the
                // group's items are still read, though not delivered, so that their variables are
                // used up and the items behind the group get the right ones.
                f.groupCount = 1;
                if (!optionSet[1])
                    skippingGroup = true;
            } else {
                f.groupCount = count;
            }
            f.groupRestart = p;
            f.groupRestartVariable = f.variableCursor;
            f.itemCursor = p;
            continue;
        case FORM_GROUP_END:
            // The count drops at the end of each pass: for 3 it goes to 2 and 1, both going back
            // to the start, then to 0 and on, which makes three passes.
            if (f.groupCount > 0 && --f.groupCount > 0) {
                p = f.groupRestart;
                f.variableCursor = f.groupRestartVariable;
            }
            if (f.groupCount == 0)
                skippingGroup = false;
            f.itemCursor = p;
            continue;
        case FORM_SKIP:
            // The count is a value here and not a repeat, so it travels in width and the item is
            // delivered once even when it is 0.
            f.width = f.formatWidth = count;
            f.decimals = 0;
            f.data = nullptr;
            count = 1;
            break;
        default:
            readOperands(code, &p);
            // Only counts from a byte or a variable get the default; a count word of 0 always
            // drops the item. The operands have been read by now, so a dropped item still uses up
            // its variables.
            if ((repeatForm == REPEAT_BYTE || repeatForm == REPEAT_VARIABLE) && count < 1)
                count = defaultCount();
            break;
        }
        f.itemCursor = p;
        if (skippingGroup || count == 0)
            continue;
        f.code = code;
        f.repeat = count - 1;
        return f.repeat;
    }
}

// ---- records ------------------------------------------------------------------------------

// One record being read or written: position p is bytes[p].
struct Record {
    uint8_t* bytes;
    int length;                 // ufreclen
    int position;               // internal layout only; a FORM moves its own word
    long remaining;             // stored values still to read; -1 unlimited
    bool byteSwap;
    const uint8_t* readTable;   // translate tables, or none
    const uint8_t* writeTable;
};

// The position word that POS, X and the fields move during READ and WRITE by a FORM. It is static
// because formCursor goes on pointing to it after the call.
static int16_t recordPosition;

static Record recordOf(ufcb* unit, uint8_t* bytes, fcb* file)
{
    Record r{};
    r.bytes = bytes;
    r.length = unit->ufreclen;
    r.remaining = -1;
    // Without an fcb the numbers are taken in the machine's own byte order.
    r.byteSwap = file && file->swapped;
    if (unit->uftranslate && unit->uftranslateLength >= 256)
        r.readTable = unit->uftranslate;
    // A table without its writing half leaves written bytes as they are.
    if (unit->uftranslate && unit->uftranslateLength >= 512)
        r.writeTable = unit->uftranslate + 256;
    return r;
}

static void translateWith(const uint8_t* table, uint8_t* bytes, int length)
{
    if (table && length > 0)
        translateBytes(table, bytes, length);
}

static void reverseBytes(uint8_t* bytes, int length)
{
    for (int i = 0, j = length - 1; i < j; i++, j--) {
        uint8_t c = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = c;
    }
}

static bool isNumericFormat(int code)
{
    return code == FMT_PIC || (code >= FMT_GF && code <= FMT_S) || (code >= FMT_DT && code <= FMT_DL);
}
static bool isStringItem(int code) { return code >= FORM_V && code <= FORM_CR; }
// Numeric formats that also move a string element, as C does.
static bool takesStringAsText(int code) { return code == FMT_PIC || code == FMT_GF || code == FMT_GZ || code == FMT_G; }
// Formats whose bytes are characters (and so pass through a translate table).
static bool isTextFormat(int code) { return code <= FMT_ZD && code != FMT_PD; }

// One stored value of the internal layout into the element.
static int unpackStoredValue(Record& r, dictEntry* entry, uint8_t* element)
{
    // Counted records end with their last stored value, even if bytes follow: a list longer than
    // the count is an error. A remaining of -1 passes both tests and leaves only the record length
    // as the limit.
    if (r.remaining == 0)
        return ERR_RECORD_ENDS;
    if (r.remaining > 0)
        r.remaining--;
    // A stored length never takes the reader beyond the record.
    if (r.position > r.length)
        return ERR_RECORD_ENDS;
    int stored = r.bytes[r.position];
    int at = r.position + 1;
    if (!entry->isString()) {
        if (stored != STORED_NUMBER)
            return ERR_FIELD_CONVERSION;
        // The last byte of the number is at + 7. A number stored at position 1 therefore needs a
        // record of at least 9 bytes.
        if (at + NUMBER_BYTES - 1 > r.length)
            return ERR_RECORD_ENDS;
        // Swapping is done in a copy, so the record buffer keeps the bytes as they were read.
        uint8_t number[NUMBER_BYTES];
        memcpy(number, r.bytes + at, NUMBER_BYTES);
        if (r.byteSwap)
            reverseBytes(number, NUMBER_BYTES);
        memcpy(element, number, NUMBER_BYTES);
        r.position = at + NUMBER_BYTES;
        return 0;
    }
    if (stored == STORED_LONG_STRING) {
        if (at + 1 > r.length)
            return ERR_RECORD_ENDS;
        stored = static_cast<uint16_t>(fetchShort(r.bytes + at));
        at += 2;
    }
    // An empty string passes even when its length byte is the last byte of the record.
    if (at + stored - 1 > r.length)
        return ERR_RECORD_ENDS;
    int n = stored;
    if (n > entry->currentLength) {
        if (!programIgnoresSoflow())
            return ERR_STRING_OVERFLOW;
        n = entry->currentLength;
    }
    memcpy(element + 2, r.bytes + at, n);
    translateWith(r.readTable, element + 2, n);
    setCountedLength(element, n);
    // Moves by the stored length and not by the part kept: when a 20-character string is cut to
    // 10, the next value is still found behind all 20.
    r.position = at + stored;
    return 0;
}

static void writeLiteral(Record& r, int position)
{
    // The caller has already checked that the literal fits. Translation happens in the record, so
    // the text inside the compiled FORM stays as it is for the next use.
    memcpy(r.bytes + position, formCursor.data, formCursor.width);
    translateWith(r.writeTable, r.bytes + position, formCursor.width);
    writePosition(position + formCursor.width);
}

// The FORM's next item that takes an element, at *position: literals on the
// way are passed over (reading) or written (writing). A FORM of literals
// alone, or an item that is neither text nor a number format, has nothing
// to take the element.
static int nextDataItem(Record& r, bool writing, int* position)
{
    FormCursor& f = formCursor;
    // One restart is normal, when the list is longer than the FORM. A second one within the same
    // search means a whole pass found no item for the element, and the loop would otherwise not
    // end.
    for (int restarts = 0;;) {
        nextFormItem();
        if (f.code == 0 || (f.restarted && ++restarts > 1))
            return ERR_FORM_ITEM_UNUSABLE;
        *position = readPosition();
        // Record positions count from 1, so a field may end exactly at length: with 80 bytes,
        // width 5 fits at 76 (81 is not above 81) but not at 77.
        if (*position + f.width > r.length + 1)
            return writing ? ERR_RECORD_OVERFLOW : ERR_RECORD_ENDS;
        if (f.code != FORM_LITERAL)
            return isStringItem(f.code) || isNumericFormat(f.code) ? 0 : ERR_FORM_ITEM_UNUSABLE;
        if (writing)
            writeLiteral(r, *position);
        else
            writePosition(*position + f.width);
    }
}

// One element from the record by the FORM.
static int unpackFormElement(Record& r, dictEntry* entry, uint8_t* element)
{
    FormCursor& f = formCursor;
    int position;
    if (int error = nextDataItem(r, false, &position))
        return error;
    int code = f.code;
    const uint8_t* field = r.bytes + position;
    if (entry->isString()) {
        if (!isStringItem(code) && !takesStringAsText(code))
            return ERR_FIELD_CONVERSION;
        int capacity = entry->currentLength;
        int width = f.width;
        // A width of 0 means the variable's whole capacity. nextDataItem checked the fit with
        // width 0, so it is checked again with the real one.
        if (width < 1) {
            width = capacity;
            if (position + width > r.length + 1)
                return ERR_RECORD_ENDS;
        }
        int n = width;
        if (n > capacity) {
            if (!programIgnoresSoflow())
                return ERR_STRING_OVERFLOW;
            n = capacity;
        }
        memcpy(element + 2, field, n);
        translateWith(r.readTable, element + 2, n);
        // These formats drop trailing blanks, the others keep them. This comes after translation,
        // so that the blank compared is the one of the program's character set.
        if (code == FORM_V || code == FMT_GF || code == FMT_GZ || code == FMT_G)
            while (n > 0 && element[2 + n - 1] == ' ')
                n--;
        setCountedLength(element, n);
        // The whole field is passed, including what was cut off or stripped.
        writePosition(position + width);
        return 0;
    }
    if (isStringItem(code))
        return ERR_FIELD_CONVERSION;
    uint8_t copy[TRANSLATED_FIELD_LIMIT];
    // Translating a copy leaves the record buffer untouched. Binary formats skip this, because a
    // character table would change their values.
    if (r.readTable && isTextFormat(code)) {
        if (f.width > TRANSLATED_FIELD_LIMIT)
            return ERR_FIELD_CONVERSION;
        memcpy(copy, field, f.width);
        translateWith(r.readTable, copy, f.width);
        field = copy;
    }
    double value = 0;
    if (fieldTextToNumber(code, field, &value, f.decimals, f.formatWidth, reinterpret_cast<const char*>(f.data),
                          getFieldsConfig(), getInputState(), r.byteSwap) < 1)
        return ERR_FIELD_CONVERSION;
    storeNumber(element, value);
    writePosition(position + f.width);
    return 0;
}

int unpackRecord(fcb* file)
{
    ufcb* unit = currentIoUnit;
    ZV_ASSERT(unit && unit->uflinebuf);
    unit->ufpositionState = 1;
    getInputState()->cnt = 0;
    Record r = recordOf(unit, unit->uflinebuf + 1, file);
    bool form = formCursor.formStart != nullptr;
    int error;
    if (form) {
        formCursor.position = reinterpret_cast<uint8_t*>(&recordPosition);
        // The pointer and the limit must be in place before writePosition, which stores through
        // the one and clamps by the other.
        formCursor.positionLimit = r.length + 1;
        writePosition(1);
        error = forEachElement([&](dictEntry* e, uint8_t* element) { return unpackFormElement(r, e, element); });
    } else {
        r.position = 1;
        // Object files carry no value count, so their values start at position 1 and run until the
        // record ends. Other records hold the count in bytes 1 and 2, with the first value at 3.
        if (!(file && file->objectFile)) {
            if (r.length < 2)
                return ERR_RECORD_ENDS;
            uint8_t count[2] = {r.bytes[1], r.bytes[2]};
            if (r.byteSwap)
                reverseBytes(count, 2);
            r.remaining = static_cast<uint16_t>(fetchShort(count));
            r.position = 3;
        }
        error = forEachElement([&](dictEntry* e, uint8_t* element) { return unpackStoredValue(r, e, element); });
    }
    if (!error)
        rpnStack.next = rpnStack.base;
    return error;
}

// One value into the record in the internal layout.
static int packStoredValue(Record& r, dictEntry* entry, const uint8_t* element, int* stored)
{
    int p = r.position;
    if (!entry->isString()) {
        // The marker byte is at p and the number ends at p + 8, so the first number needs a record
        // length of 9.
        if (p + NUMBER_BYTES > r.length)
            return ERR_RECORD_OVERFLOW;
        r.bytes[p] = STORED_NUMBER;
        memcpy(r.bytes + p + 1, element, NUMBER_BYTES);
        if (r.byteSwap)
            reverseBytes(r.bytes + p + 1, NUMBER_BYTES);
        r.position = p + 1 + NUMBER_BYTES;
        (*stored)++;
        return 0;
    }
    // The count is clamped to the variable's capacity so that a bad one cannot make the copy run
    // past the string.
    int length = clampBetween(0, entry->currentLength, countedLength(element));
    if (length < STORED_LONG_STRING) {
        if (p + length > r.length)
            return ERR_RECORD_OVERFLOW;
        r.bytes[p++] = static_cast<uint8_t>(length);
    } else {
        // A 300-character string takes 303 bytes: the 255, two bytes of length and the text, whose
        // last character is at p + 2 + length.
        if (p + 2 + length > r.length)
            return ERR_RECORD_OVERFLOW;
        r.bytes[p++] = STORED_LONG_STRING;
        storeShort(r.bytes + p, length);
        p += 2;
    }
    memcpy(r.bytes + p, element + 2, length);
    translateWith(r.writeTable, r.bytes + p, length);
    r.position = p + length;
    (*stored)++;
    return 0;
}

// One element into the record by the FORM.
static int packFormElement(Record& r, dictEntry* entry, const uint8_t* element)
{
    FormCursor& f = formCursor;
    int position;
    if (int error = nextDataItem(r, true, &position))
        return error;
    int code = f.code;
    uint8_t* field = r.bytes + position;
    int width = f.width;
    if (entry->isString()) {
        int length = clampBetween(0, entry->currentLength, countedLength(element));
        if (code == FORM_CC || code == FORM_CR) {
            // Without a width the field is as long as the string, so the fit has to be checked
            // again here.
            if (width < 1) {
                width = length;
                if (position + width > r.length + 1)
                    return ERR_RECORD_OVERFLOW;
            }
            if (int error = justifyIntoField(code, width, reinterpret_cast<char*>(field), element, programIgnoresSoflow()))
                return error;
        } else if (code == FORM_V || code == FORM_C || takesStringAsText(code)) {
            if (width < 1) {
                width = length;
                if (position + width > r.length + 1)
                    return ERR_RECORD_OVERFLOW;
            }
            if (length > width) {
                if (!programIgnoresSoflow())
                    return ERR_STRING_OVERFLOW;
                length = width;
            }
            memcpy(field, element + 2, length);
            // A shorter string is padded on the right: "ab" in a field of 5 gets three blanks.
            // After a cut, length equals width and nothing is padded.
            memset(field + length, ' ', width - length);
        } else {
            return ERR_FIELD_CONVERSION;
        }
        // Covers the padding too, so that the blanks reach the file in the same character set as
        // the text.
        translateWith(r.writeTable, field, width);
    } else {
        if (isStringItem(code))
            return ERR_FIELD_CONVERSION;
        double value = operandNumber(element);
        const char* picture = reinterpret_cast<const char*>(f.data);
        if (code == FMT_L || code == FMT_D || code == FMT_S) {
            // S36MODE's S writes a fifth byte the field does not hold.
            uint8_t area[FIXED_FLOAT_AREA];
            if (numberToFieldText(code, area, &value, f.decimals, f.formatWidth, picture, getFieldsConfig(),
                                  getInputState(), r.byteSwap) < 1)
                return ERR_FIELD_CONVERSION;
            memcpy(field, area, width);
        } else if (numberToFieldText(code, field, &value, f.decimals, f.formatWidth, picture, getFieldsConfig(),
                                     getInputState(), r.byteSwap) < 1) {
            return ERR_FIELD_CONVERSION;
        }
        if (isTextFormat(code))
            translateWith(r.writeTable, field, width);
    }
    writePosition(position + width);
    return 0;
}

int packRecord(int statement, uint8_t* recordBase, fcb* file)
{
    ufcb* unit = currentIoUnit;
    ZV_ASSERT(unit);
    Record r = recordOf(unit, recordBase, file);
    // WRITE starts from a blank record. With any other statement the bytes that no field covers
    // keep what the buffer already held.
    if (statement == ST_WRITE)
        memset(r.bytes + 1, ' ', r.length);
    getInputState()->cnt = 0;
    if (formCursor.formStart) {
        FormCursor& f = formCursor;
        f.position = reinterpret_cast<uint8_t*>(&recordPosition);
        f.positionLimit = r.length + 1;
        writePosition(1);
        int error = forEachElement([&](dictEntry* e, uint8_t* element) { return packFormElement(r, e, element); });
        if (error)
            return error;
        // Literals that follow the last value are written too.
        for (;;) {
            // Finding out what comes next moves the cursor, and POS or X on the way may move the
            // position. The position word lies outside the cursor, so it is saved separately and
            // both are put back when no literal follows.
            FormCursor saved = f;
            int savedPosition = readPosition();
            nextFormItem();
            // Stopping at a restart keeps literals at the head of the FORM from being written a
            // second time behind the last value.
            if (f.restarted || f.code != FORM_LITERAL) {
                f = saved;
                writePosition(savedPosition);
                return 0;
            }
            int position = readPosition();
            if (position + f.width > r.length + 1)
                return ERR_RECORD_OVERFLOW;
            writeLiteral(r, position);
        }
    }
    // Without a value count (OBJECT=) values start at position 1, as they are read.
    bool counted = !(file && file->objectFile);
    if (counted && r.length < 2)
        return ERR_RECORD_OVERFLOW;
    // Bytes 1 and 2 are kept free for the count, which is known only after all values have been
    // stored and is filled in last. After an error it is not written.
    r.position = counted ? 3 : 1;
    int stored = 0;
    int error = forEachElement([&](dictEntry* e, uint8_t* element) { return packStoredValue(r, e, element, &stored); });
    if (error || !counted)
        return error;
    storeShort(r.bytes + 1, stored);
    if (r.byteSwap)
        reverseBytes(r.bytes + 1, 2);
    return 0;
}
