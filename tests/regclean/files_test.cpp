// Binary and disk files, the file-name functions and the search path.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "regcleantest.h"
#include "regclean/framework/files.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder on disk. path() names a file inside it, and bytes() reads a
// file back with the standard library, so a written layout can be checked without relying on
// ZafDiskFile's own reader.
class Files : public FrameworkTest {
protected:
    fs::path folder;
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // mkdtemp replaces the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zvregclean-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp failed; folder is then still empty and
        // nothing is removed.
        fs::remove_all(folder);
        FrameworkTest::TearDown();
    }
    std::string path(const char* name) const { return (folder / name).string(); }
    static std::vector<unsigned char> bytes(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(Files, TypedValuesWrittenAndReadBack)
{
    std::string name = path("values.bin");
    {
        // The inner block destroys the writer, so the file is complete before bytes() and the
        // second ZafDiskFile open it.
        ZafDiskFile file(name.c_str(), ZAF_FILE_CREATE | ZAF_FILE_BINARY);
        ASSERT_EQ(file.Error(), 0);
        // Each call answers the bytes it wrote. A string is a two-byte length and its characters
        // without a terminator: 2 + 3 = 5.
        EXPECT_EQ(file.Write("abc"), 5);
        EXPECT_EQ(file.Write(int32_t(1)), 4);
        EXPECT_EQ(file.Write(1.0), 8);
        EXPECT_EQ(file.Write(-2.5), 8);
        EXPECT_EQ(file.Write(int16_t(-2)), 2);
        EXPECT_EQ(file.Write(uint8_t(200)), 1);
        // A null string is stored as the length word alone, hence 2.
        EXPECT_EQ(file.Write(static_cast<const char*>(nullptr)), 2);
        EXPECT_EQ(file.Write(0.0), 8);
    }
    // Covers the first three values: 5 + 4 + 8 = 17 bytes. Integers are stored low byte first. A
    // real goes out as two 32-bit words with the high one first, so 1.0 has 00 00 F0 3F ahead of
    // its four zero bytes, not after them.
    std::vector<unsigned char> expected = {3, 0, 'a', 'b', 'c', 1, 0, 0, 0, 0x00, 0x00, 0xF0, 0x3F, 0, 0, 0, 0};
    std::vector<unsigned char> written = bytes(name);
    ASSERT_GE(written.size(), expected.size());
    EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.begin() + expected.size()), expected);

    ZafDiskFile file(name.c_str(), ZAF_FILE_BINARY);
    char text[16];
    int32_t i = 0;
    double one = 0, minus = 0, zero = 1;
    int16_t s = 0;
    uint8_t u = 0;
    // Starts non-null, and zero starts at 1, so the checks below fail if the reads leave them
    // untouched. The address is never dereferenced.
    char* none = reinterpret_cast<char*>(1);
    EXPECT_EQ(file.Read(text, sizeof text), 5);
    EXPECT_STREQ(text, "abc");
    file.Read(i);
    file.Read(one);
    file.Read(minus);
    file.Read(s);
    file.Read(u);
    EXPECT_EQ(file.Read(&none), 2);
    file.Read(zero);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(one, 1.0);
    EXPECT_EQ(minus, -2.5);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(u, 200);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(zero, 0.0);
    EXPECT_EQ(file.Error(), 0);
    EXPECT_EQ(file.Size(), static_cast<long>(written.size()));
    // All the values have been consumed, so a further read answers 0 and sets the error that was
    // still clear above.
    EXPECT_EQ(file.Read(text, sizeof text), 0);
    EXPECT_EQ(file.Error(), ZAF_FILE_ERROR_READ);
}

TEST_F(Files, RealsRoundTripThroughTheTwoWords)
{
    std::string name = path("reals.bin");
    // Includes the smallest subnormal, the largest negative-side subnormal and infinity, where
    // splitting and rebuilding the exponent is most delicate. The comparison is exact, so a NaN
    // could not be added to this list: it never equals itself.
    const double values[] = {1.0, -2.5, 0.1, 1e300, -1e-300, 3.141592653589793, 123456789.125,
                             5e-324, -2.2250738585072009e-308, std::numeric_limits<double>::infinity()};
    {
        ZafDiskFile file(name.c_str(), ZAF_FILE_CREATE | ZAF_FILE_BINARY);
        for (double v : values)
            file.Write(v);
    }
    ZafDiskFile file(name.c_str(), ZAF_FILE_BINARY);
    for (double v : values) {
        double back = 0;
        file.Read(back);
        EXPECT_EQ(back, v);
    }
    // Negative zero is written as zero.
    {
        ZafDiskFile out(name.c_str(), ZAF_FILE_CREATE | ZAF_FILE_BINARY);
        out.Write(-0.0);
    }
    // Compared as bytes because -0.0 == 0.0 would hide a stored sign bit. The size of 8 also shows
    // that creating the file again discarded the ten reals.
    EXPECT_EQ(bytes(name), std::vector<unsigned char>(8, 0));
}

