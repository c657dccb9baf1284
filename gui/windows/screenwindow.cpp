// screenwindow.cpp - screen windows: the native child window of every window
// unit in GUI mode, placed by cell arithmetic in the main frame's screen
// area, with its border box and caption, its fonts and background picture;
// and the tab containers whose pages windows opened with TAB= are.
//
// Windows opened inside windows are siblings in the toolkit: a child takes
// its parent's toolkit parent and adds the parent's interior origin to its
// own cells. A bordered window is two windows: the outer one on the border
// cells, holding the group box that draws the frame line through the middle
// of the border cells, and the interior one cell in, holding the fields.
// A window on a tab page is a child of its page; its cells are still those
// of the screen, the page only shows it.
//
// Every window and tab container is the native control of a frame control
// of its own (a plain screen control, never in the list of linked controls,
// so that no clearing or cutting of fields reaches it).
#include "gui/windows/screenwindow.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "core/basic.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/mainwindows.h"
#include "gui/controls/screencontrol.h"
#include "gui/controls/textcontrols.h"
#include "gui/windows/windowfocus.h"
#include "gui/toolkit/controlstyle.h"
#include "gui/toolkit/wxtext.h"
#include "link/handles.h"
#include "link/keycodes.h"
#include "screen/controltypes.h"
#include "screen/palette.h"
#include "screen/pictures.h"

int32_t lastTabWindow = 0;

namespace {

// Every screen window alive, so that a window object read from a unit
// record is used only when it is one of them.
std::vector<ScreenWindow*> liveWindows;

// The function key of a tab page the user picked.
constexpr int32_t KEY_TAB_PAGE_CHANGED = 92 * 256;

wxSize cellSize()
{
    return controlCellSize();
}

// The caption as the box shows it: box-drawing characters become blanks and
// every "&" is doubled, since the toolkit would take it as a mnemonic.
wxString displayableCaption(const char* caption)
{
    std::string shown;
    for (const char* p = caption ? caption : ""; *p; p++) {
        uint8_t byte = static_cast<uint8_t>(*p);
        if (byte >= 176 && byte <= 223)
            shown += ' ';
        else if (byte == '&')
            shown += "&&";
        else
            shown += static_cast<char>(byte);
    }
    return bytesToWx(shown.c_str());
}

long captionAlignment(int captionStyle)
{
    switch (captionStyle) {
    case CAPTION_RIGHT:
        return wxALIGN_RIGHT;
    case CAPTION_CENTRED:
        return wxALIGN_CENTRE_HORIZONTAL;
    default:
        return wxALIGN_LEFT;
    }
}

// 'S' draws the box with the double border, every other letter with the
// simple one.
long borderStyle(int borderLetter)
{
    if (borderLetter == 0)
        return 0;
    return borderLetter == 'S' || borderLetter == 's' ? wxBORDER_THEME : wxBORDER_SIMPLE;
}

// The frame line runs through the middle of the border cells.
wxRect boxRectangle(const wxSize& window)
{
    const wxSize cell = cellSize();
    return wxRect(cell.x / 2, 0, window.x - 2 * (cell.x / 2), window.y - cell.y / 2);
}

bool hasText(const char* text)
{
    return text && text[0];
}

}  // namespace

// ---- the group box ------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(zvStaticBox, wxStaticBox)
    EVT_KEY_DOWN(zvStaticBox::onKeyDown)
    EVT_KEY_UP(zvStaticBox::onKeyUp)
    EVT_CHAR(zvStaticBox::onChar)
    EVT_MOUSE_EVENTS(zvStaticBox::onMouse)
wxEND_EVENT_TABLE()

zvStaticBox::zvStaticBox(wxWindow* parent, zvNativeControl* sourceWindow, const wxString& caption, const wxRect& box,
                         long style)
    : wxStaticBox(parent, wxID_ANY, caption, box.GetPosition(), box.GetSize(), style, "groupBox"),
      source(sourceWindow)
{
}

void zvStaticBox::onKeyDown(wxKeyEvent& event) { forwardKeyDown(event, source); }
void zvStaticBox::onKeyUp(wxKeyEvent& event) { forwardKeyUp(event, source); }
void zvStaticBox::onChar(wxKeyEvent& event) { forwardChar(event, source); }
void zvStaticBox::onMouse(wxMouseEvent& event) { forwardMouse(event, source); }

