// colors.cpp - one attribute laid over another, and the named attribute and
// colour lists, of which none is kept.
#include "screen/colors.h"

#include "core/valuetypes.h"

void clearAttributeLists() {}
void clearColorLists() {}

// Overlays another attribute: flags are OR-ed; colours and font are taken
// only where the other one gives them.
void Attribute::merge(const Attribute& other)
{
    flags |= other.flags;
    if (other.flags & ATTR_FG_RGB)
        foreground = other.foreground;
    if (other.flags & ATTR_BG_RGB)
        background = other.background;
    if (other.flags & ATTR_FONT)
        font.assign(other.font);
}
