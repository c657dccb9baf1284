// printjobs.h - the screen side's printing: the printer set-up dialog and
// the native print job, handed to the printer channel at start-up.
#pragma once

#include "files/printjob.h"
#include "print/nwprinting.h"

class wxWindow;

// Starts the toolkit in a process that prints without the runtime's own
// application (a benchmark): false when it cannot (no display). The stop
// ends it.
bool startPrintingToolkit();
void stopPrintingToolkit();

// Installs the printer dialog, the maker of native jobs and the screen
// image print.
void installPrintJobServices();

// The printer set-up dialog: the toolkit's (GTK) print dialog over the main
// window, listing the print scheduler's printers. 1 OK, 0 cancelled, 6215
// without a display connection, or 6213 when it cannot be shown. An unattended run ends here instead
// ("printer selection").
int runPrinterDialog(PrinterDialogChoice* choice);

// PRINTSCREENIMAGE: a picture of the command console (GUI mode, the last
// key typed in its character window) or of the main frame, printed as one
// page on a "WIN:" printer name, else shown in the preview. A printer that
// cannot be chosen prints nothing.
void printScreenImage(const char* destination);
// The same for a given window.
void printWindowImage(wxWindow* source, const char* destination);
void installScreenImagePrint();