// ---- screen windows -----------------------------------------------------------------

wxBEGIN_EVENT_TABLE(ScreenWindow, BaseWindow)
    EVT_KEY_DOWN(ScreenWindow::onKeyDown)
    EVT_KEY_UP(ScreenWindow::onKeyUp)
    EVT_CHAR(ScreenWindow::onChar)
    EVT_MOUSE_EVENTS(ScreenWindow::onMouse)
    EVT_PAINT(ScreenWindow::paint)
    EVT_ERASE_BACKGROUND(ScreenWindow::eraseBackground)
wxEND_EVENT_TABLE()

ScreenWindow::ScreenWindow(wxWindow* toolkitParent, ScreenWindow* outer, ScreenControl* frameControl)
    : zvNativeImageBase(outer ? outer : this, frameControl, true),
      ForwardingWindow(toolkitParent, wxID_ANY, position, size, wxCLIP_SIBLINGS, "panel"), outerWindow(outer)
{
    frameControl->nativeControl = this;
    setAcceptsFocus(true);
    Raise();
    liveWindows.push_back(this);
}

// The window owns its frame control: it goes with the window, whichever way
// the window goes (closed, or taken down with the main frame).
ScreenWindow::~ScreenWindow()
{
    // The toolkit deletes an interior after its outer window's destructor,
    // and a page's window while it takes the page down: neither reaches
    // back to the window or page going.
    if (clientWindow)
        clientWindow->outerWindow = nullptr;
    if (outerWindow && outerWindow->clientWindow == this)
        outerWindow->clientWindow = nullptr;
    liveWindows.erase(std::remove(liveWindows.begin(), liveWindows.end(), this), liveWindows.end());
    releaseScreenObjectHandle(this);
    if (mainScreenWindow == this)
        mainScreenWindow = nullptr;
    releasePicture();
    if (isContained())
        zvSizedArea::detach();
    if (ScreenControl* frame = control) {
        if (frame->nativeControl == this)
            frame->nativeControl = nullptr;
        control = nullptr;
        frame->destroy();
    }
}

void ScreenWindow::destroyNative()
{
    if (clientWindow)
        clientWindow->destroyNative();
    TabContainerWindow* tabs = ownContainer;
    TabContainerPage* tabPage = ownPage;
    // The focus must not go back to the window that goes.
    if (mainScreenWindow == this)
        mainScreenWindow = nullptr;
    zvNativeControl::destroyNative();
    if (tabs && tabPage)
        tabs->removeTabPage(tabPage);
}

wxWindow* ScreenWindow::controlParent()
{
    return clientWindow ? clientWindow : this;
}

KeyForwarder* ScreenWindow::keyForwarder() const
{
    return characterKeyForwarder();
}

int32_t ScreenWindow::windowNumber() const
{
    return control ? control->screenNum : 0;
}

CellRectangle ScreenWindow::cellRectangle() const
{
    CellRectangle cells;
    if (!control)
        return cells;
    cells = CellRectangle{control->row, control->column, control->width, control->height};
    if (clientWindow) {
        cells.row++;
        cells.column++;
        cells.width -= 2;
        cells.height -= 2;
    }
    return cells;
}

void ScreenWindow::cellRectangle(int32_t* row, int32_t* column, int32_t* width, int32_t* height)
{
    const CellRectangle cells = cellRectangle();
    *row = cells.row;
    *column = cells.column;
    *width = cells.width;
    *height = cells.height;
}

RowCol ScreenWindow::absolutePosition() const
{
    CellRectangle cells = cellRectangle();
    return RowCol(cells.row + originOffset.row, cells.column + originOffset.column);
}

void ScreenWindow::absolutePosition(int32_t* row, int32_t* column, int32_t* width, int32_t* height)
{
    const CellRectangle cells = cellRectangle();
    const RowCol at = absolutePosition();
    *row = at.row;
    *column = at.column;
    *width = cells.width;
    *height = cells.height;
}

