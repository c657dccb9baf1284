// fieldhelp.h - field help texts: the third string value of a FIELDS
// statement gives each field a help entry (a level, a place and a text
// between two delimiters), shown next to the field while it is edited.
#pragma once

#include <cstdint>
#include <functional>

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

// What a help window whose frame takes rows top..bottom and columns
// left..right of the area would cover: whether anything shown (a field, a
// label, a line), and how many cells of the statement's input fields.
struct HelpCover {
    bool anything = false;
    int32_t inputCells = 0;
};
using HelpCoversField = std::function<HelpCover(int32_t top, int32_t left, int32_t bottom, int32_t right)>;

// Where a help window of lines × width goes beside a field (rows, columns
// the area it must lie in; the field's top row, first column, bottom row and
// right column): the place asked for first, then R, B, L, A. A place fits
// where the frame and its shadow lie inside the area; above and below the
// field the help is moved left where it would reach past the right edge. Of
// the places
// that fit, the first whose frame covers nothing (as covers tells) is taken;
// where each covers something, the first that covers none of the
// statement's input fields; where each covers one, the one that covers the
// fewest of their cells (the first of those). 0 with *top, *left (the text's
// first cell), or 883 when no place fits.
int placeFieldHelp(char place, char align, int32_t lines, int32_t width, int32_t rows, int32_t columns,
                   int32_t fieldRow, int32_t fieldColumn, int32_t bottomRow, int32_t rightColumn, bool border,
                   bool shadow, int32_t* top, int32_t* left, const HelpCoversField& covers = {});

// The fields of the statement a field's help belongs to: its help window is
// placed clear of the others where a place beside the field leaves room.
struct StatementFields {
    const cfld* blocks = nullptr;
    int32_t count = 0;
    int32_t current = -1;   // the index of the field whose help it is
};

// Shows one help entry: without a help unit as the field's tool tip; into
// the help window when one is set; else in a new bordered help window
// opened into helpUnit beside the field, clear of the statement's other
// fields where it can be. 0, or 883.
int showFieldHelp(ufcb* window, cfld* block, const char* entry, ufcb* helpUnit, const StatementFields& fields = {});
