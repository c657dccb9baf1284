// serialrecords.cpp - wire forms of the shared records and of program values.
//
// All integers big-endian. Fixed records:
//
//   Attribute (16)       0 flags int32, 4 foreground int32, 8 background int32,
//                        12 font id int16, 14 font style int16
//   position (8)         0 row int32, 4 column int32
//   unit (68)            0 position in the parent, 8 origin on the screen,
//                        16 size (position pairs); 24 border flags, 25 border
//                        style, 26 DLL-screen flag, 27 uftype, 28 last control
//                        character, 29 unit flag byte (bytes); 30 ufreclen,
//                        32 output position, 34 packed cursor (int16); 36 CONV=
//                        character, 40 window object handle, 44 ufssave handle,
//                        48 ufnbr (int32); 52 default Attribute (16)
//   inputstate (81)      0 currency symbol (byte); 1 words 0-3; 17 words 12-13;
//                        25 words 4-11; 57 words 14-15 (int32); 65 Attribute
//   status line (325)    0 ten Attributes; 160 mode int32; 164 the ten texts,
//                        each exactly its field's width (161 bytes in all)
//   FieldsConfig (372)   0 eleven Attributes; 176 twenty int32 settings;
//                        256 console name (16), 272 field-help border (10),
//                        282 login name (64); 346 twenty-six setting bytes
//   DLL result (16)      four int32
//
// Variable forms:
//
//   program value        flag byte; string capacity int16; one int16 per
//                        current dimension; every element in storage order
//                        (counted string, or the 8 bytes of the double); an
//                        array's element goes as a scalar
//   argument list        SerializeArray: an item of exactly 1 byte is an
//                        immediate code, any other item a program value
//   directory entry      size int64; year, month, day, hour, minute int16;
//                        read-only int32; kind int32; name and short name as
//                        C strings
#include "link/serialrecords.h"

#include <cstring>

#include "core/basic.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/ufcb.h"
#include "link/fieldsconfig.h"
#include "link/handles.h"
#include "link/serialize.h"
#include "link/statusline.h"

// The language's limits on one array: elements, and bytes of element values.
static const int32_t maxArrayElements = 65536;
// For numbers the element limit is reached first, since 65536 doubles take 524288 bytes. Strings
// of capacity 16 meet both limits at once, 65536 * 16 being 1048576.
static const int64_t maxArrayValueBytes = 1048576;

// ---- fixed records -------------------------------------------------------

template <class R, class Fields>
static int32_t writeFixed(const R* record, uint8_t* buffer, int32_t size, Fields fields)
{
    // A null record leaves the buffer untouched, so a caller must go by the answered size and not
    // by what the buffer holds.
    if (!record)
        return 0;
    SerialCursor cursor(buffer, size);
    // One field list serves both directions and therefore takes a mutable record. The cast holds
    // as long as a field list stores into the record under SER_READ alone, so keep any new
    // assignment behind that flag.
    fields(&cursor, const_cast<R*>(record), SER_WRITING);
    // Compares what the field list produced with the declared size, so a field added to a list
    // without changing its size constant shows up here.
    checkSerializedLength(0, cursor.offset, size);
    return size;
}

// A blob of another size than the record's is refused as a whole.
template <class R, class Fields>
static R* readFixed(R* record, const uint8_t* blob, int32_t length, int32_t size, Fields fields)
{
    // The length is compared before the cursor is made, so a blob of the wrong size changes
    // nothing in the record.
    if (length != size)
        return nullptr;
    SerialCursor cursor(blob, length);
    // Fields go straight into the caller's record as they are read. Should the cursor fail part
    // way, the fields before that point have already changed, which is why deserializeFieldsConfig
    // reads into a copy.
    fields(&cursor, record, SER_READING);
    checkSerializedLength(0, cursor.offset, size);
    return cursor.failed ? nullptr : record;
}

