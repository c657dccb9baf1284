// OPEN and CLOSE of file numbers on a temporary folder: the option string,
// what a failed OPEN leaves behind, the kinds of file, headers, sharing of
// one file by two file numbers, and translate tables.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/physfile.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/config.h"
#include "interp/openfile.h"
#include "files/printchannel.h"
#include "support/privatecups.h"
#include "support/testsupport.h"
#include "support/userfiles.h"

namespace {

// Clause codes of an OPEN's unit list.
enum : uint8_t { EXTERNAL = 13, DISPLAY = 24, INTERNAL = 25, INPUT = 26, OUTPUT = 27, OUTIN = 28, SEQUENTIAL = 29,
                 RELATIVE = 30, KEYED = 31 };

int openDescriptors()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

struct OpenFiles : UserFileTest {
    static int close(int n, std::vector<uint8_t> options = {})
    {
        ufcb* unit = findUfcb(n);
        if (!unit)
            return ERR_FILE_NOT_OPEN;
        if (options.empty())
            return closeUserFile(unit, nullptr);
        options.push_back(0x40 | 47);
        return closeUserFile(unit, options.data());
    }
    int units() const
    {
        int n = 0;
        for (ufcb* u = userUnits->head.ufnext; u; u = u->ufnext)
            n++;
        return n;
    }
    int blocks() const
    {
        int n = 0;
        for (fcb* f = userUnits->console.next; f; f = f->next)
            n++;
        return n;
    }
};

TEST_F(OpenFiles, TheErrorTableLeavesNothingBehind)
{
    writeFile(dir.file("have.txt"), "a line\r\n");
    ASSERT_EQ(open(1, "NAME=int.dat, RECL=10, NEW", {INTERNAL, OUTPUT}), 0);
    ASSERT_EQ(close(1), 0);
    writeFile(dir.file("tr300"), std::string(300, 'x'));
    struct Case {
        std::string text;
        std::vector<uint8_t> units;
        int error;
        int fileNumber = 2;
    };
    const std::vector<Case> cases = {
        {"NAME=" + std::string(512, 'a'), {DISPLAY, INPUT}, 600},
        {"NAME=have.txt, KFNAME=k.idx", {DISPLAY, INPUT, SEQUENTIAL}, 607},
        {"NAME=int.dat", {INTERNAL, INPUT, KEYED}, 607},
        {"NAME=int.dat, KFNAME=int.dat", {INTERNAL, INPUT, KEYED}, 602},
        {"NAME=have.txt, TRANSLATE=missing.tab", {DISPLAY, INPUT}, 603},
        {"NAME=have.txt, TRANSLATE=tr300", {DISPLAY, INPUT}, 604},
        {"NAME=have.txt, BOGUS=1", {DISPLAY, INPUT}, 605},
        {"NAME=have.txt, RECL=10 X", {DISPLAY, INPUT}, 605},
        {"NAME=n.dat, NEW", {INTERNAL, OUTPUT}, 605},            // RECL= missing when creating
        {"NAME=int.dat, RECL=10", {INTERNAL, INPUT}, 605},       // RECL= given when opening
        {"NAME=n.dat, RECL=0, NEW", {INTERNAL, OUTPUT}, 605},
        {"NAME=n.dat, SIZE=10, NEW, RECL=5", {INTERNAL, OUTPUT}, 605},
        {"NAME=e.dat, SIZE=10, RECL=5", {EXTERNAL, OUTPUT}, 605},
        {"NAME=e.dat, NEW", {EXTERNAL, OUTPUT}, 605},           // RECL= required
        {"NAME=have.txt, FORMAT=SYNC", {DISPLAY, INPUT}, 605},
        {"NAME=have.txt, PARITY=X", {DISPLAY, INPUT}, 605},
        {"NAME=have.txt, DATABITS=6", {DISPLAY, INPUT}, 605},
        {"NAME=have.txt, EOL=CR", {DISPLAY, INPUT}, 605},
        {"NAME=have.txt, BUFSIZE=32001", {DISPLAY, INPUT}, 605},
        {"NAME=have.txt, FONT.NAME=Arial", {DISPLAY, INPUT}, 605},
        {"NAME=have.txt, PRINTER=X", {DISPLAY, OUTPUT}, 605},      // OPTION 47 off
        {"SROW=2T, SCOL=3", {DISPLAY}, 605},
        {"NAME=have.txt, SROW=2", {DISPLAY}, 605},
        {"CAPTION=" + std::string(201, 'c'), {DISPLAY}, 605},
        {"TAB=" + std::string(201, 't'), {DISPLAY}, 605},
        {"NAME=n.dat, RECL=10, NEW, KFNAME=n.idx, KPS=1, KLN=11", {INTERNAL, OUTPUT, KEYED}, 606},
        {"NAME=n.dat, RECL=10, NEW, KFNAME=n.idx, KPS=0, KLN=2", {INTERNAL, OUTPUT, KEYED}, 606},
        {"NAME=n.dat, RECL=10, NEW, KFNAME=n.idx, KPS=1, KLN=0", {INTERNAL, OUTPUT, KEYED}, 606},
        {"NAME=n.dat, RECL=200, NEW, KFNAME=n.idx, KPS=1/70, KLN=60/69", {INTERNAL, OUTPUT, KEYED}, 606},
        {"NAME=have.txt, NEW", {DISPLAY, INPUT}, 721},
        {"NAME=have.txt, PRINTER_TYPE=X", {INTERNAL, INPUT}, 721},
        {"NAME=have.txt, PRINTER_TYPE=X", {DISPLAY, OUTPUT}, 609},     // no such printer type
        {"NAME=have.txt, PRINTER_TYPE=PRN:/10", {DISPLAY, OUTPUT}, 9500},
        {"NAME=have.txt, SHR", {DISPLAY, OUTPUT}, 614},
        {"NAME=have.txt", {DISPLAY, OUTIN}, 615},
        {"TAB=x", {DISPLAY}, 616, 0},
        {"ROWS=3, SROW=2, EROW=4", {DISPLAY}, 630},
        {"SROW=2, PARENT=7", {DISPLAY}, 642},
        {"NAME=have.txt, FORMAT=ASYNC", {INTERNAL, INPUT}, 4122},
        {"OBJECT=have.txt", {INTERNAL, INPUT}, 4122},
        {"NAME=have.txt", {INTERNAL, INPUT}, 4122},
        {"NAME=int.dat, VERSION=3", {INTERNAL, INPUT}, 4125},
        {"NAME=missing.txt", {DISPLAY, INPUT}, 4152},
        {"NAME=int.dat, RECL=10, NEW", {INTERNAL, OUTPUT}, 4150},
    };
    int descriptors = openDescriptors();
    for (const Case& c : cases) {
        EXPECT_EQ(open(c.fileNumber, c.text, c.units), c.error) << c.text.substr(0, 70);
        EXPECT_EQ(units(), 0) << c.text.substr(0, 70);
        EXPECT_EQ(blocks(), 0) << c.text.substr(0, 70);
        EXPECT_EQ(openDescriptors(), descriptors) << c.text.substr(0, 70);
    }
    EXPECT_FALSE(fileExists(dir.file("n.dat")));
    EXPECT_FALSE(fileExists(dir.file("n.idx")));
}

TEST_F(OpenFiles, KeywordsAndTheirDefaults)
{
    writeFile(dir.file("d.txt"), "old\r\n");
    ASSERT_EQ(open(3, " NAME= d.txt ,", {DISPLAY, OUTPUT}), 0);
    ufcb* unit = findUfcb(3);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->uftype, UFTYPE_DISPLAY);
    EXPECT_EQ(unit->ufreclen, 132);
    EXPECT_EQ(unit->ufpageoflow, 60);
    EXPECT_EQ(unit->ufwait, 15);
    EXPECT_EQ(unit->ufretry, 5);
    EXPECT_EQ(unit->ufeol, 2);
    EXPECT_EQ(unit->ufautoclose, 1);
    EXPECT_EQ(unit->ufcopies, 1);
    EXPECT_EQ(unit->ufshare, 0);
    EXPECT_EQ(unit->ufrows, 66);
    EXPECT_EQ(unit->uffcb->filePos, 5);   // output goes on after what the file holds
    ASSERT_EQ(close(3), 0);

