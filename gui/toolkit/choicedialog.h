// choicedialog.h - the list-selection dialog's window class.
#pragma once

#include <wx/dialog.h>

class wxListBox;

class SelectChoice : public wxDialog {
public:
    SelectChoice(const char* caption, const char* const* choices, int count, int defaultIndex);
    // Runs the dialog modally: the selected line after "Ok", else the default.
    int choice();
    wxListBox* list() const { return listBox; }

private:
    wxListBox* listBox;
    int defaultIndex;
};
