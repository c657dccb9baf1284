// SORT on a temporary folder: every field type in both directions, every
// output type, range tests, control-statement errors, runs merged in several
// passes under a small buffer, the same output for every input share and
// buffer size, the work file's runs read back, and two sessions of one
// workstation sorting in one folder at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "command/sort.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/utils.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "interp/closefile.h"
#include "interp/conditions.h"
#include "interp/openfile.h"
#include "gui/windows/keyboard.h"
#include "link/fieldformat.h"
#include "link/remote.h"
#include "session.h"
#include "support/fileholder.h"
#include "support/userfiles.h"

namespace {

enum : uint8_t { INTERNAL = 25, INPUT = 26, OUTPUT = 27, OUTIN = 28 };

class Sort : public CommandSession {
protected:
    void SetUp() override
    {
        CommandSession::SetUp();
        setWorkstationIdentity(7, 1);
        sortBufferLimit = 0;
    }
    void TearDown() override
    {
        sortBufferLimit = 0;
        collateAlternate = 0;
        CommandSession::TearDown();
    }

    // An internal file of records of length bytes, each padded with blanks.
    static void makeFile(const std::string& name, int length, const std::vector<std::string>& records)
    {
        ASSERT_EQ(openNumber(1, "NAME=" + name + ", RECL=" + std::to_string(length) + ", REPLACE",
                             {INTERNAL, OUTPUT}),
                  0);
        ufcb* unit = findUfcb(1);
        for (const std::string& r : records) {
            std::string bytes = r;
            bytes.resize(static_cast<size_t>(length), ' ');
            memcpy(countedBytes(unit->uflinebuf), bytes.data(), bytes.size());
            setCountedLength(unit->uflinebuf, length);
            unit->ufcurrent = 0;
            ASSERT_EQ(fileio(unit, FILEIO_WRITE), 0);
        }
        ASSERT_EQ(closeUserFile(unit, nullptr), 0);
    }

    static std::vector<std::string> records(const std::string& name)
    {
        std::vector<std::string> out;
        EXPECT_EQ(openNumber(1, "NAME=" + name, {INTERNAL, INPUT}), 0);
        ufcb* unit = findUfcb(1);
        if (!unit)
            return out;
        while (fileio(unit, FILEIO_READ_NEXT) == 0)
            out.emplace_back(countedBytes(unit->uflinebuf), static_cast<size_t>(unit->ufreclen));
        closeUserFile(unit, nullptr);
        return out;
    }

    // Runs SORT with the control text in sort.srt: its error (0 done).
    int sort(const std::string& control, const std::string& options = "-N")
    {
        write("sort.srt", control);
        setRunStatus(RUNSTAT_INVALID);
        runSort(("SORT sort.srt " + options).c_str());
        EXPECT_EQ(mainActionCode, MAIN_UTILITY_DONE);
        EXPECT_EQ(getRunStatus(), commandResult ? RUNSTAT_ERROR : RUNSTAT_INVALID);
        mainActionCode = MAIN_COMMAND;
        for (int n : {201, 202, 203, 204})
            EXPECT_EQ(findUfcb(n), nullptr) << "file number " << n << " left open";
        return commandResult;
    }

