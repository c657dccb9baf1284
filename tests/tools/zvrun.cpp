// zvrun - runs a program file on the interpreter and a character console
// without a window, then writes the console and the run's outcome.
//
//   zvrun [--keys TEXT] [--rows R] [--cols C] [--save TEXT] [--resident TEXT]... FILE
//   zvrun [--keys TEXT] [--rows R] [--cols C] [--save TEXT] --load TEXT
//
// FILE holds numbered lines (LF or CR LF), entered as command mode enters
// them. Standard output: the console's rows (trailing blanks removed,
// trailing empty rows dropped), then
//   ERR=<n> LINE=<nnnnn:cc> STATUS=<word> EXIT=<code>
// or, for a line that does not compile, "COMPILE <line number> <error>".
// --keys: plain characters, "\r" Enter, "\xNN" and "\uNNNN" other key codes.
// A read that waits when no key is left gets attention (key 1).
// --load: the program is loaded by LOAD with that text (a program file name
// and options; the working folder is the default drive) instead of entered.
// --resident: before the program, LOAD with that text and RESIDENT (a
// library kept across the runs of CHAIN); a failure prints "LOAD <error>".
// --save: after entering or loading, SAVE with that text (for example
// "NAME SOURCE"); a failure prints "SAVE <error>" and ends.
// A failed load prints "LOAD <error>". A CHAIN to a program file loads and
// runs it with the variables it carries (a failed load ends with its error);
// CHAIN to PROC= or SUBPROC= ends with STATUS=CHAIN. EXECUTE runs its
// command as command mode does and the program goes on.
// Exit status 0 when the file could be run, 2 when it could not be read.
// At its end it writes the allocator's blocks never freed to
// "zv-electric-fence-leaks.txt" in the working folder, as zvcombined does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "app/entry.h"
#include "app/qkexit.h"
#include "app/startup.h"
#include "command/command.h"
#include "compiler/pcb.h"
#include "compiler/statement.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "gui/controls/fieldcontrols.h"
#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/menus.h"
#include "gui/windows/screenaction.h"
#include "gui/toolkit/screensettings.h"
#include "gui/models/textgrid.h"
#include "interp/closefile.h"
#include "interp/config.h"
#include "interp/run.h"
#include "interp/substitution.h"
#include "link/fieldsconfig.h"
#include "link/handles.h"
#include "support/console.h"

