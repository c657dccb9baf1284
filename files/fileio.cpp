// fileio.cpp - the file-action dispatcher and the actions on whole files.
#include "files/fileio.h"

#include <sys/stat.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/process.h"
#include "files/fileos.h"
#include "files/recordio.h"
#include "files/ufcb.h"

int fileioKeyOnly = 0;
uint8_t workString[WORK_STRING_BYTES];

static int existenceTest(const char* name)
{
    struct stat st;
    if (stat(name, &st) != 0)
        return 0;
    if (S_ISDIR(st.st_mode))
        return 1;
    int handle = fileOsOpen(name, OS_ACCESS_READ, OFW_EXISTING);
    if (handle < 0)
        return 0;
    fileOsClose(handle);
    return 2;
}

// The file's size as the system has it now, and the records it holds.
static int refreshSize(fcb* file)
{
    if (!file || file->handle < FILEOS_FIRST_HANDLE)
        return 0;
    int64_t size = fileOsLength(file->handle);
    if (size < 0)
        return fileOsGetError();
    file->fileSize = size;
    if (file->recordLength > 0 && size >= file->headerLength)
        file->recordCount = static_cast<int32_t>((size - file->headerLength) / file->recordLength);
    return 0;
}

int fileio(void* object, int action, int argument)
{
    switch (action) {
    case FILEIO_REFRESH_SIZE:
        return refreshSize(static_cast<fcb*>(object));
    case FILEIO_EXISTS:
        return existenceTest(static_cast<const char*>(object));
    default:
        if (action >= FILEIO_RESTORE && action <= FILEIO_END_LOCKING)
            return recordFileAction(static_cast<ufcb*>(object), action, argument);
        return ERR_BAD_FILE_ACTION;
    }
}

void runSort()
{
    mainActionCode = MAIN_UTILITY_DONE;
}

void runIndex()
{
    mainActionCode = MAIN_UTILITY_DONE;
}
