// screenwindow.cpp - screen windows: the native child window of every window
// unit in GUI mode, placed by cell arithmetic in the main frame's screen
// area, with its border box and caption.
//
// Windows opened inside windows are siblings in the toolkit: a child takes
// its parent's toolkit parent and adds the parent's interior origin to its
// own cells. A bordered window is two windows: the outer one on the border
// cells, holding the group box that draws the frame line through the middle
// of the border cells, and the interior one cell in, holding the fields.
#include "gui/screenwindow.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <wx/statbox.h>

#include "core/basic.h"
#include "files/ufcb.h"
#include "gui/mainframe.h"
#include "gui/screencontrol.h"
#include "gui/screenservices.h"
#include "gui/textwin.h"
#include "gui/visibility.h"
#include "gui/windowframe.h"
#include "gui/wxtext.h"
#include "link/fieldsconfig.h"
#include "link/handles.h"
#include "screen/palette.h"

ScreenWindow* mainScreenWindow = nullptr;

namespace {

// Every screen window alive, so that a window object read from a unit
// record is used only when it is one of them.
std::vector<ScreenWindow*> liveWindows;

// The frame control number of a bordered window's interior.
constexpr int32_t INTERIOR_WINDOW_NUMBER = 227;

wxSize cellSize()
{
    if (!textWin)
        return wxSize(1, 1);
    return wxSize(maxOf(textWin->grid().cellPixelWidth(), 1), maxOf(textWin->grid().cellPixelHeight(), 1));
}

wxRect pixelRectangle(const CellRectangle& cells)
{
    wxSize cell = cellSize();
    return wxRect(cells.column * cell.x, cells.row * cell.y, cells.width * cell.x, cells.height * cell.y);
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

}  // namespace

wxBEGIN_EVENT_TABLE(ScreenWindow, BaseWindow)
    EVT_KEY_DOWN(ScreenWindow::onKeyDown)
    EVT_KEY_UP(ScreenWindow::onKeyUp)
    EVT_CHAR(ScreenWindow::onChar)
wxEND_EVENT_TABLE()

ScreenWindow::ScreenWindow(wxWindow* toolkitParent, ScreenWindow* outer, int32_t windowNumber,
                           const CellRectangle& frame)
    : BaseWindow(toolkitParent, wxID_ANY, pixelRectangle(frame).GetPosition(), pixelRectangle(frame).GetSize(),
                 wxCLIP_SIBLINGS, "panel"),
      outerWindow(outer), number(windowNumber), frameCells(frame)
{
    setAcceptsFocus(true);
    Raise();
    liveWindows.push_back(this);
}

ScreenWindow::~ScreenWindow()
{
    // The toolkit deletes an interior after its outer window's destructor:
    // it must not reach back to the outer window then.
    if (clientWindow)
        clientWindow->outerWindow = nullptr;
    if (outerWindow && outerWindow->clientWindow == this)
        outerWindow->clientWindow = nullptr;
    liveWindows.erase(std::remove(liveWindows.begin(), liveWindows.end(), this), liveWindows.end());
    releaseScreenObjectHandle(this);
    if (mainScreenWindow == this)
        mainScreenWindow = nullptr;
}

void ScreenWindow::destroyNative()
{
    if (clientWindow)
        clientWindow->destroyNative();
    Destroy();
}

wxWindow* ScreenWindow::controlParent()
{
    return clientWindow ? clientWindow : this;
}

CellRectangle ScreenWindow::cellRectangle() const
{
    CellRectangle cells = frameCells;
    if (clientWindow) {
        cells.row++;
        cells.column++;
        cells.width -= 2;
        cells.height -= 2;
    }
    return cells;
}

RowCol ScreenWindow::absolutePosition() const
{
    CellRectangle cells = cellRectangle();
    return RowCol(cells.row + originOffset.row, cells.column + originOffset.column);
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
    wxSize cell = cellSize(), size = GetSize();
    // The frame line runs through the middle of the border cells.
    wxRect box(cell.x / 2, 0, size.x - 2 * (cell.x / 2), size.y - cell.y / 2);
    borderBox = new wxStaticBox(this, wxID_ANY, displayableCaption(caption), box.GetPosition(), box.GetSize(),
                                captionAlignment(captionStyle) | borderStyle(borderLetter) | wxCLIP_SIBLINGS,
                                "groupBox");
    borderBox->SetFont(GetFont());
    borderBox->SetBackgroundColour(GetBackgroundColour());
    borderBox->SetForegroundColour(GetForegroundColour());
    borderBox->Lower();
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
    if (borderBox) {
        borderBox->SetBackgroundColour(backgroundColour(attribute));
        borderBox->SetForegroundColour(foregroundColour(attribute));
    }
    Refresh();
}

void ScreenWindow::applyAttributes(const Attribute& attribute)
{
    attributeShown = attribute;
    wxWindow* target = controlParent();
    target->SetBackgroundColour(backgroundColour(attribute));
    target->SetForegroundColour(foregroundColour(attribute));
    target->Refresh();
}

void ScreenWindow::setBounds()
{
    SetSize(pixelRectangle(frameCells));
    if (clientWindow)
        clientWindow->setBounds();
    if (borderBox) {
        wxSize cell = cellSize(), size = GetSize();
        borderBox->SetSize(cell.x / 2, 0, size.x - 2 * (cell.x / 2), size.y - cell.y / 2);
    }
}

// Keys typed into the window reach the program as the character window's
// keys do.
void ScreenWindow::onKeyDown(wxKeyEvent& event)
{
    if (textWin)
        textWin->handleKeyDown(event, nullptr);
    else
        event.Skip();
}

void ScreenWindow::onKeyUp(wxKeyEvent& event)
{
    if (textWin)
        textWin->handleKeyUp(event, nullptr);
    else
        event.Skip();
}

void ScreenWindow::onChar(wxKeyEvent& event)
{
    if (textWin)
        textWin->handleChar(event, nullptr);
    else
        event.Skip();
}

ScreenWindow* createScreenWindow(ScreenWindow* parent, int32_t row, int32_t column, int32_t width, int32_t height,
                                 int borderLetter, const char* caption, int captionStyle, int32_t windowNumber)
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
        if (!mainFrame)
            return nullptr;
        toolkitParent = mainFrame->screenPanel();
    }
    ScreenWindow* window;
    if (borderLetter) {
        window = new ScreenWindow(toolkitParent, nullptr, windowNumber,
                                  CellRectangle{row - 1, column - 1, width + 2, height + 2});
        window->clientWindow = new ScreenWindow(window, window, INTERIOR_WINDOW_NUMBER,
                                                CellRectangle{1, 1, width, height});
    } else {
        window = new ScreenWindow(toolkitParent, nullptr, windowNumber, CellRectangle{row, column, width, height});
    }
    window->originOffset = baseOffset;
    window->SetFont(mainFrame ? mainFrame->GetFont() : window->GetFont());
    if (borderLetter)
        window->setWindowBorder(borderLetter, caption, captionStyle);
    window->tabOrderAnchor = new BaseWindow(window->controlParent(), wxID_ANY, wxPoint(-1, -1), wxSize(0, 0));
    return window;
}

