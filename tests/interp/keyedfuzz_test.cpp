// A bounded fuzz run over keyed files: data files and key files of every
// kind (B-tree version 1 and 2, ISAM) with bytes of their headers, B-tree
// headers and nodes changed, cut short or lengthened, then opened through
// OPEN and read, written, rewritten and deleted through their file numbers.
// Whatever the bytes, every action ends in an error number or a result:
// no crash and no report of the sanitizers. The run is fixed by its seed;
// ZV_KEYED_FUZZ_RUNS and ZV_KEYED_FUZZ_SEED ask for a longer or another one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/countedtext.h"
#include "core/zvalloc.h"
#include "files/fileio.h"
#include "files/ufcb.h"
#include "support/testsupport.h"
#include "support/userfiles.h"

namespace {

enum : uint8_t { INTERNAL = 25, INPUT = 26, OUTIN = 28, SEQUENTIAL = 29, KEYED = 31 };

const int RECL = 24;

// One valid pair of files to start each damaged copy from.
struct Base {
    std::string name;
    std::string data, key;
    int nodeSize;   // bytes of a node after the 512 bytes of headers; 0 for ISAM
    int records;
};

long environmentNumber(const char* name, long fallback)
{
    const char* text = getenv(name);
    return text && *text ? strtol(text, nullptr, 10) : fallback;
}

std::string recordText(unsigned value)
{
    char text[40];
    snprintf(text, sizeof text, "K%07u name %04u%-10s", value, value % 9973, "x");
    return std::string(text, RECL);
}

struct KeyedFileFuzz : UserFileTest {
    std::mt19937 random;

    unsigned next(unsigned bound) { return bound ? static_cast<unsigned>(random() % bound) : 0; }

    // The search key of the next keyed read: up to the whole key, sometimes longer.
    static void setSearchKey(ufcb* unit, const std::string& key)
    {
        if (!unit->ufsearchkey)
            unit->ufsearchkey = static_cast<uint8_t*>(ZV_CALLOC(1, 256));
        setCountedLength(unit->ufsearchkey, static_cast<int16_t>(key.size()));
        memcpy(countedBytes(unit->ufsearchkey), key.data(), key.size());
    }

    // The record buffer holds the record length the data file has, as the
    // I/O statements fill it.
    static void setRecord(ufcb* unit, const std::string& text)
    {
        size_t length = static_cast<size_t>(std::max<int16_t>(unit->ufreclen, 0));
        std::string record = text;
        record.resize(length, ' ');
        memcpy(countedBytes(unit->uflinebuf), record.data(), length);
        setCountedLength(unit->uflinebuf, static_cast<int16_t>(length));
    }

    Base makeBase(const std::string& name, const char* kind, int version, int records, bool inOrder)
    {
        defaultBtreeVersion = version;
        std::string open = "NAME=" + name + ".dat,RECL=24,REPLACE,KFNAME=" + name + ".key,KPS=1/14,KLN=8/4," + kind;
        EXPECT_EQ(openNumber(1, open, {INTERNAL, OUTIN, KEYED}), 0) << open;
        ufcb* unit = findUfcb(1);
        for (int i = 0; unit && i < records; i++) {
            setRecord(unit, recordText(inOrder ? static_cast<unsigned>(i * 3) : next(100000)));
            unit->ufcurrent = 0;
            EXPECT_EQ(fileio(unit, FILEIO_WRITE_KEYED), 0);
        }
        if (unit) {
            EXPECT_EQ(closeUserFile(unit, nullptr), 0);
        }
        defaultBtreeVersion = 1;
        Base base{name, readFile(dir.file(name + ".dat")), readFile(dir.file(name + ".key")), 0, records};
        if (std::string(kind) == "ISAM") {
            // Records written in key order make a valid sorted area.
            if (inOrder) {
                memcpy(&base.key[4], &records, 4);
            }
        } else {
            base.nodeSize = version == 2 ? 1024 : (static_cast<uint8_t>(base.key[256 + 250]) |
                                                   static_cast<uint8_t>(base.key[256 + 251]) << 8);
        }
        return base;
    }

    uint8_t newByte(uint8_t old)
    {
        static const uint8_t chosen[] = {0, 1, 2, 4, 7, 0x7F, 0x80, 0xFF, 0xFE, 12, 13, 128};
        switch (next(4)) {
        case 0: return static_cast<uint8_t>(next(256));
        case 1: return chosen[next(sizeof chosen)];
        case 2: return static_cast<uint8_t>(old + 1);
        default: return static_cast<uint8_t>(old - 1);
        }
    }

