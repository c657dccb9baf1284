// position.h - points and inclusive rectangles with their coordinate kind.
#pragma once

class ZafDisplay;

struct ZafPosition {
    int column = 0, line = 0;
    int coordinateKind = 0;

    // A null display is the screen display; without any display the value
    // cannot be converted and stays as it is.
    void ConvertKind(int kind, const ZafDisplay* display = nullptr);
    ZafPosition ConvertedCopy(int kind, const ZafDisplay* display = nullptr) const;
};

// A one-unit rectangle has left == right.
struct ZafRegion {
    int left = 0, top = 0, right = 0, bottom = 0;
    int coordinateKind = 0;

    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    void ConvertKind(int kind, const ZafDisplay* display = nullptr);
    ZafRegion ConvertedCopy(int kind, const ZafDisplay* display = nullptr) const;
    bool Encompassed(const ZafRegion& other) const;
    bool Overlap(const ZafRegion& other) const;
    // out becomes the intersection in this region's kind; true when not empty.
    bool Overlap(const ZafRegion& other, ZafRegion& out) const;
    bool Contains(const ZafPosition& position) const;
    bool Differs(const ZafRegion& other) const;
    // Each answers the value before the change.
    ZafRegion Grow();
    ZafRegion Shrink();
};
