// A linked data file with a key file, its keyed DELETE and its keyed WRITE
// into a deleted record's slot killed at each of their write calls: after
// the reopen the record stands as before the statement or as the statement
// left it, the chain of active records runs whole both ways, the chain of
// deleted records holds deleted records only, and the key file finds every
// active record.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "files/fileformat.h"
#include "support/keyedcrash.h"
#include "support/keyedtrialfolder.h"
#include "support/testsupport.h"

namespace {

using keyedcrash::Files;
using keyedcrash::RECL;

const int LINKS = 8;   // the next and previous record numbers before the data

struct KeyedLinked : KeyedTrialFolder {};

std::string linkedOpenText(keyedcrash::Kind kind) { return keyedcrash::openText(kind) + ", LINKED"; }

// The data after the links of the record written for key.
std::string payloadOf(const std::string& key) { return keyedcrash::recordOf(key).substr(LINKS); }

enum Statement { DELETE, WRITE_INTO_DELETED };

// The file as every trial starts: 20 records, the 5th and 10th deleted, so
// that a WRITE takes the 10th's slot from the deleted chain.
std::vector<std::string> makeLinkedFile(keyedcrash::Kind kind)
{
    std::vector<std::string> keys;
    for (uint32_t i = 0; i < 20; i++)
        keys.push_back(keyedcrash::keyOf(30000 + 7 * i));
    Files files;
    EXPECT_EQ(Files::open(1, linkedOpenText(kind) + ", RECL=" + std::to_string(RECL) + ", REPLACE, KPS=9, KLN=8"), 0);
    for (const std::string& key : keys)
        EXPECT_EQ(keyedcrash::writeKeyed(1, key), 0) << key;
    for (size_t i : {4u, 9u}) {
        std::string record;
        EXPECT_GT(keyedcrash::readKeyed(1, keys[i], &record), 0);
        EXPECT_EQ(fileio(findUfcb(1), FILEIO_DELETE_KEYED), 0);
    }
    Files::close(1);
    return keys;
}

// The statement of the trial through file number 1.
int makeStatement(Statement statement, const std::string& target, const std::string& anchor)
{
    std::string record;
    int got = keyedcrash::readKeyed(1, statement == DELETE ? target : anchor, &record);
    if (got < 0)
        return -got;
    if (statement == DELETE)
        return fileio(findUfcb(1), FILEIO_DELETE_KEYED);
    return keyedcrash::writeKeyed(1, target);
}

// The links of the file on disk: empty, or what is wrong with them.
std::string checkLinks(fcb* file)
{
    std::string bytes = readFile("crash.dat");
    auto at = [&](int32_t r) { return reinterpret_cast<const uint8_t*>(bytes.data()) + file->headerLength + int64_t{r - 1} * (RECL + 1); };
    int32_t count = static_cast<int32_t>((static_cast<int64_t>(bytes.size()) - file->headerLength) / (RECL + 1));
    auto active = [&](int32_t r) { return r >= 1 && r <= count && !isDeletedRecordStatus(at(r)[0]); };
    auto next = [&](int32_t r) { return getLink(at(r) + 1); };
    auto previous = [&](int32_t r) { return getLink(at(r) + 1 + 4); };
    int32_t head = 0;
    int heads = 0, actives = 0;
    for (int32_t r = 1; r <= count; r++) {
        if (!active(r))
            continue;
        actives++;
        if (next(r) && (!active(next(r)) || previous(next(r)) != r))
            return "record " + std::to_string(r) + "'s next link " + std::to_string(next(r)) + " does not link back";
        if (previous(r) && (!active(previous(r)) || next(previous(r)) != r))
            return "record " + std::to_string(r) + "'s previous link " + std::to_string(previous(r)) +
                   " does not link back";
        if (!previous(r)) {
            head = r;
            heads++;
        }
    }
    if (actives && heads != 1)
        return std::to_string(heads) + " records begin the chain";
    std::set<int32_t> seen;
    for (int32_t r = head; r; r = next(r))
        if (!seen.insert(r).second)
            return "the chain runs in a circle";
    if (static_cast<int>(seen.size()) != actives)
        return "the chain reaches " + std::to_string(seen.size()) + " of " + std::to_string(actives) + " active records";
    seen.clear();
    for (int32_t r = getLink(reinterpret_cast<const uint8_t*>(bytes.data()) + chainWordOffset(file)); r; r = next(r))
        if (r > count || active(r) || !seen.insert(r).second)
            return "the deleted chain reaches record " + std::to_string(r) + ", which is no deleted record of its own";
    return "";
}

struct Outcome {
    std::string failure;
    bool killed = false;
    int64_t writes = 0;   // the statement's write calls, without a kill
};

Outcome runTrial(keyedcrash::Kind kind, bool shared, Statement statement, int64_t killAt)
{
    Outcome out;
    defaultBtreeVersion = kind == keyedcrash::V2 ? 2 : 1;
    for (const char* name : {"crash.dat", "crash.key", "crash.key-journal"})
        unlink(name);
    std::vector<std::string> keys = makeLinkedFile(kind);
    std::string target = statement == DELETE ? keys[14] : keyedcrash::keyOf(99999);
    std::string anchor = keys[2];
    int results[2];
    if (pipe(results) != 0) {
        out.failure = "no pipe";
        return out;
    }
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(results[0]);
        Files files;
        if (Files::open(1, linkedOpenText(kind) + (shared ? ", SHR" : "")) != 0)
            _exit(3);
        std::string record;
        // The anchor read first, so that the statement's own writes are counted.
        if (keyedcrash::readKeyed(1, anchor, &record) < 0)
            _exit(4);
        keyedcrash::detail::writeCount = 0;
        keyedcrash::detail::killAt = killAt;
        fileOsChangeHook = keyedcrash::detail::countWrites;
        if (int error = makeStatement(statement, target, anchor)) {
            keyedcrash::detail::writeLine(results[1], "E" + std::to_string(error) + "\n");
            _exit(5);
        }
        keyedcrash::detail::writeLine(results[1], std::to_string(keyedcrash::detail::writeCount) + "\n");
        _exit(0);
    }
    close(results[1]);
    std::string answer;
    int status = keyedcrash::detail::readChildToEnd(child, results[0], &answer);
    out.killed = WIFSIGNALED(status);
    if (!out.killed && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        out.failure = "the writer failed: status " + std::to_string(status) + " " + answer;
        return out;
    }
    bool returned = !out.killed;
    out.writes = atoll(answer.c_str());

