// Stored forms of data files: headers in both byte orders, records and
// links, the key builder with its year conversion, translate tables.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/zvalloc.h"
#include "files/fileformat.h"
#include "files/fileos.h"
#include "files/ufcb.h"
#include "support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test works on one file, d.int, through one handle at a time. Blocks come from block() and
// stay owned by the fixture, so a test that stops early at an ASSERT still has its handle closed
// and its blocks released in TearDown.
struct DataFile : ::testing::Test {
    void TearDown() override
    {
        for (fcb* file : made) {
            // The key-part table is released through its pointer in the block, so this has to come
            // before the delete.
            ZV_FREE(file->keyParts);
            delete file;
        }
        // The starting value -1 and a failed open both lie below FILEOS_FIRST_HANDLE, so a test
        // that never opened a file closes nothing. This runs before dir is destroyed.
        if (handle >= FILEOS_FIRST_HANDLE)
            fileOsClose(handle);
    }
    // Opens (making it when asked) a file of the temporary folder with these bytes.
    int open(const Bytes& bytes)
    {
        // A test may call this repeatedly. The previous handle is closed first, because handle is
        // overwritten below and would otherwise be lost.
        if (handle >= FILEOS_FIRST_HANDLE)
            fileOsClose(handle);
        writeFile(dir.file("d.int"), std::string(bytes.begin(), bytes.end()));
        handle = fileOsOpen(dir.file("d.int").c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
        // EXPECT is used because gtest's ASSERT macros only work in functions returning void. The
        // test goes on with the bad handle, and its next ASSERT on a header call stops it.
        EXPECT_GE(handle, FILEOS_FIRST_HANDLE);
        return handle;
    }
    Bytes contents() const
    {
        // Reads by path while the handle is still open, so the tests compare what has reached the
        // file, not what the block holds.
        std::string text = readFile(dir.file("d.int"));
        return Bytes(text.begin(), text.end());
    }
    fcb* block()
    {
        // The vector holds pointers, so blocks handed out earlier stay valid when it grows.
        made.push_back(new fcb());
        return made.back();
    }

    TempDir dir;
    int handle = -1;
    std::vector<fcb*> made;
};

TEST(HeaderLength, OfANewFile)
{
    // The length is the smallest multiple of the stored record size, recl + 1, that holds the
    // header, with 256 as the ceiling. For recl 49 with one part and the chain word, 15 + 4 + 2 +
    // 4 = 25 fits in one record of 50. For recl 300 the record of 301 is already past the ceiling.
    struct { int recl, parts; bool chain; int kind, expected; } cases[] = {
        {9, 0, false, 4, 20},   // start 10, needs 15
        {9, 2, true, 4, 30},    // needs 15 + 4 + 2 + 8 = 29
        {300, 0, false, 4, 256},
        {9, 2, true, 7, 256},   // B-tree key files
        {14, 0, false, 4, 15},
        {14, 0, true, 4, 30},
        {49, 1, true, 4, 50},
        {3, 6, true, 4, 48},    // needs 45: twelve times 4
    };
    for (auto& c : cases)
        EXPECT_EQ(headerLengthForNewFile(c.recl, c.parts, c.chain, c.kind), c.expected)
            << c.recl << " " << c.parts << " " << c.chain;
}

// RECL 9 with two key parts and the chain word, written in each byte order
// and read back.
TEST_F(DataFile, HeaderInBothByteOrders)
{
    // The last argument 0 of writeFileHeader makes it follow file->swapped, so the same values are
    // stored once in machine order and once reversed. The byte checks below expect a little-endian
    // machine.
    for (int swapped : {0, 1}) {
        fcb* file = block();
        file->recordCount = 0x01020304;
        file->version = 7;
        file->kind = UFTYPE_INTERNAL;
        file->recordLength = 9;
        file->headerLength = static_cast<int16_t>(headerLengthForNewFile(9, 2, true, UFTYPE_INTERNAL));
        file->keyPartCount = 2;
        // Set before keepDeletedChain, which adds the chain bit to these flags: 0x11 becomes the
        // 0x31 expected in byte 14. Assigned afterwards, it would wipe that bit out.
        file->headerFlags = 0x11;
        file->swapped = swapped;
        ASSERT_EQ(resizeKeyPartTable(file, 256), 0);
        file->keyParts[0] = KeyPart{1, 3, KEYFLAG_UPPER};
        file->keyParts[1] = KeyPart{0x0104, 6, KEYFLAG_YEAR};
        ASSERT_EQ(keepDeletedChain(file), 0);
        file->deletedHead = 0x0A0B0C0D;
        open({});
        ASSERT_EQ(writeFileHeader(file, handle, 0), 0);
        EXPECT_EQ(file->filePos, 30);

        // The layout is 15 fixed bytes, then four bytes per key part (position, length, flags),
        // then the chain word, then zeros up to the header length. With two parts the second
        // starts at 19, the chain word at 15 + 8 = 23 and the fill at 27.
        Bytes b = contents();
        ASSERT_EQ(b.size(), 30u);
        Bytes count = swapped ? Bytes{1, 2, 3, 4} : Bytes{4, 3, 2, 1};
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), count);
        EXPECT_EQ(b[8], 4);
        EXPECT_EQ(Bytes(b.begin() + 11, b.begin() + 13), swapped ? Bytes({0, 30}) : Bytes({30, 0}));
        EXPECT_EQ(b[13], 2);
        EXPECT_EQ(b[14], 0x31);
        EXPECT_EQ(Bytes(b.begin() + 19, b.begin() + 21), swapped ? Bytes({1, 4}) : Bytes({4, 1}));
        // The chain word is big-endian in either order.
        EXPECT_EQ(Bytes(b.begin() + 23, b.begin() + 27), Bytes({0x0A, 0x0B, 0x0C, 0x0D}));
        EXPECT_EQ(Bytes(b.begin() + 27, b.end()), Bytes(3, 0));

