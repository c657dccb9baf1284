// displayfile.h - a display file unit writing into a file of a temporary
// folder, and the line buffer PRINT composes into (an int16 print position,
// then the record's bytes). Fixtures take it as a second base.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/platform/platform.h"
#include "files/fileos.h"
#include "files/ufcb.h"
#include "support/testsupport.h"

class DisplayFile {
public:
    ~DisplayFile() { close(); }

    // Opens the file afresh with records of reclen bytes and the line ending
    // mode (0 none, 1 LF, other CR LF); the print position is 1.
    void open(int reclen, int eolMode = 2)
    {
        close();
        path = dir.file("out.txt");
        int handle = fileOsOpen(path.c_str(), OS_ACCESS_READ_WRITE, OFW_REPLACE);
        ASSERT_GE(handle, 0);
        file.handle = static_cast<int16_t>(handle);
        unit.uffcb = &file;
        unit.uftype = UFTYPE_DISPLAY;
        unit.ufreclen = static_cast<int16_t>(reclen);
        unit.ufeol = static_cast<uint8_t>(eolMode);
        line.assign(reclen + 2, ' ');
        unit.uflinebuf = line.data();
        setPosition(1);
    }
    void close()
    {
        if (unit.uffcb)
            fileOsClose(file.handle);
        unit.uffcb = nullptr;
        unit.uflinebuf = nullptr;
    }
    void setPosition(int position)
    {
        setCountedLength(line.data(), position);
    }
    int position() const { return countedLength(line.data()); }
    std::string written() const { return readFile(path); }

    TempDir dir;
    std::string path;
    fcb file;
    ufcb unit;
    std::vector<uint8_t> line;
};
