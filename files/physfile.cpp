// physfile.cpp - the physical open and close of the blocks behind file
// numbers (one block per operating-system file, counted by its uses) and the
// translate-table loader.
//
// Translate table file:
//   offset  size  field
//   0       256   byte i is what input byte i becomes when read
//   256     256   optional: byte i is what byte i becomes when written
#include "files/physfile.h"

#include <cstring>

#include "core/basic.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/isam.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"

// The uses of a block: once for every file number that has it as data file
// and once for every one that has it as key file.
static int countUses(const fcb* file)
{
    int uses = 0;
    for (const ufcb* unit = t.tufcb; unit; unit = unit->ufnext) {
        if (unit->uffcb == file)
            uses++;
        if (unit->ufkbfcb == file)
            uses++;
    }
    return uses;
}

static bool isDropOrFree(int option) { return option == CLOSE_OPTION_DROP || option == CLOSE_OPTION_FREE; }

int closePhysicalFile(int action, fcb* file, int option1, int option2, int closeValue)
{
    ZV_ASSERT(action == 0x28 || action == 0x20);
    if (!file)
        return 0;
    int uses = countUses(file);
    if (isDropOrFree(option1) && uses >= 2)
        return ERR_FILE_IN_USE;
    bool release = option1 == CLOSE_OPTION_RELEASE || option2 == CLOSE_OPTION_RELEASE;
    int result = 0;
    if (uses <= 1) {
        bool console = t.tufcb && file == t.tufcb->uffcb;
        if (!console && file->handle > 0)
            result = fileioClose(file, action, closeValue);
        if (!console && file->kind != UFTYPE_COMM && result == 0) {
            if (option1 == CLOSE_OPTION_DROP)
                result = fileioClose(file, action == FILEIO_CLOSE ? FILEIO_DROP : FILEIO_DROP_KEYFILE);
            else if (option1 == CLOSE_OPTION_FREE)
                result = fileioClose(file, action == FILEIO_CLOSE ? FILEIO_FREE : FILEIO_FREE_KEYFILE);
        }
        if (release)
            qkshareRelease(file->fileName);
        if (!console)
            removeFcb(file);
        return result;
    }
    if (release)
        qkshareRelease(file->fileName);
    if (closeValue != 0 && file->handle > 0)
        qkshareUnlockRange(file->handle, static_cast<uint32_t>(closeValue), 512);
    file->useCount = uses - 1;
    return result;
}

// The first use of a block: its parameters, then the file through fileio.
static int openFirstUse(fcb* file, int kind, int mode, int recordLength, int createMode, int share, int reserve,
                        const int32_t* positions, const int32_t* lengths, const int32_t* flags, int dataFile)
{
    file->kind = static_cast<uint8_t>(kind);
    bool recordKind = kind == UFTYPE_EXTERNAL || kind == UFTYPE_INTERNAL || kind == UFTYPE_DISPLAY ||
                      kind == FCB_KIND_BTREE;
    file->recordLength = static_cast<int16_t>(recordKind ? recordLength : 1);
    file->writeAccess = (mode & OPEN_OUTPUT) ? 2 : 0;
    file->swapped = 0;
    if (reserve)
        if (int error = qkshareReserve(file->fileName))
            return error;
    bool keyParts = positions && positions[0] > 0;
    if (keyParts) {
        file->keyPartCount = 0;
        if (resizeKeyPartTable(file, HEADER_MAX_LENGTH)) {
            if (reserve)
                qkshareRelease(file->fileName);
            return ERR_OUT_OF_MEMORY;
        }
        int count = 0;
        for (; count < MAX_KEY_PARTS && positions[count] > 0; count++) {
            file->keyParts[count].position = static_cast<int16_t>(positions[count]);
            file->keyParts[count].length = static_cast<uint8_t>(lengths ? lengths[count] : 0);
            file->keyParts[count].flags = static_cast<uint8_t>(flags ? flags[count] : 0);
            if (file->keyParts[count].flags)
                file->keyFlagged = HEADER_KEY_FLAGS;
        }
        file->keyPartCount = static_cast<uint8_t>(count);
        file->keyParts[count] = KeyPart{KEY_PART_END, 0, 0};
    }
    // An existing key file opens with its index even when the OPEN names no
    // key parts: they come from its header, and a version-2 tree is only
    // read through an index opened here.
    int action = ((keyParts || createMode == 0) && !dataFile ? FILEIO_OPEN_KEYFILE : FILEIO_OPEN) + createMode;
    file->headerLength = static_cast<int16_t>(mode == OPEN_INPUT ? 1 : 0);
    int error = fileioOpen(file, action, share);
    if (error && reserve)
        qkshareRelease(file->fileName);
    return error;
}

