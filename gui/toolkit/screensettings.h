// screensettings.h - the screen side's copy of the settings the terminal reads.
//
// The program side keeps these in its fields configuration and hands the
// screen side its own copy; the terminal code reads only this record.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

struct FieldsConfig;

struct ScreenSettings {
    // SCREEN attributes: N normal, H highlight, B blink, U underline,
    // R reverse, S status line.
    Attribute screenN, screenH, screenB, screenU, screenR, screenS;
    int32_t caretShape = 0x0B0C;    // high byte first line, low byte last line, in thirteenths
    int32_t lineDrawStyle = 0;      // 0 none, 1 raised, 2 sunken, 3 thin, 4 thin raised
    bool threeDFields = false;      // 3D_FIELDS
    bool wheelAsArrows = false;     // OPTION 44: the mouse wheel gives Up and Down
};

// The screen side's settings; the one place the terminal reads them from.
ScreenSettings& screenSettings();
// Takes the terminal's settings from the screen side's fields
// configuration, as the terminal defaults set it and as each whole record
// the program side sends replaces it: the SCREEN attributes, CURSOR,
// GRAPHIC_LINEDRAW, 3D_FIELDS and OPTION 44. The caret already shown keeps
// its shape until the screen action that applies CURSOR or the next OPEN #0.
void takeScreenSettings(const FieldsConfig& config);

// ENV$ names the screen side answers (GETENVCALL), by their index in the
// reserved-name table: 3 the clipboard, 4-12 palette colours as "#RRGGBB",
// 13/14 the main window's default font, 15/16 the terminal and 3-D field
// fonts. The text (no NUL) in buffer and its length; -1 when it does not
// fit, -2 for an index the screen side does not answer (and for the
// clipboard and the colours while no screen runs).
int32_t queryClientEnvValue(int32_t index, char* buffer, int32_t length);
// SETENV of a reserved name (SETENVVALUE): index 3 sets the clipboard text.
void setClientEnvValue(int32_t index, const char* text);