        fcb* back = block();
        ASSERT_EQ(readFileHeader(back, handle), 0);
        ASSERT_EQ(readHeaderKeyParts(back, handle), 0);
        EXPECT_EQ(back->swapped, swapped);
        EXPECT_EQ(back->recordCount, 0x01020304);
        // The end of the records is worked out from the count: header length plus count times the
        // stored record size of 9 + 1 bytes. The product is taken in 64 bits so that a large count
        // cannot overflow.
        EXPECT_EQ(back->recordAreaEnd, 30 + int64_t(0x01020304) * 10);
        EXPECT_EQ(back->version, 7);
        EXPECT_EQ(back->kind, UFTYPE_INTERNAL);
        EXPECT_EQ(back->recordLength, 9);
        EXPECT_EQ(back->headerLength, 30);
        // The flag byte is split on reading: 0x01 of 0x31 goes to collate, 0x10 to keyFlagged, and
        // the rest marks the chain word.
        EXPECT_EQ(back->collate, 1);
        EXPECT_EQ(back->keyFlagged, 0x10);
        EXPECT_EQ(back->chainDeleted, CHAIN_DELETED_KEPT);
        EXPECT_EQ(back->deletedHead, 0x0A0B0C0D);
        // The sum of the part lengths, 3 + 6.
        EXPECT_EQ(back->keyPartsLength, 9);
        EXPECT_EQ(back->keyParts[1].position, 0x0104);
        EXPECT_EQ(back->keyParts[1].flags, KEYFLAG_YEAR);
        // The table carries an end marker behind the last part, so it needs one entry more than
        // keyPartCount.
        EXPECT_EQ(back->keyParts[2].position, KEY_PART_END);

        // Written back in the file's own order, byte for byte.
        back->recordCount = 0x01020304;
        ASSERT_EQ(writeFileHeader(back, handle, 0), 0);
        EXPECT_EQ(contents(), b);
        // Only the 15 fixed bytes are rewritten, so filePos ends at 15 and the key parts and chain
        // word behind them must be unchanged.
        ASSERT_EQ(rewriteFixedHeader(back, handle, 0), 0);
        EXPECT_EQ(back->filePos, 15);
        EXPECT_EQ(contents(), b);
    }
}

