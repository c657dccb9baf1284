// zvfuzz.cpp - the fuzz target: one program text, entered line by line as
// command mode enters it, passed over and run on the real interpreter and a
// character console without a window, with a clause limit and no keys (a
// read that waits gets attention), all in this process.
//
// Between inputs the target releases everything a run leaves (the program,
// its stacks, file numbers, keys, the console) and removes what the run
// wrote into its working folder, so each input starts as the first did. A
// block of the allocator still live after that is a leak: the target writes
// the allocator's list to standard error and aborts.
#include "fuzz/zvfuzz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/entry.h"
#include "app/startup.h"
#include "command/command.h"
#include "compiler/pcb.h"
#include "compiler/progfile.h"
#include "compiler/runstatus.h"
#include "compiler/statement.h"
#include "compiler/work.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "gui/controls/fieldcontrols.h"
#include "gui/windows/keyboard.h"
#include "gui/windows/menus.h"
#include "gui/windows/screenaction.h"
#include "gui/toolkit/screensettings.h"
#include "gui/models/textgrid.h"
#include "interp/closefile.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"
#include "link/handles.h"
#include "link/remote.h"
#include "support/console.h"

namespace {

constexpr int ROWS = 24;
constexpr int COLUMNS = 80;

int64_t clausesPerRun = 20000;
std::string workFolder;

void allocateArea(StackArea& area, size_t bytes)
{
    area.start = static_cast<uint8_t*>(ZV_MALLOC(bytes));
    area.end = area.start + bytes;
    fillStackPattern(area);
    area.base = area.next = area.start;
}

int32_t attentionKey() { return 1; }

// Everything one run leaves behind, as zvrun releases it at its end, and the
// state a run changes that the next run reads before it sets it.
void releaseRun()
{
    closeRunFiles();
    consoleUfcb.uflinebuf = nullptr;
    releaseFileBlocks();
    freeScreenObjectHandles();
    releaseMenus();
    t.tufcb = nullptr;
    freeUserPaths();
    deleteAllFieldControls();   // the controls of the fields the run drew
    delete terminalGrid;
    terminalGrid = nullptr;
    freeChainBuffers();
    freeInterpreterStacks();
    dropPendingEntries(commandWork);
    ZV_DELETE(commandWork);
    commandWork = nullptr;
    // A library chosen for viewing leaves the program it replaced to come
    // back; that program is freed below with the rest.
    restoreProgramPcb();
    freeProgramList();
    clauseLimit = -1;
    clearTypeAhead();
    while (nextKey(true) != -1) {
    }
    keyPendingFlags[0] = keyPendingFlags[1] = 0;
    keysExhaustedKey = nullptr;
    runFlags = 0;
    currentError = 0;
    mainActionCode = 0;
}

// Removes what a run wrote into the working folder (files and folders).
void emptyFolder(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(folder + "/" + entry->d_name);
    closedir(dir);
    for (const std::string& name : names) {
        struct stat st;
        if (lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            emptyFolder(name);
            rmdir(name.c_str());
        } else {
            unlink(name.c_str());
        }
    }
}

void reportLeakAndAbort(size_t before, size_t after)
{
    fprintf(stderr, "zvfuzz: %zu blocks live after the run, %zu before it\n", after, before);
    writeLeakReport();
    FILE* f = fopen("zv-electric-fence-leaks.txt", "r");
    char line[512];
    while (f && fgets(line, sizeof line, f))
        fputs(line, stderr);
    if (f)
        fclose(f);
    abort();
}

}  // namespace

void zvfuzzStart(const char* folder, int64_t clauses)
{
    installRuntimeHooks();
    workFolder = folder;
    clausesPerRun = clauses;
    if (chdir(folder) != 0) {
        fprintf(stderr, "zvfuzz: cannot work in %s\n", folder);
        exit(2);
    }
}

namespace {

// What a run needs before its program is entered or loaded: the command
// work area, the main program, the stacks and the console. False when the
// program cannot be made.
bool startRun()
{
    commandWork = ZV_NEW CommandWork;
    if (allocatePCB(1500, 200, "ZVFUZZ") != 0) {
        ZV_DELETE(commandWork);
        commandWork = nullptr;
        return false;
    }
    allocateArea(rpnStack, 300 * sizeof(RpnWord));
    allocateArea(workStack, 4000);
    allocateArea(flowStack, 50 * sizeof(FlowFrame));
    allocateArea(forStack, 30 * sizeof(ForFrame));
    fuzzEpsilon = 5e-7;
    breakInterval = 8;
    setProgramFieldsDefaults(&fieldsconfig);
    applyDefaultDrive();
    // The console runs on its file block, as after start-up.
    makeConsoleBlock();
    static std::vector<uint8_t> consoleLine;
    setUpTestConsole(ROWS, COLUMNS, consoleLine);
    return true;
}

// Lines as a user types them: a line that does not compile is refused and
// the next one is entered. The lines that compiled, in the order entered.
std::vector<std::string> enterProgramText(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> entered;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string source = text.substr(at, end - at);
        at = end + 1;
        if (!source.empty() && source.back() == '\r')
            source.pop_back();
        if (source.find_first_not_of(' ') == std::string::npos)
            continue;
        if (enterSourceLine(source.c_str(), nullptr) == 0)
            entered.push_back(source);
    }
    return entered;
}

