// fileio.cpp - the file-action dispatcher and the actions on whole files:
// open, create, close, DROP, FREE, the record count and the existence test.
// The actions on the records of a file number live in recordio.cpp.
#include "files/fileio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/fileformat.h"
#include "files/fileos.h"
#include "files/isam.h"
#include "files/keyjournal.h"
#include "files/printchannel.h"
#include "files/qkos.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/recordio.h"
#include "files/ufcb.h"

// The value tempKeyFile holds while a key file is to be made as a work file.
#define TEMP_KEY_FILE_REQUEST 4

// The mapped last error, or fallback when it maps to nothing.
static int lastError(int fallback)
{
    int error = fileOsGetError();
    return error ? error : fallback;
}

// Closes a block that an OPEN action leaves failed; answers error.
static int failOpen(fcb* file, int handle, int error)
{
    file->handle = static_cast<int16_t>(handle > 0 ? handle : 0);
    keyJournalDetach(file);
    if (handle > 0)
        qkshareClose(handle);
    file->handle = 0;
    ZV_FREE(file->indexWork);
    file->indexWork = nullptr;
    return error;
}

// While OPTION 33 chooses a 32-bit lock space, no file may reach its top.
static bool tooLargeForLockSpace(int64_t size)
{
    return lockSpaceOption != 4 && size > static_cast<int64_t>(lockSpaceTop);
}

// The printer channel of the file number that uses this block as its data file.
static int openPrinterFile(fcb* file)
{
    ufcb* printUFCB = findUfcbByFile(file);
    ZV_ASSERT(printUFCB);
    int handle = 0;
    if (int error = openPrinterChannel(printUFCB, &handle))
        return error;
    file->handle = static_cast<int16_t>(handle);
    return 0;
}

// With PRINTDIR set, a copy of the printed output goes there as the
// program's name without folders and extension, "." and the file number.
static void copyToPrintDirectory(const fcb* file)
{
    if (!printDirectory || !*printDirectory || !file->printerName)
        return;
    const ufcb* last = nullptr;
    for (const ufcb* unit = t.tufcb; unit; unit = unit->ufnext)
        if (unit->uffcb == file)
            last = unit;
    if (!last)
        return;
    char spool[FCB_NAME_SIZE];
    if (qkNameToOsName(file->fileName, spool, sizeof spool) != 0)
        return;
    char program[FCB_NAME_SIZE] = "no_pgm";
    const char* name = qkNameHooks.currentProgramName ? qkNameHooks.currentProgramName() : nullptr;
    if (name && *name) {
        const char* base = name;
        for (const char* c = name; *c; c++)
            if (*c == '/' || *c == '\\' || *c == ':')
                base = c + 1;
        size_t length = strcspn(base, ".");
        if (length > 0 && length < sizeof program) {
            memcpy(program, base, length);
            program[length] = 0;
        }
    }
    char command[3 * FCB_NAME_SIZE];
    // The spool file's name is the system's own: ":" keeps it from translation.
    char source[FCB_NAME_SIZE + 1];
    snprintf(source, sizeof source, ":%s", spool);
    char copyName[FCB_NAME_SIZE + 16], target[FCB_NAME_SIZE];
    snprintf(copyName, sizeof copyName, "%s.%d", program, last->ufnbr);
    if (configuredFolderFile(printDirectory, copyName, target, sizeof target) != 0)
        return;
    snprintf(command, sizeof command, "%s %s -n", source, target);
    // The copy is a courtesy: the printed output itself is unaffected when it fails.
    fileSystemCommand(FSCMD_COPY, command);
}

static int openIndex(fcb* file, int handle)
{
    // A change a dead process left half made is rolled back first, under the
    // marker, so that no live process is in the middle of one.
    if (file->journal) {
        int16_t held = file->handle;
        file->handle = static_cast<int16_t>(handle);
        int error = keyMarkerTake(file) != 0 ? ERR_SHARE_SET_BUSY : 0;
        if (!error) {
            bool rolledBack = false;
            error = keyJournalRecover(file, &rolledBack);
            keyMarkerGive(file);
        }
        file->handle = held;
        if (error)
            return error;
    }
    int error = file->kind == UFTYPE_INTERNAL ? openIsamIndex(file, handle) : openBtreeIndex(file, handle);
    if (error < 0)
        return lastError(ERR_NOT_DATA_FILE);
    return error;
}

