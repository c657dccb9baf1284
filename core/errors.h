// errors.h - the language's error numbers (the values a program sees in ERR).
#pragma once

enum : int {
    ERR_NONE = 0,
    ERR_STRING_TOO_LONG = 4,
    ERR_STRING_OVERFLOW = 58,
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
    ERR_EVENT_KEY = 1,            // an ON-condition key or event interrupted the run
    ERR_NUMERIC_OVERFLOW = 6,     // multiply beyond 1e150, divide by almost 0
    ERR_SUBSCRIPT_RANGE = 122,
    ERR_SUBSCRIPT_COUNT = 123,
    ERR_RETURN_WITHOUT_GOSUB = 201,
    ERR_BAD_FNKEY = 205,
    ERR_NO_ERROR_POSITION = 211,  // CONTINUE or RETRY without an error
    ERR_NO_SUCH_LINE = 213,
    ERR_NEXT_WITHOUT_FOR = 220,
    ERR_BAD_EXIT_LINE = 230,
    ERR_NO_DATA = 307,
    ERR_NO_SUCH_CLAUSE = 432,
    ERR_WORK_STACK_FULL = 9001,
    ERR_RPN_STACK_FULL = 9002,
    ERR_FLOW_STACK_FULL = 9003,
    ERR_FOR_STACK_FULL = 9004,
    ERR_BAD_OPERATOR = 9301,      // system error: malformed object code
    ERR_BAD_OPERAND_CODE = 9302,  // system error
    ERR_BAD_ON_CONDITION = 9307,  // system error
    ERR_EXECUTE_TOO_LONG = 9500,
    ERR_LIBRARY_STILL_CURRENT = 9997,
    ERR_INTERRUPTED = 9999,
};
