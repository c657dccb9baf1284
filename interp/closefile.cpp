// closefile.cpp - CLOSE of a file number: pending print output, record
// locks, the window on the screen side, and the physical close of the data
// and key files with DROP, FREE and RELEASE.
#include "interp/closefile.h"

#include <cstring>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "files/fileio.h"
#include "files/physfile.h"
#include "files/qkname.h"
#include "files/ufcb.h"
#include "interp/printers.h"
#include "link/remote.h"
#include "link/screenactions.h"

namespace {

constexpr int CLAUSE_END_BIT = 0x40;
constexpr char RESET_KEY[] = "[RESET+]";

// The block's uses in the file-number list.
int usesOf(const fcb* file)
{
    int uses = 0;
    for (const ufcb* unit = t.tufcb; unit; unit = unit->ufnext)
        uses += (unit->uffcb == file) + (unit->ufkbfcb == file);
    return uses;
}

int sendPendingReset(ufcb* unit)
{
    int length = static_cast<int>(sizeof RESET_KEY) - 1;
    if (unit->ufreclen < length)
        return ERR_OUT_OF_MEMORY;
    memcpy(unit->uflinebuf + 2, RESET_KEY, static_cast<size_t>(length));
    setCountedLength(unit->uflinebuf, static_cast<int16_t>(length));
    unit->ufresetPending = 0;
    return translatePrintLine(unit);
}

} // namespace

void leaveKeyedChain(ufcb* unit)
{
    fcb* data = unit->uffcb;
    if (!data)
        return;
    for (ufcb** link = &data->firstIndexUser; *link; link = &(*link)->ufnextindex) {
        if (*link != unit)
            continue;
        *link = unit->ufnextindex;
        unit->ufnextindex = nullptr;
        // Another writer on the same data and key file takes the place.
        for (ufcb* other = t.tufcb; other; other = other->ufnext) {
            if (other != unit && other->uffcb == data && other->ufkbfcb == unit->ufkbfcb &&
                (other->ufmode & OPEN_OUTPUT) && other->ufaccess == ACCESS_KEYED) {
                other->ufnextindex = *link;
                *link = other;
                break;
            }
        }
        return;
    }
}

int closeUserFile(ufcb* unit, const uint8_t* code)
{
    if (!unit || unit->ufnbr == 0 || unit == t.tufcb)
        return 0;
    fcb* data = unit->uffcb;
    ZV_ASSERT(data);
    int option1 = code ? (*code & 0x3F) : 0;
    int option2 = code && !(*code & CLAUSE_END_BIT) ? (code[1] & 0x3F) : 0;
    bool dropOrFree = option1 == CLOSE_OPTION_DROP || option1 == CLOSE_OPTION_FREE;
    bool window = unit->uftype == UFTYPE_WINDOW;
    bool storedData = data->kind == UFTYPE_INTERNAL || data->kind == FCB_KIND_BTREE;
    // A DROP or FREE that cannot act changes nothing: the program may retry.
    if (dropOrFree && !window) {
        if (unit->ufshare != 0 || usesOf(data) >= 2 || (unit->ufkbfcb && usesOf(unit->ufkbfcb) >= 2))
            return ERR_FILE_IN_USE;
    }

    int first = 0;
    auto keep = [&first](int error) {
        if (error && !first)
            first = error;
    };
    bool textUnit = unit->uftype == UFTYPE_DISPLAY || window;
    if (textUnit && (unit->ufmode & OPEN_OUTPUT) && unit->uflinebuf && countedLength(unit->uflinebuf) > 1) {
        // A display file's pending line belongs in its file, ended as a line.
        if (window) {
            keep(flushPrintLine(unit, 0));
        } else {
            int error = 0;
            writePrintLine(unit, -1, &error);
            keep(error);
        }
    }
    if (unit->uftype == UFTYPE_DISPLAY && (unit->ufmode & OPEN_OUTPUT) && unit->ufresetPending && unit->uflinebuf)
        keep(sendPendingReset(unit));
    if (!textUnit) {
        releaseRecordLocks(unit);
        unit->uflockedcount = 0;
    }
    data->dropPending = dropOrFree ? 1 : 0;
    leaveKeyedChain(unit);

    if (window) {
        closeChildWindows(unit);
        // A DROP or FREE drops what the window covered unshown; a CLOSE
        // gives it back.
        remoteScreenWindowClose(unit, !dropOrFree);
    } else if (data != t.tufcb->uffcb && data != unit->ufkbfcb) {
        if (unit->uflockrequested && !unit->uflocking)
            keep(fileioRecord(unit, FILEIO_END_LOCKING));
        keep(closePhysicalFile(FILEIO_CLOSE, data, option1, option2, 0));
    }
    if (fcb* key = unit->ufkbfcb) {
        // File number 202 has its key file as its data file too: one use.
        if (key == data)
            unit->uffcb = nullptr;
        int keyOption = option1;
        // A temporary key file is emptied with its data file; one open alone
        // (file number 202) keeps what was built into it.
        if (storedData && key->tempKeyFile && key != data)
            keyOption = CLOSE_OPTION_FREE;
        // The key file's lock space is not addressed by record numbers: its
        // close never unlocks a record's range there.
        keep(closePhysicalFile(FILEIO_CLOSE_KEYFILE, key, keyOption, option2, 0));
    }
    unlinkUfcb(unit);
    freeUfcb(unit);
    return first;
}

void closeRunFiles()
{
    if (!t.tufcb)
        return;
    // Closing a window closes its children too, so the walk starts over.
    for (;;) {
        ufcb* unit = t.tufcb->ufnext;
        while (unit && unit->ufnbr == 0)
            unit = unit->ufnext;
        if (!unit)
            return;
        closeUserFile(unit, nullptr);
    }
}

void closeChildWindows(ufcb* unit)
{
    if (!unit)
        return;
    bool found = true;
    while (found) {
        found = false;
        for (ufcb* child = t.tufcb; child; child = child->ufnext) {
            if (child->ufparent == unit && child != t.tufcb) {
                closeUserFile(child, nullptr);
                found = true;
                break;
            }
        }
    }
}

void releaseScreenFile()
{
    ufcb* unit = findUfcb(0);
    if (!unit)
        return;
    closeChildWindows(unit);
    if (qkNameHooks.releaseScreenUnit)
        qkNameHooks.releaseScreenUnit(unit);
    if (unit != t.tufcb) {
        unlinkUfcb(unit);
        freeUfcb(unit);
    }
}