// A B-tree key file's header fills 256 bytes in either order.
TEST_F(DataFile, KeyFileHeaderInBothByteOrders)
{
    for (int swapped : {0, 1}) {
        fcb* file = block();
        file->recordCount = 12;
        file->kind = FCB_KIND_BTREE;
        file->recordLength = 256;
        file->headerLength = static_cast<int16_t>(headerLengthForNewFile(256, 3, false, FCB_KIND_BTREE));
        file->keyPartCount = 3;
        file->swapped = swapped;
        ASSERT_EQ(resizeKeyPartTable(file, 0), 0);
        file->keyParts[0] = KeyPart{1, 10, 0};
        file->keyParts[1] = KeyPart{300, 20, 0};
        file->keyParts[2] = KeyPart{21, 4, KEYFLAG_BINARY};
        open({});
        ASSERT_EQ(writeFileHeader(file, handle, 0), 0);
        Bytes b = contents();
        ASSERT_EQ(b.size(), 256u);
        // The low byte of the four-byte count comes first in little-endian order and last when
        // swapped.
        EXPECT_EQ(b[swapped ? 3 : 0], 12);

        fcb* back = block();
        ASSERT_EQ(readFileHeader(back, handle), 0);
        ASSERT_EQ(readHeaderKeyParts(back, handle), 0);
        EXPECT_EQ(back->swapped, swapped);
        EXPECT_EQ(back->kind, FCB_KIND_BTREE);
        EXPECT_EQ(back->recordCount, 12);
        EXPECT_EQ(back->recordLength, 256);
        EXPECT_EQ(back->headerLength, 256);
        // 10 + 20 + 4. The lengths add up in the order of the parts, whatever their positions in
        // the record.
        EXPECT_EQ(back->keyPartsLength, 34);
        EXPECT_EQ(back->keyParts[1].position, 300);
        EXPECT_EQ(back->keyParts[2].flags, KEYFLAG_BINARY);
        EXPECT_EQ(back->keyParts[3].position, KEY_PART_END);
        EXPECT_EQ(back->chainDeleted, 0);
    }
}

