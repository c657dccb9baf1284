// printers.h - printer translation tables and printed-line output.
//
// A printed line may carry symbolic printer controls: keys in square
// brackets ([BOLD], [FORM(66,6)]) and "+" escapes (a "+" followed by a
// control byte). Each printer type maps its keys to the bytes of the printer
// actually used; row 0 of the table holds the keys defined without a type
// name and serves every type as defaults.
//
// Value of a key in a type's StringMap (a counted string):
//   byte 0        lines per page (0 none)
//   bytes 1..     for a key cut at its "(": the formal list "A,B)]"
//   then          the replacement bytes (at most 255)
#pragma once

#include <cstdint>

class StringMap;
struct ufcb;

enum { PRINTER_TYPE_COUNT = 50, PRINTER_VALUE_LIMIT = 255 };

struct PrinterType {
    char* name;                 // upper case; none while the row is free (never for row 0)
    uint8_t hasInit;            // defines [INIT+]
    uint8_t hasReset;           // defines [RESET+]
    StringMap* substitutions;   // created on the row's first definition
};
extern PrinterType printerTypes[PRINTER_TYPE_COUNT];

struct PrinterSelection {
    char* pattern;
    char* typeName;
    PrinterSelection* next;
};
// Newest first.
extern PrinterSelection* printerSelections;

// Some bracket key, INIT or RESET is defined.
extern bool printerBracketKeys;
// Some "+" key is defined, or a built-in code table was chosen.
extern bool printerPlusEscapes;
// The built-in code table chosen (none, or one of EPSON, IBMCOLOR, OKIDATA,
// OKIDATA84) and its name.
extern const uint8_t* builtinPrinterCodes;
extern const char* builtinPrinterCodesName;

// ---- definitions (what the PRINTER statements deliver) ----------------------
// A table word alone ("EPSON", "IBMCOLOR", "OKIDATA84", "OKIDATA"): chooses
// that table and turns "+" escapes on; false for any other word.
bool selectBuiltinPrinterCodes(const char* word);
// PRINTER TYPE name SELECT pattern.
void addPrinterSelection(const char* pattern, const char* typeName);
// The row of a named type, taking the first free row 1 to 49 for a new
// name; 0 when no row is free or the name is 67 characters or more.
int printerTypeRow(const char* name);
// Adds one accepted definition to a row: key is a counted "[NAME]",
// "[NAME(A,B)]", "[INIT+]", "[RESET+]" or "+" and its bytes; sets the
// switches and the row's INIT and RESET flags.
int definePrinterKey(int typeIndex, const void* key, int linesPerPage, const void* value);
// Adds the key and value to the row's map; a key holding "(" is cut just
// after it and its rest kept in the value. Always 0.
int addPrinterSubstitution(int typeIndex, const void* key, int linesPerPage, const void* value, bool exact);

// ---- attaching a type to a unit -------------------------------------------------
// Mode 1: the row whose name equals name; mode 2: the first row whose name
// occurs in name; both ignoring case. 0 when none.
int findPrinterType(const char* name, int mode);
void setUnitPrinterType(ufcb* unit, int typeIndex);
// 0, or 609 when mode 1 names no type.
int attachPrinterTypeByName(ufcb* unit, const char* name, int mode);
// The newest selection whose pattern occurs in the device name: 0, or 609
// when its type was never defined.
int attachSelectedPrinterType(ufcb* unit, const char* deviceName);
int attachPrinterTable(ufcb* unit, const char* name);
int attachPrinterTableForDevice(ufcb* unit, const char* deviceName, const char* printerName);
// Gives the printer channel the spool folder, the document name and the
// printer types.
void installPrinterChannelHooks();

// ---- output ------------------------------------------------------------------------
// Translates the keys of the unit's line (its int16 length, then the bytes)
// and writes it as raw records; the buffer is left blank to the record
// length. 0 or an error number (6242, 6243, 6244, or the file layer's).
int translatePrintLine(ufcb* unit);
// Ends the unit's current line: count n > 0 line endings, 0 a carriage
// return alone, -1 one ending (none after a form feed), -2 the record as it
// stands with no ending (and line endings off from here). The line buffer
// is returned blank, position 1; *error is 0 or an error number.
uint8_t* writePrintLine(ufcb* unit, int count, int* error);
// Writes the unit's pending print line as writePrintLine does, with mode as
// its count: the console's and other windows' lines go to the screen side,
// a display file's or printer's into the file. 0 or an error number; a unit
// without a line buffer has nothing to write.
int flushPrintLine(ufcb* unit, int mode);
// PRINT #n, BORDER with the border text (counted): on #0 the caption (the
// first I/O list operand, else the border text) becomes the main window's
// title; on a window with a border, the frame and caption are drawn. 0, 721
// (not a window with a border), 868 (no frame in the text), or the screen's.
int printFieldsLine(ufcb* unit, const void* borderText);

// The run's output-redirection file (RUN >name): while it is open, lines
// printed on the console window (#0) go to it as text lines instead.
// setRedirectFile closes the one before and takes the handle over.
void setRedirectFile(int handle);
int redirectFileHandle();
// Closes the redirection file when one is open and forgets it.
void closeRedirectFile();
// Writes a console line to the redirection file: its text without trailing
// blanks, then count line endings (-1 one, 0 a carriage return alone).
// 0 or the write's error.
int writeRedirectedLine(const uint8_t* text, int length, int count);
void freePrinterTables();

// The screen print: rows of width characters, row after row, printed as
// plain lines through file number 254, opened with the PRINTSCREEN open
// string (else "PRN:/10" or "PRN:/SELECT", or "WIN:" ones with GUI, as
// OPTION 34 and the spool command choose). 0 or the first error met; -1
// for a screen of no rows or columns or when no line buffer can be had.
int printScreenLines(int rows, int width, const uint8_t* text);
