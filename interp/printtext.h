// printtext.h - PRINT on text lines: values, print zones and padded fields.
//
// The output line is the unit's line buffer: its int16 length word is the
// print position (the next column, from 1), then ufreclen bytes. Full lines
// go to writePrintLine. The PrintOutput of these routines keeps the last
// error of line output (the statement goes on and reports it at its end)
// and, while a PRINT statement runs, the lines it ended: a statement that
// fails writes none of them.
#pragma once

#include <cstdint>
#include <vector>

struct ufcb;

// One ended line: the line buffer as it was (length word and text) and the
// line ends writePrintLine is to give it.
struct HeldPrintLine {
    std::vector<uint8_t> line;
    int count;
};
// Output of the PRINT routines. Holding: ended lines wait in lines;
// otherwise they are written at once. error: the last error of writing.
struct PrintOutput {
    int error = 0;
    bool holding = false;
    std::vector<HeldPrintLine> lines;
};

enum { PRINT_ZONE_WIDTH = 24, PRINT_NUMBER_AREA = 25 };
// Separator kinds of a PRINT list (bits 3 and 4 of a separator byte).
enum { PRINT_END_OF_LINE = 0x00, PRINT_COMMA = 0x08, PRINT_SEMICOLON = 0x10, PRINT_LINE_END_ONLY = 0x18 };

// Puts one value at the print position: a string (counted) as its
// characters, a number (a double) in the free format with one blank for its
// sign and, before a semicolon, one blank behind. A line that fills up is
// ended and the value goes on on the next.
void printValue(ufcb* unit, bool isString, const void* value, int separatorKind, PrintOutput* out);
// Moves to the next print zone; ends the line when no whole zone is left.
void nextPrintZone(ufcb* unit, PrintOutput* out);
// Puts a text padded with blanks to fieldWidth, going on on new lines when
// the field is wider than the line (lineEnd is the line width + 1). The
// columns used on the last line.
int printPadded(ufcb* unit, const char* text, int length, int fieldWidth, int lineEnd, PrintOutput* out);
// The end of a PRINT on a window: a partial line is drawn on the last row
// without moving on (or ended when it is longer than the window is wide);
// text before a line feed or form feed the screen drew is dropped from it.
void showPendingWindowLine(ufcb* unit, int* error);

// PRINT without FIELDS, BORDER or USING: the separator bytes at cursor (one
// per group of items: bits 0-2 the item count, 7 a TAB; bits 3-4 the kind;
// bit 5 on the last) place the I/O list operands, read from the bottom of
// the RPN stack. 0 or the last error of line output; 9005 when an item has
// no operand; 721 when the unit cannot be printed on. A failing statement
// writes nothing and leaves the line as it was before it.
int printItems(ufcb* unit, const uint8_t* cursor);

// INPUT, LINPUT and RINPUT without FIELDS: reads a line from the window's
// keyboard or the procedure file (or takes the display file's line) and
// splits it into the I/O list; LINPUT and RINPUT put the whole line into one
// string variable, which keeps its value when no line was read. The
// statement position serves the EOF exit of procedure input. 0 or an error
// number: 5 help asked for, 4145 the WAIT= time ran out, 8002 RINPUT's value
// needs more rows than the window has, 9999 attention.
int inputText(ufcb* unit, int statement, const uint8_t* statementPosition, int waitSeconds);
// The condition code (inputstate's fkey) the last keyboard read on a window
// ended with; 101 when its wait ran out.
extern int32_t lastInputCondition;
// Splits the characters of the unit's input line, from its read position,
// into the I/O list operands on the RPN stack. In line mode a line feed ends
// an item and character 26 ends the file. 0, 501 (no value for an item),
// 4270 (end of file), 58, 726, or 9999 after a slash ended an INPUT.
int parseInputItems(ufcb* unit, int statement, bool lineMode);
