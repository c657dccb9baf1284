// printerlist.h - the printers the system keeps, as PRINTER_LIST lists them;
// the program side reads them itself or asks the screen side for them.
#pragma once

struct dictEntry;

// The printer list the system keeps (a printcap file).
extern const char* printerListPath;
// PRINTER_LIST: the display names of the installed printers ("name @location",
// the default printer first) stored into the string array's elements; their
// count, minus the count when the array has too few elements, -256 when an
// element is too short for a name.
int fillPrinterList(dictEntry* array);