// Another process rewrites the fixed bytes of a file this one holds open;
// the next read of the header sees them.
TEST_F(DataFile, HeaderRewrittenByAnotherProcess)
{
    fcb* file = block();
    file->kind = UFTYPE_INTERNAL;
    file->recordLength = 9;
    file->headerLength = 20;
    open({});
    ASSERT_EQ(writeFileHeader(file, handle, 1), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child shares the parent's gtest state, but its failed checks would not reach the parent.
    // It therefore gathers its outcome in ok and reports it as the exit status.
    if (child == 0) {
        int other = fileOsOpen(dir.file("d.int").c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
        fcb writer;
        int ok = other >= FILEOS_FIRST_HANDLE && readFileHeader(&writer, other) == 0;
        // Set after readFileHeader, which fills recordCount from the file and would overwrite it.
        // The header of 20 bytes has room for the chain word, as 15 + 4 = 19.
        writer.recordCount = 5;
        ok = ok && keepDeletedChain(&writer) == 0 && rewriteFixedHeader(&writer, other, 1) == 0;
        // _exit skips destructors and exit handlers, so the child does not clean up the folder and
        // handles the parent is still using.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fcb* reader = block();
    ASSERT_EQ(readFileHeader(reader, handle), 0);
    EXPECT_EQ(reader->recordCount, 5);
    EXPECT_EQ(reader->chainDeleted, CHAIN_DELETED_KEPT);
}

TEST_F(DataFile, WrittenNativelyAHeaderTakesThisMachinesOrder)
{
    fcb* file = block();
    file->kind = FCB_KIND_BTREE;
    file->recordLength = 512;
    file->headerLength = 256;
    // The last argument 1 of writeFileHeader overrides this. Record length 512 and header length
    // 256 must come out as 0, 2, 0, 1; the swapped form would be 2, 0, 1, 0.
    file->swapped = 1;
    open({});
    ASSERT_EQ(writeFileHeader(file, handle, 1), 0);
    Bytes b = contents();
    ASSERT_EQ(b.size(), 256u);
    EXPECT_EQ(Bytes(b.begin() + 9, b.begin() + 13), Bytes({0, 2, 0, 1}));
}

TEST_F(DataFile, HeadersThatAreRefused)
{
    auto header = [](uint8_t kind, int16_t length, uint8_t parts) {
        Bytes b(15, 0);
        b[8] = kind;
        b[9] = 9;
        // Copied because offset 11 is odd and an int16_t may not be stored there directly. The
        // length is in machine order.
        memcpy(&b[11], &length, 2);
        b[13] = parts;
        return b;
    };
    // Each row breaks one rule. Read swapped, 300 (0x012C) becomes 11265, so neither order gives a
    // usable length. Seven parts would fit into 100 bytes (15 + 28 = 43), so there the number of
    // parts is what is refused. One part needs 15 + 4 = 19 bytes, one more than 18.
    struct { const char* what; Bytes bytes; } cases[] = {
        {"short", Bytes(14, 0)},
        {"display kind", header(5, 20, 0)},
        {"length fits neither order", header(4, 300, 0)},
        {"length below 15", header(4, 14, 0)},
        {"seven key parts", header(4, 100, 7)},
        {"key parts beyond the header", header(4, 18, 1)},
    };
    for (auto& c : cases) {
        open(c.bytes);
        fcb* file = block();
        EXPECT_EQ(readFileHeader(file, handle), 4122) << c.what;
        // A refused header must leave the block without a file kind.
        EXPECT_EQ(file->kind, 0) << c.what;
    }
}

// The key-part area is read whole, and its parts must make sense.
TEST_F(DataFile, KeyPartAreaMustBeComplete)
{
    fcb* file = block();
    file->kind = UFTYPE_INTERNAL;
    file->recordLength = 20;
    file->headerLength = 30;
    file->keyPartCount = 2;
    ASSERT_EQ(resizeKeyPartTable(file, 15), 0);
    file->keyParts[0] = KeyPart{1, 4, 0};
    file->keyParts[1] = KeyPart{5, 4, 0};
    open({});
    ASSERT_EQ(writeFileHeader(file, handle, 1), 0);
    Bytes whole = contents();

    // All 15 fixed bytes survive, so readFileHeader still succeeds. Of the eight key-part bytes
    // only five are left, and readHeaderKeyParts is the call that has to notice.
    open(Bytes(whole.begin(), whole.begin() + 20));   // the second part cut off
    fcb* cut = block();
    ASSERT_EQ(readFileHeader(cut, handle), 0);
    EXPECT_EQ(readHeaderKeyParts(cut, handle), 4122);

    Bytes zeroPosition = whole;
    // Bytes 19 and 20 are the position of the second part. Positions count from 1, so 0 is
    // refused, and it reads the same in either byte order.
    zeroPosition[19] = zeroPosition[20] = 0;
    open(zeroPosition);
    fcb* bad = block();
    ASSERT_EQ(readFileHeader(bad, handle), 0);
    EXPECT_EQ(readHeaderKeyParts(bad, handle), 4122);

    open(whole);
    fcb* good = block();
    ASSERT_EQ(readFileHeader(good, handle), 0);
    ASSERT_EQ(readHeaderKeyParts(good, handle), 0);
    EXPECT_EQ(good->keyPartsLength, 8);
}

// A file made without the chain word has its first record where the word
// would be: a LINKED open is refused and no writer sets the flag there.
TEST_F(DataFile, ChainWordOnlyWhereTheHeaderHasRoom)
{
    // A header of 15 bytes followed by two records of 14 + 1 bytes. The chain word would take
    // bytes 15 to 18, which here are the status byte and first data bytes of record 1.
    Bytes b(15 + 15 * 2, 0);
    b[8] = 4;
    b[9] = 14;
    b[11] = 15;
    b[14] = HEADER_CHAIN;   // set by a writer that did not look
    b[15] = RECORD_ACTIVE;
    b[16] = 0;
    b[17] = 0;
    b[18] = 0;
    b[19] = 9;
    open(b);
    fcb* file = block();
    ASSERT_EQ(readFileHeader(file, handle), 0);
    EXPECT_EQ(file->chainDeleted, 0);
    EXPECT_EQ(file->headerFlags & HEADER_CHAIN, 0);
    ASSERT_EQ(readHeaderKeyParts(file, handle), 0);
    EXPECT_EQ(file->deletedHead, 0);
    EXPECT_EQ(keepDeletedChain(file), 4122);

    // Forces the state keepDeletedChain just refused. The writer must check the room itself, since
    // a flag on disk would make later readers take record data for a link.
    file->chainDeleted = CHAIN_DELETED_KEPT;
    ASSERT_EQ(rewriteFixedHeader(file, handle, 1), 0);
    EXPECT_EQ(contents()[14] & HEADER_CHAIN, 0);

    // RECL 9 gives header length 20: the word fits after the fixed bytes.
    fcb* roomy = block();
    roomy->headerLength = 20;
    EXPECT_EQ(keepDeletedChain(roomy), 0);
    EXPECT_EQ(roomy->chainDeleted, CHAIN_DELETED_KEPT);
    EXPECT_NE(roomy->headerFlags & HEADER_CHAIN, 0);
}

TEST(Records, PlacesCountsAndLinks)
{
    fcb internal;
    internal.kind = UFTYPE_INTERNAL;
    internal.recordLength = 9;
    internal.headerLength = 20;
    EXPECT_EQ(recordOffset(&internal, 1), 20);
    // Records count from 1, so record 3 starts at 20 + 2 * 10.
    EXPECT_EQ(recordOffset(&internal, 3), 40);
    // The four bytes left over are a partial record and are not counted. A file shorter than its
    // header, as on the next line, holds 0 records, not a negative number.
    EXPECT_EQ(recordsInFile(&internal, 20 + 3 * 10 + 4), 3);
    EXPECT_EQ(recordsInFile(&internal, 12), 0);
    internal.recordCount = 3;
    EXPECT_EQ(checkHeaderRecordCount(&internal, 50), 0);
    // Three records need 20 + 3 * 10 = 50 bytes. One byte less and the header's count is refused.
    EXPECT_EQ(checkHeaderRecordCount(&internal, 49), 4126);

    fcb external;
    external.kind = UFTYPE_EXTERNAL;
    external.recordLength = 8;
    // External files have no header, so this value must be ignored: record 2 starts at 8, and 20
    // bytes hold two whole records of 8.
    external.headerLength = 20;
    EXPECT_EQ(recordOffset(&external, 2), 8);
    EXPECT_EQ(recordsInFile(&external, 20), 2);

    uint8_t link[4];
    putLink(link, 0x01020304);
    EXPECT_EQ(Bytes(link, link + 4), Bytes({1, 2, 3, 4}));
    EXPECT_EQ(getLink(link), 0x01020304);
    putLink(link, -1);
    EXPECT_EQ(getLink(link), -1);
    EXPECT_TRUE(isDeletedRecordStatus(RECORD_DELETED));
    EXPECT_TRUE(isDeletedRecordStatus(0x04));
    EXPECT_FALSE(isDeletedRecordStatus(RECORD_ACTIVE));
}

// Key building depends on global settings: option 27, the base year and the collating table. They
// are saved and put back around each test, so changes do not leak into others.
struct Keys : ::testing::Test {
    void SetUp() override
    {
        savedOption = optionSet[27];
        savedBase = baseYear;
        memcpy(savedTable, alternateCollatingTable, 256);
        optionSet[27] = 0;
        // Years are stored as their distance from the base year, modulo 100. With 50, year 50
        // becomes 00 and 49 becomes 99, so keys sort by date across the century.
        baseYear = 50;
    }
    void TearDown() override
    {
        optionSet[27] = savedOption;
        baseYear = savedBase;
        memcpy(alternateCollatingTable, savedTable, 256);
    }
    // The key of one part over the whole record, record number left off.
    static std::string key(const std::string& data, uint8_t flags, int* result = nullptr)
    {
        KeyPart part{1, static_cast<uint8_t>(data.size()), flags};
        // The part length is one byte, so at most 255, and the record number adds four bytes
        // behind the key.
        uint8_t out[300];
        int n = buildRecordKey(out, reinterpret_cast<const uint8_t*>(data.data()), &part, 1, 0, 0, 0);
        if (result)
            *result = n;
        return std::string(reinterpret_cast<char*>(out), data.size());
    }
    uint8_t savedOption = 0;
    int32_t savedBase = 0;
    uint8_t savedTable[256];
};

TEST_F(Keys, EveryKindOfKeyPart)
{
    // The binary row is the number 490101 (0x077A75), which becomes 990101 (0x0F1B95). The packed
    // row holds the digits 0490101 and a sign, and becomes 0990101. Dates that are all zeros or
    // have a blank year stay as they are. Strings with an explicit length may contain zero bytes.
    struct { std::string data; uint8_t flags; std::string key; } cases[] = {
        {"abc-z", 0, "abc-z"},
        {"abc-z", KEYFLAG_UPPER, "ABC-Z"},
        {"490101", KEYFLAG_YEAR, "990101"},
        {"500101", KEYFLAG_YEAR, "000101"},
        {"99/12/31", KEYFLAG_YEAR, "49/12/31"},
        {" 50101", KEYFLAG_YEAR, "550101"},   // leading blanks of a number become 0
        {"00/00/00", KEYFLAG_YEAR, "00/00/00"},
        {"000000", KEYFLAG_YEAR, "000000"},
        {"      ", KEYFLAG_YEAR, "      "},
        {"  /01/01", KEYFLAG_YEAR, "  /01/01"},
        {"6", KEYFLAG_YEAR, "1"},              // one digit counts tenfold: 60 becomes 10
        {"491231", KEYFLAG_YEAR | KEYFLAG_UPPER, "491231"},   // u wins over y
        {std::string("\x07\x7A\x75", 3), KEYFLAG_YEAR | KEYFLAG_BINARY, std::string("\x0F\x1B\x95", 3)},
        {std::string("\x04\x90\x10\x1F", 4), KEYFLAG_YEAR | KEYFLAG_PACKED, std::string("\x09\x90\x10\x1F", 4)},
        {std::string("\0\0\0", 3), KEYFLAG_YEAR | KEYFLAG_BINARY, std::string("\0\0\0", 3)},
        {"abc", KEYFLAG_BINARY, "abc"},
    };
    for (auto& c : cases) {
        int n = 0;
        EXPECT_EQ(key(c.data, c.flags, &n), c.key) << c.data << " flags " << int(c.flags);
        EXPECT_EQ(n, static_cast<int>(c.data.size()));
    }
}

TEST_F(Keys, BadDateParts)
{
    int n = 0;
    key("49x101", KEYFLAG_YEAR, &n);
    // Errors come back as the negated error number, so a caller can tell them from a key length.
    EXPECT_EQ(n, -4120);
    key("ab", KEYFLAG_YEAR | KEYFLAG_UPPER, &n);   // the date check applies to u parts too
    EXPECT_EQ(n, -4120);
    // Bytes of a binary part form a number whatever they are, so there are no digits to reject.
    key("ab", KEYFLAG_YEAR | KEYFLAG_BINARY, &n);
    EXPECT_EQ(n, 2);
    // With option 27 on, a bad date is no error: the part goes into the key unconverted and the
    // length is returned as usual.
    optionSet[27] = 1;
    EXPECT_EQ(key("49x1ab", KEYFLAG_YEAR | KEYFLAG_UPPER, &n), "49x1ab");   // kept as copied
    EXPECT_EQ(n, 6);
}

TEST_F(Keys, PartsRecordNumberAndCollating)
{
    const std::string record = "Smith     880215XY";
    // The key follows the order of the parts, not of the record: date first (88 - 50 = 38), then
    // the name in capitals, then the binary bytes.
    KeyPart parts[3] = {{11, 6, KEYFLAG_YEAR}, {1, 5, KEYFLAG_UPPER}, {17, 2, KEYFLAG_BINARY}};
    uint8_t out[32];
    int n = buildRecordKey(out, reinterpret_cast<const uint8_t*>(record.data()), parts, 3, 0x01020304, 0, 0);
    // 6 + 5 + 2. The four-byte record number is written behind these but not counted, so the
    // buffer must have room for it.
    ASSERT_EQ(n, 13);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 13), "380215SMITHXY");
    int32_t number;
    memcpy(&number, out + 13, 4);
    EXPECT_EQ(number, 0x01020304);
    // The argument after the record number selects its byte order: 0 stores it as this machine
    // does, 1 big-endian.
    n = buildRecordKey(out, reinterpret_cast<const uint8_t*>(record.data()), parts, 3, 0x01020304, 1, 0);
    EXPECT_EQ(Bytes(out + 13, out + 17), Bytes({1, 2, 3, 4}));
    // Only the parts given, and never more than six.
    EXPECT_EQ(buildRecordKey(out, reinterpret_cast<const uint8_t*>(record.data()), parts, 1, 0, 0, 0), 6);

    // Under a collating choice every part but binary and packed ones is translated.
    for (int i = 0; i < 256; i++)
        alternateCollatingTable[i] = static_cast<uint8_t>(i);
    alternateCollatingTable['S'] = 's';
    alternateCollatingTable['X'] = 'x';
    // Capitals are made before translation: Smith becomes SMITH, then sMITH. The X in the binary
    // part keeps its value although the table maps it.
    n = buildRecordKey(out, reinterpret_cast<const uint8_t*>(record.data()), parts, 3, 0, 0, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 13), "380215sMITHXY");
}

