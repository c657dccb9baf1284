// fieldspec.h - the field control block and the field specifications that
// fill it: "row,column,format,attributes" and the parts after them (search
// target, selection keyword, key, NOWAIT), several to a string separated by
// ";".
//
// A specification is program data: every fault in it is an error number,
// and nothing in it reaches past the window or past the string.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"
#include "link/attributes.h"

struct ufcb;
class ScreenControl;
class Operand;

// cfld::listOperation: what a GRID, LIST or combo field does to its values.
enum : int32_t {
    LIST_OPERATION_NONE = 0, LIST_OPERATION_SET = 1, LIST_OPERATION_HEADERS = 2, LIST_OPERATION_CELL = 3,
    LIST_OPERATION_SUB = 4, LIST_OPERATION_CNT = 5, LIST_OPERATION_ROW = 6, LIST_OPERATION_ROWSUB = 7,
    LIST_OPERATION_ROWCNT = 8, LIST_OPERATION_ATTR = 9, LIST_OPERATION_SORT = 10,
};
// cfld::selectionMode: which values such a field reads back.
enum : int32_t {
    SELECTION_NONE = 0, SELECTION_ALL_ROWS = 1, SELECTION_ALL_COLUMNS = 2, SELECTION_SEL = 3,
    SELECTION_SELONE = 4, SELECTION_CHANGED = 5, SELECTION_CURRENT = 6,
};
// cfld::formatLetter of every control word and of pictures.
#define FORMAT_LETTER_CONTROL 'X'
// Format flags of the fields that hold several values.
#define FORMAT_MULTI_VALUE (FORMAT_COMBO_BOX | FORMAT_LIST | FORMAT_GRID)
// inputKind of the BUTTONS form, whose fields lie on the button row.
#define INPUT_KIND_BUTTONS 32
// The columns the BUTTONS form admits.
#define BUTTON_ROW_COLUMNS 16777216
// The longest data a field holds, and the most rows or columns of an area:
// a field's text is a counted text, whose length is a signed 16-bit word.
#define FIELD_LENGTH_LIMIT 32767

// One field. Rows and columns count from 0 inside the window. A new block
// is zero throughout (its attribute cleared); copies own their own mask.
class cfld {
public:
    int32_t column = 0;
    int32_t row = 0;
    int32_t width = 0;            // cells shown
    int32_t datalen = 0;          // characters of data (of the mask for PIC, FMT, DATE)
    int32_t cursorPos = 0;        // the editor's cursor in the data
    int32_t startCursorPos = 0;   // the attribute part's cursor position, from 0; -1 none
    int32_t isNumeric = 0;        // the bound variable is numeric
    int32_t stringCapacity = 0;   // declared length of the bound string
    uint32_t fieldFlags = 0;      // FIELD_*
    uint32_t formatFlags = 0;     // FORMAT_*
    int32_t formatLetter = 0;     // V C N G P L F D, or FORMAT_LETTER_CONTROL
    int32_t decimals = 0;         // N, G, PIC; data positions of an FMT mask
    int32_t keyValue = 0;         // the key the field produces; 0 none, -1 for "-1"
    Attribute attribute;
    int32_t areaColumns = 0;      // picture, GRID, LIST: the number after "/"
    int32_t areaRows = 0;         // the number before it
    int32_t listOperation = 0;    // LIST_OPERATION_*
    int32_t selectionMode = 0;    // SELECTION_*
    int32_t searchRow = 0;        // a SEARCH field's target
    int32_t searchColumn = 0;
    int32_t valueCount = 0;       // values bound to a multi-value field
    const Operand* firstArgument = nullptr; // the field's first value in the argument list
    int32_t controlType = 0;      // 0 plain text, 1 neither shown nor edited
    char* mask = nullptr;         // PIC picture, FMT mask, normalised DATE mask; owned
    void* value = nullptr;        // the bound value: a double or a counted string
    ScreenControl* fieldData = nullptr; // the control that shows the field; not owned
    int32_t argumentIndex = 0;
    int32_t elementIndex = 0;
    bool negateNumber = false;    // field minus ended the field's edit: its number is stored negated

    cfld() = default;
    cfld(const cfld& other);
    cfld& operator=(const cfld& other);
    virtual ~cfld();
};

// Parses the specifications of one statement: specCount counted strings
// laid stride bytes apart from specs, at most maxFields specifications.
// With a window each fills the next of blocks; without one each is a bare
// attribute part over the screen side's N attribute into the next of
// attributes, and its faults are not reported. *parsed counts the
// specifications parsed (the index of the one in error after an error);
// *protectedCount receives the protected fields; a field whose attribute part
// asks for the cursor makes its index (from 0) *startField, the field where
// input starts, which is left as it is otherwise. Fields of the button row
// (INPUT_KIND_BUTTONS) may lie on its buttonRows rows. 0 or the first error.
int parseFieldSpec(ufcb* window, cfld* blocks, Attribute* attributes, const void* specs, int specCount,
                   int stride, int maxFields, int32_t* parsed, int32_t* protectedCount, int32_t* startField,
                   int32_t buttonRows);
// The format part at *cursor (moved past it, end the end of the text):
// width, datalen, decimals, the letter, flags, area and mask. 0 or an error.
int parseFieldFormat(cfld* block, const char** cursor, const char* end);
// One cell of a multi-value control: a format part, then after a comma an
// attribute part over the unit's default attribute, which is also the
// field's attribute when the part gives none. 0 or an error.
int parseControlFieldSpec(ufcb* unit, cfld* block, const char* text);
// The highlight attributes of INPUT SELECT: parseFieldSpec without a
// window; the number parsed.
int parseHighlightAttributes(Attribute* attributes, const void* specs, int specCount, int stride, int maxFields);

// A decimal number at *cursor, blanks among the digits skipped, up to ",",
// ".", ";", "/" or end; 0 without digits, INT32_MAX for a number beyond 32
// bits. Any other character gives -1 with the cursor on it.
int32_t readSpecNumber(const char** cursor, const char* end);
// Moves to the next comma-separated part; nothing while *more is 0. *more
// becomes 0 at ";" or the end. 0, or 858 when another character stands
// where the comma belongs.
int nextSpecPart(const char** cursor, const char* end, int* more);
void skipSpecBlanks(const char** cursor, const char* end);