// Three int32 and the font's two int16 make the 16 bytes. The unit, input state, status line and
// settings records embed this form, so a change here moves the offsets in those as well.
SerialCursor* serializeAttribute(SerialCursor* cursor, Attribute* attribute, int flags)
{
    serializeInt32(cursor, &attribute->flags, flags);
    serializeInt32(cursor, &attribute->foreground, flags);
    serializeInt32(cursor, &attribute->background, flags);
    attribute->font.serialize(cursor, flags);
    return cursor;
}

int32_t writeAttributeRecord(const Attribute* attribute, uint8_t* buffer)
{
    return writeFixed(attribute, buffer, ATTRIBUTE_RECORD_SIZE, serializeAttribute);
}

Attribute* readAttributeRecord(Attribute* attribute, const uint8_t* blob, int32_t length)
{
    return readFixed(attribute, blob, length, ATTRIBUTE_RECORD_SIZE, serializeAttribute);
}

SerialCursor* serializePosition(SerialCursor* cursor, RowCol* position, int flags)
{
    serializeInt32(cursor, &position->row, flags);
    return serializeInt32(cursor, &position->column, flags);
}

int32_t writePositionRecord(const RowCol* position, uint8_t* buffer)
{
    return writeFixed(position, buffer, POSITION_RECORD_SIZE, serializePosition);
}

RowCol* readPositionRecord(RowCol* position, const uint8_t* blob, int32_t length)
{
    return readFixed(position, blob, length, POSITION_RECORD_SIZE, serializePosition);
}

// A screen-side object travels as its handle.
static void serializeObjectHandle(SerialCursor* cursor, void** object, int flags)
{
    // Looks up a handle only when writing. On a reading pass the pointer in the record may hold
    // nothing meaningful yet, so null is passed and the value is replaced by the one from the
    // wire.
    int32_t handle = static_cast<int32_t>(screenObjectHandle((flags & SER_WRITE) ? *object : nullptr));
    serializeInt32(cursor, &handle, flags);
    // After a failed read the handle is not a received one, so the old pointer stays.
    if ((flags & SER_READ) && !cursor->failed)
        *object = screenObjectFromHandle(static_cast<uint32_t>(handle));
}

// The order of the calls is the wire layout: three pairs fill 0 to 23, six bytes 24 to 29, three
// int16 30 to 35, four int32 36 to 51 and the Attribute 52 to 67. Both sides run this same list,
// so swapping two calls of equal width would still pass the length check but exchange their
// values.
SerialCursor* serializeUfcb(SerialCursor* cursor, ufcb* unit, int flags)
{
    serializePosition(cursor, &unit->ufwinpos, flags);
    serializePosition(cursor, &unit->ufwinorg, flags);
    serializePosition(cursor, &unit->ufwinsize, flags);
    serializeByte(cursor, &unit->ufborder, flags);
    serializeByte(cursor, &unit->ufcaptionStyle, flags);
    serializeByte(cursor, &unit->ufdllScreen, flags);
    serializeByte(cursor, &unit->uftype, flags);
    serializeByte(cursor, &unit->uflastControl, flags);
    serializeByte(cursor, &unit->ufflagByte, flags);
    serializeInt16(cursor, &unit->ufreclen, flags);
    serializeInt16(cursor, &unit->ufoutpos, flags);
    // The cursor travels as one packed 16-bit word held in a local. The casts between signed and
    // unsigned keep the bit pattern, so a packed value above 32767 survives the trip.
    int16_t cursorPosition = static_cast<int16_t>(unit->ufcursor.packed());
    serializeInt16(cursor, &cursorPosition, flags);
    // Unpacks only a word that really arrived; otherwise the local still holds the unit's own
    // position from before the read.
    if ((flags & SER_READ) && !cursor->failed)
        unit->ufcursor.setPacked(static_cast<uint16_t>(cursorPosition));
    serializeInt32(cursor, &unit->ufconv, flags);
    serializeObjectHandle(cursor, &unit->ufscreenWindow, flags);
    // ufssave has its own pointer type, while the handle helper takes a void pointer by address,
    // so the value passes through a local. If the handle could not be read, the local still holds
    // the old pointer and the assignment below changes nothing.
    void* savedScreen = unit->ufssave;
    serializeObjectHandle(cursor, &savedScreen, flags);
    if (flags & SER_READ)
        unit->ufssave = static_cast<SavedScreen*>(savedScreen);
    serializeInt32(cursor, &unit->ufnbr, flags);
    return serializeAttribute(cursor, &unit->ufattr, flags);
}