    // The first four bytes of each record: the tags the cases give records.
    static std::vector<std::string> tags(const std::vector<std::string>& rows)
    {
        std::vector<std::string> out;
        for (const std::string& r : rows)
            out.push_back(r.substr(0, 4));
        return out;
    }
};

// A name as the file layer takes it: expanded to drive and folder.
std::string expanded(const char* name)
{
    char out[FCB_NAME_SIZE], work[FCB_NAME_SIZE];
    EXPECT_EQ(expandFileName(name, out, work, sizeof out), 0);
    return out;
}

std::string packed(long value, int bytes)
{
    std::string out(static_cast<size_t>(bytes), '\0');
    double v = static_cast<double>(value);
    numberToFieldText(FMT_PD, reinterpret_cast<uint8_t*>(out.data()), &v, 0, bytes, nullptr, getFieldsConfig(),
                      getInputState(), 0);
    return out;
}

std::string zoned(long value, int digits)
{
    std::string out(static_cast<size_t>(digits), '\0');
    long magnitude = value < 0 ? -value : value;
    for (int i = digits - 1; i >= 0; i--, magnitude /= 10)
        out[static_cast<size_t>(i)] = static_cast<char>(0xF0 | (magnitude % 10));
    out.back() = static_cast<char>((value < 0 ? 0xD0 : 0xC0) | (out.back() & 0x0F));
    return out;
}

// A zoned field as FORM ZD writes it: ASCII digits, the sign overpunched on
// the last one.
std::string formZoned(long value, int digits)
{
    std::string out(static_cast<size_t>(digits), '\0');
    double v = static_cast<double>(value);
    numberToFieldText(FMT_ZD, reinterpret_cast<uint8_t*>(out.data()), &v, 0, digits, nullptr, getFieldsConfig(),
                      getInputState(), 0);
    return out;
}

std::string binary(long value, int bytes, bool highFirst)
{
    std::string out(static_cast<size_t>(bytes), '\0');
    for (int i = 0; i < bytes; i++)
        out[static_cast<size_t>(highFirst ? bytes - 1 - i : i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

int16_t int16At(const std::string& bytes, size_t at)
{
    int16_t value;
    memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

int32_t int32At(const std::string& bytes, size_t at)
{
    int32_t value;
    memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::string rightText(const std::string& text, size_t width)
{
    return std::string(width - text.size(), ' ') + text;
}

TEST_F(Sort, EveryFieldTypeInBothDirections)
{
    struct Case {
        const char* type;
        int length;
        std::vector<std::string> fields;      // records AAAA, BBBB, ... in this order
        std::string ascending;                // the tags' first letters in ascending order
    };
    const std::vector<long> numbers = {3, -1, -5, -10, 0, 250};
    auto each = [&](auto encode) {
        std::vector<std::string> out;
        for (long n : numbers)
            out.push_back(encode(n));
        return out;
    };
    // Ascending order of 3, -1, -5, -10, 0, 250 (tags A to F): D C B E A F.
    const Case cases[] = {
        {"C", 5, {"pear ", "apple", "fig  ", "Zebra", "apple", "kiwi "}, "DBECFA"},
        {"L", 9, {"pear     ", "apple    ", "fig      ", "Zebra    ", "apple    ", "kiwi     "}, "DBECFA"},
        {"N", 6, each([](long n) { return rightText(std::to_string(n), 6); }), "DCBEAF"},
        {"PD", 3, each([](long n) { return packed(n, 3); }), "DCBEAF"},
        {"ZD", 4, each([](long n) { return zoned(n, 4); }), "DCBEAF"},
        {"ZD", 4, each([](long n) { return formZoned(n, 4); }), "DCBEAF"},
        {"B", 2, each([](long n) { return binary(n, 2, false); }), "DCBEAF"},
        {"BL", 4, each([](long n) { return binary(n, 4, false); }), "DCBEAF"},
        {"BH", 4, each([](long n) { return binary(n, 4, true); }), "DCBEAF"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> input;
        for (size_t i = 0; i < c.fields.size(); i++)
            input.push_back(std::string(4, static_cast<char>('A' + i)) + c.fields[i]);
        makeFile("in.dat", 4 + c.length, input);
        for (bool descending : {false, true}) {
            std::string control = "FILE IN.DAT,,,OUT.DAT,,,,,R,,REPLACE\r\nMASK 5," + std::to_string(c.length) + "," +
                                  c.type + "," + (descending ? "D" : "A") + "\r\n";
            ASSERT_EQ(sort(control), 0) << c.type;
            std::string expected = c.ascending;
            if (descending) {
                // Equal keys keep the input order in both directions.
                std::reverse(expected.begin(), expected.end());
                if (std::string(c.type) == "C" || std::string(c.type) == "L")
                    expected = "AFCBED";
            }
            std::vector<std::string> got = tags(records("out.dat"));
            std::string letters;
            for (const std::string& t : got)
                letters += t[0];
            EXPECT_EQ(letters, expected) << c.type << (descending ? " D" : " A");
            EXPECT_EQ(records("out.dat").size(), input.size());
        }
    }
}

TEST_F(Sort, NegativeNumericTextKeepsEveryDigit)
{
    const std::vector<std::string> values = {"     3", "    -1", "    -5", "   -10", "12345-", "12346-", " 12345"};
    std::vector<std::string> input;
    for (size_t i = 0; i < values.size(); i++)
        input.push_back(std::string(4, static_cast<char>('A' + i)) + values[i]);
    makeFile("in.dat", 10, input);
    ASSERT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nMASK 5,6,N,A\r\n"), 0);
    std::vector<std::string> ascending;
    for (const std::string& r : records("out.dat"))
        ascending.push_back(r.substr(4));
    EXPECT_EQ(ascending, (std::vector<std::string>{"12346-", "12345-", "   -10", "    -5", "    -1", "     3",
                                                   " 12345"}));
    ASSERT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nMASK 5,6,N,D\r\n"), 0);
    std::vector<std::string> descending;
    for (const std::string& r : records("out.dat"))
        descending.push_back(r.substr(4));
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(descending, ascending);
}

TEST_F(Sort, EveryOutputType)
{
    makeFile("in.dat", 6, {"AAAAc1", "BBBBa2", "CCCCb3"});
    // Records 2, 3, 1 in key order.
    ASSERT_EQ(sort("FILE IN.DAT,,,OUT3.DAT,,,,,3,,REPLACE\r\nMASK 5,1,C\r\n"), 0);
    EXPECT_EQ(records("out3.dat"), (std::vector<std::string>{std::string("\1\0\0", 3), std::string("\2\0\0", 3),
                                                             std::string("\0\0\0", 3)}));
    ASSERT_EQ(sort("FILE IN.DAT,,,OUTA.DAT,,,,,A,,REPLACE\r\nMASK 5,1,C\r\n"), 0);
    EXPECT_EQ(records("outa.dat"), (std::vector<std::string>{packed(2, 3), packed(3, 3), packed(1, 3)}));
    ASSERT_EQ(sort("FILE IN.DAT,,,OUTB.DAT,,,,,B,,REPLACE\r\nMASK 5,1,C\r\n"), 0);
    EXPECT_EQ(records("outb.dat"), (std::vector<std::string>{binary(2, 4, false), binary(3, 4, false),
                                                             binary(1, 4, false)}));
    ASSERT_EQ(sort("FILE IN.DAT,,,OUTI.DAT,,,,,I,,REPLACE\r\nMASK 5,1,C,,6,1,N,D\r\n"), 0);
    // Key: the text byte, then the N field's complemented digit.
    auto indexRecord = [](char text, char digit, long number) {
        return std::string(1, text) + std::string(1, static_cast<char>(~digit)) + binary(number, 4, false);
    };
    EXPECT_EQ(records("outi.dat"),
              (std::vector<std::string>{indexRecord('a', '2', 2), indexRecord('b', '3', 3), indexRecord('c', '1', 1)}));
    ASSERT_EQ(sort("FILE IN.DAT,,,OUTR.DAT,,,,,R,,REPLACE\r\nMASK 5,1,C,D\r\n"), 0);
    EXPECT_EQ(records("outr.dat"), (std::vector<std::string>{"AAAAc1", "CCCCb3", "BBBBa2"}));
}

// The output of type "I" holds the sort records, 4 + the fields' lengths +
// one sign byte per PD and ZD field long, and its header the sort fields as
// key parts, each where its key stands in the record, P for PD and B for
// the binary types; a seventh field is 7829.
TEST_F(Sort, TheIndexOutputsHeaderHoldsTheSortFieldsAsKeyParts)
{
    std::vector<std::string> input;
    for (int i = 0; i < 3; i++)
        input.push_back(std::string(1, static_cast<char>('c' - i)) + rightText(std::to_string(i), 3) +
                        packed(5 - i, 2) + formZoned(i, 2) + binary(i, 2, true) + binary(i, 2, false) +
                        binary(i, 2, false) + std::string(2, 'x'));
    makeFile("in.dat", 16, input);
    ASSERT_EQ(sort("FILE IN.DAT,,,OUTI.DAT,,,,,I,,REPLACE\r\n"
                   "MASK 1,1,C,A,2,3,N,A,5,2,PD,A,7,2,ZD,A,9,2,BH,A,11,2,BL,A\r\n"),
              0);
    const int length = 4 + 1 + 3 + 2 + 2 + 2 + 2 + 2;   // 4 + the lengths + one per PD and ZD field
    const std::string file = read("outi.dat");
    ASSERT_GT(file.size(), 15u + 6 * 4);
    EXPECT_EQ(int16At(file, 9), length);
    ASSERT_EQ(static_cast<uint8_t>(file[13]), 6);
    const struct {
        int position, length, flags;
    } parts[] = {{1, 1, 0}, {2, 3, 0}, {5, 3, KEYFLAG_PACKED}, {8, 3, 0}, {11, 2, KEYFLAG_BINARY},
                 {13, 2, KEYFLAG_BINARY}};
    for (int i = 0; i < 6; i++) {
        const size_t part = 15 + 4 * static_cast<size_t>(i);
        EXPECT_EQ(int16At(file, part), parts[i].position) << i;
        EXPECT_EQ(static_cast<uint8_t>(file[part + 2]), parts[i].length) << i;
        EXPECT_EQ(static_cast<uint8_t>(file[part + 3]), parts[i].flags) << i;
    }
    // In key order: record 3 ("a") first; the record number ends each record.
    std::vector<std::string> rows = records("outi.dat");
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(rows[static_cast<size_t>(i)][0], 'a' + i);
        EXPECT_EQ(int32At(rows[static_cast<size_t>(i)], length - 4), 3 - i);
    }
    EXPECT_EQ(sort("FILE IN.DAT,,,OUTI.DAT,,,,,I,,REPLACE\r\n"
                   "MASK 1,1,C,A,2,3,N,A,5,2,PD,A,7,2,ZD,A,9,2,BH,A,11,2,BL,A,13,2,BL,A\r\n"),
              ERR_SORT_FIELD_OUTSIDE);
}

// An N field's key is as long as the field: a negative one begins with the
// byte above every text byte, and keeps every digit, a trailing sign's too.
TEST_F(Sort, AnNFieldsKeyIsAsLongAsTheField)
{
    const std::vector<std::string> values = {"12345-", "22345-", "  -5", "   7"};
    std::vector<std::string> input;
    for (const std::string& v : values)
        input.push_back(rightText(v, 6));
    makeFile("in.dat", 6, input);
    ASSERT_EQ(sort("FILE IN.DAT,,,OUTI.DAT,,,,,I,,REPLACE\r\nMASK 1,6,N,A\r\n"), 0);
    auto key = [](const std::string& bytes, int number) {
        std::string out = bytes;
        return out + binary(number, 4, false);
    };
    auto complemented = [](std::string bytes) {
        for (char& c : bytes)
            c = static_cast<char>(~c);
        return bytes;
    };
    // -22345, -12345, -5, 7: the negatives complemented, so the greater
    // magnitude first.
    EXPECT_EQ(records("outi.dat"),
              (std::vector<std::string>{key(complemented("\xFF" "22345"), 2), key(complemented("\xFF" "12345"), 1),
                                        key(complemented("\xFF" "    5"), 3), key("     7", 4)}));
}

TEST_F(Sort, PackedOutputRefusesRecordNumbersItCannotHold)
{
    std::vector<std::string> many(100000, "x");
    makeFile("big.dat", 1, many);
    EXPECT_EQ(sort("FILE BIG.DAT,,,OUTA.DAT,,,,,A,,REPLACE\r\nMASK 1,1\r\n"), ERR_SORT_OUTPUT_SHORT);
    // A SORT that fails leaves no output where there was none.
    EXPECT_EQ(qkshareFileExists(expanded("OUTA.DAT").c_str()), 0);
}

TEST_F(Sort, RunsAreMergedInSeveralPassesKeepingInputOrder)
{
    // N keys of 2 digits: sort records of 6 bytes; 10 fit a half of 120
    // bytes, a merge reads at most 4 runs at once, and the 14 runs take two
    // passes.
    sortBufferLimit = 120;
    std::vector<std::string> input;
    for (int i = 0; i < 137; i++) {
        char tag[8];
        snprintf(tag, sizeof tag, "%04d", i);
        char key[4];
        snprintf(key, sizeof key, "%02d", (i * 37) % 23);
        input.push_back(std::string(tag) + key);
    }
    makeFile("in.dat", 6, input);
    ASSERT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nMASK 5,2,N\r\n"), 0);
    std::vector<std::string> expected = input;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) { return a.substr(4) < b.substr(4); });
    EXPECT_EQ(records("out.dat"), expected);
    EXPECT_FALSE(fileExists(file("SORT00701.WRK")));

    sortBufferLimit = 108;   // 9 records: below the least the buffer must hold
    EXPECT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nMASK 5,2,N\r\n"), ERR_SORT_NO_MEMORY);
}

TEST_F(Sort, TwentyFiveRecordsMakeThreeRunsAndTheirMerge)
{
    sortBufferLimit = 2 * 10 * 5;   // one-byte keys: ten records a run
    std::vector<std::string> input;
    for (int i = 0; i < 25; i++)
        input.push_back(std::string(1, static_cast<char>('a' + i % 3)) + std::to_string(100 + i));
    makeFile("in.dat", 4, input);
    ASSERT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nMASK 1,1\r\n"), 0);
    std::vector<std::string> expected = input;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) { return a[0] < b[0]; });
    EXPECT_EQ(records("out.dat"), expected);
}

TEST_F(Sort, EveryShareAndBufferSizeWritesTheRecordsAsRead)
{
    // Dates with leading blanks are changed in the record when their key is
    // built; the output holds the records as they are on file, in the order
    // a sort in memory that reads each record again gives.
    const char* const dates[] = {"991231", " 51231", "000101", " 50101", "120615", "991231", " 00101"};
    std::vector<std::string> input;
    for (int i = 0; i < 200; i++) {
        char tag[8];
        snprintf(tag, sizeof tag, "%04d", i);
        input.push_back(std::string(tag) + dates[(i * 5) % 7]);
    }
    makeFile("in.dat", 10, input);
    auto control = [](const char* share) {
        return std::string("FILE IN.DAT,,,OUT.DAT,,,,,R,,") + share + ",REPLACE\r\nMASK 5,6,C,AY\r\n";
    };
    ASSERT_EQ(sort(control("SHR")), 0);
    std::vector<std::string> reference = records("out.dat");
    std::vector<std::string> sortedReference = reference, sortedInput = input;
    std::sort(sortedReference.begin(), sortedReference.end());
    std::sort(sortedInput.begin(), sortedInput.end());
    ASSERT_EQ(sortedReference, sortedInput);
    ASSERT_NE(reference, input);
    struct Case {
        const char* share;
        int64_t limit;   // 600: runs carrying their records; 300: runs of sort records alone
    };
    const Case cases[] = {{"NOSHR", 0},   {"SHRI", 0},  {"", 0},       {"NOSHR", 600},
                          {"SHRI", 600},  {"SHR", 600}, {"NOSHR", 300}, {"SHRU", 300}};
    for (const Case& c : cases) {
        sortBufferLimit = c.limit;
        ASSERT_EQ(sort(control(c.share)), 0) << c.share << " " << c.limit;
        EXPECT_EQ(records("out.dat"), reference) << c.share << " " << c.limit;
        EXPECT_FALSE(fileExists(file("SORT00701.WRK")));
    }
}

// Text keys sorted in memory and through runs give what a stable sort by
// the fields, each in its direction, gives: duplicates keep the input
// order, bytes of 0x80 and above sort after the others, a descending
// field reverses its bytes' order, and keys that agree in their first 8
// bytes (or are shorter than 8) are told apart by the rest.
TEST_F(Sort, TextKeysOfEveryShapeSortAsAStableSortByTheirFields)
{
    // Each record: a 4-digit tag, then 20 bytes from a small alphabet, so
    // that long runs of equal bytes and many duplicates occur.
    const char alphabet[] = {'A', 'B', ' ', '\x7f', '\x80', '\xc4', '\xff'};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    std::vector<std::string> input;
    for (int i = 0; i < 3000; i++) {
        char tag[8];
        snprintf(tag, sizeof tag, "%04d", i);
        std::string r = tag;
        // The first 9 key bytes are mostly alike: most keys share their prefix.
        for (int b = 0; b < 20; b++)
            r += b < 9 && next() % 8 != 0 ? 'A' : alphabet[next() % sizeof alphabet];
        input.push_back(r);
    }
    makeFile("in.dat", 24, input);
    struct Field {
        int position, length;
        bool descending;
    };
    struct Case {
        const char* mask;
        std::vector<Field> fields;
    };
    const Case cases[] = {
        {"MASK 5,12,C", {{5, 12, false}}},
        {"MASK 5,12,C,D", {{5, 12, true}}},
        {"MASK 14,2,C", {{14, 2, false}}},
        {"MASK 20,3,C,D,5,10,C,A", {{20, 3, true}, {5, 10, false}}},
        {"MASK 15,1,C,A,16,1,C,D,17,8,C,A", {{15, 1, false}, {16, 1, true}, {17, 8, false}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected = input;
        std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
            for (const Field& f : c.fields) {
                int order = memcmp(a.data() + f.position - 1, b.data() + f.position - 1, static_cast<size_t>(f.length));
                if (order != 0)
                    return f.descending ? order > 0 : order < 0;
            }
            return false;
        });
        // In memory, then in runs of at most 100 records merged from the work file.
        for (int64_t limit : {int64_t{0}, int64_t{4000}}) {
            sortBufferLimit = limit;
            ASSERT_EQ(sort(std::string("FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\n") + c.mask + "\r\n"), 0) << c.mask;
            EXPECT_TRUE(records("out.dat") == expected) << c.mask << " with a buffer of " << limit;
        }
    }
}

TEST_F(Sort, DamagedWorkFileRunsAre4239)
{
    struct Case {
        std::vector<int32_t> counts;   // run headers, each followed by that many 6-byte records
        int32_t trailer;               // a last header with no records
        int expected;
    };
    const Case cases[] = {
        {{2, 3}, 0, 0},
        {{2}, -1, ERR_DISK_FULL},      // a negative count
        {{2}, 5, ERR_DISK_FULL},       // a count past the file's end
    };
    for (const Case& c : cases) {
        std::string bytes;
        for (int32_t n : c.counts) {
            bytes += binary(n, 4, false);
            bytes += std::string(static_cast<size_t>(n) * 6, 'r');
        }
        bytes += binary(c.trailer, 4, false);
        write("runs.wrk", bytes);
        int handle = qkshareOpen(expanded("RUNS.WRK").c_str(), nullptr, 2, QKS_NOSHR, OFW_EXISTING);
        ASSERT_GE(handle, 0);
        std::vector<SortRun> runs;
        EXPECT_EQ(readSortRuns(handle, 6, runs), c.expected);
        if (c.expected == 0) {
            ASSERT_EQ(runs.size(), 2u);
            EXPECT_EQ(runs[1].offset, 4 + 12 + 4);
            EXPECT_EQ(runs[1].count, 3);
        }
        qkshareClose(handle);
    }
    // The header of a run too short to be whole.
    write("runs.wrk", std::string("\2\0", 2));
    int handle = qkshareOpen(expanded("RUNS.WRK").c_str(), nullptr, 2, QKS_NOSHR, OFW_EXISTING);
    std::vector<SortRun> runs;
    EXPECT_EQ(readSortRuns(handle, 6, runs), ERR_DISK_FULL);
    qkshareClose(handle);
}

TEST_F(Sort, RangeTestsSelectByGroups)
{
    // Text 1 to 1 within A..M, OR numeric 5 to 6 outside (none, 10].
    makeFile("in.dat", 6, {"A   05", "Z   11", "Q   10", "M   99", "z   03", "N   12"});
    const char* control = "FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\n"
                          "RECORD I,1,1,C,\"A\",\"M\",OR\r\n"
                          "RECORD O,5,2,N,,\"10\"\r\n"
                          "MASK 1,1\r\n";
    ASSERT_EQ(sort(control), 0);
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"A   05", "M   99", "N   12", "Z   11"}));
    // AND: both tests of the group must accept.
    ASSERT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nRECORD I,1,1,C,\"A\",\"Q\",AND\r\n"
                   "RECORD I,5,2,N,\"10\",\"99\"\r\nMASK 1,1\r\n"),
              0);
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"M   99", "N   12", "Q   10"}));
    // A bound given as a field position: bytes 5-6 against bytes 3-4.
    makeFile("pos.dat", 6, {"a 1020", "b 2010", "c 3030"});
    ASSERT_EQ(sort("FILE POS.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nRECORD I,5,2,N,3\r\nMASK 1,1\r\n"), 0);
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"a 1020", "c 3030"}));
}