ScreenWindow* liveScreenWindow(void* object)
{
    for (ScreenWindow* window : liveWindows)
        if (window == object)
            return window;
    return nullptr;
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

// ---- the windows of window units ---------------------------------------------

namespace {

bool guiMode()
{
    return Clientfieldsconfig.guiFlags & GUI_ON;
}

constexpr size_t BORDER_BYTES = 8;
constexpr uint8_t SINGLE_TOP_LEFT = 218;

}  // namespace

// The text is the border specification for a bordered unit (its caption
// after the eight frame bytes), else the caption alone.
int openScreenWindow(ufcb* unit, ufcb* parent, const char* text, int shadow, const Attribute* border,
                     const char* const texts[6], int leaveCoveredControls)
{
    if (!guiMode() || !unit)
        return 0;
    const char* caption = text ? text : "";
    int letter = 0;
    if (unit->ufborder & 1) {
        // The record carries no BORDER= letter: single-line corners were 'S'.
        letter = static_cast<uint8_t>(caption[0]) == SINGLE_TOP_LEFT ? 'S' : 'D';
        caption = strnlen(caption, BORDER_BYTES) == BORDER_BYTES ? caption + BORDER_BYTES : "";
    }
    int style = captionStyleOf(caption);
    if (caption[0] == '<' || caption[0] == '>')
        caption++;
    ScreenWindow* parentWindow = parent ? liveScreenWindow(parent->ufscreenWindow) : nullptr;
    // Inside a parent window the cells count from its interior; without one
    // from the screen's corner.
    RowCol at = parentWindow ? unit->ufwinpos : unit->ufwinorg;
    destroyUnitWindow(unit);
    ScreenWindow* window = createScreenWindow(parentWindow, at.row, at.column, unit->ufwinsize.column,
                                              unit->ufwinsize.row, letter, caption, style, unit->ufnbr);
    if (!window)
        return 0;
    unit->ufscreenWindow = window;
    window->applyAttributes(unit->ufattr);
    if (border)
        window->setFrameColours(*border);
    window->Show();
    if (unit->ufnbr == 0) {
        mainScreenWindow = window;
        focusMainScreen();
    }
    if (Clientfieldsconfig.forceVisibility)
        copyCoveredControls(window);
    return 0;
}

void destroyUnitWindow(ufcb* unit)
{
    if (ScreenWindow* window = liveScreenWindow(unit->ufscreenWindow))
        window->destroyNative();
    unit->ufscreenWindow = nullptr;
}

void setUnitWindowCaption(ufcb* unit, const char* border)
{
    ScreenWindow* window = liveScreenWindow(unit->ufscreenWindow);
    if (!window)
        return;
    const char* caption = "";
    if (border && border[0] && strnlen(border, BORDER_BYTES) == BORDER_BYTES && border[BORDER_BYTES])
        caption = border + BORDER_BYTES;
    int style = captionStyleOf(caption);
    if (caption[0] == '<' || caption[0] == '>')
        caption++;
    window->setCaption(style, caption);
}