int32_t writeUnitRecord(const ufcb* unit, uint8_t* buffer)
{
    return writeFixed(unit, buffer, UNIT_RECORD_SIZE, serializeUfcb);
}

ufcb* readUnitRecord(ufcb* unit, const uint8_t* blob, int32_t length, bool clearFirst)
{
    // Tested here as well as in readFixed, because the clearing below must not happen for a blob
    // that is going to be refused.
    if (length != UNIT_RECORD_SIZE)
        return nullptr;
    if (clearFirst) {
        // Destroys the unit and builds a new one in the same storage, so its address stays valid
        // and members outside the record get their initial values. The storage itself is neither
        // freed nor allocated, and a pointer to something inside the old unit must not be kept
        // across this call.
        unit->~ufcb();
        new (unit) ufcb();
    }
    return readFixed(unit, blob, length, UNIT_RECORD_SIZE, serializeUfcb);
}

SerialCursor* serializeInputState(SerialCursor* cursor, inputstate* state, int flags)
{
    serializeBytes(cursor, &state->currencySymbol, 1, flags);
    // The array fixes the wire order, which is not the numbering of the words: 0 to 3, then 12 and
    // 13, then 4 to 11, then 14 and 15. With the leading byte and the Attribute this gives 1 + 16
    // * 4 + 16 = 81 bytes.
    int32_t* first[] = {&state->attention, &state->inputKind, &state->cnt, &state->fkey,
                        &state->currow, &state->curcol,
                        &state->curfldExtra, &state->curfldRequest, &state->curfldIndex, &state->mainActionCode,
                        &state->soflowTarget, &state->fieldError, &state->nxtfld, &state->curfld,
                        &state->curfldValue, &state->curfldFlags};
    for (int32_t* word : first)
        serializeInt32(cursor, word, flags);
    return serializeAttribute(cursor, &state->curfldAttribute, flags);
}

int32_t writeInputStateRecord(const inputstate* state, uint8_t* buffer)
{
    return writeFixed(state, buffer, INPUTSTATE_RECORD_SIZE, serializeInputState);
}

inputstate* readInputStateRecord(inputstate* state, const uint8_t* blob, int32_t length)
{
    return readFixed(state, blob, length, INPUTSTATE_RECORD_SIZE, serializeInputState);
}

SerialCursor* serializeStatusLine(SerialCursor* cursor, StatusLineSettings* settings, int flags)
{
    // The widths are the record's fixed ones, so the record always measures
    // 325 bytes whatever its texts hold.
    static const int32_t widths[STATUS_FIELD_COUNT] = {8, 30, 5, 9, 9, 3, 10, 6, 0, 81};
    // Ten Attributes take 160 bytes and the mode 4, so the texts start at 164.
    for (Attribute& attribute : settings->attributes)
        serializeAttribute(cursor, &attribute, flags);
    serializeInt32(cursor, &settings->mode, flags);
    for (int i = 0; i < STATUS_FIELD_COUNT; i++) {
        // Copies the full width whatever the text's length, including bytes behind its end. The
        // ninth width is 0: that text is never sent, and on reading the memset below clears it
        // completely.
        serializeBytes(cursor, settings->texts[i], widths[i], flags);
        if (flags & SER_READ) {
            // A received text always ends inside its field.
            memset(settings->texts[i] + widths[i], 0, STATUS_TEXT_SIZE - widths[i]);
            // When a width equals STATUS_TEXT_SIZE the memset has nothing to clear, and this byte
            // alone ends the text.
            settings->texts[i][STATUS_TEXT_SIZE - 1] = 0;
        }
    }
    return cursor;
}

