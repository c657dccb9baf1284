// cmdkeys.cpp - the keyboard read of command mode: a line input on the
// console's last row whose ending key decides what follows (history
// recall, LIST lines put on the line, the listing keys, AUTO numbering).
// With ZV_STDIN=1 in the environment, the lines of standard input are the
// keyboard.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>
#include <cstdio>
#include <cstring>

#include "command/cmdmode.h"
#include "command/command.h"
#include "compiler/pcb.h"
#include "compiler/progfile.h"
#include "compiler/statement.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/process.h"
#include "core/platform/platform.h"
#include "files/ufcb.h"
#include "interp/printers.h"
#include "interp/run.h"
#include "link/attributes.h"
#include "link/debuglink.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/statusline.h"

static FILE* inputStream = nullptr;
static int inputDecided = -1;
// Bytes of the input stream read ahead of the line taken, and whether the
// stream has ended.
static std::string streamAhead;
static bool streamEnded = false;

bool keyboardFromStream()
{
    if (inputDecided < 0) {
        // Standard input is a script only when the caller says so: a
        // process started from a desktop has /dev/null there, and its
        // person types into the window.
        inputDecided = commandsFromStandardInput() ? 1 : 0;
        inputStream = inputDecided ? stdin : nullptr;
    }
    return inputDecided == 1;
}

