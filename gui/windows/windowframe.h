// windowframe.h - frames, captions and screen windows of window units.
#pragma once

#include "core/valuetypes.h"

struct ufcb;

// The unit's border flags (ufborder) from the shadow flag and the border
// specification: 0 without a specification; 1 a border, 2 a shadow asked,
// 4 the right shadow column and 8 the bottom shadow row fit on the screen.
void setBorderFlags(ufcb* unit, int shadow, const char* border);
// Saves the cells the frame will cover into ufssave and draws the border,
// caption and shadow in the attribute. 0, or ERR_BORDER_SPEC for a
// specification shorter than its eight border bytes.
int openWindowFrame(ufcb* unit, int shadow, const char* border, const Attribute* attribute);
// Gives the window's cells back (flag non-zero) or drops them unshown.
int closeWindowFrame(ufcb* unit, int flag);
// Draws the frame again with the caption of the border text; ERR_BORDER_SPEC
// when a shadow is asked of a window opened without one.
int changeWindowCaption(ufcb* unit, int shadow, const char* border, const Attribute* attribute);
// Destroys the unit's screen window (GUI mode) and forgets it.
void destroyUnitWindow(ufcb* unit);
// The unit's screen window takes the caption of the border text: the text
// after the eight frame bytes, none when either is missing.
void setUnitWindowCaption(ufcb* unit, const char* border);
