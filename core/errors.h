// errors.h - the language's error numbers (the values a program sees in ERR).
#pragma once

enum : int {
    ERR_NONE = 0,
    ERR_BAD_SEEK = 731,
    ERR_FILE_EXISTS = 4150,
    ERR_FILE_IN_USE = 4148,
    ERR_FILE_NOT_FOUND = 4152,
    ERR_BUFFER_TOO_SMALL = 4129,
    ERR_OVERLAPPING_LOCK = 4205,
    ERR_LOCK_CONFLICT = 4206,
    ERR_DISK_FULL = 4239,
    ERR_OS_OTHER = 4320,
    ERR_OUT_OF_MEMORY = 9000,
    ERR_INTERRUPTED = 9999,
};