TEST(KeyCompare, BytesThenRecordNumbers)
{
    uint8_t a[8] = {'a', 'b', 0, 0, 0, 0, 0, 0}, b[8] = {'a', 'b', 0, 0, 0, 0, 0, 0};
    // The numbers sit right behind the two key bytes, where buildRecordKey puts them. The last
    // argument of compareKeys decides whether they break a tie.
    int32_t one = 1, two = 300;
    memcpy(a + 2, &one, 4);
    memcpy(b + 2, &two, 4);
    EXPECT_EQ(compareKeys(a, b, 2, 0), 0);
    EXPECT_LT(compareKeys(a, b, 2, 1), 0);
    EXPECT_GT(compareKeys(b, a, 2, 1), 0);
    // Now the key bytes differ, and they decide although a has the smaller record number.
    b[1] = 'a';
    EXPECT_GT(compareKeys(a, b, 2, 1), 0);
}

TEST(KeyFlags, LettersInAnyOrderAndCase)
{
    // The letters stand for bits: u is 1, y is 2, b is 4, p is 8. Repeating a letter changes
    // nothing. The cursor stops at the first other character, and does not move when no flag is
    // found.
    struct { const char* text; int flags; const char* rest; } cases[] = {
        {"uy,", 3, ","}, {"YUyu", 3, ""}, {"bP 5", 12, " 5"}, {"x", 0, "x"}, {"pbuy", 15, ""},
    };
    for (auto& c : cases) {
        const char* cursor = c.text;
        EXPECT_EQ(parseKeyFlags(&cursor), c.flags) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
}

TEST(TranslateTable, InverseOfTheInputTable)
{
    uint8_t input[256], output[256];
    for (int i = 0; i < 256; i++)
        input[i] = static_cast<uint8_t>(255 - i);
    makeOutputTranslateTable(input, output);
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(output[input[i]], i);

    // Not a permutation: a later byte wins, the bytes no one reaches stay themselves.
    for (int i = 0; i < 256; i++)
        input[i] = static_cast<uint8_t>(i < 'a' || i > 'z' ? i : i - 32);
    // Filled with a marker so that an entry the function leaves unset shows up, instead of passing
    // on values from the first half.
    memset(output, 0xEE, sizeof output);
    makeOutputTranslateTable(input, output);
    EXPECT_EQ(output['A'], 'a');
    EXPECT_EQ(output['a'], 'a');
    EXPECT_EQ(output['1'], '1');
    EXPECT_EQ(output[0xEE], 0xEE);
}

} // namespace
