// terminalfonts.cpp - font names kept for the process, and the list of the
// installed faces.
#include "gui/toolkit/terminalfonts.h"

#include <cstring>
#include <wx/fontenum.h>

#include "core/zvalloc.h"
#include "gui/toolkit/eventloop.h"
#include "gui/toolkit/wxtext.h"
#include "link/fieldsconfig.h"

// Keeps two font names in process-wide buffers and packs the converted names of the installed
// faces into one block of fixed-size entries.
char terminalFontName[FONT_NAME_SIZE] = "SystemPC";
char threeDFontName[FONT_NAME_SIZE] = "";

void enumerateFontNames(int32_t* count, char** list)
{
    *count = 0;
    *list = nullptr;
    if (!isEventLoopActive())
        return;
    const bool gui = Clientfieldsconfig.guiFlags & GUI_ON;
    wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, !gui);
    *list = static_cast<char*>(ZV_CALLOC(faces.size() + 1, FONT_NAME_SIZE));
    if (!*list)
        return;
    int32_t n = 0;
    for (const wxString& face : faces) {
        std::string name = wxToBytes(face);
        // The NUL needs a byte, so 31 bytes is the longest name kept; n advances only for kept
        // names, which leaves no gaps.
        if (name.empty() || name.size() >= FONT_NAME_SIZE)
            continue;
        memcpy(*list + n * FONT_NAME_SIZE, name.c_str(), name.size() + 1);
        n++;
    }
    *count = n;
}
