// multivalues.h - for the tests of controls that take a field's arrays: a
// program array of one dimension, numbers or strings, and the screen side's
// settings as a program starts with them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/countedtext.h"
#include "core/dictentry.h"
#include "link/fieldsconfig.h"
#include "link/operands.h"

// A program array of one dimension with its elements.
struct TestArray {
    dictEntry entry = {};
    std::vector<uint8_t> block;

    static TestArray numbers(const std::vector<double>& values)
    {
        TestArray array;
        array.shape(static_cast<int16_t>(values.size()), 8);
        if (!values.empty())
            memcpy(array.block.data(), values.data(), values.size() * 8);
        return array;
    }
    static TestArray strings(const std::vector<std::string>& values, int16_t length)
    {
        TestArray array;
        array.entry.setString(true);
        array.entry.currentLength = array.entry.declaredLength = length;
        array.shape(static_cast<int16_t>(values.size()), length + 2);
        for (size_t i = 0; i < values.size(); i++) {
            uint8_t* element = array.block.data() + i * (length + 2);
            setCountedLength(element, static_cast<int>(values[i].size()));
            memcpy(element + 2, values[i].data(), values[i].size());
        }
        return array;
    }
    void shape(int16_t count, int elementSize)
    {
        entry.setArray(true);
        entry.setDimCount(1);
        entry.currentDims[0] = count;
        block.assign(static_cast<size_t>(count) * elementSize + 1, 0);
        entry.data = block.data();
    }
    Operand operand() { return Operand::variableOf(&entry); }
};

// The screen side's settings as the program side's defaults make them
// (numbers shown with up to six decimals).
class DefaultFieldSettings {
public:
    DefaultFieldSettings() { setProgramFieldsDefaults(&Clientfieldsconfig); }
    ~DefaultFieldSettings() { Clientfieldsconfig = saved; }

private:
    FieldsConfig saved = Clientfieldsconfig;
};
