// controlstyle.h - the toolkit's look of the native controls of fields.
#pragma once

class wxWindow;

// Gives the native controls inside the window (the main frame's screen
// panel) the look that lets them take their cells' size: text boxes,
// buttons, combo boxes, check boxes and radio buttons without the theme's
// minimum sizes and wide inner padding, which would otherwise push their
// text out of the cells the field owns.
void styleFieldControls(wxWindow* holder);
