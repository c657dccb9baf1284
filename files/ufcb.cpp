// ufcb.cpp - the list of open file numbers and the list of open files.
#include "files/ufcb.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/keyjournal.h"
#include "files/printjob.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "files/server.h"

fcb* fcbList = nullptr;

ufcb::ufcb() = default;
ufcb::~ufcb() = default;

ufcb consoleUfcb;

ufcb* findUfcb(int32_t fileNumber)
{
    for (ufcb* unit = t.tufcb; unit; unit = unit->ufnext)
        if (unit->ufnbr == fileNumber)
            return unit;
    return nullptr;
}

ufcb* findUfcbByFile(const fcb* file)
{
    for (ufcb* unit = t.tufcb; unit; unit = unit->ufnext)
        if (unit->uffcb == file)
            return unit;
    return nullptr;
}

// Whether a file number already open on the block keeps a new open with
// share away from it.
static bool conflictsWith(const ufcb* unit, const fcb* file, int share)
{
    if (unit->uffcb != file && unit->ufkbfcb != file)
        return false;
    // Keyed file numbers of one data file coexist when the new OPEN names no share.
    if (unit->uffcb == file && unit->ufaccess == ACCESS_KEYED && (share & SHARE_NO_KEYWORD))
        return false;
    if (unit->uffcb && unit->uffcb->kind == UFTYPE_WINDOW)
        return false;
    if (file->handle == 0)
        return false;
    return isShareConflict(share & 0x0F, unit->ufshare);
}

// 1 with the open block file shared, or 4148 when a file number open on it
// conflicts with share.
static int shareBlock(fcb* file, int share, fcb** result)
{
    for (const ufcb* unit = t.tufcb; unit; unit = unit->ufnext)
        if (conflictsWith(unit, file, share))
            return ERR_FILE_IN_USE;
    *result = file;
    return 1;
}

// Whether the block holds a disk file open that the expanded name reaches
// too, under a name of its own.
static bool isOpenUnderAnotherName(const fcb* file, const char* name)
{
    if (file->handle <= 0 || file->objectFile || file->printerName || isPrinterName(file->fileName) ||
        fileOsIsDiskFile(file->handle) != 1)
        return false;
    return qkSameFile(name, file->fileName) == 1;
}

int findOrAddFcb(char* name, fcb** result, int share, int objectFile)
{
    if (!objectFile) {
        char expanded[FCB_NAME_SIZE];
        char work[FCB_NAME_SIZE];
        if (expandFileName(name, expanded, work, FCB_NAME_SIZE) < 0)
            return fileOsGetError();
        memcpy(name, expanded, FCB_NAME_SIZE);
        for (fcb* file = fcbList; file; file = file->next) {
            // Each printer unit has a spool file of its own.
            if (strcmp(file->fileName, name) != 0 || isPrinterName(file->fileName) || file->printerName)
                continue;
            return shareBlock(file, share, result);
        }
        // The same file reached under another name (a link): one block, as
        // for one name, so that its handles' locks never meet in this process.
        for (fcb* file = fcbList; file; file = file->next)
            if (isOpenUnderAnotherName(file, name))
                return shareBlock(file, share, result);
    }
    void* block = ZV_CALLOC(1, sizeof(fcb));
    if (!block)
        return ERR_OUT_OF_MEMORY;
    fcb* file = new (block) fcb();
    copyTextBounded(file->fileName, name, FCB_NAME_SIZE);
    file->lockWait = 15;
    file->lockable = 1;
    file->objectFile = objectFile ? 1 : 0;
    if (!fcbList) {
        fcbList = file;
    } else {
        fcb* last = fcbList;
        while (last->next)
            last = last->next;
        last->next = file;
    }
    *result = file;
    return 0;
}

void removeFcb(fcb* file)
{
    if (!file)
        return;
    if (fcbList == file) {
        fcbList = file->next;
    } else {
        for (fcb* before = fcbList; before; before = before->next) {
            if (before->next == file) {
                before->next = file->next;
                break;
            }
        }
    }
    ZV_FREE(file->keyParts);
    ZV_FREE(file->host);
    ZV_FREE(file->printerName);
    ZV_FREE(file->indexWork);
    keyJournalDetach(file);
    readViewDrop(&file->recordView);
    ZV_DELETE(file);
}