    ASSERT_EQ(open(3, "name=d.txt,recl=40,pageoflow=20,wait=3,retry=9,eol=lf,noclose,conv=X,copies=2,shr",
                   {DISPLAY, INPUT}), 0);
    unit = findUfcb(3);
    EXPECT_EQ(unit->ufreclen, 40);
    EXPECT_EQ(unit->ufpageoflow, 20);
    EXPECT_EQ(unit->ufwait, 3);
    EXPECT_EQ(unit->uffcb->lockWait, 3);
    EXPECT_EQ(unit->ufretry, 9);
    EXPECT_EQ(unit->ufeol, 1);
    EXPECT_EQ(unit->ufautoclose, 0);
    EXPECT_EQ(unit->ufconv, 'X');
    EXPECT_EQ(unit->ufcopies, 2);
    EXPECT_EQ(unit->ufshare, 3);   // SHR for INPUT
    ASSERT_EQ(close(3), 0);

    // SHR and SHRI for output; SIZE= then REPLACE stays REPLACE.
    ASSERT_EQ(open(4, "NAME=i.dat, RECL=8, SIZE=10, REPLACE, SHRI", {INTERNAL, OUTPUT}), 0);
    EXPECT_EQ(findUfcb(4)->ufshare, 2);
    ASSERT_EQ(close(4), 0);
    ASSERT_EQ(open(4, "NAME=i.dat, SHRU", {INTERNAL, OUTIN, RELATIVE}), 0);
    EXPECT_EQ(findUfcb(4)->ufshare, 4);
    EXPECT_EQ(findUfcb(4)->uflocking, 1);
    ASSERT_EQ(close(4), 0);
    // SIZE= alone creates as NEW.
    ASSERT_EQ(open(5, "NAME=s.dat, RECL=8, SIZE=10", {INTERNAL, OUTPUT}), 0);
    ASSERT_EQ(close(5), 0);
    EXPECT_EQ(open(5, "NAME=s.dat, RECL=8, SIZE=10", {INTERNAL, OUTPUT}), ERR_FILE_EXISTS);
}

