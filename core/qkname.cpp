// qkname.cpp - the file front end.
#include "core/qkname.h"

#include "files/fileos.h"

// Passes delete, open and close requests straight to the fileOs functions and returns their
// results unchanged.
int qkDelete(const char* name)
{
    return fileOsDelete(name);
}

int qkOpen(const char* name, int access, int createMode)
{
    return fileOsOpen(name, access, createMode);
}

int qkClose(int handle)
{
    return fileOsClose(handle);
}
