// LOAD, SAVE, REPLACE, CLEAR and SYSTEM through programFileCommand, on a
// temporary folder that is the default drive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "command/command.h"
#include "compiler/keywords.h"
#include "compiler/pcb.h"
#include "link/statusline.h"
#include "compiler/progfile.h"
#include "compiler/statement.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkuser.h"
#include "interp/run.h"
#include "support/testsupport.h"

namespace {

// A fixture that gives a test an empty program and a folder of its own. SetUp builds the state
// that programFileCommand works on, the helpers enter lines, issue commands and read the program
// back through t.curpcb, and TearDown releases what SetUp made. Much of this state is global, so
// whatever a test changes beyond what these two methods cover has to be put back by the test
// itself.
class ProgramCommands : public ::testing::Test {
protected:
    TempDir dir;
    std::string savedFolder;
    int32_t savedCase = 0;

    void SetUp() override
    {
        char folder[4096];
        ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
        savedFolder = folder;
        // The move into the temporary folder comes before applyDefaultDrive, so that the drive set
        // up there stands for this folder and not for the one the test program was started in.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ASSERT_EQ(applyDefaultDrive(), 0);
        savedCase = fileNameCase;
        mainActionCode = MAIN_COMMAND;
        setRunStatus(RUNSTAT_READY);
        fileNameCase = 0;
        commandWork = ZV_NEW CommandWork;
        ASSERT_EQ(allocatePCB(1500, 200, getReleaseText()), 0);
    }
    // Pending entries are dropped while commandWork still exists, since they hang on it. The
    // folder is changed back here because the dir member is destroyed after TearDown, and by then
    // the process must no longer stand in that folder.
    void TearDown() override
    {
        optionSet[26] = optionSet[29] = 0;
        fileNameCase = savedCase;
        chainDefault = ' ';
        dropPendingEntries(commandWork);
        ZV_DELETE(commandWork);
        commandWork = nullptr;
        freeProgramList();
        freeDriveTable();
        freeDriveCurrentDirs();
        EXPECT_EQ(chdir(savedFolder.c_str()), 0);
    }

    // Returns what programFileCommand returns: 0 when done, a negated ERR_ code on refusal, and 1
    // for SYSTEM. The cursor is a local copy, so how far the command read into the text is not
    // visible to the tests.
    static int command(int index, const std::string& text)
    {
        const char* cursor = text.c_str();
        return programFileCommand(index, &cursor);
    }

    // Adds to the current program, or replaces lines of the same number, and then runs one pass
    // over the whole of it. A failed ASSERT returns from this helper but not from the calling
    // test, which goes on with the lines entered so far.
    static void enterLines(const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            ASSERT_EQ(enterSourceLine(line.c_str(), nullptr), 0) << line;
        ASSERT_EQ(programPass(true, false), 1);
    }

    // The current program as LIST shows it.
    static std::string listing()
    {
        pcb* p = t.curpcb;
        std::string text;
        startListing();
        // Lines are linked by index into lineptr, not stored in number order. A negative index
        // ends the chain, and a negative firstLine means that the program has no lines.
        for (int16_t i = p->firstLine; i >= 0; i = p->lineptr[i].next) {
            if (!p->lineptr[i].source) {
                text += "(no source)";
                continue;
            }
            char out[LISTING_SIZE];
            // The count returned takes in one closing byte that is not text, hence n - 1 below.
            // The carriage return and line feed stay in, so the result can be compared with a
            // source file byte for byte.
            int n = listLine(p->lineptr[i].source + 1, out, sizeof out, 0, true, 0, 0, false, false);
            EXPECT_GT(n, 0);
            text += std::string(out, n > 0 ? n - 1 : 0);
        }
        return text;
    }

    // The text of the program's first string literal (object-only programs
    // have no source to list).
    static std::string firstStringLiteral()
    {
        pcb* p = t.curpcb;
        // Dictionary numbers start at DICT_BASE and an entry may be null. The characters of a
        // literal begin two bytes into its value and their number is declaredLength, so "ZVO" is
        // read from bytes 2 to 4.
        for (int k = DICT_BASE; k < DICT_BASE + p->dictEntryCount; k++) {
            const dictEntry* e = p->dictEntryAt(k);
            if (e && e->isLiteral() && e->isString())
                return std::string(reinterpret_cast<const char*>(e->inPlaceValue() + 2), e->declaredLength);
        }
        return "(none)";
    }

