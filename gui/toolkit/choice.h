// choice.h - the list-selection dialog a program asks for.
#pragma once

// Shows the dialog, returns the chosen index and destroys the dialog; the
// default index when there is no screen to show it on.
int runSelectChoice(const char* caption, const char* const* choices, int count, int defaultIndex);