TEST_F(Files, AStringLongerThanTheBufferIsRefused)
{
    std::string name = path("long.bin");
    {
        ZafDiskFile file(name.c_str(), ZAF_FILE_CREATE | ZAF_FILE_BINARY);
        file.Write("0123456789");
    }
    ZafDiskFile file(name.c_str(), ZAF_FILE_BINARY);
    char buffer[5];
    // The stored length is 10 and the buffer holds 5. The read is refused as a whole: it answers
    // -1, moves back to the start of the record and leaves an empty string, so the same record can
    // be tried again.
    EXPECT_EQ(file.Read(buffer, 5), -1);
    EXPECT_EQ(file.Error(), ZAF_FILE_ERROR_READ);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_STREQ(buffer, "");
    // Without a maximum the length from the file is not trusted either.
    file.SetError(0);
    char big[64];
    EXPECT_EQ(file.Read(big, -1), -1);
    EXPECT_EQ(file.Error(), ZAF_FILE_ERROR_READ);
    EXPECT_EQ(file.Tell(), 0);
    char* text = nullptr;
    // This form allocates the text itself, so no buffer limit applies, and the caller releases it
    // with free. The count is 2 + 10 = 12.
    EXPECT_EQ(file.Read(&text), 12);
    EXPECT_STREQ(text, "0123456789");
    free(text);
}

TEST_F(Files, WideAndShortStrings)
{
    std::string name = path("wide.bin");
    {
        std::ofstream out(name, std::ios::binary);
        // The first length word is 0x8002: the top bit marks two-byte characters and the rest
        // counts 2 of them, so 2 + 4 = 6 bytes are read and narrowed to "hi". The second word
        // promises 5 characters but only 2 follow; the read answers 2 + 2 = 4, terminates what it
        // got and sets the error.
        const unsigned char data[] = {2, 0x80, 'h', 0, 'i', 0, 5, 0, 'a', 'b'};
        out.write(reinterpret_cast<const char*>(data), sizeof data);
    }
    ZafDiskFile file(name.c_str(), ZAF_FILE_BINARY);
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "hi");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(file.Error(), ZAF_FILE_ERROR_READ);
}

TEST_F(Files, OpenFailuresAndAFileThatDidNotOpen)
{
    ZafDiskFile missing(path("missing.bin").c_str(), ZAF_FILE_BINARY);
    EXPECT_EQ(missing.Error(), ZAF_FILE_ERROR_OPEN);
    EXPECT_EQ(missing.Size(), -1);
    EXPECT_EQ(missing.Tell(), -1);
    EXPECT_EQ(missing.Seek(0, SEEK_SET), -1);
    // A later failure replaces the earlier code: open, then seek, then write below.
    EXPECT_EQ(missing.Error(), ZAF_FILE_ERROR_SEEK);
    char buffer[4];
    EXPECT_EQ(missing.ReadData(buffer, 4), 0);
    EXPECT_EQ(missing.WriteData(buffer, 4), 0);
    EXPECT_EQ(missing.Error(), ZAF_FILE_ERROR_WRITE);
    ZafDiskFile unnamed(nullptr, ZAF_FILE_BINARY);
    EXPECT_EQ(unnamed.Error(), ZAF_FILE_ERROR_NO_NAME);
    ZafDiskFile unopened(path("x").c_str(), ZAF_FILE_NO_OPEN);
    EXPECT_EQ(unopened.Error(), 0);
    EXPECT_STREQ(unopened.StringID(), "x");
}