void ScreenWindow::setWindowBorder(int borderLetter, const char* caption, int captionStyle)
{
    if (borderBox) {
        borderBox->Destroy();
        borderBox = nullptr;
    }
    borderLetterShown = borderLetter;
    if (borderLetter == 0)
        return;
    borderBox = new zvStaticBox(this, this, displayableCaption(caption), boxRectangle(GetSize()),
                                captionAlignment(captionStyle) | borderStyle(borderLetter) | wxCLIP_SIBLINGS);
    // The box paints no background of its own: the window's background
    // shows through it. It has no window of its own either: lowering it
    // would lower the window it is drawn in beneath its siblings (window #0
    // among them), which would then take every click meant for the fields.
    borderBox->SetForegroundColour(GetForegroundColour());
    // The window's font for its frame type, passed on to the new box.
    if (characterWindowShown() && mainFrameExists())
        applyLayoutFont();
}

void ScreenWindow::setCaption(int captionStyle, const char* caption)
{
    if (borderLetterShown)
        setWindowBorder(borderLetterShown, caption, captionStyle);
}

const wxString* ScreenWindow::windowCaptionText()
{
    if (!borderBox)
        return nullptr;
    captionText = borderBox->GetLabel();
    return captionText.empty() ? nullptr : &captionText;
}

void ScreenWindow::setFrameColours(const Attribute& attribute)
{
    if (!clientWindow)
        return;
    SetBackgroundColour(backgroundColour(attribute));
    SetForegroundColour(foregroundColour(attribute));
    if (borderBox)
        borderBox->SetForegroundColour(foregroundColour(attribute));
    Refresh();
}

void ScreenWindow::applyAttributes(const Attribute& attribute)
{
    applyAttributes(attribute, attribute);
}

// The interior of a bordered window takes the colours and font.
void ScreenWindow::applyAttributes(const Attribute& attribute, const Attribute& windowAttribute)
{
    attributeShown = attribute;
    if (clientWindow) {
        clientWindow->applyAttributes(attribute, windowAttribute);
        return;
    }
    zvNativeControl::applyAttributes(attribute, windowAttribute);
}

void ScreenWindow::applyColours(const wxColour& background, const wxColour& foreground)
{
    wxWindow* target = controlParent();
    target->SetBackgroundColour(background);
    target->SetForegroundColour(foreground);
    // The composed background shows the window's colour round the picture.
    (clientWindow ? clientWindow : this)->releaseBitmap();
    target->Refresh();
}

void ScreenWindow::setFont(const wxFont& font)
{
    if (borderBox)
        borderBox->SetFont(font);
}

void ScreenWindow::setBounds()
{
    if (!ownPage) {
        zvNativeControl::setBounds();
    } else {
        // One cell right of and below the container's corner, wherever the
        // notebook puts its page's client area.
        const wxSize cell = cellSize();
        const wxPoint containerCorner = ownContainer->GetScreenPosition();
        const wxPoint pageOrigin = GetScreenPosition() - GetPosition();
        wxPoint at = containerCorner + wxPoint(cell.x, cell.y) - pageOrigin;
        SetSize(maxOf(at.x, 0), maxOf(at.y, 0), rectangle.width, rectangle.height);
    }
    if (borderBox)
        borderBox->SetSize(boxRectangle(GetSize()));
}

void ScreenWindow::setWindowFonts(const char* font, const char* labelsFont, const char* textFont,
                                  const char* buttonsFont)
{
    FontFlags flags;
    if (hasText(font)) {
        parseFontSpec(&flags, font);
        fonts.assign(FONT_GROUP_ALL, flags);
    }
    const char* const parts[] = {nullptr, labelsFont, textFont, buttonsFont}; // by ControlFontSlots
    for (ControlFontSlots slots : {FONT_SLOTS_LABELS, FONT_SLOTS_TEXT, FONT_SLOTS_BUTTONS}) {
        if (!hasText(parts[slots]))
            continue;
        parseFontSpec(&flags, parts[slots]);
        for (const ControlKindTraits& row : CONTROL_KINDS)
            if (row.fontSlots == slots)
                fonts.assign(row.kind, flags);
    }
}

// ---- background picture ----------------------------------------------------------------

void ScreenWindow::setWindowPicture(const char* pictureText)
{
    ScreenWindow* target = clientWindow ? clientWindow : this;
    if (hasText(pictureText)) {
        target->setPicture(pictureText);
        return;
    }
    target->releasePicture();
    target->Refresh();
}

// ---- keys and clicks -------------------------------------------------------------------


// ---- tab pages --------------------------------------------------------------------------

ScreenWindow* ScreenWindow::selectOwnTab()
{
    if (ownContainer && ownPage)
        ownContainer->selectTabPage(ownPage);
    return this;
}

