// screenwindow.h - the native windows of window units in GUI mode: a child
// window laid out in character cells, its border drawn as a group box with
// the caption, and the window its fields' controls are made in.
#pragma once

#include <cstdint>
#include <vector>
#include <wx/string.h>

#include "core/valuetypes.h"
#include "gui/baseframe.h"
#include "screen/fonts.h"

class wxStaticBox;

// Caption styles: where the caption sits in the border box.
enum { CAPTION_LEFT = 0, CAPTION_RIGHT = 512, CAPTION_CENTRED = 2304 };

// A window unit's rectangle in cells: row and column of its top-left
// corner inside its toolkit parent, and its width and height.
struct CellRectangle {
    int32_t row = 0, column = 0, width = 0, height = 0;
};

class ScreenWindow : public BaseWindow {
public:
    // Made in the toolkit parent on the cells of frame; outer is the
    // bordered window this one is the interior of, or none.
    ScreenWindow(wxWindow* toolkitParent, ScreenWindow* outer, int32_t windowNumber, const CellRectangle& frame);
    ~ScreenWindow() override;

    // Destroys the interior (when there is one) and then the window.
    void destroyNative();
    // The window the fields' native controls are made in: the interior of a
    // bordered window, else the window itself.
    wxWindow* controlParent();
    ScreenWindow* screenWindow() { return outerWindow ? outerWindow : this; }
    ScreenWindow* interior() const { return clientWindow; }
    wxStaticBox* border() const { return borderBox; }
    int32_t windowNumber() const { return number; }

    // The cells inside the border: one row and column in and two smaller
    // for a bordered window, else the whole frame.
    CellRectangle cellRectangle() const;
    // cellRectangle moved by the offset of the toolkit parent on the screen.
    RowCol absolutePosition() const;
    RowCol originOffset;

    // Replaces the border box: a letter 0 removes it; the caption shows
    // "&" literally and box-drawing characters as blanks.
    void setWindowBorder(int borderLetter, const char* caption, int captionStyle);
    // A bordered window's box takes a new caption; a window without a
    // border shows none.
    void setCaption(int captionStyle, const char* caption);
    // The border box's label, or none when there is no box or no label.
    const wxString* windowCaptionText();
    // A bordered window and its box take the attribute's colours; a window
    // without an interior is left alone.
    void setFrameColours(const Attribute& attribute);
    // The window's N= colours go to the window its controls are made in.
    void applyAttributes(const Attribute& attribute);
    // Places the window on its cells for the current cell size.
    void setBounds();
    // The default fonts of the window's controls, one a control type.
    FontGroup& fontGroup() { return fonts; }
    // The attribute last given to applyAttributes: the window's own.
    const Attribute& windowAttribute() const { return attributeShown; }

private:
    friend ScreenWindow* createScreenWindow(ScreenWindow*, int32_t, int32_t, int32_t, int32_t, int, const char*, int,
                                            int32_t);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onChar(wxKeyEvent& event);

    wxString captionText;
    ScreenWindow* clientWindow = nullptr;
    ScreenWindow* outerWindow = nullptr;
    wxStaticBox* borderBox = nullptr;
    BaseWindow* tabOrderAnchor = nullptr;
    int32_t number;
    int borderLetterShown = 0;
    CellRectangle frameCells;
    FontGroup fonts{FontFlags()};
    Attribute attributeShown;
    wxDECLARE_EVENT_TABLE();
};

// Window number 0's screen window in GUI mode: the main screen window.
extern ScreenWindow* mainScreenWindow;

// Makes the window of a window unit: inside the parent's screen window, or
// in the main frame's screen area without one, at row and column (relative
// to the parent's interior) with width × height cells; a border letter other
// than 0 gives it a border box with the caption in the caption style. None
// when there is no main frame.
ScreenWindow* createScreenWindow(ScreenWindow* parent, int32_t row, int32_t column, int32_t width, int32_t height,
                                 int borderLetter, const char* caption, int captionStyle, int32_t windowNumber);
// The screen window behind a unit record's window object, or none when it
// does not name a live one.
ScreenWindow* liveScreenWindow(void* object);
// Every screen window alive, interiors included, oldest first.
const std::vector<ScreenWindow*>& liveScreenWindows();
// The caption style of a caption's alignment marker: "<" left, ">" right,
// anything else (and no caption) centred.
int captionStyleOf(const char* caption);
