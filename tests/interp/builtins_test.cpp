// The built-in functions that reach the file system, the screen side and the
// name translation: file numbers set up by hand, names of real folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cups/cups.h>
#include <string>
#include <variant>
#include <vector>

#include "callfixture.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/printerlist.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "interp/numfunc.h"
#include "interp/run.h"
#include "interp/strfunc.h"
#include "link/fieldsconfig.h"
#include "link/statusline.h"
#include "support/privatecups.h"
#include "support/testsupport.h"

namespace {

// Built-in functions that reach the file system, the unit list and the
// screen side; the units and the input state are put back afterwards.
class Builtins : public FunctionCallFixture {
protected:
    Builtins() { workBytes = 40000; }
    void SetUp() override
    {
        FunctionCallFixture::SetUp();
        savedUnits = t.tufcb;
        savedState = programinputstate;
        // As at start-up without a DRIVE statement: C: is the current folder.
        ASSERT_EQ(applyDefaultDrive(), 0);
    }
    void TearDown() override
    {
        freeDriveTable();
        freeDriveCurrentDirs();
        FunctionCallFixture::TearDown();
        t.tufcb = savedUnits;
        programinputstate = savedState;
        optionSet[25] = optionSet[30] = 0;
    }

    ufcb* savedUnits = nullptr;
    inputstate savedState{};
};

// File numbers of every kind the file functions tell apart, over a real
// data file of 10 records of 80 bytes.
struct FileNumbers : Builtins {
    void SetUp() override
    {
        Builtins::SetUp();
        path = dir.file("cust.dat");
        writeFile(path, std::string(800, 'x'));
        handle = fileOsOpen(path.c_str(), OS_ACCESS_READ, OFW_EXISTING);
        ASSERT_GE(handle, FILEOS_FIRST_HANDLE);

        data.recordLength = 80;
        data.handle = static_cast<int16_t>(handle);
        // The name the file was opened by: an operating-system name of the language.
        name = ":" + path;
        snprintf(data.fileName, sizeof data.fileName, "%s", name.c_str());
        external.ufnbr = 7;
        external.uftype = UFTYPE_EXTERNAL;
        external.ufreclen = 80;
        external.uffcb = &data;

        internalData.version = 3;
        internalData.recordLength = 40;
        internal.ufnbr = 8;
        internal.uftype = UFTYPE_INTERNAL;
        internal.ufmode = OPEN_INPUT;
        internal.uffcb = &internalData;

        keys.keyPartCount = 2;
        keys.keyParts = keyTable;
        keys.keyParts[0] = KeyPart{1, 5, 0};
        keys.keyParts[1] = KeyPart{10, 3, 0};
        keys.keyPartsLength = 8;
        keyed.ufnbr = 9;
        keyed.uftype = UFTYPE_INTERNAL;
        keyed.ufaccess = ACCESS_KEYED;
        keyed.uffcb = &internalData;
        keyed.ufkbfcb = &keys;
        keyed.ufcurrent = 17;
        keyed.ufkrec = 42;
        keyed.ufstatus = 21;

        linked.ufnbr = 10;
        linked.uftype = UFTYPE_INTERNAL;
        linked.uflinked = 1;
        linked.uffcb = &keys;   // a linked file's key parts are in its data file

        external.ufnext = &internal;
        internal.ufnext = &keyed;
        keyed.ufnext = &linked;
        t.tufcb = &external;
    }
    void TearDown() override
    {
        fileOsClose(handle);
        external.ufnext = internal.ufnext = keyed.ufnext = nullptr;
        external.uffcb = internal.uffcb = keyed.uffcb = linked.uffcb = nullptr;
        keyed.ufkbfcb = nullptr;
        keys.keyParts = nullptr;
        Builtins::TearDown();
    }

