// zvcombined.cpp - the process entry of zvcombined.
#include <wx/app.h>

#include "core/entry.h"
#include "core/zvalloc.h"

int main(int argc, char** argv)
{
    processArgc = argc;
    processArgv = argv;
    enableLeakReportAtExit();
    return wxEntry(argc, argv);
}
