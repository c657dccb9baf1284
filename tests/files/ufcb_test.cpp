// File control blocks: the list of file numbers, the list of open files and
// the sharing of one open file's block between file numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "files/server.h"
#include "files/ufcb.h"
#include "interp/closefile.h"

namespace {

// Checks the lists of file numbers and of open files against two blocks the fixture owns itself.
// SetUp points t.tufcb at head and fcbList at console, so a test starts with file number 0 on the
// console and nothing else. addUnit and find make the two lists grow, numbers and files read them
// back in order, and TearDown frees what was added and restores the former globals. Tests that
// loop over cases call TearDown and then SetUp between passes; that order matters, as SetUp saves
// whatever the globals hold at that moment.
struct ControlBlocks : ::testing::Test {
    void SetUp() override
    {
        savedUnits = t.tufcb;
        savedFiles = fcbList;
        savedRelease = qkNameHooks.releaseScreenUnit;
        console.kind = UFTYPE_WINDOW;
        console.handle = 1;
        strcpy(console.fileName, ":CON:");
        head.ufnbr = 0;
        head.uftype = UFTYPE_WINDOW;
        head.uffcb = &console;
        t.tufcb = &head;
        fcbList = &console;
        qkNameHooks.releaseScreenUnit = nullptr;
        // As at start-up without a DRIVE statement: C: is the current folder.
        ASSERT_EQ(applyDefaultDrive(), 0);
    }
    void TearDown() override
    {
        freeDriveTable();
        freeDriveCurrentDirs();
        // head and console are members of the fixture, not allocated blocks, so only what follows
        // them is freed. The loops end because unlinkUfcb and removeFcb move the next block up
        // behind them.
        while (head.ufnext) {
            ufcb* unit = head.ufnext;
            unlinkUfcb(unit);
            freeUfcb(unit);
        }
        while (console.next)
            removeFcb(console.next);
        t.tufcb = savedUnits;
        fcbList = savedFiles;
        qkNameHooks.releaseScreenUnit = savedRelease;
    }

    // A file number appended to the list, as OPEN makes it.
    ufcb* addUnit(int number, fcb* data, uint8_t share = SHARE_NOSHR, uint8_t access = ACCESS_SEQUENTIAL)
    {
        // Comes from ZV_NEW because freeUfcb releases it later, and so that zvAllocatedBlockCount
        // counts it.
        ufcb* unit = ZV_NEW ufcb();
        unit->ufnbr = number;
        unit->uffcb = data;
        unit->ufshare = share;
        unit->ufaccess = access;
        appendUfcb(unit);
        return unit;
    }

    // Passes on the result of findOrAddFcb: 0 when a new block was linked, 1 when *file is an
    // existing block to share, otherwise an error number such as 4148. The name is copied without
    // a length check, so it must be shorter than FCB_NAME_SIZE.
    static int find(const std::string& name, fcb** file, int share, int objectFile = 0)
    {
        char buffer[FCB_NAME_SIZE] = {};
        strcpy(buffer, name.c_str());
        return findOrAddFcb(buffer, file, share, objectFile);
    }

    // The pointers stand in list order, so one comparison checks both membership and order.
    std::vector<fcb*> files() const
    {
        std::vector<fcb*> list;
        for (fcb* file = fcbList; file; file = file->next)
            list.push_back(file);
        return list;
    }
    std::vector<int> numbers() const
    {
        std::vector<int> list;
        for (ufcb* unit = t.tufcb; unit; unit = unit->ufnext)
            list.push_back(unit->ufnbr);
        return list;
    }