    TempDir dir;
    std::string path;
    std::string name;
    int handle = -1;
    fcb data, internalData, keys;
    KeyPart keyTable[3] = {{}, {}, {KEY_PART_END, 0, 0}};
    ufcb external, internal, keyed, linked;
};

TEST_F(FileNumbers, ReadTheFileSystemsValues)
{
    struct { int code; std::vector<Value> args; Value expected; } cases[] = {
        { NF_FILE, { 9.0 }, 21.0 }, { NF_REC, { 9.0 }, 17.0 }, { NF_KREC, { 9.0 }, 42.0 },
        { NF_KLN, { 9.0 }, 8.0 }, { NF_KLN, { 9.0, 1.0 }, 5.0 }, { NF_KLN, { 9.0, 2.0 }, 3.0 },
        { NF_KLN, { 9.0, 3.0 }, -1.0 }, { NF_KLN, { 9.0, -1.0 }, -1.0 },
        { NF_KPS, { 9.0 }, 1.0 }, { NF_KPS, { 9.0, 0.0 }, 1.0 }, { NF_KPS, { 9.0, 2.0 }, 10.0 },
        { NF_KLN, { 10.0, 2.0 }, 3.0 }, { NF_KPS, { 10.0, 2.0 }, 10.0 },   // linked: the data file's parts
        { NF_KLN, { 7.0 }, -1.0 }, { NF_KPS, { 8.0 }, -1.0 }, { NF_KREC, { 7.0 }, -1.0 },
        { NF_LREC, { 7.0 }, 10.0 },
        { NF_VERSION, { 8.0 }, 3.0 }, { NF_VERSION, { 8.0, 5.0 }, E(721) },   // not open for output
        { NF_VERSION, { 9.0 }, E(721) }, { NF_VERSION, { 7.0 }, E(721) },     // keyed; not internal
        { NF_RLN, { 8.0, 20.0 }, E(721) },                                    // only external files
        { NF_RLN, { 7.0, 81.0 }, E(721) }, { NF_RLN, { 7.0, -1.0 }, E(721) },
    };
    for (auto& c : cases)
        EXPECT_EQ(num(c.code, c.args), c.expected) << "code " << c.code;
}

TEST_F(FileNumbers, LrecFollowsTheFileAndRln)
{
    writeFile(path, std::string(1200, 'x'));   // grown behind the unit's back
    EXPECT_EQ(num(NF_LREC, { 7.0 }), Value(15.0));
    EXPECT_EQ(num(NF_RLN, { 7.0, 40.0 }), Value(40.0));
    EXPECT_EQ(num(NF_RLN, { 7.0 }), Value(40.0));
    EXPECT_EQ(num(NF_LREC, { 7.0 }), Value(1200.0));   // its own length: the size itself
    EXPECT_EQ(num(NF_RLN, { 7.0, 80.0 }), Value(80.0));   // back up to the file's length
}

TEST_F(FileNumbers, VersionChangesOnlyForOutput)
{
    internal.ufmode = OPEN_OUTIN;
    EXPECT_EQ(num(NF_VERSION, { 8.0, 0.0 }), Value(0.0));
    EXPECT_EQ(num(NF_VERSION, { 8.0, 12.0 }), Value(12.0));
    EXPECT_EQ(internalData.version, 12);
}

TEST_F(FileNumbers, FreeSpaceOfTheFilesDrive)
{
    Value free = num(NF_FREESP, { 7.0 });
    ASSERT_TRUE(std::holds_alternative<double>(free));
    EXPECT_GT(std::get<double>(free), 0.0);
    EXPECT_EQ(num(NF_FREESP, { 8.0 }), Value(-1.0));   // no name to ask about
}

TEST_F(FileNumbers, FileNames)
{
    setLastErrorFileName("c:\\last.dat");
    EXPECT_EQ(str(SF_FILE, { 7.0 }), S(name));
    EXPECT_EQ(str(SF_FILE, { 11.0 }), S(""));
    EXPECT_EQ(str(SF_FILE, { 200.0 }), S(""));
    EXPECT_EQ(str(SF_FILE, { 0.0 }), S(""));
    optionSet[25] = 1;
    EXPECT_EQ(str(SF_FILE, { 0.0 }), S("CON:"));
    EXPECT_EQ(str(SF_FILE), S("c:\\last.dat"));
    setLastErrorFileName("");
}

TEST_F(Builtins, Exists)
{
    TempDir dir;
    writeFile(dir.file("a.txt"), "x");
    struct { std::string name; double expected; } cases[] = {
        { ":" + dir.path(), 1 }, { "d:\\", 1 }, { "d:\\a.txt", 2 }, { "D:\\A.TXT  ", 2 }, { ":" + dir.file("a.txt"), 2 },
        { "d:\\none", 0 }, { "q:\\a.txt", 0 }, { "PRN:/10", 0 }, { "@:" + dir.file("a.txt"), 2 },
        { "@:" + dir.path(), 1 }, { "@:" + dir.file("none"), 0 },
        { std::string(512, 'a'), 0 },
    };
    std::string folder = dir.path();
    ASSERT_EQ(defineDrive(3, folder.data()), 0);
    for (auto& c : cases)
        EXPECT_EQ(num(NF_EXISTS, { S(c.name) }), Value(c.expected)) << c.name;
}

TEST_F(Builtins, OperatingSystemNamesAndBack)
{
    TempDir dir;
    char cwd[FILEOS_MAX_PATH];
    ASSERT_EQ(getCurrentWorkingDirectory(cwd, sizeof cwd), 0);
    struct { int code; std::string name; Value expected; } cases[] = {
        { SF_OS_FILENAME, ":" + dir.path() + "/sub/../b.dat", S(dir.file("b.dat")) },
        { SF_OS_FILENAME, ":" + dir.file("b.dat"), S(dir.file("b.dat")) },
        { SF_OS_FILENAME, "b.dat", S(std::string(cwd) + "b.dat") },
        { SF_OS_FILENAME, "@:" + dir.file("c"), S(dir.file("c")) },
        { SF_OS_FILENAME, "PRN:/10", E(4152) },
        { SF_OS_FILENAME, "DEBUG:250", E(626) },
        { SF_OS_FILENAME, std::string(512, 'a'), E(4129) },
        { SF_ZV_FILENAME, dir.file("b.dat"), S(":" + dir.file("b.dat")) },
    };
    for (auto& c : cases)
        EXPECT_EQ(str(c.code, { S(c.name) }), c.expected) << c.name;

    // A drive letter mapped to the folder: names go to it and come back.
    std::string folder = dir.path();
    ASSERT_EQ(defineDrive(3, folder.data()), 0);
    EXPECT_EQ(str(SF_ZV_FILENAME, { S(dir.file("sub/x.dat")) }), S("D:\\sub\\x.dat"));
    EXPECT_EQ(str(SF_OS_FILENAME, { S("d:\\sub\\x.dat") }), S(dir.file("sub/x.dat")));
    undefineDrive(3);
}

TEST_F(Builtins, MenuCurfldAndCurtab)
{
    EXPECT_EQ(num(NF_MENU, { 3.0 }), Value(3.0));
    EXPECT_EQ(num(NF_MENU), Value(3.0));
    EXPECT_EQ(str(SF_MENU), S(""));   // no item has data
    EXPECT_EQ(num(NF_MENU, { 0.0 }), Value(0.0));
    EXPECT_EQ(num(NF_MENU), Value(0.0));

    inputstate& s = programinputstate;
    s.curfld = 4;
    s.curfldRequest = 0;
    EXPECT_EQ(num(NF_CURFLD, { 2.0, S("R"), 7.0 }), Value(4.0));
    EXPECT_EQ(s.curfldRequest, CURFLD_FIELD | CURFLD_ATTRIBUTE | CURFLD_EXTRA);
    EXPECT_EQ(s.curfldIndex, 1);
    EXPECT_EQ(s.curfldExtra, 7);
    EXPECT_TRUE(s.curfldAttribute.flags & 0x800);
    EXPECT_EQ(num(NF_CURFLD, { S("R") }), Value(4.0));   // the current field again
    EXPECT_EQ(s.curfldIndex, 3);
    EXPECT_EQ(s.curfldRequest, CURFLD_FIELD | CURFLD_ATTRIBUTE);
    EXPECT_EQ(num(NF_CURFLD, { 1.0, 9.0 }), Value(4.0));
    EXPECT_EQ(s.curfldRequest, CURFLD_FIELD | CURFLD_EXTRA);
    EXPECT_EQ(num(NF_CURFLD, { -5.0 }), Value(4.0));
    EXPECT_EQ(s.curfldIndex, 0);
    EXPECT_EQ(num(NF_CURFLD, { S("R"), 1.0 }), E(9302));   // the field number comes first

    EXPECT_EQ(num(NF_CURTAB, { 3.0 }), Value(0.0));   // not an open window
}

TEST_F(Builtins, MessageBox)
{
    EXPECT_EQ(num(NF_MSGBOX, { S("text"), S("caption"), S("XY") }), E(810));
    EXPECT_EQ(num(NF_MSGBOX, { S("text"), S("caption"), S("yn"), S("BAD") }), E(811));
    EXPECT_EQ(num(NF_MSGBOX, { 1.0 }), E(9302));
    // Without a screen the box cannot wait for a button: its text goes to
    // standard error and no button is answered.
    CaptureStderr captured;
    EXPECT_EQ(num(NF_MSGBOX, { S("no screen here") }), Value(0.0));
    EXPECT_NE(captured.text().find("no screen here"), std::string::npos);
}

TEST_F(Builtins, DllAndMsgTravelToTheScreenSide)
{
    // The screen side finds no library of that name (331), types nothing
    // while no window of the runtime has the keyboard (413) and knows no
    // other verb (412).
    EXPECT_EQ(num(NF_DLL, { S("library"), S("function"), 2.0 }), E(331));
    EXPECT_EQ(num(NF_MSG, { S("kb"), S("abc") }), E(413));
    EXPECT_EQ(num(NF_MSG, { S("say"), S("abc") }), E(412));
    EXPECT_EQ(num(NF_MSG), Value(0.0));
}

TEST_F(Builtins, MsgAnswersEmptyAndHelpWithoutAHelpFileIsNotFound)
{
    EXPECT_EQ(str(SF_MSG, { S(std::string(40, 'm')) }), S(""));
    EXPECT_STREQ(statusLineSettings().texts[1], std::string(30, 'm').c_str());
    // No help file is named or lies in the working folder.
    EXPECT_EQ(str(SF_HELP, { S("topic"), 2.0 }), E(4152));
    EXPECT_EQ(str(SF_HELP, { S("topic") }), E(4152));
}

TEST_F(Builtins, LoginName)
{
    EXPECT_EQ(str(SF_LOGIN_NAME, { S(std::string(64, 'n')) }), E(4));
    EXPECT_EQ(str(SF_LOGIN_NAME, { S("clerk") }), S("clerk"));
    EXPECT_EQ(str(SF_LOGIN_NAME), S("clerk"));
}

// A string array of one element, its block on the heap so it can grow, and
// a print scheduler of the test's own whose queues PRINTER_LIST lists.
struct PrinterList : Builtins {
    void SetUp() override
    {
        Builtins::SetUp();
        names.setArray(true);
        names.setString(true);
        names.setDimCount(1);
        names.currentDims[0] = 1;
        names.currentLength = names.declaredLength = 14;
        names.data = ZV_CALLOC(1, 16);
        ASSERT_FALSE(cups.server().empty());
        cups.useInThisProcess();
    }
    void TearDown() override
    {
        names.freeData();
        Builtins::TearDown();
    }
    std::string element(int i)
    {
        const uint8_t* e = static_cast<uint8_t*>(names.data) + i * 16;
        return std::string(countedBytes(e), countedLength(e));
    }
    void addQueues()
    {
        ASSERT_TRUE(cups.addQueue("alpha", listener, "srv\\q1"));
        ASSERT_TRUE(cups.addQueue("beta", listener, "b"));
        ASSERT_TRUE(cups.addQueue("rep", listener, "room 1234"));   // exactly the element's length
    }