namespace {

const char* const STATUS_WORDS[] = {"INVALID", "RUN",  "ATTN", "ERROR",   "PAUSE", "CHAIN", "LIST", "STEP",
                                    "SYSERR",  "LOAD", "SAVE", "REPLACE", "PROC",  "EXEC",  "READY"};

// Runs the current program from its current line. An EXECUTE leaves the
// run for command mode, which runs the command and goes on with the
// program (GO), as in the runtime's action loop.
void runProgram()
{
    mainActionCode = MAIN_RUN;
    setRunStatus(RUNSTAT_ERROR);
    executeProgram();
    while (getRunStatus() == RUNSTAT_EXEC && mainActionCode == MAIN_COMMAND) {
        runCommandMode();
        if (mainActionCode != MAIN_GO && mainActionCode != MAIN_GO_END)
            break;
        restoreProgramPcb();
        setRunStatus(RUNSTAT_ERROR);
        executeProgram();
    }
}

int usage()
{
    fprintf(stderr, "usage: zvrun [--keys TEXT] [--rows R] [--cols C] [--save TEXT] [--resident TEXT]... (FILE | --load TEXT)\n");
    return 2;
}

int hexValue(const std::string& text, size_t at, int digits)
{
    if (at + digits > text.size())
        return -1;
    int value = 0;
    for (int k = 0; k < digits; k++) {
        char c = text[at + k];
        int d = isdigit((unsigned char)c) ? c - '0' : isxdigit((unsigned char)c) ? (tolower(c) - 'a' + 10) : -1;
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

// The key codes of a --keys text.
std::vector<int32_t> parseKeys(const std::string& text)
{
    std::vector<int32_t> keys;
    for (size_t k = 0; k < text.size(); k++) {
        if (text[k] == '\\' && k + 1 < text.size()) {
            char c = text[k + 1];
            int value;
            if (c == 'r') {
                keys.push_back(13);
                k++;
                continue;
            }
            if (c == 'x' && (value = hexValue(text, k + 2, 2)) >= 0) {
                keys.push_back(value);
                k += 3;
                continue;
            }
            if (c == 'u' && (value = hexValue(text, k + 2, 4)) >= 0) {
                keys.push_back(value);
                k += 5;
                continue;
            }
        }
        keys.push_back((uint8_t)text[k]);
    }
    return keys;
}

int32_t attentionKey() { return 1; }

void writeConsole(int rows, int columns)
{
    std::vector<std::string> lines;
    std::string row(columns, ' ');
    for (int r = 0; r < rows; r++) {
        terminalGrid->readChars(r, 0, columns, reinterpret_cast<uint8_t*>(row.data()));
        size_t end = row.find_last_not_of(' ');
        lines.push_back(end == std::string::npos ? "" : row.substr(0, end + 1));
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    for (const std::string& text : lines)
        printf("%s\n", text.c_str());
}

// What the run left, released as exit processing releases it: the file
// numbers a run that stopped keeps open are closed first.
void releaseEverything()
{
    closeRunFiles();
    qkshareReleaseAll();
    consoleUfcb.uflinebuf = nullptr;
    releaseFileBlocks();
    t.tufcb = nullptr;
    freeUserPaths();
    deleteAllFieldControls();   // the controls of the fields the run drew
    delete terminalGrid;
    terminalGrid = nullptr;
    freeScreenObjectHandles();
    releaseMenus();
    freeChainBuffers();
    freeCommandHistory();
    freeRuntimeBuffers();
    freeSubstitutionList();
    freeProgramList();
}

}  // namespace

int main(int argc, char** argv)
{
    // A failed internal check starts this executable again as the crash
    // uploader; it ends the crashed run with 99 instead of leaving it waiting.
    if (argc == 7 && strcasecmp(argv[1], "CRASH_DUMP_UPLOADER") == 0) {
        processArgc = argc;
        processArgv = argv;
        fprintf(stderr, "zvrun: %s\n", argv[2]);
        return osTerminateProcess(static_cast<int>(strtoul(argv[3], nullptr, 16)), 99) == 0 ? 0 : 1;
    }
    installRuntimeHooks();
    installCommandHooks();
    enableLeakReportAtExit();
    std::string keys, path, loadText, saveText;
    std::vector<std::string> residents;
    bool load = false, save = false;
    int rows = 24, columns = 80;
    for (int k = 1; k < argc; k++) {
        std::string a = argv[k];
        if (a == "--keys" && k + 1 < argc)
            keys = argv[++k];
        else if (a == "--rows" && k + 1 < argc)
            rows = atoi(argv[++k]);
        else if (a == "--cols" && k + 1 < argc)
            columns = atoi(argv[++k]);
        else if (a == "--load" && k + 1 < argc) {
            load = true;
            loadText = argv[++k];
        } else if (a == "--resident" && k + 1 < argc) {
            residents.push_back(argv[++k]);
        } else if (a == "--save" && k + 1 < argc) {
            save = true;
            saveText = argv[++k];
        }
        else if (path.empty() && a.rfind("--", 0) != 0)
            path = a;
        else
            return usage();
    }
    if (path.empty() == !load || rows < 1 || columns < 1 || rows > 255 || columns > 255)
        return usage();
    std::stringstream text;
    if (!load) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            fprintf(stderr, "zvrun: cannot read %s\n", path.c_str());
            return 2;
        }
        text << in.rdbuf();
    }

    // The runtime is prepared as start-up prepares it, without a
    // configuration file (C: is the current folder) and without a window.
    setProgramFieldsDefaults(&fieldsconfig);
    processConfigWithoutFile();
    commandWork = ZV_NEW CommandWork;
    if (allocateInterpreterStacks() < 0 || allocatePCB(1500, 200, "ZVRUN") != 0)
        return 2;
    std::vector<uint8_t> consoleLine;
    // The console runs on the file block start-up made for it (the head of
    // the block list, of the window kind, which the program's windows share).
    consoleUfcb.uffcb = fcbList;
    setUpTestConsole(rows, columns, consoleLine);
    for (const std::string& library : residents) {
        std::string loadResident = library + " RESIDENT";
        const char* cursor = loadResident.c_str();
        int error = programFileCommand(CMD_LOAD, &cursor);
        if (error) {
            printf("LOAD %d\n", -error);
            releaseEverything();
            return 0;
        }
    }
    std::string source;
    while (std::getline(text, source)) {
        if (!source.empty() && source.back() == '\r')
            source.pop_back();
        if (source.find_first_not_of(' ') == std::string::npos)
            continue;
        int error = enterSourceLine(source.c_str(), nullptr);
        if (error) {
            printf("COMPILE %d %d\n", atoi(source.c_str()), error < 0 ? -error : error);
            releaseEverything();
            return 0;
        }
    }
    if (load) {
        const char* cursor = loadText.c_str();
        int error = programFileCommand(CMD_LOAD, &cursor);
        if (error) {
            printf("LOAD %d\n", -error);
            releaseEverything();
            return 0;
        }
    }
    pcb* program = t.curpcb;
    // A program loaded with a current whole-program pass runs as it was
    // saved (an object-only one has no source to pass over).
    int pass = load && program->isProgramPassCurrent() ? 1 : programPass(true, false);
    if (save) {
        const char* cursor = saveText.c_str();
        int error = programFileCommand(CMD_SAVE, &cursor);
        if (error) {
            printf("SAVE %d\n", -error);
            releaseEverything();
            return 0;
        }
    }
    if (pass == 1) {
        // The keys are the run's: the pass, which polls for attention, does not see them.
        for (int32_t key : parseKeys(keys))
            appendKeyToQueue(key);
        keysExhaustedKey = attentionKey;
        int reset = resetProgram(program);
        if (reset < 0) {
            // The variables could not be given their room: the run does not start.
            currentError = -reset;
            program->onTable[ON_ERR_SLOT] = static_cast<int16_t>(currentError);
            setRunStatus(RUNSTAT_ERROR);
        } else {
            runProgram();
        }
        // CHAIN to a program file: it is loaded, takes the carried variables
        // and runs; a procedure named by PROC= or SUBPROC= ends the run.
        while (getRunStatus() == RUNSTAT_CHAIN) {
            int error = startChainedProgram();
            program = t.curpcb;
            if (error == 1)
                break;
            if (error) {
                currentError = -error;
                program->onTable[ON_ERR_SLOT] = static_cast<int16_t>(currentError);
                program->clearErrorPosition();
                setRunStatus(RUNSTAT_ERROR);
                break;
            }
            runProgram();
        }
    } else {
        currentError = pass < 0 ? -pass : pass;
        program->onTable[ON_ERR_SLOT] = static_cast<int16_t>(currentError);
        setRunStatus(RUNSTAT_ERROR);
    }

    writeConsole(rows, columns);
    // A run stopped inside a library function stopped in the library.
    if (t.curpcb)
        program = t.curpcb;
    int error = program->onTable[ON_ERR_SLOT];
    int lineNumber = 0, clause = 0;
    int16_t line = program->resumeLine();
    if (error && line >= 0 && line < program->lineCount) {
        lineNumber = program->lineptr[line].lineNumber();
        clause = program->clauseNumberAt(line, program->resumeOffset());
    }
    int status = getRunStatus();
    printf("ERR=%d LINE=%05d:%02d STATUS=%s EXIT=%d\n", error, lineNumber, clause,
           status < (int)(sizeof STATUS_WORDS / sizeof *STATUS_WORDS) ? STATUS_WORDS[status] : "INVALID", exitCode);
    fflush(stdout);
    releaseEverything();
    return 0;
}
