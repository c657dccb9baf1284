// Directory listings of the operating-system file layer, its wildcard
// matcher, the named-file operations and the path routines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "support/testsupport.h"

namespace {

// Tests how names are matched, listed, changed and taken apart. The pattern tests call the
// matchers directly. The listing tests work in a folder that their fixture fills afresh each time,
// so they can rely on positions in a listing, and one test may rename or replace files without
// disturbing the next. The path test works mostly on plain strings and tries buffer sizes at which
// a result just fits or just does not.
TEST(FileOsWildcard, PatternsAndNames)
{
    // Case is ignored, and a name without a dot may be taken as ending in one: *.* and abc.*
    // accept abc, while *. refuses a.b. A ? needs a character of its own, so a?c refuses ac.
    const struct { const char* pattern; const char* name; bool match; } cases[] = {
        {"*", "abc", true}, {"*.*", "abc", true}, {"*.*", "abc.txt", true}, {"*.*", ".", true},
        {"abc.", "abc", true}, {"abc.", "ABC", true}, {"abc.", "abc.txt", false}, {"*.", "a.b", false},
        {"a?c", "ABC", true}, {"a?c", "ac", false}, {"?", "", false}, {"*.TXT", "x.txt", true},
        {"*.TXT", "x.txt.bak", false}, {"*x", "abc", false}, {"**a*b*", "ab", true},
        {"a*b*c", "aXbYc", true}, {"a*b*c", "aXcYb", false}, {"", "", true}, {"", "a", false},
        {"abc.*", "abc", true}, {"a.b", "a", false}, {"*.?", "a.", false}, {"a*", "a", true},
        {"REPORT??.DAT", "report01.dat", true}, {"REPORT??.DAT", "report1.dat", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileOsMatchName(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileOsWildcard, ManyStarsCostNoMoreThanNameTimesPattern)
{
    // Backtracking star by star would try every way of sharing the name
    // among the stars: far beyond any test's time.
    std::string pattern, name(400, 'a');
    for (int i = 0; i < 60; i++)
        pattern += "*a";
    // The name holds no b, so the match fails only once all possibilities are ruled out. Name
    // times pattern is 400 * 121 = 48400 steps, far fewer than the ways to pick 60 letters out of
    // 400.
    EXPECT_FALSE(fileOsWildcardMatch((pattern + "b").c_str(), name.c_str()));
    EXPECT_TRUE(fileOsWildcardMatch((pattern + "*").c_str(), name.c_str()));
    std::string longPattern(3000, '*');
    EXPECT_TRUE(fileOsWildcardMatch((longPattern + "a").c_str(), name.c_str()));
}

// Holds the time zone at UTC while a test runs, because a listing gives its times as separate date
// and clock fields and the expected 14:30 is UTC. The zone belongs to the whole process, so
// TearDown has to put it back for later tests.
class FileOsListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string before setenv, which may invalidate the pointer from getenv. An
        // unset variable and an empty one look alike in savedTz; hadTz tells them apart.
        savedTz = getenv("TZ") ? getenv("TZ") : "";
        hadTz = getenv("TZ") != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        writeFile(dir.file("Beta.txt"), "12345");
        writeFile(dir.file("alpha"), "abc");
        writeFile(dir.file("gamma.dat"), "");
        writeFile(dir.file("ro.txt"), "r");
        writeFile(dir.file("averyverylongname.text"), "");
        chmod(dir.file("ro.txt").c_str(), 0444);
        mkdir(dir.file("sub").c_str(), 0777);
        // Set after the content is written, since a later write would change the time.
        ASSERT_EQ(fileOsSetFileTime(dir.file("Beta.txt").c_str(), 133541226000000000ULL), 0);   // 2024-03-05 14:30
    }
    void TearDown() override
    {
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // The names listed, or "error N".
    std::vector<std::string> names(const std::string& pattern, int kind)
    {
        fileOsDirEntry* entries = nullptr;
        int count = -1;
        if (fileOsListDirectory(dir.file(pattern).c_str(), kind, &entries, &count) != 0)
            return {"error " + std::to_string(fileOsGetError())};
        std::vector<std::string> out;
        // The names are copied, because the entries are freed before the caller sees the result.
        for (int i = 0; i < count; i++)
            out.push_back(entries[i].name);
        ZV_FREE(entries);
        return out;
    }

    TempDir dir;
    std::string savedTz;
    bool hadTz = false;
};

using Names = std::vector<std::string>;

TEST_F(FileOsListing, NamesInTheListingsOrder)
{
    // The order ignores case: by byte value Beta.txt would come before alpha. Kind 0 lists
    // everything, 1 files only and 2 folders only, with . and .. among the folders.
    EXPECT_EQ(names("*.*", 0), (Names{".", "..", "alpha", "averyverylongname.text", "Beta.txt", "gamma.dat",
                                      "ro.txt", "sub"}));
    EXPECT_EQ(names("*", 1), (Names{"alpha", "averyverylongname.text", "Beta.txt", "gamma.dat", "ro.txt"}));
    EXPECT_EQ(names("*", 2), (Names{".", "..", "sub"}));
    EXPECT_EQ(names("*.TXT", 0), (Names{"Beta.txt", "ro.txt"}));
    EXPECT_EQ(names("alpha.", 0), (Names{"alpha"}));
    EXPECT_EQ(names("?????", 1), (Names{"alpha"}));
    EXPECT_EQ(names("*.none", 0), (Names{"error 4152"}));
    EXPECT_EQ(names("gamma.dat", 0), (Names{"gamma.dat"}));
    // Without a wildcard the last part of the path is itself the entry looked for, even when it is
    // .. here. An entry of the wrong kind gives the same 4152 as a missing one.
    EXPECT_EQ(names("sub/..", 2), (Names{".."}));
    EXPECT_EQ(names("gamma.dat", 2), (Names{"error 4152"}));
    EXPECT_EQ(names("missing", 0), (Names{"error 4152"}));
    EXPECT_EQ(names("nofolder/*", 0), (Names{"error 4152"}));
    EXPECT_EQ(names(std::string(600, 'n'), 0), (Names{"error 4129"}));
}

TEST_F(FileOsListing, SizesTimesAndAttributes)
{
    fileOsDirEntry* entries = nullptr;
    int count = 0;
    // Cleared first, so that the 4152 below must come from this listing, although it succeeds.
    fileOsSetError(0);
    ASSERT_EQ(fileOsListDirectory(dir.file("*").c_str(), 0, &entries, &count), 0);
    // A listing with a wildcard ends with the system's end of the listing.
    EXPECT_EQ(fileOsGetError(), 4152);
    ASSERT_EQ(count, 8);
    // The indexes follow from the sorted order: ., .. and alpha take 0 to 2, and gamma.dat takes
    // 5. The references point into entries and must not be used after ZV_FREE.
    const fileOsDirEntry& longName = entries[3];
    const fileOsDirEntry& beta = entries[4];
    const fileOsDirEntry& ro = entries[6];
    const fileOsDirEntry& sub = entries[7];
    EXPECT_STREQ(beta.name, "Beta.txt");
    EXPECT_STREQ(beta.shortName, "Beta.txt");
    // The long name does not fit eight characters and a three-letter extension, so its short name
    // is empty; Beta.txt fits and is its own.
    EXPECT_STREQ(longName.shortName, "");
    EXPECT_EQ(beta.size, 5);
    EXPECT_EQ(beta.year, 2024);
    EXPECT_EQ(beta.month, 3);
    EXPECT_EQ(beta.day, 5);
    EXPECT_EQ(beta.hour, 14);
    EXPECT_EQ(beta.minute, 30);
    EXPECT_EQ(beta.readOnly, 0);
    EXPECT_EQ(beta.kind, FILEOS_ARCHIVE);
    EXPECT_EQ(ro.readOnly, 1);
    EXPECT_EQ(sub.kind, FILEOS_DIRECTORY);
    EXPECT_EQ(sub.readOnly, 0);
    ZV_FREE(entries);
}

// A rename that replaces a file does it in one step: the old file stays
// under its name until the new one takes it, and a rename that fails leaves
// it there.
TEST_F(FileOsListing, ARenameReplacesAFileInOneStep)
{
    std::string target = dir.file("target"), source = dir.file("source");
    writeFile(target, "old");
    EXPECT_EQ(fileOsRename(dir.file("missing").c_str(), target.c_str(), 1), -1);
    EXPECT_EQ(readFile(target), "old");
    writeFile(source, "new");
    EXPECT_EQ(fileOsRename(source.c_str(), target.c_str(), 1), 0);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(fileExists(source));
}

TEST_F(FileOsListing, NamedFileOperations)
{
    std::string beta = dir.file("Beta.txt"), alpha = dir.file("alpha"), sub = dir.file("sub");
    EXPECT_EQ(fileOsRename(alpha.c_str(), beta.c_str(), 0), -1);
    EXPECT_EQ(fileOsGetError(), 4150);
    // From here on alpha is gone, and the checks below use it as a missing file.
    EXPECT_EQ(fileOsRename(alpha.c_str(), beta.c_str(), 1), 0);
    EXPECT_EQ(readFile(beta), "abc");
    EXPECT_EQ(fileOsRename(alpha.c_str(), dir.file("other").c_str(), 1), -1);
    EXPECT_EQ(fileOsGetError(), 4152);
    EXPECT_EQ(fileOsDelete(alpha.c_str()), -1);
    EXPECT_EQ(fileOsGetError(), 4152);

    EXPECT_EQ(fileOsIsDirectory(sub.c_str()), 1);
    EXPECT_EQ(fileOsIsDirectory(beta.c_str()), 0);
    EXPECT_EQ(fileOsIsDirectory(alpha.c_str()), -1);
    EXPECT_EQ(fileOsMakeDirectory(sub.c_str()), -1);
    EXPECT_EQ(fileOsGetError(), 4150);
    EXPECT_EQ(fileOsMakeDirectory((sub + "/inner").c_str()), 0);
    EXPECT_EQ(fileOsRemoveDirectory((sub + "/inner").c_str()), 0);
    EXPECT_EQ(fileOsRemoveDirectory((sub + "/inner").c_str()), -1);
    EXPECT_EQ(fileOsGetError(), 4152);

    uint32_t attributes = 0;
    // A number that none of the successful calls below should replace, so a change to it would
    // show.
    fileOsSetError(4129);
    ASSERT_EQ(fileOsSetAttributes(beta.c_str(), OS_ATTRIBUTE_READONLY), 0);
    ASSERT_EQ(fileOsGetAttributes(beta.c_str(), &attributes), 0);
    EXPECT_EQ(attributes & OS_ATTRIBUTE_READONLY, OS_ATTRIBUTE_READONLY);
    ASSERT_EQ(fileOsSetAttributes(beta.c_str(), 0), 0);
    ASSERT_EQ(fileOsGetAttributes(beta.c_str(), &attributes), 0);
    EXPECT_EQ(attributes & OS_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(fileOsGetError(), 4129);   // successes leave the error alone
}

TEST(FileOsPaths, NetworkPathsRootsAndSeparators)
{
    // The size counts the ending zero: \\s\sh has 6 characters, so 6 is too small and 7 just fits.
    // A path that ends at the share still gets one separator as its rest, and an empty server name
    // is refused.
    const struct { const char* path; int size; int result; const char* share; const char* rest; } splits[] = {
        {"\\\\server\\share\\dir\\file", 512, 0, "\\\\server\\share", "\\dir\\file"},
        {"\\\\server\\share", 512, 0, "\\\\server\\share", "\\"},
        {"//server/share/x", 512, 0, "//server/share", "/x"},
        {"\\\\server", 512, 4399, "", ""}, {"\\\\server\\", 512, 4399, "", ""}, {"\\\\\\x", 512, 4399, "", ""},
        {"C:\\dir", 512, 4399, "", ""}, {"\\\\s\\sh", 6, 4129, "", ""}, {"\\\\s\\sh", 7, 0, "\\\\s\\sh", "\\"},
    };
    for (const auto& c : splits) {
        char share[512] = "", rest[512] = "";
        int rc = fileOsSplitUncPath(c.path, share, rest, c.size);
        EXPECT_EQ(rc == 0 ? 0 : fileOsGetError(), c.result) << c.path;
        if (rc == 0) {
            EXPECT_STREQ(share, c.share) << c.path;
            EXPECT_STREQ(rest, c.rest) << c.path;
        }
    }

    char root[16];
    ASSERT_EQ(fileOsRootPath("d:\\x\\y", root, sizeof root), 0);
    EXPECT_STREQ(root, "d:");
    EXPECT_EQ(fileOsRootPath("d:\\x", root, 2), -1);
    EXPECT_EQ(fileOsGetError(), 4129);
    ASSERT_EQ(fileOsRootPath("\\\\srv\\shr\\x", root, sizeof root), 0);
    EXPECT_STREQ(root, "\\\\srv\\shr");
    ASSERT_EQ(fileOsRootPath("/tmp/x", root, sizeof root), 0);
    EXPECT_STREQ(root, "/");

    // A separator is added only where the path does not end in one, so both forms of /a/b need 5
    // characters and the ending zero, 6 bytes. A null out marks a row that must fail with 4129.
    const struct { const char* path; int size; const char* out; } separated[] = {
        {"/a/b", 6, "/a/b/"}, {"/a/b/", 6, "/a/b/"}, {"/a/b", 5, nullptr}, {"/a/b/", 5, nullptr}, {"", 2, "/"},
    };
    for (const auto& c : separated) {
        char out[16];
        int rc = fileOsDirSeparate(c.path, out, c.size);
        if (c.out) {
            EXPECT_EQ(rc, 0) << c.path;
            EXPECT_STREQ(out, c.out) << c.path;
        } else {
            EXPECT_EQ(rc == 0 ? 0 : fileOsGetError(), 4129) << c.path;
        }
    }

    EXPECT_STREQ(fileOsBaseName("/a/b.txt"), "b.txt");
    EXPECT_STREQ(fileOsBaseName("a\\b"), "b");
    EXPECT_STREQ(fileOsBaseName("plain"), "plain");
    EXPECT_STREQ(fileOsBaseName("dir/"), "");
    for (const char* rooted : {"C:x", "z:\\", "\\\\s\\h", "//s/h", "/tmp"})
        EXPECT_TRUE(fileOsIsRootedPath(rooted)) << rooted;
    // One leading backslash does not make a path rooted, though one leading slash does, and a
    // digit is no drive.
    for (const char* relative : {"x", "\\x", "1:x", "dir/x", ""})
        EXPECT_FALSE(fileOsIsRootedPath(relative)) << relative;
    for (const char* device : {"CON:", "COM1:", "LPT1:x"})
        EXPECT_EQ(fileOsIsPlainName(device), 0) << device;
    // CO: has a letter too few and COM10: a digit too many to count as devices like those above.
    for (const char* plain : {"CO:", "A:\\file", "/tmp/a", "data.dat", "COM10:"})
        EXPECT_EQ(fileOsIsPlainName(plain), 1) << plain;

    char cwd[FILEOS_MAX_PATH];
    ASSERT_EQ(getCurrentWorkingDirectory(cwd, sizeof cwd), 0);
    EXPECT_EQ(cwd[strlen(cwd) - 1], '/');
    // Two bytes hold / and the ending zero at most, so a longer path is refused.
    EXPECT_EQ(getCurrentWorkingDirectory(cwd, 2), -1);
    EXPECT_EQ(fileOsGetError(), 4129);
}

}  // namespace
