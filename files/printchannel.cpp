// printchannel.cpp - the printer channel's spool file.
#include "files/printchannel.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/basic.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/ufcb.h"

bool spoolFileName(const ufcb* unit, char* buffer, int size)
{
    const char* folder = getenv("TMPDIR");
    int length = snprintf(buffer, static_cast<size_t>(size), "%s/zvprint-%d-%d.prn",
                          folder && *folder ? folder : "/tmp", static_cast<int>(getpid()), unit ? unit->ufnbr : 0);
    return length > 0 && length < size;
}

static int lastError(int fallback)
{
    int error = fileOsGetError();
    return error ? error : fallback;
}

int openPrinterChannel(ufcb* unit, int* handle)
{
    ZV_ASSERT(unit && unit->uffcb);
    fcb* file = unit->uffcb;
    char path[FCB_NAME_SIZE];
    if (!spoolFileName(unit, path, sizeof path))
        return ERR_NAME_TOO_LONG;
    if (!file->printerName) {
        file->printerName = ZV_STRDUP(file->fileName);
        if (!file->printerName)
            return ERR_OUT_OF_MEMORY;
    }
    int opened = fileOsOpen(path, OS_ACCESS_WRITE, OFW_REPLACE);
    if (opened < 0)
        return lastError(ERR_FILE_NOT_FOUND);
    *handle = opened;
    return 0;
}

int closePrinterChannel(ufcb* unit, int discard)
{
    ZV_ASSERT(unit && unit->uffcb);
    fcb* file = unit->uffcb;
    int error = 0;
    int64_t length = 0;
    if (file->handle > 0) {
        length = fileOsLength(file->handle);
        if (length < 0)
            error = lastError(ERR_BAD_HANDLE);
        if (fileOsClose(file->handle) != 0 && !error)
            error = lastError(ERR_BAD_HANDLE);
    }
    file->handle = 0;
    if (discard || length == 0) {
        char path[FCB_NAME_SIZE];
        if (spoolFileName(unit, path, sizeof path) && fileOsDelete(path) != 0 && !error)
            error = lastError(ERR_FILE_NOT_FOUND);
    }
    return error;
}