    fcb console;
    ufcb head;
    ufcb* savedUnits = nullptr;
    fcb* savedFiles = nullptr;
    void (*savedRelease)(ufcb*) = nullptr;
};

TEST_F(ControlBlocks, TwoOpensOfOneNameShareOneBlock)
{
    fcb* first = nullptr;
    ASSERT_EQ(find("cust.int", &first, SHARE_SHR_OUTPUT), 0);
    EXPECT_EQ(first->lockWait, 15);
    EXPECT_EQ(first->lockable, 1);
    EXPECT_EQ(first->objectFile, 0);
    EXPECT_EQ(files(), (std::vector<fcb*>{&console, first}));
    // A nonzero handle marks the block as open. With 0 the holder's share mode would not stand in
    // the way, as the case "block not open" shows further down.
    first->handle = 6;
    addUnit(1, first, SHARE_SHR_OUTPUT);

    fcb* second = nullptr;
    ASSERT_EQ(find("cust.int", &second, SHARE_SHR_OUTPUT), 1);
    EXPECT_EQ(second, first);
    // Another spelling of the same expanded name.
    fcb* third = nullptr;
    ASSERT_EQ(find("cust.int   ", &third, SHARE_SHR_OUTPUT), 1);
    EXPECT_EQ(third, first);
    // The same file by its drive letter, in other letter case.
    fcb* fourth = nullptr;
    // This match rests on applyDefaultDrive in SetUp: with C: as the current folder, both
    // spellings expand to one name.
    ASSERT_EQ(find("C:CUST.INT", &fourth, SHARE_SHR_OUTPUT), 1);
    EXPECT_EQ(fourth, first);
    EXPECT_EQ(files().size(), 2u);
}

TEST_F(ControlBlocks, ObjectFilesAndPrinterNamesNeverShare)
{
    // Holder and request are both SHR output, a pair that gives 1 for an ordinary file, so the 0
    // expected twice here comes from the kind of name alone.
    for (std::string name : {"PRN:/10", "obj.bin"}) {
        int objectFile = name == "obj.bin";
        fcb *a = nullptr, *b = nullptr;
        ASSERT_EQ(find(name, &a, SHARE_SHR_OUTPUT, objectFile), 0) << name;
        a->handle = 6;
        addUnit(1, a, SHARE_SHR_OUTPUT);
        ASSERT_EQ(find(name, &b, SHARE_SHR_OUTPUT, objectFile), 0) << name;
        EXPECT_NE(a, b) << name;
        EXPECT_EQ(b->objectFile, objectFile) << name;
        // Empties both lists, so the next name can use file number 1 again and meets no block of
        // this pass.
        TearDown();
        SetUp();
    }
}

// Whether a second open of a file conflicts with the file number already on it.
TEST_F(ControlBlocks, ShareConflictsWithTheFileNumbersOnTheBlock)
{
    // One holder, file number 3, and one later request for the same name. The expected result is 1
    // when the block may be shared and 4148 when the holder refuses.
    struct Case {
        const char* what;
        uint8_t access, share;   // the file number already open
        // When true, the holder's data file is a separate block of dataKind and shared.int is
        // attached through ufkbfcb. When false, shared.int is the data file itself and dataKind
        // plays no part.
        bool asKeyFile;          // it uses the block as its key file
        int16_t handle;          // of the block
        uint8_t dataKind;        // of its data file when it is not the block
        // SHARE_NO_KEYWORD is not the same as SHARE_NOSHR. Against a keyed NOSHR holder the first
        // gives 1 and the second 4148; against a sequential NOSHR holder even the first gives
        // 4148.
        int requested;
        int expected;
    } cases[] = {
        {"exclusive holder", ACCESS_SEQUENTIAL, SHARE_NOSHR, false, 6, 0, SHARE_SHR_INPUT, 4148},
        {"SHR output, new SHR", ACCESS_SEQUENTIAL, SHARE_SHR_OUTPUT, false, 6, 0, SHARE_SHR_OUTPUT, 1},
        {"SHR output, new NOSHR", ACCESS_SEQUENTIAL, SHARE_SHR_OUTPUT, false, 6, 0, SHARE_NOSHR, 4148},
        {"SHR input, new SHRI", ACCESS_SEQUENTIAL, SHARE_SHR_INPUT, false, 6, 0, SHARE_SHRI_OUTPUT, 1},
        {"keyed, new keyed without keyword", ACCESS_KEYED, SHARE_NOSHR, false, 6, 0, SHARE_NO_KEYWORD, 1},
        {"sequential, new keyed without keyword", ACCESS_SEQUENTIAL, SHARE_NOSHR, false, 6, 0, SHARE_NO_KEYWORD, 4148},
        {"keyed, new keyed NOSHR with keyword", ACCESS_KEYED, SHARE_NOSHR, false, 6, 0, SHARE_NOSHR, 4148},
        {"key file user", ACCESS_KEYED, SHARE_NOSHR, true, 6, UFTYPE_INTERNAL, SHARE_NO_KEYWORD, 4148},
        {"block not open", ACCESS_SEQUENTIAL, SHARE_NOSHR, false, 0, 0, SHARE_SHR_INPUT, 1},
        {"window's data file", ACCESS_SEQUENTIAL, SHARE_NOSHR, true, 6, UFTYPE_WINDOW, SHARE_SHR_INPUT, 1},
    };
    for (const Case& c : cases) {
        fcb* block = nullptr;
        ASSERT_EQ(find("shared.int", &block, SHARE_NOSHR), 0) << c.what;
        block->handle = c.handle;
        // Lives on the stack and is not linked into fcbList. The TearDown at the end of the pass
        // frees the file number that points to it before it goes out of scope.
        fcb other;
        other.kind = c.dataKind;
        ufcb* unit = addUnit(3, c.asKeyFile ? &other : block, c.share, c.access);
        if (c.asKeyFile)
            unit->ufkbfcb = block;
        // Neither sharing nor a refusal may link a block, so the list must be the same after the
        // second find.
        std::vector<fcb*> before = files();
        fcb* found = nullptr;
        EXPECT_EQ(find("shared.int", &found, c.requested), c.expected) << c.what;
        if (c.expected == 1) {
            EXPECT_EQ(found, block) << c.what;
        }
        EXPECT_EQ(files(), before) << c.what;
        TearDown();
        SetUp();
    }
}

TEST_F(ControlBlocks, NoMemoryLinksNothing)
{
    zvFailAllocationsFrom("files/ufcb.cpp");
    fcb* file = nullptr;
    int result = find("a.int", &file, SHARE_NOSHR);
    // The forced failure stays on until it is cleared, and would otherwise reach allocations made
    // after this test.
    zvFailAllocationsFrom(nullptr);
    EXPECT_EQ(result, 9000);
    EXPECT_EQ(files(), (std::vector<fcb*>{&console}));
}

TEST_F(ControlBlocks, RemoveKeepsTheOthersInOrder)
{
    fcb *a = nullptr, *b = nullptr, *c = nullptr;
    find("a", &a, 0, 1);
    find("b", &b, 0, 1);
    find("c", &c, 0, 1);
    // Gives b a key-part table and a host string, so the block taken from the middle of the list
    // is one with memory of its own.
    b->keyPartCount = 2;
    ASSERT_EQ(resizeKeyPartTable(b, 256), 0);
    b->host = ZV_STRDUP("server");
    removeFcb(b);
    EXPECT_EQ(files(), (std::vector<fcb*>{&console, a, c}));
    removeFcb(c);
    EXPECT_EQ(files(), (std::vector<fcb*>{&console, a}));
}

// The key-part table keeps a slot for its end entry even when the header
// left less room than that.
TEST_F(ControlBlocks, KeyPartTableAlwaysEnds)
{
    fcb file;
    for (int count = 0; count <= MAX_KEY_PARTS; count++) {
        file.keyPartCount = static_cast<uint8_t>(count);
        // Asks for nothing, for two bytes less than needed, and for 256. With count 3 the middle
        // value is 14, while three entries and the end entry take 16, so the size must come out as
        // at least 16.
        for (int bytes : {0, 4 * count + 2, 256}) {
            ASSERT_EQ(resizeKeyPartTable(&file, bytes), 0);
            EXPECT_GE(file.keyPartTableSize, 4 * (count + 1));
            EXPECT_GE(file.keyPartTableSize, bytes);
            EXPECT_EQ(file.keyParts[count].position, KEY_PART_END) << count << " " << bytes;
        }
    }
    file.keyPartCount = 1;
    // A request for 4 bytes has room for this entry only. The table must still get a second slot
    // for the end entry, and the resize must keep the first entry's contents.
    file.keyParts[0] = KeyPart{5, 3, 1};
    ASSERT_EQ(resizeKeyPartTable(&file, 4), 0);
    EXPECT_EQ(file.keyParts[0].position, 5);
    EXPECT_EQ(file.keyParts[0].length, 3);
    EXPECT_EQ(file.keyParts[1].position, KEY_PART_END);
    // The block is a local outside fcbList, so TearDown does not reach its table.
    ZV_FREE(file.keyParts);
}

TEST_F(ControlBlocks, LookupsByNumberAndByDataFile)
{
    fcb data, keys;
    ufcb* keyUser = addUnit(4, &data);
    keyUser->uffcb = &data;
    keyUser->ufkbfcb = &keys;
    ufcb* five = addUnit(5, &keys);
    // A duplicate number: findUfcb walks from the head and stops at the first match, so this later
    // block is not found.
    ufcb* again = addUnit(5, &keys);
    EXPECT_EQ(findUfcb(0), &head);
    EXPECT_EQ(findUfcb(5), five);
    EXPECT_NE(findUfcb(5), again);
    EXPECT_EQ(findUfcb(6), nullptr);
    // File number 4 has the block only as its key file.
    EXPECT_EQ(findUfcbByFile(&keys), five);
    EXPECT_EQ(findUfcbByFile(&data), keyUser);
    fcb none;
    EXPECT_EQ(findUfcbByFile(&none), nullptr);
}

// A failed OPEN takes out its own block, wherever it stands, and leaves the
// links of the others alone.
TEST_F(ControlBlocks, DiscardTakesOutExactlyItsOwnBlock)
{
    addUnit(1, nullptr);
    ufcb* failed = addUnit(2, nullptr);
    addUnit(3, nullptr);
    discardUfcb(failed);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 3}));
    ufcb* last = addUnit(4, nullptr);
    last->ufreadahead = static_cast<uint8_t*>(ZV_MALLOC(64));
    discardUfcb(last);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 3}));
    // The head is not taken out: the call leaves t.tufcb and the links as they were.
    unlinkUfcb(&head);
    EXPECT_EQ(t.tufcb, &head);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 3}));
}

