// builtins.cpp - finding a built-in function by its name and checking an
// argument list against its row (the table is builtins.h).
#include "compiler/builtins.h"

#include <cstring>

#include "compiler/expression.h"

const BuiltinFunction* findBuiltinFunction(const char* name, FunctionResult result)
{
    for (const BuiltinFunction& row : BUILTIN_FUNCTIONS)
        if (row.result == result && row.form != FORM_INTERNAL && strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

// Whether one list of the row's arguments (length letters at list) takes
// the kinds.
static bool listFits(const char* list, size_t length, int count, const int* kinds)
{
    if (length == 1 && list[0] == '-')
        return count == 0;
    char last = length ? list[length - 1] : 0;
    size_t letters = last == '+' || last == '*' ? length - 1 : length;
    if (static_cast<size_t>(count) < letters || (static_cast<size_t>(count) > letters && letters == length))
        return false;
    for (int i = 0; i < count; i++) {
        char letter = static_cast<size_t>(i) < letters ? list[i] : last == '+' ? list[letters - 1] : '?';
        if ((letter == 'S' && kinds[i] != ARG_STRING) || (letter == 'N' && kinds[i] != ARG_NUMERIC))
            return false;
    }
    return true;
}

int builtinArgumentsFit(const BuiltinFunction& row, int count, const int* kinds)
{
    for (const char* list = row.arguments; *list;) {
        const char* bar = strchr(list, '|');
        size_t length = bar ? static_cast<size_t>(bar - list) : strlen(list);
        if (listFits(list, length, count, kinds))
            return 0;
        if (!bar)
            break;
        list = bar + 1;
    }
    return -1;
}