int32_t ScreenWindow::currentTabNumber()
{
    if (!ownContainer)
        return windowNumber();
    const int selected = ownContainer->notebookWindow()->GetSelection();
    ScreenWindow* shown = selected == wxNOT_FOUND ? nullptr : ownContainer->tabPageWindow(selected);
    return shown ? shown->windowNumber() : windowNumber();
}

wxBEGIN_EVENT_TABLE(zvEventNotebook, wxNotebook)
    EVT_KEY_DOWN(zvEventNotebook::onKeyDown)
    EVT_KEY_UP(zvEventNotebook::onKeyUp)
    EVT_CHAR(zvEventNotebook::onChar)
wxEND_EVENT_TABLE()

zvEventNotebook::zvEventNotebook(TabContainerWindow* container, const wxSize& size)
    : wxNotebook(container, wxID_ANY, wxPoint(0, 0), size, wxCLIP_CHILDREN, "notebook"), owner(container)
{
}

void zvEventNotebook::onKeyDown(wxKeyEvent& event) { forwardKeyDown(event, owner); }
void zvEventNotebook::onKeyUp(wxKeyEvent& event) { forwardKeyUp(event, owner); }
void zvEventNotebook::onChar(wxKeyEvent& event) { forwardChar(event, owner); }

TabContainerPage::TabContainerPage(wxWindow* notebook)
    : BaseWindow(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN, "panel")
{
    // GTK gives the page itself the focus when it shows the page in place of
    // one whose control had it: the keys typed before the program focuses a
    // control are the notebook's, which queues them.
    auto toNotebook = [notebook](wxKeyEvent& event) { notebook->GetEventHandler()->ProcessEvent(event); };
    Bind(wxEVT_KEY_DOWN, toNotebook);
    Bind(wxEVT_KEY_UP, toNotebook);
    Bind(wxEVT_CHAR, toNotebook);
    // The notebook places the page: its window follows.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (pageWindow)
            pageWindow->setBounds();
        event.Skip();
    });
}

wxBEGIN_EVENT_TABLE(TabContainerWindow, ClearBaseWindow)
    EVT_KEY_DOWN(TabContainerWindow::onKeyDown)
    EVT_KEY_UP(TabContainerWindow::onKeyUp)
    EVT_CHAR(TabContainerWindow::onChar)
    EVT_MOUSE_EVENTS(TabContainerWindow::onMouse)
    EVT_NOTEBOOK_PAGE_CHANGED(wxID_ANY, TabContainerWindow::onTabPageChanged)
wxEND_EVENT_TABLE()

KeyForwarder* TabContainerWindow::keyForwarder() const
{
    return characterKeyForwarder();
}

TabContainerWindow::TabContainerWindow(wxWindow* toolkitParent, ScreenWindow* parentWindow,
                                       ScreenControl* frameControl)
    : zvNativeControl(parentWindow, frameControl, false),
      ForwardingWindow(toolkitParent, wxID_ANY, position, size, wxCLIP_SIBLINGS | wxCLIP_CHILDREN, "panel")
{
    frameControl->nativeControl = this;
    Raise();
    notebook = new zvEventNotebook(this, size);
    // A click on a tab leaves the keyboard focus where it is: the notebook
    // itself hands no key to the program.
    notebook->SetCanFocus(false);
}

// Taken down with its last page, or with the main frame: the frame control
// goes with it.
TabContainerWindow::~TabContainerWindow()
{
    if (isContained())
        zvSizedArea::detach();
    ScreenControl* frame = control;
    control = nullptr;
    // A frame control that still names the container is not the one taking
    // it down: the toolkit is.
    if (frame && frame->nativeControl == this) {
        frame->nativeControl = nullptr;
        frame->destroy();
    }
}

void TabContainerWindow::destroyNative()
{
    if (pageCount() > 0)
        return;
    // The frame control takes the container with it.
    if (control && control->nativeControl == this) {
        control->destroy();
        return;
    }
    zvNativeControl::destroyNative();
}

void TabContainerWindow::applyColours(const wxColour& background, const wxColour& foreground)
{
    notebook->SetBackgroundColour(background);
    notebook->SetForegroundColour(foreground);
    notebook->Refresh();
}

void TabContainerWindow::setFont(const wxFont& font)
{
    notebook->SetFont(font);
}

