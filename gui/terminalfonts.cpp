// terminalfonts.cpp - font names kept for the process.
#include "gui/terminalfonts.h"

char terminalFontName[FONT_NAME_SIZE] = "SystemPC";
char threeDFontName[FONT_NAME_SIZE] = "";
