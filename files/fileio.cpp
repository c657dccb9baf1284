// fileio.cpp - the file-action dispatcher.
#include "files/fileio.h"

#include <sys/stat.h>

#include "core/qkexit.h"
#include "files/fileos.h"

static int existenceTest(const char* name)
{
    struct stat st;
    if (stat(name, &st) != 0)
        return 0;
    if (S_ISDIR(st.st_mode))
        return 1;
    int handle = fileOsOpen(name, 0, FILEOS_EXISTING);
    if (handle < 0)
        return 0;
    fileOsClose(handle);
    return 2;
}

int fileio(void* block, int action, const void* argument)
{
    switch (action) {
    case FILEIO_EXISTS:
        return existenceTest(static_cast<const char*>(argument));
    default:
        return 0;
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