TEST_F(OpenFiles, KindsAndTheirHeaderBytes)
{
    // Internal, created: the header as the data-file format has it.
    ASSERT_EQ(open(1, "NAME=a.dat, RECL=20, NEW", {INTERNAL, OUTPUT}), 0);
    EXPECT_EQ(findUfcb(1)->ufrecbytes, 21);
    ASSERT_EQ(close(1), 0);
    std::string bytes = readFile(dir.file("a.dat"));
    ASSERT_EQ(bytes.size(), 21u);
    EXPECT_EQ(bytes[8], 4);
    EXPECT_EQ(static_cast<uint8_t>(bytes[9]) | static_cast<uint8_t>(bytes[10]) << 8, 20);
    EXPECT_EQ(static_cast<uint8_t>(bytes[11]) | static_cast<uint8_t>(bytes[12]) << 8, 21);

    // A writer's close counts the records the file holds, whatever the header says.
    ASSERT_EQ(open(1, "NAME=a.dat", {INTERNAL, OUTIN, RELATIVE}), 0);
    writeFile(dir.file("a.dat"), bytes + std::string(1, ' ') + std::string(20, 'x') + std::string(1, ' ') +
                                     std::string(20, 'y'));
    ASSERT_EQ(close(1), 0);
    bytes = readFile(dir.file("a.dat"));
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 2);

    // Internal with key parts: the key file is a B-tree file of 256-byte header.
    ASSERT_EQ(open(2, "NAME=k.dat, RECL=30, NEW, KFNAME=k.idx, KPS=1/11, KLN=4/2", {INTERNAL, OUTPUT, KEYED}), 0);
    ufcb* keyed = findUfcb(2);
    ASSERT_NE(keyed->ufkbfcb, nullptr);
    EXPECT_EQ(keyed->ufkbfcb->keyPartCount, 2);
    EXPECT_EQ(keyed->ufkbfcb->keyPartsLength, 6);
    EXPECT_EQ(keyed->uffcb->firstIndexUser, keyed);
    ASSERT_EQ(close(2), 0);
    std::string key = readFile(dir.file("k.idx"));
    ASSERT_GE(key.size(), 256u);
    EXPECT_EQ(key[8], 7);
    EXPECT_EQ(key[13], 2);

    // External: RECL= records, no header.
    writeFile(dir.file("e.dat"), std::string(30, 'e'));
    ASSERT_EQ(open(3, "NAME=e.dat, RECL=10", {EXTERNAL, INPUT, RELATIVE}), 0);
    EXPECT_EQ(findUfcb(3)->uffcb->recordCount, 3);
    ASSERT_EQ(close(3), 0);

    // Linked: the key parts start after the links.
    EXPECT_EQ(open(4, "NAME=l.dat, RECL=20, NEW, LINKED, KPS=5, KLN=2", {INTERNAL, OUTPUT}), ERR_BAD_KEY_PARTS);
    ASSERT_EQ(open(4, "NAME=l.dat, RECL=20, NEW, LINKED, KPS=9, KLN=2", {INTERNAL, OUTPUT}), 0);
    EXPECT_EQ(findUfcb(4)->uflinked, 1);
    ASSERT_EQ(close(4), 0);
    EXPECT_EQ(readFile(dir.file("l.dat"))[14] & HEADER_CHAIN, HEADER_CHAIN);
}

TEST_F(OpenFiles, AVersionTwoKeyFileRefusesAKeyItCannotHold)
{
    defaultBtreeVersion = 2;
    EXPECT_EQ(open(1, "NAME=v.dat, RECL=200, NEW, KFNAME=v.idx, KPS=1/61, KLN=60/65", {INTERNAL, OUTPUT, KEYED}),
              ERR_BAD_KEY_PARTS);
    EXPECT_FALSE(fileExists(dir.file("v.dat")));
    EXPECT_FALSE(fileExists(dir.file("v.idx")));
    EXPECT_EQ(units(), 0);
    defaultBtreeVersion = 1;
}