TEST_F(Sort, QuotedBoundsKeepTheirFullLengthAndCompareOverTheirBytes)
{
    std::string bound(40, 'k');
    std::string inside = bound + "zzzzzzzzzz";       // beyond the bound's 40 bytes: not compared
    std::string below = std::string(39, 'k') + "j" + "zzzzzzzzzz";
    makeFile("in.dat", 54, {"AAAA" + inside, "BBBB" + below});
    std::string control = "FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nRECORD I,5,50,C,\"" + bound + "\",\"" + bound +
                          "\"\r\nMASK 1,4\r\n";
    ASSERT_EQ(sort(control), 0);
    EXPECT_EQ(tags(records("out.dat")), (std::vector<std::string>{"AAAA"}));
    // 41 characters do not fit a bound.
    EXPECT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nRECORD I,5,50,C,\"" + bound + "k\"\r\nMASK 1,4\r\n"),
              ERR_SORT_RECORD_STATEMENT);
}

TEST_F(Sort, EqualCollatingValuesLetTheNextByteDecide)
{
    for (int i = 0; i < 256; i++)
        sortCollating[i] = static_cast<uint8_t>(i);
    sortCollating['a'] = 'A';
    sortAlternate = true;
    const uint8_t* x = reinterpret_cast<const uint8_t*>("aB");
    const uint8_t* y = reinterpret_cast<const uint8_t*>("Ab");
    EXPECT_EQ(sortCompareText(x, y, 2), -1);
    EXPECT_EQ(sortCompareText(y, x, 2), 1);
    const uint8_t* same = reinterpret_cast<const uint8_t*>("aa");
    const uint8_t* other = reinterpret_cast<const uint8_t*>("AA");
    EXPECT_EQ(sortCompareText(same, other, 2), 0);
    EXPECT_EQ(sortCompareText(other, same, 2), 0);
    sortAlternate = false;

    // Under ALTS EQ the range test accepts a field either way round.
    makeFile("in.dat", 2, {"aB", "Ab", "AC"});
    ASSERT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,A,REPLACE\r\nALTS EQ,65,\"Aa\"\r\n"
                   "RECORD I,1,2,C,\"aB\",\"AB\"\r\nMASK 1,2\r\n"),
              0);
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"aB"}));
}