// Runs the current program with the clause limit and no keys.
void runWithClauseLimit(pcb* program)
{
    keysExhaustedKey = attentionKey;
    if (resetProgram(program) >= 0) {
        clauseLimit = clausesPerRun;
        mainActionCode = MAIN_RUN;
        setRunStatus(RUNSTAT_ERROR);
        executeProgram();
    }
}

void finishRun(size_t blocksBefore)
{
    releaseRun();
    emptyFolder(workFolder);
    size_t blocksAfter = zvAllocatedBlockCount();
    if (blocksAfter != blocksBefore)
        reportLeakAndAbort(blocksBefore, blocksAfter);
}

const char* const PROGRAM_FILE = "fuzz.zv";

// The bytes of a file in the working folder; empty when it cannot be read.
std::string wholeFile(const char* name)
{
    std::string bytes;
    FILE* f = fopen(name, "rb");
    char buffer[4096];
    size_t n;
    while (f && (n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    if (f)
        fclose(f);
    return bytes;
}

}  // namespace

namespace {

// The system errors that only damaged object code may reach: a program the
// compiler wrote that stops with one is a finding of the compiler or the
// interpreter, never an outcome to accept.
bool objectCodeFault(int error)
{
    return error == ERR_SYSTEM || error == ERR_BAD_OPERATOR || error == ERR_BAD_OPERAND_CODE;
}

void reportSystemErrorAndAbort(const pcb* program, const std::vector<std::string>& entered)
{
    int16_t line = program->resumeLine();
    int32_t lineNumber = line >= 0 && line < program->lineCount ? program->lineptr[line].lineNumber() : 0;
    fprintf(stderr, "zvfuzz: a program that compiled stopped with system error %d in line %d; the lines entered:\n",
            currentError, lineNumber);
    for (const std::string& source : entered)
        fprintf(stderr, "%s\n", source.c_str());
    abort();
}

}  // namespace

void zvfuzzRun(const uint8_t* data, size_t size)
{
    size_t blocksBefore = zvAllocatedBlockCount();
    if (!startRun())
        return;
    std::vector<std::string> entered = enterProgramText(data, size);
    pcb* program = t.curpcb;
    if (program && programPass(true, false) == 1) {
        runWithClauseLimit(program);
        if (getRunStatus() == RUNSTAT_SYSERR && objectCodeFault(currentError))
            reportSystemErrorAndAbort(program, entered);
    }
    finishRun(blocksBefore);
}

std::string zvfuzzProgramFile(const uint8_t* data, size_t size)
{
    size_t blocksBefore = zvAllocatedBlockCount();
    std::string bytes;
    if (!startRun())
        return bytes;
    enterProgramText(data, size);
    pcb* program = t.curpcb;
    if (program && program->firstLine >= 0) {
        // As SAVE writes it: after the pass, which may find faults it saves anyway.
        programPass(true, true);
        int handle = fileOsOpen(PROGRAM_FILE, 2, OFW_REPLACE);
        if (handle >= 0) {
            bool saved = saveProgramFile(handle, false) == 0;
            fileOsClose(handle);
            if (saved)
                bytes = wholeFile(PROGRAM_FILE);
        }
    }
    finishRun(blocksBefore);
    return bytes;
}

namespace {

// The program that LOAD brings in after each run of a program file, as a
// user loads the next one: it defines and calls a function of its own.
const char* const NEXT_PROGRAM = "next.zv";
const char NEXT_PROGRAM_TEXT[] = "10 DEF FNSQ(X) = X * X\n20 PRINT FNSQ(3)\n";

void writeBytes(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f || fwrite(data, 1, size, f) != size) {
        fprintf(stderr, "zvfuzz: cannot write %s in %s\n", name, workFolder.c_str());
        exit(2);
    }
    fclose(f);
}

}  // namespace

