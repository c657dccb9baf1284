// statusline.h - the status line below the terminal: its settings record,
// which both sides exchange, and the fields the program side sets while it
// compiles and runs (run status, program name, error, line).
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

// Modes: 0 none, 1 eight fields, 2 message.
void setStatusLineMode(int mode);
int statusLineMode();
// Puts a text into one of the ten slots.
void setStatusSlotText(int slot, const char* text, const Attribute& attribute);

#define STATUS_FIELD_COUNT 10
#define STATUS_TEXT_SIZE 81

// Mode, and per field an attribute, a text and its fixed width.
struct StatusLineSettings {
    int32_t mode = 0;
    Attribute attributes[STATUS_FIELD_COUNT];
    char texts[STATUS_FIELD_COUNT][STATUS_TEXT_SIZE] = {};
    int32_t widths[STATUS_FIELD_COUNT] = {};
};

// Sets the fixed field widths (8, 30, 5, 9, 9, 3, 10, 6, 0, 81); the mode
// and the texts are left as they are.
inline void constructStatusLineSettings(StatusLineSettings* record)
{
    static const int32_t widths[STATUS_FIELD_COUNT] = {8, 30, 5, 9, 9, 3, 10, 6, 0, 81};
    for (int i = 0; i < STATUS_FIELD_COUNT; i++)
        record->widths[i] = widths[i];
}

// The whole record as the program side sent it; then one field's attribute
// and text (an attribute of none keeps the field's). On the program side a
// field that changes goes to the screen side's record; one that does not
// change sends nothing.
void applyStatusLineSettings(const StatusLineSettings* settings);
void setStatusLineField(int field, const Attribute* attribute, const char* text);
// The record of the side that runs.
const StatusLineSettings& statusLineSettings();

// Shows a text in the run-status field (field 0), e.g. "PR-EDIT" while the
// whole-program pass runs; the next status change is shown again.
void setRunStatusField(const char* text);
// Field 3: the line as "%05ld:%02d".
void setStatusLine(const Attribute* attribute, int32_t lineNumber, int clause);
// Field 1: the program name, or a program's MSG$ text.
void setStatusText(const Attribute* attribute, const char* text);
// Field 2: the error number as "%4d", empty for 0.
void setStatusError(const Attribute* attribute, int32_t number);

// The settings the configuration statements change: every field's
// attribute (SCREEN S), field 7's text (STATUSLINE ROWCOL OFF), a message
// that puts the line in message mode (STATUSLINE OFF), and the eight fields
// switched on (STATUSLINE ON); on the program side field 7 travels as that
// field, the others as the whole record.
void setStatusAttributes(const Attribute& attribute);
void setStatusField7(const char* text, const Attribute& attribute);
void setStatusMessage(const char* text);
void enableStatusLine();