int32_t writeStatusLineRecord(const StatusLineSettings* settings, uint8_t* buffer)
{
    return writeFixed(settings, buffer, STATUSLINE_RECORD_SIZE, serializeStatusLine);
}

StatusLineSettings* readStatusLineRecord(StatusLineSettings* settings, const uint8_t* blob, int32_t length)
{
    return readFixed(settings, blob, length, STATUSLINE_RECORD_SIZE, serializeStatusLine);
}

SerialCursor* serializeFieldsConfig(SerialCursor* cursor, FieldsConfig* config, int flags)
{
    // The order of this array and of the two below is the wire order. A new setting needs a place
    // in one of them, a new record size and the same change on the other side.
    Attribute* attributes[] = {&config->screenH, &config->screenB, &config->screenU, &config->screenI,
                               &config->screenS, &config->screenR, &config->screenN, &config->screenC,
                               &config->fieldHelpAttribute, &config->fieldHelpBorderAttribute,
                               &config->dataHiliteAttribute};
    for (Attribute* attribute : attributes)
        serializeAttribute(cursor, attribute, flags);
    int32_t* words[] = {&config->fields3dUnderline, &config->fields3d, &config->attributeVariant,
                        &config->typeaheadOff, &config->controlCharacterKeys, &config->reserved,
                        &config->scanMilliseconds, &config->userLevel, &config->statusLineRowCol,
                        &config->secondBreakValue, &config->decimalRequired, &config->rd, &config->s36Mode,
                        &config->wsid, &config->sessionID, &config->selectXAttribute, &config->insertMinLength,
                        &config->graphicLinedraw, &config->consoleMode, &config->cursorShape};
    for (int32_t* word : words)
        serializeInt32(cursor, word, flags);
    // The sizes come from the members themselves, 16, 10 and 64 bytes, so resizing one of these
    // arrays changes the record.
    serializeBytes(cursor, config->consoleName, sizeof(config->consoleName), flags);
    serializeBytes(cursor, config->fieldHelpBorder, sizeof(config->fieldHelpBorder), flags);
    serializeBytes(cursor, config->loginName, sizeof(config->loginName), flags);
    if (flags & SER_READ) {
        // Both names are used as C strings.
        config->consoleName[sizeof(config->consoleName) - 1] = 0;
        config->loginName[sizeof(config->loginName) - 1] = 0;
    }
    // The members have differing types, so they are gathered as untyped pointers and one byte is
    // copied for each. A member listed here must therefore be exactly one byte wide. The 26 bytes
    // bring 346 to the full 372.
    void* bytes[] = {&config->selectCursor, &config->thousandsSeparator, &config->decimalPoint,
                     &config->winDirectPrinting, &config->guiFlags, &config->suppressEscapeError,
                     &config->rightArrowDown, &config->insertMode, &config->relaxedFieldSpecs,
                     &config->noLabelColonAlign, &config->hotButtons, &config->ignoreGuiControls,
                     &config->forceVisibility, &config->selectChangesFields, &config->wheelAsArrows,
                     &config->fieldBreakMinSpaces, &config->fieldBreakUnderscore, &config->windowOnField,
                     &config->pictureCache, &config->dataHilite, &config->arrayBase, &config->numpadPlusMinus,
                     &config->enterClearsFkey, &config->noTextTheme, &config->floatingSecondClick,
                     &config->mouseInField};
    for (void* byte : bytes)
        serializeBytes(cursor, byte, 1, flags);
    return cursor;
}

int32_t writeFieldsConfigRecord(const FieldsConfig* config, uint8_t* buffer)
{
    return writeFixed(config, buffer, FIELDSCONFIG_RECORD_SIZE, serializeFieldsConfig);
}

