// printerlist.h - the installed printers, as the print jobs choose among
// them and PRINTER_LIST lists them: each with its display name
// "name @location", the default printer first.
#pragma once

struct dictEntry;

// The longest display or device name a printer keeps.
#define PRINTER_NAME_LIMIT 511

struct PrinterListNode {
    char* displayName;   // "name @location", cut to PRINTER_NAME_LIMIT
    char* printerName;
    char* location;
    char* driverName;    // the queue's make and model, "" when unknown
    PrinterListNode* next;
};

// The installed printers in list order (the default printer, then the
// others as the system lists them): their count with the list in *list, or
// -9000 when they cannot be listed. A machine without a print scheduler has
// none. The list belongs to the caller (freePrinterList).
int enumeratePrinters(PrinterListNode** list);
void freePrinterList(PrinterListNode* list);

// The default printer: its name and the display name "name @location"
// (buffers of PRINTER_NAME_LIMIT + 1 bytes); 0, or 2198 when there is none.
int getProfileDefaultPrinter(char* name, char* displayName);

// PRINTER_LIST: the display names of the installed printers stored into
// the string array's elements; their count, minus the count when the array
// has too few elements, -256 when an element is too short for a name, or
// the enumeration's failure (-9000).
int fillPrinterList(dictEntry* array);
