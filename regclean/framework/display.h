// display.h - the process-wide display as the value types see it: the
// conversions between coordinate kinds.
#pragma once

// Coordinate kinds.
enum ZafCoordinateKind {
    ZAF_CELL = 0, ZAF_MINICELL = 1, ZAF_PIXEL = 2, ZAF_POINTS = 3, ZAF_TWIPS = 4,
    ZAF_MILLIINCH = 5, ZAF_MILLIMETER_TENTHS = 6
};

class ZafDisplay {
public:
    virtual ~ZafDisplay() = default;
    virtual int ConvertXValue(int value, int fromKind, int toKind) const = 0;
    virtual int ConvertYValue(int value, int fromKind, int toKind) const = 0;
};

// The screen display; set by the display the application creates, null before.
extern ZafDisplay* zafDisplay;
