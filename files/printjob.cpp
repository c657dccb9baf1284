// printjob.cpp - print jobs: choosing the printer, and the pass-through job.
#include "files/printjob.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/basic.h"
#include "core/common.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkname.h"


// Makes print jobs and picks their printers. selectPrinter reads the choice after the slash of a
// device name, gets the queue and display names filled in, and hands over to the job's own
// useDefaultPrinter, useNamedPrinter or choosePrinter. The pass-through job notes its number of
// copies at that point, and printFile later sends the spool file that many times as raw documents.
// A printer must therefore be selected before printFile runs: until then printerCopies is 0 and
// the queue name is empty.
PrintJob* createPrintJob(int kind, int copies, const char* documentName)
{
    if (kind == PRINT_MODE_PASSTHROUGH)
        return ZV_NEW Passthrough(copies, documentName);
    return qkNameHooks.nativePrintJobMaker ? qkNameHooks.nativePrintJobMaker(kind, copies, documentName) : nullptr;
}

PrintJob::PrintJob(int copies, const char* documentName) : copies(copies)
{
    if (documentName && *documentName)
        this->documentName = ZV_STRDUP(documentName);
}

PrintJob::~PrintJob()
{
    ZV_FREE(documentName);
}

const char* PrintJob::getDocumentName()
{
    if (documentName)
        return documentName;
    // The text is built in the job itself, so the returned pointer stays good as long as the job
    // lives.
    snprintf(defaultDocumentName, sizeof defaultDocumentName, "%s Document", getApplicationName());
    return defaultDocumentName;
}

int PrintJob::selectPrinter(const char* device)
{
    ZV_ASSERT(device && strlen(device) < PRINTER_NAME_LIMIT);
    const char* slash = strchr(device, '/');
    char choice[PRINTER_NAME_LIMIT + 1] = {};
    if (slash)
        copyTextBounded(choice, slash + 1, sizeof choice);
    // Only the part before the first comma chooses the printer: "PRN:/laser,x" looks for "laser",
    // and "PRN:/,x" leaves nothing and so means the default printer.
    choice[strcspn(choice, ",")] = 0;
    if (!choice[0] || strcasecmp(choice, "default") == 0 || strcmp(choice, "10") == 0)
        return selectDefaultPrinter();
    if (strcasecmp(choice, "select") == 0) {
        int result = choosePrinter();
        // Set after choosePrinter returns, since the cancelled path there may have filled
        // displayName with the default printer's name.
        if (cancelled)
            copyTextBounded(displayName, "CANCELED", sizeof displayName);
        return result;
    }
    if (int error = findPrinterByName(choice, true))
        return error;
    return useNamedPrinter();
}

int PrintJob::selectDefaultPrinter()
{
    if (int error = getProfileDefaultPrinter(deviceName, displayName))
        return error;
    return useDefaultPrinter();
}

int PrintJob::findPrinterByName(const char* text, bool byPart)
{
    PrinterListNode* printers = nullptr;
    if (enumeratePrinters(&printers) < 0)
        return ERR_PRINTERS_UNLISTED;
    const PrinterListNode* found = nullptr;
    // The first match ends the search. The default printer leads the list, so it wins when a part
    // of a name fits several printers.
    for (const PrinterListNode* node = printers; node && !found; node = node->next)
        if (byPart ? strcasestr(node->displayName, text) != nullptr : strcmp(node->printerName, text) == 0)
            found = node;
    if (found) {
        // found points into the list, so its names are copied before the list is freed; afterwards
        // only the pointer's being null or not is asked.
        copyTextBounded(displayName, found->displayName, sizeof displayName);
        copyTextBounded(deviceName, found->printerName, sizeof deviceName);
    }
    freePrinterList(printers);
    return found ? 0 : ERR_PRINTER_NOT_FOUND;
}

// ---- pass-through ------------------------------------------------------------------

int Passthrough::useDefaultPrinter()
{
    printerCopies = copies;
    return 0;
}

int Passthrough::useNamedPrinter()
{
    printerCopies = copies;
    return 0;
}

int Passthrough::choosePrinter()
{
    PrinterDialogChoice choice = {};
    copyTextBounded(choice.printerName, deviceName, sizeof choice.printerName);
    choice.copies = copies;
    int answer = qkNameHooks.printerSetupDialog ? qkNameHooks.printerSetupDialog(&choice) : ERR_PRINTER_DIALOG;
    if (answer == 1 && choice.printerName[0]) {
        // The dialog's copies must be stored before useNamedPrinter, which takes them over into
        // printerCopies.
        copies = choice.copies;
        if (int error = findPrinterByName(choice.printerName, false))
            return error;
        return useNamedPrinter();
    }
    // OK without a printer name means the default printer; the copies stay as they were before the
    // dialog.
    if (answer == 1)
        return selectDefaultPrinter();
    if (answer != 0)
        return answer;
    // A cancelled job prints nothing: whether a default printer exists
    // does not matter to it.
    cancelled = true;
    selectDefaultPrinter();
    return 0;
}

int Passthrough::printFile(int spoolHandle, bool discard)
{
    if (discard || cancelled)
        return 0;
    OsRawPrinter* printer = osOpenRawPrinter(deviceName);
    if (!printer)
        return fileOsGetError();
    int result = 0;
    for (int copy = printerCopies; copy > 0; copy--) {
        // Each copy reads the spool file again from its start. After the first failure the
        // remaining rounds do nothing, and the printer is still closed below.
        if (result == 0 && fileOsRewind(spoolHandle) < 0)
            result = fileOsGetError();
        if (result == 0)
            result = printRawDocument(printer, spoolHandle);
    }
    // A failure to close is reported only when nothing failed earlier, so the first error is the
    // one returned.
    if (osCloseRawPrinter(printer) != 0 && result == 0)
        result = fileOsGetError();
    return result;
}

int Passthrough::printRawDocument(OsRawPrinter* printer, int spoolHandle)
{
    if (osStartRawDocument(printer, getDocumentName()) != 0)
        return fileOsGetError();
    int result = copySpoolFileToPrinter(printer, spoolHandle);
    if (result != 0)
        return result;
    if (osEndRawDocument(printer) != 0)
        return fileOsGetError();
    return 0;
}

int Passthrough::copySpoolFileToPrinter(OsRawPrinter* printer, int spoolHandle)
{
    char block[1000];
    for (;;) {
        int64_t got = fileOsRead(spoolHandle, block, sizeof block);
        if (got < 0)
            return fileOsGetError();
        // A read of 0 bytes is the end of the file, so an empty spool file succeeds without a
        // write.
        if (got == 0)
            return 0;
        if (osWriteRawPrinter(printer, block, static_cast<int>(got)) != 0)
            return fileOsGetError();
    }
}
