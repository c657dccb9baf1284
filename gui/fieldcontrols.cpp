// fieldcontrols.cpp - the list of field controls; empty until native
// controls are created for fields.
#include "gui/fieldcontrols.h"

void deleteAllFieldControls() {}
void deleteWindowFieldControls(int) {}
void scrollFieldControlsUp(int) {}
void scrollFieldControlsDown(int, int) {}
