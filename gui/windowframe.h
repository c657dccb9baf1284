// windowframe.h - frames, captions and screen windows of window units.
#pragma once

#include "core/valuetypes.h"

struct ufcb;

int openWindowFrame(ufcb* unit, int shadow, const char* border, const Attribute* attribute);
int closeWindowFrame(ufcb* unit, int flag);
// 0: every caption is taken.
int changeWindowCaption(ufcb* unit, int shadow, const char* border, const Attribute* attribute);
// The unit's native window in GUI mode; no unit has one, so nothing is destroyed.
void destroyUnitWindow(ufcb* unit);