    std::string file(const std::string& name) const { return dir.file(name); }
};

// The CMD_ constants are positions in commandTable. A word inserted or moved in the table without
// changing the constants would send a command to the wrong branch, and this test would show it.
TEST_F(ProgramCommands, CommandIndexesNameTheirWords)
{
    const struct { int index; const char* word; } cases[] = {
        {CMD_CLEAR, "CLEAR"}, {CMD_INDEX, "INDEX"}, {CMD_LOAD, "LOAD"}, {CMD_REPLACE, "REPLACE"},
        {CMD_SAVE, "SAVE"},   {CMD_SORT, "SORT"},   {CMD_SYSTEM, "SYSTEM"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(commandTable[c.index], c.word);
}

TEST_F(ProgramCommands, SaveNeedsANameOnceAndThenKeepsIt)
{
    EXPECT_EQ(command(CMD_SAVE, "P"), -ERR_NO_PROGRAM_LINES);
    enterLines({"10 PRINT 1"});
    // A new program has no name of its own yet, so an empty operand has nothing to fall back on.
    // After the first good SAVE the same operand means P.zv.
    EXPECT_EQ(command(CMD_SAVE, ""), -ERR_PROGRAM_NAME);
    EXPECT_EQ(command(CMD_SAVE, "P Q"), -ERR_PROGRAM_NAME);
    ASSERT_EQ(command(CMD_SAVE, "P"), 0);
    EXPECT_TRUE(fileExists(file("P.zv")));
    EXPECT_EQ(std::string(t.curpcb->progname + t.curpcb->baseNameLength), ".zv");
    // The kept name is found, and the refusal is now about the file: SAVE does not overwrite, with
    // the name given or left out. REPLACE is the reverse and refuses a name that has no file.
    EXPECT_EQ(command(CMD_SAVE, ""), -ERR_FILE_EXISTS);
    EXPECT_EQ(command(CMD_SAVE, "P"), -ERR_FILE_EXISTS);
    EXPECT_EQ(command(CMD_SAVE, "P RESIDENT"), -ERR_RESIDENT_OPTION);
    EXPECT_EQ(command(CMD_REPLACE, "NEW"), -ERR_FILE_NOT_FOUND);
}

TEST_F(ProgramCommands, ReplaceKeepsABackupUnlessOption26)
{
    enterLines({"10 PRINT 1"});
    ASSERT_EQ(command(CMD_SAVE, "P"), 0);
    std::string first = readFile(file("P.zv"));
    enterLines({"20 PRINT 2"});
    ASSERT_EQ(command(CMD_REPLACE, ""), 0);
    EXPECT_EQ(readFile(file("P.bak")), first);
    std::string second = readFile(file("P.zv"));
    EXPECT_NE(second, first);
    enterLines({"30 PRINT 3"});
    optionSet[26] = 1;
    // The backup of the first REPLACE is still there. It has to go before the second one, or the
    // check for its absence would say nothing about option 26.
    unlink(file("P.bak").c_str());
    ASSERT_EQ(command(CMD_REPLACE, "P"), 0);
    EXPECT_FALSE(fileExists(file("P.bak")));
    EXPECT_NE(readFile(file("P.zv")), second);
}

// A REPLACE that cannot finish leaves the old program file as it was and no
// file of its own behind.
TEST_F(ProgramCommands, AFailedReplaceLeavesTheOldFile)
{
    enterLines({"10 PRINT 1"});
    ASSERT_EQ(command(CMD_SAVE, "P"), 0);
    std::string first = readFile(file("P.zv"));
    enterLines({"20 PRINT 2"});
    // The backup cannot take its name: a folder with a file in it holds it.
    ASSERT_EQ(mkdir(file("P.bak").c_str(), 0700), 0);
    // The file inside keeps the folder from being empty, so neither a rename onto P.bak nor a
    // plain removal of it can succeed.
    writeFile(file("P.bak/x"), "x");
    EXPECT_LT(command(CMD_REPLACE, "P"), 0);
    EXPECT_EQ(readFile(file("P.zv")), first);
    fileOsDirEntry* entries = nullptr;
    int count = 0;
    // The folder P.bak exists but does not count in this listing. The expected 1 therefore leaves
    // room for P.zv alone, and a forgotten temporary file would make it 2.
    ASSERT_EQ(fileOsListDirectory((dir.path() + "/*").c_str(), 1, &entries, &count), 0);
    EXPECT_EQ(count, 1);   // P.zv alone
    ZV_FREE(entries);
}

// Calls that change files (writes, renames, deletes) counted in a child
// that is killed at the chosen one.
int changeCalls = 0, killAtChange = 0;
// Counts first and compares afterwards, so killAtChange 1 means the first change and 0 never
// matches. SIGKILL cannot be caught, which leaves the child no chance to tidy up, as in a real
// crash.
void killAtChosenChange(int, int64_t, const void*, int64_t)
{
    if (++changeCalls == killAtChange)
        raise(SIGKILL);
}

// Killed at any write, rename or delete of a REPLACE, with or without the
// backup of OPTION 26, the program file stands under its own name, old or
// new; the temporary file a killed run leaves is removed by the next
// REPLACE of the name.
TEST_F(ProgramCommands, AKilledReplaceLeavesTheOldOrTheNewFile)
{
    enterLines({"10 PRINT 1"});
    ASSERT_EQ(command(CMD_SAVE, "P"), 0);
    std::string first = readFile(file("P.zv"));
    enterLines({"20 PRINT 2"});
    for (int option26 : {0, 1}) {
        // Stays empty until a killed child has left a new program file behind. From then on each
        // later new file under the same option must have the same bytes, so a half-written one
        // would be noticed.
        std::string second;
        // The loop has no upper count because the number of changes a REPLACE makes is not fixed
        // here. It ends at the first n larger than that number, when the child lives to finish its
        // REPLACE.
        for (int n = 1;; n++) {
            writeFile(file("P.zv"), first);
            unlink(file("P.bak").c_str());
            // The child works on a copy of the memory. The hook, the option and whatever REPLACE
            // does to the program stay with it, and the parent sees nothing but the files, which
            // it sets back before each fork.
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                optionSet[26] = option26;
                changeCalls = 0;
                killAtChange = n;
                fileOsChangeHook = killAtChosenChange;
                // Leaves by _exit so that the child does not return into the test framework, run
                // TearDown or flush output buffers copied from the parent.
                _exit(command(CMD_REPLACE, "P") == 0 ? 0 : 1);
            }
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(fileExists(file("P.zv"))) << "killed at change " << n << ", OPTION 26 " << option26;
            std::string now = readFile(file("P.zv"));
            // A normal exit means that no kill took place. This is the one round where the outcome
            // is certain: the new program is in P.zv, and P.bak exists exactly when option 26 is
            // off.
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), 0);
                EXPECT_NE(now, first);
                EXPECT_EQ(fileExists(file("P.bak")), option26 == 0);
                break;
            }
            EXPECT_TRUE(now == first || second.empty() || now == second) << n;
            if (now != first)
                second = now;
            // Bounds the loop in case the child never gets to its normal exit, for example when
            // the command makes changes without end.
            ASSERT_LT(n, 100);
        }
    }
    // A run killed after its temporary file was made left it behind.
    std::string stale = file("P.zv.tmp9999999-0123456789abcdef");
    writeFile(stale, "half a program");
    optionSet[26] = 1;
    ASSERT_EQ(command(CMD_REPLACE, "P"), 0);
    EXPECT_FALSE(fileExists(stale));
}

