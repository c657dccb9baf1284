// colors.cpp - one attribute laid over another.
#include "screen/colors.h"

#include "core/valuetypes.h"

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
