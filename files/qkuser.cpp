// qkuser.cpp - user paths and file-name expansion.
#include "files/qkuser.h"

#include <cstring>

#include "core/errors.h"
#include "core/utils.h"
#include "files/fileos.h"

void freeUserPaths() {}

static bool hasPrefix(const char* name, const char* prefix)
{
    size_t n = strlen(prefix);
    return strlen(name) >= n && compareBytesNoCase(name, prefix, n) == 0;
}

bool isPrinterName(const char* name)
{
    return hasPrefix(name, "PRN:") || hasPrefix(name, "WIN:") || hasPrefix(name, "PREVIEW:") || hasPrefix(name, "DIRECT:");
}

bool isDebugName(const char* name)
{
    return hasPrefix(name, "DEBUG:");
}

bool isRemotePath(const char* name)
{
    return name[0] == '@' && name[1] == ':';
}

int expandFileName(const char* name, char* output, char* work, int size)
{
    size_t n = strlen(name);
    if (n >= static_cast<size_t>(size)) {
        setRuntimeError(ERR_NAME_TOO_LONG);
        return -1;
    }
    memcpy(work, name, n + 1);
    while (n > 0 && static_cast<unsigned char>(work[n - 1]) <= ' ')
        work[--n] = 0;
    memcpy(output, work, n + 1);
    return 0;
}