TEST_F(Sort, ControlStatementErrors)
{
    makeFile("in.dat", 20, {"x        1234567890"});
    makeFile("full.dat", 20, {"y"});
    std::string file = "FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\n";
    std::string many;
    for (int i = 0; i < 21; i++)
        many += "1,1,C,A,";
    std::string tests;
    for (int i = 0; i < 21; i++)
        tests += "RECORD I,1,1\r\n";
    std::string longName(67, 'N');
    struct Case {
        std::string control;
        int expected;
    };
    const Case cases[] = {
        {"BOGUS 1\r\n", ERR_SORT_UNKNOWN_STATEMENT},
        {"MASK 1,1\r\n", ERR_SORT_STATEMENT_ORDER},
        {"RECORD I,1,1\r\n", ERR_SORT_STATEMENT_ORDER},
        {file + file, ERR_SORT_STATEMENT_ORDER},
        {"FILE IN.DAT,,XY,OUT.DAT\r\n", ERR_SORT_FILE_STATEMENT},
        {"FILE IN.DAT,,,OUT.DAT,,,,,Q\r\n", ERR_SORT_FILE_STATEMENT},
        {"FILE IN.DAT,,,OUT.DAT,,,,,R,X\r\n", ERR_SORT_FILE_STATEMENT},
        {"FILE IN.DAT,,,OUT.DAT,,,,,R,,FAST\r\n", ERR_SORT_FILE_STATEMENT},
        {"FILE " + longName + ",,,OUT.DAT\r\n", ERR_SORT_FILE_STATEMENT},
        {"FILE IN.DAT,DIR" + std::string(60, 'D') + ",,OUT.DAT\r\n", ERR_SORT_FILE_STATEMENT},
        {file + "MASK 1,8,L\r\n", ERR_SORT_MASK_STATEMENT},
        {file + "MASK " + many + "\r\n", ERR_SORT_MASK_STATEMENT},
        {file + "MASK 1,1,C,X\r\n", ERR_SORT_MASK_STATEMENT},
        {file + "MASK 1,1,Q\r\n", ERR_SORT_MASK_STATEMENT},
        {file + "MASK 20,2\r\n", ERR_SORT_FIELD_OUTSIDE},
        {file + tests + "MASK 1,1\r\n", ERR_SORT_TOO_MANY_TESTS},
        {file + "RECORD I,10,2,N,\"5\",\"1\"\r\nMASK 1,1\r\n", ERR_SORT_BOUNDS_REVERSED},
        {file + "RECORD I,10,2,C,\"B\",\"A\"\r\nMASK 1,1\r\n", ERR_SORT_BOUNDS_REVERSED},
        {file + "RECORD I,10,2,N,14,12\r\nMASK 1,1\r\n", 0},   // positions are not checked against each other
        {file + "RECORD X,1,1\r\nMASK 1,1\r\n", ERR_SORT_RECORD_STATEMENT},
        {file + "RECORD I,1,1,C,\"A\r\nMASK 1,1\r\n", ERR_SORT_RECORD_STATEMENT},
        {file + "RECORD I,1,1,C,,,XOR\r\nMASK 1,1\r\n", ERR_SORT_RECORD_STATEMENT},
        {file + "RECORD I,1,1,N,\"ABC\"\r\nMASK 1,1\r\n", ERR_FIELD_CONVERSION},
        {file + "ALTS RO,1,\"AB\r\nMASK 1,1\r\n", ERR_SORT_ALTS_QUOTE},
        {file + "ALTS RO,256,\"AB\"\r\nMASK 1,1\r\n", ERR_SORT_ALTS_VALUE},
        {file + "ALTS RO,255,\"AB\"\r\nMASK 1,1\r\n", ERR_SORT_ALTS_VALUE},
        {file + "SUM \"open\r\nMASK 1,1\r\n", ERR_SORT_UNCLOSED_QUOTE},
        {file, ERR_SORT_CONTROL_ENDED},
        {"FILE MISSING.DAT,,,OUT.DAT\r\nMASK 1,1\r\n", ERR_FILE_NOT_FOUND},
        {"FILE IN.DAT,,,FULL.DAT\r\nMASK 1,1\r\n", ERR_SORT_OUTPUT_NOT_EMPTY},
        {"FILE IN.DAT,,,OUT.DAT,,,,,B,,REPLACE\r\nMASK 1,1\r\n", 0},
        {"\r\n\r\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sort(c.control), c.expected) << c.control;

    makeFile("short.dat", 3, {});
    EXPECT_EQ(sort("FILE IN.DAT,,,SHORT.DAT,,,,,B\r\nMASK 1,1\r\n"), ERR_SORT_OUTPUT_SHORT);
    write("text.txt", "a line\r\n");
    EXPECT_EQ(sort("FILE TEXT.TXT,,,OUT.DAT\r\nMASK 1,1\r\n"), ERR_SORT_INPUT_NOT_INTERNAL);
    // Outside a procedure a SORT without a control file name has no control file.
    for (const char* command : {"SORT nothere.srt -N", "SORT", "SORT -N", "SORT   -n"}) {
        setRunStatus(RUNSTAT_INVALID);
        runSort(command);
        EXPECT_EQ(commandResult, ERR_SORT_CONTROL_MISSING) << command;
        EXPECT_EQ(getRunStatus(), RUNSTAT_ERROR) << command;
        EXPECT_EQ(mainActionCode, MAIN_UTILITY_DONE) << command;
        EXPECT_EQ(findUfcb(201), nullptr) << command;
        mainActionCode = MAIN_COMMAND;
    }
}

TEST_F(Sort, TwoSortJobsSortTwiceAndTrailingLinesEndQuietly)
{
    makeFile("in.dat", 2, {"b2", "a1", "c3"});
    ASSERT_EQ(sort("! first\r\nFILE IN.DAT,,,ONE.DAT,,,,,,,REPLACE\r\nMASK 1,1\r\n"
                   "FILE IN.DAT,,,TWO.DAT,,,,,,,REPLACE\r\nMASK 2,1,N,D\r\n\r\n\r\n"),
              0);
    EXPECT_EQ(records("one.dat"), (std::vector<std::string>{"a1", "b2", "c3"}));
    EXPECT_EQ(records("two.dat"), (std::vector<std::string>{"c3", "b2", "a1"}));
}

// A line that is no statement anywhere in the control file, after a MASK
// too, fails the command (7801) before anything is sorted: no output is
// made, with or without REPLACE, and an earlier output stays as it was.
TEST_F(Sort, ALineThatIsNoStatementFailsBeforeAnyOutputIsWritten)
{
    makeFile("in.dat", 2, {"b2", "a1", "c3"});
    for (const char* options : {"", "REPLACE"}) {
        SCOPED_TRACE(*options ? options : "without REPLACE");
        const std::string statement = std::string("FILE IN.DAT,,,OUT.DAT,,,,,,,") + options + "\r\n";
        EXPECT_EQ(sort(statement + "MASK 1,1\r\nTOTAL 2\r\n"), ERR_SORT_UNKNOWN_STATEMENT);
        EXPECT_FALSE(fileExists(file("out.dat")));
        EXPECT_EQ(sort(statement + "MASK 1,1\r\n" + statement + "MASK 2,1\r\nEND\r\n"), ERR_SORT_UNKNOWN_STATEMENT);
        EXPECT_FALSE(fileExists(file("out.dat")));
    }
    makeFile("out.dat", 2, {"zz"});
    EXPECT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nMASK 1,1\r\nTOTAL 2\r\n"), ERR_SORT_UNKNOWN_STATEMENT);
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"zz"}));
}

