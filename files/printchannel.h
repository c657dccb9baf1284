// printchannel.h - the printer channel of a file number opened on a printer
// device ("PRN:", "WIN:", "PREVIEW:", "DIRECT:"): its records go to a spool
// file of this process, one per file number, which the close hands on.
#pragma once

struct ufcb;

// Opens the channel of a file number: the spool file is created (an existing
// one of the same name replaced) and its handle returned; the block's
// printer-name field takes the device name. 0 or an error number.
int openPrinterChannel(ufcb* unit, int* handle);

// Closes the channel: the spool file's handle is closed; with discard (the
// block's DROP or FREE flag) or when the file is empty the spool file is
// deleted, otherwise it stays as the printed output. 0 or an error number.
int closePrinterChannel(ufcb* unit, int discard);

// The spool file's name of a file number; false when it does not fit.
bool spoolFileName(const ufcb* unit, char* buffer, int size);
