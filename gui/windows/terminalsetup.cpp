// terminalsetup.cpp - terminal set-up on the screen side: the fonts the
// terminal window starts with; the PROMPT of shells is left as the
// environment has it.
#include "gui/windows/terminalsetup.h"

#include <cstdio>
#include <cstring>

#include "core/process.h"
#include "core/utils.h"
#include "gui/models/keyqueue.h"
#include "gui/toolkit/messagebox.h"
#include "gui/toolkit/terminalfonts.h"
#include "gui/windows/textwin.h"

// Replaces terminal fonts the window cannot use, by overwriting the shared name buffers and having
// the window reload. checkTerminalFonts settles the normal font first, because the 3D font falls
// back to its name. If a replacement fails too, the runtime ends with code 99.
bool firstTerminalSetUp = true;

static const char DEFAULT_FONT_NAME[] = "SystemPC";
static const char FALLBACK_FONT_NAME[] = "Terminal";

void setShellPrompt() {}

static void startupMessage(const char* format, const char* first, const char* second = "")
{
    char text[200];
    // One format serves both cases: snprintf ignores an argument the format does not use, and cuts
    // the text at 199 characters.
    snprintf(text, sizeof text, format, first, second);
    int32_t answer = 0;
    showMessageBox(text, "Startup Message", "OK", "EXCL", &answer);
}

// Names one font and looks both up again.
static void useFont(TextWin* window, char* buffer, const char* name)
{
    copyTextBounded(buffer, name, FONT_NAME_SIZE);
    window->reloadFonts();
}

[[noreturn]] static void endForFonts(const char* format, const char* first, const char* second = "")
{
    refuseUnattendedInput("font setup");
    startupMessage(format, first, second);
    exitRuntime(99);
}

// quiet silences only the notes about replacements; the messages that end the program do not
// depend on it.
void checkTerminalFonts(TextWin* window, bool quiet)
{
    // When the default name itself is the one that failed, this step is skipped and the fallback
    // comes next.
    if (!window->isCurrentFontGood() && strcmp(terminalFontName, DEFAULT_FONT_NAME) != 0) {
        if (!quiet)
            startupMessage("Setup: Font '%s' not found, default used.", terminalFontName);
        useFont(window, terminalFontName, DEFAULT_FONT_NAME);
    }
    if (!window->isCurrentFontGood()) {
        if (!quiet)
            startupMessage("Setup Error: Default Font '%s' not found.  Font '%s' will be used.", terminalFontName,
                           FALLBACK_FONT_NAME);
        // Overwrites the failed name, so the message above has to be shown first.
        useFont(window, terminalFontName, FALLBACK_FONT_NAME);
    }
    if (!window->isCurrentFontGood())
        endForFonts("Setup Error: Fonts '%s' '%s' not found.  Press a key to exit.", DEFAULT_FONT_NAME,
                    FALLBACK_FONT_NAME);
    if (!window->isCurrent3dFontGood()) {
        if (!quiet)
            startupMessage("Setup: 3D Font '%s' not found, defaulting to %s.", threeDFontName, terminalFontName);
        useFont(window, threeDFontName, terminalFontName);
    }
    if (!window->isCurrent3dFontGood())
        endForFonts("Setup Error: 3d Font '%s' not found.  Press a key to exit.", threeDFontName);
}
