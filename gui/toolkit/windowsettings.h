// windowsettings.h - the per-user store of window placements, fonts, the
// start-up dialog's position, the print-preview zoom and the date of the
// last start. The only code that reads or writes these entries.
#pragma once

#include <cstdint>

class wxPoint;
class wxRect;
class wxSize;

// "/LastUsed/year", "month", "day"; 0 for an absent entry.
void readLastUsedDate(int32_t* year, int32_t* month, int32_t* day);
void writeLastUsedDate(int32_t year, int32_t month, int32_t day);

// The text entry "/group/key". Reading fills text (size bytes) and answers
// whether the entry holds a non-empty value; writing stores text.
bool readWriteSetting(bool read, const char* group, const char* key, char* text, int32_t size);

// A window's placement under "Saved Sizes/<key><session id>". Writing
// stores each part given. Reading needs position and size: 10, 10 and
// 700 × 500 where nothing is stored, 700 × 500 for a maximized window; a
// stored font name replaces fontName (FONT_NAME_SIZE bytes).
void persistWindowSettings(bool read, const char* key, wxPoint* position, bool* maximized, wxSize* size,
                           char* fontName);
// "Splash Screen/WindowPosition"; (0, 0) when absent.
void persistSplashPosition(bool read, wxPoint* point);
// "Print Preview/Zoom"; 150 when absent.
void persistPreviewZoom(bool read, int32_t* zoom);

void splitRectangle(const wxRect& rectangle, wxPoint* position, wxSize* size);
