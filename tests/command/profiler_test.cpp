// DEBUG PROFILE in a command session: TIMED and SAMPLED profile files read
// back record by record, STOP, restarts, and failures that end profiling.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "core/byteorder.h"
#include "core/errors.h"
#include "core/threads.h"
#include "interp/profiler.h"
#include "session.h"

namespace {

struct Record {
    int type = 0;
    int id = 0;
    int32_t line = 0;
    int clause = 0;
    int64_t nanoseconds = 0;
    std::string name;
};

// A short reader of profile files: every record by its type; false on a
// type that does not exist or a record cut short.
bool readProfile(const std::string& bytes, std::vector<Record>& out)
{
    auto u = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
    size_t at = 0;
    while (at < bytes.size()) {
        Record r;
        r.type = u(at);
        size_t left = bytes.size() - at - 1;
        switch (r.type) {
        case 1: {
            if (left < 4)
                return false;
            r.id = u(at + 1) << 8 | u(at + 2);
            size_t n = static_cast<size_t>(u(at + 3) << 8 | u(at + 4));
            if (left < 4 + n)
                return false;
            r.name = bytes.substr(at + 5, n);
            at += 5 + n;
            break;
        }
        case 3:
        case 5:
            if (left < 7)
                return false;
            r.id = u(at + 1) << 8 | u(at + 2);
            r.line = static_cast<int32_t>(static_cast<uint32_t>(u(at + 3)) << 24 | u(at + 4) << 16 | u(at + 5) << 8 | u(at + 6));
            r.clause = u(at + 7);
            at += 8;
            break;
        case 4:
            if (left < 8)
                return false;
            for (int i = 1; i <= 8; i++)
                r.nanoseconds = r.nanoseconds << 8 | u(at + static_cast<size_t>(i));
            at += 9;
            break;
        case 7: {
            if (left < 1 || left < 1u + u(at + 1))
                return false;
            r.name = bytes.substr(at + 2, u(at + 1));
            at += 2 + r.name.size();
            break;
        }
        case 6:
        case 8:
        case 9:
            at += 1;
            break;
        default:
            return false;
        }
        out.push_back(r);
    }
    return true;
}

class Profiler : public CommandSession {
protected:
    void TearDown() override
    {
        stopProfiler();
        CommandSession::TearDown();
    }
};

TEST(ProfileStores, BigEndianAtAnyAddress)
{
    uint8_t bytes[16] = {};
    uint8_t* p = putByte(bytes + 1, 0x1AB);
    p = putShortBE(p, 0x12345);
    p = putLongBE(p, 0x89ABCDEF);
    p = putInt64BE(p, -2);
    EXPECT_EQ(p, bytes + 16);
    const uint8_t expected[16] = {0, 0xAB, 0x23, 0x45, 0x89, 0xAB, 0xCD, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(std::string(bytes, bytes + 16), std::string(expected, expected + 16));
    EXPECT_EQ(swapInt64(0x0102030405060708ULL), 0x0807060504030201ULL);
}

TEST_F(Profiler, TimedWritesOneTriplePerClause)
{
    EXPECT_EQ(typeError("10 A=1\n20 B=2 : C=3\n30 D=4\nDEBUG PROFILE TIMED prof.dat\nRUN\n"), 0);
    // The last clause is closed as the run ends, so the stops add nothing:
    // four clauses, four triples.
    EXPECT_EQ(typeError("DEBUG PROFILE STOP\nDEBUG PROFILE STOP\n"), 0);
    std::vector<Record> records;
    ASSERT_TRUE(readProfile(read("prof.dat"), records));
    ASSERT_EQ(records.size(), 1u + 4 * 3);
    EXPECT_EQ(records[0].type, 1);
    EXPECT_EQ(records[0].id, 1);
    EXPECT_EQ(records[0].name, t.curpcb->progname);
    const int32_t lines[4][2] = {{10, 1}, {20, 1}, {20, 2}, {30, 1}};
    for (int i = 0; i < 4; i++) {
        const Record* r = &records[1 + 3 * static_cast<size_t>(i)];
        EXPECT_EQ(r[0].type, 3);
        EXPECT_EQ(r[0].id, 1);
        EXPECT_EQ(r[0].line, lines[i][0]);
        EXPECT_EQ(r[0].clause, lines[i][1]);
        EXPECT_EQ(r[1].type, 4);
        EXPECT_GE(r[1].nanoseconds, 0);
        EXPECT_EQ(r[2].type, 6);
    }
    EXPECT_EQ(profilerMode, PROFILE_OFF);
    // Ids start at 1 again in a new profile.
    EXPECT_EQ(typeError("DEBUG PROFILE TIMED two.dat\nRUN\nDEBUG PROFILE STOP\n"), 0);
    records.clear();
    ASSERT_TRUE(readProfile(read("two.dat"), records));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].type, 1);
    EXPECT_EQ(records[0].id, 1);
}

