// dispatch.cpp - the command dispatcher: routes a command line by its
// command code to the executor that does the work and answers what the
// command loop does next.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "command/cmdmode.h"
#include "command/command.h"
#include "compiler/keywords.h"
#include "compiler/pcb.h"
#include "compiler/progfile.h"
#include "compiler/statement.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/utils.h"
#include "files/fileos.h"
#include "files/qkos.h"
#include "files/qkuser.h"
#include "interp/config.h"
#include "interp/run.h"
#include "link/statusline.h"

static const char* skipBlanks(const char* s)
{
    while (*s == ' ')
        s++;
    return s;
}

// The first word of text is one of the RUN options that name no program.
static bool startsWithRunOption(const char* s)
{
    static const char* const words[] = {"TRACE", "COUNT", "STEP", "PRINT", "PROC"};
    size_t n = 0;
    while (s[n] && s[n] != ' ' && s[n] != ',')
        n++;
    for (const char* w : words)
        if (n == strlen(w) && strncasecmp(s, w, n) == 0)
            return true;
    bool digits = n > 0;
    for (size_t i = 0; i < n; i++)
        digits &= isdigit(static_cast<unsigned char>(s[i])) != 0;
    return digits;
}

// A procedure owns GO while it waits or reads.
static bool goBelongsToProcedure()
{
    bool interrupted = getCommandState() == COMMAND_INTERRUPTED;
    return (procFlags & PROCF_PAUSED) || commandMode.interruptedProcLevel || (procLevel > 0 && !interrupted);
}

int runCurrentProgram(CommandLine& line, int index, int* position)
{
    pcb* program = t.curpcb;
    if (!program)
        return -ERR_RUN_EMPTY_PROGRAM;
    if (!program->isProgramPassCurrent() || (program->stateFlags & 0x80)) {
        int pass = programPass(true, true);
        if (pass != 1)
            return pass < 0 ? pass : -pass;
    }
    int reset = resetProgram(program);
    if (reset < 0)
        return reset;
    return executeCommand9(line, index, position);
}

// The chain form "Z", 1, " C": loads the program named in argumentText and
// runs it with the options that follow the form.
static int runChainForm(CommandLine& line)
{
    if (!commandMode.argumentText[0])
        return -ERR_PROGRAM_NAME;
    const char* cursor = commandMode.argumentText;
    int loaded = programFileCommand(CMD_LOAD, &cursor);
    if (loaded < 0)
        return loaded;
    int position = 4;
    return runCurrentProgram(line, CMDI_INTERNAL_RUN, &position);
}

// RUN name: the line as typed is recorded, then becomes the chain form,
// which loads the program and starts it (and which the history never
// records).
static int runProgramByName(CommandLine& line, const char* argument)
{
    const char* s = argument;
    char name[512];
    int n = 0;
    if (isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') {
        name[n++] = s[0];
        name[n++] = ':';
        s += 2;
    }
    while (*s && *s != ' ' && *s != ',' && *s != '>' && n < 511)
        name[n++] = *s++;
    name[n] = 0;
    if (n == 0)
        return -ERR_PROGRAM_NAME;
    snprintf(commandMode.argumentText, sizeof(commandMode.argumentText), "%s", name);
    runFlags = 0;
    setRunStatusWithText(RUNSTAT_LOAD);
    addLogCommand(line);
    s = skipBlanks(s);
    if (*s == ',')
        s++;
    char text[COMMAND_LINE_CAPACITY + 8];
    snprintf(text, sizeof(text), "Z\x01 C%s", s);
    const std::string typed = line.text ? line.text : "";
    if (setCommandLineText(line, text))
        return -ERR_OUT_OF_MEMORY;
    int result = runChainForm(line);
    // A failure is shown and logged with the line as typed, not its chain
    // form (a started run has let the line go).
    if (result < 0 && line.text && line.text[0] == 'Z' && setCommandLineText(line, typed.c_str()))
        return -ERR_OUT_OF_MEMORY;
    return result;
}

