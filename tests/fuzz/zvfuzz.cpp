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
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/entry.h"
#include "app/startup.h"
#include "command/command.h"
#include "compiler/pcb.h"
#include "compiler/runstatus.h"
#include "compiler/statement.h"
#include "compiler/work.h"
#include "core/countedtext.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "gui/keyboard.h"
#include "gui/screenaction.h"
#include "gui/screensettings.h"
#include "gui/textgrid.h"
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
    t.tufcb = nullptr;
    freeUserPaths();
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
    for (pcb* p = programList; p;) {
        pcb* next = p->next;
        freePCBTables(p);
        ZV_DELETE(p);
        p = next;
    }
    programList = nullptr;
    t.curpcb = nullptr;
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

void zvfuzzRun(const uint8_t* data, size_t size)
{
    size_t blocksBefore = zvAllocatedBlockCount();
    commandWork = ZV_NEW CommandWork;
    if (allocatePCB(1500, 200, "ZVFUZZ") != 0) {
        ZV_DELETE(commandWork);
        commandWork = nullptr;
        return;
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
    std::vector<uint8_t> consoleLine;
    setUpTestConsole(ROWS, COLUMNS, consoleLine);

    // Lines as a user types them: a line that does not compile is refused
    // and the next one is entered.
    std::string text(reinterpret_cast<const char*>(data), size);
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
        enterSourceLine(source.c_str(), nullptr);
    }
    pcb* program = t.curpcb;
    if (program && programPass(true, false) == 1) {
        keysExhaustedKey = attentionKey;
        if (resetProgram(program) >= 0) {
            clauseLimit = clausesPerRun;
            mainActionCode = MAIN_RUN;
            setRunStatus(RUNSTAT_ERROR);
            executeProgram();
        }
    }
    releaseRun();
    emptyFolder(workFolder);
    size_t blocksAfter = zvAllocatedBlockCount();
    if (blocksAfter != blocksBefore)
        reportLeakAndAbort(blocksBefore, blocksAfter);
}

// The entry point under the name libFuzzer calls; the working folder is a
// fresh one under the temporary folder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        started = true;
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvfuzz-XXXXXX";
        std::vector<char> folder(pattern.begin(), pattern.end());
        folder.push_back('\0');
        if (!mkdtemp(folder.data())) {
            fprintf(stderr, "zvfuzz: cannot make a working folder\n");
            exit(2);
        }
        zvfuzzStart(folder.data(), 20000);
    }
    zvfuzzRun(data, size);
    return 0;
}