// Programs reopen their keyed files with the key parts and without RECL=:
// the parts are checked against the record length the data file has, and a
// key file of the other kind than ISAM or BTREE asks for is 4122.
TEST_F(OpenFiles, AKeyedFileReopensWithItsKeyPartsAndNoRecordLength)
{
    ASSERT_EQ(open(1, "NAME=kr.dat, RECL=10, NEW, KFNAME=kr.key, KPS=1, KLN=4", {INTERNAL, OUTPUT, KEYED}), 0);
    ASSERT_EQ(close(1), 0);
    ASSERT_EQ(open(2, "NAME=ki.dat, RECL=10, NEW, KFNAME=ki.key, KPS=1, KLN=4, ISAM", {INTERNAL, OUTPUT, KEYED}), 0);
    ASSERT_EQ(close(2), 0);
    struct Case {
        const char* text;
        std::vector<uint8_t> units;
        int error;
    };
    const std::vector<Case> cases = {
        {"NAME=kr.dat,KFNAME=kr.key,KPS=1,KLN=4", {INTERNAL, INPUT, KEYED}, 0},
        {"NAME=kr.dat,KFNAME=kr.key,KPS=1,KLN=4", {INTERNAL, OUTIN, KEYED}, 0},
        {"NAME=kr.dat,KFNAME=kr.key,KPS=1,KLN=4,BTREE", {INTERNAL, INPUT, KEYED}, 0},
        {"NAME=ki.dat,KFNAME=ki.key,KPS=1,KLN=4,ISAM", {INTERNAL, INPUT, KEYED}, 0},
        {"NAME=kr.dat,KFNAME=kr.key,KPS=8,KLN=4", {INTERNAL, INPUT, KEYED}, ERR_BAD_KEY_PARTS},
        {"NAME=kr.dat,KFNAME=kr.key,KPS=1,KLN=4,ISAM", {INTERNAL, INPUT, KEYED}, ERR_NOT_DATA_FILE},
        {"NAME=ki.dat,KFNAME=ki.key,KPS=1,KLN=4,BTREE", {INTERNAL, INPUT, KEYED}, ERR_NOT_DATA_FILE},
        {"NAME=none.dat,KFNAME=kr.key,KPS=1,KLN=4", {INTERNAL, INPUT, KEYED}, ERR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open(3, c.text, c.units), c.error) << c.text;
        if (c.error == 0) {
            EXPECT_EQ(findUfcb(3)->ufreclen, 10) << c.text;
            EXPECT_EQ(close(3), 0) << c.text;
        }
        EXPECT_EQ(units(), 0) << c.text;
        EXPECT_EQ(blocks(), 0) << c.text;
    }
}

// OPTION 22 of the configuration makes every new B-tree key file a version-2
// one; without it they are version 1.
TEST_F(OpenFiles, OptionTwentyTwoMakesNewKeyFilesVersionTwo)
{
    auto versionOf = [&](const char* name) { return static_cast<int>(readFile(dir.file(name)).at(256 + 252)); };
    ASSERT_EQ(open(1, "NAME=o.dat, RECL=10, REPLACE, KFNAME=o1.key, KPS=1, KLN=4", {INTERNAL, OUTPUT, KEYED}), 0);
    ASSERT_EQ(close(1), 0);
    EXPECT_EQ(versionOf("o1.key"), 1);
    writeFile(dir.file("option.sys"), "OPTION 22\n");
    ASSERT_EQ(processConfigStatements(dir.file("option.sys").c_str()), 0);
    EXPECT_EQ(configOptionState(22), 1);
    ASSERT_EQ(open(1, "NAME=o.dat, RECL=10, REPLACE, KFNAME=o2.key, KPS=1, KLN=4", {INTERNAL, OUTPUT, KEYED}), 0);
    ASSERT_EQ(close(1), 0);
    EXPECT_EQ(versionOf("o2.key"), 2);
    // A key a version-2 entry cannot hold is refused before anything is made.
    EXPECT_EQ(open(1, "NAME=v.dat, RECL=200, NEW, KFNAME=v.key, KPS=1/61, KLN=60/65", {INTERNAL, OUTPUT, KEYED}),
              ERR_BAD_KEY_PARTS);
    EXPECT_FALSE(fileExists(dir.file("v.key")));
}

// A key file whose header names a key part beyond the data file's record is
// refused at OPEN, as other inconsistent headers are: the key builder would
// read past every record written.
TEST_F(OpenFiles, AKeyPartBeyondTheRecordInAKeyFileIsRefused)
{
    for (const char* kind : {"BTREE", "ISAM"}) {
        SCOPED_TRACE(kind);
        std::string create = std::string("NAME=bad.dat, RECL=10, REPLACE, KFNAME=bad.key, KPS=3, KLN=4, ") + kind;
        ASSERT_EQ(open(1, create, {INTERNAL, OUTPUT, KEYED}), 0);
        ASSERT_EQ(close(1), 0);
        std::string key = readFile(dir.file("bad.key"));
        ASSERT_EQ(key[15], 3);
        for (int position : {8, 0x7F}) {
            key[15] = static_cast<char>(position);   // one byte: the first part's position
            writeFile(dir.file("bad.key"), key);
            EXPECT_EQ(open(2, "NAME=bad.dat, KFNAME=bad.key", {INTERNAL, OUTIN, KEYED}), ERR_NOT_DATA_FILE);
            EXPECT_EQ(units(), 0);
            EXPECT_EQ(blocks(), 0);
        }
        key[15] = 7;   // the part ends on the record's last byte
        writeFile(dir.file("bad.key"), key);
        ASSERT_EQ(open(2, "NAME=bad.dat, KFNAME=bad.key", {INTERNAL, OUTIN, KEYED}), 0);
        EXPECT_EQ(close(2), 0);
    }
}

