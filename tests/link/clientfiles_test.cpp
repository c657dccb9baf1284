// Files named "@:" and the other requests the screen side answers from its
// own machine: through the file front end to the screen side's handlers and
// back, with every error in the reply and no handle the screen side did not
// open ever reaching a file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/daynumber.h"
#include "core/errors.h"
#include "core/common.h"
#include "core/zvalloc.h"
#include "core/zvshell.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkuser.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/ufcb.h"
#include "link/actionnumbers.h"
#include "link/clientfiles.h"
#include "link/remote.h"
#include "link/serialrecords.h"
#include "support/testsupport.h"

namespace {

struct ClientFiles : ::testing::Test {
    TempDir dir;
    void SetUp() override { ASSERT_EQ(setClientCurrentDir(dir.path().c_str()), 0); }
    void TearDown() override
    {
        closeClientFiles();
        freeClientCurrentDir();
    }
};

TEST_F(ClientFiles, WrittenReadListedAndDeleted)
{
    int handle = qkOpen("@:\\notes.txt", nullptr, OS_ACCESS_READ_WRITE, OFW_REPLACE);
    ASSERT_GE(handle, QK_FIRST_REMOTE_HANDLE + FILEOS_FIRST_HANDLE);
    ASSERT_LE(handle, QK_LAST_REMOTE_HANDLE);
    EXPECT_EQ(qkWrite(handle, "hello, client", 13), 13);
    EXPECT_EQ(qkWrite(handle, "", 0), 0);
    EXPECT_EQ(qkClose(handle), 0);
    EXPECT_EQ(readFile(dir.file("notes.txt")), "hello, client");

    handle = qkOpen("@:notes.txt", nullptr, OS_ACCESS_READ, OFW_EXISTING);
    ASSERT_GE(handle, QK_FIRST_REMOTE_HANDLE);
    char buffer[64] = {};
    EXPECT_EQ(qkRead(handle, buffer, 0), 0);
    EXPECT_EQ(qkRead(handle, buffer, 5), 5);
    EXPECT_EQ(qkRead(handle, buffer + 5, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "hello, client");
    EXPECT_EQ(qkRead(handle, buffer, sizeof buffer), 0);
    EXPECT_EQ(qkClose(handle), 0);

    writeFile(dir.file("other.txt"), "12345");
    fileOsDirEntry* entries = nullptr;
    int count = 0;
    ASSERT_EQ(qkListDirectory("@:*.txt", 1, &entries, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(entries[0].name, "notes.txt");
    EXPECT_EQ(entries[0].size, 13);
    EXPECT_STREQ(entries[1].name, "other.txt");
    EXPECT_EQ(entries[1].size, 5);
    ZV_FREE(entries);
    EXPECT_EQ(qkListDirectory("@:*.none", 1, &entries, &count), -1);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(entries, nullptr);

    EXPECT_EQ(qkIsDirectory("@:notes.txt"), 0);
    EXPECT_EQ(qkIsDirectory("@:"), 1);
    double freeBytes = -1;
    EXPECT_EQ(qkFreeSpace("@:", &freeBytes), 0);
    EXPECT_GT(freeBytes, 0);

    EXPECT_EQ(qkDelete("@:notes.txt"), 0);
    EXPECT_FALSE(fileExists(dir.file("notes.txt")));
    EXPECT_EQ(qkDelete("@:notes.txt"), -1);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_NOT_FOUND);
}

// Through the share layer, as OPEN takes them: REPLACE empties a file that
// is there, a NEW of one that is there fails.
TEST_F(ClientFiles, CreateModesReachTheScreenSide)
{
    writeFile(dir.file("old.txt"), "a longer text than the new one");
    int handle = qkshareOpen("@:old.txt", nullptr, OS_ACCESS_READ_WRITE, QKS_NOSHR, OFW_REPLACE);
    ASSERT_GE(handle, QK_FIRST_REMOTE_HANDLE);
    EXPECT_EQ(qkWrite(handle, "new", 3), 3);
    EXPECT_EQ(qkshareClose(handle), 0);
    EXPECT_EQ(readFile(dir.file("old.txt")), "new");
    EXPECT_EQ(qkshareOpen("@:old.txt", nullptr, OS_ACCESS_READ_WRITE, QKS_NOSHR, OFW_NEW), -1);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_EXISTS);
}

TEST_F(ClientFiles, FailuresComeBackAsTheScreenSidesErrors)
{
    EXPECT_EQ(qkOpen("@:missing.txt", nullptr, OS_ACCESS_READ, OFW_EXISTING), -1);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_NOT_FOUND);
    // An open without a name.
    EXPECT_EQ(remoteClientOpen("", OS_ACCESS_READ, OFW_EXISTING), -1);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_NOT_FOUND);
    // A file that may be made must be open for writing.
    EXPECT_EQ(qkOpen("@:made.txt", nullptr, OS_ACCESS_READ, OFW_REPLACE), -1);
    EXPECT_EQ(fileOsGetError(), ERR_BAD_CREATE_MODE);
    EXPECT_FALSE(fileExists(dir.file("made.txt")));
    EXPECT_EQ(qkIsDirectory("@::q:\\x"), -1);
    EXPECT_EQ(fileOsGetError(), ERR_PATH_NOT_FOUND);
    double freeBytes = 0;
    EXPECT_EQ(qkFreeSpace("@::/no/such/folder", &freeBytes), -1);
    EXPECT_NE(fileOsGetError(), 0);