void setCommandInputStream(FILE* stream)
{
    inputStream = stream;
    inputDecided = stream ? 1 : 0;
    streamAhead.clear();
    streamEnded = false;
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

// The next line of the stream into typed (as fgets leaves it: at most
// size - 1 bytes, the line end kept), false at its end. A stream with a
// descriptor is waited on with the windows served, so that they repaint and
// their close acts while the stream is silent.
bool nextStreamLine(char* typed, int size)
{
    const int fd = fileno(inputStream);
    if (fd < 0)
        return fgets(typed, size, inputStream) != nullptr;
    const size_t most = static_cast<size_t>(size - 1);
    for (;;) {
        size_t end = streamAhead.find('\n');
        if (end != std::string::npos || streamAhead.size() >= most || (streamEnded && !streamAhead.empty())) {
            size_t take = std::min(end == std::string::npos ? streamAhead.size() : end + 1, most);
            memcpy(typed, streamAhead.data(), take);
            typed[take] = 0;
            streamAhead.erase(0, take);
            return true;
        }
        if (streamEnded)
            return false;
        char bytes[4096];
        int64_t got = osReadIfReady(fd, bytes, sizeof bytes);
        if (got > 0)
            streamAhead.append(bytes, static_cast<size_t>(got));
        else if (got == 0 || got < -1)
            streamEnded = true;
        else
            waitTenMilliseconds();
    }
}

int readStreamLine(char* line, int capacity)
{
    for (;;) {
        char prefill[16];
        autoPrefix(prefill, sizeof(prefill));
        char typed[COMMAND_LINE_CAPACITY + 2];
        if (!nextStreamLine(typed, sizeof(typed)))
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


int rowsOf(int length, int width)
{
    return length > width ? (length + width - 1) / width : 1;
}

// Replaces the typed line (oldLength characters on the bottom rows) by text
// in place.
void replaceInputText(int oldLength, const char* text)
{
    showInputText(text, false, rowsOf(oldLength, consoleColumns()));
}

// Messages of the editing keys begin with a blank; the next read clears them.
void showKeyMessage(const char* text)
{
    setStatusText(nullptr, text);
}

void clearKeyMessage()
{
    const char* shown = statusLineSettings().texts[1];
    if (shown[0] == ' ' && shown[1] && shown[1] != ' ')
        setStatusText(nullptr, "");
}

// The 1-based place of the caret in a line of length characters on the
// bottom rows.
int caretIndex(int length)
{
    int width = consoleColumns();
    int packed = remoteScreenCommand(&consoleUfcb, SCREEN_READ_CARET);
    int row = packed / 256, column = packed % 256;
    int top = consoleRows() - rowsOf(length, width);
    int index = (row - top) * width + column + 1;
    return index < 1 ? 1 : index;
}

void markCell(int index, int length, const Attribute& attribute)
{
    int width = consoleColumns();
    int top = consoleRows() - rowsOf(length, width);
    RowCol at(top + (index - 1) / width, (index - 1) % width);
    remoteScreenCells(&consoleUfcb, SCREEN_FILL_ATTRIBUTES, at, {.count = 1, .attribute = &attribute});
}

// The cut, copy and paste keys (7 and 8) on the typed line, the caret at
// index: with a mark the span between them is saved (and cut by 8);
// without, 7 sets the mark and 8 pastes the saved text at the caret. The
// line may change in place. Answers where the cursor goes on editing: where
// it was, or past a pasted text.
int cutCopyPaste(int key, std::string& line, int index, int* mark)
{
    char message[48];
    int width = consoleColumns();
    if (*mark) {
        int from = std::min(*mark, index), to = std::max(*mark, index);
        std::string padded = line;
        if (static_cast<int>(padded.size()) < to)
            padded.resize(static_cast<size_t>(to), ' ');
        int count = std::min(to - from + 1, COMMAND_LINE_CAPACITY);
        memcpy(cutBuffer + 2, padded.data() + from - 1, static_cast<size_t>(count));
        setCountedLength(cutBuffer, static_cast<int16_t>(count));
        if (key == 8) {
            int oldLength = static_cast<int>(line.size());
            padded.erase(static_cast<size_t>(from - 1), static_cast<size_t>(count));
            padded.erase(padded.find_last_not_of(' ') + 1);
            line = padded;
            replaceInputText(oldLength, line.c_str());
        }
        snprintf(message, sizeof message, " %d Bytes Saved", count);
        showKeyMessage(message);
        *mark = 0;
        return index - 1;
    }
    if (key == 7) {
        *mark = index;
        markCell(index, static_cast<int>(line.size()), fieldsconfig.screenH);
        return index - 1;
    }
    int saved = countedLength(cutBuffer);
    if (saved <= 0) {
        snprintf(message, sizeof message, " %d Bytes Saved", 0);
        showKeyMessage(message);
        return index - 1;
    }
    std::string head = line.substr(0, std::min(line.size(), static_cast<size_t>(index - 1)));
    head.resize(static_cast<size_t>(index - 1), ' ');
    std::string tail = static_cast<size_t>(index - 1) < line.size() ? line.substr(static_cast<size_t>(index - 1)) : "";
    tail.erase(tail.find_last_not_of(' ') + 1);
    std::string pasted = head + std::string(reinterpret_cast<const char*>(cutBuffer + 2), static_cast<size_t>(saved)) + tail;
    if (static_cast<int>(pasted.size()) > 10 * width || pasted.size() > COMMAND_LINE_CAPACITY) {
        showKeyMessage(" Line Too Long");
        return index - 1;
    }
    int oldLength = static_cast<int>(line.size());
    line = pasted;
    replaceInputText(oldLength, line.c_str());
    return index - 1 + saved;
}

// ---- scroll-back of listed lines --------------------------------------------------

// The line before index in the program's chain; -3 when none.
int lineBefore(pcb* program, int index)
{
    int previous = -3;
    for (int i = program->firstLine; i >= 0 && i < program->lineCount; i = program->lineptr[i].next) {
        if (i == index)
            return previous;
        previous = i;
    }
    // Past the end: the last line.
    return index < 0 || index >= program->lineCount ? previous : -3;
}

std::string screenRow(int row)
{
    int width = consoleColumns();
    std::vector<uint8_t> counted(static_cast<size_t>(2 * width) + 2, ' ');
    setCountedLength(counted.data(), static_cast<int16_t>(2 * width));
    remoteScreenReadText(&consoleUfcb, RowCol(row, 0), width, counted.data());
    int n = std::max(0, std::min<int>(countedLength(counted.data()), 2 * width));
    std::string text(reinterpret_cast<const char*>(counted.data() + 2), static_cast<size_t>(n));
    if (text.size() > static_cast<size_t>(width))
        text.resize(static_cast<size_t>(width));
    return text;
}

// The program line a screen row starts the listing of: five digits and a
// blank (or the row's end) naming an existing line; -1 when none.
int listedLineOfRow(pcb* program, const std::string& row)
{
    if (row.size() < 5)
        return -1;
    for (int k = 0; k < 5; k++)
        if (!isdigit(static_cast<unsigned char>(row[static_cast<size_t>(k)])))
            return -1;
    if (row.size() > 5 && row[5] != ' ')
        return -1;
    linetbl* found;
    int index = findLine(program, atoi(row.substr(0, 5).c_str()), &found);
    return index >= 0 && program->lineptr[index].lineNumber() == atoi(row.substr(0, 5).c_str()) ? index : -1;
}

// The topmost row above the input area that starts a listed line: its row
// and line index; row -1 when the screen holds none.
int findListedLineOnScreen(pcb* program, int inputRows, int* lineIndex)
{
    for (int row = 0; row < consoleRows() - inputRows; row++) {
        int index = listedLineOfRow(program, screenRow(row));
        if (index >= 0) {
            *lineIndex = index;
            return row;
        }
    }
    return -1;
}

// When a listing is under way and the line to list above it is not known,
// it is the line before the topmost listed line on the screen, or before
// the line after the listing when none is in view.
void findListFrom(pcb* program, int inputRows)
{
    if (program->listNext <= -3 || program->listFrom != -3)
        return;
    int index;
    if (findListedLineOnScreen(program, inputRows, &index) >= 0)
        program->listFrom = lineBefore(program, index);
    else
        program->listFrom = lineBefore(program, program->listNext);
}

// A program line as LIST shows it, without its line end; empty when it
// has no source to list.
std::string listingOf(pcb* program, int index)
{
    const uint8_t* source = lineSourceText(program, &program->lineptr[index]);
    char text[LISTING_SIZE];
    if (!source || listLine(source + 1, text, sizeof text, 0, true, 1, 99999, false, false) < 0)
        return std::string();
    std::string shown(text);
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
        shown.pop_back();
    return shown;
}

// Up in the input area: the window slides up over the listing by the rows
// of the typed line, so that the listed line above the input becomes the
// editable line, and up to two earlier program lines come into view above
// the topmost listed one. The text now on the input rows goes into prefill
// and their count into *areaRows.
void scrollBack(pcb* program, const char* line, std::string& prefill, int* areaRows)
{
    int width = consoleColumns(), last = consoleRows() - 1;
    int typedRows = rowsOf(static_cast<int>(strlen(line)), width);
    if (strcmp(line, ".") == 0)
        program->listNext = -3;
    int named = listedLineOfRow(program, line);
    if (named >= 0)
        program->listNext = named;
    findListFrom(program, typedRows);
    for (int k = 0; k < typedRows; k++)
        remoteScreenCommand(&consoleUfcb, SCREEN_SCROLL_DOWN);
    // The editable line: the rows, at most ten, that now end at the last row
    // and show a listed line whole; a row that only starts with digits, such
    // as the tail of a wrapped line, is not the start of one.
    int rows = 0, started = 0;
    for (int k = 1; k <= 10 && last - k + 1 >= 0 && !rows; k++) {
        int index = listedLineOfRow(program, screenRow(last - k + 1));
        if (index < 0)
            continue;
        if (!started)
            started = k;
        std::string shown = listingOf(program, index), onScreen;
        for (int row = last - k + 1; row <= last; row++)
            onScreen += screenRow(row);
        onScreen.erase(onScreen.find_last_not_of(' ') + 1);
        shown.erase(shown.find_last_not_of(' ') + 1);
        if (!shown.empty() && shown == onScreen)
            rows = k;
    }
    if (!rows)
        rows = started ? started : 1;
    *areaRows = rows;
    for (int listed = 0; listed < 2 && program->listNext > -3 && program->listFrom >= 0; listed++) {
        int index = program->listFrom;
        if (!program->lineptr[index].code) {
            program->listFrom = lineBefore(program, index);
            listed--;
            continue;
        }
        std::string shown = listingOf(program, index);
        if (shown.empty())
            break;
        // The line goes above the topmost listed line anywhere on the
        // screen, the editable one included, so that it never covers it.
        int topIndex;
        int top = findListedLineOnScreen(program, 0, &topIndex);
        if (top < 0)
            top = last;
        int need = rowsOf(static_cast<int>(shown.size()), width);
        if (top < need)
            break;
        std::vector<char> counted(shown.size() + 2);
        setCountedLength(counted.data(), static_cast<int16_t>(shown.size()));
        memcpy(counted.data() + 2, shown.data(), shown.size());
        RowCol at(top - need, 0);
        remoteScreenCells(&consoleUfcb, SCREEN_FILL_CHARACTERS, at, {.count = need * width, .character = ' '});
        remoteScreenPrint(&consoleUfcb, SCREEN_PRINT_COUNTED, at,
                          {.text = counted.data(), .count = static_cast<int>(shown.size())});
        program->listFrom = lineBefore(program, index);
        if (program->listFrom < 0)
            program->listFrom = -2;   // the first line is in view: nothing more above
    }
    prefill.clear();
    for (int k = rows; k >= 1; k--)
        prefill += screenRow(last - k + 1);
    prefill.erase(prefill.find_last_not_of(' ') + 1);
}

}  // namespace

// Shows text as the editable line on the bottom rows, where a line of
// areaRows rows stands: scrollFirst keeps that line above it; otherwise the
// text takes its place, the window scrolling by the rows the two differ so
// that the rows above stay as they were.
void showInputText(const char* text, bool scrollFirst, int areaRows)
{
    const int length = static_cast<int>(strlen(text));
    if (!scrollFirst) {
        const int rows = rowsOf(length, consoleColumns());
        for (; areaRows > rows; areaRows--)
            remoteScreenCommand(&consoleUfcb, SCREEN_SCROLL_DOWN);
        for (; areaRows < rows; areaRows++)
            remoteScreenCommand(&consoleUfcb, SCREEN_SCROLL_UP);
    }
    remoteWriteTextBlock(&consoleUfcb, text, length, scrollFirst ? 1 : 0);
}


bool bottomRowsShow(const std::string& text)
{
    if (text.empty())
        return false;
    int width = consoleColumns(), last = consoleRows() - 1;
    int rows = rowsOf(static_cast<int>(text.size()), width);
    if (rows > last + 1)
        return false;
    std::string shown;
    for (int row = last - rows + 1; row <= last; row++)
        shown += screenRow(row);
    shown.erase(shown.find_last_not_of(' ') + 1);
    return shown == text;
}

int readKeyboardLine(char* line, int capacity, int restoreStatus, const char* typed)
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
    // A run's redirected output ends when command mode is back at a plain
    // prompt; an interrupted run keeps it for GO.
    if (procLevel == 0 && (restoreStatus == RUNSTAT_READY || restoreStatus == RUNSTAT_INVALID))
        closeRedirectFile();
    setRunStatus(restoreStatus);
    showRunStatus(restoreStatus ? restoreStatus : RUNSTAT_READY);
    if (strcmp(statusLineSettings().texts[1], RUN_HINT) == 0)
        setStatusText(nullptr, "");
    if (keyboardFromStream())
        return readStreamLine(line, capacity);
    char autoNumber[16];
    autoPrefix(autoNumber, sizeof(autoNumber));
    std::string prefill = typed ? typed : autoNumber;
    if (!prefill.empty())
        showInputText(prefill.c_str(), false, rowsOf(static_cast<int>(prefill.size()), consoleColumns()));
    int areaRows = 1;
    int mark = 0;     // the cut and copy keys' mark: a 1-based place in the line, 0 none
    int cursor = -1;  // where editing goes on in the line; -1 at its end
    uint8_t buffer[2 + COMMAND_LINE_CAPACITY];
    for (;;) {
        int width = consoleColumns();
        int length = static_cast<int>(prefill.size());
        areaRows = std::max(areaRows, rowsOf(length, width));
        int area = std::min(areaRows * width, COMMAND_LINE_CAPACITY);
        memset(buffer + 2, ' ', COMMAND_LINE_CAPACITY);
        memcpy(buffer + 2, prefill.data(), static_cast<size_t>(std::min(length, COMMAND_LINE_CAPACITY)));
        setCountedLength(buffer, COMMAND_LINE_CAPACITY);
        getInputState()->fkey = -1;
        sendEnterInputMode(getRunStatus(), lastErrorShown);
        // While the debugger holds the console the line comes from it alone.
        int n = 0;
        if (waitWhileConsole())
            n = remoteLinput(&consoleUfcb, 0, area, cursor >= 0 ? cursor : length, buffer, COMMAND_LINE_CAPACITY, 0);
        else
            getInputState()->fkey = 0;
        int taken = -1;
        char issued[COMMAND_LINE_CAPACITY + 1];
        takeDebuggerCommand(issued, sizeof(issued), &taken);
        if (taken >= 0) {
            memcpy(buffer + 2, issued, static_cast<size_t>(taken));
            n = taken;
        }
        cursor = -1;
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
        clearKeyMessage();
        int typedLength = static_cast<int>(strlen(line));
        if (mark)
            markCell(mark, typedLength, unitCellAttribute(&consoleUfcb));
        pcb* program = t.curpcb;
        if (key == 7 || key == 8) {
            std::string edited = line;
            cursor = cutCopyPaste(key, edited, caretIndex(typedLength), &mark);
            prefill = edited;
            areaRows = rowsOf(static_cast<int>(prefill.size()), width);
            continue;
        }
        mark = 0;
        areaRows = 1;
        switch (key) {
        case 2:
        case 3:
            lastErrorShown = 0;
            prefill = line;
            if (logCommandCount() > 0) {
                prefill = recallLogCommand(key == 3);
                showInputText(prefill.c_str(), line[0] != 0, 1);
            }
            continue;
        case 4:
            lastErrorShown = 0;
            prefill = std::string(line) + " NEWPAGE";
            replaceInputText(typedLength, prefill.c_str());
            continue;
        case 5:
        case 6:
            lastErrorShown = 0;
            prefill = key == 5 ? "LIST 1-" : "LIST -99999";
            showInputText(prefill.c_str(), line[0] != 0, 1);
            continue;
        case 9:
            chooseLibrary(&consoleUfcb);
            prefill = line;
            continue;
        case 99:
            // Escape throws the line away, a line kept for correction too.
            lastErrorShown = 0;
            prefill.clear();
            replaceInputText(typedLength, "");
            continue;
        case 11:
        case 12:
        case 13:
        case 14:
            switch (key) {
            case 11: stepIntoClause(); break;
            case 12: stepOverClause(); break;
            case 13: stepIntoLine(); break;
            default: stepOverLine(); break;
            }
            if (getInputState()->attention) {
                consoleScrollUp();
                prefill.clear();
                continue;
            }
            break;
        case 90:
        case 91:
            if (!line[0] && program) {
                // PgUp lists the screenful that ends with the line before the
                // topmost listed one, PgDn on from the line after the last.
                if (key == 90)
                    findListFrom(program, 1);
                int index = key == 90 ? (program->listNext > -3 ? program->listFrom : -3) : program->listNext;
                if (index >= 0 && index < program->lineCount) {
                    snprintf(line, static_cast<size_t>(capacity), key == 91 ? "LIST * %05ld-" : "LIST * -%05ld",
                             static_cast<long>(program->lineptr[index].lineNumber()));
                    return 0;
                }
            }
            prefill.clear();
            if (line[0])
                consoleScrollUp();
            continue;
        case 102:
        case 124:
            if (program)
                scrollBack(program, line, prefill, &areaRows);
            else
                prefill = line;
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
            prefill.clear();
            continue;
        default:
            break;
        }
        if (key > 100) {
            prefill = line;
            continue;
        }
        if (key == 1 || key == 100)
            return 100;
        if (!acceptLine(line)) {
            autoPrefix(autoNumber, sizeof(autoNumber));
            prefill = autoNumber;
            if (!prefill.empty())
                showInputText(prefill.c_str(), false, 1);
            continue;
        }
        return 0;
    }
}
