// multidata.h - native controls that take many values in one field (GRID,
// LIST, combo box, tool bar): the operations through which the field code
// hands such a field to its control, and the stacked transfer that walks a
// field's arrays element by element and feeds the values to the control
// through begin, put and end.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/controls/nativecontrol.h"

struct dictEntry;

// The cursor over one program array of a field. Elements are 8-byte doubles
// or counted strings of the array's declared length.
class StackedDataInfo {
public:
    // The array's elements from the first; an array whose shape is not a
    // valid one has none.
    void init(dictEntry* array);
    void advance() { current += elementSize; }
    // The current element as text: a number in free decimal form without
    // leading blanks (at most 29 characters), a string as it is. Valid until
    // the next call.
    const char* text();
    // The text into the current element: a number converted back (2 when
    // nothing of the text is a number), a string cut to the element's
    // capacity. 0 or 2.
    int storeText(const char* text);
    // The current element as a number; a string array is the assertion
    // "numeric".
    double numericValue() const;
    // 2 for a string array.
    int setNumericValue(double x);

    bool isNumeric() const { return numeric; }
    int32_t count() const { return elementCount; }
    uint8_t* element() const { return current; }
    // The bytes a string element holds.
    int32_t capacity() const { return elementSize - 2; }

private:
    uint8_t* data = nullptr;
    int32_t elementSize = 0;
    int32_t elementCount = 0;
    bool numeric = false;
    uint8_t* current = nullptr;
    std::vector<char> textBuffer;
};

// The base of the controls that take several values. Every operation but
// copyChangedFlag answers 0 or an error number of the language; leading is
// the field's list operation and trailing its selection mode.
class zvNativeMultiDataControl : public zvNativeControl {
public:
    using zvNativeControl::zvNativeControl;

    virtual int beginValues(ufcb* unit, cfld* field, int32_t count, int32_t leading, int32_t trailing) = 0;
    virtual int putValue(ufcb* unit, cfld* field, int32_t index, StackedDataInfo* value, int32_t leading,
                         int32_t trailing) = 0;
    virtual int endValues(ufcb* unit, cfld* field, int32_t count, int32_t leading, int32_t trailing) = 0;
    // Output of a field with a list operation; before input; read-back after
    // input with a list operation.
    virtual int printLeadingAttribute(ufcb* unit, cfld* field) = 0;
    virtual int prepareInput(ufcb* unit, cfld* field) = 0;
    virtual int inputLeadingAttribute(ufcb* unit, cfld* field) = 0;
    // Output and read-back of a field without one: the assertion "This field
    // must be treated as a MultiData field." unless the control takes such
    // fields.
    virtual int printValues(ufcb* unit, cfld* field, int flags);
    virtual int inputValues(ufcb* unit, cfld* field);
    // The block the field editor edits: the field itself.
    virtual int inputField(ufcb* unit, cfld* field, cfld** edited);
    // After the edit: nothing.
    virtual void copyChangedFlag(cfld* field, cfld* edited);

    // The field's arrays, element by element and array by array: element k
    // of array l is value k × arrays + l. The arrays are walked for the
    // element count of the shortest, so no array is read past its end. The
    // first error ends the transfer (without endValues).
    int transferStackedData(ufcb* unit, cfld* field, int32_t leading, int32_t trailing);
};

// The field code's calls on a multi-value field: each goes to the field's
// native control when it is a multi-data control; a field without one
// (drawn in cells) has nothing to do (0), and its editor edits the field.
int fieldPrintLeadingAttribute(ufcb* unit, cfld* field);
int fieldPrintValues(ufcb* unit, cfld* field, int flags);
int fieldPrepareInput(ufcb* unit, cfld* field);
int fieldInputLeadingAttribute(ufcb* unit, cfld* field);
int fieldInputValues(ufcb* unit, cfld* field);
int fieldInputBlock(ufcb* unit, cfld* field, cfld** edited);
void fieldCopyChangedFlag(cfld* field, cfld* edited);
