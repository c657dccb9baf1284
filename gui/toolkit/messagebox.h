// messagebox.h - the message box a program shows with MSGBOX.
#pragma once

#include <cstdint>

// The toolkit style of a button set and an icon (texts compared without
// regard to case; none means OK and information): 0, 810 for a button set
// outside "OK", "OKC", "YN", "YNC", 811 for an icon outside "INF", "ERR",
// "EXCL", "QST".
int messageBoxStyle(const char* buttons, const char* icon, long* style);
// Shows the modal box; the answer is 1 OK, 2 Yes, 3 No, 4 Cancel. 0, or
// the error of messageBoxStyle (then nothing is shown).
// Where the box takes the keys typed ahead of it: the next one, -1 when none
// waits; without it, the character window's key queue.
using TypedKeySource = int32_t (*)();
int showMessageBox(const char* text, const char* title, const char* buttons, const char* icon, int32_t* answer,
                   TypedKeySource typedKey = nullptr);