TEST_F(ProgramCommands, LoadTriesTheSuffixesInOrder)
{
    // Each program prints the name of the suffix it is saved under, so its string literal tells
    // later which file LOAD picked.
    const struct { const char* file; const char* line; } programs[] = {
        {"A", "10 PRINT \"ZV\""}, {"A OBJECT", "10 PRINT \"ZVO\""}, {"B.qk", "10 PRINT \"QK\""}, {"B.qko", "10 PRINT \"QKO\""},
    };
    for (const auto& p : programs) {
        // Without CLEAR the name kept from the previous SAVE and its lines would still be in the
        // program.
        ASSERT_EQ(command(CMD_CLEAR, ""), 0);
        enterLines({p.line});
        ASSERT_EQ(command(CMD_SAVE, p.file), 0) << p.file;
    }
    // A exists as .zv and .zvo, and B only with the older suffixes. With chainDefault 'O' the
    // object file wins, so A gives "ZVO"; B has neither newer file and the search goes on to .qko.
    // A suffix written out, as in A.zvo, is taken whatever chainDefault says.
    const struct { const char* name; bool objectFirst; const char* line; } cases[] = {
        {"A", false, "ZV"}, {"A", true, "ZVO"}, {"B", false, "QK"}, {"B", true, "QKO"}, {"A.zvo", false, "ZVO"},
    };
    for (const auto& c : cases) {
        chainDefault = c.objectFirst ? 'O' : ' ';
        ASSERT_EQ(command(CMD_LOAD, c.name), 0) << c.name;
        EXPECT_EQ(firstStringLiteral(), c.line) << c.name << c.objectFirst;
    }
    EXPECT_EQ(command(CMD_LOAD, "NONE"), -ERR_FILE_NOT_FOUND);
    // Unlike SAVE, LOAD does not use the name of the program in memory, although one has just been
    // loaded.
    EXPECT_EQ(command(CMD_LOAD, ""), -ERR_PROGRAM_NAME);
}

