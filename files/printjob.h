// printjob.h - print jobs: what carries one printer unit's output to a
// printer. A job knows its printer (chosen once, at OPEN, from the text
// after the device word: "default", "10", "select" or part of a printer's
// name), its number of copies and its document name, and prints the unit's
// spool file when the unit is closed.
//
// Pass-through jobs (kind 2) send the spool file's bytes unchanged, as raw
// print jobs, once per copy. Native jobs (kind 3) and native jobs with a
// preview (kind 4) render the text on the printer's pages; the screen
// side's printing makes them (qkNameHooks.nativePrintJobMaker).
#pragma once

#include "files/printerlist.h"

// Print modes of a printer unit.
enum : int { PRINT_MODE_SPOOL = 1, PRINT_MODE_PASSTHROUGH = 2, PRINT_MODE_NATIVE = 3, PRINT_MODE_PREVIEW = 4 };

class PrintJob {
public:
    PrintJob(int copies, const char* documentName);
    virtual ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // The chosen printer (deviceName, displayName) becomes the job's.
    virtual int useDefaultPrinter() = 0;
    virtual int useNamedPrinter() = 0;
    // The printer dialog; marks the job cancelled when the user cancels it.
    virtual int choosePrinter() = 0;
    // Prints the spool file (an open handle); nothing with discard set or
    // for a cancelled job. 0 or an error number.
    virtual int printFile(int spoolHandle, bool discard) = 0;
    virtual int getTray() = 0;
    virtual int getMedia() = 0;

    // Chooses the printer from a printer device name ("PRN:/laser",
    // "WIN:/select" ...): 0 or an error number (4152, 2198, 9000, the
    // dialog's).
    int selectPrinter(const char* device);
    // The default printer: 0 or 2198.
    int selectDefaultPrinter();
    // The first printer whose display name holds text ignoring case (by
    // part), or whose printer name is text exactly: 0, 4152 or 9000.
    int findPrinterByName(const char* text, bool byPart);
    // The document name, else the application's name and " Document".
    const char* getDocumentName();

    int copies;
    char displayName[PRINTER_NAME_LIMIT + 1] = {};   // "name @location", or "CANCELED"
    char deviceName[PRINTER_NAME_LIMIT + 1] = {};    // the printer's queue name
    bool cancelled = false;
    char* documentName = nullptr;                    // none when not given

private:
    char defaultDocumentName[PRINTER_NAME_LIMIT + 1] = {};
};

// The printer set-up dialog the screen side shows: the printer chosen so
// far (a queue name, "" none) and the copies come in; on OK the chosen
// queue's name and copies go out. 1 OK, 0 cancelled, or an error number of
// the dialog's failure (6213 to 6236). Unattended runs never see it.
struct PrinterDialogChoice {
    char printerName[PRINTER_NAME_LIMIT + 1];
    int copies;
};


// Kind 2 a pass-through job, 3 and 4 a native one; none when the kind has
// no maker or memory is short.
PrintJob* createPrintJob(int kind, int copies, const char* documentName);


// The pass-through job: raw jobs on the chosen queue, one per copy.
class Passthrough : public PrintJob {
public:
    using PrintJob::PrintJob;
    int useDefaultPrinter() override;
    int useNamedPrinter() override;
    int choosePrinter() override;
    int printFile(int spoolHandle, bool discard) override;
    int getTray() override { return 0; }
    int getMedia() override { return 0; }

private:
    int printRawDocument(struct OsRawPrinter* printer, int spoolHandle);
    int copySpoolFileToPrinter(struct OsRawPrinter* printer, int spoolHandle);
    int printerCopies = 0;   // the copies the chosen printer's settings say
};