    PrivateCups cups;
    JobListener listener;
    dictEntry names{};
};

TEST_F(PrinterList, FillsTheArrayOnEitherSide)
{
    addQueues();
    for (int programSide = 0; programSide < 2; programSide++) {
        optionSet[30] = static_cast<uint8_t>(programSide);
        names.currentDims[0] = 1;
        EXPECT_EQ(call(true, NF_PRINTER_LIST, {}, &names), Value(3.0)) << programSide;
        ASSERT_EQ(names.currentDims[0], 3);
        EXPECT_EQ(element(0), "alpha @srv\\q1");
        EXPECT_EQ(element(1), "beta @b");
        EXPECT_EQ(element(2), "rep @room 1234");
    }
}

TEST_F(PrinterList, TheDefaultPrinterLeads)
{
    addQueues();
    ASSERT_TRUE(cups.addQueue("beta", listener, "b", true));
    optionSet[30] = 1;
    EXPECT_EQ(call(true, NF_PRINTER_LIST, {}, &names), Value(3.0));
    EXPECT_EQ(element(0), "beta @b");
    EXPECT_EQ(element(1), "alpha @srv\\q1");
    EXPECT_EQ(element(2), "rep @room 1234");
}

TEST_F(PrinterList, NamesTooLongAndNoPrinters)
{
    // No queue, and no scheduler at all: no printers.
    EXPECT_EQ(call(true, NF_PRINTER_LIST, {}, &names), Value(0.0));
    setenv("CUPS_SERVER", (cups.server() + ".missing").c_str(), 1);
    cupsSetServer(nullptr);
    EXPECT_EQ(call(true, NF_PRINTER_LIST, {}, &names), Value(0.0));
    cups.useInThisProcess();
    ASSERT_TRUE(cups.addQueue("a-printer-name", listener, "x"));   // 16 characters with " @x"
    EXPECT_EQ(call(true, NF_PRINTER_LIST, {}, &names), E(4));
    dictEntry number{};
    number.setNumericLiteral(1);
    EXPECT_EQ(call(true, NF_PRINTER_LIST, {}, &number), E(304));
}

}  // namespace
