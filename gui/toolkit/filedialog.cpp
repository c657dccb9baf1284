// filedialog.cpp - the file dialog, the theme switch and display texts.
#include "gui/toolkit/filedialog.h"

#include <cstring>
#include <strings.h>
#include <wx/filedlg.h>

#include "files/fileos.h"
#include "core/errors.h"
#include "files/qkname.h"
#include "gui/toolkit/baseframe.h"
#include "gui/toolkit/wxtext.h"

int runFileDialog(wxWindow* parent, const char* prefixedName, const char* path, char* chosen, int size)
{
    if (size > 0)
        chosen[0] = 0;
    const bool openDialog = strncasecmp(prefixedName, "OPEN:", 5) == 0;
    std::string directory = path, wildcard = "*", defaultFile;
    if (directory.find('*') != std::string::npos) {
        const size_t slash = directory.rfind('/');
        wildcard = slash == std::string::npos ? directory : directory.substr(slash + 1);
        directory = slash == std::string::npos ? std::string() : directory.substr(0, slash);
    }
    // A name that is no folder (a file, or one not made yet) is the file
    // proposed in its folder.
    if (!directory.empty() && fileOsIsDirectory(directory.c_str()) != 1) {
        const size_t slash = directory.rfind('/');
        defaultFile = slash == std::string::npos ? directory : directory.substr(slash + 1);
        directory = slash == std::string::npos ? std::string() : directory.substr(0, slash == 0 ? 1 : slash);
    }
    wxFileDialog dialog(parent, openDialog ? "Open" : "Save", bytesToWx(directory.c_str()),
                        bytesToWx(defaultFile.c_str()), bytesToWx(wildcard.c_str()),
                        openDialog ? wxFD_OPEN : wxFD_SAVE);
    presentWithFocus(&dialog);
    const int button = dialog.ShowModal();
    // The dialog goes now rather than when this returns, so that the focus
    // handed back is not taken again by the window going.
    dialog.Hide();
    returnFocusToTarget();
    if (button != wxID_OK)
        return ERR_DIALOG_CANCELLED;
    const std::string picked = wxToBytes(dialog.GetPath());
    if (osNameToQkName(picked.c_str(), chosen, size < FILEOS_MAX_PATH + 1 ? size : FILEOS_MAX_PATH + 1) != 0)
        return fileOsGetError();
    return 0;
}

void disableVisualTheme(wxWindow*) {}

std::string displayTextOf(const char* text, size_t length)
{
    std::string shown(text, length);
    for (char& c : shown) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 176 && byte <= 239)
            c = ' ';
    }
    return shown;
}
