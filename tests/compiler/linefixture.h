// linefixture.h - entering numbered lines into a test program and reading
// back their object code and listing.
#pragma once

#include <string>

#include "command/command.h"
#include "compiler/statement.h"
#include "core/config.h"
#include "fixture.h"

// Test programs are typed in line by line and their stored form read back: enter hands the text to
// enterSourceLine, lineEntry finds the line by number in the current program, and code and list
// work from that entry. Tests may change styleSettings freely, because TearDown puts the defaults
// back.
class LineFixture : public CompilerFixture {
protected:
    void TearDown() override
    {
        styleSettings = StyleSettings();
        CompilerFixture::TearDown();
    }

    int enter(const std::string& line)
    {
        int index = -1;
        return enterSourceLine(line.c_str(), &index);
    }

    linetbl* lineEntry(int32_t number)
    {
        linetbl* entry;
        return findLine(t.curpcb, number, &entry) >= 0 ? entry : nullptr;
    }

    // The line's object code without its end bytes.
    Bytes code(int32_t number)
    {
        linetbl* entry = lineEntry(number);
        if (!entry)
            return {};
        int n = entry->code[-1];
        // The length byte in front of the code counts trailing 0x40 bytes too, so they are
        // stripped from the back.
        while (n > 0 && entry->code[n - 1] == 0x40)
            n--;
        return Bytes(entry->code, entry->code + n);
    }

    std::string list(int32_t number, int32_t offset = 0, int32_t low = 0, int32_t high = 0, bool indent = false)
    {
        linetbl* entry = lineEntry(number);
        if (!entry)
            return "(none)";
        char out[LISTING_SIZE];
        int n = listLine(entry->source + 1, out, sizeof(out), offset, indent, low, high, false, false);
        if (n < 0)
            return "(error " + std::to_string(-n) + ")";
        // listLine counts one byte more than the text ending in CR LF.
        return std::string(out, n - 1);
    }
};