static int sumKeyParts(fcb* file)
{
    int total = 0;
    for (int i = 0; i < file->keyPartCount && file->keyParts; i++)
        total += file->keyParts[i].length;
    file->keyPartsLength = total;
    return total;
}

// Reads a part of the stored header under the lock that keeps it whole
// while it is read (the update marker of a key file or a data file, as
// whose says): 0, ERR_SHARE_SET_BUSY or the read's error.
static int readUnderLock(fcb* file, int handle, MarkerOf whose, int (*readPart)(fcb* file, int handle))
{
    if (updateMarkerTake(handle, whose) != 0)
        return ERR_SHARE_SET_BUSY;
    int error = readPart(file, handle);
    updateMarkerGive(handle, whose);
    return error;
}

// An existing internal or key file: its header, key parts and chain word.
static int openStoredHeader(fcb* file, int handle, int action)
{
    bool keyed = action & FILEIO_KEYED;
    MarkerOf whose = keyed ? MarkerOf::KEY_FILE : MarkerOf::DATA_FILE;
    bool use = (action & 7) == 3;
    int requestedLength = file->recordLength;
    int requestedParts = file->keyPartCount;
    int requestedKind = file->kind;
    int requestedVersion = file->version;
    KeyPart requested[MAX_KEY_PARTS] = {};
    if (file->keyParts)
        memcpy(requested, file->keyParts, sizeof(KeyPart) * static_cast<size_t>(minOf(requestedParts, MAX_KEY_PARTS)));

    int error = readUnderLock(file, handle, whose, readFileHeader);
    if (error)
        return error;
    if (use && ((file->kind == requestedKind && file->recordLength != requestedLength) ||
                file->keyPartCount != requestedParts))
        return ERR_FILE_LAYOUT_DIFFERS;
    file->recordAreaEnd = file->headerLength + static_cast<int64_t>(file->recordCount) * (file->recordLength + 1);

    if (file->keyPartCount == 0) {
        if (keyed)
            return ERR_NO_KEY_PARTS;
        if (requestedVersion && requestedVersion != file->version)
            return ERR_VERSION_DIFFERS;
        int64_t size = fileOsLength(handle);
        if (size < 0)
            return lastError(ERR_NOT_DATA_FILE);
        if (tooLargeForLockSpace(size))
            return ERR_FILE_TOO_LARGE;
        if (int count = checkHeaderRecordCount(file, size))
            return count;
        // The header's count is written at CLOSE: after the death of a writer
        // it still counts what the file held at its OPEN, and appending there
        // would overwrite records whose WRITE had returned. The whole records
        // on file count; a record cut short at the end is none.
        int32_t held = recordsInFile(file, size);
        if (held > file->recordCount) {
            file->recordCount = held;
            file->recordAreaEnd = file->headerLength + static_cast<int64_t>(held) * (file->recordLength + 1);
        }
    } else {
        error = readUnderLock(file, handle, whose, readHeaderKeyParts);
        if (error)
            return error;
        if (use)
            for (int i = 0; i < requestedParts; i++)
                if (file->keyParts[i].position != requested[i].position ||
                    file->keyParts[i].length != requested[i].length)
                    return ERR_FILE_LAYOUT_DIFFERS;
    }

    if (file->writeAccess) {
        if (rewriteFixedHeader(file, handle, 0))
            return lastError(ERR_NOT_DATA_FILE);
        if (file->chainDeleted) {
            // The chain word may have moved since the header was first read.
            error = readUnderLock(file, handle, whose, readHeaderKeyParts);
            if (error)
                return error;
        }
    }
    if (file->keyPartCount) {
        sumKeyParts(file);
        if (keyed)
            return openIndex(file, handle);
    } else if (file->kind != UFTYPE_INTERNAL) {
        return ERR_NOT_DATA_FILE;
    }
    return 0;
}

