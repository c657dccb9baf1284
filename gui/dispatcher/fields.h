// fields.h - [R]INPUT/PRINT FIELDS and LINPUT on the screen side, which read
// the keyboard and draw through the screen actions.
#pragma once

#include <cstdint>

struct ufcb;
struct dictEntry;
class cfld;
class Operand;
struct FieldsValues;

// A FIELDS statement on a window (flags 1 PRINT, 2 INPUT, 3 RINPUT; the
// input state's inputKind tells INPUT SELECT and BUTTONS): specifications,
// the highlight attributes of INPUT SELECT and the field help strings (both
// may be none), how long an input may wait and the argument operands, whose
// variables receive what was entered. The input state carries CNT, FKEY,
// CURFLD, NXTFLD, CURROW and CURCOL back. 0 or an error number.
int processFields(ufcb* window, int flags, const FieldsValues& values, int waitSeconds, const Operand* argumentsBegin,
                  const Operand* argumentsEnd);
// The input loop over fieldCount bound fields from *current, which receives
// the field where input ended. 0 or an error number.
int inputFields(ufcb* window, int flags, int32_t fieldCount, cfld* blocks, dictEntry* highlights, int waitSeconds,
                int32_t* current, bool charMode, int32_t protectedCount, const char* const* helpTexts);
// Applies one movement code to the field index; *cursor receives the
// cursor for the new field (-1 its start). 1 when input is to end (the code
// then 0), else 0.
int navigateFields(ufcb* window, int32_t fieldCount, cfld* blocks, int32_t* index, int32_t* exitCode,
                   int32_t* cursor);
// The field under the key queue's last click (a cell of the character
// window or a native control), with the cursor there (-1 the field's start
// unless OPTION 53); 1 when one was hit.
int findClickedField(ufcb* window, cfld* blocks, int32_t fieldCount, int32_t* index, int32_t* cursor);

// Codes that end an input statement: 0 to 99 and 1000 to 10000.
bool isExitKeyCode(int32_t code);
bool isSelectLetterCode(int32_t code);
bool isMouseSelectCode(int32_t code);
bool isPreviousToEndCode(int32_t code);
// A control kind that holds several values (a combo box only with a list
// operation).
bool fieldIsMultiData(int32_t controlType, int32_t listOperation);
// With the GUI off under OPTION 41: whether a field of a control kind is
// still shown and answered in character cells (a check box, a radio button,
// a combo box's text), rather than left out.
bool answeredInCells(const cfld& block);
// Protects the field, counting it unless it already was.
void protectField(cfld* block, int32_t* count);
// A window file is closed: its fields hold nothing to release. 0.
int releaseUnitFieldData(ufcb* unit);
// The cells saved under the field help box of an input the process ends
// in are freed.
void releaseFieldHelpBox();

// Line input on a window (kind 0 the command line, 1 LINPUT, 2 the help
// prompt) of length characters into a counted line buffer whose length word
// is its room, waiting waitSeconds (0 without limit, -1 not at all). The
// field length, -1 for a window too small, -10000 for help, or minus an error.
int linputWindow(ufcb* unit, int kind, int length, int cursor, void* line, int waitSeconds);