bool deserializeFieldsConfig(FieldsConfig* config, const uint8_t* blob, int32_t length)
{
    if (length != FIELDSCONFIG_RECORD_SIZE)
        return false;
    // Read into a copy, so that a refused record changes nothing.
    FieldsConfig received;
    // Starts from the present settings, so that members outside the record keep their values when
    // the copy is assigned back.
    received = *config;
    if (!readFixed(&received, blob, length, FIELDSCONFIG_RECORD_SIZE, serializeFieldsConfig))
        return false;
    *config = received;
    return true;
}

SerialCursor* serializeDllResult(SerialCursor* cursor, int32_t* result, int flags)
{
    // The caller's pointer must lead to four int32, since nothing here carries a count.
    for (int i = 0; i < 4; i++)
        serializeInt32(cursor, &result[i], flags);
    return cursor;
}

int32_t writeDllResultRecord(const int32_t* result, uint8_t* buffer)
{
    return writeFixed(result, buffer, DLLRESULT_RECORD_SIZE, serializeDllResult);
}

int32_t* readDllResultRecord(int32_t* result, const uint8_t* blob, int32_t length)
{
    return readFixed(result, blob, length, DLLRESULT_RECORD_SIZE, serializeDllResult);
}

// ---- program values ------------------------------------------------------

// The shape just read must describe a value this side can hold: a scalar, or
// an array of 1 to 7 dimensions whose elements fit the language's limits and
// the bytes that remain.
static bool acceptShape(SerialCursor* cursor, dictEntry* entry)
{
    // A function descriptor has no value that could be sent, so the flag makes the blob invalid.
    if (entry->flag & DE_FUNCTION)
        return cursor->fail();
    int dims = entry->dimCount();
    // The array flag and the dimension count must agree. An array without dimensions is the form
    // of an element descriptor, which the writer turns into a scalar, so it is refused on reading.
    if (entry->isArray() ? dims < 1 : dims != 0)
        return cursor->fail();
    // For a string currentLength is the capacity and later bounds the copying of its characters,
    // so it must not be negative. For a number it has no such use and is not tested.
    if (isString(entry) && entry->currentLength < 0)
        return cursor->fail();
    // A scalar needs no further test: readVariable has already sized its entry from the capacity.
    if (!entry->isArray())
        return true;
    int32_t count = entry->elementCount();
    // Held in 64 bits so that the products below cannot overflow before they are compared.
    int64_t valueSize = isString(entry) ? entry->currentLength : 8;
    // The fewest bytes one element can take on the wire: an empty string still has its 2-byte
    // count, a number has 8. A header announcing 1000 numbers is refused when fewer than 8000
    // bytes remain, before a block is allocated for them.
    int64_t wireSize = isString(entry) ? 2 : 8;
    if (count < 0 || count > maxArrayElements || count * valueSize > maxArrayValueBytes
        || count * wireSize > cursor->remaining())
        return cursor->fail();
    return true;
}

