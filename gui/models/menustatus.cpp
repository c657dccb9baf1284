// menustatus.cpp - the status letters of menu items and tool-bar buttons:
// read from their text, read back, and the key a choice sends.
#include "gui/models/menustatus.h"

#include <cstring>

#include "core/basic.h"
#include "link/keycodes.h"
#include "screen/keyspec.h"

// Turns status letters into an item's flags and key, and back again. parseStatus splits the text
// at the first K: letters before it set flags, and the rest goes to parseKeySpec, where a key that
// parses also switches sendsKey on. sentKey and statusText read these fields, so they reflect the
// parses made so far.
void MenuStatusBase::parseStatus(const char* text, int32_t length)
{
    // A negative length would turn into a huge size_t, so it is raised to 0 first.
    const char* k = static_cast<const char*>(memchr(text, 'K', static_cast<size_t>(maxOf(length, 0))));
    const int32_t letters = k ? static_cast<int32_t>(k - text) : length;
    for (int32_t i = 0; i < letters; i++) {
        switch (text[i]) {
        case 'G': radioGroup = 1; checkable = 1; break;
        case 'C': checkable = 1; break;
        case 'P': protectedItem = 1; break;
        case 'R': retain = 1; break;
        case 'E': sendsKey = 1; break;
        case 'X': checked = 1; break;
        default: break;
        }
    }
    if (!k)
        return;
    int32_t code = 0;
    int used = 0;
    // For "CK" and three more characters, length is 5 and letters 1, which leaves 3.
    const int32_t rest = length - letters - 1;
    if (parseKeySpec(k + 1, minOf(rest, KEY_SPEC_MAX), &code, &used) == 0) {
        keyCode = code;
        sendsKey = 1;
    }
}

int32_t MenuStatusBase::sentKey() const
{
    if (!sendsKey)
        return 0;
    return keyCode ? keyCode : KEY_EVENT;
}

std::string MenuStatusBase::statusText(bool checkedNow) const
{
    std::string text;
    if (checkable && checkedNow)
        text += 'X';
    if (checkable)
        text += radioGroup ? 'G' : 'C';
    if (protectedItem)
        text += 'P';
    if (sendsKey)
        text += 'E';
    if (retain)
        text += 'R';
    if (keyCode != 0) {
        char key[KEY_SPEC_MAX] = "";
        formatKeySpec(key, sizeof key, keyCode);
        text += 'K';
        text += key;
    }
    return text;
}