TEST_F(ProgramCommands, Option29MakesTheOlderSuffixes)
{
    enterLines({"10 PRINT 1"});
    optionSet[29] = 1;
    ASSERT_EQ(command(CMD_SAVE, "P"), 0);
    ASSERT_EQ(command(CMD_SAVE, "Q OBJECT"), 0);
    EXPECT_TRUE(fileExists(file("P.qk")));
    EXPECT_TRUE(fileExists(file("Q.qko")));
}

TEST_F(ProgramCommands, SaveSourceWritesTextThatLoadReadsBack)
{
    enterLines({"10 DIM A$*20", "20 A$ = \"X\" ! note", "30 FOR I = 1 TO 2 : PRINT A$; I : NEXT I", "40 LBL: GOTO LBL"});
    std::string before = listing();
    ASSERT_EQ(command(CMD_SAVE, "P SOURCE"), 0);
    EXPECT_EQ(readFile(file("P.zvs")), before);
    // A line the listing breaks after "!:" reads back whole.
    enterLines({"50 A = 1 !: B = 2"});
    before = listing();
    // P.zvs exists from the SAVE above, so writing it again takes REPLACE.
    ASSERT_EQ(command(CMD_REPLACE, "P SOURCE"), 0);
    ASSERT_EQ(command(CMD_CLEAR, ""), 0);
    EXPECT_LT(t.curpcb->firstLine, 0);
    ASSERT_EQ(command(CMD_LOAD, "P SOURCE"), 0);
    EXPECT_EQ(listing(), before);
    // SOURCE and OBJECT together cancel each other: the binary file is meant.
    ASSERT_EQ(command(CMD_SAVE, "P"), 0);
    ASSERT_EQ(command(CMD_LOAD, "P SOURCE OBJECT"), 0);
    EXPECT_EQ(listing(), before);
}

