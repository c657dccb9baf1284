// drives.cpp - the drive table.
#include "core/drives.h"

void freeDriveTable() {}