    char path[512];
    ASSERT_EQ(remoteClientPath("@:x.dat", path, sizeof path), 0);
    EXPECT_EQ(std::string(path), dir.file("x.dat"));
    EXPECT_EQ(remoteClientPath("@:x.dat", path, 5), -1);
    EXPECT_EQ(fileOsGetError(), ERR_NAME_TOO_LONG);
}

// The file layer is shared by both sides in this process: a handle the
// screen side did not open for the program side reaches no file.
TEST_F(ClientFiles, HandlesTheScreenSideDidNotOpenAreRefused)
{
    writeFile(dir.file("own.dat"), "program side's own");
    int own = fileOsOpen(dir.file("own.dat").c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
    ASSERT_GE(own, FILEOS_FIRST_HANDLE);
    char buffer[8];
    const int handles[] = {own + QK_FIRST_REMOTE_HANDLE, QK_FIRST_REMOTE_HANDLE, QK_LAST_REMOTE_HANDLE};
    for (int handle : handles) {
        EXPECT_EQ(qkRead(handle, buffer, sizeof buffer), -1) << handle;
        EXPECT_EQ(fileOsGetError(), ERR_BAD_HANDLE) << handle;
        EXPECT_EQ(qkWrite(handle, "x", 1), -1) << handle;
        EXPECT_EQ(qkClose(handle), -1) << handle;
        EXPECT_EQ(fileOsGetError(), ERR_BAD_HANDLE) << handle;
    }
    EXPECT_EQ(fileOsClose(own), 0);
    EXPECT_EQ(readFile(dir.file("own.dat")), "program side's own");

    int handle = qkOpen("@:own.dat", nullptr, OS_ACCESS_READ, OFW_EXISTING);
    ASSERT_GE(handle, QK_FIRST_REMOTE_HANDLE);
    EXPECT_EQ(qkClose(handle), 0);
    EXPECT_EQ(qkClose(handle), -1);
    EXPECT_EQ(fileOsGetError(), ERR_BAD_HANDLE);
}

TEST_F(ClientFiles, AReadThatCannotBeAllocatedAnswers9000)
{
    writeFile(dir.file("data.txt"), "abc");
    int handle = qkOpen("@:data.txt", nullptr, OS_ACCESS_READ, OFW_EXISTING);
    ASSERT_GE(handle, QK_FIRST_REMOTE_HANDLE);
    char buffer[8];
    zvFailAllocationsFrom("clientfiles.cpp");
    EXPECT_EQ(qkRead(handle, buffer, sizeof buffer), -1);
    EXPECT_EQ(fileOsGetError(), ERR_OUT_OF_MEMORY);
    zvFailAllocationsFrom(nullptr);
    EXPECT_EQ(qkRead(handle, buffer, sizeof buffer), 3);
    EXPECT_EQ(qkClose(handle), 0);
}

// Replies that do not agree with their request are errors, not copies.
TEST_F(ClientFiles, RepliesAreCheckedBeforeTheyAreCopied)
{
    struct {
        int32_t error, count;
        std::string bytes;
        int32_t expected;
    } cases[] = {
        {0, 3, "abc", 3},
        {0, 4, "abc", -1},         // fewer bytes than the count
        {0, 9, "abcdefghi", -1},   // more than the room asked for
        {0, -5, "", -1},
        {ERR_DISK_FULL, -1, "", -1},
    };
    for (auto& c : cases) {
        char buffer[8] = {};
        int32_t room = sizeof buffer, count = 0;
        CallFunctionRemote(CLIENTREADRET, IN_RESP,
                           {inlineParam(c.error), inlineParam(c.count),
                            blobParam(static_cast<int32_t>(c.bytes.size()), c.bytes.data())});
        ReceiveRemoteReply(CLIENTREADRET, {&count, nullptr, BytesBack{buffer, room}});
        EXPECT_EQ(count, c.expected) << c.count;
        if (c.expected < 0)
            EXPECT_EQ(fileOsGetError(), c.error ? c.error : ERR_SYSTEM) << c.count;
        else
            EXPECT_EQ(std::string(buffer), c.bytes);
    }
}

TEST_F(ClientFiles, CommandsDateAndTheSystemError)
{
    CallFunctionRemote(GETDATECALL, ORIGIN, {});
    int32_t day = 0;
    ReceiveRemoteReply(GETDATERET, {&day});
    EXPECT_EQ(day, todayDayNumber());

    CallFunctionRemote(SETOSERROR, ORIGIN, {inlineParam(1234)});
    EXPECT_EQ(getLastOsError(), 1234);

    // The command runs in the client current folder with the low 16 bits
    // of its flags; the unit travels back as it came.
    struct {
        const char* command;
        int flags;
        int32_t result;
    } cases[] = {
        {"pwd > here.txt", 0, 0},
        {"exit 3", SYSCMD_EXIT_CODE_ERROR, ERR_COMMAND_EXIT_CODE},
        {"exit 3", 0x10000 | 0, 0},
    };
    for (auto& c : cases) {
        ufcb unit;
        unit.ufnbr = 7;
        uint8_t record[UNIT_RECORD_SIZE];
        int32_t length = writeUnitRecord(&unit, record);
        CallFunctionRemote(CLIENTSYSCALL, ORIGIN, {blobParam(length, record), blobParam(static_cast<int32_t>(strlen(c.command) + 1), c.command),
                                                   inlineParam(c.flags), inlineParam(-1)});
        ufcb back;
        int32_t result = -1;
        ReceiveRemoteReply(CLIENTSYSRET, {&result, &back});
        EXPECT_EQ(result, c.result) << c.command;
        EXPECT_EQ(back.ufnbr, 7) << c.command;
    }
    EXPECT_EQ(readFile(dir.file("here.txt")), dir.path() + "\n");

    // The shell key's command runs in the default drive's folder and is not
    // waited for.
    std::string statement = "C:," + dir.path() + ",x,\\";
    ASSERT_EQ(applyDriveStatement(statement.c_str()), 0);
    std::string touch = "touch " + dir.file("shelled.txt");
    CallFunctionRemote(SHELLCALL, ORIGIN, {blobParam(static_cast<int32_t>(touch.size() + 1), touch.c_str())});
    ReceiveFunctionRemote(SHELLRET);
    for (int i = 0; i < 500 && !fileExists(dir.file("shelled.txt")); i++)
        waitTenMilliseconds();
    EXPECT_TRUE(fileExists(dir.file("shelled.txt")));
    freeDriveTable();
    freeDriveCurrentDirs();
}

// Replies of the printer channel's remote requests, which this runtime
// never sends, still decode only what fits.
TEST(RemotePrinterReplies, BytesAreCopiedOnlyWhenTheyFit)
{
    int32_t result = -1, job = 0, room = 4, first = 0, second = 0;
    char block[4] = {};
    CallFunctionRemote(REMOTEPRINTOPENRET, IN_RESP,
                       {inlineParam(0), inlineParam(12), blobParam(3, "ab"), inlineParam(5), inlineParam(6)});
    ReceiveRemoteReply(REMOTEPRINTOPENRET, {&result, nullptr, PrintOpenBack{&job, block, room, {&first, &second}}});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(job, 12);
    EXPECT_STREQ(block, "ab");
    EXPECT_EQ(first + second, 11);
    char name[4] = {};
    CallFunctionRemote(REMOTESPOOLNAMERET, IN_RESP, {inlineParam(0), blobParam(6, "qkspl")});
    ReceiveRemoteReply(REMOTESPOOLNAMERET, {&result, nullptr, BytesBack{name, room}});
    EXPECT_EQ(result, ERR_SYSTEM);
    EXPECT_STREQ(name, "");
}

}  // namespace
