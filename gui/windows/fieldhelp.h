// fieldhelp.h - field help texts: the third string value of a FIELDS
// statement gives each field a help entry (a level, a place and a text
// between two delimiters), shown next to the field while it is edited.
#pragma once

#include <cstdint>

struct ufcb;
class cfld;

// The longest help text, line breaks included.
#define FIELD_HELP_ROOM 1000
// The file number of the temporary help window.
#define FIELD_HELP_FILE_NUMBER 220

// The window that shows field help during input (a help text may name
// one), or none.
extern ufcb* helpWindow;

// One element of the help strings.
struct HelpStringElement {
    const char* text;
    int32_t length;
};

// Checks the help strings of fieldCount fields and points each of
// helpTexts at its field's entry (none for a field without help). 0 or
// the first error.
int parseFieldHelp(int32_t fieldCount, const HelpStringElement* elements, int32_t elementCount,
                   const char** helpTexts);

// A help text cut into its lines: a newline, or backslash and n, starts a
// new line. 0, or 883 when it is longer than the work area.
struct FieldHelpText {
    char place = 'R';     // A, B, L or R
    char align = 0;       // "<", ">" or none
    int32_t window = -1;  // the window number the entry names, or -1
    char text[FIELD_HELP_ROOM + 1] = {};
    int32_t length = 0;   // of text, lines separated by newlines
    int32_t lines = 0;
    int32_t width = 0;    // of the widest line, at least 1
};
int readFieldHelp(const char* entry, bool namedWindow, FieldHelpText* help);

// Where a help window of lines × width goes beside a field (rows, columns
// the area it must lie in; the field's top row, first column, bottom row and
// right column): the place asked for first, then R, B, L, A. 0 with *top,
// *left (the text's first cell), or 883 when no place fits.
int placeFieldHelp(char place, char align, int32_t lines, int32_t width, int32_t rows, int32_t columns,
                   int32_t fieldRow, int32_t fieldColumn, int32_t bottomRow, int32_t rightColumn, bool border,
                   bool shadow, int32_t* top, int32_t* left);

// Shows one help entry: without a help unit as the field's tool tip; into
// the help window when one is set; else in a new bordered help window
// opened into helpUnit beside the field. 0, or 883.
int showFieldHelp(ufcb* window, cfld* block, const char* entry, ufcb* helpUnit);
