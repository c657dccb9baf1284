// screenwindow.h - the native windows of window units in GUI mode: a child
// window laid out in character cells, its border drawn as a group box with
// the caption, its background picture, its fonts, and the window its fields'
// controls are made in; and the tab containers whose pages such windows are.
#pragma once

#include <cstdint>
#include <vector>
#include <wx/notebook.h>
#include <wx/statbox.h>
#include <wx/string.h>

#include "core/valuetypes.h"
#include "gui/toolkit/baseframe.h"
#include "gui/controls/controlhost.h"
#include "gui/controls/imagecontrol.h"
#include "gui/controls/nativecontrol.h"
#include "gui/controls/textcontrols.h"
#include "screen/fonts.h"

class PictureSpec;
class ScreenControl;
class TabContainerPage;
class TabContainerWindow;
class wxBitmap;

// The window number of a bordered window's interior.
enum : int32_t { INTERIOR_WINDOW = 227 };

// Caption styles: where the caption sits in the border box.
enum { CAPTION_LEFT = 0, CAPTION_RIGHT = 512, CAPTION_CENTRED = 2304 };

// A window unit's rectangle in cells: row and column of its top-left
// corner inside its toolkit parent, and its width and height.
struct CellRectangle {
    int32_t row = 0, column = 0, width = 0, height = 0;
    bool operator==(const CellRectangle& other) const
    {
        return row == other.row && column == other.column && width == other.width && height == other.height;
    }
};

// The group box that draws a bordered window's frame line and caption. Its
// keys and clicks are those of the window it sits in.
class zvStaticBox : public wxStaticBox {
public:
    zvStaticBox(wxWindow* parent, zvNativeControl* source, const wxString& caption, const wxRect& box, long style);

private:
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onChar(wxKeyEvent& event);
    void onMouse(wxMouseEvent& event);
    zvNativeControl* source;
    wxDECLARE_EVENT_TABLE();
};

// The window of a window unit. Its frame control (type 16, or 18 on a tab
// page) is its own: the window goes first, through destroyNative, and takes
// the frame control with it.
//
// A bordered window is two windows: the outer one (clientWindow set,
// borderBox set while it has a border letter) and its interior (outer
// window set, number 227), which holds the fields. A window on a tab page
// has tabContainer and tabPage both set, and no interior.
class ScreenWindow : public zvNativeImageBase, public ForwardingWindow<ScreenWindow, BaseWindow>, public ControlHost {
public:
    // Made in the toolkit parent on the cells of its frame control; outer
    // is the bordered window this one is the interior of, or none.
    ScreenWindow(wxWindow* toolkitParent, ScreenWindow* outer, ScreenControl* frameControl);
    ~ScreenWindow() override;

    // Destroys the interior (when there is one), then the window; a window
    // on a tab page then leaves its page.
    void destroyNative() override;
    // The window the fields' native controls are made in: the interior of a
    // bordered window, else the window itself.
    wxWindow* controlParent() override;
    ScreenWindow* interior() const { return clientWindow; }
    // The bordered window an interior lies in, else the window itself.
    ScreenWindow* screenWindow() { return outerWindow ? outerWindow : this; }
    wxStaticBox* border() const { return borderBox; }
    int32_t windowNumber() const override;

    // The cells inside the border: one row and column in and two smaller
    // for a bordered window, else the whole frame.
    CellRectangle cellRectangle() const;
    void cellRectangle(int32_t* row, int32_t* column, int32_t* width, int32_t* height) override;
    // cellRectangle moved by the offset of the toolkit parent on the screen.
    RowCol absolutePosition() const override;
    void absolutePosition(int32_t* row, int32_t* column, int32_t* width, int32_t* height) override;
    // The cell offset of the window's toolkit parent from the screen's
    // corner: (0, 0) in the screen area, the page's place on a tab page.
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
    void applyAttributes(const Attribute& attribute, const Attribute& windowAttribute) override;
    void applyColours(const wxColour& background, const wxColour& foreground) override;
    // Only the border box takes a font: the window keeps its own.
    void setFont(const wxFont& font) override;
    // Places the window on its cells for the current cell size.
    void setBounds() override;
    bool alwaysActive() override { return true; }
    // The character window, while there is one.
    KeyForwarder* keyForwarder() const override;

    // The default fonts of the window's controls, one a control type.
    FontGroup& fontGroup() override { return fonts; }
    // Sets the fonts of FONT=, FONT.LABELS=, FONT.TEXT= and FONT.BUTTONS=
    // (none or "" for those not given) into the window's font group.
    void setWindowFonts(const char* font, const char* labelsFont, const char* textFont, const char* buttonsFont);
    // The attribute last given to applyAttributes: the window's own.
    const Attribute& windowAttribute() const override { return attributeShown; }

    // The picture a picture text names (none or "" for none) as the
    // background of the window its controls are made in.
    void setWindowPicture(const char* pictureText);
    bool hasPicture() const { return pictureSpec != nullptr; }

