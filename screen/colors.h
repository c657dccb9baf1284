// colors.h - named attribute and colour lists, the colour palette.
#pragma once

void clearAttributeLists();
void clearColorLists();
