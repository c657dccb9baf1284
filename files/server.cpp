// server.cpp - the server file and the sharing layer.
#include "files/server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/ufcb.h"

int serverFileHandle = 0;
char* qkServerPath = nullptr;

void releaseWSID() {}

void freeServerPath()
{
    ZV_FREE(qkServerPath);
    qkServerPath = nullptr;
}

// The default printer's line length and page length (PAGEOFLOW).
#define PRINTER_LINE_LENGTH 132
#define DEFAULT_PAGEOFLOW 60

// The default printer: a display unit whose lines go to a spool file in the
// temporary folder.
static int openPrinter(int fileNumber)
{
    const char* folder = getenv("TMPDIR");
    char path[FCB_NAME_SIZE];
    snprintf(path, sizeof path, "%s/zvprint-%d-%d.prn", folder && *folder ? folder : "/tmp", (int)getpid(), fileNumber);
    int handle = fileOsOpen(path, OS_ACCESS_WRITE, OFW_REPLACE);
    if (handle < 0)
        return fileOsGetError();
    fcb* file = nullptr;
    // The spool name is this process's own: no other open can share it.
    int found = findOrAddFcb(path, &file, SHARE_NOSHR, 1);
    if (found != 0) {
        fileOsClose(handle);
        return found == 1 ? ERR_FILE_IN_USE : found;
    }
    ufcb* unit = ZV_NEW ufcb();
    uint8_t* line = static_cast<uint8_t*>(ZV_MALLOC(PRINTER_LINE_LENGTH + 2));
    if (!line) {
        fileOsClose(handle);
        removeFcb(file);
        ZV_DELETE(unit);
        return ERR_OUT_OF_MEMORY;
    }
    file->kind = UFTYPE_DISPLAY;
    file->recordLength = PRINTER_LINE_LENGTH;
    file->handle = static_cast<int16_t>(handle);
    file->objectFile = 0;   // its lines are written
    file->writeAccess = 2;
    file->useCount = 1;
    unit->ufnbr = fileNumber;
    unit->ufautoclose = 1;
    unit->uftype = UFTYPE_DISPLAY;
    unit->ufmode = OPEN_OUTPUT;
    unit->ufreclen = PRINTER_LINE_LENGTH;
    unit->ufpageoflow = DEFAULT_PAGEOFLOW;
    unit->uffcb = file;
    unit->uflinebuf = line;
    setCountedLength(line, 1);
    memset(countedBytes(line), ' ', PRINTER_LINE_LENGTH);
    if (!t.tufcb)
        t.tufcb = &consoleUfcb;
    appendUfcb(unit);
    return 0;
}

int openUserFile(const char* openText, const unsigned char* code, int fileNumber)
{
    (void)code;
    if (openText && strncasecmp(openText, "NAME=PRN:", 9) == 0)
        return openPrinter(fileNumber);
    return 0;
}

int closeUserFile(ufcb* unit, const unsigned char* code)
{
    (void)code;
    if (!unit || unit == &consoleUfcb || unit == t.tufcb)
        return 0;
    closeChildWindows(unit);
    unlinkUfcb(unit);
    int error = 0;
    fcb* file = unit->uffcb;
    // The console's block, which every window shares, lives as long as the process.
    if (file && file != fcbList && file->kind != UFTYPE_WINDOW && --file->useCount <= 0) {
        if (file->handle >= FILEOS_FIRST_HANDLE && fileOsClose(file->handle) != 0)
            error = fileOsGetError();
        removeFcb(file);
    }
    freeUfcb(unit);
    return error;
}

void closeRunFiles()
{
    if (!t.tufcb)
        return;
    while (ufcb* unit = t.tufcb->ufnext)
        closeUserFile(unit, nullptr);
}

// Where the user records begin in the server file.
#define USER_RECORDS_OFFSET 1024

// This session's record while no server file is open.
static char sessionUserRecord[USER_RECORD_SIZE];
static bool sessionUserRecordSet = false;

static int64_t userRecordOffset(int wsid)
{
    return USER_RECORDS_OFFSET + static_cast<int64_t>(USER_RECORD_SIZE) * wsid;
}

int qkReadUserRecord(int wsid, char* buffer)
{
    if (serverFileHandle) {
        if (wsid < 0 || fileOsSeek(serverFileHandle, userRecordOffset(wsid), 0) < 0 ||
            fileOsRead(serverFileHandle, buffer, USER_RECORD_SIZE) != USER_RECORD_SIZE)
            return -3;
        return 0;
    }
    if (!sessionUserRecordSet) {
        strncpy(sessionUserRecord, osUserName(), USER_RECORD_SIZE - 1);
        sessionUserRecordSet = true;
    }
    memcpy(buffer, sessionUserRecord, USER_RECORD_SIZE);
    return 0;
}

int qkWriteUserRecord(int wsid, const char* text)
{
    if (serverFileHandle) {
        if (wsid < 0 || fileOsSeek(serverFileHandle, userRecordOffset(wsid), 0) < 0 ||
            fileOsWrite(serverFileHandle, text, USER_RECORD_SIZE) != USER_RECORD_SIZE)
            return -3;
        return 0;
    }
    memcpy(sessionUserRecord, text, USER_RECORD_SIZE);
    sessionUserRecordSet = true;
    return 0;
}