TEST_F(ControlBlocks, FreeReleasesWhatTheBlockOwns)
{
    ufcb* unit = addUnit(7, nullptr);
    unit->uflinebuf = static_cast<uint8_t*>(ZV_MALLOC(10));
    unit->uflastkey = static_cast<uint8_t*>(ZV_MALLOC(10));
    unit->ufkw = static_cast<KeyPosition*>(ZV_MALLOC(10));
    unit->uftranslate = static_cast<uint8_t*>(ZV_MALLOC(512));
    unit->ufreadahead = static_cast<uint8_t*>(ZV_MALLOC(10));
    // Counted while the file number still has its five buffers, so the block itself makes six to
    // be released.
    size_t before = zvAllocatedBlockCount();
    // Unlinking comes first, since it needs the links inside the block that freeUfcb releases.
    unlinkUfcb(unit);
    EXPECT_EQ(freeUfcb(unit), 0);
    EXPECT_EQ(zvAllocatedBlockCount(), before - 6);
}

TEST_F(ControlBlocks, ChildWindowsCloseWithTheirParent)
{
    ufcb* outer = addUnit(10, &console);
    outer->uftype = UFTYPE_WINDOW;
    outer->ufparent = &head;
    addUnit(11, nullptr);
    ufcb* inner = addUnit(12, &console);
    inner->uftype = UFTYPE_WINDOW;
    inner->ufparent = outer;
    ufcb* sibling = addUnit(13, &console);
    sibling->uftype = UFTYPE_WINDOW;
    sibling->ufparent = &head;
    // Closes the windows below outer but not outer itself: 12 goes, while 13 stays because its
    // parent is the head.
    closeChildWindows(outer);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 10, 11, 13}));
    closeChildWindows(&head);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 11}));
    // The closed windows shared the console's block, which must outlive them.
    EXPECT_EQ(files(), (std::vector<fcb*>{&console}));
}