TEST_F(OpenFiles, TwoFileNumbersOnOneFile)
{
    ASSERT_EQ(open(1, "NAME=t.dat, RECL=10, NEW", {INTERNAL, OUTPUT}), 0);
    ASSERT_EQ(close(1), 0);
    ASSERT_EQ(open(1, "NAME=t.dat, SHR", {INTERNAL, INPUT}), 0);
    ASSERT_EQ(open(2, "NAME=t.dat, SHR", {INTERNAL, INPUT}), 0);
    fcb* file = findUfcb(1)->uffcb;
    EXPECT_EQ(findUfcb(2)->uffcb, file);
    EXPECT_EQ(file->useCount, 2);
    EXPECT_EQ(open(3, "NAME=t.dat, SHR", {INTERNAL, OUTPUT}), ERR_OPEN_INPUT_ONLY);

    // FREE and DROP while another file number uses the file: 4148, and the
    // file number stays open as it was, so the program can retry.
    ufcb* first = findUfcb(1);
    EXPECT_EQ(close(1, {CLOSE_OPTION_FREE}), ERR_FILE_IN_USE);
    EXPECT_EQ(close(1, {CLOSE_OPTION_DROP}), ERR_FILE_IN_USE);
    EXPECT_EQ(findUfcb(1), first);
    EXPECT_EQ(first->uffcb, file);
    EXPECT_EQ(file->handle > 0, true);
    EXPECT_EQ(file->useCount, 2);

    ASSERT_EQ(close(2), 0);
    EXPECT_EQ(file->useCount, 1);
    ASSERT_EQ(close(1), 0);
    ASSERT_EQ(open(1, "NAME=t.dat", {INTERNAL, INPUT}), 0);
    ASSERT_EQ(open(2, "NAME=t.dat", {INTERNAL, INPUT}), ERR_FILE_IN_USE);
    ASSERT_EQ(close(1, {CLOSE_OPTION_FREE}), 0);
    EXPECT_FALSE(fileExists(dir.file("t.dat")));
    EXPECT_EQ(blocks(), 0);
}

TEST_F(OpenFiles, DropEmptiesAndReleaseGivesUpTheReservation)
{
    ASSERT_EQ(open(1, "NAME=r.dat, RECL=4, NEW", {INTERNAL, OUTPUT}), 0);
    ASSERT_EQ(close(1), 0);
    writeFile(dir.file("r.dat"), readFile(dir.file("r.dat")) + " abcd efgh");
    ASSERT_EQ(open(1, "NAME=r.dat, RESERVE", {INTERNAL, OUTIN, RELATIVE}), 0);
    ASSERT_EQ(close(1, {CLOSE_OPTION_DROP, CLOSE_OPTION_RELEASE}), 0);
    std::string dropped = readFile(dir.file("r.dat"));
    EXPECT_EQ(dropped.size(), 15u);   // the header stays, counting no records
    EXPECT_EQ(dropped[0], 0);
    // A shared file number may not DROP.
    writeFile(dir.file("s.txt"), "x\r\n");
    ASSERT_EQ(open(2, "NAME=s.txt, SHR", {DISPLAY, INPUT}), 0);
    EXPECT_EQ(close(2, {CLOSE_OPTION_DROP}), ERR_FILE_IN_USE);
    EXPECT_NE(findUfcb(2), nullptr);
    ASSERT_EQ(close(2), 0);
    EXPECT_EQ(close(0), 0);   // the console is never closed
}

TEST_F(OpenFiles, TranslateTables)
{
    std::string identity;
    for (int i = 0; i < 256; i++)
        identity += static_cast<char>(255 - i);
    writeFile(dir.file("t256"), identity);
    writeFile(dir.file("t300"), identity + std::string(44, 'z'));
    writeFile(dir.file("t100"), std::string(100, 'a'));
    writeFile(dir.file("t512"), identity + identity);
    struct Case {
        const char* name;
        int mode;
        int error;
    };
    for (const Case& c : {Case{"t256", OPEN_INPUT, 0}, Case{"t300", OPEN_INPUT, 604}, Case{"t300", OPEN_OUTPUT, 0},
                          Case{"t100", OPEN_OUTPUT, 604}, Case{"t512", OPEN_OUTIN, 0}, Case{"none", OPEN_INPUT, 603}}) {
        uint8_t* table = nullptr;
        int length = 0;
        EXPECT_EQ(loadTranslateTable(c.name, &table, &length, c.mode), c.error) << c.name;
        if (c.error == 0) {
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table[0], 255);
            if (c.mode != OPEN_INPUT) {
                EXPECT_EQ(table[256 + 255], 0) << c.name;   // the inverse of the input half
            }
        }
        ZV_FREE(table);
    }
    writeFile(dir.file("d.txt"), "x\r\n");
    ASSERT_EQ(open(1, "NAME=d.txt, TRANSLATE=t256", {DISPLAY, INPUT}), 0);
    EXPECT_NE(findUfcb(1)->uftranslate, nullptr);
    EXPECT_EQ(findUfcb(1)->uftranslateLength, 256);
}

} // namespace

TEST_F(OpenFiles, KeyFilesOfDifferentKindsOnOneDataFile)
{
    ASSERT_EQ(open(1, "NAME=k.dat, RECL=10, NEW, KFNAME=k1.idx, KPS=1, KLN=4, BTREE", {INTERNAL, OUTPUT, KEYED}), 0);
    ASSERT_EQ(open(2, "NAME=k.dat, RECL=10, KFNAME=k2.idx, KPS=5, KLN=4, NEW, ISAM", {INTERNAL, OUTPUT, KEYED}),
              ERR_KEY_KINDS_DIFFER);
    EXPECT_EQ(findUfcb(2), nullptr);
    EXPECT_EQ(findUfcb(1)->uffcb->useCount, 1);
}

