// screensettings.cpp - the screen side's settings record.
#include "gui/screensettings.h"

ScreenSettings& screenSettings()
{
    static ScreenSettings settings;
    return settings;
}
