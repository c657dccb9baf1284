// serialrecords.h - wire forms of the shared records and of program values.
#pragma once

#include <cstdint>
#include <vector>

#include "core/valuetypes.h"
#include "link/operands.h"

struct ufcb;
struct dictEntry;
struct inputstate;
struct FieldsConfig;
struct StatusLineSettings;
struct fileOsDirEntry;
struct SerialCursor;
class SerializeBuffer;

// Declared sizes of the fixed records.
enum : int32_t {
    ATTRIBUTE_RECORD_SIZE = 16,
    POSITION_RECORD_SIZE = 8,
    UNIT_RECORD_SIZE = 68,
    INPUTSTATE_RECORD_SIZE = 81,
    STATUSLINE_RECORD_SIZE = 325,
    FIELDSCONFIG_RECORD_SIZE = 372,
    DLLRESULT_RECORD_SIZE = 16,
};

// Field lists: one pass over a record with the serialiser flags.
SerialCursor* serializeAttribute(SerialCursor* cursor, Attribute* attribute, int flags);
SerialCursor* serializePosition(SerialCursor* cursor, RowCol* position, int flags);
SerialCursor* serializeUfcb(SerialCursor* cursor, ufcb* unit, int flags);
SerialCursor* serializeInputState(SerialCursor* cursor, inputstate* state, int flags);
SerialCursor* serializeStatusLine(SerialCursor* cursor, StatusLineSettings* settings, int flags);
SerialCursor* serializeFieldsConfig(SerialCursor* cursor, FieldsConfig* config, int flags);
SerialCursor* serializeDllResult(SerialCursor* cursor, int32_t* result, int flags);

// Writers fill a buffer of the declared size and answer that size, or 0 for
// a null record (which then travels as an inline parameter). Readers answer
// the record, or none for an empty blob or one that is not of the declared
// size.
int32_t writeAttributeRecord(const Attribute* attribute, uint8_t* buffer);
Attribute* readAttributeRecord(Attribute* attribute, const uint8_t* blob, int32_t length);
int32_t writePositionRecord(const RowCol* position, uint8_t* buffer);
RowCol* readPositionRecord(RowCol* position, const uint8_t* blob, int32_t length);
int32_t writeUnitRecord(const ufcb* unit, uint8_t* buffer);
// clearFirst empties the whole block before reading (a fresh temporary);
// otherwise members outside the record keep their values.
ufcb* readUnitRecord(ufcb* unit, const uint8_t* blob, int32_t length, bool clearFirst);
int32_t writeInputStateRecord(const inputstate* state, uint8_t* buffer);
inputstate* readInputStateRecord(inputstate* state, const uint8_t* blob, int32_t length);
int32_t writeStatusLineRecord(const StatusLineSettings* settings, uint8_t* buffer);
StatusLineSettings* readStatusLineRecord(StatusLineSettings* settings, const uint8_t* blob, int32_t length);
int32_t writeFieldsConfigRecord(const FieldsConfig* config, uint8_t* buffer);
// True when the blob was a whole settings record and has been read.
bool deserializeFieldsConfig(FieldsConfig* config, const uint8_t* blob, int32_t length);
int32_t writeDllResultRecord(const int32_t* result, uint8_t* buffer);
int32_t* readDllResultRecord(int32_t* result, const uint8_t* blob, int32_t length);

// Program values: one dictEntry with its data.
SerializeBuffer* serializeVariable(dictEntry* entry);
// A new entry read from the blob (none for an empty blob); 0, or the system
// error 920 when the blob is not one well-formed value.
int readVariable(const uint8_t* blob, int32_t length, dictEntry** entry);
void releaseVariable(dictEntry* entry);
// Copies the data of source into target (nothing for a literal target);
// 920 when their element sizes or counts differ.
int copyValueData(dictEntry* target, dictEntry* source);
int copyVariableBack(const uint8_t* blob, int32_t length, dictEntry* target);

// Argument lists: the operands of a FIELDS statement or a DLL call.
SerializeBuffer* serializeArguments(const Operand* operands, int32_t count);
// The operands of a list: codes and newly read entries, which
// releaseArguments frees; 0 or 920 (none read).
int readArguments(const uint8_t* blob, int32_t length, std::vector<Operand>* operands);
void releaseArguments(std::vector<Operand>* operands);
// Copies every returned variable back into the program's operand of the same
// position; 0, or 920 when the list does not match the operands.
int writeBackArguments(const uint8_t* blob, int32_t length, const Operand* operands, int32_t operandCount);

// Directory entries.
SerializeBuffer* serializeDirEntry(fileOsDirEntry* entry);
fileOsDirEntry* readDirEntry(fileOsDirEntry* entry, const uint8_t* blob, int32_t length);
