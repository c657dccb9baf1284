// wxtext.h - the one crossing between the runtime's byte strings and the
// toolkit's strings: Windows-1252 for native controls, captions and menus.
#pragma once

#include <cstdint>
#include <string>
#include <wx/string.h>

wxString bytesToWx(const char* bytes);
wxString bytesToWx(const char* bytes, size_t length);
// The bytes of a toolkit string; characters outside the code page become '?'.
std::string wxToBytes(const wxString& text);

// The character window's cells: bytes 0-255 in code page 437, with the
// glyphs of the control codes (1-31 and 127) rather than the controls.
wxUniChar cp437Char(uint8_t byte);
wxString cp437ToWx(const uint8_t* bytes, size_t length);