// Control lines as people type them: words in lower case, blanks and tabs
// around the words and tokens, a comment, a line of a tab alone; and a file
// sorted onto itself, which is refused with or without REPLACE before
// anything is written: the input cannot be the output too.
TEST_F(Sort, ControlLinesAsTypedAndAFileSortedOntoItself)
{
    makeFile("in.dat", 2, {"b2", "a1", "c3"});
    ASSERT_EQ(sort("! by letter\r\n\t\r\n  file in.dat , , , out.dat , , , , , , , replace\r\n"
                   "\tmask 1 , 1 , c , d\t\r\n"),
              0);
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"c3", "b2", "a1"}));
    EXPECT_EQ(sort("FILE IN.DAT,,,IN.DAT\r\nMASK 1,1\r\n"), ERR_FILE_IN_USE);
    EXPECT_EQ(records("in.dat"), (std::vector<std::string>{"b2", "a1", "c3"}));
    EXPECT_EQ(sort("FILE IN.DAT,,,IN.DAT,,,,,,,REPLACE\r\nMASK 1,1\r\n"), ERR_FILE_IN_USE);
    EXPECT_EQ(records("in.dat"), (std::vector<std::string>{"b2", "a1", "c3"}));
}

TEST_F(Sort, MessagesShowCommentsAndTheSummary)
{
    makeFile("in.dat", 2, {"b2", "a1", "c3"});
    appendKeyToQueue(' ');
    ASSERT_EQ(sort("! sorting the test file\r\nFILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nRECORD I,1,1,C,\"a\",\"b\"\r\n"
                   "SUM Fertig,Gelesen,,Geschrieben\r\nMASK 1,1\r\n",
                   ""),
              0);
    std::vector<std::string> rows = screen();
    EXPECT_EQ(rows[8].find("Fertig"), static_cast<size_t>((70 - 25) / 2)) << screenText();
    EXPECT_NE(rows[9].find("Gelesen"), std::string::npos);
    EXPECT_NE(rows[9].find("     3"), std::string::npos) << screenText();
    EXPECT_NE(rows[10].find("Records selected"), std::string::npos);
    EXPECT_NE(rows[10].find("     2"), std::string::npos);
    EXPECT_NE(rows[11].find("Geschrieben"), std::string::npos);
    EXPECT_NE(rows[11].find("     2"), std::string::npos);
    EXPECT_NE(rows[13].find("Press any key to continue"), std::string::npos);
}

