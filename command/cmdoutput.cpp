// cmdoutput.cpp - command output to a file: file number 254 opened as a
// display file for ">", ">>" and PRINT, text written into it as records, and
// the console, keyboard and run state the file-system commands use.
#include <cstdio>
#include <cstring>

#include "command/cmdmode.h"
#include "command/command.h"
#include "compiler/pcb.h"
#include "compiler/runstatus.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "files/qkname.h"
#include "files/qkos.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/openfile.h"
#include "interp/printers.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/screenactions.h"

namespace {

constexpr int COMMAND_OUTPUT_UNIT = 254;

// Puts one byte at the unit's print position, writing the record first when
// it is full: 0 or the write's error.
int putRecordByte(ufcb* unit, uint8_t byte)
{
    // The buffer's count is the next print position, counted from 1, not the number of bytes held:
    // 1 means an empty record, and a count below that is taken as 1.
    int position = countedLength(unit->uflinebuf);
    if (position < 1)
        position = 1;
    int error = 0;
    // A full record waits for the next byte before it is written. With a record length of 80, the
    // 80th byte leaves the position at 81, and only the 81st byte writes the record, so 80
    // characters and a line feed do not gain a record here.
    if (position > unit->ufreclen) {
        writePrintLine(unit, 1, &error);
        if (error)
            return error;
        position = 1;
    }
    unit->uflinebuf[2 + position - 1] = byte;
    setCountedLength(unit->uflinebuf, static_cast<int16_t>(position + 1));
    return 0;
}

// Passes no flush, so a partial record stays in the buffer and the next call continues it.
int printDeviceRecords(ufcb* unit, const char* bytes, int count)
{
    return writeTextRecords(unit, bytes, count, 0);
}

// Writes length bytes as one record with no line ending.
int writeRawRecord(ufcb* unit, const char* bytes, int length)
{
    if (!unit || !unit->uflinebuf || unit->ufreclen < 1)
        return ERR_NOT_LOCAL_NAME;
    int16_t reclen = unit->ufreclen;
    // A longer text is cut to one record; the rest is not carried into another.
    if (length > reclen)
        length = reclen;
    memcpy(unit->uflinebuf + 2, bytes, static_cast<size_t>(length));
    setCountedLength(unit->uflinebuf, static_cast<int16_t>(length + 1));
    // The record length is narrowed to the text for this one write and put back whether or not the
    // write fails. Five bytes on a 132-byte unit go out with length 5 and position 6, then 132
    // applies again.
    unit->ufreclen = static_cast<int16_t>(length);
    int error = 0;
    writePrintLine(unit, -2, &error);
    unit->ufreclen = reclen;
    // Blanks and position 1 keep these bytes out of the next text record.
    memset(unit->uflinebuf + 2, ' ', static_cast<size_t>(reclen));
    setCountedLength(unit->uflinebuf, 1);
    return error;
}

int readConsoleKey(int column)
{
    return waitForKeyAt(RowCol(consoleRows() - 1, column));
}

} // namespace

int openCommandOutputFile(const char* name, ufcb** slot, int replace)
{
    if (!name || !*name) {
        *slot = &consoleUfcb;
        return 0;
    }
    char option[600];
    snprintf(option, sizeof option, "NAME=%s%s", name, replace ? ",REPLACE" : "");
    int error = openUserFile(option, nullptr, COMMAND_OUTPUT_UNIT);
    if (error)
        return -error;
    *slot = findUfcb(COMMAND_OUTPUT_UNIT);
    return *slot ? 0 : -ERR_FILE_NOT_OPEN;
}

int closeCommandOutputFile(ufcb** slot)
{
    ZV_ASSERT(*slot);  // uf
    ufcb* unit = *slot;
    // Output that went to the console has nothing to close: the slot keeps its unit and the answer
    // is 0.
    if (unit->ufnbr != COMMAND_OUTPUT_UNIT)
        return 0;
    *slot = nullptr;
    return closeUserFile(unit, nullptr);
}

int writeTextRecords(ufcb* unit, const char* text, int length, int flush)
{
    if (!unit->uflinebuf || unit->ufreclen < 1)
        return ERR_NOT_LOCAL_NAME;
    int error = 0;
    bool endedRecord = false;
    for (int k = 0; k < length && !error; k++) {
        uint8_t byte = static_cast<uint8_t>(text[k]);
        endedRecord = false;
        if (byte == '\r')
            continue;
        if (byte == '\n') {
            writePrintLine(unit, 1, &error);
            endedRecord = true;
            continue;
        }
        error = putRecordByte(unit, byte);
    }
    // After "AB" and a line feed nothing is left to flush; "AB" alone needs this write. An empty
    // text with flush set also writes a record.
    if (!error && flush && !endedRecord)
        writePrintLine(unit, 1, &error);
    return error;
}

void installFileCommandHooks()
{
    qkNameHooks.writeTextRecords = printDeviceRecords;
    // The opener answers negated errors, while this hook hands on positive ones.
    qkNameHooks.openCommandOutputFile = [](const char* name, ufcb** slot, int mode) {
        int error = openCommandOutputFile(name, slot, mode);
        return error < 0 ? -error : error;
    };
    qkNameHooks.closeCommandOutputFile = closeCommandOutputFile;
    qkosHooks.consoleRows = consoleRows;
    qkosHooks.scrollUp = [](int lines) {
        for (int k = 0; k < lines; k++)
            consoleScrollUp();
    };
    // Rows count from 0, so the bottom one is consoleRows() - 1. The count is measured on the
    // copy, which holds at most 511 characters.
    qkosHooks.printBottomRow = [](int column, const char* text, int length) {
        char line[512];
        snprintf(line, sizeof line, "%.*s", length, text);
        remoteScreenPrint(&consoleUfcb, SCREEN_PRINT, RowCol(consoleRows() - 1, column),
                          {.text = line, .count = static_cast<int>(strlen(line))});
    };
    qkosHooks.echoKey = [](int column, int key) {
        char text[2] = {static_cast<char>(key), 0};
        remoteScreenPrint(&consoleUfcb, SCREEN_PRINT, RowCol(consoleRows() - 1, column), {.text = text, .count = 1});
    };
    qkosHooks.readKey = readConsoleKey;
    qkosHooks.waitForKey = waitForKey;
    qkosHooks.pollAttention = []() { return remoteKeyboard(KEYBOARD_POLL, 0); };
    qkosHooks.runStatus = []() { return static_cast<int>(getRunStatus()); };
    // False without a current program, or while its 0x02 state flag is set.
    qkosHooks.statusMessageAllowed = []() { return t.curpcb && !(t.curpcb->stateFlags & 0x02); };
    qkosHooks.writeTextRecords = writeTextRecords;
    qkosHooks.writeRawRecord = writeRawRecord;
}
