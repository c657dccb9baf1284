// Making and rewriting files by name in a folder another user may write:
// a link planted to a file this user must not touch, a file of the other
// user planted beforehand, a second name of a file, and the user's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "core/platform/platform.h"
#include "support/otheruser.h"
#include "support/testsupport.h"

namespace {

using otheruser::shellWord;

struct SharedFolder : ::testing::Test {
    TempDir dir;
    std::string folder = otheruser::sharedFolder(dir);
    std::string victim = otheruser::victim(dir, "the victim's own text\n");
    std::string name(const std::string& n) const { return folder + "/" + n; }
    // Plants a link to the victim under n, as the other user.
    void plantLink(const std::string& n) const
    {
        ASSERT_TRUE(otheruser::run("ln -s " + shellWord(victim) + " " + shellWord(name(n))));
    }
    // Plants a file of the other user's own under n, which everyone may write.
    void plantFile(const std::string& n) const
    {
        ASSERT_TRUE(otheruser::run("printf planted > " + shellWord(name(n)) + " && chmod 666 " + shellWord(name(n))));
    }
    void expectVictimUnchanged() const
    {
        EXPECT_EQ(readFile(victim), "the victim's own text\n");
        struct stat status;
        ASSERT_EQ(stat(victim.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, geteuid());
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
};

TEST_F(SharedFolder, ANewFileIsNeverMadeThroughANameThatIsTaken)
{
    ASSERT_FALSE(folder.empty());
    plantLink("link");
    plantFile("file");
    for (const char* n : {"link", "file"}) {
        int fd = osCreateNew(name(n).c_str(), OS_ACCESS_WRITE, 0600);
        EXPECT_LT(fd, 0) << n;
        EXPECT_EQ(errno, EEXIST) << n;
        EXPECT_EQ(osGetLastError(), OS_ERROR_FILE_EXISTS) << n;
    }
    int fd = osCreateNew(name("free").c_str(), OS_ACCESS_WRITE, 0640);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    close(fd);
    expectVictimUnchanged();
    EXPECT_EQ(readFile(name("file")), "planted");
}

// Each open mode that writes, as a table: through another user's link, on
// another user's file with a second name, and through the user's own link.
TEST_F(SharedFolder, AnExistingFileIsWrittenOnlyThroughTheUsersOwnLinks)
{
    const int modes[] = {OFW_EXISTING, OFW_REPLACE, OFW_USE, OFW_TRUNCATE, OFW_TEMPORARY, OFW_OWN};
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        std::string n = "link" + std::to_string(mode);
        plantLink(n);
        EXPECT_LT(osOpenFile(name(n).c_str(), OS_ACCESS_READ_WRITE, mode), 0);
        EXPECT_EQ(osGetLastError(), OS_ERROR_ACCESS_DENIED);
        expectVictimUnchanged();
    }
    // Read, a link of anyone's leads where it points.
    int fd = osOpenFile(name("link0").c_str(), OS_ACCESS_READ, OFW_EXISTING);
    EXPECT_GE(fd, 0);
    osCloseFile(fd);
    // The user's own link is followed, also through a chain of them.
    std::string own = dir.file("own.dat");
    writeFile(own, "own");
    ASSERT_EQ(symlink(own.c_str(), name("mine").c_str()), 0);
    ASSERT_EQ(symlink("mine", name("mine2").c_str()), 0);
    for (int mode : modes) {
        fd = osOpenFile(name("mine2").c_str(), OS_ACCESS_READ_WRITE, mode);
        EXPECT_GE(fd, 0) << mode;
        osCloseFile(fd);
    }
}

TEST_F(SharedFolder, ASecondNameOfAnotherUsersFileIsNotWritten)
{
    if (!otheruser::distinct())
        GTEST_SKIP() << "one user only: no file of another user";
    plantFile("theirs");
    ASSERT_TRUE(otheruser::run("ln " + shellWord(name("theirs")) + " " + shellWord(name("second"))));
    EXPECT_LT(osOpenFile(name("second").c_str(), OS_ACCESS_READ_WRITE, OFW_USE), 0);
    EXPECT_EQ(osGetLastError(), OS_ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile(name("theirs")), "planted");
    // A file of another user with one name is shared data: it may be written,
    // but never trusted as the user's own.
    ASSERT_TRUE(otheruser::run("rm " + shellWord(name("second"))));
    int fd = osOpenFile(name("theirs").c_str(), OS_ACCESS_READ_WRITE, OFW_USE);
    EXPECT_GE(fd, 0);
    osCloseFile(fd);
    EXPECT_LT(osOpenFile(name("theirs").c_str(), OS_ACCESS_READ, OFW_OWN), 0);
}

TEST_F(SharedFolder, OnlyTheUsersOwnPlainFileIsTrusted)
{
    const struct {
        const char* row;
        bool trusted;
    } rows[] = {{"own", true}, {"theirs", false}, {"link", false}, {"twice", false}, {"folder", false}};
    writeFile(name("own"), "own");
    plantFile("theirs");
    plantLink("link");
    writeFile(name("twice"), "two names");
    ASSERT_EQ(link(name("twice").c_str(), name("twice-too").c_str()), 0);
    mkdir(name("folder").c_str(), 0700);
    for (const auto& r : rows) {
        if (!otheruser::distinct() && strcmp(r.row, "theirs") == 0)
            continue;
        int fd = osOpenExisting(name(r.row).c_str(), OS_ACCESS_READ,
                                OS_CHECK_REGULAR | OS_CHECK_ONE_LINK | OS_CHECK_OWN);
        EXPECT_EQ(fd >= 0, r.trusted) << r.row;
        if (fd >= 0)
            close(fd);
    }
    expectVictimUnchanged();
}

TEST_F(SharedFolder, MadeOrOpenedSaysWhich)
{
    bool made = false;
    int fd = osCreateOrOpen(name("a").c_str(), OS_ACCESS_READ_WRITE, 0600, 0, &made);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(made);
    close(fd);
    fd = osCreateOrOpen(name("a").c_str(), OS_ACCESS_READ_WRITE, 0600, 0, &made);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(made);
    close(fd);
    plantLink("b");
    EXPECT_LT(osCreateOrOpen(name("b").c_str(), OS_ACCESS_READ_WRITE, 0600, 0, &made), 0);
    expectVictimUnchanged();
}

TEST(SiblingNames, CarryTheTargetTheProcessAndDigitsNobodyGuesses)
{
    std::set<std::string> seen;
    char out[256];
    for (int i = 0; i < 50; i++) {
        ASSERT_TRUE(osSiblingName("/x/prog.zv", ".tmp", out, sizeof out));
        std::string name = out;
        std::string head = "/x/prog.zv.tmp" + std::to_string(getpid()) + "-";
        ASSERT_EQ(name.compare(0, head.size(), head), 0) << name;
        EXPECT_EQ(name.size(), head.size() + 16);
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_FALSE(osSiblingName("/x/prog.zv", ".tmp", out, 20));
}

TEST_F(SharedFolder, OwnershipIsKeptOnTheDescriptor)
{
    writeFile(name("old"), "old");
    chmod(name("old").c_str(), 0640);
    int fd = osCreateNew(name("new").c_str(), OS_ACCESS_WRITE, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(osKeepOwnershipOn(fd, name("old").c_str()), 0);
    struct stat status;
    ASSERT_EQ(fstat(fd, &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // Another user's link gives nothing: the new file gets a new file's mode.
    plantLink("linked");
    ASSERT_EQ(osKeepOwnershipOn(fd, name("linked").c_str()), 0);
    ASSERT_EQ(fstat(fd, &status), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
    EXPECT_EQ(status.st_uid, geteuid());
    close(fd);
    expectVictimUnchanged();
}

TEST_F(SharedFolder, OnlyTheUsersOwnLeftoversOfEndedRunsAreRemoved)
{
    std::string dead = name("p.zv.tmp9999999-0123456789abcdef");
    std::string live = name("p.zv.tmp" + std::to_string(getppid()) + "-0123456789abcdef");
    writeFile(dead, "left");
    writeFile(live, "in use");
    plantLink("p.zv.tmp9999998-0123456789abcdef");
    if (otheruser::distinct())
        plantFile("p.zv.tmp9999997-0123456789abcdef");
    writeFile(name("p.zv.tmp9999996-short"), "not ours by its name");
    osRemoveStaleSiblings(name("p.zv").c_str(), ".tmp");
    EXPECT_FALSE(fileExists(dead));
    EXPECT_TRUE(fileExists(live));
    EXPECT_EQ(namesStartingWith(folder, "p.zv.tmp").size(), otheruser::distinct() ? 4u : 3u);
    expectVictimUnchanged();
}

}  // namespace
