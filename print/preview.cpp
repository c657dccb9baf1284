// preview.cpp - the print preview: the pages of a native job shown in a
// frame instead of printed.
#include "core/errors.h"
#include "print/nwprinting.h"

NWPrintingPreview::NWPrintingPreview(int copies, const char* documentName) : NWPrinting(copies, documentName) {}

int NWPrintingPreview::outputPages()
{
    return ERR_PRINTER_SETTINGS;
}
