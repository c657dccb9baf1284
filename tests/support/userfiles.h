// userfiles.h - tests that open file numbers through OPEN's own routine: a
// temporary folder as the current folder, the default drive mapped to it,
// and a console unit at the head of the unit list. Everything opened is
// closed again at the end.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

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
#include "support/testsupport.h"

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

struct UserFileTest : ::testing::Test {
    TempDir dir;
    std::string savedDir;
    ufcb* savedUnits = nullptr;
    fcb* savedFiles = nullptr;
    ufcb head;
    fcb console;

    void SetUp() override
    {
        char cwd[4096];
        savedDir = getcwd(cwd, sizeof cwd);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        savedUnits = t.tufcb;
        savedFiles = fcbList;
        console.kind = UFTYPE_WINDOW;
        strcpy(console.fileName, ":CON:");
        head.uffcb = &console;
        t.tufcb = &head;
        fcbList = &console;
        ASSERT_EQ(applyDefaultDrive(), 0);
    }
    void TearDown() override
    {
        while (head.ufnext)
            closeUserFile(head.ufnext, nullptr);
        while (console.next)
            removeFcb(console.next);
        freeDriveTable();
        freeDriveCurrentDirs();
        t.tufcb = savedUnits;
        fcbList = savedFiles;
        optionSet[22] = 0;
        EXPECT_EQ(chdir(savedDir.c_str()), 0);
    }

    static int open(int n, const std::string& text, std::vector<uint8_t> units)
    {
        return openNumber(n, text, std::move(units));
    }
};
