// userunits.h - file numbers opened through OPEN's own routine, as a
// program's OPEN opens them: a console unit at the head of the unit list and
// the default drive mapped to the current folder. Everything opened is
// closed again when the units go.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "compiler/pcb.h"
#include "core/config.h"
#include "files/drives.h"
#include "files/fileio.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/openfile.h"

// OPEN #n: text, with the unit list's clause codes (the last marked).
inline int openNumber(int n, const std::string& text, std::vector<uint8_t> units)
{
    std::vector<uint8_t> counted(2 + text.size());
    counted[0] = static_cast<uint8_t>(text.size());
    counted[1] = static_cast<uint8_t>(text.size() >> 8);
    memcpy(counted.data() + 2, text.data(), text.size());
    units.back() |= 0x40;
    return openUserFile(counted.data(), units.data(), n);
}

struct UserUnits {
    ufcb* savedUnits = nullptr;
    fcb* savedFiles = nullptr;
    ufcb head;
    fcb console;
    int driveError = 0;   // what mapping the default drive answered

    UserUnits()
    {
        savedUnits = t.tufcb;
        savedFiles = fcbList;
        console.kind = UFTYPE_WINDOW;
        strcpy(console.fileName, ":CON:");
        head.uffcb = &console;
        t.tufcb = &head;
        fcbList = &console;
        driveError = applyDefaultDrive();
    }
    ~UserUnits()
    {
        while (head.ufnext)
            closeUserFile(head.ufnext, nullptr);
        while (console.next)
            removeFcb(console.next);
        freeDriveTable();
        freeDriveCurrentDirs();
        t.tufcb = savedUnits;
        fcbList = savedFiles;
    }
};