// One walk over a value serves four purposes by its flags: measuring, writing, reading and
// freeing. A numeric 3 by 4 array comes to 1 flag byte, 2 for the capacity, 2 * 2 for the
// dimensions and 12 * 8 for the elements, 103 bytes; a numeric scalar comes to 11.
static SerialCursor* serializeVariableFields(SerialCursor* cursor, dictEntry* entry, int flags)
{
    // An element of an array (a descriptor whose value lies in the array's
    // block, flagged as an array without dimensions) goes as the scalar it
    // is: its one value, taken back into the array's block.
    uint8_t flag = entry->flag;
    // Changes the local flag alone. The program's descriptor still says array, as the statements
    // using the element expect.
    if (!(flags & SER_READ) && entry->isArray() && entry->dimCount() == 0)
        flag = static_cast<uint8_t>(flag & ~DE_ARRAY);
    serializeByte(cursor, &flag, flags);
    // Stored before the dimension loop, because dimCount() is asked of the entry itself, which
    // readVariable hands over zeroed.
    if (flags & SER_READ)
        entry->flag = flag;
    serializeInt16(cursor, &entry->currentLength, flags);
    for (int i = 0; i < entry->dimCount(); i++)
        serializeInt16(cursor, &entry->currentDims[i], flags);
    if (flags & SER_READ) {
        // The shape must be accepted before the allocation and the element loop, as both take
        // their sizes from it. Returning here leaves the data pointer of a new array entry null,
        // so the entry can still be released.
        if (cursor->failed || !acceptShape(cursor, entry))
            return cursor;
        // The declared length does not travel; the receiving side takes the current one for both.
        entry->declaredLength = entry->currentLength;
        if (entry->isArray()) {
            int32_t bytes = entry->elementCount() * entry->elementStorageSize();
            // An array without elements still asks for one byte, so a null answer means that
            // memory ran out and nothing else. The zeroed block also leaves elements after a
            // failed read empty.
            entry->data = static_cast<uint8_t*>(ZV_CALLOC(maxOf(bytes, 1), 1));
            if (!entry->data)
                zvassert("ret", "serialrecords", __LINE__);
        }
    }
    if (flags & SER_FREE) {
        // An array's elements have a block of their own, allocated above. A scalar has none here,
        // so releaseVariable frees it together with the entry.
        if (entry->isArray()) {
            ZV_FREE(entry->data);
            entry->data = nullptr;
        }
        return cursor;
    }
    uint8_t* data;
    int32_t elementSize, elementCount;
    // Yields the first element, the distance between elements in storage and their number, so the
    // loop below treats scalars, arrays and single elements alike.
    dictEntryData(entry, &data, &elementSize, &elementCount);
    // Stops at the first failure, so a blob that ends too early is not followed through the
    // remaining elements.
    for (int32_t i = 0; i < elementCount && !cursor->failed; i++, data += elementSize) {
        if (isString(entry))
            serializeCounted(cursor, data, entry->currentLength, flags);
        else
            serializeDouble(cursor, reinterpret_cast<double*>(data), flags);
    }
    return cursor;
}

// Walks the value twice: once to measure, since strings vary in length, and once to write into a
// buffer of just that size. The value must not change between the two walks, or the length check
// at the end no longer agrees. The new buffer passes to the caller.
SerializeBuffer* serializeVariable(dictEntry* entry)
{
    SerializeBuffer* buffer = ZV_NEW SerializeBuffer();
    // No entry becomes an empty buffer, which readVariable answers with success and a null entry.
    if (!entry)
        return buffer;
    SerialCursor measure;
    serializeVariableFields(&measure, entry, SER_MEASURE);
    buffer->resize(measure.offset);
    SerialCursor cursor(buffer->data, buffer->length);
    serializeVariableFields(&cursor, entry, SER_WRITING);
    checkSerializedLength(0, cursor.offset, buffer->length);
    return buffer;
}

int readVariable(const uint8_t* blob, int32_t length, dictEntry** result)
{
    *result = nullptr;
    // An empty blob is not an error here. Callers that need a value test for it themselves, as
    // copyVariableBack and readArguments do.
    if (length == 0)
        return 0;
    // The flag byte and the capacity decide the size of the entry.
    SerialCursor peek(blob, length);
    uint8_t flags = 0;
    int16_t capacity = 0;
    serializeByte(&peek, &flags, SER_READING);
    serializeInt16(&peek, &capacity, SER_READING);
    // A negative capacity has to be caught before it enters the size calculation below;
    // acceptShape would see it too late.
    if (peek.failed || ((flags & DE_STRING) && capacity < 0))
        return ERR_SYSTEM;
    bool stringScalar = (flags & DE_STRING) && !(flags & DE_ARRAY);
    // A string scalar keeps its characters inside the entry, so the allocation grows with the
    // capacity. For an array serializeVariableFields allocates a separate block, and a number
    // needs no more than the header.
    int32_t size = stringScalar ? inPlaceDataDictSize(capacity) : DICT_ENTRY_HEADER;
    // The zeroed memory matters: if reading fails early, the entry must show a null data pointer
    // to releaseVariable.
    dictEntry* entry = static_cast<dictEntry*>(ZV_CALLOC(1, size));
    if (!entry)
        zvassert("ret", "serialrecords", __LINE__);
    // Starts again at the first byte, because serializeVariableFields reads the flag byte and the
    // capacity itself.
    SerialCursor cursor(blob, length);
    serializeVariableFields(&cursor, entry, SER_READING);
    // Bytes left over make the blob invalid as well: a numeric scalar must be exactly 11 bytes,
    // and 12 are refused.
    if (cursor.failed || cursor.offset != length) {
        releaseVariable(entry);
        return ERR_SYSTEM;
    }
    *result = entry;
    return 0;
}