// A new internal or key file: its header, and for a key file its index.
static int createStoredHeader(fcb* file, int handle, int action)
{
    file->recordCount = 0;
    file->filePos = 0;
    file->collate = collateAlternate ? 1 : 0;
    file->headerFlags = static_cast<uint8_t>((file->collate & HEADER_COLLATE_MASK) | (file->keyFlagged ? HEADER_KEY_FLAGS : 0));
    file->headerLength = static_cast<int16_t>(
        headerLengthForNewFile(file->recordLength, file->keyPartCount, file->chainDeleted != 0, file->kind));
    if (int error = resizeKeyPartTable(file, file->headerLength - HEADER_FIXED_BYTES))
        return error;
    file->deletedHead = 0;
    // A journal of the file this one replaces would be rolled back onto it.
    if (action & FILEIO_KEYED)
        keyJournalDiscard(file);
    if (writeFileHeader(file, handle, 1))
        return lastError(ERR_NOT_DATA_FILE);
    file->recordAreaEnd = file->headerLength;
    if (file->kind == FCB_KIND_BTREE && createBtreeIndex(file, handle) != 0)
        return lastError(ERR_NOT_DATA_FILE);
    if ((action & FILEIO_KEYED) || (file->chainDeleted && file->keyPartCount)) {
        sumKeyParts(file);
        if ((action & FILEIO_KEYED) && file->keyPartCount)
            return openIndex(file, handle);
    }
    return 0;
}

// OPEN actions 16 to 19 and 24 to 27; the argument is the share type.
static int openFile(fcb* file, int action, int share)
{
    int variant = action & 7;
    if (variant > 3)
        return ERR_BAD_FILE_ACTION;
    int handle = 0;
    QkName name;
    if (qkNameClassify(file->fileName, &name) != 0)
        return lastError(ERR_NAME_TOO_LONG);
    if (name.kind == QKNAME_PRINTER) {
        if (int error = openPrinterFile(file))
            return error;
        file->filePos = 0;
        return 0;
    }
    bool create = variant == 1 || variant == 2;
    if (variant == 1) {
        int probe = qkshareOpen(name, nullptr, OS_ACCESS_READ, QKS_NOSHR, OFW_EXISTING);
        if (probe >= 0) {
            qkshareClose(probe);
            return ERR_FILE_EXISTS;
        }
        int error = lastError(ERR_FILE_NOT_FOUND);
        if (error != ERR_FILE_NOT_FOUND)
            return error;
    }
    if (variant == 0 || variant == 3) {
        handle = qkshareOpen(name, nullptr, file->writeAccess, share, OFW_EXISTING);
        if (handle < 0) {
            int error = lastError(ERR_FILE_NOT_FOUND);
            if (variant != 3 || error != ERR_FILE_NOT_FOUND)
                return error;
            handle = 0;
            create = true;
        }
    }
    if ((action & FILEIO_KEYED) && handle > 0)
        if (int error = keyJournalAttach(file, handle))
            return failOpen(file, handle, error);
    if (!create) {
        if (file->kind == UFTYPE_COMM) {
            if (fileOsSetupComPort(handle, file->portQueueSize, file->portBaud, static_cast<char>(file->portParity),
                                   file->dataBits, file->portStopBits) < 0)
                return failOpen(file, handle, ERR_PORT_SETUP);
            file->handle = static_cast<int16_t>(handle);
            return 0;
        }
        if (file->kind == UFTYPE_INTERNAL || file->kind == FCB_KIND_BTREE) {
            if (int error = openStoredHeader(file, handle, action))
                return failOpen(file, handle, error);
        } else if (file->kind == UFTYPE_EXTERNAL) {
            // A screen-side file or a debugger channel is read from its start.
            int64_t size = isNonDiskHandle(handle) ? 0 : fileOsLength(handle);
            if (size < 0)
                return failOpen(file, handle, lastError(ERR_NOT_DATA_FILE));
            file->filePos = file->recordAreaEnd = size;
            if (tooLargeForLockSpace(size))
                return failOpen(file, handle, ERR_FILE_TOO_LARGE);
            file->recordCount = file->recordLength > 0 ? static_cast<int32_t>(size / file->recordLength) : 0;
        }
    } else {
        int mode = OFW_REPLACE;
        if (file->tempKeyFile == TEMP_KEY_FILE_REQUEST) {
            mode = OFW_TEMPORARY;
            file->tempKeyFile = 0;
        }
        handle = qkshareOpen(name, nullptr, file->writeAccess ? file->writeAccess : OS_ACCESS_READ_WRITE,
                             share, mode);
        if (handle < 0)
            return lastError(ERR_FILE_NOT_FOUND);
        file->created = 1;
        if (action & FILEIO_KEYED)
            if (int error = keyJournalAttach(file, handle))
                return failOpen(file, handle, error);
        if (file->kind == UFTYPE_INTERNAL || file->kind == FCB_KIND_BTREE)
            if (int error = createStoredHeader(file, handle, action))
                return failOpen(file, handle, error);
    }
    if (qkIsPlainName(name) == 1)
        qkRewind(handle);
    file->handle = static_cast<int16_t>(handle);
    file->filePos = 0;
    return 0;
}