// A block that another file number already has open: the request must fit it.
static int checkLaterUse(fcb* file, int mode, int recordLength, int createMode, int share, int reserve,
                         const int32_t* positions, const int32_t* lengths)
{
    if (createMode == 1)
        return ERR_FILE_EXISTS;
    if (createMode == 2)
        return ERR_FILE_IN_USE;
    if ((mode & OPEN_OUTPUT) && !file->writeAccess)
        return ERR_OPEN_INPUT_ONLY;
    if (createMode == 3 && (file->kind == UFTYPE_INTERNAL || file->kind == FCB_KIND_BTREE)) {
        if (recordLength != file->recordLength)
            return ERR_FILE_LAYOUT_DIFFERS;
        for (int i = 0; positions && i < MAX_KEY_PARTS && positions[i] > 0; i++)
            if (i >= file->keyPartCount || !file->keyParts || file->keyParts[i].position != positions[i] ||
                file->keyParts[i].length != (lengths ? lengths[i] : 0))
                return ERR_FILE_LAYOUT_DIFFERS;
    }
    if (reserve)
        return ERR_FILE_IN_USE;
    // The share of this file number meets the opens of other workstations as
    // the first open's did: a share they refuse is refused here too.
    if (file->handle > 0)
        if (int error = qkshareCheckFurtherOpen(file->handle, share & 0x0F))
            return error;
    if (file->keyPartCount && !file->indexWork) {
        int total = 0;
        for (int i = 0; i < file->keyPartCount && file->keyParts; i++)
            total += file->keyParts[i].length;
        file->keyPartsLength = total;
        if (file->kind == UFTYPE_INTERNAL) {
            int error = openIsamIndex(file, file->handle);
            if (error < 0) {
                error = fileOsGetError();
                return error ? error : ERR_NOT_DATA_FILE;
            }
            return error;
        }
    }
    return 0;
}

int openPhysicalFile(fcb* file, int kind, int mode, int recordLength, int createMode, int share, int reserve,
                     const int32_t* keyPositions, const int32_t* keyLengths, const int32_t* keyFlags, int dataFile,
                     int modeByte)
{
    (void)modeByte;
    int error = file->handle == 0 ? openFirstUse(file, kind, mode, recordLength, createMode, share, reserve,
                                                 keyPositions, keyLengths, keyFlags, dataFile)
                                  : checkLaterUse(file, mode, recordLength, createMode, share, reserve,
                                                  keyPositions, keyLengths);
    if (error)
        return error;
    file->useCount++;
    return 0;
}

int loadTranslateTable(const char* name, uint8_t** table, int* length, int mode)
{
    *table = nullptr;
    char expanded[FCB_NAME_SIZE];
    char work[FCB_NAME_SIZE];
    if (expandFileName(name, expanded, work, FCB_NAME_SIZE) < 0) {
        int error = fileOsGetError();
        return error ? error : ERR_TRANSLATE_OPEN;
    }
    int handle = qkshareOpen(expanded, nullptr, OS_ACCESS_READ, QKS_SHR_INPUT, OFW_EXISTING);
    if (handle < 0)
        return ERR_TRANSLATE_OPEN;
    int size = mode == OPEN_INPUT ? TRANSLATE_TABLE_BYTES : 2 * TRANSLATE_TABLE_BYTES;
    // One byte beyond the table tells an input table of 256 bytes from a longer file.
    auto* bytes = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(size) + 1));
    if (!bytes) {
        qkshareClose(handle);
        return ERR_OUT_OF_MEMORY;
    }
    int64_t count = qkshareReadAt(handle, bytes, size + 1, 0);
    qkshareClose(handle);
    if (mode != OPEN_INPUT && count > size)
        count = size;
    if (count != TRANSLATE_TABLE_BYTES && count != 2 * TRANSLATE_TABLE_BYTES) {
        if (mode == OPEN_INPUT || count < TRANSLATE_TABLE_BYTES + 1) {
            ZV_FREE(bytes);
            return ERR_TRANSLATE_SIZE;
        }
        count = TRANSLATE_TABLE_BYTES;
    }
    if (mode != OPEN_INPUT && count == TRANSLATE_TABLE_BYTES)
        makeOutputTranslateTable(bytes, bytes + TRANSLATE_TABLE_BYTES);
    *table = bytes;
    *length = size;
    return 0;
}
