// fieldcontrols.h - the native controls of printed fields, as the terminal
// sees them: they are deleted and moved with the window they sit on.
#pragma once

void deleteAllFieldControls();
void deleteWindowFieldControls(int windowNumber);
// Controls that scroll with their window move one row; one on the row that
// leaves the window is destroyed.
void scrollFieldControlsUp(int windowNumber);
void scrollFieldControlsDown(int windowNumber, int lastRow);
