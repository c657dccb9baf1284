// windowsettings.cpp - the per-user store of window settings.
//
// Entries of the toolkit's configuration store (text unless noted):
//   /LastUsed/year, month, day            integers
//   /Saved Sizes/<key><session>/WindowPosition   "M-x,y" maximized, "A-x,y" not
//   /Saved Sizes/<key><session>/WindowSize       "WxH"
//   /Saved Sizes/<key><session>/Font             face name
//   /Splash Screen/WindowPosition         "x,y"
//   /Print Preview/Zoom                   "zoom"
// A value that does not match its form leaves what was not parsed at its
// default.
#include "gui/toolkit/windowsettings.h"

#include <cstdio>
#include <wx/config.h>
#include <wx/gdicmn.h>

#include "core/utils.h"
#include "gui/toolkit/terminalfonts.h"
#include "gui/toolkit/wxtext.h"
#include "link/fieldsconfig.h"

namespace {

// Every read and write below goes through this shared configuration object, which the toolkit
// creates on the first call if none is set yet.
wxConfigBase* store()
{
    return wxConfigBase::Get(true);
}

long readNumber(const char* path)
{
    long value = 0;
    store()->Read(path, &value, 0L);
    return value;
}

}  // namespace

void readLastUsedDate(int32_t* year, int32_t* month, int32_t* day)
{
    *year = static_cast<int32_t>(readNumber("/LastUsed/year"));
    *month = static_cast<int32_t>(readNumber("/LastUsed/month"));
    *day = static_cast<int32_t>(readNumber("/LastUsed/day"));
    store()->Flush();
}

void writeLastUsedDate(int32_t year, int32_t month, int32_t day)
{
    store()->Write("/LastUsed/year", static_cast<long>(year));
    store()->Write("/LastUsed/month", static_cast<long>(month));
    store()->Write("/LastUsed/day", static_cast<long>(day));
    // One flush after the third write puts the whole date into permanent storage together.
    store()->Flush();
}

// Both directions build the same path from group and key, so what one call writes a later one
// finds. When reading, the answer depends on the whole stored value, even where size is too small
// to hold it; a size of 0 leaves text untouched and only tells whether there is a value.
bool readWriteSetting(bool read, const char* group, const char* key, char* text, int32_t size)
{
    wxString path = "/" + bytesToWx(group) + "/" + bytesToWx(key);
    if (!read) {
        store()->Write(path, bytesToWx(text));
        store()->Flush();
        return true;
    }
    store()->Flush();
    std::string value = wxToBytes(store()->Read(path, wxString()));
    if (size > 0)
        copyTextBounded(text, value.c_str(), static_cast<size_t>(size));
    return !value.empty();
}

void persistWindowSettings(bool read, const char* key, wxPoint* position, bool* maximized, wxSize* size,
                           char* fontName)
{
    char group[64];
    // The session number follows the key directly: key "Main" in session 2 gives the group "Saved
    // Sizes/Main2", so sessions keep separate placements.
    snprintf(group, sizeof(group), "Saved Sizes/%s%i", key, static_cast<int>(Clientfieldsconfig.sessionID));
    char text[FONT_NAME_SIZE + 32];
    if (!read) {
        if (position) {
            // A null maximized pointer is written as not maximized. Position 20, -5 then becomes
            // "A-20,-5".
            snprintf(text, sizeof(text), "%c-%d,%d", maximized && *maximized ? 'M' : 'A', position->x, position->y);
            readWriteSetting(false, group, "WindowPosition", text, sizeof(text));
        }
        if (size) {
            snprintf(text, sizeof(text), "%dx%d", size->x, size->y);
            readWriteSetting(false, group, "WindowSize", text, sizeof(text));
        }
        if (fontName)
            readWriteSetting(false, group, "Font", fontName, FONT_NAME_SIZE);
        return;
    }
    // These defaults survive wherever an entry is absent or sscanf stops early, because only the
    // numbers it parses are overwritten.
    wxRect rectangle(10, 10, 700, 500);
    bool isMaximized = false;
    if (readWriteSetting(true, group, "WindowPosition", text, sizeof(text))) {
        isMaximized = text[0] == 'M';
        // The scan starts after the letter, and the "-" in the format consumes the separator so
        // that it is not taken as a sign: "M-20,-5" gives 20 and -5.
        sscanf(text + 1, "-%d,%d", &rectangle.x, &rectangle.y);
    }
    if (readWriteSetting(true, group, "WindowSize", text, sizeof(text)))
        sscanf(text, "%dx%d", &rectangle.width, &rectangle.height);
    // The name is read into text first, so fontName keeps the caller's value when no font is
    // stored.
    if (fontName && readWriteSetting(true, group, "Font", text, FONT_NAME_SIZE))
        copyTextBounded(fontName, text, FONT_NAME_SIZE);
    splitRectangle(rectangle, position, size);
    // A maximized window keeps its stored position, but the size just read gives way to the
    // default.
    if (isMaximized)
        *size = wxSize(700, 500);
    if (maximized)
        *maximized = isMaximized;
}

void persistSplashPosition(bool read, wxPoint* point)
{
    char text[48];
    if (!read) {
        snprintf(text, sizeof(text), "%d,%d", point->x, point->y);
        readWriteSetting(false, "Splash Screen", "WindowPosition", text, sizeof(text));
        return;
    }
    *point = wxPoint(0, 0);
    // The point is already zeroed, so an incomplete entry such as "30" gives 30, 0.
    if (readWriteSetting(true, "Splash Screen", "WindowPosition", text, sizeof(text)))
        sscanf(text, "%d,%d", &point->x, &point->y);
}

void persistPreviewZoom(bool read, int32_t* zoom)
{
    char text[24];
    if (!read) {
        snprintf(text, sizeof(text), "%i", static_cast<int>(*zoom));
        readWriteSetting(false, "Print Preview", "Zoom", text, sizeof(text));
        return;
    }
    *zoom = 150;
    int value;
    // The zoom is replaced only when a number was parsed. %i also accepts base prefixes, so "0x64"
    // reads as 100.
    if (readWriteSetting(true, "Print Preview", "Zoom", text, sizeof(text)) && sscanf(text, "%i", &value) == 1)
        *zoom = value;
}

void splitRectangle(const wxRect& rectangle, wxPoint* position, wxSize* size)
{
    *position = rectangle.GetPosition();
    *size = rectangle.GetSize();
}
