// wxtext.cpp - byte strings to toolkit strings and back (Windows-1252).
#include "gui/wxtext.h"

#include <cstring>
#include <wx/strconv.h>

// Converts between byte strings and toolkit strings through one shared Windows-1252 converter,
// which is built on first use and serves both directions.
static wxCSConv& codePage()
{
    static wxCSConv conv(wxFONTENCODING_CP1252);
    return conv;
}

wxString bytesToWx(const char* bytes)
{
    return bytes ? bytesToWx(bytes, strlen(bytes)) : wxString();
}

wxString bytesToWx(const char* bytes, size_t length)
{
    return wxString(bytes, codePage(), length);
}

std::string wxToBytes(const wxString& text)
{
    std::string out;
    for (wxUniChar c : text) {
        char encoded[8];
        wchar_t wide[2] = {static_cast<wchar_t>(c.GetValue()), 0};
        size_t n = codePage().FromWChar(encoded, sizeof(encoded), wide, 1);
        // Anything but exactly one encoded byte counts as unencodable, so the result has one byte
        // per character.
        out.push_back(n == 1 ? encoded[0] : '?');
    }
    return out;
}
