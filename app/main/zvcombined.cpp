// zvcombined.cpp - the process entry of zvcombined.
#include <cstring>
#include <wx/app.h>

#include "app/entry.h"
#include "core/basic.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "screen/fonts.h"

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
    return wxEntry(argc, argv);
}
