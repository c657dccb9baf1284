// terminalfonts.h - the names of the terminal font and the 3-D field font.
#pragma once

#include <cstdint>

#define FONT_NAME_SIZE 32

extern char terminalFontName[FONT_NAME_SIZE];
extern char threeDFontName[FONT_NAME_SIZE];

// The installed font faces: all of them in GUI mode, else only the
// fixed-pitch ones, as a new block of *count entries of FONT_LIST_ENTRY
// bytes, one NUL-terminated name each (a longer name is cut), which the
// caller frees with ZV_FREE. None while the toolkit is not running.
void enumerateFontNames(int32_t* count, char** list);