// A file LOAD refuses leaves the program in memory as it was.
TEST_F(ProgramCommands, ARefusedLoadKeepsTheProgram)
{
    enterLines({"10 PRINT 1", "20 PRINT 2"});
    ASSERT_EQ(command(CMD_SAVE, "P"), 0);
    std::string good = readFile(file("P.zv"));
    std::string damaged = good;
    damaged[26] = 0;   // no lines
    writeFile(file("D.zv"), damaged);
    writeFile(file("T.zv"), "10 PRINT 1\n");
    std::string damagedSource = "10 PRINT 1\n20 PRINT (\n";
    writeFile(file("S.zvs"), damagedSource);
    ASSERT_EQ(command(CMD_CLEAR, ""), 0);
    // A text that is in none of the files, so that a trace of a refused file, or a lost line,
    // changes the listing.
    enterLines({"10 PRINT \"KEPT\""});
    std::string before = listing();
    EXPECT_EQ(command(CMD_LOAD, "D"), -ERR_PROGRAM_FILE_DAMAGED);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(command(CMD_LOAD, "T"), -ERR_NOT_DATA_FILE);
    EXPECT_EQ(listing(), before);
    // A file refused for what it is is named in the status line.
    auto shownName = [] { return std::string(statusLineSettings().texts[1]); };
    // Compares the end of the shown name, since a folder may stand before it. The size is tested
    // first because the subtraction is unsigned and would wrap for a shorter text.
    auto named = [&](const std::string& tail) {
        std::string shown = shownName();
        return shown.size() >= tail.size() && shown.compare(shown.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(named("T.zv")) << shownName();
    std::string oldFormat = good;
    oldFormat[9] = 29;
    writeFile(file("O.zv"), oldFormat);
    EXPECT_EQ(command(CMD_LOAD, "O"), -ERR_PROGRAM_FORMAT);
    EXPECT_EQ(listing(), before);
    EXPECT_TRUE(named("O.zv")) << shownName();
    EXPECT_EQ(command(CMD_LOAD, "S SOURCE"), -ERR_UNBALANCED_PARENTHESES);
    EXPECT_EQ(listing(), before);
    // The status line names the line of the text that failed.
    EXPECT_STREQ(statusLineSettings().texts[3], "00020:00");
    ASSERT_EQ(command(CMD_LOAD, "P"), 0);
    EXPECT_EQ(listing(), "00010 PRINT 1\r\n00020 PRINT 2\r\n");
}

TEST_F(ProgramCommands, ClearAndItsOptions)
{
    enterLines({"10 PRINT 1"});
    ASSERT_EQ(command(CMD_CLEAR, ""), 0);
    EXPECT_LT(t.curpcb->firstLine, 0);
    EXPECT_EQ(t.curpcb->lineCount, 0);
    // An unnamed program carries the release text as its name, the same text SetUp passes to
    // allocatePCB.
    EXPECT_STREQ(t.curpcb->progname, getReleaseText());
    EXPECT_EQ(command(CMD_CLEAR, "RESIDENT"), 0);
    EXPECT_EQ(command(CMD_CLEAR, "ALL STATUS"), -ERR_BAD_STATEMENT_FORM);
    EXPECT_EQ(command(CMD_CLEAR, "PROC X"), -ERR_BAD_STATEMENT_FORM);
    EXPECT_EQ(command(CMD_CLEAR, "ALL RESIDENT"), -ERR_RESIDENT_OPTION);
    EXPECT_EQ(command(CMD_CLEAR, "ONLY"), -ERR_BAD_STATEMENT_FORM);
    // A word that is not an option is taken as the name of a library to remove, which explains why
    // the error differs from the one for ONLY.
    EXPECT_EQ(command(CMD_CLEAR, "LIBX"), -ERR_LIBRARY_NOT_LOADED);
    EXPECT_EQ(command(CMD_CLEAR, "ALL"), 0);
    EXPECT_EQ(programList->next, nullptr);
}

TEST_F(ProgramCommands, SystemEndsWithItsCode)
{
    // SYSTEM does not end the process itself. It stores the code in exitCode, sets mainActionCode
    // to MAIN_EXIT and returns 1, so the test can look at the result and carry on.
    EXPECT_EQ(command(CMD_SYSTEM, "3"), 1);
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(mainActionCode, MAIN_EXIT);
    mainActionCode = MAIN_COMMAND;
    exitCode = 0;
    EXPECT_EQ(command(CMD_SYSTEM, ""), 1);
    EXPECT_EQ(exitCode, 0);
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(command(10 /* DEL */, ""), -ERR_NOT_A_STATEMENT);
}

TEST_F(ProgramCommands, LoadResidentMakesALibrary)
{
    enterLines({"10 DEF FNT(X) = X * 2"});
    ASSERT_EQ(command(CMD_SAVE, "LIB"), 0);
    // Takes away the mark of a valid pass before saving, so STALE holds the same line as LIB but a
    // pass that is not current. LOAD RESIDENT refuses such a file.
    t.curpcb->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
    ASSERT_EQ(command(CMD_SAVE, "STALE"), 0);
    ASSERT_EQ(command(CMD_CLEAR, ""), 0);
    enterLines({"10 PRINT 1"});
    pcb* main = t.curpcb;
    EXPECT_EQ(command(CMD_LOAD, "LIB RESIDENT OBJECT"), -ERR_RESIDENT_OPTION);
    EXPECT_EQ(command(CMD_LOAD, "NONE RESIDENT"), -ERR_LIBRARY_NOT_LOADED);
    EXPECT_EQ(command(CMD_LOAD, "STALE RESIDENT"), -ERR_LIBRARY_PASS_NOT_CURRENT);
    EXPECT_EQ(programList->next, nullptr);   // no half-made library
    ASSERT_EQ(command(CMD_LOAD, "LIB RESIDENT"), 0);
    EXPECT_EQ(t.curpcb, main);
    EXPECT_EQ(main->lineptr[main->firstLine].lineNumber(), 10);
    char name[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    // findLibraryProgram is given the expanded name, not the bare word LIB. The one size passed
    // holds for both buffers, as they are declared alike.
    ASSERT_EQ(expandFileName("LIB", name, work, sizeof name), 0);
    pcb* library = findLibraryProgram(name);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(findLibraryProgram((std::string(name) + ".ZV").c_str()), library);
    EXPECT_EQ(library->libraryFlags & 0x80, 0x80);
    EXPECT_GE(library->firstLine, 0);
    ASSERT_EQ(command(CMD_LOAD, "LIB RESIDENT"), 0);   // loaded again in its own place
    // The same pointer as before, with nothing after it: the second LOAD filled the existing
    // library and did not add another.
    EXPECT_EQ(programList->next, library);
    EXPECT_EQ(library->next, nullptr);
    ASSERT_EQ(command(CMD_CLEAR, "LIB"), 0);
    EXPECT_EQ(programList->next, nullptr);
}

// While a run is interrupted SAVE and REPLACE are refused and the run can
// go on; CLEAR STATUS only takes the libraries' resident marks away, and
// the run can go on; LOAD and CLEAR end the run first.
TEST_F(ProgramCommands, AnInterruptedRun)
{
    const struct { StackArea* area; size_t bytes; } areas[] = {
        {&rpnStack, 300 * sizeof(RpnWord)}, {&workStack, 4000}, {&flowStack, 50 * sizeof(FlowFrame)}, {&forStack, 30 * sizeof(ForFrame)},
    };
    for (const auto& a : areas) {
        // The fixture makes no interpreter stacks, but commands that end a run need them. The
        // memory is handed over to the areas and released by freeInterpreterStacks at the end of
        // the test.
        a.area->start = static_cast<uint8_t*>(ZV_MALLOC(a.bytes));
        a.area->end = a.area->start + a.bytes;
        fillStackPattern(*a.area);
        a.area->base = a.area->next = a.area->start;
    }
    enterLines({"10 PRINT 1"});
    ASSERT_EQ(command(CMD_SAVE, "P"), 0);
    for (int index : {CMD_SAVE, CMD_REPLACE}) {
        // No program is really running; the status alone makes the commands see an interrupted
        // run. It is set anew in each round so that one command's effect cannot hide the next
        // one's.
        setRunStatus(RUNSTAT_PAUSE);
        EXPECT_EQ(command(index, "P"), -ERR_SAVE_WHILE_INTERRUPTED);
        EXPECT_EQ(getRunStatus(), RUNSTAT_PAUSE);
    }
    ASSERT_EQ(command(CMD_LOAD, "P RESIDENT"), 0);
    pcb* library = programList->next;
    ASSERT_NE(library, nullptr);
    for (const char* text : {"STATUS", "STATUS P"}) {
        // The mark is set again for each text because the command just tested has removed it. With
        // a name the command touches that library, without one all of them, and the library itself
        // stays in the list.
        library->libraryFlags |= LIBRARY_RESIDENT;
        setRunStatus(RUNSTAT_PAUSE);
        EXPECT_EQ(command(CMD_CLEAR, text), 0) << text;
        EXPECT_EQ(getRunStatus(), RUNSTAT_PAUSE) << text;
        EXPECT_EQ(programList->next, library) << text;
        EXPECT_EQ(library->libraryFlags & LIBRARY_RESIDENT, 0) << text;
    }
    EXPECT_EQ(command(CMD_CLEAR, "STATUS NONE"), -ERR_LIBRARY_NOT_LOADED);
    EXPECT_EQ(command(CMD_CLEAR, "ALL STATUS"), -ERR_BAD_STATEMENT_FORM);
    EXPECT_EQ(getRunStatus(), RUNSTAT_PAUSE);
    for (const char* text : {"P", ""}) {
        setRunStatus(RUNSTAT_ERROR);
        EXPECT_EQ(command(*text ? CMD_LOAD : CMD_CLEAR, text), 0) << text;
        // State 2 is that of an interrupted run. Leaving it shows that LOAD and CLEAR ended the
        // run, while mainActionCode still asks for the command loop.
        EXPECT_NE(getCommandState(), 2) << text;
        EXPECT_EQ(mainActionCode, MAIN_COMMAND) << text;
    }
    freeInterpreterStacks();
}

}  // namespace
