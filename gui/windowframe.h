// windowframe.h - frames, captions and screen windows of window units.
#pragma once

#include "core/valuetypes.h"

struct ufcb;

int openWindowFrame(ufcb* unit, int shadow, const char* border, const Attribute* attribute);
int closeWindowFrame(ufcb* unit, int flag);
// 0, or 868 when the caption cannot be changed.
int changeWindowCaption(ufcb* unit, int shadow, const char* border, const Attribute* attribute);
// GUI mode: destroys the unit's native window.
void destroyUnitWindow(ufcb* unit);