void TabContainerWindow::setBounds()
{
    zvNativeControl::setBounds();
    // A window shrunk below the tabs' room leaves the notebook at the least
    // size the toolkit lays its tabs out in; the container shows what fits.
    const wxSize room = GetClientSize();
    const wxSize least = toolkitLeastRequest(notebook);
    notebook->SetSize(wxSize(maxOf(room.x, least.x), maxOf(room.y, least.y)));
}

int TabContainerWindow::pageCount() const
{
    return static_cast<int>(notebook->GetPageCount());
}

TabContainerPage* TabContainerWindow::addTabPage(const char* caption)
{
    auto* tabPage = new TabContainerPage(notebook);
    tabPage->SetBackgroundColour(storedBackground());
    tabPage->SetForegroundColour(storedForeground());
    pageChangeSuppressed = true;
    notebook->AddPage(tabPage, displayableCaption(caption), false);
    pageChangeSuppressed = false;
    checkFocus();
    return tabPage;
}

int TabContainerWindow::tabPageIndex(TabContainerPage* tabPage)
{
    const int index = notebook->FindPage(tabPage);
    if (index == wxNOT_FOUND) {
        zvassert("Could not find the tab.", "screenwindow", __LINE__);
        return 0;
    }
    return index;
}

void TabContainerWindow::selectTabPage(TabContainerPage* tabPage)
{
    // GTK gives the focus to a control of the page shown of its own accord
    // (the one that last had it): the program moves it, not the user.
    const bool wasReturning = focusReturning;
    focusReturning = true;
    pageChangeSuppressed = true;
    notebook->SetSelection(static_cast<size_t>(tabPageIndex(tabPage)));
    pageChangeSuppressed = false;
    focusReturning = wasReturning;
}

void TabContainerWindow::removeTabPage(TabContainerPage* tabPage)
{
    pageChangeSuppressed = true;
    notebook->RemovePage(static_cast<size_t>(tabPageIndex(tabPage)));
    pageChangeSuppressed = false;
    tabPage->Destroy();
    if (pageCount() == 0)
        control->destroy();
}

ScreenWindow* TabContainerWindow::tabPageWindow(int index)
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    auto* tabPage = dynamic_cast<TabContainerPage*>(notebook->GetPage(static_cast<size_t>(index)));
    return tabPage ? tabPage->pageWindow : nullptr;
}

void TabContainerWindow::onTabPageChanged(wxBookCtrlEvent& event)
{
    if (event.GetEventObject() != notebook || pageChangeSuppressed)
        return;
    pushKey(KEY_TAB_PAGE_CHANGED, this);
    if (ScreenWindow* shown = tabPageWindow(event.GetSelection()))
        lastTabWindow = shown->windowNumber();
    // The keys go to the page the user picked, once GTK is done with the
    // click: its window takes the focus (Ctrl+Tab there picks the next).
    CallAfter([this] {
        const int selected = notebook->GetSelection();
        if (ScreenWindow* shown = selected == wxNOT_FOUND ? nullptr : tabPageWindow(selected))
            focusWindowOf(shown);
        else
            checkFocus();
    });
}


TabContainerWindow* findOrCreateTabContainer(wxWindow* toolkitParent, ScreenWindow* parentWindow, int32_t row,
                                             int32_t column, int32_t width, int32_t height)
{
    const int32_t parentNumber = parentWindow ? parentWindow->windowNumber() : 0;
    const CellRectangle wanted{row, column, width, height};
    for (zvSizedArea* area : mainControlContainer()->areas()) {
        auto* native = dynamic_cast<zvNativeControl*>(area);
        if (!native || native->controlTypeOf() != CONTROL_TAB_CONTAINER || native->screenNumOf() != parentNumber)
            continue;
        CellRectangle cells;
        native->cellRectangle(&cells.row, &cells.column, &cells.width, &cells.height);
        if (!(cells == wanted))
            continue;
        auto* ret = dynamic_cast<TabContainerWindow*>(native);
        if (!ret)
            zvassert("ret", "screenwindow", __LINE__);
        return ret;
    }
    ScreenControl* frame =
        ScreenControl::makeWindowFrameControl(CONTROL_TAB_CONTAINER, parentNumber, row, column, width, height);
    auto* container = new TabContainerWindow(toolkitParent, parentWindow, frame);
    Attribute attribute;
    if (parentWindow)
        attribute.copyFrom(parentWindow->windowAttribute());
    container->applyAttributes(attribute, attribute);
    return container;
}

