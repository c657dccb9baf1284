// fileio.h - the file-action dispatcher.
#pragma once

// Action codes: the high four bits select the class, the low four the variant.
enum : int {
    FILEIO_WRITE_RAW = 0x87,  // the unit's line buffer (int16 length, bytes) as one record, no line ending
    FILEIO_REFRESH_SIZE = 0xA1, // the unit's data file: its size from the system, its record count from that
    FILEIO_EXISTS = 0xA2,   // argument a name: 1 folder, 2 file that can be opened, 0 neither
};

int fileio(void* block, int action, const void* argument);
// The SORT and INDEX facilities; each sets mainActionCode to MAIN_UTILITY_DONE.
void runSort();
void runIndex();
