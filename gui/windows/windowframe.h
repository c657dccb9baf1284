// windowframe.h - frames, captions and screen windows of window units.
#pragma once

#include <cstdint>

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
// In GUI mode, after the frame action on the same unit, makes the
// unit's screen window inside its parent's (or the main frame's screen area)
// at its OPEN position and size, with the caption of the text, the window's
// colours and the border attribute's; window number 0 becomes the main
// screen window and takes the focus. 0.
int openScreenWindow(ufcb* unit, ufcb* parent, const char* caption, int shadow, const Attribute* border,
                     const char* const texts[6], int leaveCoveredControls);
// CURTAB: without a unit the window of the page the user picked last; with
// select non-zero the unit's page is selected and its number answered; else
// the number of the page selected in the unit's tab container (the unit's
// own number when it is not on a tab page).
int tabWindowQuery(ufcb* unit, int select);
// The font description (as FONT= writes it) of kind 1 labels, 2 text or
// 3 buttons of the unit's window, copied without a NUL: its length, -1 when
// it does not fit the room, -2 for another kind or a unit without a window.
int32_t windowFontName(ufcb* unit, int kind, char* buffer, int32_t room);
// Destroys the unit's screen window (GUI mode) and forgets it.
void destroyUnitWindow(ufcb* unit);
// The unit's screen window takes the caption of the border text: the text
// after the eight frame bytes, none when either is missing.
void setUnitWindowCaption(ufcb* unit, const char* border);
