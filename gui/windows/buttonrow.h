// buttonrow.h - the button row below the main frame's screen area: push
// buttons placed by character column whose clicks become keys.
#pragma once

#include <cstdint>
#include <vector>
#include <wx/button.h>

#include "core/valuetypes.h"
#include "gui/toolkit/baseframe.h"

// The longest caption a button keeps.
#define BUTTON_CAPTION_MAX 80

class ButtonRowButton : public wxButton {
public:
    ButtonRowButton(wxWindow* parent, int32_t row, int32_t column, int32_t width, const Attribute& attribute,
                    const char* caption, int32_t key, const wxPoint& position, const wxSize& size);
    ~ButtonRowButton() override;

    int32_t row, column, width;
    Attribute attribute;
    char* caption;
    int32_t key;

private:
    void onClick(wxCommandEvent& event);
    wxDECLARE_EVENT_TABLE();
};

class ButtonRowWindow : public BaseWindow {
public:
    ButtonRowWindow(wxWindow* parent, int32_t rows);

    // Removes every button of the row whose columns overlap the new span;
    // with a caption, adds the new button.
    void addButton(int32_t row, int32_t column, int32_t width, const Attribute& attribute, const char* caption,
                   int32_t key, bool disabled);
    void layoutButtons(const wxSize& size);
    // A button's pixel rectangle for the available width.
    wxRect buttonRect(int32_t row, int32_t column, int32_t width, int32_t availableWidth) const;

    const std::vector<ButtonRowButton*>& buttonList() const { return buttons; }
    int32_t rowCount() const { return rows; }
    int32_t rowHeightPixels() const { return rowHeight; }

private:
    // Gives the button its rectangle, or hides it when the rectangle is
    // smaller than the toolkit draws it in.
    void placeButton(ButtonRowButton* button, const wxRect& at);

    std::vector<ButtonRowButton*> buttons;
    int32_t rows, rowHeight, buttonHeight, topMargin;
};

// Whether the inclusive column ranges a0..a1 and b0..b1 share a column.
bool spansOverlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1);
// A window's size less its client size; 4 × 4 when either is not positive.
wxSize windowBorderSize(wxWindow* window);

// The main frame's button row: a button of at most BUTTON_CAPTION_MAX
// bytes of caption (an empty caption removes what the span overlaps).
void addButtonRowButton(int32_t row, int32_t column, int32_t width, const Attribute& attribute, const char* caption,
                        int32_t captionLength, int32_t key, bool disabled);
int32_t buttonRowCount();
