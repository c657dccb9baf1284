// keyspec.cpp - the key part of field and button specifications.
#include "screen/keyspec.h"

#include <cstdio>
#include <initializer_list>

#include "core/errors.h"
#include "core/scanning.h"

// Function key 10000 has the number 0 in a key part.
#define FKEY_ZERO_NUMBER 10000
// The largest code fkeyOfKeyCode names by its number: function key 9999
// with any low byte.
#define LARGEST_NUMBERED_FKEY_CODE 2559999

int32_t normalizeKeyCode(int32_t code)
{
    return code == -1 ? 0 : code;
}

bool isValidFunctionKeyNumber(int32_t number)
{
    return (number >= 0 && number <= 512) || (number >= 1000 && number <= 10000);
}

bool fkeyOfKeyCode(int32_t code, int32_t* number)
{
    if (code == 0 || (code & 0xFF) != 0)
        return false;
    *number = code > LARGEST_NUMBERED_FKEY_CODE ? 0 : code >> 8;
    return true;
}

// The value of count upper-case hexadecimal digits at text, or -1.
static int32_t readHexDigits(const char* text, int count)
{
    int32_t value = 0;
    for (int i = 0; i < count; i++) {
        int digit = text[i] >= 'a' && text[i] <= 'f' ? -1 : hexDigitValue(text[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

int parseKeySpec(const char* text, int length, int32_t* code, int* used)
{
    int n = length < KEY_SPEC_MAX ? length : KEY_SPEC_MAX;
    int i = 0;
    if (i < n && asciiUpper(text[i]) == 'F')
        i++;
    if (i < n && asciiUpper(text[i]) == 'X') {
        for (int digits : {4, 2}) {
            if (n - (i + 1) < digits)
                continue;
            int32_t value = readHexDigits(text + i + 1, digits);
            if (value >= 0) {
                *code = value;
                *used = i + 1 + digits;
                return 0;
            }
        }
        return ERR_KEY_SPEC;
    }
    if (n - i >= 2 && text[i] == '-' && text[i + 1] == '1') {
        *code = -1;
        *used = i + 2;
        return 0;
    }
    int start = i;
    int32_t number = 0;
    // At most nine digits are looked at, so the number stays within 32 bits.
    while (i < n && text[i] >= '0' && text[i] <= '9')
        number = number * 10 + (text[i++] - '0');
    if (i == start || !isValidFunctionKeyNumber(number))
        return ERR_KEY_SPEC;
    *code = (number == 0 ? FKEY_ZERO_NUMBER : number) << 8;
    *used = i;
    return 0;
}

char* formatKeySpec(char* buffer, int size, int32_t code)
{
    if (size <= 0)
        return buffer;
    char text[16];
    int32_t number;
    if (fkeyOfKeyCode(code, &number))
        snprintf(text, sizeof text, "F%d", static_cast<int>(number));
    else if (code & 0xFF00)
        snprintf(text, sizeof text, "X%04X", static_cast<unsigned>(code & 0xFFFF));
    else
        snprintf(text, sizeof text, "X%02X", static_cast<unsigned>(code & 0xFF));
    int n = 0;
    while (text[n] && n < size - 1) {
        buffer[n] = text[n];
        n++;
    }
    buffer[n] = 0;
    return buffer + n;
}
