// printchannel.h - the printer channel of a file number opened on a printer
// device ("PRN:", "WIN:", "PREVIEW:", "DIRECT:", followed by "/" and the
// printer's choice). Its records go to a spool file; nothing reaches a
// printer before the file number is closed. The OPEN decides how the output
// leaves (the print mode): handed to the configured spool command (mode 1),
// or printed by a print job: pass-through (2), native (3), preview (4).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ufcb;

// What the channel needs of the layers above it, installed at start-up.
struct PrinterChannelHooks {
    // The [SPOOLPATH] setting; none or "" for the current folder.
    const char* (*spoolPath)() = nullptr;
    // ENV$ PRINT_DOCUMENT_NAME into buffer: its length, -1 when it does not
    // fit room bytes with the NUL, -2 when it is not set.
    int32_t (*documentName)(char* buffer, int32_t room) = nullptr;
    // Attaches the printer type chosen by the device name, then by the
    // chosen printer's display name: 0 or 609.
    int (*attachPrinterType)(ufcb* unit, const char* device, const char* printerName) = nullptr;
    // OPTION 31: "WIN:" units print by pass-through ("PREVIEW:" is refused).
    bool (*winDirectPrinting)() = nullptr;
};
extern PrinterChannelHooks printerChannelHooks;

// Opens the channel of a file number whose data file's name is the device:
// chooses the mode, makes the print job and selects its printer, attaches a
// printer type and creates the spool file ("qkspl<wsid>.N" under
// [SPOOLPATH]), whose handle is returned and whose name becomes the data
// file's; the display name (what FILE$ shows: the device with the chosen
// printer, or "CANCELED") becomes its printer name. 0 or an error number
// (6270, 4129, 609, 4261, the job's and the file layer's).
int openPrinterChannel(ufcb* unit, int* handle);

// Closes the channel: runs the spool command, or prints the spool file
// through the job, and removes it unless the spool command took it over;
// with discard (CLOSE with DROP or FREE) or an empty file nothing is
// printed. 0 or an error number; a print error leaves the spool file in
// place and logs its name.
int closePrinterChannel(ufcb* unit, int discard);

// The spool command with its placeholders substituted, as it runs: through
// the command interpreter or, with "-W ", as the words of a program started
// directly (each value inside the word that held its placeholder). Through
// the interpreter no value is pasted into the line: each becomes a
// positional parameter, referenced in the form the quoting around its
// placeholder asks for ("${1}" outside quotes, ${1} inside double quotes,
// '"${1}"' inside single quotes), so the command receives it as text. A
// number of the runtime's own stands in the line as it is. "~" at the start
// takes the command as it is. 0, or 9006 when the command with its values
// quoted in place passes limit characters or a placeholder stands where no
// reference holds (behind a backslash, inside `...`, $(...) or ${...}).
struct SpoolSubstitution {
    const char* placeholder;
    const char* value;
    bool number = false;   // decimal digits the runtime makes, never a program's text
};
struct SpoolCommand {
    bool direct = false;    // "-W ": started without the command interpreter
    bool noWait = false;    // "-C ": not waited for
    char line[512] = {};    // the command line (direct: the words as logged)
    char words[512] = {};   // direct: the words, each ended by a NUL
    int wordCount = 0;
    std::vector<std::string> parameters;   // through the interpreter: "$1", "$2" ...
};
int applySpoolSubstitutions(const char* command, const SpoolSubstitution* list, int count, int limit,
                            SpoolCommand* result);
// False when a SPOOLCMD text places a placeholder where no reference holds:
// such a line is refused.
bool spoolPlaceholdersHold(const char* command);

// The paper tray and paper media the last OPEN's print job chose (ENV$
// LAST_TRAY_SELECTED and LAST_MEDIA_SELECTED).
extern int32_t lastTraySelected;
extern int32_t lastMediaSelected;

// The system's name of a printer unit's spool file; false for another unit
// or when it does not fit.
bool spoolFileName(const ufcb* unit, char* buffer, int size);

// The prefix's length when text begins with it ignoring case, else 0.
int comparePrefix(const char* text, const char* prefix);
