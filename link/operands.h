// operands.h - an operand of the remote calls that pass a statement's
// operand list (FIELDS, DLL and MSG): a program variable, or a small code
// that stands in a variable's place; and the values FIELDS gives beside them.
#pragma once

#include <cstdint>

struct dictEntry;

// A FIELDS list puts the size of a group of variables whose elements
// interleave as a code before the group; a DLL or MSG call passes a code as
// the number it is. An operand holds one of the two: the variable when its
// entry is not null, else the code (0 for an operand with no variable). On
// the wire a code is one byte and a variable its serialised value.
class Operand {
public:
    Operand() = default;
    static Operand variableOf(dictEntry* entry)
    {
        Operand operand;
        operand.entry = entry;
        return operand;
    }
    static Operand codeOf(uint8_t code)
    {
        Operand operand;
        operand.value = code;
        return operand;
    }
    bool isCode() const { return !entry; }
    // The variable, none for a code.
    dictEntry* variable() const { return entry; }
    // The code, 0 for a variable.
    uint8_t code() const { return value; }
    bool operator==(const Operand&) const = default;

private:
    dictEntry* entry = nullptr;
    uint8_t value = 0;
};

// The values a FIELDS statement gives beside its operands, each none when
// the statement has none.
struct FieldsValues {
    dictEntry* specifications = nullptr;  // the field specifications
    dictEntry* highlights = nullptr;      // the ATTR operand: INPUT SELECT's highlight attributes
    dictEntry* help = nullptr;            // the HELP operand: the field help strings
};
