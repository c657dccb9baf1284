// fieldcontrols.cpp - the terminal's view of the field controls (the list
// of linked screen controls).
#include "gui/controls/fieldcontrols.h"

#include "gui/controls/screencontrol.h"

void deleteAllFieldControls()
{
    destroyAllLinkedControls();
}

void deleteWindowFieldControls(int windowNumber)
{
    destroyWindowControls(windowNumber);
}

void scrollFieldControlsUp(int windowNumber)
{
    scrollControlsUp(windowNumber);
}

void scrollFieldControlsDown(int windowNumber, int lastRow)
{
    scrollControlsDown(windowNumber, lastRow);
}
