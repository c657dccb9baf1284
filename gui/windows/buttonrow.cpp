// buttonrow.cpp - the button row and its buttons.
#include "gui/windows/buttonrow.h"

#include <cstring>
#include <wx/dcclient.h>

#include "core/basic.h"
#include "core/zvalloc.h"
#include "gui/models/keyqueue.h"
#include "gui/models/textgrid.h"
#include "gui/toolkit/controlstyle.h"
#include "gui/toolkit/wxtext.h"
#include "gui/windows/mainwindows.h"
#include "link/fieldsconfig.h"
#include "screen/palette.h"

// Lays native buttons over the columns of the character grid and turns a click into a key on the
// key queue. addButtonRowButton bounds and terminates the caption, then hands it to the main row's
// window, which removes overlapped buttons before it creates and places the new one. Each button
// remembers its row, column and width in cells, so layoutButtons can work out its pixels afresh
// for a new window width.
wxBEGIN_EVENT_TABLE(ButtonRowButton, wxButton)
    EVT_BUTTON(wxID_ANY, ButtonRowButton::onClick)
wxEND_EVENT_TABLE()

ButtonRowButton::ButtonRowButton(wxWindow* parent, int32_t row, int32_t column, int32_t width,
                                 const Attribute& attribute, const char* caption, int32_t key,
                                 const wxPoint& position, const wxSize& size)
    : wxButton(parent, wxID_ANY, bytesToWx(caption), position, size, 0, wxDefaultValidator, "button"),
      row(row), column(column), width(width), attribute(attribute), caption(ZV_STRDUP(caption)), key(key)
{
    // With the GUI off the fields' attributes give the character cells'
    // colours; the row's buttons, as the frame's other parts, keep the
    // toolkit's own.
    if (Clientfieldsconfig.guiFlags & GUI_ON) {
        SetForegroundColour(foregroundColour(attribute));
        SetBackgroundColour(backgroundColour(attribute));
    }
}

ButtonRowButton::~ButtonRowButton()
{
    // The button owns this copy of the caption, duplicated in the constructor.
    ZV_FREE(caption);
}

void ButtonRowButton::onClick(wxCommandEvent&)
{
    pushKey(key, nullptr);
}

ButtonRowWindow::ButtonRowWindow(wxWindow* parent, int32_t rows)
    : BaseWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"), rows(maxOf(rows, 0))
{
    wxClientDC dc(this);
    dc.SetMapMode(wxMM_POINTS);
    rowHeight = dc.LogicalToDeviceYRel(30);
    buttonHeight = dc.LogicalToDeviceYRel(24);
    topMargin = dc.LogicalToDeviceYRel(3);
    // The three heights are converted separately, so the button is trimmed until it and the margin
    // fit the row: a row of 10 with margin 2 cuts a button of 9 to 8. It never goes below 1 this
    // way.
    while (buttonHeight > 1 && rowHeight < buttonHeight + topMargin)
        buttonHeight--;
    if (this->rows == 0)
        Hide();
}

bool spansOverlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1)
{
    // Both ends are inclusive: columns 0-9 and 9-12 overlap, 0-9 and 10-12 do not.
    return a0 <= b1 && b0 <= a1;
}

wxRect ButtonRowWindow::buttonRect(int32_t row, int32_t column, int32_t width, int32_t availableWidth) const
{
    // Without a grid, 80 columns are assumed. Multiplying before the integer division keeps the
    // precision: in 800 pixels, column 10 with width 8 starts at 100 and is 80 wide.
    const int32_t columns = terminalGrid ? maxOf(terminalGrid->columnCount(), 1) : 80;
    return wxRect(column * availableWidth / columns, row * rowHeight + topMargin, width * availableWidth / columns,
                  buttonHeight);
}

void ButtonRowWindow::addButton(int32_t row, int32_t column, int32_t width, const Attribute& attribute,
                                const char* caption, int32_t key, bool disabled)
{
    for (size_t k = 0; k < buttons.size();) {
        ButtonRowButton* old = buttons[k];
        if (old->row == row && spansOverlap(old->column, old->column + old->width - 1, column, column + width - 1)) {
            // The pointer leaves the list before the button is destroyed, so a later layout cannot
            // reach a dead button.
            buttons.erase(buttons.begin() + static_cast<long>(k));
            old->Destroy();
            k = 0;   // the scan starts over after a removal
            continue;
        }
        k++;
    }
    // An empty or null caption therefore only clears the buttons in its span.
    if (!caption || !*caption)
        return;
    wxRect at = buttonRect(row, column, width, GetClientSize().x);
    // The row window is the parent and destroys the button with itself; the list holds plain
    // pointers for lookup and layout.
    auto* button = new ButtonRowButton(this, row, column, width, attribute, caption, key, at.GetPosition(),
                                       wxDefaultSize);
    if (disabled)
        button->Disable();
    placeButton(button, at);
    buttons.push_back(button);
}

void ButtonRowWindow::layoutButtons(const wxSize& size)
{
    for (ButtonRowButton* button : buttons)
        placeButton(button, buttonRect(button->row, button->column, button->width, size.x));
}

void ButtonRowWindow::placeButton(ButtonRowButton* button, const wxRect& at)
{
    // A rectangle with no room for the button's frame (a window shrunk far
    // below its columns) hides the button until the row gives it room.
    const wxSize least = toolkitMinimumSize(button);
    // A button that does not fit keeps its previous size while hidden, and the next layout tests
    // it again.
    const bool fits = at.width >= least.x && at.height >= least.y;
    if (fits)
        button->SetSize(at);
    button->Show(fits);
}

wxSize windowBorderSize(wxWindow* window)
{
    wxSize border = window->GetSize() - window->GetClientSize();
    // If either direction shows no border, both fall back to 4.
    if (border.x <= 0 || border.y <= 0)
        return wxSize(4, 4);
    return border;
}

void addButtonRowButton(int32_t row, int32_t column, int32_t width, const Attribute& attribute, const char* caption,
                        int32_t captionLength, int32_t key, bool disabled)
{
    ButtonRowWindow* buttons = mainButtonRow();
    if (!buttons)
        return;
    // Nothing beyond the longest caption is copied.
    char text[BUTTON_CAPTION_MAX + 1];
    // A null caption or a negative length becomes 0, which passes on an empty text and so removes
    // what lies there. The upper bound leaves the last byte of text for the NUL.
    int32_t length = caption ? clampBetween(0, BUTTON_CAPTION_MAX, captionLength) : 0;
    if (length)
        memcpy(text, caption, static_cast<size_t>(length));
    text[length] = 0;
    buttons->addButton(row, column, width, attribute, text, key, disabled);
}

int32_t buttonRowCount()
{
    ButtonRowWindow* buttons = mainButtonRow();
    return buttons ? buttons->rowCount() : 0;
}