int zvfuzzRunProgramFile(const uint8_t* data, size_t size)
{
    // Saved before the run's own blocks are counted, and again for each run
    // (a run empties the folder).
    static const std::string next =
        zvfuzzProgramFile(reinterpret_cast<const uint8_t*>(NEXT_PROGRAM_TEXT), sizeof NEXT_PROGRAM_TEXT - 1);
    size_t blocksBefore = zvAllocatedBlockCount();
    writeBytes(NEXT_PROGRAM, reinterpret_cast<const uint8_t*>(next.data()), next.size());
    FILE* f = fopen(PROGRAM_FILE, "wb");
    if (!f || fwrite(data, 1, size, f) != size) {
        fprintf(stderr, "zvfuzz: cannot write %s in %s\n", PROGRAM_FILE, workFolder.c_str());
        exit(2);
    }
    fclose(f);
    if (!startRun())
        return ERR_OUT_OF_MEMORY;
    pcb* program = t.curpcb;
    int handle = fileOsOpen(PROGRAM_FILE, 0, OFW_EXISTING);
    int error = handle < 0 ? ERR_FILE_NOT_FOUND : loadProgramFile(handle, program, 0, false, false, "FUZZ");
    // As LOAD names the program and reads its source section while the file
    // is the one just read.
    snprintf(program->progname, PROGNAME_SIZE, ":%s/%s", workFolder.c_str(), PROGRAM_FILE);
    if (error == 0 && (program->stateFlags & STATE_SOURCE_IN_FILE))
        error = -loadProgramSource(program);
    if (handle >= 0)
        fileOsClose(handle);
    if (error == 0) {
        // Then as RUN goes on.
        if (program->isProgramPassCurrent() || programPass(true, true) == 1)
            runWithClauseLimit(program);
        // Then the next program is LOADed over it and STATUS lists the
        // state: nothing the run left may point into the blocks it freed.
        const char* cursor = "next";
        programFileCommand(CMD_LOAD, &cursor);
        statusCommand("");
    }
    finishRun(blocksBefore);
    return error;
}

namespace {

// Each numbered line's object code without its end bytes, by line number.
std::map<int32_t, std::string> lineCodes(pcb* program)
{
    std::map<int32_t, std::string> codes;
    int32_t steps = 0;
    for (int16_t i = program->firstLine; i >= 0 && steps < program->lineCount; i = program->lineptr[i].next, steps++) {
        const linetbl& entry = program->lineptr[i];
        int n = entry.code[-1];
        while (n > 0 && entry.code[n - 1] == 0x40)
            n--;
        codes[entry.lineNumber()] = std::string(reinterpret_cast<const char*>(entry.code), n);
    }
    return codes;
}

const char* const SOURCE_FILE = "fuzz.zvs";

}  // namespace

std::string zvfuzzRoundTrip(const uint8_t* data, size_t size)
{
    size_t blocksBefore = zvAllocatedBlockCount();
    if (!startRun())
        return {};
    // The object code names variables and literals by their place in the
    // dictionary, which follows the order lines are entered in: the program
    // compared is made of the lines that compile, each number once and in
    // ascending order, as a listing enters them.
    std::string ascending;
    int32_t last = 0;
    for (const std::string& line : enterProgramText(data, size)) {
        int32_t number = atoi(line.c_str());
        if (number > last) {
            ascending += line + "\n";
            last = number;
        }
    }
    releaseRun();
    if (!startRun())
        return {};
    enterProgramText(reinterpret_cast<const uint8_t*>(ascending.data()), ascending.size());
    std::map<int32_t, std::string> entered = lineCodes(t.curpcb);
    std::string fault;
    // As SAVE SOURCE writes the program and LOAD SOURCE reads it back.
    int handle = fileOsOpen(SOURCE_FILE, 2, OFW_REPLACE);
    int error = handle < 0 ? ERR_FILE_NOT_FOUND : writeSourceText(handle);
    if (handle >= 0)
        fileOsClose(handle);
    if (error)
        fault = "the listing fails with " + std::to_string(error);
    releaseRun();
    std::string listing = wholeFile(SOURCE_FILE);
    if (fault.empty() && startRun()) {
        handle = fileOsOpen(SOURCE_FILE, 0, OFW_EXISTING);
        int32_t failedLine = 0;
        error = handle < 0 ? ERR_FILE_NOT_FOUND : enterProgramText(handle, &failedLine);
        if (handle >= 0)
            fileOsClose(handle);
        if (error) {
            fault = "line " + std::to_string(failedLine) + " of the listing fails with " + std::to_string(error);
        } else {
            std::map<int32_t, std::string> loaded = lineCodes(t.curpcb);
            for (const auto& [number, code] : entered)
                if (loaded.count(number) == 0 || loaded[number] != code) {
                    fault = "line " + std::to_string(number) + " compiles to other object code from its listing";
                    break;
                }
            if (fault.empty() && loaded.size() != entered.size())
                fault = "the listing holds other lines";
        }
    }
    if (!fault.empty())
        fault += "; the program:\n" + ascending + "zvfuzz: the listing:\n" + listing;
    finishRun(blocksBefore);
    return fault;
}

// The entry point under the name libFuzzer calls; the working folder is a
// fresh one under the temporary folder.
std::string zvfuzzMakeFolder()
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvfuzz-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!mkdtemp(folder.data())) {
        fprintf(stderr, "zvfuzz: cannot make a working folder\n");
        exit(2);
    }
    return folder.data();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        started = true;
        zvfuzzStart(zvfuzzMakeFolder().c_str(), 20000);
    }
    zvfuzzRun(data, size);
    return 0;
}