// ---- opening --------------------------------------------------------------------------

ScreenWindow* createScreenWindow(ScreenWindow* parent, int32_t row, int32_t column, int32_t width, int32_t height,
                                 int borderLetter, const char* caption, int captionStyle, int32_t windowNumber,
                                 const char* picture, const char* const fonts[4], const char* tabCaption)
{
    wxWindow* toolkitParent;
    RowCol baseOffset;
    if (parent) {
        CellRectangle inside = parent->cellRectangle();
        row += inside.row;
        column += inside.column;
        toolkitParent = parent->screenWindow()->GetParent();
        baseOffset = parent->originOffset;
    } else {
        toolkitParent = mainScreenPanel();
        if (!toolkitParent)
            return nullptr;
    }
    ScreenWindow* window;
    if (tabCaption) {
        TabContainerWindow* tabs =
            findOrCreateTabContainer(toolkitParent, parent, row - 1, column - 1, width + 2, height + 2);
        ScreenControl* frame = ScreenControl::makeWindowFrameControl(CONTROL_TAB_PAGE, windowNumber, 0, 0, width,
                                                                     height);
        TabContainerPage* tabPage = tabs->addTabPage(tabCaption);
        window = new ScreenWindow(tabPage, nullptr, frame);
        tabPage->pageWindow = window;
        window->ownContainer = tabs;
        window->ownPage = tabPage;
        window->originOffset = RowCol(baseOffset.row + row, baseOffset.column + column);
    } else if (borderLetter) {
        ScreenControl* outerFrame = ScreenControl::makeWindowFrameControl(CONTROL_GUI_WINDOW, windowNumber, row - 1,
                                                                          column - 1, width + 2, height + 2);
        window = new ScreenWindow(toolkitParent, nullptr, outerFrame);
        ScreenControl* innerFrame =
            ScreenControl::makeWindowFrameControl(CONTROL_GUI_WINDOW, INTERIOR_WINDOW, 1, 1, width, height);
        window->clientWindow = new ScreenWindow(window, window, innerFrame);
        window->originOffset = baseOffset;
    } else {
        ScreenControl* frame =
            ScreenControl::makeWindowFrameControl(CONTROL_GUI_WINDOW, windowNumber, row, column, width, height);
        window = new ScreenWindow(toolkitParent, nullptr, frame);
        window->originOffset = baseOffset;
    }
    if (parent)
        window->fonts = parent->fonts;
    if (fonts)
        window->setWindowFonts(fonts[WINDOW_FONT], fonts[WINDOW_FONT_LABELS], fonts[WINDOW_FONT_TEXT],
                               fonts[WINDOW_FONT_BUTTONS]);
    if (borderLetter && !tabCaption)
        window->setWindowBorder(borderLetter, caption, captionStyle);
    if (hasText(picture))
        window->setWindowPicture(picture);
    window->tabOrderAnchor = new BaseWindow(window->controlParent(), wxID_ANY, wxPoint(-1, -1), wxSize(0, 0));
    window->setBounds();
    return window;
}

ScreenWindow* liveScreenWindow(void* object)
{
    for (ScreenWindow* window : liveWindows)
        if (window == object)
            return window;
    return nullptr;
}

ControlHost* unitControlHost(const ufcb* unit)
{
    return liveScreenWindow(unit->ufscreenWindow);
}

const std::vector<ScreenWindow*>& liveScreenWindows()
{
    return liveWindows;
}

int captionStyleOf(const char* caption)
{
    if (caption && caption[0] == '<')
        return CAPTION_LEFT;
    if (caption && caption[0] == '>')
        return CAPTION_RIGHT;
    return CAPTION_CENTRED;
}

bool advanceTabPage(zvNativeControl* source, bool forward)
{
    TabContainerWindow* tabs = dynamic_cast<TabContainerWindow*>(source);
    ScreenWindow* shows = source ? dynamic_cast<ScreenWindow*>(source->controlHost()) : nullptr;
    if (!tabs && shows)
        tabs = shows->tabContainer();
    if (!tabs || tabs->pageCount() < 2)
        return false;
    tabs->notebookWindow()->AdvanceSelection(forward);
    return true;
}