// Meant for entries made by readVariable, whose header and array block were allocated apart. The
// program's own descriptors must not come here, since the entry itself is freed. Null is accepted.
void releaseVariable(dictEntry* entry)
{
    if (!entry)
        return;
    // The free pass looks at no wire bytes, so an empty cursor is enough.
    SerialCursor cursor;
    serializeVariableFields(&cursor, entry, SER_FREE);
    ZV_FREE(entry);
}

int copyValueData(dictEntry* target, dictEntry* source)
{
    // A literal cannot receive a value; this counts as success, so a literal among the arguments
    // does not stop a write-back.
    if (isLiteral(target))
        return 0;
    uint8_t *to, *from;
    int32_t toSize, toCount, fromSize, fromCount;
    dictEntryData(target, &to, &toSize, &toCount);
    dictEntryData(source, &from, &fromSize, &fromCount);
    // A value of another kind or shape than the variable is refused whole.
    if (isString(target) != isString(source) || toSize != fromSize || toCount != fromCount || toCount < 0)
        return ERR_SYSTEM;
    // Equal kinds and sizes mean equal storage, so the elements can be copied in one block without
    // looking at them.
    if (toCount > 0 && to && from)
        memcpy(to, from, static_cast<size_t>(toSize) * toCount);
    return 0;
}

int copyVariableBack(const uint8_t* blob, int32_t length, dictEntry* target)
{
    dictEntry* value;
    int error = readVariable(blob, length, &value);
    if (error)
        return error;
    // An empty blob reads without error but brings no value, which is not acceptable where the
    // variable expects one.
    if (!value)
        return ERR_SYSTEM;
    // The received entry is a temporary and is released below whether or not the copy was
    // accepted.
    error = copyValueData(target, value);
    releaseVariable(value);
    return error;
}

// ---- argument lists ------------------------------------------------------

SerializeBuffer* serializeArguments(const Operand* operands, int32_t count)
{
    SerializeArray list;
    for (int32_t i = 0; i < count; i++) {
        if (operands[i].isCode()) {
            // A code is sent as a single byte. No program value can be mistaken for it, because a
            // value has at least its flag byte and capacity, 3 bytes.
            SerializeBuffer* code = ZV_NEW SerializeBuffer();
            code->resize(1);
            code->data[0] = operands[i].code();
            list.setPointer(i, code);
        } else {
            // Places the value at the operand's own index, since the receiver matches items to
            // operands by position alone.
            list.setPointer(i, serializeVariable(operands[i].variable()));
        }
    }
    return list.toBuffer();
}

int readArguments(const uint8_t* blob, int32_t length, std::vector<Operand>* operands)
{
    // Drops earlier operands without freeing their entries, so a vector that still owns entries
    // must go through releaseArguments first.
    operands->clear();
    SerializeArray list(blob, length);
    if (!list.isValid())
        return ERR_SYSTEM;
    int32_t n = list.count();
    operands->reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) {
        SerializeObject* item = list.get(i);
        if (item->length == 1) {
            operands->push_back(Operand::codeOf(item->data[0]));
            continue;
        }
        dictEntry* entry = nullptr;
        // An empty item would read as success without an entry, so it is tested apart and refused.
        if (item->length == 0 || readVariable(item->data, item->length, &entry) != 0) {
            // Frees the entries read so far and empties the vector, so after an error the caller
            // has nothing to release.
            releaseArguments(operands);
            return ERR_SYSTEM;
        }
        operands->push_back(Operand::variableOf(entry));
    }
    return 0;
}

