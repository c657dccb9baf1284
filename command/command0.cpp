// command0.cpp - the command loop.
//
// Command mode runs the initial command from the command line and then reads
// command lines from standard input; the end of that input is taken as SYSTEM.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command/command.h"
#include "compiler/statement.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/logger.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "interp/run.h"

void restoreProgramPcb() {}

void endProcedureLevel()
{
    if (procLevel > 0)
        procLevel--;
    if (procLevel == 0)
        setRunStatus(RUNSTAT_INVALID);
}

void addLogCommand() {}
void freeCommandHistoryChain() {}
void stopProfiler() {}
void freeBreakDisplayTables() {}

// SYSTEM [exit code]: ends the runtime with the code.
static bool runSystemCommand(const char* args)
{
    while (*args == ' ' || *args == '\t')
        args++;
    int code = 0;
    if (*args) {
        char* end;
        long value = strtol(args, &end, 10);
        while (*end == ' ' || *end == '\t')
            end++;
        if (end == args || *end)
            return false;
        code = static_cast<int>(value);
    }
    exitCode = code;
    mainActionCode = MAIN_EXIT;
    return true;
}

static void runCommandLine(const char* line)
{
    while (*line == ' ' || *line == '\t')
        line++;
    size_t n = 0;
    while (line[n] && !isspace(static_cast<unsigned char>(line[n])))
        n++;
    if (n == 6 && strncasecmp(line, "SYSTEM", 6) == 0 && runSystemCommand(line + 6))
        return;
    if (n > 0)
        logMessage(6, "Command not available: %s", line);
}

void runCommandMode()
{
    if (!commandWork)
        commandWork = ZV_NEW CommandWork;
    if (commandText && *commandText) {
        char* text = commandText;
        commandText = nullptr;
        runCommandLine(text);
        ZV_FREE(text);
    }
    char line[512];
    while (mainActionCode == MAIN_COMMAND || mainActionCode == MAIN_UTILITY_DONE) {
        if (!fgets(line, sizeof(line), stdin)) {
            exitCode = 0;
            mainActionCode = MAIN_EXIT;
            break;
        }
        line[strcspn(line, "\r\n")] = 0;
        runCommandLine(line);
    }
}

int readProcedureInput(uint8_t* byte)
{
    (void)byte;
    return 0;
}

void installCommandHooks()
{
    readProcedureInputHook = readProcedureInput;
    restoreProgramPcbHook = restoreProgramPcb;
    lineInUseByCallHook = isLineOnFlowStack;
    libraryCommandHook = libraryCommand;
    resetProgramHook = resetProgram;
}