// Global because the hook is a plain function pointer and recordRelease has no other place to
// write to.
std::vector<ufcb*> released;
void recordRelease(ufcb* unit)
{
    released.push_back(unit);
}

TEST_F(ControlBlocks, ReleaseOfTheScreenFile)
{
    qkNameHooks.releaseScreenUnit = recordRelease;
    released.clear();

    // No file number 0: nothing happens.
    head.ufnbr = 99;
    releaseScreenFile();
    EXPECT_TRUE(released.empty());

    // The console heads the list: its windows close, it stays.
    head.ufnbr = 0;
    // A child of the head, so it has to close; 21 is no window and has to stay.
    ufcb* window = addUnit(20, &console);
    window->uftype = UFTYPE_WINDOW;
    window->ufparent = &head;
    addUnit(21, nullptr);
    releaseScreenFile();
    EXPECT_EQ(released, (std::vector<ufcb*>{&head}));
    EXPECT_EQ(numbers(), (std::vector<int>{0, 21}));

    // A file number 0 that is not the head is taken out and freed.
    head.ufnbr = 99;
    ufcb* zero = addUnit(0, &console);
    zero->uftype = UFTYPE_WINDOW;
    released.clear();
    releaseScreenFile();
    // The block is already freed here, so only the pointer's value is compared.
    EXPECT_EQ(released, (std::vector<ufcb*>{zero}));
    EXPECT_EQ(numbers(), (std::vector<int>{99, 21}));
}

} // namespace