void releaseArguments(std::vector<Operand>* operands)
{
    // Code operands need no separate branch here, as releaseVariable accepts a null entry.
    // Emptying the vector afterwards keeps the freed entries from being reached again.
    for (const Operand& operand : *operands)
        releaseVariable(operand.variable());
    operands->clear();
}

int writeBackArguments(const uint8_t* blob, int32_t length, const Operand* operands, int32_t operandCount)
{
    std::vector<Operand> received;
    int error = readArguments(blob, length, &received);
    if (error)
        return error;
    const auto count = static_cast<int32_t>(received.size());
    // The lists must agree in length before operands is indexed by a position in the received
    // list. The error falls through to the common release at the end.
    if (count != operandCount)
        error = ERR_SYSTEM;
    // Ends at the first refused item; operands before it have already taken their new values.
    for (int32_t i = 0; i < count && !error; i++) {
        // An immediate code has no variable to receive anything, so the item at its position is
        // passed over.
        if (operands[i].isCode())
            continue;
        if (received[i].isCode())
            error = ERR_SYSTEM;
        else
            error = copyValueData(operands[i].variable(), received[i].variable());
    }
    releaseArguments(&received);
    return error;
}

// ---- directory entries ---------------------------------------------------

static SerialCursor* serializeDirEntryFields(SerialCursor* cursor, fileOsDirEntry* entry, int flags)
{
    // The fixed part is 8 + 5 * 2 + 4 + 4 = 26 bytes; the two names follow with varying lengths,
    // so this record has no declared size.
    serializeInt64(cursor, &entry->size, flags);
    int16_t* parts[] = {&entry->year, &entry->month, &entry->day, &entry->hour, &entry->minute};
    for (int16_t* part : parts)
        serializeInt16(cursor, part, flags);
    serializeInt32(cursor, &entry->readOnly, flags);
    serializeInt32(cursor, &entry->kind, flags);
    serializeCString(cursor, entry->name, sizeof(entry->name), flags);
    return serializeCString(cursor, entry->shortName, sizeof(entry->shortName), flags);
}

SerializeBuffer* serializeDirEntry(fileOsDirEntry* entry)
{
    // Both names are sent as C strings: make sure they end in their fields.
    entry->name[sizeof(entry->name) - 1] = 0;
    entry->shortName[sizeof(entry->shortName) - 1] = 0;
    SerialCursor measure;
    // The measuring pass finds the length of the names, and the writing pass then fills a buffer
    // of exactly that size. The terminators set above must be in place before either pass looks
    // for the end of a name.
    serializeDirEntryFields(&measure, entry, SER_MEASURE);
    SerializeBuffer* buffer = ZV_NEW SerializeBuffer();
    buffer->resize(measure.offset);
    SerialCursor cursor(buffer->data, buffer->length);
    serializeDirEntryFields(&cursor, entry, SER_WRITING);
    return buffer;
}

fileOsDirEntry* readDirEntry(fileOsDirEntry* entry, const uint8_t* blob, int32_t length)
{
    // An empty blob means no entry and leaves the caller's block as it was, unlike a malformed
    // one.
    if (length == 0)
        return nullptr;
    memset(entry, 0, sizeof(*entry));
    SerialCursor cursor(blob, length);
    serializeDirEntryFields(&cursor, entry, SER_READING);
    // The fields must use up the blob exactly. On failure the block is zeroed again, so a partly
    // read name or date cannot be taken for an entry.
    if (cursor.failed || cursor.offset != length) {
        memset(entry, 0, sizeof(*entry));
        return nullptr;
    }
    return entry;
}