    // One to four changes: a byte of a header or a node, anywhere, or the
    // file cut short or lengthened.
    void damage(std::string& bytes, int nodeSize)
    {
        int changes = 1 + static_cast<int>(next(4));
        for (int c = 0; c < changes && !bytes.empty(); c++) {
            size_t at;
            switch (next(6)) {
            case 0:
            case 1: at = next(std::min<unsigned>(static_cast<unsigned>(bytes.size()), 40)); break;
            case 2: at = 256 + next(256); break;
            case 3: {
                int size = nodeSize > 0 ? nodeSize : RECL / 2 + 5;
                unsigned nodes = static_cast<unsigned>(bytes.size() > 512 ? (bytes.size() - 512) / size + 1 : 1);
                at = 512 + next(nodes) * static_cast<size_t>(size) + next(12);
                break;
            }
            case 4: {
                if (next(2))
                    bytes.resize(next(static_cast<unsigned>(bytes.size()) + 1));
                else
                    bytes.append(next(1100), static_cast<char>(next(256)));
                continue;
            }
            default: at = next(static_cast<unsigned>(bytes.size())); break;
            }
            if (at < bytes.size())
                bytes[at] = static_cast<char>(newByte(static_cast<uint8_t>(bytes[at])));
        }
    }

    // Keyed actions in a random order through a file number that opened.
    void exercise(ufcb* unit, int records)
    {
        for (int step = 0; step < 40; step++) {
            switch (next(10)) {
            case 0:
            case 1:
                setSearchKey(unit, recordText(next(static_cast<unsigned>(records) * 3 + 3)).substr(0, 1 + next(14)));
                fileio(unit, next(2) ? FILEIO_READ_KEY_EQUAL : FILEIO_READ_KEY_NOT_LESS);
                break;
            case 2: fileio(unit, FILEIO_READ_KEY_NEXT); break;
            case 3: fileio(unit, FILEIO_READ_KEY_PRIOR); break;
            case 4: fileio(unit, next(2) ? FILEIO_READ_KEY_LAST : FILEIO_READ_KEY_AGAIN); break;
            case 5: fileio(unit, FILEIO_RESTORE_INDEX); break;
            case 6:
                if (unit->ufmode & OPEN_OUTPUT) {
                    setRecord(unit, recordText(next(100000)));
                    unit->ufcurrent = 0;
                    fileio(unit, FILEIO_WRITE_KEYED);
                }
                break;
            case 7:
                if ((unit->ufmode & OPEN_OUTPUT) && fileio(unit, FILEIO_READ_KEY_NEXT) == 0) {
                    setRecord(unit, recordText(next(100000)));
                    fileio(unit, FILEIO_REWRITE_KEYED);
                }
                break;
            case 8:
                if ((unit->ufmode & OPEN_OUTPUT) && fileio(unit, FILEIO_READ_KEY_NEXT) == 0)
                    fileio(unit, FILEIO_DELETE_KEYED);
                break;
            default: fileioRecord(unit, FILEIO_READ_KEY_NEXT, 0, KEYREAD_KEY_ONLY); break;
            }
        }
    }

    void runOne(const Base& base)
    {
        std::string data = base.data, key = base.key;
        int target = static_cast<int>(next(10));
        if (target < 7)
            damage(key, base.nodeSize);
        if (target >= 5)
            damage(data, 0);
        writeFile(dir.file("f.dat"), data);
        writeFile(dir.file("f.key"), key);

        bool output = next(3) != 0;
        std::string text = std::string("NAME=f.dat,KFNAME=f.key") + (next(3) == 0 ? ",SHR" : "") +
                           (next(4) == 0 ? ",KPS=1/14,KLN=8/4" : "");
        if (openNumber(2, text, {INTERNAL, output ? OUTIN : INPUT, KEYED}) == 0) {
            ufcb* unit = findUfcb(2);
            ASSERT_NE(unit, nullptr);
            exercise(unit, base.records);
            closeUserFile(unit, nullptr);
        }
        if (openNumber(3, "NAME=f.dat", {INTERNAL, INPUT, SEQUENTIAL}) == 0) {
            ufcb* unit = findUfcb(3);
            ASSERT_NE(unit, nullptr);
            for (int i = 0; i < 2000 && fileio(unit, FILEIO_READ_NEXT) == 0; i++) {
            }
            closeUserFile(unit, nullptr);
        }
        ASSERT_EQ(userUnits->head.ufnext, nullptr);
    }
};

TEST_F(KeyedFileFuzz, DamagedHeadersAndNodesEndInErrorsNotCrashes)
{
    long seed = environmentNumber("ZV_KEYED_FUZZ_SEED", 1);
    long runs = environmentNumber("ZV_KEYED_FUZZ_RUNS", 600);
    random.seed(static_cast<unsigned>(seed));
    std::vector<Base> bases = {
        makeBase("v1few", "BTREE", 1, 3, false),     makeBase("v1many", "BTREE", 1, 400, false),
        makeBase("v2few", "BTREE", 2, 3, false),     makeBase("v2many", "BTREE", 2, 600, false),
        makeBase("isamfew", "ISAM", 1, 3, false),    makeBase("isammany", "ISAM", 1, 200, false),
        makeBase("isamsorted", "ISAM", 1, 200, true),
    };
    for (long run = 0; run < runs && !HasFatalFailure(); run++) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " run " + std::to_string(run));
        runOne(bases[next(static_cast<unsigned>(bases.size()))]);
    }
}

}  // namespace
