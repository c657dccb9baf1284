// choice.cpp - the list-selection dialog.
#include "gui/toolkit/choice.h"
#include "gui/toolkit/choicedialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include "core/process.h"
#include "gui/toolkit/eventloop.h"
#include "gui/toolkit/wxtext.h"

// Runs a modal list dialog and turns its outcome into an index, falling back to the caller's
// default when no line is confirmed.
SelectChoice::SelectChoice(const char* caption, const char* const* choices, int count, int defaultChoice)
    : wxDialog(nullptr, wxID_ANY, bytesToWx(caption)), defaultIndex(defaultChoice)
{
    listBox = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    for (int i = 0; i < count; i++)
        listBox->Append(bytesToWx(choices[i]));
    // A default outside 0 to count - 1 preselects nothing, but choice() can still return it
    // unchanged, so -1 comes back as -1.
    if (defaultIndex >= 0 && defaultIndex < count)
        listBox->SetSelection(defaultIndex);
    auto* button = new wxButton(this, wxID_OK, "Ok");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Expanding fills the width, which centres the list as well.
    sizer->Add(listBox, 1, wxEXPAND | wxALL | wxFIXED_MINSIZE, 10);
    sizer->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    SetSizer(sizer);
    sizer->SetSizeHints(this);
    Show();
    button->SetDefault();
}

int SelectChoice::choice()
{
    if (ShowModal() == wxID_OK) {
        int selected = listBox->GetSelection();
        return selected == wxNOT_FOUND ? defaultIndex : selected;
    }
    return defaultIndex;
}

int runSelectChoice(const char* caption, const char* const* choices, int count, int defaultIndex)
{
    // Without an event loop or a user the modal call would have nobody to end it, so the default
    // is returned before any window is made.
    if (!isEventLoopActive() || unattendedMode)
        return defaultIndex;
    auto* dialog = new SelectChoice(caption, choices, count, defaultIndex);
    int chosen = dialog->choice();
    // Destroy defers the deletion until events still pending for the dialog are handled.
    dialog->Destroy();
    return chosen;
}
