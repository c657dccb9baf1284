// zvcombined.cpp - the process entry of zvcombined.
#include <wx/app.h>

#include "app/entry.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/zvalloc.h"

int main(int argc, char** argv)
{
    processArgc = argc;
    processArgv = argv;
    installRuntimeHooks();
    enableLeakReportAtExit();
    // Another process of ours may end this one with an exit code of its choice.
    osInstallTerminateHandler();
    return wxEntry(argc, argv);
}
