// nativekinds.h - the native control of each control kind: the controls'
// half of a kind's row, beside its traits in screen/controltypes.h.
#pragma once

#include "gui/controls/screencontrol.h"

struct NativeKind {
    int kind;
    // Makes the kind's native control in the host's window; null for the
    // kinds that never ask the factory (a data holder, the window frames,
    // which the windows make themselves).
    NativeControlFactory make;
};

// The row of a kind; a value outside the kinds has a row without a maker.
const NativeKind& nativeKind(int controlType);

// The maker of the kinds drawn in cells or not at all: the control keeps
// the native control it has.
zvNativeControl* keepNativeControl(ControlHost* host, ScreenControl* control);
