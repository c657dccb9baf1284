// fieldcontrols.cpp - the list of field controls. No native control is made
// for a field, so the list is empty and deleting or scrolling finds nothing.
#include "gui/fieldcontrols.h"

void deleteAllFieldControls() {}
void deleteWindowFieldControls(int windowNumber) {}
void scrollFieldControlsUp(int windowNumber) {}
void scrollFieldControlsDown(int windowNumber, int lastRow) {}
