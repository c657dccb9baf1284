// position.cpp - conversion, containment, overlap and comparison of positions
// and regions. A second value is first converted to the kind of the first.
#include "regclean/framework/position.h"

#include <algorithm>

#include "regclean/framework/display.h"

// Converts positions and regions between coordinate kinds and compares them. The comparisons work
// on a converted copy of their argument, so neither operand changes. Conversion needs a display,
// either the one passed in or this global one; with neither, numbers and kind stay as they are and
// the comparisons use the raw numbers. Region edges are inclusive throughout.
ZafDisplay* zafDisplay = nullptr;

static const ZafDisplay* displayFor(const ZafDisplay* display)
{
    return display ? display : zafDisplay;
}

void ZafPosition::ConvertKind(int kind, const ZafDisplay* display)
{
    const ZafDisplay* d = displayFor(display);
    if (coordinateKind == kind || !d)
        return;
    column = d->ConvertXValue(column, coordinateKind, kind);
    line = d->ConvertYValue(line, coordinateKind, kind);
    // Set last, because both conversions above need the old kind.
    coordinateKind = kind;
}

ZafPosition ZafPosition::ConvertedCopy(int kind, const ZafDisplay* display) const
{
    ZafPosition copy = *this;
    copy.ConvertKind(kind, display);
    return copy;
}

void ZafRegion::ConvertKind(int kind, const ZafDisplay* display)
{
    const ZafDisplay* d = displayFor(display);
    if (coordinateKind == kind || !d)
        return;
    // Width and height convert as lengths, so whole cells stay whole cells.
    int width = d->ConvertXValue(Width(), coordinateKind, kind);
    // Both lengths are taken before the edges change. If a cell were 8 pixels wide, cells 2 to 4
    // would become pixels 16 to 39; converting the right edge alone would give 32 and lose most of
    // the last cell.
    int height = d->ConvertYValue(Height(), coordinateKind, kind);
    left = d->ConvertXValue(left, coordinateKind, kind);
    top = d->ConvertYValue(top, coordinateKind, kind);
    right = left + width - 1;
    bottom = top + height - 1;
    coordinateKind = kind;
}

ZafRegion ZafRegion::ConvertedCopy(int kind, const ZafDisplay* display) const
{
    ZafRegion copy = *this;
    copy.ConvertKind(kind, display);
    return copy;
}

// True when this region lies inside the other, not the reverse; shared edges count as inside.
bool ZafRegion::Encompassed(const ZafRegion& other) const
{
    ZafRegion o = other.ConvertedCopy(coordinateKind);
    return o.left <= left && o.top <= top && right <= o.right && bottom <= o.bottom;
}

// Sharing a single edge line is enough: columns 0-9 and 9-20 overlap, 0-9 and 10-20 do not.
bool ZafRegion::Overlap(const ZafRegion& other) const
{
    ZafRegion o = other.ConvertedCopy(coordinateKind);
    return std::min(right, o.right) >= std::max(left, o.left)
        && std::min(bottom, o.bottom) >= std::max(top, o.top);
}

bool ZafRegion::Overlap(const ZafRegion& other, ZafRegion& out) const
{
    ZafRegion o = other.ConvertedCopy(coordinateKind);
    // The result is written even when there is no overlap. Columns 0-9 against 20-30 give left 20
    // and right 9, so it is usable only if the answer is true.
    out.left = std::max(left, o.left);
    out.top = std::max(top, o.top);
    out.right = std::min(right, o.right);
    out.bottom = std::min(bottom, o.bottom);
    out.coordinateKind = coordinateKind;
    return out.right >= out.left && out.bottom >= out.top;
}

bool ZafRegion::Contains(const ZafPosition& position) const
{
    ZafPosition p = position.ConvertedCopy(coordinateKind);
    return p.column >= left && p.column <= right && p.line >= top && p.line <= bottom;
}

// A different kind alone is no difference; only the edges after conversion count.
bool ZafRegion::Differs(const ZafRegion& other) const
{
    ZafRegion o = other.ConvertedCopy(coordinateKind);
    return o.left != left || o.top != top || o.right != right || o.bottom != bottom;
}

// Moves each edge out by one unit, so 10-19 becomes 9-20, and answers the region as it was, which
// lets a caller restore it.
ZafRegion ZafRegion::Grow()
{
    ZafRegion before = *this;
    left--, top--, right++, bottom++;
    return before;
}

// There is no lower limit: a region one unit wide, 5-5, becomes 6-4, which contains no position.
ZafRegion ZafRegion::Shrink()
{
    ZafRegion before = *this;
    left++, top++, right--, bottom--;
    return before;
}