// MERGE name [-first] [-last] [ADD | n] becomes "MERGE <name first last #[n]
// >work file" in commandLine: a LIST of the program file into a work file.
// 0, or the negated error.
static int mergeCommandLine(const char* argument)
{
    const char* s = argument;
    while (*s == ' ')
        s++;
    const char* nameEnd = s;
    while (*nameEnd && *nameEnd != ' ')
        nameEnd++;
    if (nameEnd == s)
        return -ERR_PROGRAM_NAME;
    std::string line = "MERGE <" + std::string(s, nameEnd);
    bool placed = false;
    for (s = nameEnd; *s;) {
        while (*s == ' ')
            s++;
        const char* end = s;
        while (*end && *end != ' ')
            end++;
        std::string word(s, end);
        s = end;
        if (word.empty())
            break;
        if (word[0] == '-') {
            line += ' ';
            line.append(word, 1, std::string::npos);
        } else if (!placed && strcasecmp(word.c_str(), "ADD") == 0) {
            line += " #";
            placed = true;
        } else if (!placed && word.find_first_not_of("0123456789") == std::string::npos) {
            line += " #" + word;
            placed = true;
        } else {
            return -ERR_BAD_STATEMENT_FORM;
        }
    }
    char work[FILEOS_MAX_PATH];
    workFileName(work, sizeof(work), workPath, 1, ".$$$");
    // The work folder is a name of the language (a folder of the system
    // being a ":" name), or a path of the system from its root, whose files
    // go by ":" names.
    // Quoted: the folder may have a blank in its name.
    line += std::string(" >\"") + (workPath && workPath[0] == '/' ? ":" : "") + work + "\"";
    if (line.size() >= COMMAND_LINE_SIZE)
        return -ERR_LISTING_OVERFLOW;
    snprintf(compilerWork()->commandLine, COMMAND_LINE_SIZE, "%s", line.c_str());
    return 0;
}

