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

class ProgramValues {
public:
    ~ProgramValues()
    {
        for (dictEntry* entry : entries) {
            if (entry->isArray())
                ZV_FREE(entry->data);
            ZV_FREE(entry);
        }
    }
    uintptr_t number(double value, bool literal = false)
    {
        auto* entry = add(DICT_ENTRY_HEADER);
        entry->value = value;
        entry->setLiteral(literal);
        return word(entry);
    }
    uintptr_t string(int16_t room, const std::string& text)
    {
        auto* entry = add(inPlaceDataDictSize(room));
        entry->flag = DE_STRING;
        entry->currentLength = entry->declaredLength = room;
        setCountedLength(entry->dataPointer(), static_cast<int16_t>(text.size()));
        memcpy(countedBytes(entry->dataPointer()), text.data(), text.size());
        return word(entry);
    }
    uintptr_t array(std::vector<double> values)
    {
        auto* entry = add(DICT_ENTRY_HEADER);
        entry->flag = DE_ARRAY | 1;
        entry->currentDims[0] = static_cast<int16_t>(values.size());
        entry->data = ZV_CALLOC(values.size(), sizeof(double));
        memcpy(entry->data, values.data(), values.size() * sizeof(double));
        return word(entry);
    }
    static dictEntry* entry(uintptr_t w) { return reinterpret_cast<dictEntry*>(w); }
    static std::string text(uintptr_t w)
    {
        uint8_t* data = entry(w)->dataPointer();
        return std::string(reinterpret_cast<char*>(countedBytes(data)), countedLength(data));
    }
    static double element(uintptr_t w, int i) { return static_cast<double*>(entry(w)->data)[i]; }

private:
    dictEntry* add(int32_t size)
    {
        entries.push_back(static_cast<dictEntry*>(ZV_CALLOC(1, size)));
        return entries.back();
    }
    static uintptr_t word(dictEntry* entry) { return reinterpret_cast<uintptr_t>(entry); }
    std::vector<dictEntry*> entries;
};

