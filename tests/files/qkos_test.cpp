// The file-system commands on a temporary folder mapped as drive C:, with a
// console, keyboard and output file played by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/utils.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkos.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "support/fileholder.h"
#include "support/testsupport.h"

namespace {

// The console as the commands see it: rows scrolled off, the bottom row,
// the keys still to come, and what went to the output file.
struct Console {
    // Each scrolled line is pushed here, empty ones included, so the size counts scrolls; shown()
    // is what filters the empty ones out.
    std::vector<std::string> rows;
    std::string bottom;
    // Handed out front first. Once the queue is empty, the readKey hook answers -1, which is how a
    // test plays a missing keyboard.
    std::deque<int> keys;
    int keyReads = 0;
    std::string status;
    // Text records and raw records are appended to this one string. Just a flushed text record
    // adds a newline, so raw output can be compared byte for byte.
    std::string file;
    std::string opened;
    // -1 means that no output file was opened. A command with ">" sets 1 and one with ">>" sets 0.
    int openedReplace = -1;
    int closes = 0;
};
// The hooks are lambdas without captures and can't reach the fixture, so what they record lives
// here. SetUp assigns a fresh Console before each test.
Console console;
ufcb outputUnit;

// Pads the bottom row with blanks up to column + length, then overwrites in place: "abc" with "de"
// put at column 5 becomes "abc  de". The row is never shortened here; scrollUp is what clears it.
void putAt(int column, const char* text, int length)
{
    if (console.bottom.size() < static_cast<size_t>(column + length))
        console.bottom.resize(static_cast<size_t>(column + length), ' ');
    console.bottom.replace(static_cast<size_t>(column), static_cast<size_t>(length), text, static_cast<size_t>(length));
}

// Maps a temporary folder as C: and replaces the console, keyboard and output file with hooks that
// write to the global console. The drive table, the hooks and the default drive belong to the
// whole process, so TearDown has to put them back for the next test.
struct FileCommands : ::testing::Test {
    TempDir dir;
    void SetUp() override
    {
        console = Console();
        t.tufcb = &consoleUfcb;
        std::string statement = "C:," + dir.path() + ",x,\\";
        ASSERT_EQ(applyDriveStatement(statement.c_str()), 0);
        // The pause in the TYPE test depends on this height: with 24 rows, 22 lines are on show
        // when -P first waits for a key.
        qkosHooks.consoleRows = []() { return 24; };
        qkosHooks.scrollUp = [](int lines) {
            // One scroll is one pushed row. For a count above 1 the first push carries the text
            // and the rest are empty, because the bottom row is cleared each time.
            for (int k = 0; k < lines; k++) {
                console.rows.push_back(console.bottom);
                console.bottom.clear();
            }
        };
        qkosHooks.printBottomRow = putAt;
        qkosHooks.echoKey = [](int column, int key) {
            char c = static_cast<char>(key);
            putAt(column, &c, 1);
        };
        qkosHooks.readKey = [](int) {
            // Counted before the check for an empty queue, so a read that finds no key counts too.
            console.keyReads++;
            if (console.keys.empty())
                return -1;
            int key = console.keys.front();
            console.keys.pop_front();
            return key;
        };
        // Goes through the readKey hook, so keys for pauses and keys for questions come from the
        // same queue and are counted together.
        qkosHooks.waitForKey = []() { return qkosHooks.readKey(0); };
        qkosHooks.pollAttention = []() { return 0; };
        qkosHooks.runStatus = []() { return 0; };
        qkosHooks.statusMessageAllowed = []() { return true; };
        qkosHooks.writeTextRecords = [](ufcb*, const char* text, int length, int flush) {
            console.file.append(text, static_cast<size_t>(length));
            if (flush)
                console.file += "\n";
            return 0;
        };
        qkosHooks.writeRawRecord = [](ufcb*, const char* bytes, int length) {
            console.file.append(bytes, static_cast<size_t>(length));
            return 0;
        };
        // Nothing is created on disk: the slot is pointed at the shared outputUnit, and the name
        // and mode are kept for the test to compare.
        qkNameHooks.openCommandOutputFile = [](const char* name, ufcb** slot, int replace) {
            console.opened = name;
            console.openedReplace = replace;
            *slot = &outputUnit;
            return 0;
        };
        qkNameHooks.closeCommandOutputFile = [](ufcb** slot) {
            console.closes++;
            *slot = nullptr;
            return 0;
        };
        qkNameHooks.showStatusText = [](const char* text) { console.status = text; };
        // TYPE to a file writes records of this length, so a text of 30 lines arrives in many
        // pieces that must join up to the original bytes.
        outputUnit.ufreclen = 16;
        dateTimeOffset = 0;
    }
    void TearDown() override
    {
        // Undoes what SetUp and the test body changed outside the fixture. A hook or offset left
        // behind would act on whatever test runs next in the same process.
        freeDriveTable();
        freeDriveCurrentDirs();
        qkNameHooks = QkNameHooks();
        qkosHooks = QkosHooks();
        t.tufcb = nullptr;
        dateTimeOffset = 0;
        // Drive numbers count from A as 0, so 2 is C: and 3 is D:. The test with a second drive
        // changes this default.
        setDefaultDrive(2);
    }
    // Tests use lower-case names here and mostly upper-case ones in the commands, so a match on
    // disk also shows that the case of a typed name does not matter.
    std::string path(const std::string& name) const { return dir.file(name); }
    // The console's lines, the bottom row last when it holds text.
    static std::vector<std::string> shown()
    {
        // Empty rows are left out so that the scroll before the first line does not shift the
        // indexes. A test that cares about them counts console.rows instead.
        std::vector<std::string> lines;
        for (const std::string& row : console.rows)
            if (!row.empty())
                lines.push_back(row);
        if (!console.bottom.empty())
            lines.push_back(console.bottom);
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST_F(FileCommands, BlanksAndCommasSeparateTheSameTwoNames)
{
    for (const char* text : {"A.DAT,B.DAT", "A.DAT B.DAT", "A.DAT , B.DAT", "  A.DAT   B.DAT", "\"A.DAT\",'B.DAT'"}) {
        writeFile(path("a.dat"), "alpha");
        // Without this, the copy made in the round before would satisfy the check even if this
        // form of the text copied nothing.
        unlink(path("b.dat").c_str());
        EXPECT_EQ(fileSystemCommand(FSCMD_COPY, text), 0) << text;
        EXPECT_EQ(readFile(path("b.dat")), "alpha") << text;
    }
}

TEST_F(FileCommands, TokenAndOptionErrors)
{
    // The source exists, so the COPY rows below fail because of their text and not because of a
    // missing file.
    writeFile(path("a.dat"), "alpha");
    struct Case {
        int code;
        const char* text;
        int error;
    } cases[] = {
        {FSCMD_COPY, "A.DAT B.DAT -Q", ERR_BAD_STATEMENT_FORM},
        {FSCMD_COPY, "A.DAT B.DAT -80D", ERR_BAD_STATEMENT_FORM},
        {FSCMD_COPY, "A.DAT B.DAT -0", ERR_BAD_STATEMENT_FORM},
        {FSCMD_COPY, "A.DAT B.DAT -80 -90", ERR_BAD_STATEMENT_FORM},
        {FSCMD_COPY, "A.DAT B.DAT junk", ERR_BAD_STATEMENT_FORM},
        {FSCMD_DIR, ">one.txt >two.txt", ERR_SECOND_REDIRECTION},
        {FSCMD_DIR, "PRINT >>two.txt", ERR_SECOND_REDIRECTION},
        {FSCMD_COPY, "\"A.DAT B.DAT", ERR_OPEN_QUOTE},
        {FSCMD_TYPE, "-P", ERR_BAD_STATEMENT_FORM},
        {FSCMD_TYPE, "", ERR_BAD_STATEMENT_FORM},
        {99, "A.DAT", ERR_UNKNOWN_FILE_COMMAND},
        {FSCMD_DIR, "*.XYZ", ERR_FILE_NOT_FOUND},
        {FSCMD_CHDIR, "NOWHERE", ERR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        console.opened.clear();
        EXPECT_EQ(fileSystemCommand(c.code, c.text), c.error) << c.text;
    }
    // Holds the name from the last row of the table, so a failing row added after CHDIR NOWHERE
    // could change what is expected here.
    EXPECT_STREQ(lastErrorFileName(), "NOWHERE");
}

TEST_F(FileCommands, CopyOntoItselfStopsWithItsStatusMessage)
{
    writeFile(path("a.dat"), "alpha");
    EXPECT_EQ(fileSystemCommand(FSCMD_COPY, "a.dat A.DAT"), ERR_COPY_TO_ITSELF);
    EXPECT_EQ(console.status, " Cannot Copy To Itself");
    // The two names differ in case alone and mean one file. The refusal has to come before the
    // target is opened for writing, or the source would already be emptied.
    EXPECT_EQ(readFile(path("a.dat")), "alpha");
    // N keeps the message out of the status line.
    console.status.clear();
    EXPECT_EQ(fileSystemCommand(FSCMD_COPY, "a.dat A.DAT -N"), ERR_COPY_TO_ITSELF);
    EXPECT_EQ(console.status, "");
}

TEST_F(FileCommands, CopyOfAPatternToAFolderAndRenameOfAPattern)
{
    // Because OUT is a folder, the copy keeps each source name and joins it to the folder: one.dat
    // becomes out\one.dat. The .txt file does not match the pattern and stays behind.
    ASSERT_EQ(mkdir(path("out").c_str(), 0777), 0);
    writeFile(path("one.dat"), "1");
    writeFile(path("two.dat"), "22");
    writeFile(path("keep.txt"), "k");
    ASSERT_EQ(fileSystemCommand(FSCMD_COPY, "*.DAT OUT"), 0);
    EXPECT_EQ(readFile(path("out/one.dat")), "1");
    EXPECT_EQ(readFile(path("out/two.dat")), "22");
    EXPECT_FALSE(fileExists(path("out/keep.txt")));
    EXPECT_EQ(shown(), (Lines{"c:\\one.dat copied to   c:\\out\\one.dat", "c:\\two.dat copied to   c:\\out\\two.dat"}));

    // The * in the new name takes over the base name of each match, so one.dat with *.BAK becomes
    // one.bak.
    ASSERT_EQ(fileSystemCommand(FSCMD_RENAME, "OUT\\*.DAT OUT\\*.BAK"), 0);
    EXPECT_EQ(readFile(path("out/one.bak")), "1");
    EXPECT_EQ(readFile(path("out/two.bak")), "22");
    EXPECT_FALSE(fileExists(path("out/one.dat")));
    // Without F an existing target stays; with it, it is replaced.
    writeFile(path("out/three.dat"), "3");
    EXPECT_NE(fileSystemCommand(FSCMD_RENAME, "OUT\\THREE.DAT OUT\\ONE.BAK"), 0);
    EXPECT_EQ(readFile(path("out/one.bak")), "1");
    EXPECT_EQ(fileSystemCommand(FSCMD_RENAME, "OUT\\THREE.DAT OUT\\ONE.BAK -F"), 0);
    EXPECT_EQ(readFile(path("out/one.bak")), "3");
}

TEST_F(FileCommands, QuestionsAnsweredNoYesAllAndStop)
{
    for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat"})
        writeFile(path(name), name);
    ASSERT_EQ(mkdir(path("out").c_str(), 0777), 0);
    // n skips a.dat; a key that is no answer is passed over; y copies b.dat;
    // a copies c.dat and d.dat without asking again.
    console.keys = {'n', 'x', 'y', 'A'};
    ASSERT_EQ(fileSystemCommand(FSCMD_COPY, "*.DAT OUT -V"), 0);
    EXPECT_FALSE(fileExists(path("out/a.dat")));
    EXPECT_TRUE(fileExists(path("out/b.dat")));
    EXPECT_TRUE(fileExists(path("out/c.dat")));
    EXPECT_TRUE(fileExists(path("out/d.dat")));
    // a.dat takes n, b.dat takes x and then y, c.dat takes A, and d.dat is copied without a read:
    // four in all.
    EXPECT_EQ(console.keyReads, 4);
    // The answer is echoed in upper case after the question, although the key was a small n.
    EXPECT_EQ(shown()[0], "c:\\a.dat Copy? (y/n/all) N");

    // The attention key stops the command with nothing more done.
    console = Console();
    console.keys = {1};
    ASSERT_EQ(fileSystemCommand(FSCMD_FREE, "*.DAT -V"), 0);
    EXPECT_TRUE(fileExists(path("a.dat")));
    // y frees a.dat and n keeps b.dat. The question for c.dat then finds the queue empty, which
    // ends the command with result 0 and leaves the remaining files alone.
    console.keys = {'y', 'n'};
    ASSERT_EQ(fileSystemCommand(FSCMD_FREE, "*.DAT -V"), 0);
    EXPECT_FALSE(fileExists(path("a.dat")));
    EXPECT_TRUE(fileExists(path("b.dat")));
    // With no keyboard to answer, nothing is freed and the command ends.
    ASSERT_EQ(fileSystemCommand(FSCMD_FREE, "*.DAT -V"), 0);
    EXPECT_TRUE(fileExists(path("b.dat")));
}

TEST_F(FileCommands, DropEmptiesAndFreeDeletes)
{
    writeFile(path("a.txt"), "some text");
    writeFile(path("b.txt"), "more");
    ASSERT_EQ(fileSystemCommand(FSCMD_DROP, "A.TXT"), 0);
    EXPECT_TRUE(fileExists(path("a.txt")));
    // A plain text file has no header to keep, so DROP leaves it with length 0 but still in the
    // folder.
    EXPECT_EQ(readFile(path("a.txt")), "");
    ASSERT_EQ(fileSystemCommand(FSCMD_FREE, "*.TXT"), 0);
    EXPECT_FALSE(fileExists(path("a.txt")));
    EXPECT_FALSE(fileExists(path("b.txt")));
    // a.txt appears twice: once from DROP, and once from FREE, which still finds the emptied file.
    EXPECT_EQ(shown(), (Lines{"c:\\a.txt", "c:\\a.txt", "c:\\b.txt"}));
}

TEST_F(FileCommands, NamePatterns)
{
    struct Case {
        const char* source;
        const char* pattern;
        const char* result;
    } cases[] = {
        {"A.DAT", "*.BAK", "A.BAK"},
        {"REPORT.TXT", "??X*.*", "REXORT.TXT"},
        {"A.DAT", "B*", "B"},
        {"ABC", "*.", "ABC"},
        {"x.dat", "C:\\OUT\\*.BAK", "C:\\OUT\\x.BAK"},
        {"LONGNAME.DAT", "?.*", "L.DAT"},
        {"A.B.C", "*.*.*", "A.B.C"},
    };
    for (const Case& c : cases) {
        char out[64];
        ASSERT_EQ(applyNamePattern(c.source, c.pattern, out, sizeof out), 0) << c.pattern;
        EXPECT_STREQ(out, c.result) << c.source << " " << c.pattern;
    }
    char small[6];
    // LONGER.DAT needs 11 bytes with its terminator and the buffer has 6. This function returns -1
    // and leaves the code in fileOsGetError, whereas joinEntryName below returns the code itself.
    EXPECT_EQ(applyNamePattern("LONGER.DAT", "*.*", small, sizeof small), -1);
    EXPECT_EQ(fileOsGetError(), ERR_NAME_TOO_LONG);

    char out[16];
    // With 0 as the fourth argument, the part after the last backslash or colon is replaced by the
    // entry's name. With 1, the whole first name is a folder and a backslash is put between.
    EXPECT_EQ(joinEntryName("C:\\D\\*.DAT", out, "A.DAT", 0, sizeof out), 0);
    EXPECT_STREQ(out, "C:\\D\\A.DAT");
    EXPECT_EQ(joinEntryName("C:\\D", out, "A.DAT", 1, sizeof out), 0);
    EXPECT_STREQ(out, "C:\\D\\A.DAT");
    EXPECT_EQ(joinEntryName("@:*.DAT", out, "A.DAT", 0, sizeof out), 0);
    EXPECT_STREQ(out, "@:A.DAT");
    // The joined name would be 22 characters and the buffer holds 15 and a terminator. In the next
    // call the folder alone, at 17 characters, is already too long.
    EXPECT_EQ(joinEntryName("C:\\FOLDER\\*.DAT", out, "LONGNAME.DAT", 0, sizeof out), ERR_NAME_TOO_LONG);
    EXPECT_EQ(joinEntryName("C:\\0123456789ABCD", out, "A", 1, sizeof out), ERR_NAME_TOO_LONG);
}

// Builds an archive entry with a fixed date, so that the expected lines can be written out whole.
// The entry starts zeroed and at most size - 1 bytes are copied to shortName, which keeps it
// terminated even when a long name is cut.
fileOsDirEntry entryOf(const char* name, int64_t size, int hour, int minute)
{
    fileOsDirEntry e{};
    snprintf(e.name, sizeof e.name, "%s", name);
    memcpy(e.shortName, name, std::min(strlen(name), sizeof e.shortName - 1));
    e.size = size;
    e.year = 2026;
    e.month = 12;
    e.day = 9;
    e.hour = static_cast<int16_t>(hour);
    e.minute = static_cast<int16_t>(minute);
    e.kind = FILEOS_ARCHIVE;
    return e;
}

TEST_F(FileCommands, DirectoryLineLayout)
{
    // Sizes stay in bytes up to 999999; 1000000 / 1024 shows as 976 KB and 2000000000 / 1048576 as
    // 1907 MB, both cut and not rounded. Hour 0 is 12a, 12 is 12p and 13 is 1p. -W cuts the name
    // to 19 characters, which leaves a blank in its column of 20.
    struct Case {
        fileOsDirEntry entry;
        const char* options;
        const char* line;
    } cases[] = {
        {entryOf("DATA.DAT", 999999, 0, 5), "", "DATA      DAT   999999    12/09/26  12:05a   DATA.DAT"},
        {entryOf("DATA.DAT", 1000000, 12, 30), "", "DATA      DAT      976 KB 12/09/26  12:30p   DATA.DAT"},
        {entryOf("BIG", 2000000000, 13, 0), "", "BIG               1907 MB 12/09/26   1:00p   BIG"},
        {entryOf(".profile", 1, 23, 59), "", ".profile             1    12/09/26  11:59p   .profile"},
        {entryOf("DATA.DAT", 5, 9, 0), "-B", "DATA.DAT"},
        {entryOf("A VERY LONG FILE NAME.TEXT", 5, 9, 0), "-W", "A VERY LONG FILE NA"},
    };
    for (const Case& c : cases) {
        // Options are kept outside the call that parses them, and formatDirectoryLine reads them
        // from there. Without the reset, -B from one row would still rule the next.
        resetFsOptions();
        if (c.options[0]) {
            ASSERT_EQ(parseFsOptions(c.options), 0);
        }
        char line[501];
        int length = formatDirectoryLine(line, &c.entry);
        EXPECT_EQ(std::string(line, static_cast<size_t>(length)), c.line) << c.entry.name;
    }
    // The parent folder's short name is ".." whole: a leading "." starts no
    // extension.
    fileOsDirEntry parent = entryOf("..", 0, 9, 0);
    parent.kind = FILEOS_DIRECTORY;
    resetFsOptions();
    char parentLine[501];
    int parentLength = formatDirectoryLine(parentLine, &parent);
    EXPECT_EQ(std::string(parentLine, static_cast<size_t>(parentLength)),
              "..             <DIR>      12/09/26   9:00a   ..");
    // A long name gets a short one made from it; L marks a read-only file.
    fileOsDirEntry e = entryOf("monthly report.text", 10, 9, 0);
    // An empty short name is what makes the formatter build one: the first six letters, ~1, and
    // the extension cut to three, here MONTHL~1 and TEX.
    e.shortName[0] = 0;
    e.readOnly = 1;
    resetFsOptions();
    ASSERT_EQ(parseFsOptions("-l"), 0);
    char line[501];
    int length = formatDirectoryLine(line, &e);
    EXPECT_EQ(std::string(line, static_cast<size_t>(length)),
              "MONTHL~1  TEX       10    12/09/26   9:00a P monthly report.text");
    // U leaves the long name out and keeps the whole 500 characters.
    ASSERT_EQ(parseFsOptions("-U"), 0);
    EXPECT_EQ(formatDirectoryLine(line, &e), 500);
    // A folder shows <DIR>, and in four columns its name ends in "\".
    e.kind = FILEOS_DIRECTORY;
    resetFsOptions();
    length = formatDirectoryLine(line, &e);
    EXPECT_EQ(std::string(line + 14, 12), " <DIR>      ");
    ASSERT_EQ(parseFsOptions("-C"), 0);
    length = formatDirectoryLine(line, &e);
    // The name is cut to 18 characters so that, with the backslash, it still takes 19 of the
    // column's 20.
    EXPECT_EQ(std::string(line, static_cast<size_t>(length)), "monthly report.tex\\");
}

TEST_F(FileCommands, DirectoryListingInRowsAndColumnsWithTotals)
{
    for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat"})
        writeFile(path(name), std::string(1024, 'x'));
    ASSERT_EQ(fileSystemCommand(FSCMD_DIR, "*.DAT -W"), 0);
    Lines lines = shown();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Directory of c:\\*.dat");
    // Each name fills 20 characters, so four fit in a row of 80 and e.dat starts the second row.
    // -W fills across, from left to right.
    EXPECT_EQ(lines[1], std::string("a.dat") + std::string(15, ' ') + "b.dat" + std::string(15, ' ') + "c.dat" +
                            std::string(15, ' ') + "d.dat" + std::string(15, ' '));
    EXPECT_EQ(lines[2].substr(0, 5), "e.dat");
    EXPECT_EQ(lines[2].find_first_not_of(' ', 5), std::string::npos);
    EXPECT_EQ(lines[3].substr(0, 28), " 5 Files, 5 Kilobytes Used, ");
    EXPECT_NE(lines[3].find(" Kilobytes Free"), std::string::npos);
    EXPECT_EQ(console.rows.size(), 6u);  // the first scroll, 4 lines and W's empty line

    console = Console();
    ASSERT_EQ(fileSystemCommand(FSCMD_DIR, "*.DAT -C"), 0);
    lines = shown();
    ASSERT_EQ(lines.size(), 4u);
    // -C fills downwards: five names in four columns need two rows, so a and b share the first
    // column, c and d the second, and e stands alone in the third.
    EXPECT_EQ(lines[1].substr(0, 45), "a.dat               c.dat               e.dat");
    EXPECT_EQ(lines[2].substr(0, 25), "b.dat               d.dat");

    // A folder lists its entries ("." and ".." among them); the archive
    // filter keeps every file and no folder.
    console = Console();
    ASSERT_EQ(mkdir(path("sub").c_str(), 0777), 0);
    ASSERT_EQ(fileSystemCommand(FSCMD_DIR, "-B"), 0);
    lines = shown();
    EXPECT_EQ(lines.front(), "Directory of c:\\*.*");
    // The last line is taken from the result itself because the free space in it depends on the
    // disk.
    EXPECT_EQ(lines, (Lines{"Directory of c:\\*.*", ".", "..", "a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "sub",
                            lines.back()}));
    // The count of 8 is the five data files plus ".", ".." and sub; folders add to the count but
    // not to the kilobytes.
    EXPECT_EQ(lines.back().substr(0, 28), " 8 Files, 5 Kilobytes Used, ");
    console = Console();
    ASSERT_EQ(fileSystemCommand(FSCMD_DIR, "-A -B"), 0);
    EXPECT_EQ(shown().size(), 7u);
}

TEST_F(FileCommands, OutputRedirectedToAFile)
{
    writeFile(path("a.dat"), "x");
    ASSERT_EQ(fileSystemCommand(FSCMD_DIR, "*.DAT -B >list.txt"), 0);
    EXPECT_EQ(console.opened, "list.txt");
    EXPECT_EQ(console.openedReplace, 1);
    EXPECT_EQ(console.closes, 1);
    EXPECT_TRUE(shown().empty());
    // The 33 characters stop inside the totals line, before the free space, which varies from one
    // machine to another.
    EXPECT_EQ(console.file.substr(0, 33), "Directory of c:\\*.dat\na.dat\n 1 Fi");

    console = Console();
    ASSERT_EQ(fileSystemCommand(FSCMD_COPY, "A.DAT B.DAT >> log.txt"), 0);
    EXPECT_EQ(console.opened, "log.txt");
    EXPECT_EQ(console.openedReplace, 0);
    // The name shown before a question never reaches the file.
    EXPECT_EQ(console.file, "c:\\a.dat copied to   c:\\b.dat\n");

    console = Console();
    ASSERT_EQ(fileSystemCommand(FSCMD_VERIFY, ""), 0);
    EXPECT_EQ(shown(), Lines{"Verify is always on."});
    // PRINT in place of a name sends the listing to the printer, through the same hook that opens
    // an output file.
    ASSERT_EQ(fileSystemCommand(FSCMD_DIR, "PRINT"), 0);
    EXPECT_EQ(console.opened, "PRN:/10");
}

TEST_F(FileCommands, TypeSkipsAnInternalFilesHeaderAndPauses)
{
    std::string text;
    for (int i = 1; i <= 30; i++)
        text += "line " + std::to_string(i) + "\r\n";
    // The closing \x1a must not show up as a 31st line on the console, yet the copy to a file
    // further down has to keep it.
    writeFile(path("t.txt"), text + "\x1a");
    ASSERT_EQ(fileSystemCommand(FSCMD_TYPE, "T.TXT"), 0);
    Lines lines = shown();
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[29], "line 30");

    // With P, the attention key at the first pause ends the output.
    console = Console();
    console.keys = {1};
    ASSERT_EQ(fileSystemCommand(FSCMD_TYPE, "T.TXT -P"), 0);
    EXPECT_EQ(shown().size(), 22u);

    // To a file the bytes go as records of the unit's length, unchanged.
    console = Console();
    ASSERT_EQ(fileSystemCommand(FSCMD_TYPE, "T.TXT >copy.txt"), 0);
    EXPECT_EQ(console.file, text + "\x1a");

    // An internal file: a header (the kind 4 at offset 8, the record length
    // at 9, the header's length 32 at 11) and records after it.
    std::string header(32, '\0');
    header[8] = 4;
    header[9] = 11;
    header[11] = 32;
    // Each record is 11 characters with its newline, as the header says. None of the header's 32
    // bytes may reach the output, so it has to start at RECORD ONE.
    writeFile(path("i.int"), header + "RECORD ONE\nRECORD TWO\n");
    console = Console();
    ASSERT_EQ(fileSystemCommand(FSCMD_TYPE, "I.INT >x.txt"), 0);
    EXPECT_EQ(console.file, "RECORD ONE\nRECORD TWO\n");
}

TEST_F(FileCommands, FoldersAndTheDefaultDrive)
{
    ASSERT_EQ(fileSystemCommand(FSCMD_MKDIR, "NEW"), 0);
    struct stat st;
    ASSERT_EQ(stat(path("new").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(fileSystemCommand(FSCMD_CHDIR, "NEW"), 0);
    EXPECT_EQ(shown(), Lines{"c:\\new"});
    writeFile(path("new/inner.dat"), "i");
    // Names without a folder are looked up in the drive's current folder, so both files of this
    // copy lie in new.
    ASSERT_EQ(fileSystemCommand(FSCMD_COPY, "INNER.DAT OUTER.DAT"), 0);
    EXPECT_TRUE(fileExists(path("new/outer.dat")));
    ASSERT_EQ(fileSystemCommand(FSCMD_CHDIR, "\\"), 0);
    // The folder still holds inner.dat and outer.dat, so it can't be removed until FREE has
    // emptied it.
    EXPECT_NE(fileSystemCommand(FSCMD_RMDIR, "NEW"), 0);
    ASSERT_EQ(fileSystemCommand(FSCMD_FREE, "NEW\\*.*"), 0);
    ASSERT_EQ(fileSystemCommand(FSCMD_RMDIR, "NEW"), 0);
    EXPECT_NE(stat(path("new").c_str(), &st), 0);
}

TEST_F(FileCommands, ABareDriveBecomesTheDefaultDrive)
{
    // The folder for D: lies inside the one for C:, so the test can reach both drives' files
    // through path().
    ASSERT_EQ(mkdir(path("d").c_str(), 0777), 0);
    std::string statement = "D:," + path("d") + ",x,\\";
    ASSERT_EQ(applyDriveStatement(statement.c_str()), 0);
    setDefaultDrive(2);
    writeFile(path("d/on-d.dat"), "d");
    // A folder on another drive changes that drive's folder only.
    EXPECT_EQ(fileSystemCommand(FSCMD_CHDIR, "D:\\"), 0);
    EXPECT_EQ(getDefaultDrive(), 2);
    EXPECT_EQ(fileSystemCommand(FSCMD_CHDIR, "D:"), 0);
    EXPECT_EQ(getDefaultDrive(), 3);
    EXPECT_EQ(shown(), (Lines{"d:\\", "d:\\"}));
    // The hyphen inside ON-D.DAT starts no option. The source has no drive and is found on the new
    // default D:, while the target names C: itself.
    ASSERT_EQ(fileSystemCommand(FSCMD_COPY, "ON-D.DAT C:COPY.DAT"), 0);
    EXPECT_EQ(readFile(path("copy.dat")), "d");
    EXPECT_EQ(fileSystemCommand(FSCMD_CHDIR, "C:"), 0);
    EXPECT_EQ(getDefaultDrive(), 2);
}

TEST_F(FileCommands, DateAndTimeSetTheClockOffset)
{
    // Dates are month, day, year with either separator, and the two-digit year 04 means 2004, a
    // leap year. 1969 is refused and 2037 accepted. Rows with error 0 do move the clock offset, so
    // the checks after the loop set the date again.
    struct Case {
        int code;
        const char* text;
        int error;
    } cases[] = {
        {FSCMD_DATE, "2-29-2001", ERR_BAD_DATE_TIME}, {FSCMD_DATE, "2-29-04", 0},
        {FSCMD_DATE, "13/01/2020", ERR_BAD_DATE_TIME}, {FSCMD_DATE, "1/1/1969", ERR_BAD_DATE_TIME},
        {FSCMD_DATE, "12-31-2037", 0},                 {FSCMD_DATE, "1/x/20", ERR_BAD_DATE_TIME},
        {FSCMD_TIME, "25:00", ERR_BAD_DATE_TIME},      {FSCMD_TIME, "10:60", ERR_BAD_DATE_TIME},
        {FSCMD_TIME, "10:30", 0},                      {FSCMD_TIME, "1:2:3:4", ERR_BAD_DATE_TIME},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileSystemCommand(c.code, c.text), c.error) << c.text;

    ASSERT_EQ(fileSystemCommand(FSCMD_DATE, "2-29-04"), 0);
    // DATE changes no system clock: it stores the difference in dateTimeOffset, and the program's
    // time is the system time plus that. tm_year counts from 1900 and tm_mon from 0, so 104 and 1
    // mean February 2004.
    time_t now = time(nullptr) + dateTimeOffset;
    struct tm local;
    localtime_r(&now, &local);
    EXPECT_EQ(local.tm_year, 104);
    EXPECT_EQ(local.tm_mon, 1);
    EXPECT_EQ(local.tm_mday, 29);

    // setClockOffset against a fixed system time: 10:30 with seconds 0.
    struct tm wanted = local;
    wanted.tm_hour = 10;
    wanted.tm_min = 30;
    wanted.tm_sec = 0;
    // Passing the system time as a fixed number keeps the result independent of when the test
    // runs: 1000000 plus the new offset must read 10:30:00 in local time.
    ASSERT_EQ(setClockOffset(&wanted, 1000000), 0);
    time_t shown = 1000000 + dateTimeOffset;
    localtime_r(&shown, &local);
    EXPECT_EQ(local.tm_hour, 10);
    EXPECT_EQ(local.tm_min, 30);
    EXPECT_EQ(local.tm_sec, 0);
}

TEST_F(FileCommands, DropAndFreeOfAFileAnotherProcessHasOpenAreRefused)
{
    setWorkstationIdentity(7, 1);
    g_lockOffset = -1;
    setLockSpaceOption(2);
    writeFile(path("held.dat"), "held");
    FileHolder other;
    ASSERT_TRUE(other.open(path("held.dat")));
    // Both commands would destroy the content, one by emptying and one by deleting, so the refusal
    // has to come first. Clearing the status each round makes sure that the message belongs to
    // this command.
    for (int code : {FSCMD_DROP, FSCMD_FREE}) {
        console.status.clear();
        EXPECT_EQ(fileSystemCommand(code, "HELD.DAT"), ERR_FILE_IN_USE);
        EXPECT_EQ(console.status, " File Sharing Violation");
        EXPECT_STREQ(lastLockedFileName(), "HELD.DAT");
        EXPECT_EQ(readFile(path("held.dat")), "held");
    }
}

} // namespace
