// osprint.cpp - printers on Linux: the CUPS scheduler's destinations and raw
// jobs, through libcups (the scheduler named by CUPS_SERVER, else the
// system's).
#include <cstring>
#include <cups/cups.h>
#include <string>

#include "core/platform/platform.h"

namespace {

// The text a destination shows as where it is.
const char* destinationLocation(const cups_dest_t& dest)
{
    // An empty printer-location counts as none, so the device URI stands in for it, and "" when
    // that is absent too. The result points into the destination's own options and is valid only
    // until cupsFreeDests.
    const char* location = cupsGetOption("printer-location", dest.num_options, dest.options);
    if (!location || !*location)
        location = cupsGetOption("device-uri", dest.num_options, dest.options);
    return location ? location : "";
}

// A scheduler that is not running is a machine without printers.
bool schedulerMissing()
{
    // Reads the status of the latest CUPS call on this thread, so it has to run before another
    // request replaces it. IPP_STATUS_OK is in the list because a scheduler that answered with no
    // queues is no failure either.
    ipp_status_t status = cupsLastError();
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_OK ||
           status == IPP_STATUS_ERROR_NOT_FOUND;
}

// Cuts text to fit and always terminates it when size is positive: "laser" into a size of 4 gives
// "las" and the zero byte. A size of 0 or less leaves the buffer untouched.
void copyBounded(char* buffer, int size, const char* text)
{
    if (size <= 0)
        return;
    size_t length = strlen(text);
    if (length >= static_cast<size_t>(size))
        length = static_cast<size_t>(size) - 1;
    memcpy(buffer, text, length);
    buffer[length] = 0;
}

void setPrintError(ipp_status_t status)
{
    osSetLastError(status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ? OS_ERROR_PRINTER_UNAVAILABLE
                   : status == IPP_STATUS_ERROR_NOT_FOUND         ? OS_ERROR_INVALID_PRINTER_NAME
                                                                  : OS_ERROR_PRINT_FAILED);
}

}  // namespace

int osEnumeratePrinters(OsPrinterFound found, void* context)
{
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // No queues gives 0 without a single callback. The statuses let through to setPrintError here
    // all become OS_ERROR_PRINT_FAILED, since schedulerMissing has already taken the other two it
    // tells apart.
    if (count == 0 && !schedulerMissing()) {
        setPrintError(cupsLastError());
        return -1;
    }
    for (int i = 0; i < count; i++) {
        // Instances are option sets of a queue, not printers of their own.
        if (dests[i].instance)
            continue;
        // The name and location handed over point into dests, which is why the list is freed only
        // after the loop.
        found(OsPrinterInfo{dests[i].name, destinationLocation(dests[i]), dests[i].is_default != 0}, context);
    }
    cupsFreeDests(count, dests);
    return 0;
}

bool osDefaultPrinter(char* name, int nameSize, char* location, int locationSize)
{
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // With no name and no instance, cupsGetDest picks the default destination. It returns a
    // pointer into dests, so both copies are made before the list is freed.
    const cups_dest_t* chosen = cupsGetDest(nullptr, nullptr, count, dests);
    if (chosen) {
        copyBounded(name, nameSize, chosen->name);
        copyBounded(location, locationSize, destinationLocation(*chosen));
    }
    cupsFreeDests(count, dests);
    return chosen != nullptr;
}

struct OsRawPrinter {
    std::string name;
    http_t* connection = nullptr;
    // Nonzero from a successful start until the document is ended; writing and ending refuse to
    // work without it, and closing uses it to tell that a job must be cancelled.
    int job = 0;   // the job being sent, 0 none
};

OsRawPrinter* osOpenRawPrinter(const char* name)
{
    // The lookup only proves that the queue exists, and its result is freed at once. Any failure
    // other than an unreachable scheduler is reported as an unknown printer name.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
    if (!dest) {
        setPrintError(cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ? IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
                                                                              : IPP_STATUS_ERROR_NOT_FOUND);
        return nullptr;
    }
    cupsFreeDests(1, dest);
    // The printer keeps one connection of its own, because the document's data travels as the body
    // of a request left open on it between calls. Connecting gives up after 30000 milliseconds.
    http_t* connection =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!connection) {
        setPrintError(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
        return nullptr;
    }
    OsRawPrinter* printer = new OsRawPrinter;
    printer->name = name;
    printer->connection = connection;
    return printer;
}

int osStartRawDocument(OsRawPrinter* printer, const char* documentName)
{
    return osStartPrintDocument(printer, documentName, CUPS_FORMAT_RAW);
}

int osStartPrintDocument(OsRawPrinter* printer, const char* documentName, const char* format)
{
    printer->job = cupsCreateJob(printer->connection, printer->name.c_str(), documentName, 0, nullptr);
    if (printer->job == 0) {
        setPrintError(cupsLastError());
        return -1;
    }
    // The 1 marks this as the job's last document. HTTP_STATUS_CONTINUE means the scheduler is
    // ready for the data.
    if (cupsStartDocument(printer->connection, printer->name.c_str(), printer->job, documentName, format, 1) != HTTP_STATUS_CONTINUE) {
        // The error is recorded before the cancel, which would overwrite the CUPS status. Without
        // the cancel, a job with no document would be left behind.
        setPrintError(cupsLastError());
        cupsCancelJob2(printer->connection, printer->name.c_str(), printer->job, 0);
        printer->job = 0;
        return -1;
    }
    return 0;
}

int osWriteRawPrinter(OsRawPrinter* printer, const void* data, int length)
{
    // A length of 0 with a job open succeeds and sends nothing. A failed write leaves the job set,
    // so closing the printer still cancels it.
    if (printer->job == 0 || length < 0) {
        osSetLastError(OS_ERROR_INVALID_HANDLE);
        return -1;
    }
    if (length > 0 && cupsWriteRequestData(printer->connection, static_cast<const char*>(data),
                                           static_cast<size_t>(length)) != HTTP_STATUS_CONTINUE) {
        setPrintError(cupsLastError());
        return -1;
    }
    return 0;
}

int osEndRawDocument(OsRawPrinter* printer)
{
    if (printer->job == 0) {
        osSetLastError(OS_ERROR_INVALID_HANDLE);
        return -1;
    }
    // Cleared before the result is known, so a failed finish is reported here but
    // osCloseRawPrinter no longer cancels the job.
    printer->job = 0;
    ipp_status_t status = cupsFinishDocument(printer->connection, printer->name.c_str());
    // IPP success codes are a range, not one value: an answer such as "OK, some attributes
    // ignored" still counts as success.
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        setPrintError(status);
        return -1;
    }
    return 0;
}

int osCloseRawPrinter(OsRawPrinter* printer)
{
    if (!printer)
        return 0;
    if (printer->job != 0) {
        // The request in progress is abandoned with its connection; the
        // scheduler cancels a job whose document never ended.
        httpClose(printer->connection);
        // The cancel needs a fresh connection, as the old one was closed in mid-request. If
        // connecting fails, the cancel is skipped and the printer is still deleted.
        printer->connection = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                                           nullptr);
        if (printer->connection)
            cupsCancelJob2(printer->connection, printer->name.c_str(), printer->job, 0);
    }
    if (printer->connection)
        httpClose(printer->connection);
    delete printer;
    return 0;
}
