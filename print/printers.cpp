// printers.cpp - printer translation tables.
#include "print/printers.h"

void closeRedirectFile() {}
void freePrinterTables() {}
