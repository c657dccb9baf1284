// server.cpp - the server file and the sharing layer.
#include "files/server.h"

#include "core/zvalloc.h"

int serverFileHandle = 0;
char* qkServerPath = nullptr;

void releaseWSID() {}

void freeServerPath()
{
    ZV_FREE(qkServerPath);
    qkServerPath = nullptr;
}

void qkshareReleaseAll() {}
void releaseScreenFile() {}

int openUserFile(const char* openText, const unsigned char* code, int fileNumber)
{
    return 0;
}