// SORT with its messages starts on a cleared console and clears it again
// for its summary: nothing shown before it is left beside the summary.
TEST_F(Sort, TheMessagesAndTheSummaryStandOnAClearedConsole)
{
    makeFile("in.dat", 2, {"b2", "a1", "c3"});
    for (int row = 0; row < ROWS; row++) {
        std::string text = "EARLIER OUTPUT ON ROW " + std::to_string(row);
        remoteScreenPrint(&consoleUfcb, SCREEN_PRINT, RowCol(row, 0),
                          {.text = text.c_str(), .count = static_cast<int>(text.size())});
    }
    ASSERT_TRUE(screenHas("EARLIER OUTPUT ON ROW 23"));
    appendKeyToQueue(' ');
    ASSERT_EQ(sort("! the comment\r\nFILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nSUM All done\r\nMASK 1,1\r\n", ""), 0);
    EXPECT_FALSE(screenHas("EARLIER OUTPUT")) << screenText();
    EXPECT_TRUE(screenHas("All done")) << screenText();
    EXPECT_TRUE(screenHas("Press any key to continue")) << screenText();
}

// The other workstation that holds a record lock on the input, and what
// the console showed on row 22 when the sort asked for a key.
FileHolder* lockHolder = nullptr;
std::string promptRow;
int32_t answerKey = 0;

