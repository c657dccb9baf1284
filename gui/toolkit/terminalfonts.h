// terminalfonts.h - the names of the terminal font and the 3-D field font.
#pragma once

#include <cstdint>

#define FONT_NAME_SIZE 32

extern char terminalFontName[FONT_NAME_SIZE];
extern char threeDFontName[FONT_NAME_SIZE];

// The installed face names (in GUI mode all, otherwise the fixed-pitch ones)
// as a new block of entries of FONT_NAME_SIZE bytes, one NUL-terminated name
// each, in list, which the caller frees with ZV_FREE; their number in count.
// A name too long for an entry names no face it could be asked for, so it is
// left out. Without memory, or while the toolkit is not running, the list is
// none and the count 0.
void enumerateFontNames(int32_t* count, char** list);
