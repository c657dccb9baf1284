// programfixture.h - programs entered through the statement driver as command
// mode enters them, checked by the whole-program pass and run.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "compiler/statement.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "fixture.h"

class ProgramFixture : public InterpFixture {
protected:
    // Enters the lines, runs the pass and the program; the run status.
    int runProgram(std::initializer_list<const char*> source)
    {
        if (!enter(source))
            return -1;
        return run();
    }

    bool enter(std::initializer_list<const char*> source)
    {
        for (const char* text : source) {
            int error = enterSourceLine(text, nullptr);
            EXPECT_EQ(error, 0) << text;
            if (error)
                return false;
        }
        int pass = programPass(true, false);
        EXPECT_EQ(pass, 1) << "pass";
        return pass == 1;
    }

    int index(const char* name)
    {
        return findDictName(program(), reinterpret_cast<const uint8_t*>(name), static_cast<int>(strlen(name)));
    }
    dictEntry* variable(const char* name)
    {
        int i = index(name);
        EXPECT_GE(i, DICT_BASE) << name;
        return i >= DICT_BASE ? program()->dictEntryAt(i) : nullptr;
    }
    double number(const char* name)
    {
        dictEntry* entry = variable(name);
        return entry ? entry->value : NAN;
    }
    std::string string(const char* name)
    {
        dictEntry* entry = variable(name);
        if (!entry)
            return "(none)";
        const uint8_t* data = entry->dataPointer();
        return std::string(reinterpret_cast<const char*>(data + 2), countedLength(data));
    }
    // The elements of a numeric array ("MAT A") in storage order.
    std::vector<double> numbers(const char* arrayName)
    {
        std::vector<double> out;
        dictEntry* entry = variable(arrayName);
        if (!entry || !entry->isArray())
            return out;
        for (int32_t i = 0; i < entry->elementCount(); i++)
            out.push_back(operandNumber(entry->dataPointer() + 8 * i));
        return out;
    }
    std::vector<std::string> strings(const char* arrayName)
    {
        std::vector<std::string> out;
        dictEntry* entry = variable(arrayName);
        if (!entry || !entry->isArray())
            return out;
        for (int32_t i = 0; i < entry->elementCount(); i++) {
            const uint8_t* e = entry->dataPointer() + i * entry->elementStorageSize();
            out.emplace_back(reinterpret_cast<const char*>(e + 2), countedLength(e));
        }
        return out;
    }
};
