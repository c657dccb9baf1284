// The server file between workstations: each workstation is a zvworkstation
// process; the file's bytes are read and its locks probed from outside.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/testsupport.h"

namespace {

// The in-process byte, far past the end of the file's data: locks may cover offsets where no bytes
// exist, so these lock bytes take no room in the file.
const int64_t IN_PROCESS = 0x30000000;
// One region holds nine lock bytes, for sessions 1 to 9, for each of the ids 0 to 999: 1000 * 9 =
// 9000.
const int64_t REGION_SIZE = 9000;
// 4 bytes of version, 20 blanks and 1000 map entries make 1024 bytes; 1000 user records of 64
// bytes follow: 1024 + 64000 = 65024.
const int SERVER_FILE_SIZE = 65024;

// ZVWORKSTATION names the tool; without it, the one built beside this test.
std::string zvworkstationPath()
{
    if (const char* path = getenv("ZVWORKSTATION"))
        return path;
    char self[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length. If
    // it fails, dir is empty, rfind gives npos, npos + 1 wraps to 0, and the result is the bare
    // name "zvworkstation", which execv looks up in the current directory.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, n) : std::string();
    return dir.substr(0, dir.rfind('/') + 1) + "zvworkstation";
}

// One zvworkstation process, spoken to through its standard input and output.
class Workstation {
public:
    // Starts the process and returns without waiting for its answer, so several can be started
    // before readAssignment is called on them. If a pipe can't be made, pid and input stay -1 and
    // output stays null, and readAssignment then returns false.
    Workstation(const std::string& folder, int id, int increment, int session = 1,
                const std::string& login = "tester", const std::string& option33 = "2",
                const std::string& lockSeconds = "3", const std::string& maxUsers = "1000")
    {
        int toChild[2], fromChild[2];
        // Close-on-exec keeps these descriptors out of workstations started later. A later child
        // holding a copy of a write end would keep the pipe open, and the reader would not see its
        // end when this process is gone.
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> args = {zvworkstationPath(), folder, std::to_string(id),
                                         std::to_string(increment), std::to_string(session), login};
        args.push_back(option33);
        args.push_back(lockSeconds);
        args.push_back(maxUsers);
        pid = fork();
        if (pid == 0) {
            // The copies made by dup2 do not inherit close-on-exec, so 0 and 1 survive execv while
            // the four original pipe ends are closed by it.
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached just when execv fails. _exit skips the exit handlers and the flushing of
            // stdio buffers that the child copied from the test process.
            _exit(127);
        }
        // The parent gives up the child's ends. While it held the write end of the output pipe, a
        // read after the child's death would block instead of meeting the end of the file.
        close(toChild[0]);
        close(fromChild[1]);
        input = toChild[1];
        output = fdopen(fromChild[0], "r");
    }
    ~Workstation()
    {
        if (input >= 0)
            close(input);
        // pid is -1 once killNow or exitWithoutRelease has reaped the process, and the check
        // matters: kill(-1) would signal every process this user may signal. A process still
        // running here is killed without a release, so its mark can stay in the file while its
        // locks go.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output)
            fclose(output);
    }
    // Reads the answer to the assignment: result, id, user count, region and
    // the message (its line ends as "|").
    bool readAssignment()
    {
        // Blocks until the process prints a line. When it has ended instead, the line is empty,
        // sscanf does not return 4, and the caller's ASSERT_TRUE stops the test.
        std::string line = readLine();
        if (sscanf(line.c_str(), "ASSIGN %d %d %d %d", &result, &id, &users, &region) != 4)
            return false;
        message = readLine();
        return true;
    }
    std::string readLine()
    {
        // A line longer than 1023 characters comes back in pieces over several calls. An empty
        // result can mean an empty line, as for the message of a successful assignment, or the end
        // of the output.
        char buffer[1024];
        if (!output || !fgets(buffer, sizeof buffer, output))
            return "";
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    void send(const std::string& command)
    {
        std::string text = command + "\n";
        // ASSERT_EQ needs a function returning void, and on failure it leaves just this function:
        // the caller carries on.
        ASSERT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    int release()
    {
        // Waiting for the RELEASED answer lets the caller look at the file and its locks straight
        // afterwards. Without a readable answer the result stays -99, which the tests' comparison
        // with 0 reports.
        send("release");
        int released = -99;
        sscanf(readLine().c_str(), "RELEASED %d", &released);
        return released;
    }
    // Ends the process at once, as a crash or a kill does.
    void killNow()
    {
        kill(pid, SIGKILL);
        // A process's files are closed before it can be reaped, so its locks are gone when this
        // returns and the caller can probe at once.
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    void exitWithoutRelease()
    {
        send("exit");
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // -99 is a value no test expects, so a field that was not filled in shows up in a comparison.
    int result = -99, id = -99, users = -99, region = -99;
    std::string message;
    pid_t pid = -1;

private:
    int input = -1;
    FILE* output = nullptr;
};

// Sessions count from 1, so region 0, id 0, session 1 is the byte just after the in-process byte.
// The last byte of a region, id 999 session 9, is at 9000, and the next region starts at 9001.
// Region 3, id 10, session 1 gives 27000 + 90 + 1 = 27091 past IN_PROCESS.
int64_t sessionByte(int region, int wsid, int session)
{
    return IN_PROCESS + region * REGION_SIZE + wsid * 9 + session;
}


// Locks a range through a new open of the file, as another workstation's
// locks would be held; the open (and the locks) live until closed.
int plantLock(const std::string& path, int64_t offset, int64_t length)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // The zeroed structure matters: F_OFD_SETLK fails with EINVAL unless l_pid is 0.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    // An open-file-description lock belongs to this open, not to the process. An ordinary fcntl
    // lock would be dropped as soon as the test process closed any other descriptor of the same
    // file, as patch does.
    EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    return fd;
}

// Each test gets its own fixture and so its own folder. The helpers read the file afresh on each
// call and take no locks, so a test must first wait for a workstation's answer before it looks at
// the contents.
class ServerFile : public ::testing::Test {
protected:
    std::string path() const { return dir.file("qkserver.dat"); }
    std::string content() const { return readFile(path()); }
    // The map starts after the 4 version bytes and 20 blanks; id 5 is at offset 29. at() throws if
    // the file is too short.
    char mapEntry(int wsid) const { return content().at(24 + wsid); }
    std::string userRecord(int wsid) const { return content().substr(1024 + 64 * wsid, 64); }
    void patch(int64_t offset, const std::string& bytes)
    {
        int fd = open(path().c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Writing at or past the end makes the file longer, which the rewrite test uses to add
        // trailing bytes.
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }

    TempDir dir;
};

TEST_F(ServerFile, FirstUserCreatesTheFileAndRegistersWithItsLoginName)
{
    Workstation first(dir.path(), 5, 0, 1, "alice");
    ASSERT_TRUE(first.readAssignment());
    EXPECT_EQ(first.result, 0) << first.message;
    EXPECT_EQ(first.id, 5);
    EXPECT_EQ(first.users, 1);
    EXPECT_EQ(first.message, "");

    std::string file = content();
    ASSERT_EQ(file.size(), static_cast<size_t>(SERVER_FILE_SIZE));
    EXPECT_EQ(file.substr(0, 4), std::string("\x04\0\0\0", 4));   // OPTION 33 31
    EXPECT_EQ(file.substr(4, 20), std::string(20, ' '));
    for (int n = 0; n < 1000; n++)
        ASSERT_EQ(file[24 + n], n == 5 ? 'X' : ' ') << "map entry " << n;
    // The explicit length 6 keeps the terminating zero in the comparison, so a longer name that
    // starts with "alice" would fail.
    EXPECT_EQ(userRecord(5).substr(0, 6), std::string("alice\0", 6));
    EXPECT_EQ(userRecord(4), std::string(63, ' ') + '\0');
    EXPECT_EQ(userRecord(999), std::string(63, ' ') + '\0');

    // Its session byte is held from outside view, and nothing next to it.
    ASSERT_TRUE(first.region >= 0 && first.region < 100);
    EXPECT_TRUE(lockHeldFromOutside(path(), sessionByte(first.region, 5, 1), 1));
    // The byte before is session 9 of id 4 and the byte after is session 2 of id 5, so a lock that
    // is one byte off or too long is caught.
    EXPECT_FALSE(lockHeldFromOutside(path(), sessionByte(first.region, 5, 1) - 1, 1));
    EXPECT_FALSE(lockHeldFromOutside(path(), sessionByte(first.region, 5, 1) + 1, 1));
    EXPECT_FALSE(lockHeldFromOutside(path(), 0, 1024));
    EXPECT_FALSE(lockHeldFromOutside(path(), IN_PROCESS, 1));
}

TEST_F(ServerFile, IdsFiveAndSevenWhenSixIsTakenAndUsersAreCounted)
{
    Workstation six(dir.path(), 6, 0, 1, "bob");
    ASSERT_TRUE(six.readAssignment());
    ASSERT_EQ(six.id, 6);
    Workstation five(dir.path(), 5, 1, 1, "carol");
    ASSERT_TRUE(five.readAssignment());
    Workstation seven(dir.path(), 5, 1, 1, "dave");
    // This request tries 5, held by carol, then 6, held by bob, and ends at 7.
    ASSERT_TRUE(seven.readAssignment());

    EXPECT_EQ(five.result, 0);
    EXPECT_EQ(five.id, 5);
    EXPECT_EQ(five.users, 2);
    EXPECT_EQ(seven.result, 0);
    EXPECT_EQ(seven.id, 7);
    EXPECT_EQ(seven.users, 3);
    EXPECT_EQ(seven.region, six.region);   // one region per server file
    for (int id : {5, 6, 7}) {
        EXPECT_EQ(mapEntry(id), 'X');
        EXPECT_TRUE(lockHeldFromOutside(path(), sessionByte(six.region, id, 1), 1)) << id;
    }
    EXPECT_EQ(userRecord(7).substr(0, 5), std::string("dave\0", 5));
}

TEST_F(ServerFile, RequestedIdInUseNamesItsHolder)
{
    Workstation holder(dir.path(), 5, 0, 1, "alice");
    ASSERT_TRUE(holder.readAssignment());
    // With an increment of 0 there is no other id to move on to, so the request fails. The
    // holder's name in the message is the login name alice passed when starting.
    Workstation second(dir.path(), 5, 0);
    ASSERT_TRUE(second.readAssignment());
    EXPECT_EQ(second.result, -1);
    EXPECT_EQ(second.id, -1);
    EXPECT_EQ(second.message, "The requested Workstation ID (5) is already in use by alice.|");
}

TEST_F(ServerFile, NegativeRequestStartsAtOne)
{
    Workstation one(dir.path(), -1, 0);
    ASSERT_TRUE(one.readAssignment());
    EXPECT_EQ(one.id, 1);
    // -1 becomes 1, which is taken, and the increment of 2 leads to 3.
    Workstation next(dir.path(), -1, 2);
    ASSERT_TRUE(next.readAssignment());
    EXPECT_EQ(next.id, 3);
}

TEST_F(ServerFile, AllIdsTriedByTheIncrement)
{
    Workstation holder(dir.path(), 1, 0);
    ASSERT_TRUE(holder.readAssignment());
    // Ids 5 to 999 marked and alive, as 995 other workstations would hold them.
    patch(24 + 5, std::string(995, 'X'));
    // A mark without a lock counts as stale, so both are planted. The range starts at id 5,
    // session 1, at 46 within the region, and its 8955 bytes end at 9000, session 9 of id 999. The
    // region is the holder's, so it must have been assigned first.
    int planted = plantLock(path(), sessionByte(holder.region, 5, 1), 995 * 9);
    Workstation late(dir.path(), 5, 1);
    ASSERT_TRUE(late.readAssignment());
    close(planted);
    EXPECT_EQ(late.result, -1);
    EXPECT_EQ(late.message, "All wsid's tried by 5 1 are in use.  Last attempted ID was 999.|");
}

TEST_F(ServerFile, KilledWorkstationLeavesNoLiveRegistration)
{
    Workstation keeper(dir.path(), 5, 0);
    ASSERT_TRUE(keeper.readAssignment());
    {
        Workstation crashed(dir.path(), 6, 0);
        ASSERT_TRUE(crashed.readAssignment());
        ASSERT_EQ(crashed.id, 6);
        crashed.killNow();
    }
    // This must be read before another workstation is assigned, since that assignment clears the
    // mark.
    EXPECT_EQ(mapEntry(6), 'X');   // the stale mark
    EXPECT_FALSE(lockHeldFromOutside(path(), sessionByte(keeper.region, 6, 1), 9));

    // Asking for another id clears the stale mark and does not count it.
    Workstation other(dir.path(), 8, 0);
    ASSERT_TRUE(other.readAssignment());
    EXPECT_EQ(other.result, 0);
    EXPECT_EQ(other.users, 2);
    EXPECT_EQ(mapEntry(6), ' ');

    // Asking for its id gets it.
    Workstation again(dir.path(), 6, 0);
    ASSERT_TRUE(again.readAssignment());
    EXPECT_EQ(again.result, 0) << again.message;
    EXPECT_EQ(again.id, 6);
    EXPECT_EQ(again.users, 3);
    EXPECT_EQ(mapEntry(6), 'X');
}

TEST_F(ServerFile, KilledWorkstationsIdIsGivenToTheNextThatAsksForIt)
{
    Workstation keeper(dir.path(), 5, 0);
    ASSERT_TRUE(keeper.readAssignment());
    Workstation crashed(dir.path(), 6, 0);
    ASSERT_TRUE(crashed.readAssignment());
    crashed.killNow();
    // Here no assignment comes between the crash and this request, so id 6 still carries its stale
    // mark when it is asked for.
    Workstation again(dir.path(), 6, 0);
    ASSERT_TRUE(again.readAssignment());
    EXPECT_EQ(again.result, 0) << again.message;
    EXPECT_EQ(again.id, 6);
    EXPECT_EQ(again.users, 2);
}

TEST_F(ServerFile, ReleaseClearsTheMarkAndGivesUpTheLocks)
{
    Workstation keeper(dir.path(), 5, 0);
    ASSERT_TRUE(keeper.readAssignment());
    Workstation leaving(dir.path(), 6, 0);
    ASSERT_TRUE(leaving.readAssignment());
    ASSERT_EQ(mapEntry(6), 'X');
    EXPECT_EQ(leaving.release(), 0);
    EXPECT_EQ(mapEntry(6), ' ');
    EXPECT_EQ(mapEntry(5), 'X');
    EXPECT_FALSE(lockHeldFromOutside(path(), sessionByte(keeper.region, 6, 1), 9));
    EXPECT_FALSE(lockHeldFromOutside(path(), IN_PROCESS, 1));
    EXPECT_FALSE(lockHeldFromOutside(path(), 0, 1024));
}

TEST_F(ServerFile, SecondSessionOfAnIdIsNoNewUserAndItsReleaseKeepsTheMark)
{
    Workstation first(dir.path(), 5, 0, 1);
    ASSERT_TRUE(first.readAssignment());
    Workstation second(dir.path(), 5, 0, 2);
    ASSERT_TRUE(second.readAssignment());
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(second.id, 5);
    EXPECT_EQ(second.users, 1);
    EXPECT_TRUE(lockHeldFromOutside(path(), sessionByte(first.region, 5, 2), 1));
    EXPECT_EQ(second.release(), 0);
    // Session 1 still holds id 5, so the mark stays until that session is released too.
    EXPECT_EQ(mapEntry(5), 'X');
    EXPECT_EQ(first.release(), 0);
    EXPECT_EQ(mapEntry(5), ' ');
}

// OPTION 9: a workstation that would make more users than admitted is
// refused with the count and registers nothing; another session of an id
// already counted is no new user and is admitted.
TEST_F(ServerFile, MoreUsersThanAdmittedAreRefused)
{
    Workstation five(dir.path(), 5, 0, 1, "ann", "2", "3", "2");
    ASSERT_TRUE(five.readAssignment());
    Workstation six(dir.path(), 6, 0, 1, "bob", "2", "3", "2");
    ASSERT_TRUE(six.readAssignment());
    EXPECT_EQ(six.result, 0);
    Workstation seven(dir.path(), 7, 0, 1, "carol", "2", "3", "2");
    ASSERT_TRUE(seven.readAssignment());
    EXPECT_EQ(seven.result, 3);
    EXPECT_EQ(seven.id, -1);
    // The count includes the refused workstation: two registered users plus this one.
    EXPECT_EQ(seven.message, "Too many users on the system.|User count is 3.|");
    EXPECT_EQ(mapEntry(7), ' ');
    EXPECT_FALSE(lockHeldFromOutside(path(), sessionByte(five.region, 7, 1), 1));
    Workstation fiveAgain(dir.path(), 5, 0, 2, "ann", "2", "3", "2");
    ASSERT_TRUE(fiveAgain.readAssignment());
    EXPECT_EQ(fiveAgain.result, 0);
    EXPECT_EQ(fiveAgain.users, 2);
    // Once one leaves, the refused workstation is admitted when it asks again.
    EXPECT_EQ(six.release(), 0);
    // The refused process is still running and repeats its original request.
    seven.send("assign");
    ASSERT_TRUE(seven.readAssignment());
    EXPECT_EQ(seven.result, 0);
    EXPECT_EQ(seven.id, 7);
    EXPECT_EQ(mapEntry(7), 'X');
}

TEST_F(ServerFile, IncrementPastAnIdWithOtherSessionsCountsTheNewId)
{
    Workstation a(dir.path(), 5, 0, 1);
    ASSERT_TRUE(a.readAssignment());
    Workstation b(dir.path(), 5, 0, 2);
    ASSERT_TRUE(b.readAssignment());
    // Session 1 of id 5 is taken: stepping on to 6 makes a new workstation.
    Workstation c(dir.path(), 5, 1, 1);
    ASSERT_TRUE(c.readAssignment());
    EXPECT_EQ(c.id, 6);
    // Two sessions of id 5 count as one user, and id 6 is the second.
    EXPECT_EQ(c.users, 2);
}

TEST_F(ServerFile, AlreadyAssignedAnswersTheEarlierId)
{
    Workstation first(dir.path(), 5, 0);
    ASSERT_TRUE(first.readAssignment());
    first.send("assign");
    ASSERT_TRUE(first.readAssignment());
    // Unlike a refusal because of an id in use, which answers id -1, this one fails but still
    // reports the id already held.
    EXPECT_EQ(first.result, -1);
    EXPECT_EQ(first.id, 5);
    EXPECT_EQ(first.message, "WSID previously assigned.|");
    EXPECT_TRUE(lockHeldFromOutside(path(), sessionByte(first.region, 5, 1), 1));
}

struct LockingPosition {
    const char* option33;
    char versionCode;
};

TEST_F(ServerFile, VersionCodeFollowsTheLockingPositionAndLockOffsetsStayRaw)
{
    for (LockingPosition position : {LockingPosition{"1", 2}, LockingPosition{"2", 4}, LockingPosition{"3", 5},
                                     LockingPosition{"4", 6}}) {
        // A fresh folder for each position: a file in use with another position's version code
        // would be refused, as WrongVersionIsRefused shows.
        TempDir folder;
        Workstation station(folder.path(), 7, 0, 3, "tester", position.option33);
        ASSERT_TRUE(station.readAssignment());
        EXPECT_EQ(station.result, 0) << station.message;
        std::string file = readFile(folder.file("qkserver.dat"));
        EXPECT_EQ(file.substr(0, 4), std::string(1, position.versionCode) + std::string(3, '\0'));
        EXPECT_TRUE(lockHeldFromOutside(folder.file("qkserver.dat"), sessionByte(station.region, 7, 3), 1));
    }
}

TEST_F(ServerFile, WrongVersionIsRefused)
{
    // This station must stay running. With no live user the next one would count as the first and
    // rewrite the file with its own version code, 4, instead of meeting the 2 written here.
    Workstation old(dir.path(), 1, 0, 1, "tester", "1");   // OPTION 33 30
    ASSERT_TRUE(old.readAssignment());
    Workstation station(dir.path(), 2, 0);
    ASSERT_TRUE(station.readAssignment());
    EXPECT_EQ(station.result, -4);
    EXPECT_EQ(station.message, "Wrong version of qkserver.dat|");
    EXPECT_FALSE(lockHeldFromOutside(path(), 0, 1024));
    EXPECT_FALSE(lockHeldFromOutside(path(), IN_PROCESS, 1));
}

TEST_F(ServerFile, BusyInProcessByteIsReportedAndNothingIsLeftLocked)
{
    Workstation holder(dir.path(), 1, 0);
    ASSERT_TRUE(holder.readAssignment());
    // Planted after the holder's assignment, so that just the second station meets the busy byte.
    int planted = plantLock(path(), IN_PROCESS, 1);
    Workstation station(dir.path(), 2, 0, 1, "tester", "2", "0");
    ASSERT_TRUE(station.readAssignment());
    close(planted);
    EXPECT_EQ(station.result, -4179);
    EXPECT_EQ(station.message, "Couldn't lock 'in process'.|");
    EXPECT_EQ(mapEntry(2), ' ');
    EXPECT_FALSE(lockHeldFromOutside(path(), 0, 1024));
    EXPECT_FALSE(lockHeldFromOutside(path(), sessionByte(holder.region, 2, 1), 1));
}

TEST_F(ServerFile, TheOneHeldRegionIsTakenAndTwoHeldRegionsAreRefused)
{
    writeFile(path(), "");
    // No workstation is running, so this lock alone marks region 3 as in use, and the station
    // below has to join it.
    int regionThree = plantLock(path(), sessionByte(3, 10, 1), 1);
    {
        Workstation station(dir.path(), 20, 0);
        ASSERT_TRUE(station.readAssignment());
        EXPECT_EQ(station.region, 3);
    }
    // Region 3 is still locked by the first plant, so two regions now look in use and there is no
    // single one to join.
    int regionSeven = plantLock(path(), sessionByte(7, 10, 1), 1);
    Workstation station(dir.path(), 20, 0);
    ASSERT_TRUE(station.readAssignment());
    EXPECT_EQ(station.result, -31);
    EXPECT_EQ(station.message, "Couldn't get lock offset.|");
    close(regionThree);
    close(regionSeven);
}

TEST_F(ServerFile, FirstUserRewritesTheSameFileInPlace)
{
    {
        Workstation earlier(dir.path(), 3, 0);
        ASSERT_TRUE(earlier.readAssignment());
        earlier.exitWithoutRelease();
    }
    struct stat before, after;
    ASSERT_EQ(stat(path().c_str(), &before), 0);
    // Leftovers for the first user to clean up: a mark for id 400 at offset 424, its record at
    // 1024 + 25600 = 26624, and bytes beyond the normal end. No lock backs the mark, so it must
    // not be counted as a user.
    patch(24 + 400, "X");
    patch(1024 + 64 * 400, std::string("ghost\0", 6));
    patch(SERVER_FILE_SIZE, "trailing bytes");

    Workstation first(dir.path(), 9, 0);
    ASSERT_TRUE(first.readAssignment());
    EXPECT_EQ(first.users, 1);
    ASSERT_EQ(stat(path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);   // never deleted and made again
    std::string file = content();
    EXPECT_EQ(file.size(), static_cast<size_t>(SERVER_FILE_SIZE));
    EXPECT_EQ(file[24 + 3], ' ');
    EXPECT_EQ(file[24 + 400], ' ');
    EXPECT_EQ(userRecord(400), std::string(63, ' ') + '\0');
    // The workstation's open is the file that has the name.
    char link[512] = {};
    std::string fd = "/proc/" + std::to_string(first.pid) + "/fd";
    bool found = false;
    for (int n = 0; n < 64 && !found; n++) {
        // Each entry in /proc/<pid>/fd is a link to the open file. The search ends at the first
        // match, leaving that path in link.
        ssize_t length = readlink((fd + "/" + std::to_string(n)).c_str(), link, sizeof link - 1);
        if (length > 0) {
            link[length] = 0;
            found = std::string(link).find("qkserver.dat") != std::string::npos;
        }
    }
    EXPECT_TRUE(found);
    // For a file whose name has been removed, Linux adds " (deleted)" to the link text, so
    // equality also shows that the open file still has its name.
    EXPECT_EQ(std::string(link), path());
}

TEST_F(ServerFile, WorkstationsStartingTogetherShareOneFileAndDistinctIds)
{
    const int count = 8;
    // Pointers, because a copied Workstation would share the pid and descriptors, and its
    // destructor would kill the process and close them for the other copy.
    std::vector<Workstation*> stations;
    for (int n = 0; n < count; n++)
        stations.push_back(new Workstation(dir.path(), 1, 1));
    // Sets drop duplicates, so eight ids remain just if all differ, and one region remains just if
    // all agree. Which station gets which id depends on the race and is not checked.
    std::set<int> ids;
    std::set<int> regions;
    for (Workstation* station : stations) {
        ASSERT_TRUE(station->readAssignment());
        EXPECT_EQ(station->result, 0) << station->message;
        ids.insert(station->id);
        regions.insert(station->region);
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(count));
    EXPECT_EQ(regions.size(), 1u);
    std::string file = content();
    ASSERT_EQ(file.size(), static_cast<size_t>(SERVER_FILE_SIZE));
    int marked = 0;
    for (int n = 0; n < 1000; n++)
        marked += file[24 + n] == 'X';
    EXPECT_EQ(marked, count);
    for (int id : ids)
        EXPECT_TRUE(lockHeldFromOutside(path(), sessionByte(*regions.begin(), id, 1), 1)) << id;
    // Deleting ends the processes and their locks, so it has to follow the probes above.
    for (Workstation* station : stations)
        delete station;
}

}  // namespace
