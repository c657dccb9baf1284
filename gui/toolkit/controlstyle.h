// controlstyle.h - the toolkit's look of the native controls of fields.
#pragma once

#include <wx/gdicmn.h>

class wxFont;
class wxWindow;

// Gives the native controls inside the window (the main frame's screen
// panel) the look that lets them take their cells' size: text boxes,
// buttons, combo boxes, check boxes and radio buttons without the theme's
// minimum sizes and wide inner padding, which would otherwise push their
// text out of the cells the field owns.
void styleFieldControls(wxWindow* holder);

// Gives the caption of a check box or radio button the font at once, for
// the toolkit's measures too: a font set through the window's style
// reaches them only at the toolkit's next frame, and a size asked for in
// between is the previous font's.
void setCaptionFontNow(wxWindow* control, const wxFont& font);

// Makes a check box's or radio button's indicator, with its frame and a
// pixel above and below, no higher than the height (the field's row), up to
// the field controls' usual 12 pixels: the theme's indicator is taller than
// a small window's rows, and the buttons of rows one under another would
// overlap. toolkitMinimumSize counts the new size at once.
void fitIndicator(wxWindow* control, int height);
// The pixels a check box's or radio button's indicator, its frame and the
// gap after it take left of the caption.
int indicatorPixels(wxWindow* control);

// Makes the drop-down button inside a combo box the given pixels wide (-1:
// the toolkit's own width, no more than its arrow's, a sliver beside a wide
// edit part).
void setDropDownButtonWidth(wxWindow* comboBox, int width);

// The smallest size the toolkit lays the control out in: a check box's or
// radio button's whole minimum (its indicator and caption), else the room
// its frames take (borders and padding, its inner widgets' too). Smaller,
// the toolkit complains on standard error.
wxSize toolkitMinimumSize(wxWindow* control);

// The least size the toolkit asks for the control as a whole, its content
// included (a combo box's drop-down arrow, a scrolled window's scroll bars),
// whatever size the control was given before.
wxSize toolkitLeastRequest(wxWindow* control);

// The smallest size in which a window with scroll bars (a grid) lays both
// out: each bar's least length and the other's thickness. Smaller, the
// toolkit complains on standard error.
wxSize scrollBarsMinimumSize(wxWindow* window);

// The window's scroll bars take their room beside its content and show
// whenever the content does not fit, rather than the toolkit's overlay
// bars, which stay hidden until the pointer comes near.
void showClassicScrollBars(wxWindow* window);

// A frame's menu bar is laid out at least as wide and high as its items
// need, whatever room its frame has for the moment: a window manager can
// hand a frame a size below the least one the frame asks for (a frame just
// shown, a resize that crosses the frame's new hints), and the toolkit
// would then complain on standard error. The bar's items past the frame's
// edge are cut off by it. Applies to every menu bar from the first call on.
void keepMenuBarsWhole();

// The width the window's vertical scroll bar takes beside its content.
int verticalScrollBarWidth(wxWindow* window);