    Files files;
    if (int error = Files::open(2, linkedOpenText(kind))) {
        out.failure = "the reopen fails: " + std::to_string(error);
        return out;
    }
    ufcb* unit = findUfcb(2);
    std::string record;
    int at = keyedcrash::readKeyed(2, target, &record);
    bool before = statement == DELETE ? at > 0 && record.substr(LINKS) == payloadOf(target) : at == -ERR_KEY_NOT_FOUND;
    bool after = statement == DELETE ? at == -ERR_KEY_NOT_FOUND : at > 0 && record.substr(LINKS) == payloadOf(target);
    if (!(returned ? after : before || after)) {
        out.failure = std::string("the record is left half ") + (statement == DELETE ? "deleted" : "written") +
                      " (KEY= answers " + std::to_string(at) + ")";
        return out;
    }
    out.failure = checkLinks(unit->uffcb);
    if (!out.failure.empty())
        return out;
    // Every active record is found by its key, and nothing else is.
    int actives = 0;
    for (int32_t r = 1; r <= unit->uffcb->recordCount; r++) {
        unit->ufcurrent = r;
        if (fileio(unit, FILEIO_READ_RECORD) != 0)
            continue;
        actives++;
        std::string key(reinterpret_cast<const char*>(unit->uflinebuf + 2 + LINKS), keyedcrash::KEY_BYTES);
        std::string found;
        if (keyedcrash::readKeyed(2, key, &found) != r) {
            out.failure = "record " + std::to_string(r) + " is not found by its key";
            return out;
        }
    }
    int scanned = keyedcrash::keyedScan(2);
    if (scanned != actives)
        out.failure = "a keyed scan reads " + std::to_string(scanned) + " of " + std::to_string(actives) + " active records";
    return out;
}

TEST_P(KeyedLinked, AStatementKilledAtEachOfItsWritesLeavesTheLinksWhole)
{
    for (bool shared : {false, true})
        for (Statement statement : {DELETE, WRITE_INTO_DELETED}) {
            std::string row = std::string(keyedcrash::kindName(GetParam())) + (shared ? " SHR " : " NOSHR ") +
                              (statement == DELETE ? "DELETE" : "WRITE into a deleted slot");
            Outcome dry = runTrial(GetParam(), shared, statement, 0);
            ASSERT_EQ(dry.failure, "") << row;
            ASSERT_GT(dry.writes, 0) << row;
            for (int64_t w = 1; w <= dry.writes; w++) {
                Outcome out = runTrial(GetParam(), shared, statement, w);
                EXPECT_TRUE(out.killed) << row << ", write " << w;
                EXPECT_EQ(out.failure, "") << row << ", killed at write " << w << " of " << dry.writes;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeyedLinked, ZV_KEY_KINDS);

}  // namespace
