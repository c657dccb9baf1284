// programvalues.h - program values (dictionary entries with their data) as
// the screen side reads them from a request, made by a test and freed at
// its end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/zvalloc.h"
#include "link/operands.h"

// Builds dictionary entries on the heap and hands them out as variable operands. The three makers
// each get a block from add(), fill in its type and data and wrap it, while the static readers go
// back through an operand to its entry to see what it holds now. The entries list owns the blocks,
// so an operand must not be used once this object is gone.
class ProgramValues {
public:
    ~ProgramValues()
    {
        for (dictEntry* entry : entries) {
            // Only an array has a separate data block, and it goes first because its pointer is in
            // the entry.
            if (entry->isArray())
                ZV_FREE(entry->data);
            ZV_FREE(entry);
        }
    }
    Operand number(double value, bool literal = false)
    {
        auto* entry = add(DICT_ENTRY_HEADER);
        entry->value = value;
        entry->setLiteral(literal);
        return Operand::variableOf(entry);
    }
    Operand string(int16_t room, const std::string& text)
    {
        auto* entry = add(inPlaceDataDictSize(room));
        entry->flag = DE_STRING;
        // Both lengths are the capacity, while the count stored with the bytes is the text's: room
        // 10 with "abc" gives 10 and 3. The text must fit in room.
        entry->currentLength = entry->declaredLength = room;
        setCountedLength(entry->dataPointer(), static_cast<int16_t>(text.size()));
        memcpy(countedBytes(entry->dataPointer()), text.data(), text.size());
        return Operand::variableOf(entry);
    }
    Operand array(std::vector<double> values)
    {
        auto* entry = add(DICT_ENTRY_HEADER);
        entry->flag = DE_ARRAY | 1;
        entry->currentDims[0] = static_cast<int16_t>(values.size());
        // Three values give a dimension of 3 and 24 bytes of data.
        entry->data = ZV_CALLOC(values.size(), sizeof(double));
        memcpy(entry->data, values.data(), values.size() * sizeof(double));
        return Operand::variableOf(entry);
    }
    static dictEntry* entry(const Operand& w) { return w.variable(); }
    static std::string text(const Operand& w)
    {
        uint8_t* data = entry(w)->dataPointer();
        // The stored count sets the length, so zero bytes inside the text are kept.
        return std::string(reinterpret_cast<char*>(countedBytes(data)), countedLength(data));
    }
    static double element(const Operand& w, int i) { return static_cast<double*>(entry(w)->data)[i]; }

private:
    dictEntry* add(int32_t size)
    {
        // The list holds pointers, so its growth leaves earlier operands valid.
        entries.push_back(static_cast<dictEntry*>(ZV_CALLOC(1, size)));
        return entries.back();
    }
    std::vector<dictEntry*> entries;
};

