// printers.h - printer tables, line output and spooling.
#pragma once

#include <cstdint>

// The paper tray and paper media the last print job chose.
extern int32_t lastTraySelected;
extern int32_t lastMediaSelected;

void closeRedirectFile();
void freePrinterTables();
