// keys.cpp - the characters of virtual keys on a US keyboard layout, as
// translateMessage and the framework's key translation ask for them.
#include <cctype>

#include "regclean/platform/window.h"

namespace {

// Turns a virtual key and the keyboard's state into one ASCII character. Both entry points draw on
// plainCharacter, which tries letters, digits, the keypad and a few control keys before the
// punctuation table; toAscii then replaces its answer while Control is held without Alt. Nothing
// is kept between calls, and 0 means that the key makes no character.
struct KeyCharacters {
    unsigned key;
    char plain, shifted;
};

const KeyCharacters punctuation[] = {
    {VK_OEM_1, ';', ':'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'}, {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'}, {VK_OEM_7, '\'', '"'}, {VK_SPACE, ' ', ' '},
    {VK_MULTIPLY, '*', '*'}, {VK_ADD, '+', '+'}, {VK_SUBTRACT, '-', '-'}, {VK_DIVIDE, '/', '/'},
};
// Indexed by the digit, so '2' gives shiftedDigits[2], the '@'.
const char shiftedDigits[] = ")!@#$%^&*(";

// The character without Control; 0 when the key makes none.
char plainCharacter(unsigned key, bool shift, bool capsLock, bool numLock)
{
    // Shift and Caps Lock cancel each other: with both on, the letter is lower-case.
    if (key >= 'A' && key <= 'Z')
        return static_cast<char>((shift != capsLock) ? key : std::tolower(static_cast<int>(key)));
    if (key >= '0' && key <= '9')
        return shift ? shiftedDigits[key - '0'] : static_cast<char>(key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return numLock ? static_cast<char>('0' + key - VK_NUMPAD0) : 0;
    if (key == VK_DECIMAL)
        return numLock ? '.' : 0;
    switch (key) {
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 27;
    }
    for (const KeyCharacters& k : punctuation)
        if (k.key == key)
            return shift ? k.shifted : k.plain;
    return 0;
}

}   // namespace

int toAscii(unsigned virtualKey, unsigned scanCode, const uint8_t state[256], char* out)
{
    (void)scanCode;
    // In a state byte the high bit says the key is down and the low bit that it is toggled on.
    bool shift = state[VK_SHIFT] & 0x80;
    bool control = state[VK_CONTROL] & 0x80;
    bool alt = state[VK_MENU] & 0x80;
    char c = plainCharacter(virtualKey & 0xFF, shift, state[VK_CAPITAL] & 1, state[VK_NUMLOCK] & 1);
    // Control+C gives 'C' - 'A' + 1 = 3. With Alt also down this step is skipped and the plain
    // character stands.
    if (control && !alt) {
        // Control letters and the three brackets make the control codes.
        if (virtualKey >= 'A' && virtualKey <= 'Z')
            c = static_cast<char>(virtualKey - 'A' + 1);
        else if (virtualKey == VK_OEM_4 || virtualKey == VK_OEM_5 || virtualKey == VK_OEM_6)
            c = static_cast<char>(virtualKey == VK_OEM_4 ? 27 : virtualKey == VK_OEM_5 ? 28 : 29);
        else if (virtualKey == VK_RETURN)
            c = '\n';
        else if (virtualKey != VK_BACK && virtualKey != VK_ESCAPE && virtualKey != VK_SPACE)
            c = 0;
    }
    if (!c)
        return 0;
    if (out)
        *out = c;
    return 1;
}

unsigned mapVirtualKey(unsigned code, unsigned kind)
{
    if (kind != 2)
        return 0;
    if (code >= 'A' && code <= 'Z')
        return code;
    // Num Lock counts as on here, so that keypad keys map to their digits.
    return static_cast<uint8_t>(plainCharacter(code & 0xFF, false, false, true));
}
