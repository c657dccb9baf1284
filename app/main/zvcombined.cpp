// zvcombined.cpp - the process entry of zvcombined.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <wx/init.h>
#include <wx/app.h>

#include "app/entry.h"
#include "core/basic.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "screen/fonts.h"

static const char NO_DISPLAY_MESSAGE[] =
    "zvcombined: no display to open the window on: DISPLAY names none, or one that cannot be reached.\n"
    "A batch run on a machine without a screen runs under a virtual one: xvfb-run -a zvcombined ...\n";

int main(int argc, char** argv)
{
    processArgc = argc;
    processArgv = argv;
    installRuntimeHooks();
#ifdef ZV_LEAK_REPORT
    enableLeakReportAtExit();
#endif
    // Another process of ours may end this one with an exit code of its choice.
    osInstallTerminateHandler();
    // The terminal fonts lie beside the executable; the toolkit sees them
    // when they are known before it starts.
    char folder[ZV_MAX_PATH];
    if (osGetModuleFileName(folder, sizeof folder)) {
        if (char* slash = strrchr(folder, '/')) {
            slash[1] = 0;
            registerTerminalFonts(folder);
        }
    }
    // A run without a screen (cron, a service) ends with a code of its own
    // and says what it lacks, before the toolkit tries the display.
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        fprintf(stderr, "%s", NO_DISPLAY_MESSAGE);
        return EXIT_NO_DISPLAY;
    }
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk()) {
        fprintf(stderr, "%s", NO_DISPLAY_MESSAGE);
        return EXIT_NO_DISPLAY;
    }
    // As wxEntry goes on once the toolkit stands.
    if (!wxTheApp->CallOnInit())
        return EXIT_FATAL;
    int result = wxTheApp->OnRun();
    wxTheApp->OnExit();
    return result;
}
