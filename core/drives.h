// drives.h - the drive table: the language's drive letters mapped to folders.
#pragma once

void freeDriveTable();
