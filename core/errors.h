// errors.h - the language's error numbers (the values a program sees in ERR).
#pragma once

enum : int {
    ERR_NONE = 0,
    ERR_BAD_SEEK = 731,
    ERR_FIELD_ROW = 854,          // a row outside the window
    ERR_FIELD_COLUMN = 857,       // a column outside the window
    ERR_SYSTEM = 920,             // a system error: bypasses error exits
    ERR_FILE_EXISTS = 4150,
    ERR_FILE_IN_USE = 4148,
    ERR_FILE_NOT_FOUND = 4152,
    ERR_OVERLAPPING_LOCK = 4205,
    ERR_LOCK_CONFLICT = 4206,
    ERR_DISK_FULL = 4239,
    ERR_OS_OTHER = 4320,
    ERR_OUT_OF_MEMORY = 9000,
    ERR_INTERRUPTED = 9999,
};
