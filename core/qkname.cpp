// qkname.cpp - the file front end.
#include "core/qkname.h"

#include "files/fileos.h"

int qkDelete(const char* name)
{
    return fileOsDelete(name);
}