    // Tab pages: the container and page of a window on a tab page, else none.
    TabContainerWindow* tabContainer() const { return ownContainer; }
    TabContainerPage* tabPage() const { return ownPage; }
    // Selects the page of a window on a tab page; the window.
    ScreenWindow* selectOwnTab();
    // The window number of the page selected in the window's container, or
    // the window's own number when it is not on a tab page.
    int32_t currentTabNumber();
    // The child of no size that labels sized to their text follow in the
    // tab order.
    BaseWindow* tabOrderAnchorWindow() const override { return tabOrderAnchor; }

private:
    friend ScreenWindow* createScreenWindow(ScreenWindow*, int32_t, int32_t, int32_t, int32_t, int, const char*, int,
                                            int32_t, const char*, const char* const[4], const char*);
    void paint(wxPaintEvent& event) { onPaint(event); }
    void eraseBackground(wxEraseEvent& event) { onEraseBackground(event); }

    wxString captionText;
    FontGroup fonts{FontFlags()};
    ScreenWindow* clientWindow = nullptr;
    ScreenWindow* outerWindow = nullptr;
    zvStaticBox* borderBox = nullptr;
    BaseWindow* tabOrderAnchor = nullptr;
    TabContainerWindow* ownContainer = nullptr;
    TabContainerPage* ownPage = nullptr;
    int borderLetterShown = 0;
    Attribute attributeShown;
    wxDECLARE_EVENT_TABLE();
};

// The notebook of a tab container; its keys are the character window's.
class zvEventNotebook : public wxNotebook {
public:
    zvEventNotebook(TabContainerWindow* container, const wxSize& size);

private:
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onChar(wxKeyEvent& event);
    TabContainerWindow* owner;
    wxDECLARE_EVENT_TABLE();
};

// One page of a notebook: the parent of the window shown on it.
class TabContainerPage : public BaseWindow {
public:
    explicit TabContainerPage(wxWindow* notebook);
    ScreenWindow* pageWindow = nullptr;
};

// The notebook that windows opened with TAB= on the same cells of the same
// parent share, one page each. Its frame control (type 19) carries the
// parent's window number and the rectangle round the pages' cells; the
// container lives from its first page until its last page is removed, and
// nothing else takes it down while a window is on one of its pages.
class TabContainerWindow : public zvNativeControl, public ForwardingWindow<TabContainerWindow, ClearBaseWindow> {
public:
    TabContainerWindow(wxWindow* toolkitParent, ScreenWindow* parentWindow, ScreenControl* frameControl);
    ~TabContainerWindow() override;

    // While pages remain the container stays: its last page takes it down.
    void destroyNative() override;
    void applyColours(const wxColour& background, const wxColour& foreground) override;
    void setFont(const wxFont& font) override;
    void setBounds() override;
    bool alwaysActive() override { return true; }
    // The character window, while there is one.
    KeyForwarder* keyForwarder() const override;

    TabContainerPage* addTabPage(const char* caption);
    int tabPageIndex(TabContainerPage* tabPage);
    void selectTabPage(TabContainerPage* tabPage);
    // Takes the page out of the notebook; the container goes with its last.
    void removeTabPage(TabContainerPage* tabPage);
    ScreenWindow* tabPageWindow(int index);
    int pageCount() const;
    zvEventNotebook* notebookWindow() const { return notebook; }

private:
    void onTabPageChanged(wxBookCtrlEvent& event);

    zvEventNotebook* notebook = nullptr;
    // Page changes are the container's own (not the user's) while set: from
    // construction until the first page is in, and while it adds, removes or
    // selects a page.
    bool pageChangeSuppressed = true;
    wxDECLARE_EVENT_TABLE();
};

// The user's key for the next (or previous) page, from a source on a tab
// page or the notebook: the page changes as a click on its tab changes it.
// False when the source is not on a tab page of a notebook with two pages.
bool advanceTabPage(zvNativeControl* source, bool forward);

// The window number of the page the user selected last; 0 before any.
extern int32_t lastTabWindow;

// The tab container of the parent window (none: the screen) on exactly
// these cells, or a new one there.
TabContainerWindow* findOrCreateTabContainer(wxWindow* toolkitParent, ScreenWindow* parentWindow, int32_t row,
                                             int32_t column, int32_t width, int32_t height);

// The four font texts of a window's OPEN: FONT=, FONT.LABELS=, FONT.TEXT=
// and FONT.BUTTONS=.
enum { WINDOW_FONT = 0, WINDOW_FONT_LABELS = 1, WINDOW_FONT_TEXT = 2, WINDOW_FONT_BUTTONS = 3 };

// Makes the window of a window unit: inside the parent's screen window, or
// in the main frame's screen area without one, at row and column (relative
// to the parent's interior) with width × height cells; a border letter other
// than 0 gives it a border box with the caption in the caption style. A tab
// caption (none: not a tab page) makes it a page of the tab container round
// its cells instead. fonts are the four font texts (none for none), picture
// the background's picture text (none for none). None when there
// is no main frame.
ScreenWindow* createScreenWindow(ScreenWindow* parent, int32_t row, int32_t column, int32_t width, int32_t height,
                                 int borderLetter, const char* caption, int captionStyle, int32_t windowNumber,
                                 const char* picture = nullptr, const char* const fonts[4] = nullptr,
                                 const char* tabCaption = nullptr);
// The screen window behind a unit record's window object, or none when it
// does not name a live one.
ScreenWindow* liveScreenWindow(void* object);
// Every screen window alive, interiors included, oldest first.
const std::vector<ScreenWindow*>& liveScreenWindows();
// The caption style of a caption's alignment marker: "<" left, ">" right,
// anything else (and no caption) centred.
int captionStyleOf(const char* caption);
