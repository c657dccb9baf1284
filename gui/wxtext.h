// wxtext.h - the one crossing between the runtime's byte strings and the
// toolkit's strings: Windows-1252 for native controls, captions and menus.
#pragma once

#include <wx/string.h>

wxString bytesToWx(const char* bytes);
wxString bytesToWx(const char* bytes, size_t length);
// The bytes of a toolkit string; characters outside the code page become '?'.
std::string wxToBytes(const wxString& text);