TEST_F(Profiler, SampledWritesTheCallStackAndCanBeStartedAgainAndAgain)
{
    type("10 FOR I=1 TO 30\n20 GOSUB 100\n30 NEXT I\n40 STOP\n100 FOR J=1 TO 3000\n110 NEXT J\n120 RETURN\n");
    // More starts than the process has thread slots: each ended sampler's
    // slot serves the next.
    for (int i = 0; i < THREAD_SLOTS + 2; i++)
        ASSERT_EQ(typeError("DEBUG PROFILE SAMPLED s.dat\n"), 0) << i;
    EXPECT_EQ(profilerMode, PROFILE_SAMPLED);
    EXPECT_EQ(typeError("RUN\nDEBUG PROFILE STOP\n"), 0);
    std::vector<Record> records;
    ASSERT_TRUE(readProfile(read("s.dat"), records));
    // Every sample: 3, then (8 or 7, 5) per frame, then 9 and 6; some inside the subroutine.
    int samples = 0;
    for (size_t i = 0; i < records.size();) {
        if (records[i].type == 1) {
            i++;
            continue;
        }
        ASSERT_EQ(records[i].type, 3) << i;
        i++;
        while (i < records.size() && (records[i].type == 8 || records[i].type == 7)) {
            ASSERT_LT(i + 1, records.size());
            EXPECT_EQ(records[i + 1].type, 5);
            EXPECT_EQ(records[i + 1].line, 20);
            i += 2;
        }
        ASSERT_LT(i + 1, records.size());
        EXPECT_EQ(records[i].type, 9);
        EXPECT_EQ(records[i + 1].type, 6);
        i += 2;
        samples++;
    }
    EXPECT_GT(samples, 0);
    EXPECT_EQ(profilerMode, PROFILE_OFF);
}

// A sampler's slot goes back once its thread has ended, and only its own:
// a worker that took the slot a stopped sampler gave back keeps it through
// later starts and stops.
namespace {
void waitingWorker(void*)
{
    waitForThreadSignal();
}
}

TEST_F(Profiler, ASamplerGivesBackItsOwnSlotAndNoOther)
{
    ASSERT_EQ(typeError("DEBUG PROFILE SAMPLED s.dat\nDEBUG PROFILE STOP\n"), 0);
    int free = 0;
    for (const ThreadSlot& slot : threadTable)
        free += slot.threadId == 0;
    int64_t worker = startThread(waitingWorker, nullptr);
    ASSERT_GT(worker, 0);
    int slot = findThreadSlot(static_cast<uint32_t>(worker));
    ASSERT_GE(slot, 0);
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(typeError("DEBUG PROFILE SAMPLED s.dat\nDEBUG PROFILE STOP\n"), 0) << i;
    EXPECT_EQ(threadTable[slot].threadId, static_cast<uint32_t>(worker));
    int freeAfter = 0;
    for (const ThreadSlot& entry : threadTable)
        freeAfter += entry.threadId == 0;
    EXPECT_EQ(freeAfter, free - 1);
    EXPECT_EQ(signalThread(static_cast<uint32_t>(worker)), 0);
    releaseThreadSlot(static_cast<uint32_t>(worker));
}

TEST_F(Profiler, FailuresLeaveProfilingOff)
{
    EXPECT_EQ(typeError("DEBUG PROFILE\n"), ERR_BAD_STATEMENT_FORM);
    EXPECT_EQ(typeError("DEBUG PROFILE FAST x.dat\n"), ERR_BAD_STATEMENT_FORM);
    EXPECT_NE(typeError("DEBUG PROFILE TIMED nofolder/x.dat\n"), 0);
    EXPECT_EQ(profilerMode, PROFILE_OFF);
    // No free thread slot: the start fails with 9000 and leaves no profile.
    ThreadSlot saved[THREAD_SLOTS];
    for (int i = 0; i < THREAD_SLOTS; i++) {
        saved[i] = threadTable[i];
        if (!threadTable[i].threadId)
            threadTable[i].threadId = 0x7FFF0000u + static_cast<uint32_t>(i);
    }
    EXPECT_EQ(typeError("DEBUG PROFILE SAMPLED full.dat\n"), ERR_OUT_OF_MEMORY);
    for (int i = 0; i < THREAD_SLOTS; i++)
        threadTable[i].threadId = saved[i].threadId;
    EXPECT_EQ(profilerMode, PROFILE_OFF);
    EXPECT_EQ(read("full.dat"), "");
    // A write that fails ends the profile and is kept.
    typeError("10 FOR I=1 TO 8000\n20 NEXT I\n");
    EXPECT_EQ(typeError("DEBUG PROFILE TIMED limited.dat\n"), 0);
    EXPECT_EQ(profilerMode, PROFILE_TIMED);
    // Files of this process may not grow past 4096 bytes while the program runs.
    rlimit savedLimit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
    auto savedSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = savedLimit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    int error = typeError("RUN\n");
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    signal(SIGXFSZ, savedSignal);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(profilerMode, PROFILE_OFF);
    EXPECT_NE(profileWriteError, 0);
    // What was written before the failure stays.
    EXPECT_EQ(read("limited.dat").size(), 4096u);
    EXPECT_EQ(typeError("DEBUG PROFILE STOP\n"), 0);
}

} // namespace