// File number 202 opens a key file alone: made with the request's key parts
// in the kind its type names, read again with the parts from its header, the
// other kind refused; each close leaves no block and no descriptor behind.
TEST_F(OpenFiles, FileNumber202OpensAKeyFileAlone)
{
    int descriptors = openDescriptors();
    const int32_t positions[6] = {3, 1}, lengths[6] = {2, 2}, flags[6] = {0, 0};
    for (int kind : {int(UFTYPE_INTERNAL), int(FCB_KIND_BTREE)}) {
        SCOPED_TRACE(kind);
        int other = kind == UFTYPE_INTERNAL ? int(FCB_KIND_BTREE) : int(UFTYPE_INTERNAL);
        OpenFileRequest request{};
        snprintf(request.keyName, sizeof request.keyName, "alone.idx");
        request.keyPositions = positions;
        request.keyLengths = lengths;
        request.keyFlags = flags;
        request.mode = OPEN_OUTPUT;
        request.type = static_cast<int16_t>(kind);
        request.access = ACCESS_SEQUENTIAL;
        request.createMode = 2;
        ASSERT_EQ(openUserFile(&request, nullptr, 202), 0);
        ufcb* unit = findUfcb(202);
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(unit->ufkbfcb, nullptr);
        EXPECT_EQ(unit->uffcb, unit->ufkbfcb) << "the key file is the file number's data file";
        EXPECT_EQ(unit->ufkbfcb->kind, kind);
        EXPECT_EQ(unit->ufkbfcb->useCount, 1);
        EXPECT_EQ(unit->ufreclen, kind == UFTYPE_INTERNAL ? 8 : 256);
        EXPECT_EQ(close(202), 0);
        EXPECT_EQ(blocks(), 0);

        request.keyPositions = nullptr;
        request.mode = OPEN_INPUT;
        request.createMode = 0;
        ASSERT_EQ(openUserFile(&request, nullptr, 202), 0);
        fcb* key = findUfcb(202)->ufkbfcb;
        ASSERT_EQ(key->keyPartCount, 2);
        EXPECT_EQ(key->keyParts[0].position, 3);
        EXPECT_EQ(key->keyParts[1].length, 2);
        EXPECT_EQ(close(202), 0);
        request.type = static_cast<int16_t>(other);
        EXPECT_EQ(openUserFile(&request, nullptr, 202), ERR_NOT_DATA_FILE);
        EXPECT_EQ(findUfcb(202), nullptr);
        EXPECT_EQ(blocks(), 0);
        EXPECT_EQ(units(), 0);
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(OpenFiles, AKeyedWriterWhoseOpenFailsLeavesTheDataFilesChain)
{
    ASSERT_EQ(open(1, "NAME=c.dat, RECL=10, NEW, KFNAME=c1.idx, KPS=1, KLN=4, SHR", {INTERNAL, OUTIN, KEYED}), 0);
    ASSERT_EQ(open(4, "NAME=c.dat, RECL=10, KFNAME=c2.idx, KPS=5, KLN=4, NEW, SHR", {INTERNAL, OUTPUT, KEYED}), 0);
    ASSERT_EQ(close(4), 0);
    ASSERT_EQ(open(5, "NAME=d.dat, RECL=10, NEW", {INTERNAL, OUTPUT}), 0);
    ASSERT_EQ(close(5), 0);
    // A writer on another data file keeps the second key file open for
    // writing, so the OPEN below makes no new block: its first allocation
    // in the file layer is the shared output buffer, after it has joined
    // the chain.
    ASSERT_EQ(open(5, "NAME=d.dat, KFNAME=c2.idx, SHR", {INTERNAL, OUTIN, KEYED}), 0);
    ufcb* first = findUfcb(1);
    fcb* data = first->uffcb;
    ASSERT_EQ(data->firstIndexUser, first);
    ASSERT_EQ(first->ufnextindex, nullptr);

    zvFailAllocationsFrom("files/ufcb.cpp");
    int error = open(6, "NAME=c.dat, KFNAME=c2.idx, SHR", {INTERNAL, OUTIN, KEYED});
    zvFailAllocationsFrom(nullptr);
    EXPECT_EQ(error, ERR_OUT_OF_MEMORY);
    EXPECT_EQ(findUfcb(6), nullptr);
    EXPECT_EQ(data->firstIndexUser, first);
    EXPECT_EQ(first->ufnextindex, nullptr);
    // The chain still works: a second writer joins it and leaves it at its close.
    ASSERT_EQ(open(6, "NAME=c.dat, KFNAME=c2.idx, SHR", {INTERNAL, OUTIN, KEYED}), 0);
    EXPECT_EQ(first->ufnextindex, findUfcb(6));
    ASSERT_EQ(close(6), 0);
    EXPECT_EQ(first->ufnextindex, nullptr);
}

TEST_F(OpenFiles, KeyedWritersOnOneDataFileShareOneOutputBuffer)
{
    ASSERT_EQ(open(1, "NAME=s.dat, RECL=10, NEW, KFNAME=s1.idx, KPS=1, KLN=4", {INTERNAL, OUTIN, KEYED}), 0);
    EXPECT_EQ(findUfcb(1)->ufoutbuf, nullptr);
    ASSERT_EQ(open(2, "NAME=s.dat, RECL=10, KFNAME=s2.idx, KPS=5, KLN=4, NEW", {INTERNAL, OUTIN, KEYED}), 0);
    uint8_t* shared = findUfcb(2)->ufoutbuf;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(findUfcb(1)->ufoutbuf, shared);
    // A longer record on another data file moves every user to the grown buffer.
    ASSERT_EQ(open(3, "NAME=l.dat, RECL=300, NEW, KFNAME=l1.idx, KPS=1, KLN=4", {INTERNAL, OUTIN, KEYED}), 0);
    ASSERT_EQ(open(4, "NAME=l.dat, RECL=300, KFNAME=l2.idx, KPS=5, KLN=4, NEW", {INTERNAL, OUTIN, KEYED}), 0);
    uint8_t* grown = findUfcb(4)->ufoutbuf;
    ASSERT_NE(grown, nullptr);
    for (int n = 1; n <= 4; n++)
        EXPECT_EQ(findUfcb(n)->ufoutbuf, grown) << n;
    // The writers go on writing through their own record buffers.
    ufcb* second = findUfcb(2);
    memcpy(second->uflinebuf + 2, "ABCDEFGHIJ", 10);
    ASSERT_EQ(fileio(second, FILEIO_WRITE_KEYED), 0);
    ASSERT_EQ(close(4), 0);
    ASSERT_EQ(close(3), 0);
    EXPECT_EQ(findUfcb(1)->ufoutbuf, grown);
    ASSERT_EQ(close(2), 0);
    ASSERT_EQ(close(1), 0);
}

TEST_F(OpenFiles, DisplayOutputGoesOnAfterTheFileEnd)
{
    writeFile(dir.file("d.txt"), std::string("one\r\n\x1A\x1A", 7));
    ASSERT_EQ(open(1, "NAME=d.txt, USE", {DISPLAY, OUTPUT}), 0);
    EXPECT_EQ(findUfcb(1)->ufcurrent, 5);
    EXPECT_EQ(findUfcb(1)->uffcb->filePos, 5);
    ASSERT_EQ(close(1), 0);
}

TEST_F(OpenFiles, AFailedOpenNamesItsFileForFileDollar)
{
    setLastErrorFileName("");
    ASSERT_EQ(open(1, "NAME=in.dat, RECL=10, NEW", {INTERNAL, OUTPUT}), 0);
    EXPECT_EQ(open(2, "NAME=in.dat, RECL=10, REPLACE", {INTERNAL, OUTPUT}), ERR_FILE_IN_USE);
    EXPECT_NE(std::string(lastErrorFileName()).find("in.dat"), std::string::npos);
    EXPECT_NE(std::string(lastLockedFileName()).find("in.dat"), std::string::npos);
    // The key file's name when the key file is the one that fails.
    ASSERT_EQ(close(1), 0);
    EXPECT_EQ(open(3, "NAME=in.dat, KFNAME=nokey.idx", {INTERNAL, INPUT, KEYED}), ERR_FILE_NOT_FOUND);
    EXPECT_NE(std::string(lastErrorFileName()).find("nokey.idx"), std::string::npos);
}

TEST_F(OpenFiles, PrinterOutputIsSpooledAndCopiedToThePrintDirectory)
{
    // The spool command takes the spool file over and leaves it in place.
    spoolCommand = ZV_STRDUP("true");
    ASSERT_EQ(mkdir(dir.file("pd").c_str(), 0700), 0);
    // C: is the test's folder.
    printDirectory = ZV_STRDUP("c:\\pd");
    // No program is named: the copy is called "no_pgm".
    std::string savedName = t.curpcb ? t.curpcb->progname : "";
    if (t.curpcb)
        t.curpcb->progname[0] = 0;
    struct Case {
        std::vector<uint8_t> closeOptions;
        const char* line;
        bool spoolKept;
    };
    const Case cases[] = {
        {{}, "HELLO", true}, {{CLOSE_OPTION_DROP}, "GONE", false}, {{CLOSE_OPTION_FREE}, "GONE", false}, {{}, "", false}};
    for (const Case& c : cases) {
        ASSERT_EQ(open(7, "NAME=PRN:/10", {DISPLAY, OUTPUT}), 0);
        ufcb* unit = findUfcb(7);
        char spool[FCB_NAME_SIZE];
        ASSERT_TRUE(spoolFileName(unit, spool, sizeof spool));
        EXPECT_TRUE(fileExists(spool));
        int length = static_cast<int>(strlen(c.line));
        memcpy(unit->uflinebuf + 2, c.line, static_cast<size_t>(length));
        unit->uflinebuf[0] = static_cast<uint8_t>(length);
        unit->uflinebuf[1] = 0;
        // The close ends the pending line in the spool file.
        EXPECT_EQ(close(7, c.closeOptions), 0) << c.line;
        EXPECT_EQ(fileExists(spool), c.spoolKept) << c.line;
        if (c.spoolKept) {
            EXPECT_EQ(readFile(spool), "HELLO\r\n");
            EXPECT_EQ(readFile(dir.file("pd/no_pgm.7")), "HELLO\r\n");
        }
    }
    if (t.curpcb)
        snprintf(t.curpcb->progname, PROGNAME_SIZE, "%s", savedName.c_str());
    ZV_FREE(printDirectory);
    printDirectory = nullptr;
    ZV_FREE(spoolCommand);
    spoolCommand = nullptr;
}

// A printer device with nothing after its ":" opens the default printer,
// as "/10" does.
TEST_F(OpenFiles, ABarePrinterDeviceOpensTheDefaultPrinter)
{
    spoolCommand = ZV_STRDUP("true");
    // Each opens as the name with "/10" does: PRN: through the spool
    // command, WIN: on the default destination (none here: 2198).
    const char* const names[][2] = {
        {"NAME=PRN:", "NAME=PRN:/10"}, {"NAME=prn: ", "NAME=PRN:/10"}, {"NAME=WIN:", "NAME=WIN:/10"}};
    for (const auto& [bare, withDefault] : names) {
        int expected = open(7, withDefault, {DISPLAY, OUTPUT});
        EXPECT_NE(expected, ERR_PRINTER_NAME_INCOMPLETE);
        if (expected == 0) {
            EXPECT_EQ(close(7, {CLOSE_OPTION_DROP}), 0);
        }
        EXPECT_EQ(open(7, bare, {DISPLAY, OUTPUT}), expected) << bare;
        if (expected == 0) {
            EXPECT_EQ(close(7, {CLOSE_OPTION_DROP}), 0) << bare;
        }
    }
    ZV_FREE(spoolCommand);
    spoolCommand = nullptr;
}

// Output that cannot leave keeps its spool file, and the log names it: a
// spool command removed after the OPEN, and a queue that went away.
TEST_F(OpenFiles, PrinterOutputThatCannotLeaveKeepsItsSpoolFile)
{
    PrivateCups cups;
    JobListener printer;
    ASSERT_TRUE(cups.addQueue("gone", printer, "x"));
    cups.useInThisProcess();
    auto printLine = [](ufcb* unit) {
        memcpy(unit->uflinebuf + 2, "HELLO", 5);
        unit->uflinebuf[0] = 5;
        unit->uflinebuf[1] = 0;
    };
    for (bool spooling : {true, false}) {
        if (spooling)
            spoolCommand = ZV_STRDUP("true");
        ASSERT_EQ(open(7, spooling ? "NAME=PRN:/10" : "NAME=PRN:/gone", {DISPLAY, OUTPUT}), 0);
        ufcb* unit = findUfcb(7);
        char spool[FCB_NAME_SIZE];
        ASSERT_TRUE(spoolFileName(unit, spool, sizeof spool));
        printLine(unit);
        if (spooling) {
            ZV_FREE(spoolCommand);
            spoolCommand = nullptr;
        } else {
            ASSERT_EQ(runProcess({"/usr/sbin/lpadmin", "-h", cups.server(), "-x", "gone"}, dir.path()).exitCode, 0);
        }
        CaptureStderr log;
        int error = close(7);
        EXPECT_EQ(error, spooling ? ERR_SPOOL_COMMAND : ERR_OS_OTHER);
        EXPECT_TRUE(fileExists(spool)) << spooling;
        EXPECT_EQ(readFile(spool), "HELLO\r\n");
        std::string base = spool;
        base = base.substr(base.rfind('/') + 1);
        std::string logged = log.text();
        EXPECT_NE(logged.find(spooling ? "The spool command was removed" : "Printing on PRN:/gone @x failed"),
                  std::string::npos)
            << logged;
        EXPECT_NE(logged.find(base), std::string::npos) << logged;
        EXPECT_EQ(findUfcb(7), nullptr);
        unlink(spool);
    }
}

TEST_F(OpenFiles, TheConsoleTakesTheConfiguredDefaultFirst)
{
    // The checks of the joined string answer before the terminal is touched.
    struct Case {
        const char* fallback;
        const char* given;
        int error;
    };
    const Case cases[] = {
        {"TAB=x", "", ERR_TAB_ON_CONSOLE},
        {"CAPTION=c", "TAB=x", ERR_TAB_ON_CONSOLE},
        {"CAPTION=c", "BOGUS", ERR_OPEN_STRING},
        {"BOGUS", "CAPTION=c", ERR_OPEN_STRING},
        {"   ", "TAB=x", ERR_TAB_ON_CONSOLE},
        {"PROJECT=p", "", ERR_OPEN_STRING},
    };
    for (const Case& c : cases) {
        openDefaultText = ZV_STRDUP(c.fallback);
        EXPECT_EQ(openUserFile(c.given, nullptr, 0), c.error) << c.fallback << " | " << c.given;
        ZV_FREE(openDefaultText);
        openDefaultText = nullptr;
    }
    EXPECT_EQ(units(), 0);
}