// CLOSE actions 32 and 40 (whose: the file's marker, a key file's for 40);
// a nonzero argument holds the header lock while the header is rewritten.
static int closeFile(fcb* file, int holdLock, MarkerOf whose)
{
    int handle = file->handle;
    int error = 0;
    // A printer's spool file was made without a header: it has none to rewrite,
    // and its channel must still be closed.
    bool stored = (file->kind == UFTYPE_INTERNAL || file->kind == FCB_KIND_BTREE) && !file->printerName;
    // A header that cannot be written (the marker not had, an I/O error)
    // fails the close, but the file is closed all the same: its block goes
    // with the close, and the handle with it.
    bool rewritesHeader = handle > 0 && stored && file->writeAccess && !file->objectFile;
    if (rewritesHeader && holdLock && updateMarkerTake(handle, whose) != 0) {
        error = ERR_RECORD_LOCKED;
    } else if (rewritesHeader) {
        // Under the marker no other writer moves the chain word or the end
        // of the file between the reads below and the header's rewrite.
        if (file->chainDeleted && headerHasChainRoom(file)) {
            uint8_t word[CHAIN_WORD_BYTES];
            if (qkshareReadAt(handle, word, CHAIN_WORD_BYTES, chainWordOffset(file)) == CHAIN_WORD_BYTES)
                file->deletedHead = getLink(word);
        }
        int64_t size = fileOsLength(handle);
        if (size < 0) {
            error = lastError(ERR_NOT_DATA_FILE);
        } else {
            file->recordCount = size > file->headerLength
                                    ? static_cast<int32_t>((size - file->headerLength) / (file->recordLength + 1))
                                    : 0;
            if (writeFileHeader(file, handle, 0))
                error = lastError(ERR_NOT_DATA_FILE);
        }
        if (holdLock)
            updateMarkerGive(handle, whose);
    }
    if (handle > 0 && file->printerName) {
        copyToPrintDirectory(file);
        ufcb* printUFCB = findUfcbByFile(file);
        ZV_ASSERT(printUFCB);
        int closing = closePrinterChannel(printUFCB, file->dropPending);
        error = error ? error : closing;
    } else if (handle > 0) {
        if (file->kind == UFTYPE_COMM && file->dropPending)
            fileOsCheckHandle(handle);
        keyJournalDetach(file);
        readViewDrop(&file->recordView);
        if (qkshareClose(handle) != 0 && !error)
            error = lastError(ERR_BAD_HANDLE);
    }
    file->handle = 0;
    ZV_FREE(file->indexWork);
    file->indexWork = nullptr;
    return error;
}

// Whether DROP or FREE has a disk file to act on: 1 it has, 0 it has none
// (a printer's output is no file of its own: its close discarded it), or
// the error negated.
static int actsOnDisk(const fcb* file)
{
    if (isPrinterName(file->fileName) || file->printerName)
        return 0;
    int plain = qkIsPlainName(file->fileName);
    return plain < 0 ? -lastError(ERR_FILE_NOT_FOUND) : plain;
}

static int dropFile(fcb* file, bool keyFile)
{
    int disk = actsOnDisk(file);
    if (disk <= 0)
        return -disk;
    int rc = file->handle > 0 ? qkshareDropFile(file->handle) : qkshareDropByName(file->fileName);
    if (rc != 0)
        return lastError(ERR_FILE_NOT_FOUND);
    if (keyFile)
        keyJournalDiscard(file);
    file->recordCount = 0;
    file->filePos = 0;
    file->recordAreaEnd = file->headerLength;
    if ((file->kind == UFTYPE_INTERNAL || file->kind == FCB_KIND_BTREE) && file->keyPartCount)
        file->version = 0;
    return 0;
}

static int freeFile(fcb* file, bool keyFile)
{
    int disk = actsOnDisk(file);
    if (disk <= 0)
        return -disk;
    if (file->handle > 0)
        return ERR_FILE_IN_USE;
    if (qkshareDelete(file->fileName) != 0)
        return lastError(ERR_FILE_NOT_FOUND);
    if (keyFile)
        keyJournalDiscard(file);
    file->version = 0;
    file->recordCount = 0;
    return 0;
}

