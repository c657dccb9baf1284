// help.h - the help-file viewer.
#pragma once

#include <cstdint>

struct ufcb;

// Shows a help topic (a counted text: optional "*", the topic, optionally ","
// and a help file) on a window, skipping pages; the text the user chose goes
// into answer (a counted text of capacity 40 or more). 0 or an error number.
int showHelp(ufcb* window, const uint8_t* topic, int32_t pages, uint8_t* answer);