int resizeKeyPartTable(fcb* file, int bytes)
{
    int count = minOf(file->keyPartCount, MAX_KEY_PARTS);
    // The end entry always has its own slot, whatever the header left for it.
    int entries = maxOf((bytes + 3) / 4, count + 1);
    auto* table = static_cast<KeyPart*>(ZV_CALLOC(static_cast<size_t>(entries), sizeof(KeyPart)));
    if (!table)
        return ERR_OUT_OF_MEMORY;
    if (file->keyParts)
        memcpy(table, file->keyParts, static_cast<size_t>(minOf(file->keyPartTableSize, entries * 4)));
    table[count].position = KEY_PART_END;
    table[count].length = 0;
    table[count].flags = 0;
    ZV_FREE(file->keyParts);
    file->keyParts = table;
    file->keyPartTableSize = entries * 4;
    return 0;
}

void appendUfcb(ufcb* unit)
{
    ufcb* last = t.tufcb;
    while (last->ufnext)
        last = last->ufnext;
    unit->ufnext = nullptr;
    last->ufnext = unit;
}

void unlinkUfcb(ufcb* unit)
{
    if (!unit || !t.tufcb || unit == t.tufcb)
        return;
    for (ufcb* before = t.tufcb; before->ufnext; before = before->ufnext) {
        if (before->ufnext == unit) {
            before->ufnext = unit->ufnext;
            unit->ufnext = nullptr;
            return;
        }
    }
}

// The output record buffer keyed OUTIN file numbers share: one for the
// whole process, as long as the longest record it served.
static uint8_t* sharedOutputBuffer = nullptr;
static int sharedOutputBytes = 0;

uint8_t* shareOutputBuffer(int bytes)
{
    if (bytes > sharedOutputBytes || !sharedOutputBuffer) {
        auto* grown = static_cast<uint8_t*>(ZV_CALLOC(1, static_cast<size_t>(maxOf(bytes, 1))));
        if (!grown)
            return nullptr;
        for (ufcb* unit = t.tufcb; unit; unit = unit->ufnext)
            if (unit->ufoutbuf && unit->ufoutbuf == sharedOutputBuffer)
                unit->ufoutbuf = grown;
        ZV_FREE(sharedOutputBuffer);
        sharedOutputBuffer = grown;
        sharedOutputBytes = maxOf(bytes, 1);
    }
    return sharedOutputBuffer;
}

// The shared buffer goes with the last file number that uses it.
static void leaveSharedOutputBuffer(ufcb* leaving)
{
    if (!leaving->ufoutbuf || leaving->ufoutbuf != sharedOutputBuffer)
        return;
    leaving->ufoutbuf = nullptr;
    for (const ufcb* unit = t.tufcb; unit; unit = unit->ufnext)
        if (unit != leaving && unit->ufoutbuf == sharedOutputBuffer)
            return;
    ZV_FREE(sharedOutputBuffer);
    sharedOutputBuffer = nullptr;
    sharedOutputBytes = 0;
}

int freeUfcb(ufcb* unit)
{
    if (!unit)
        return 0;
    leaveSharedOutputBuffer(unit);
    ZV_FREE(unit->uflinebuf);
    if (unit->uftype != UFTYPE_WINDOW) {
        ZV_FREE(unit->uflastkey);
        ZV_FREE(unit->ufkw);
    }
    ZV_FREE(const_cast<uint8_t*>(unit->uftranslate));
    ZV_FREE(unit->ufreadahead);
    ZV_FREE(unit->uflocked);
    ZV_FREE(unit->ufsearchkey);
    ZV_DELETE(unit->ufprintJob);
    ZV_DELETE(unit);
    return 0;
}

void discardUfcb(ufcb* unit)
{
    unlinkUfcb(unit);
    freeUfcb(unit);
}

const char* getOpenFileName(int32_t fileNumber)
{
    if (isInternalUnitNumber(fileNumber))
        return nullptr;
    const ufcb* unit = findUfcb(fileNumber);
    if (!unit)
        return nullptr;
    if (!unit->uffcb)
        return "";
    // A printer shows its device and chosen printer, not its spool file.
    return unit->uffcb->printerName ? unit->uffcb->printerName : unit->uffcb->fileName;
}

static char lastErrorName[FILEOS_MAX_PATH];

void setLastErrorFileName(const char* name)
{
    copyTextBounded(lastErrorName, name ? name : "", sizeof lastErrorName);
}

const char* lastErrorFileName()
{
    return lastErrorName;
}

static char lastLockedName[FILEOS_MAX_PATH];

void setLastLockedFileName(const char* name)
{
    copyTextBounded(lastLockedName, name ? name : "", sizeof lastLockedName);
}

const char* lastLockedFileName()
{
    return lastLockedName;
}

RowCol& unitWindowEnd(RowCol& result, const ufcb* unit)
{
    RowCol sum;
    unit->ufwinorg.add(unit->ufwinsize, sum).subtract(RowCol(1, 1), result);
    return result;
}