// The file's size as the system has it now, and the records it holds.
static int refreshSize(fcb* file)
{
    if (file->handle < FILEOS_FIRST_HANDLE || isNonDiskHandle(file->handle))
        return 0;
    int64_t size = fileOsLength(file->handle);
    if (size < 0)
        return lastError(ERR_BAD_HANDLE);
    file->fileSize = size;
    file->recordAreaEnd = size;
    // The size is read without moving the file pointer: the next transfer seeks.
    file->filePos = -1;
    bool stored = file->kind == UFTYPE_INTERNAL || file->kind == FCB_KIND_BTREE;
    int64_t bytes = stored ? file->recordLength + 1 : file->recordLength;
    if (bytes > 0 && size >= file->headerLength)
        file->recordCount = static_cast<int32_t>((size - file->headerLength) / bytes);
    return 0;
}

// A name of the language, a client ("@:") name asked of the screen side.
// Devices and dialog names are no files: opening one to look would print or
// ask the user.
static int existenceTest(const char* name)
{
    QkName classified;
    if (qkNameClassify(name, &classified) != 0)
        return 0;
    if (classified.kind != QKNAME_LOCAL && classified.kind != QKNAME_SYSTEM && classified.kind != QKNAME_CLIENT)
        return 0;
    int entryError = fileOsGetError();
    int result = 0;
    if (qkIsDirectory(name) == 1) {
        result = 1;
    } else if (qkshareFileExists(name)) {
        int handle = qkOpen(classified, nullptr, OS_ACCESS_READ, OFW_EXISTING);
        if (handle >= 0) {
            qkClose(handle);
            result = 2;
        }
    }
    fileOsSetError(entryError);
    return result;
}

int fileioOpen(fcb* file, int action, int share)
{
    // A transfer that fails without a system error reads as end of file.
    fileOsSetError(ERR_END_OF_FILE);
    if (!file || (action & 0xF0) != FILEIO_OPEN || (action & 7) > 3)
        return ERR_BAD_FILE_ACTION;
    return openFile(file, action, share);
}

int fileioClose(fcb* file, int action, int headerLock)
{
    fileOsSetError(ERR_END_OF_FILE);
    int variant = action & 0x0F;
    if (!file || (variant != 0 && variant != FILEIO_KEYED))
        return ERR_BAD_FILE_ACTION;
    switch (action & 0xF0) {
    case FILEIO_CLOSE:
        return closeFile(file, headerLock, variant == FILEIO_KEYED ? MarkerOf::KEY_FILE : MarkerOf::DATA_FILE);
    case FILEIO_DROP:
        return dropFile(file, variant == FILEIO_KEYED);
    case FILEIO_FREE:
        return freeFile(file, variant == FILEIO_KEYED);
    default:
        return ERR_BAD_FILE_ACTION;
    }
}

int fileioRefreshSize(fcb* file)
{
    fileOsSetError(ERR_END_OF_FILE);
    if (!file)
        return ERR_BAD_FILE_ACTION;
    return refreshSize(file);
}

int fileioRecord(ufcb* unit, int action, int argument, KeyRead keyRead)
{
    fileOsSetError(ERR_END_OF_FILE);
    if (!unit || action < FILEIO_RESTORE || action > FILEIO_END_LOCKING || action == FILEIO_REFRESH_SIZE ||
        action == FILEIO_EXISTS)
        return ERR_BAD_FILE_ACTION;
    return recordFileAction(unit, action, argument, keyRead);
}

int fileioWriteBytes(ufcb* unit, uint8_t* bytes, int length)
{
    fileOsSetError(ERR_END_OF_FILE);
    return recordWriteBytes(unit, bytes, length);
}

int fileioExists(const char* name)
{
    fileOsSetError(ERR_END_OF_FILE);
    if (!name)
        return ERR_BAD_FILE_ACTION;
    return existenceTest(name);
}

int fileio(void* object, int action, int argument)
{
    switch (action & 0xF0) {
    case FILEIO_OPEN:
        return fileioOpen(static_cast<fcb*>(object), action, argument);
    case FILEIO_CLOSE:
    case FILEIO_DROP:
    case FILEIO_FREE:
        return fileioClose(static_cast<fcb*>(object), action, argument);
    default:
        break;
    }
    switch (action) {
    case FILEIO_REFRESH_SIZE:
        return fileioRefreshSize(static_cast<fcb*>(object));
    case FILEIO_EXISTS:
        return fileioExists(static_cast<const char*>(object));
    default:
        return fileioRecord(static_cast<ufcb*>(object), action, argument);
    }
}
