// printers.h - printer tables, line output and spooling.
#pragma once

void closeRedirectFile();
void freePrinterTables();
