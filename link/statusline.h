// statusline.h - the status line below the terminal: its settings record,
// which both sides hold, and the fields the program side sets while it
// compiles and runs (run status, program name, error, line). The program
// side's record is the authoritative one; each change goes to the screen
// side's copy as a remote call.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

#define STATUS_FIELD_COUNT 10
#define STATUS_TEXT_SIZE 81
// The slot of the last error: its number, or a text.
#define STATUS_SLOT_ERROR 2

// Mode (0 one message in text 9, 1 eight fields), and per field an
// attribute, a text and its fixed width. A record is whole from its
// construction, so the two static ones (the program side's and the screen
// side's) are before the program's entry runs.
struct StatusLineSettings {
    StatusLineSettings();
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

inline StatusLineSettings::StatusLineSettings()
{
    constructStatusLineSettings(this);
}

// Flags, colours and font of both attributes are equal.
bool sameAttribute(const Attribute& a, const Attribute& b);

// The program side's record as last sent.
const StatusLineSettings& statusLineSettings();
int statusMode();

// One field: stored and sent (STATUSLINEFIELD) unless the attribute and
// text equal what the field holds. No attribute keeps the field's own.
void setStatusField(int slot, const Attribute* attribute, const char* text);
// The whole record to the screen side (STATUSLINESETTINGS).
void sendStatusLineSettings();

// Field 0: the run state word, e.g. "PR-EDIT" while the whole-program pass runs.
void setRunStatusField(const char* text);
// Field 1: the program name, or a program's MSG$ text.
void setStatusText(const Attribute* attribute, const char* text);
// Field 2: the error number as "%4d" of its absolute value, empty for 0; or a text.
void setStatusError(const Attribute* attribute, int32_t number);
void setStatusErrorText(const Attribute* attribute, const char* text);
// Field 3: the line as "%05ld:%02d" of the number's low 24 bits and the clause.
void setStatusLine(const Attribute* attribute, int32_t lineNumber, int clause);
// Field 4: the program name.
void setStatusField4(const Attribute* attribute, const char* text);
// Field 5: "P" and the procedure level's digit, empty for level 0.
void setStatusProcLevel(const Attribute* attribute, int level);
// Field 6: a number as "%9ld".
void setStatusCount(const Attribute* attribute, int32_t number);

// The settings the configuration statements change: every field's
// attribute (SCREEN S), field 7's text (STATUSLINE ROWCOL OFF), a message
// that puts the line in message mode (STATUSLINE OFF), and the eight fields
// switched on (STATUSLINE ON). Each sends the whole record.
void setStatusAttributes(const Attribute& attribute);
void setStatusField7(const char* text, const Attribute& attribute);
void setStatusMessage(const char* text);
void enableStatusLine();
