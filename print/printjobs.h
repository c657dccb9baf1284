// printjobs.h - the screen side's printing: the printer set-up dialog and
// the native print job, handed to the printer channel at start-up.
#pragma once

#include "files/printjob.h"

class wxPrintData;

// Installs the printer dialog and the maker of native jobs.
void installPrintJobServices();

// The printer set-up dialog: the toolkit's (GTK) print dialog over the main
// window, listing the print scheduler's printers. 1 OK, 0 cancelled, or
// 6213 when it cannot be shown. An unattended run ends here instead
// ("printer selection").
int runPrinterDialog(PrinterDialogChoice* choice);

// The native job (kinds 3 and 4): its printer and copies live in the
// toolkit's print settings, with the settings a program asked for before
// the printer was chosen put back over them.
class NWPrinting : public PrintJob {
public:
    NWPrinting(int copies, const char* documentName, bool preview);
    ~NWPrinting() override;
    int useDefaultPrinter() override;
    int useNamedPrinter() override;
    int choosePrinter() override;
    int printFile(int spoolHandle, bool discard) override;
    int getTray() override;
    int getMedia() override;

    // A setting asked for before the printer is chosen.
    struct Pending {
        bool set = false;
        int value = 0;
    };
    Pending quality, orientation, paper, tray, media;
    wxPrintData* settings;
    bool preview;

private:
    void applyPrinterSettings(const char* printerName);
    void applyPendingPrintSettings();
};
