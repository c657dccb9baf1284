// printjobs.h - the screen side's printing: the printer set-up dialog and
// the native print job, handed to the printer channel at start-up.
#pragma once

#include "files/printjob.h"
#include "print/nwprinting.h"

// Installs the printer dialog and the maker of native jobs.
void installPrintJobServices();

// The printer set-up dialog: the toolkit's (GTK) print dialog over the main
// window, listing the print scheduler's printers. 1 OK, 0 cancelled, or
// 6213 when it cannot be shown. An unattended run ends here instead
// ("printer selection").
int runPrinterDialog(PrinterDialogChoice* choice);
