// clipboard.h - text on the system clipboard, as the runtime's bytes.
#pragma once

#include <cstdint>

// Bytes copied (a NUL copied last is not counted); 0 when the clipboard
// cannot be opened, -2 when it holds no text, -1 when the text with its NUL
// exceeds the capacity and cutting is not allowed.
int readClipboardText(char* buffer, int capacity, bool allowCutting);
// Fills a counted buffer, its current length being the capacity; the length
// becomes what was read (never below 0).
void pasteClipboardInto(uint8_t* counted);
// Puts the text on the clipboard so that it stays after the process ends.
bool writeClipboardText(const char* text, int length);
bool writeClipboardCounted(const uint8_t* counted);
