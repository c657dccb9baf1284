// The file front end: names and handles routed to local files, the screen
// side, debugger channels, the console and the printer device file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "core/basic.h"
#include "core/errors.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "support/testsupport.h"

namespace {

// What the services above the file layer were asked to do.
struct Calls {
    std::string written;
    std::string opened;
    // Starts at -1 because 0 is a real mode: the printer test expects 0, which then proves that
    // the open hook ran.
    int openedMode = -1;
    int closes = 0;
    int writeError = 0;
    ufcb* unit = nullptr;
    std::string clientCall;
};
// The hook lambdas capture nothing, so whatever they record has to live at namespace scope. SetUp
// replaces the whole record, otherwise text and counts from one test would leak into the next.
Calls calls;
// Handed out by the open hook as the printer's unit. The tests compare its address and never look
// at its contents.
ufcb printerUnit;

struct FrontEnd : ::testing::Test {
    TempDir dir;
    void SetUp() override
    {
        calls = Calls();
        // The layers above the files are not there unless a test puts them.
        qkNameHooks = QkNameHooks();
        std::string statement = "C:," + dir.path() + ",x,\\";
        ASSERT_EQ(applyDriveStatement(statement.c_str()), 0);
        // The bytes are recorded before the result is chosen, so a write told to fail through
        // calls.writeError still shows up in calls.written.
        qkNameHooks.writeTextRecords = [](ufcb* unit, const char* bytes, int count) {
            calls.unit = unit;
            calls.written.append(bytes, count);
            return calls.writeError;
        };
        // Filling the slot is part of the job: the front end passes the address of
        // printerDeviceUnit, and a printer counts as open while that pointer is set.
        qkNameHooks.openCommandOutputFile = [](const char* name, ufcb** slot, int mode) {
            calls.opened = name;
            calls.openedMode = mode;
            *slot = &printerUnit;
            return 0;
        };
        // Clearing the slot marks the printer as closed. Without it TearDown would find
        // printerDeviceUnit still set and close the device a second time.
        qkNameHooks.closeCommandOutputFile = [](ufcb** slot) {
            calls.closes++;
            *slot = nullptr;
            return 0;
        };
    }
    void TearDown() override
    {
        // This has to come before the hooks are reset, because closing the printer handle goes
        // through closeCommandOutputFile.
        if (printerDeviceUnit)
            qkClose(QK_PRINTER_HANDLE);
        qkNameHooks = QkNameHooks();
        freeDriveTable();
        freeDriveCurrentDirs();
    }
    // Expands a name by way of the drive table that SetUp filled. A failed expansion gives an
    // empty string, so the caller's next check fails instead of working with leftover buffer
    // contents. The text is copied into the returned string before the local buffers go away.
    static std::string expanded(const char* name)
    {
        char output[512], work[512];
        return expandFileName(name, output, work, sizeof output) == 0 ? output : "";
    }
};

TEST_F(FrontEnd, LocalFilesByExpandedName)
{
    std::string name = expanded("Report.Txt");
    int handle = qkOpen(name.c_str(), nullptr, OS_ACCESS_READ_WRITE, OFW_REPLACE);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    ASSERT_LE(handle, FILEOS_LAST_HANDLE);
    EXPECT_EQ(qkWrite(handle, "hello", 5), 5);
    EXPECT_EQ(qkLength(handle), 5);
    EXPECT_EQ(qkIsDiskFile(handle), 1);
    // The write left the position at 5, the end of the file, so without the rewind the read would
    // find nothing.
    EXPECT_EQ(qkRewind(handle), 0);
    // Eight zeroed bytes for a read of five: the rest supplies the terminator that the string
    // comparison needs.
    char buffer[8] = {};
    EXPECT_EQ(qkRead(handle, buffer, 5), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(qkSeek(handle, 1, 0), 1);
    int64_t time = 0;
    EXPECT_EQ(qkGetFileTime(handle, &time), 0);
    EXPECT_GT(time, 0);
    // The seek above left the position at 1, yet the length expected afterwards is 0: truncating
    // empties the file and does not cut it at the current position.
    EXPECT_EQ(qkTruncate(handle), 0);
    EXPECT_EQ(qkLength(handle), 0);
    EXPECT_EQ(qkClose(handle), 0);
    // The file is in the folder of C:, under the folded name.
    EXPECT_TRUE(fileExists(dir.file("report.txt")));
    EXPECT_EQ(qkIsDirectory(expanded("report.txt").c_str()), 0);
    EXPECT_EQ(qkIsDirectory("C:\\"), 1);
    EXPECT_EQ(qkIsPlainName(expanded("report.txt").c_str()), 1);

    EXPECT_EQ(qkMakeDirectory(expanded("sub").c_str()), 0);
    EXPECT_EQ(qkIsDirectory(expanded("sub").c_str()), 1);
    // The target lies in another folder, so this rename also moves the file. The delete that
    // follows empties the folder before it is removed.
    EXPECT_EQ(qkRename(expanded("report.txt").c_str(), expanded("sub\\r.txt").c_str(), 0), 0);
    EXPECT_TRUE(fileExists(dir.file("sub/r.txt")));
    EXPECT_EQ(qkDelete(expanded("sub\\r.txt").c_str()), 0);
    EXPECT_EQ(qkRemoveDirectory(expanded("sub").c_str()), 0);
    EXPECT_FALSE(fileExists(dir.file("sub")));

    // A name ending in a dot names the file without it.
    writeFile(dir.file("plain"), "x");
    handle = qkOpen(expanded("plain.").c_str(), nullptr, OS_ACCESS_READ, OFW_EXISTING);
    EXPECT_GE(handle, FILEOS_FIRST_HANDLE);
    qkClose(handle);
}

TEST_F(FrontEnd, NamesThatReachNoLocalFile)
{
    // Each row gives a name and the last error its open must leave. Channel 9999 is accepted in
    // the next test, so 10000 is the first number too high. The row of twenty nines is about 1e20,
    // beyond the 64-bit range of about 1.8e19, so a number that overflows must be refused and not
    // wrap round to a valid channel.
    struct { std::string name; int error; } cases[] = {
        { "c:\\none.dat", ERR_FILE_NOT_FOUND },
        { "q:\\x.dat", ERR_PATH_NOT_FOUND },       // an unmapped letter: path not found
        { "c:\\*.dat", ERR_WILDCARD_NAME },
        { "@:c:\\x", ERR_NOT_LOCAL_NAME },         // no screen side to ask
        { "OPEN:x", ERR_NOT_LOCAL_NAME },          // no screen side to show a dialog
        { "DEBUG:10000", ERR_NAME_TOO_LONG },
        { "DEBUG:99999999999999999999", ERR_NAME_TOO_LONG },
    };
    for (auto& c : cases) {
        EXPECT_EQ(qkOpen(c.name.c_str(), nullptr, OS_ACCESS_READ, OFW_EXISTING), -1) << c.name;
        EXPECT_EQ(fileOsGetError(), c.error) << c.name;
    }
    EXPECT_EQ(qkDelete("c:\\*.dat"), -1);
    EXPECT_EQ(fileOsGetError(), ERR_WILDCARD_NAME);
    // The member's type selects the const char* form of qkIsPlainName, which also exists for a
    // classified QkName. That routine answers a question, yet a name that cannot be local gives -1
    // and an error, so callers must not treat its result as a plain true or false.
    struct { int (*routine)(const char*); } byName[] = {
        { qkMakeDirectory }, { qkRemoveDirectory }, { qkIsPlainName },
    };
    for (auto& r : byName) {
        EXPECT_EQ(r.routine("@:x"), -1);
        EXPECT_EQ(fileOsGetError(), ERR_NOT_LOCAL_NAME);
    }
    // Both arguments are checked: a screen-side name is refused as the source here and as the
    // target below.
    EXPECT_EQ(qkRename("@:x", "c:\\y", 0), -1);
    EXPECT_EQ(fileOsGetError(), ERR_NOT_LOCAL_NAME);
    EXPECT_EQ(qkRename("c:\\y", "@:x", 0), -1);
    EXPECT_EQ(fileOsGetError(), ERR_NOT_LOCAL_NAME);
}

TEST_F(FrontEnd, DeviceNamesGiveTheirHandles)
{
    // A debugger channel's handle is 1000 plus its number: DEBUG:3 gives 1003 and DEBUG:9999 gives
    // 10999. An absent or non-numeric channel counts as 0. The prefixes match in either case, and
    // text after CON: is ignored.
    struct { const char* name; int handle; } cases[] = {
        { "DEBUG:3", 1003 }, { "DEBUG:", 1000 }, { "debug:x", 1000 }, { "DEBUG:9999", 10999 },
        { "con:", QK_CONSOLE_HANDLE }, { ":CON:", QK_CONSOLE_HANDLE }, { "CON:anything", QK_CONSOLE_HANDLE },
    };
    for (auto& c : cases)
        EXPECT_EQ(qkOpen(c.name, nullptr, OS_ACCESS_WRITE, OFW_USE), c.handle) << c.name;
    // The second argument receives the name that was really opened. For a device that is the name
    // as given; for a dialog it is the user's choice.
    char used[512];
    EXPECT_EQ(qkOpen("DEBUG:7", used, OS_ACCESS_WRITE, OFW_USE), 1007);
    EXPECT_STREQ(used, "DEBUG:7");
    // The ranges meet at 1000: 500 belongs to the screen side, while 1000 is already debugger
    // channel 0. The console handle lies outside the channels.
    EXPECT_TRUE(isRemoteHandle(500));
    EXPECT_FALSE(isRemoteHandle(1000));
    EXPECT_TRUE(isDebugChannelHandle(10999));
    EXPECT_FALSE(isDebugChannelHandle(QK_CONSOLE_HANDLE));
    EXPECT_EQ(debugChannelHandle(3), 1003);
}

// Screen-side files and debugger channels are no local disk files: every
// operation that needs one fails with 626. The console and printer handles
// are not held back: they reach the file layer, which never opened them.
TEST_F(FrontEnd, NonDiskHandlesRefuseDiskOperations)
{
    // Opened first so that the printer handle stands for a live device when the disk operations
    // refuse it. TearDown closes it.
    ASSERT_EQ(qkOpen("PRN:/10", nullptr, OS_ACCESS_WRITE, OFW_USE), QK_PRINTER_HANDLE);
    struct { int handle; int error; } cases[] = {
        {500, ERR_NOT_LOCAL_NAME}, {999, ERR_NOT_LOCAL_NAME}, {1000, ERR_NOT_LOCAL_NAME},
        {1003, ERR_NOT_LOCAL_NAME}, {10999, ERR_NOT_LOCAL_NAME},
        {QK_CONSOLE_HANDLE, ERR_BAD_HANDLE}, {QK_PRINTER_HANDLE, ERR_BAD_HANDLE},
    };
    for (auto& c : cases) {
        int handle = c.handle;
        char buffer[4];
        int64_t time;
        // Wrapping the calls as std::function<int64_t()> lets int and int64_t results share one
        // check against -1. The lambdas refer to handle, buffer and time of this round, so the
        // table must not outlive it.
        std::pair<const char*, std::function<int64_t()>> operations[] = {
            {"read", [&] { return qkRead(handle, buffer, 4); }},
            {"seek", [&] { return qkSeek(handle, 0, 0); }},
            {"length", [&] { return qkLength(handle); }},
            {"rewind", [&] { return qkRewind(handle); }},
            {"truncate", [&] { return qkTruncate(handle); }},
            {"file time", [&] { return qkGetFileTime(handle, &time); }},
            {"lock", [&] { return qkLockBytes(handle, 0, 1, 0, 1, 0); }},
            {"unlock", [&] { return qkUnlockBytes(handle, 0, 1); }},
        };
        for (auto& [what, operation] : operations) {
            // Reading from a screen-side handle belongs to the clientRead hook and is checked on
            // its own after the loop.
            if (std::string(what) == "read" && (handle == 500 || handle == 999))
                continue;
            // Neighbouring operations expect the same error, so a code left by the one before
            // would satisfy the check. Clearing it proves that this operation set it.
            setRuntimeError(0);
            EXPECT_EQ(operation(), -1) << handle << " " << what;
            EXPECT_EQ(fileOsGetError(), c.error) << handle << " " << what;
        }
        // Unlike the operations above, this question has a plain answer for such handles: 0, not
        // -1.
        EXPECT_EQ(qkIsDiskFile(handle), 0) << handle;
    }
    EXPECT_EQ(qkRead(500, nullptr, 4), -1);
    EXPECT_EQ(fileOsGetError(), ERR_NOT_LOCAL_NAME);
    // Closing succeeds although this test never opened channel 1003 or the console: there is
    // nothing behind these handles to release.
    EXPECT_EQ(qkClose(1003), 0);
    EXPECT_EQ(qkClose(QK_CONSOLE_HANDLE), 0);
}

TEST_F(FrontEnd, ConsoleAndPrinterTakeTextRecords)
{
    // The list of units outlives the test, so its head is saved here and put back once the console
    // part is done.
    ufcb* savedUnits = t.tufcb;
    t.tufcb = &consoleUfcb;
    int console = qkOpen("CON:", nullptr, OS_ACCESS_WRITE, OFW_USE);
    EXPECT_EQ(qkWrite(console, "line\n", 5), 5);
    EXPECT_EQ(calls.unit, &consoleUfcb);
    EXPECT_EQ(calls.written, "line\n");

    // A failed write counts nothing written and leaves the last error alone.
    calls.writeError = ERR_DISK_FULL;
    // A marker that differs from the hook's ERR_DISK_FULL: finding it unchanged after the write
    // shows that the hook's error was not passed on.
    setRuntimeError(ERR_FILE_NOT_FOUND);
    EXPECT_EQ(qkWrite(console, "x", 1), 0);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_NOT_FOUND);
    calls.writeError = 0;
    t.tufcb = savedUnits;

    // No printer device open: writing and closing fail with 9308.
    EXPECT_EQ(qkWrite(QK_PRINTER_HANDLE, "x", 1), -1);
    EXPECT_EQ(fileOsGetError(), ERR_NO_PRINTER_DEVICE);
    EXPECT_EQ(qkClose(QK_PRINTER_HANDLE), -1);
    EXPECT_EQ(fileOsGetError(), ERR_NO_PRINTER_DEVICE);

    ASSERT_EQ(qkOpen("PRN:/10", nullptr, OS_ACCESS_WRITE, OFW_USE), QK_PRINTER_HANDLE);
    EXPECT_EQ(calls.opened, "PRN:/10");
    EXPECT_EQ(calls.openedMode, 0);
    EXPECT_EQ(printerDeviceUnit, &printerUnit);
    EXPECT_EQ(qkWrite(QK_PRINTER_HANDLE, "page", 4), 4);
    EXPECT_EQ(calls.unit, &printerUnit);
    // A second printer device closes the first.
    ASSERT_EQ(qkOpen("WIN:/2", nullptr, OS_ACCESS_WRITE, OFW_USE), QK_PRINTER_HANDLE);
    EXPECT_EQ(calls.closes, 1);
    EXPECT_EQ(calls.opened, "WIN:/2");
    EXPECT_EQ(qkClose(QK_PRINTER_HANDLE), 0);
    EXPECT_EQ(calls.closes, 2);
    EXPECT_EQ(printerDeviceUnit, nullptr);
}

TEST_F(FrontEnd, ScreenSideNamesAndHandlesGoThroughItsCalls)
{
    // The handle returned has to lie in the screen-side range, since the later write, read and
    // close are routed by the number alone.
    qkNameHooks.clientOpen = [](const char* name, int, int) {
        calls.clientCall = std::string("open ") + name;
        return 501;
    };
    qkNameHooks.clientWrite = [](int handle, const void*, int64_t count) {
        calls.clientCall = "write " + std::to_string(handle);
        return count;
    };
    // The return type is written out because a bare -1 would make the lambda return int. The hook
    // sets the last error itself, and the test expects both the -1 and that error to reach the
    // caller unchanged.
    qkNameHooks.clientRead = [](int handle, void*, int64_t) -> int64_t {
        calls.clientCall = "read " + std::to_string(handle);
        setRuntimeError(ERR_FILE_NOT_FOUND);
        return -1;
    };
    qkNameHooks.clientClose = [](int handle) {
        calls.clientCall = "close " + std::to_string(handle);
        return 0;
    };
    qkNameHooks.clientDelete = [](const char* name) {
        calls.clientCall = std::string("delete ") + name;
        return 0;
    };
    // The name arrives at the hook whole, with its prefix and its case, so the screen side has to
    // take it apart itself.
    EXPECT_EQ(qkOpen("@:C:\\X", nullptr, OS_ACCESS_READ, OFW_EXISTING), 501);
    EXPECT_EQ(calls.clientCall, "open @:C:\\X");
    EXPECT_EQ(qkWrite(501, "ab", 2), 2);
    EXPECT_EQ(calls.clientCall, "write 501");
    char buffer[2];
    EXPECT_EQ(qkRead(501, buffer, 2), -1);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(calls.clientCall, "read 501");
    EXPECT_EQ(qkClose(501), 0);
    EXPECT_EQ(calls.clientCall, "close 501");
    EXPECT_EQ(qkDelete("@:x"), 0);
    EXPECT_EQ(calls.clientCall, "delete @:x");
}

TEST_F(FrontEnd, DialogNamesOpenTheChosenFile)
{
    writeFile(dir.file("chosen.dat"), "x");
    qkNameHooks.fileDialog = [](const char* name, const char* defaultPath, char* chosen, int) {
        calls.clientCall = std::string(name) + " " + defaultPath;
        strcpy(chosen, "C:\\CHOSEN.DAT");
        return 0;
    };
    char used[512];
    // The dialog is given the full name and a suggested path. For OPEN:Default.Dat the prefix is
    // dropped, the rest is placed in the folder of C: and folded to default.dat.
    int handle = qkOpen("OPEN:Default.Dat", used, OS_ACCESS_READ, OFW_EXISTING);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    qkClose(handle);
    EXPECT_STREQ(used, "C:\\CHOSEN.DAT");
    EXPECT_EQ(calls.clientCall, "OPEN:Default.Dat " + dir.path() + "/default.dat");

    // A non-zero result from the dialog becomes the last error as it stands, and the open fails
    // without using the chosen name, which this hook never fills in.
    qkNameHooks.fileDialog = [](const char*, const char*, char*, int) { return 4152; };
    EXPECT_EQ(qkOpen("SAVE:x", used, OS_ACCESS_WRITE, OFW_REPLACE), -1);
    EXPECT_EQ(fileOsGetError(), 4152);
}

// A name is classified once into its kind, drive and path; the routines
// that take the record answer as they do for the text.
TEST_F(FrontEnd, NamesAreClassifiedOnce)
{
    // Drives count from 0 for A, so C is 2 and Q is 16; -1 means no drive letter. Q keeps its
    // number although it is not mapped, and its error waits in the record. With its leading colon
    // ":CON:" has the path "CON:", while plain "con:" has none.
    struct {
        const char* name;
        QkNameKind kind;
        int drive;
        std::string osPath;  // empty: none, with error
        int error;
    } cases[] = {
        { "C:\\DATA\\X.DAT", QKNAME_LOCAL, 2, dir.path() + "/data/x.dat", 0 },
        { "C:\\PLAIN.", QKNAME_LOCAL, 2, dir.path() + "/plain", 0 },
        { "C:\\*.DAT", QKNAME_LOCAL, 2, "", ERR_WILDCARD_NAME },
        { "Q:\\X.DAT", QKNAME_LOCAL, 16, "", ERR_PATH_NOT_FOUND },
        { ":/tmp/x", QKNAME_SYSTEM, -1, "/tmp/x", 0 },
        { ":CON:", QKNAME_CONSOLE, -1, "CON:", 0 },
        { "con:", QKNAME_CONSOLE, -1, "", ERR_NOT_LOCAL_NAME },
        { "@:C:\\X", QKNAME_CLIENT, -1, "", ERR_NOT_LOCAL_NAME },
        { "debug:3", QKNAME_DEBUG, -1, "", ERR_NOT_LOCAL_NAME },
        { "PREVIEW:/2", QKNAME_PRINTER, -1, "", ERR_FILE_NOT_FOUND },
        { "SAVE:x", QKNAME_DIALOG, -1, "", ERR_NOT_LOCAL_NAME },
    };
    for (auto& c : cases) {
        QkName name;
        // A marker for the check below. Classifying succeeds even for names that cannot be used;
        // their error appears when a routine such as qkIsPlainName is given the record.
        setRuntimeError(ERR_DISK_FULL);
        ASSERT_EQ(qkNameClassify(c.name, &name), 0) << c.name;
        // Classifying leaves the caller's last error alone.
        EXPECT_EQ(fileOsGetError(), ERR_DISK_FULL) << c.name;
        EXPECT_EQ(name.kind, c.kind) << c.name;
        EXPECT_EQ(name.drive, c.drive) << c.name;
        EXPECT_STREQ(name.name, c.name);
        EXPECT_EQ(name.osPath, c.osPath) << c.name;
        if (c.error) {
            EXPECT_EQ(qkIsPlainName(name), -1) << c.name;
            EXPECT_EQ(fileOsGetError(), c.kind == QKNAME_CLIENT ? ERR_NOT_LOCAL_NAME : c.error) << c.name;
        }
    }
    // A name of exactly FILEOS_MAX_PATH characters is already too long. Here classifying itself
    // fails, unlike the rows above, whose errors are kept in the record.
    std::string tooLong(FILEOS_MAX_PATH, 'x');
    QkName name;
    EXPECT_EQ(qkNameClassify(tooLong.c_str(), &name), -1);
    EXPECT_EQ(fileOsGetError(), ERR_NAME_TOO_LONG);

    // The folder "sub" is never created in this test: expanding and classifying work on the text
    // and need no existing file.
    ASSERT_EQ(qkNameExpand("Sub\\Report.Txt", &name), 0);
    EXPECT_EQ(name.kind, QKNAME_LOCAL);
    EXPECT_EQ(std::string(name.name), expanded("sub\\report.txt"));
    EXPECT_EQ(name.osPath, dir.path() + "/sub/report.txt");
}

// The share layer looks up reservations by the name's path; a dialog's name
// has none and is looked up as given instead of stopping the process.
TEST_F(FrontEnd, DialogNamesOpenThroughTheShareLayer)
{
    writeFile(dir.file("chosen.dat"), "x");
    qkNameHooks.fileDialog = [](const char*, const char*, char* chosen, int) {
        strcpy(chosen, "C:\\CHOSEN.DAT");
        return 0;
    };
    char used[512];
    int handle = qkshareOpen("OPEN:Default.Dat", used, OS_ACCESS_READ, QKS_SHR_INPUT, OFW_EXISTING);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    EXPECT_STREQ(used, "C:\\CHOSEN.DAT");
    qkshareClose(handle);
}

// A file the share layer has to make is opened twice; the user chooses it
// once.
TEST_F(FrontEnd, DialogNamesAskOnceWhenTheFileIsMade)
{
    // Static so that the lambda can reach it without a capture. It keeps its value between runs in
    // one process, hence the separate reset to 0.
    static int asked;
    asked = 0;
    qkNameHooks.fileDialog = [](const char*, const char*, char* chosen, int) {
        asked++;
        strcpy(chosen, "C:\\MADE.DAT");
        return 0;
    };
    char used[512];
    int handle = qkshareOpen("SAVE:Default.Dat", used, OS_ACCESS_READ_WRITE, QKS_NOSHR, OFW_USE);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    qkshareClose(handle);
    // One question for two opens means that the second open used the chosen name and not the SAVE:
    // name again.
    EXPECT_EQ(asked, 1);
    EXPECT_STREQ(used, "C:\\MADE.DAT");
    EXPECT_TRUE(fileExists(dir.file("made.dat")));
}

// The screen side's paths of client names: drive letters through the drive
// table, other paths with "/" for "\\".
TEST_F(FrontEnd, ClientNamesBecomePathsOfThisMachine)
{
    // Case is folded only where a drive letter leads through the drive table: Sub\X.Dat becomes
    // sub/x.dat, but /tmp/A\b keeps its capital A.
    char path[512];
    ASSERT_EQ(clientOsPath("@::c:\\Sub\\X.Dat", path, sizeof path), 0);
    EXPECT_EQ(std::string(path), dir.path() + "/sub/x.dat");
    ASSERT_EQ(clientOsPath("@:sub\\x.dat", path, sizeof path), 0);
    EXPECT_STREQ(path, "sub/x.dat");
    ASSERT_EQ(clientOsPath("@::/tmp/A\\b", path, sizeof path), 0);
    EXPECT_STREQ(path, "/tmp/A/b");
    EXPECT_EQ(clientOsPath("@::q:\\x", path, sizeof path), -1);
    EXPECT_EQ(fileOsGetError(), ERR_PATH_NOT_FOUND);
    // Four bytes cannot hold the six characters of /tmp/x and the terminator. The call must fail
    // and not return a shortened path.
    EXPECT_EQ(clientOsPath("@::/tmp/x", path, 4), -1);
    EXPECT_EQ(fileOsGetError(), ERR_NAME_TOO_LONG);
}

TEST_F(FrontEnd, UniqueNumberedNames)
{
    std::string base = expanded("report");
    // Takes report.0 to report.98, which leaves 99 as the one number still free.
    for (int n = 0; n < 99; n++)
        writeFile(dir.file("report." + std::to_string(n)), "x");
    // The routine appends its suffix in place, so the buffer is larger than the 512 bytes an
    // expanded name can fill.
    char name[600];
    strcpy(name, base.c_str());
    EXPECT_EQ(uniqueNumberedName(name), 0);
    EXPECT_EQ(std::string(name), base + ".99");
    writeFile(dir.file("report.99"), "x");
    // The first call left ".99" on the name, so the base is copied again. With all hundred numbers
    // taken the error comes back as the result itself.
    strcpy(name, base.c_str());
    EXPECT_EQ(uniqueNumberedName(name), ERR_NO_UNIQUE_NAME);
}

}  // namespace
