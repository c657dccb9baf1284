// screensettings.cpp - the screen side's settings record.
#include "gui/toolkit/screensettings.h"

#include <cstdio>
#include <cstring>

#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "gui/toolkit/clipboard.h"
#include "gui/toolkit/eventloop.h"
#include "gui/toolkit/terminalfonts.h"
#include "link/fieldsconfig.h"
#include "screen/colors.h"
#include "screen/fonts.h"

// Keeps the one settings record the terminal reads and answers numbered environment queries.
// takeScreenSettings copies a fields configuration into the static record that screenSettings
// hands out, so every caller shares the same object. queryClientEnvValue picks a source by index,
// formats or fetches its text and mostly passes it through copyEnvText into the caller's buffer.
// setClientEnvValue goes the other way, for the clipboard alone.
ScreenSettings& screenSettings()
{
    static ScreenSettings settings;
    return settings;
}

void takeScreenSettings(const FieldsConfig& config)
{
    ScreenSettings& settings = screenSettings();
    settings.screenN = config.screenN;
    settings.screenH = config.screenH;
    settings.screenB = config.screenB;
    settings.screenU = config.screenU;
    settings.screenR = config.screenR;
    settings.screenS = config.screenS;
    settings.caretShape = config.cursorShape;
    settings.lineDrawStyle = config.graphicLinedraw;
    settings.threeDFields = config.fields3d != 0;
    settings.wheelAsArrows = config.wheelAsArrows != 0;
}

// The palette slot of each COLOR.* name, from index 4 on.
static const int colorEnvSlots[] = {20, 21, 18, 19, 24, 25, 26, 27, 28};

// A text exactly as long as the buffer still fits, since no NUL is copied: "#0000FF" needs a
// length of 7, and 6 gives -1 with the buffer untouched.
static int32_t copyEnvText(const char* text, char* buffer, int32_t length)
{
    int32_t n = static_cast<int32_t>(strlen(text));
    if (n > length)
        return -1;
    memcpy(buffer, text, n);
    return n;
}

int32_t queryClientEnvValue(int32_t index, char* buffer, int32_t length)
{
    char text[64];
    // The clipboard and the system's colours need the running toolkit.
    if (index >= 3 && index <= 12 && !isEventLoopActive())
        return -2;
    switch (index) {
    case 3: {
        // The clipboard's reader wants room for its NUL as well.
        char* clip = static_cast<char*>(ZV_MALLOC(static_cast<size_t>(length) + 1));
        int n = clip ? readClipboardText(clip, length + 1, false) : 0;
        if (n > 0)
            memcpy(buffer, clip, n);
        ZV_FREE(clip);
        // A failed clipboard read counts as empty text, so its negative result is not mistaken for
        // the -1 and -2 codes.
        return n < 0 ? 0 : n;
    }
    case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
        // Index 4 takes slot 20 and index 12 takes slot 28; a colour value of 255 is padded to
        // "#0000FF".
        snprintf(text, sizeof text, "#%06X", paletteRgb(colorEnvSlots[index - 4]));
        return copyEnvText(text, buffer, length);
    case 13: case 14:
        // The main window's default font, which has no face of its own.
        fontFlagsText(FontFlags(), text, sizeof text);
        return copyEnvText(text, buffer, length);
    case 15: return copyEnvText(terminalFontName, buffer, length);
    case 16: return copyEnvText(threeDFontName, buffer, length);
    default: return -2;
    }
}

void setClientEnvValue(int32_t index, const char* text)
{
    if (index == 3 && isEventLoopActive())
        writeClipboardText(text, static_cast<int>(strlen(text)));
}
