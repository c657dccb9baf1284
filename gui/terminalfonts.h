// terminalfonts.h - the names of the terminal font and the 3-D field font.
#pragma once

#define FONT_NAME_SIZE 32

extern char terminalFontName[FONT_NAME_SIZE];
extern char threeDFontName[FONT_NAME_SIZE];