int32_t answerLockedPrompt()
{
    std::string row(80, ' ');
    terminalGrid->readChars(22, 0, 80, reinterpret_cast<uint8_t*>(row.data()));
    promptRow = row.substr(0, row.find_last_not_of(' ') + 1);
    // The lock goes before the key that asks for another try.
    if (answerKey != 'A' && answerKey != 'a') {
        EXPECT_EQ(lockHolder->ask("unlockrec " + std::to_string(lockHolder->handle) + " 2"), 0);
    }
    return answerKey;
}

TEST_F(Sort, ALockedInputRecordAsksToRetryOrAbort)
{
    makeFile("in.dat", 2, {"c3", "a1", "b2"});
    // Where the buffer leaves no room for the records beside their sort
    // records (15 of 6 bytes), the output step reads each input record
    // again by its number.
    sortBufferLimit = 180;
    ASSERT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,,SHR,REPLACE\r\nMASK 1,2\r\n"), 0);
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"a1", "b2", "c3"}));
    const std::string message = "Master file record is locked--press any key to retry or A to abort.";
    for (int32_t key : {'A', 'a', ' ', 'x'}) {
        SCOPED_TRACE(key);
        FileHolder other;
        ASSERT_TRUE(other.open(file("in.dat"), 2, 3));
        ASSERT_EQ(other.ask("lockrec " + std::to_string(other.handle) + " 2 0"), 0);
        // Opened for update and shared, the input's reads take record locks.
        ASSERT_EQ(openNumber(2, "NAME=IN.DAT, SHR, WAIT=0", {INTERNAL, OUTIN}), 0);
        ASSERT_EQ(openNumber(3, "NAME=KEPT.DAT, RECL=2, REPLACE", {INTERNAL, OUTPUT}), 0);
        ufcb* input = findUfcb(2);
        ufcb* output = findUfcb(3);
        ASSERT_NE(input->uflocking, 0);
        lockHolder = &other;
        promptRow.clear();
        answerKey = key;
        keysExhaustedKey = answerLockedPrompt;
        uint8_t sortRecord[6] = {'a', '1', 2, 0, 0, 0};
        int result = sortOutputRecord(sortRecord, input, SORT_OUT_RECORD, output);
        keysExhaustedKey = nullptr;
        EXPECT_EQ(promptRow, std::string(6, ' ') + message);
        EXPECT_EQ(screen()[22], "") << "the prompt is cleared after the key";
        bool abort = key == 'A' || key == 'a';
        EXPECT_EQ(result, abort ? ERR_RECORD_LOCKED : 0);
        EXPECT_EQ(closeUserFile(output, nullptr), 0);
        EXPECT_EQ(closeUserFile(input, nullptr), 0);
        EXPECT_EQ(records("kept.dat"), abort ? std::vector<std::string>{} : std::vector<std::string>{"a1"});
    }
}

// Another workstation changes a record of the shared input once the sort
// has read it (here at the end of the work file, after the one pass):
// the output holds each record as the pass read it, in the place of the
// key it carried then, and the record locks the other workstation holds
// on the input stay its own.
std::string changedInput;
int changesMade = 0;

void changeInputAtTheRunsEnd(int, int64_t, const void* bytes, int64_t count)
{
    static const uint8_t end[4] = {};
    if (count != 4 || !bytes || memcmp(bytes, end, 4) != 0 || changesMade++ > 0)
        return;
    int fd = ::open(changedInput.c_str(), O_RDWR | O_CLOEXEC);
    std::string content(4096, '\0');
    ssize_t got = pread(fd, content.data(), content.size(), 0);
    size_t at = content.find("k25");
    if (got > 0 && at != std::string::npos) {
        EXPECT_EQ(pwrite(fd, "a99", 3, static_cast<off_t>(at)), 3);
    }
    close(fd);
}

