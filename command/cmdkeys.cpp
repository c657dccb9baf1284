// cmdkeys.cpp - the keyboard read of command mode: a line input on the
// console's last row whose ending key decides what follows (history
// recall, LIST lines put on the line, the listing keys, AUTO numbering).
// When standard input is not a terminal, its lines are the keyboard.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "command/cmdmode.h"
#include "command/command.h"
#include "compiler/pcb.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/process.h"
#include "files/ufcb.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/statusline.h"

static FILE* inputStream = nullptr;
static int inputDecided = -1;

bool keyboardFromStream()
{
    if (inputDecided < 0) {
        // Anything but a terminal (a pipe, a file, /dev/null) is a script.
        inputDecided = isatty(0) ? 0 : 1;
        inputStream = inputDecided ? stdin : nullptr;
    }
    return inputDecided == 1;
}

void setCommandInputStream(FILE* stream)
{
    inputStream = stream;
    inputDecided = stream ? 1 : 0;
}

namespace {

bool isGoWord(const char* line)
{
    while (*line == ' ')
        line++;
    size_t n = strlen(line);
    while (n > 0 && line[n - 1] == ' ')
        n--;
    return (n == 2 && strncasecmp(line, "GO", 2) == 0) || (n == 4 && strncasecmp(line, "GOTO", 4) == 0);
}

// What the line does once it is entered: AUTO numbering goes on or ends,
// and a typed line other than GO is marked as typed. false when AUTO
// ended and the line is read again.
bool acceptLine(const char* line)
{
    CommandModeState& m = commandMode;
    lastErrorShown = 0;
    if (m.autoLine) {
        char number[16];
        snprintf(number, sizeof(number), "%05ld", static_cast<long>(m.autoLine));
        const char* s = line;
        while (*s == ' ')
            s++;
        if (strncmp(s, number, 5) == 0) {
            const char* rest = s + 5;
            while (*rest == ' ')
                rest++;
            if (!*rest) {
                m.autoLine = 0;
                consoleScrollUp();
                return false;
            }
            m.autoLine += m.autoStep;
            if (m.autoLine > 99999)
                m.autoLine = 0;
        } else if (isdigit(static_cast<unsigned char>(*s))) {
            m.autoLine = 0;
        }
    }
    if (!isGoWord(line))
        m.commandFlags |= CMDF_TYPED;
    return true;
}

void trimLine(char* line)
{
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = 0;
}

void autoPrefix(char* prefill, int size)
{
    if (commandMode.autoLine)
        snprintf(prefill, static_cast<size_t>(size), "%05ld ", static_cast<long>(commandMode.autoLine));
    else
        prefill[0] = 0;
}

int readStreamLine(char* line, int capacity)
{
    for (;;) {
        char prefill[16];
        autoPrefix(prefill, sizeof(prefill));
        char typed[COMMAND_LINE_CAPACITY + 2];
        if (!fgets(typed, sizeof(typed), inputStream))
            return -1;
        trimLine(typed);
        snprintf(line, static_cast<size_t>(capacity), "%s%s", prefill, typed);
        trimLine(line);
        // The line shows on the console as if typed there.
        consolePrintLast(line);
        if (acceptLine(line))
            return 0;
    }
}

}  // namespace

int readKeyboardLine(char* line, int capacity, int restoreStatus)
{
    if (optionSet[54]) {
        pcb* program = t.curpcb;
        int lineNumber = 0;
        if (program && program->currentLine >= 0 && program->currentLine < program->lineCount)
            lineNumber = program->lineptr[program->currentLine].lineNumber();
        char message[600];
        snprintf(message, sizeof(message), "Attempt to enter command mode not allowed from program %s:%i",
                 program ? program->progname : "", lineNumber);
        fatalError(message, 0, false);
    }
    setRunStatus(restoreStatus);
    showRunStatus(restoreStatus ? restoreStatus : RUNSTAT_READY);
    if (keyboardFromStream())
        return readStreamLine(line, capacity);
    char prefill[COMMAND_LINE_CAPACITY + 16];
    autoPrefix(prefill, sizeof(prefill));
    uint8_t buffer[2 + COMMAND_LINE_CAPACITY];
    for (;;) {
        int width = consoleColumns();
        int length = static_cast<int>(strlen(prefill));
        int area = length > width ? ((length + width - 1) / width) * width : width;
        memset(buffer + 2, ' ', COMMAND_LINE_CAPACITY);
        memcpy(buffer + 2, prefill, static_cast<size_t>(length));
        setCountedLength(buffer, COMMAND_LINE_CAPACITY);
        getInputState()->fkey = -1;
        int n = remoteLinput(&consoleUfcb, 0, area, length, buffer, COMMAND_LINE_CAPACITY, 0);
        int key = getInputState()->fkey;
        if (n < 0)
            n = 0;
        if (n > capacity - 1)
            n = capacity - 1;
        memcpy(line, buffer + 2, static_cast<size_t>(n));
        line[n] = 0;
        trimLine(line);
        // The AUTO number stands in its own columns: the text typed after it
        // is a statement of its own.
        if (commandMode.autoLine && n > 5 && isdigit(static_cast<unsigned char>(line[4])) && line[5] != ' ' &&
            strlen(line) < static_cast<size_t>(capacity) - 1) {
            memmove(line + 6, line + 5, strlen(line + 5) + 1);
            line[5] = ' ';
        }
        pcb* program = t.curpcb;
        switch (key) {
        case 2:
        case 3:
            lastErrorShown = 0;
            if (logCommandCount() > 0) {
                if (line[0])
                    consoleScrollUp();
                snprintf(prefill, sizeof(prefill), "%s", recallLogCommand(key == 3));
            }
            continue;
        case 4:
            lastErrorShown = 0;
            snprintf(prefill, sizeof(prefill), "%s NEWPAGE", line);
            continue;
        case 5:
        case 6:
            lastErrorShown = 0;
            if (line[0])
                consoleScrollUp();
            snprintf(prefill, sizeof(prefill), "%s", key == 5 ? "LIST 1-" : "LIST -99999");
            continue;
        case 90:
        case 91:
            if (!line[0] && program && program->listNext >= 0) {
                int index = program->listNext;
                if (index < program->lineCount) {
                    snprintf(line, static_cast<size_t>(capacity), key == 91 ? "LIST * %05ld-" : "LIST * -%05ld",
                             static_cast<long>(program->lineptr[index].lineNumber()));
                    return 0;
                }
            }
            prefill[0] = 0;
            if (line[0])
                consoleScrollUp();
            continue;
        case 104:
        case 116:
        case 117:
        case 125:
            if (!line[0] && program && program->listNext >= 0 && program->listNext < program->lineCount) {
                snprintf(line, static_cast<size_t>(capacity), "LIST * %05ld",
                         static_cast<long>(program->lineptr[program->listNext].lineNumber()));
                return 0;
            }
            if (strcmp(line, ".") == 0 && program)
                program->listNext = -3;
            else
                consoleScrollUp();
            prefill[0] = 0;
            continue;
        default:
            break;
        }
        if (key > 100 || (key >= 7 && key <= 9)) {
            snprintf(prefill, sizeof(prefill), "%s", line);
            continue;
        }
        if (key == 1 || key == 100)
            return 100;
        if (!acceptLine(line)) {
            autoPrefix(prefill, sizeof(prefill));
            continue;
        }
        return 0;
    }
}
