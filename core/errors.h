// errors.h - the language's error numbers (the values a program sees in ERR).
#pragma once

enum : int {
    ERR_NONE = 0,
    ERR_STRING_TOO_LONG = 4,
    ERR_STRING_OVERFLOW = 58,
    ERR_MAT_FUNCTION = 121,
    ERR_PRINTER_TYPE_UNDEFINED = 609, // a printer type no PRINTER statement defined
    ERR_FILE_NOT_OPEN = 704,      // a file number that is not open
    ERR_CONVERSION = 726,         // a field that does not convert
    ERR_BAD_SEEK = 731,
    ERR_FIELD_ROW = 854,          // a row outside the window
    ERR_FIELD_COLUMN = 857,       // a column outside the window
    ERR_SYSTEM = 920,             // a system error: bypasses error exits
    ERR_OPEN_QUOTE = 1003,
    ERR_UNBALANCED_PARENTHESES = 1020,
    ERR_NOT_STRING_EXPRESSION = 1030,
    ERR_DIMONLY_NEW_NAME = 1032,
    ERR_STRING_SYNTAX = 1034,
    ERR_NOT_STRING_OPERAND = 1036,
    ERR_SYNTAX = 1040,
    ERR_ARGUMENT_LIST = 1042,
    ERR_EXPRESSION_TOO_COMPLEX = 1050,
    ERR_TOO_MANY_OPERANDS = 1080,
    ERR_NAME_TOO_LONG = 4129,
    ERR_FILE_IN_USE = 4148,
    ERR_FILE_EXISTS = 4150,
    ERR_FILE_NOT_FOUND = 4152,
    ERR_OVERLAPPING_LOCK = 4205,
    ERR_LOCK_CONFLICT = 4206,
    ERR_DISK_FULL = 4239,
    ERR_NO_UNIQUE_NAME = 4261,
    ERR_OS_OTHER = 4320,
    ERR_PRINTER_KEY_END = 6242,   // a parameterised printer key without its ")]"
    ERR_PRINTER_PARAMETERS = 6243, // a parameter list without its ")"
    ERR_PRINTER_VALUE_LONG = 6244, // a printer substitution over 255 bytes
    ERR_OUT_OF_MEMORY = 9000,
    ERR_UNMATCHED_PARENTHESIS = 9997,
    ERR_INTERRUPTED = 9999,
};
