// printers.cpp - printer translation tables.
#include "print/printers.h"

int32_t lastTraySelected = 0;
int32_t lastMediaSelected = 0;

void closeRedirectFile() {}
void freePrinterTables() {}