TEST_F(Sort, ASharedInputGoesOutAsItsOnePassReadIt)
{
    std::vector<std::string> input;
    for (int i = 0; i < 30; i++)
        input.push_back("k" + std::to_string(10 + (i * 7) % 30) + " ");
    makeFile("in.dat", 4, input);
    FileHolder other;
    ASSERT_TRUE(other.open(file("in.dat"), 2, QKS_SHR_OUTPUT));
    ASSERT_EQ(other.ask("lockrec " + std::to_string(other.handle) + " 3 0"), 0);
    // 12 records a run beside their sort records: three runs, then the merge.
    sortBufferLimit = 360;
    changedInput = file("in.dat");
    changesMade = 0;
    fileOsChangeHook = changeInputAtTheRunsEnd;
    int result = sort("FILE IN.DAT,,,OUT.DAT,,,,,,,SHR,REPLACE\r\nMASK 1,3\r\n");
    fileOsChangeHook = nullptr;
    ASSERT_EQ(result, 0);
    EXPECT_EQ(changesMade, 1);
    std::vector<std::string> expected = input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(records("out.dat"), expected);
    EXPECT_EQ(other.ask("unlockrec " + std::to_string(other.handle) + " 3"), 0) << "the other's lock is held still";
    other.finish();
    std::vector<std::string> changed = records("in.dat");
    EXPECT_EQ(std::count(changed.begin(), changed.end(), "a99 "), 1);
}

TEST_F(Sort, TheCommandRunsFromThePromptAfterAFailure)
{
    write("bad.srt", "BOGUS\r\n");
    makeFile("in.dat", 2, {"b2", "a1"});
    write("good.srt", "FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nMASK 1,1\r\n");
    type("SORT bad.srt -N\nSORT good.srt -N\n");
    EXPECT_EQ(records("out.dat"), (std::vector<std::string>{"a1", "b2"}));
}

TEST_F(Sort, AStaleWorkFileIsReplacedAndRemoved)
{
    sortBufferLimit = 180;   // 10 records a run
    std::vector<std::string> input;
    for (int i = 0; i < 40; i++)
        input.push_back(std::to_string(1000 - i));
    makeFile("in.dat", 4, input);
    std::string control = "FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nMASK 1,4,N\r\n";
    std::string work = expanded("SORT00701.WRK");
    int handle = qkshareOpen(work.c_str(), nullptr, 2, QKS_NOSHR, OFW_REPLACE);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(qkWrite(handle, "stale", 5), 5);
    qkshareClose(handle);
    ASSERT_EQ(sort(control), 0);
    EXPECT_EQ(records("out.dat").front(), "1000");
    EXPECT_EQ(qkshareFileExists(work.c_str()), 0);
}

TEST_F(Sort, TwoSessionsOfOneWorkstationSortInOneFolderAtOnce)
{
    std::vector<std::string> inputs[2];
    for (int s = 0; s < 2; s++) {
        for (int i = 0; i < 3000; i++)
            inputs[s].push_back(std::to_string(100000 + (i * (s ? 7919 : 104729)) % 9973));
        makeFile(s ? "in2.dat" : "in1.dat", 6, inputs[s]);
        write(s ? "two.srt" : "one.srt", std::string("FILE ") + (s ? "IN2.DAT" : "IN1.DAT") + ",,," +
                                             (s ? "OUT2.DAT" : "OUT1.DAT") + ",,,,,,,REPLACE\r\nMASK 1,6,N\r\n");
    }
    pid_t children[2];
    for (int s = 0; s < 2; s++) {
        children[s] = fork();
        if (children[s] == 0) {
            setWorkstationIdentity(7, s + 1);
            sortBufferLimit = 2000;   // 100 records a run: about 30 runs each
            runSort(s ? "SORT two.srt -N" : "SORT one.srt -N");
            _exit(commandResult == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int s = 0; s < 2; s++) {
        std::vector<std::string> expected = inputs[s];
        std::stable_sort(expected.begin(), expected.end());
        EXPECT_EQ(records(s ? "out2.dat" : "out1.dat"), expected) << s;
    }
}

// Writes of files counted in a child that is killed at the chosen one.
int writeCalls = 0, killAtWrite = 0;
void killAtChosenWrite(int, int64_t, const void*, int64_t)
{
    if (++writeCalls == killAtWrite)
        raise(SIGKILL);
}

// REPLACE writes the output beside the earlier one and renames it over it
// at the end: killed at any write, the output is the earlier one whole or
// the new one whole, and the next SORT removes what a killed one left.
TEST_F(Sort, AKilledReplaceLeavesTheEarlierOutputWhole)
{
    std::vector<std::string> input;
    for (int i = 0; i < 12000; i++)
        input.push_back(std::to_string(100000 + (i * 7919) % 99991) + " and a record long enough to take blocks");
    makeFile("in.dat", 48, input);
    ASSERT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nMASK 1,6,N,D\r\n"), 0);
    std::vector<std::string> earlier = records("out.dat");
    ASSERT_EQ(earlier.size(), input.size());
    std::vector<std::string> later = earlier;
    std::reverse(later.begin(), later.end());
    write("up.srt", "FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nMASK 1,6,N,A\r\n");
    int killedInside = 0;
    for (int n = 1;; n++) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writeCalls = 0;
            killAtWrite = n;
            fileOsChangeHook = killAtChosenWrite;
            runSort("SORT up.srt -N");
            _exit(commandResult == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::vector<std::string> now = records("out.dat");
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(now, later);
            break;
        }
        EXPECT_TRUE(now == earlier || now == later) << "killed at write " << n << ": " << now.size() << " records";
        killedInside += now == earlier;
        ASSERT_LT(n, 200);
    }
    EXPECT_GE(killedInside, 3);   // kills fell among the output's writes
    EXPECT_TRUE(namesStartingWith(".", "out.dat.new").empty());
    // A killed SORT's output beside the earlier one is removed by the next.
    write("out.dat.new9999999-0123456789abcdef", "half an output");
    ASSERT_EQ(sort("FILE IN.DAT,,,OUT.DAT,,,,,,,REPLACE\r\nMASK 1,6,N,D\r\n"), 0);
    EXPECT_EQ(records("out.dat"), earlier);
    EXPECT_TRUE(namesStartingWith(".", "out.dat.new").empty());
}

}  // namespace
