// programfixture.h - programs entered through the statement driver as command
// mode enters them, checked by the whole-program pass and run.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "compiler/progfile.h"
#include "compiler/statement.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "files/fileos.h"
#include "fixture.h"
#include "support/testsupport.h"

// Enters source lines as a program, runs the whole-program pass over them, swaps in a copy saved
// to and loaded from a program file, and runs that copy. Entering stops at the first refused line,
// and a failure on the way keeps the program from running. After the run the accessors look
// variables up by name in the current program's dictionary and read values straight from their
// storage, so they need a program that is still in place.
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
        if (pass == 1)
            reloadThroughProgramFile();
        // The reload returns nothing, and its ASSERTs only leave that function, so a failure there
        // is seen through HasFailure. That also counts expectations that failed earlier in the
        // same test.
        return pass == 1 && !::testing::Test::HasFailure();
    }

    // Every program entered here is saved to a program file and loaded back
    // in its place before it runs: its run shows that the file kept
    // everything the program needs.
    void reloadThroughProgramFile()
    {
        TempDir dir;
        std::string path = dir.file("p.zv");
        pcb* p = program();
        int handle = fileOsOpen(path.c_str(), 2, OFW_REPLACE);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(saveProgramFile(handle, false), 0);
        fileOsClose(handle);
        // Kept across the allocation and put back, so the entered program's PCB stays current
        // while the second one is filled.
        pcb* current = t.curpcb;
        ASSERT_EQ(allocatePCB(1, 1, "RELOAD"), 0);
        t.curpcb = current;
        pcb* loaded = programList->next;
        handle = fileOsOpen(path.c_str(), 0, OFW_EXISTING);
        ASSERT_GE(handle, 0);
        int error = loadProgramFile(handle, loaded, 0, false, false, "P");
        fileOsClose(handle);
        ASSERT_EQ(error, 0);
        // The name is the file's path only while the source is loaded; the entered program's own
        // name replaces it below.
        snprintf(loaded->progname, PROGNAME_SIZE, ":%s", path.c_str());
        if (loaded->stateFlags & STATE_SOURCE_IN_FILE) {
            ASSERT_EQ(loadProgramSource(loaded), 0);
        }
        memcpy(loaded->progname, p->progname, PROGNAME_SIZE);
        // The swap exchanges contents, so p keeps its address and pointers to it stay good. The
        // links must stay with their places: with loaded right behind p, swapped links would leave
        // loaded pointing at itself.
        pcb* nextOfProgram = p->next;
        pcb* nextOfLoaded = loaded->next;
        std::swap(*p, *loaded);
        p->next = nextOfProgram;
        loaded->next = nextOfLoaded;
        // Walking the links rather than the nodes lets the head be unlinked like any other entry.
        for (pcb** q = &programList; *q; q = &(*q)->next) {
            if (*q == loaded) {
                *q = loaded->next;
                break;
            }
        }
        // After the swap this holds the tables of the program as entered, not those read from the
        // file.
        freePCBTables(loaded);
        ZV_DELETE(loaded);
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
    // A missing variable gives NAN, which equals nothing, so a comparison with it fails too.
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
        // The text starts behind a two-byte count.
        return std::string(reinterpret_cast<const char*>(data + 2), countedLength(data));
    }
    // The elements of a numeric array ("MAT A") in storage order.
    std::vector<double> numbers(const char* arrayName)
    {
        std::vector<double> out;
        dictEntry* entry = variable(arrayName);
        if (!entry || !entry->isArray())
            return out;
        // Numbers lie 8 bytes apart: element 3 starts at byte 24.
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
            // The stride is the element's storage size, not its current length, so short strings
            // don't shift those behind them.
            const uint8_t* e = entry->dataPointer() + i * entry->elementStorageSize();
            out.emplace_back(reinterpret_cast<const char*>(e + 2), countedLength(e));
        }
        return out;
    }
};