TEST(FileNames, ChangeExtensionMakeFullPathSplitPath)
{
    struct Extension { const char* name; const char* extension; const char* expected; };
    // A dot in a folder name does not start an extension, the new extension may come with or
    // without its dot, and null removes the old one together with its dot.
    const Extension extensions[] = {
        {"dir/a.b/file", ".bmp", "dir/a.b/file.bmp"}, {"file.txt", "bmp", "file.bmp"},
        {"file.txt", nullptr, "file"}, {"file.", "bmp", "file.bmp"},
    };
    for (const Extension& e : extensions) {
        char name[64];
        strcpy(name, e.name);
        ChangeExtension(name, sizeof name, e.extension);
        EXPECT_STREQ(name, e.expected) << e.name;
    }
    char small[8] = "abc.txt";
    ChangeExtension(small, sizeof small, "longextension");
    // Eight bytes hold seven characters and the terminator, so the extension is cut.
    EXPECT_STREQ(small, "abc.lon");

    char out[64];
    MakeFullPath(out, sizeof out, "C:", "x", nullptr);
    // No separator is added after a drive colon or an existing slash.
    EXPECT_STREQ(out, "C:x");
    MakeFullPath(out, sizeof out, "dir", "x", "bmp");
    EXPECT_STREQ(out, "dir/x.bmp");
    MakeFullPath(out, sizeof out, "dir/", "x", nullptr);
    EXPECT_STREQ(out, "dir/x");
    MakeFullPath(out, 8, "directory", "x", nullptr);
    EXPECT_STREQ(out, "directo");

    struct Split { const char* path; const char* directory; const char* file; };
    // The root and a drive colon stay in the directory part. A '~' inside the file name ends it,
    // but a leading one is kept.
    const Split splits[] = {
        {"/usr/share/pic.bmp", "/usr/share", "pic.bmp"}, {"/pic.bmp", "/", "pic.bmp"},
        {"pic.bmp", "", "pic.bmp"}, {"C:pic.bmp", "C:", "pic.bmp"}, {"dir/back~up.bmp", "dir", "back"},
        {"~name", "", "~name"},
    };
    for (const Split& s : splits) {
        char directory[64], file[64];
        SplitPath(s.path, directory, sizeof directory, file, sizeof file);
        EXPECT_STREQ(directory, s.directory) << s.path;
        EXPECT_STREQ(file, s.file) << s.path;
    }
}

using SearchPath = Files;

TEST_F(SearchPath, ElementsInOrderWithEmptyEntriesAndLongFoldersCut)
{
    std::string longFolder(300, 'd');
    setenv("ZAF_PATH", ("c:\\a;;d:\\b;" + longFolder).c_str(), 1);
    ZafSearchPath searchPath("/opt/prog/zvregclean", true);
    std::vector<std::pair<std::string, std::string>> elements;
    for (ZafElement* e = searchPath.First(); e; e = e->Next())
        elements.emplace_back(e->StringID(), static_cast<ZafPathElement*>(e)->Directory());
    char cwd[256];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Two built-in folders, the working one and the program's, come before the four entries of
    // ZAF_PATH. This must be an assertion that stops the test, since the elements are indexed
    // below.
    ASSERT_EQ(elements.size(), 6u);
    EXPECT_EQ(elements[0], std::make_pair(std::string("cwd"), std::string(cwd)));
    EXPECT_EQ(elements[1], std::make_pair(std::string("pwd"), std::string("/opt/prog")));
    EXPECT_EQ(elements[2].second, "c:\\a");
    EXPECT_EQ(elements[3].second, "");
    EXPECT_EQ(elements[4].second, "d:\\b");
    EXPECT_EQ(elements[5].second, std::string(255, 'd'));
    EXPECT_EQ(elements[5].first, "ZAF_PATH");
    EXPECT_FALSE(searchPath.AddEnvironmentPath("ZAF_NO_SUCH_VARIABLE"));
}

TEST_F(SearchPath, ANameIsFoundInTheProgramsFolderAndAlongZafPath)
{
    fs::create_directories(folder / "program");
    fs::create_directories(folder / "pictures");
    std::ofstream(folder / "program" / "pic.bmp") << "program";
    std::ofstream(folder / "pictures" / "icon.bmp") << "pictures";
    setenv("ZAF_PATH", (std::string("/nonexistent;") + path("pictures")).c_str(), 1);
    // Files opened by bare name are looked up through this global, so it is set before the first
    // ZafDiskFile is built.
    zafSearchPath = new ZafSearchPath(path("program/zvregclean").c_str(), true);

    ZafDiskFile picture("pic.bmp", ZAF_FILE_BINARY);
    EXPECT_EQ(picture.Error(), 0);
    EXPECT_EQ(std::string(picture.FileName()), path("program/pic.bmp"));
    // StringID keeps the bare name, while FileName gives the full path where it was found.
    EXPECT_STREQ(picture.StringID(), "pic.bmp");
    ZafDiskFile icon("icon.bmp", ZAF_FILE_BINARY);
    EXPECT_EQ(icon.Error(), 0);
    EXPECT_EQ(std::string(icon.FileName()), path("pictures/icon.bmp"));
    EXPECT_EQ(icon.Size(), 8);
    // A name with a folder is opened as it is, never along the path.
    ZafDiskFile withFolder("sub/icon.bmp", ZAF_FILE_BINARY);
    EXPECT_EQ(withFolder.Error(), ZAF_FILE_ERROR_OPEN);
}

}   // namespace