int dispatchCommand(CommandLine& line, int* position, int index, int wordLength, int restoreStatus)
{
    int start = *position;
    int at = start + wordLength;
    const char* argument = skipBlanks(line.text + at);
    int argumentAt = static_cast<int>(argument - line.text);
    int code = commandTableCodes[index];
    int result = 0;   // an executor's result: 0, a negated error, or > 0 to leave
    bool leaves = false;
    switch (index) {
    case CMDI_RUN:
        if (getCommandState() == COMMAND_INTERRUPTED) {
            result = -ERR_SAVE_WHILE_INTERRUPTED;
            break;
        }
        runFlags = 0;
        if (!*argument || *argument == '>' || *argument == '.' || startsWithRunOption(argument)) {
            *position = argumentAt;
            result = runCurrentProgram(line, index, position);
        } else {
            result = runProgramByName(line, argument);
        }
        break;
    case CMDI_GO:
        restoreProgramPcb();
        if (goBelongsToProcedure()) {
            if (*argument) {
                result = -ERR_GO_NOT_INTERRUPTED;
                break;
            }
            procFlags &= static_cast<uint8_t>(~PROCF_PAUSED);
            return OUTCOME_DONE;
        }
        if (t.curpcb && !(t.curpcb->editFlags & EDIT_PASS_VALID) &&
            !(getInterruptedRun() && getInterruptedRun()->status == RUNSTAT_EXEC)) {
            int pass = programPass(false, true);
            if (pass != 1) {
                result = pass < 0 ? pass : -pass;
                break;
            }
        }
        *position = argumentAt;
        result = executeCommand9(line, index, position);
        break;
    case CMDI_DEL:
    case CMDI_LIST:
    case CMDI_INTERNAL_OTHER:
        *position = argumentAt;
        result = executeCommand9(line, index, position);
        break;
    case CMDI_PROC:
    case CMDI_SUBPROC: {
        procArgumentStarred = *argument == '*';
        const char* name = skipBlanks(argument + (procArgumentStarred ? 1 : 0));
        if (!*name) {
            result = -ERR_PROGRAM_NAME;
            break;
        }
        // PROC ECHO and PROC NOECHO are options; the name takes one word, or
        // runs between double quotes (a folder with a blank in its name).
        int n = 0;
        char quote = *name == '"' ? *name++ : ' ';
        while (name[n] && name[n] != quote && n < ARGUMENT_TEXT_SIZE - 1)
            n++;
        snprintf(commandMode.argumentText, sizeof(commandMode.argumentText), "%.*s", n, name);
        *position = static_cast<int>(name - line.text);
        result = executeCommand0(line, index, position);
        procArgumentStarred = false;
        break;
    }
    case CMDI_LINK: {
        for (int i = start; i < at; i++)
            line.text[i] = ' ';
        if (char* slash = strchr(line.text, '/'))
            *slash = 0;
        // The rest is a new line, which starts at its first word as a typed
        // line does: the command word is then found where the line starts.
        const char* rest = skipBlanks(line.text);
        memmove(line.text, rest, strlen(rest) + 1);
        line.length = static_cast<int32_t>(strlen(line.text));
        return OUTCOME_AGAIN;
    }
    case CMDI_SORT:
    case CMDI_INDEX:
        if (wordLength != static_cast<int>(strlen(commandTable[index]))) {
            return OUTCOME_EXPRESSION;
        }
        setRunStatusField(commandTable[index]);
        {
            const char* cursor = argument;
            result = programFileCommand(index == CMDI_SORT ? CMD_SORT : CMD_INDEX, &cursor);
        }
        break;
    case CMDI_CHDIR: case CMDI_COPY: case CMDI_DIR: case CMDI_DROP: case CMDI_FREE: case CMDI_MKDIR:
    case CMDI_RENAME: case CMDI_RMDIR: case CMDI_TYPE: case CMDI_VERIFY:
    fileSystem: {
        if (index != CMDI_CHDIR && index != CMDI_MKDIR && index != CMDI_RMDIR && index != CMDI_VERIFY)
            setRunStatusField(commandTable[index]);
        int r = fileSystemCommand(code, argument);
        if (r < 0) {
            *position = argumentAt - r;
            result = -ERR_BAD_STATEMENT_FORM;
        } else if (r > 0) {
            if (t.curpcb)
                t.curpcb->onTable[ON_ERR_SLOT] = static_cast<int16_t>(r);
            result = -r;
        } else {
            logCommandLine(line);
            return OUTCOME_DONE;
        }
        break;
    }
    case CMDI_TIME:
    case CMDI_DATE:
        if (*argument)
            goto fileSystem;
        snprintf(compilerWork()->commandLine, COMMAND_LINE_SIZE, "%s$%s", commandTable[index],
                 index == CMDI_DATE ? "('y/m/d')" : "");
        return OUTCOME_NEW_LINE;
    case CMDI_EDIT:
        result = editCommand(argument);
        result = result ? -result : 0;
        break;
    case CMDI_PROTECT: case CMDI_AUTO: case CMDI_SKIP: case CMDI_PROCERR: case CMDI_HELP: case CMDI_STATUS:
        *position = argumentAt;
        result = executeCommand0(line, index, position);
        break;
    case CMDI_RENUM:
        setRunStatusField("RENUM");
        if (t.curpcb && (t.curpcb->stateFlags & STATE_SOURCE_IN_FILE)) {
            int error = loadProgramSource(t.curpcb);
            if (error) {
                result = -error;
                break;
            }
        }
        *position = argumentAt;
        result = executeCommand0(line, index, position);
        break;
    case CMDI_SAVE:
    case CMDI_REPLACE:
        if (t.curpcb && (!t.curpcb->isProgramPassCurrent() || (t.curpcb->stateFlags & STATE_DIMS_CHANGED))) {
            int pass = programPass(true, true);
            if (pass != 1) {
                int error = pass < 0 ? -pass : pass;
                t.curpcb->onTable[ON_ERR_SLOT] = static_cast<int16_t>(error);
                if (error >= 400 && error != ERR_SECOND_OPTION && error != ERR_FOR_STACK_FULL && !BETWEEN(1101, 1149, error)) {
                    result = -error;
                    break;
                }
            }
        }
        [[fallthrough]];
    case CMDI_LOAD:
    case CMDI_CLEAR:
    case CMDI_SYSTEM: {
        const char* cursor = argument;
        int which = index == CMDI_SAVE ? CMD_SAVE : index == CMDI_REPLACE ? CMD_REPLACE :
                    index == CMDI_LOAD ? CMD_LOAD : index == CMDI_CLEAR ? CMD_CLEAR : CMD_SYSTEM;
        result = programFileCommand(which, &cursor);
        if (result == 1)
            leaves = true;
        break;
    }
    case CMDI_MERGE: {
        if (strchr(argument, '>')) {
            // The rewritten form: the program file's lines are listed into the
            // work file, which is then read back as a procedure of typed lines.
            *position = argumentAt;
            result = executeCommand9(line, CMDI_LIST, position);
            if (result == 0) {
                snprintf(compilerWork()->commandLine, COMMAND_LINE_SIZE, "SUBPROC * %s", strchr(argument, '>') + 1);
                return OUTCOME_NEW_LINE;
            }
            break;
        }
        // The typed form runs its rewritten form as a line of its own: the
        // typed line stays the one a failure is shown and logged with.
        result = mergeCommandLine(argument);
        if (result == 0) {
            CommandLine listed;
            listed.logged = false;
            if (setCommandLineText(listed, compilerWork()->commandLine)) {
                result = -ERR_OUT_OF_MEMORY;
                break;
            }
            int listedAt = static_cast<int>(strchr(listed.text, '<') - listed.text);
            result = executeCommand9(listed, CMDI_LIST, &listedAt);
            if (result == 0)
                snprintf(compilerWork()->commandLine, COMMAND_LINE_SIZE, "SUBPROC * %s", strchr(listed.text, '>') + 1);
            releaseCommandLine(listed);
            if (result == 0) {
                logCommandLine(line);
                return OUTCOME_NEW_LINE;
            }
        }
        break;
    }
    case CMDI_ALERT:
        consoleBell();
        if (commandMode.commandFlags != 0)
            consolePrintLine(line.text);
        procFlags |= PROCF_PAUSED;
        return OUTCOME_DONE;
    case CMDI_CONFIG: {
        if (strlen(argument) >= 129) {
            result = -ERR_LISTING_OVERFLOW;
            break;
        }
        if (processConfigStatements(argument) != 0) {
            result = -ERR_BAD_STATEMENT_FORM;
            break;
        }
        return OUTCOME_DONE;
    }
    case CMDI_INTERNAL_RUN: {
        char selector = line.text[start + 3];
        if (selector == 'C') {
            const char* name = commandMode.argumentText;
            if (strncasecmp(name, "PROC=", 5) == 0 || strncasecmp(name, "SUBPROC=", 8) == 0) {
                snprintf(compilerWork()->commandLine, COMMAND_LINE_SIZE, "%s", name);
                *strchr(compilerWork()->commandLine, '=') = ' ';
                return OUTCOME_NEW_LINE;
            }
            result = runChainForm(line);
        } else if (selector == 'R' || selector == 'r') {
            *position = start + 4;
            result = runCurrentProgram(line, index, position);
        } else {
            const char* cursor = line.text + start + 3;
            result = programFileCommand(CMD_LOAD, &cursor);
        }
        break;
    }
    case CMDI_BREAK:
    case CMDI_DISPLAY: {
        int r = breakDisplayCommand(index, argument);
        result = r ? -r : 0;
        break;
    }
    case CMDI_DEBUG: {
        bool started = false;
        int r = debugCommand(argument, restoreStatus, &started);
        if (r) {
            result = -r;
        } else if (started) {
            // A step resumes the stopped run as the empty line under STEP does.
            *position = line.length;
            result = stepOnCommand(line);
        }
        break;
    }
    default:
        result = -ERR_EXTRA_TEXT;
        break;
    }
    if (result < 0) {
        if (*position == start)
            *position = at;
        return result;
    }
    if (getRunStatus() == RUNSTAT_INVALID && result < 2)
        setRunStatus(restoreStatus);
    if (result > 0 || leaves) {
        commandMode.autoLine = 0;
        return OUTCOME_LEAVE;
    }
    logCommandLine(line);
    return OUTCOME_LOGGED;
}
