// terminalfonts.cpp - font names kept for the process, and the list of
// installed faces.
#include "gui/terminalfonts.h"

#include <cstring>
#include <wx/fontenum.h>

#include "core/zvalloc.h"
#include "gui/eventloop.h"
#include "gui/wxtext.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

// Keeps the names of the two fonts for the process and copies the installed faces into one flat
// block of fixed-size entries.
char terminalFontName[FONT_NAME_SIZE] = "SystemPC";
char threeDFontName[FONT_NAME_SIZE] = "";

void enumerateFontNames(int32_t* count, char** list)
{
    *count = 0;
    *list = nullptr;
    if (!isEventLoopActive())
        return;
    bool fixedOnly = !(Clientfieldsconfig.guiFlags & GUI_ON);
    wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, fixedOnly);
    if (faces.empty())
        return;
    // Until here the results say none, so an early return, also after a failed allocation, leaves
    // the caller an empty list.
    char* block = static_cast<char*>(ZV_CALLOC(faces.size(), FONT_LIST_ENTRY));
    if (!block)
        return;
    for (size_t i = 0; i < faces.size(); i++) {
        std::string name = wxToBytes(faces[i]);
        // The copy stops one byte short of the entry, which keeps its last byte for the NUL.
        strncpy(block + i * FONT_LIST_ENTRY, name.c_str(), FONT_LIST_ENTRY - 1);
    }
    *count = static_cast<int32_t>(faces.size());
    *list = block;
}
