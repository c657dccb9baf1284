// errors.h - the language's error numbers (the values a program sees in ERR).
#pragma once

enum : int {
    ERR_NONE = 0,
    ERR_STRING_TOO_LONG = 4,
    ERR_STRING_OVERFLOW = 58,
    ERR_CONVERSION = 2,              // no number in VAL's text, STR$ or CNVRT$ overflow
    ERR_NOT_ARRAY = 105,
    ERR_RESULT_TOO_LONG = 108,       // a string result of 32768 characters or more
    ERR_NO_ARGUMENTS = 301,
    ERR_NO_EVALUATION = 302,         // a function code that is not evaluated
    ERR_WRONG_ARGUMENT_KIND = 304,
    ERR_LOG_DOMAIN = 402,
    ERR_SQR_DOMAIN = 403,
    ERR_BAD_CHARACTER_ARGUMENT = 410, // pad or PIC$ text not one character, UNHEX$ text not hex
    ERR_DATE_MASK = 411,
    ERR_FORM_TEXT = 801,
    ERR_RESERVED_ENV_NAME = 902,
    ERR_SETENV_ONE_ARGUMENT = 903,
    ERR_BAD_ENV_NAME = 904,
    ERR_MAT_FUNCTION = 121,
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
    ERR_OUT_OF_MEMORY = 9000,
    ERR_UNMATCHED_PARENTHESIS = 9997,
    ERR_INTERRUPTED = 9999,
};
