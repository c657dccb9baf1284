// remotecalls.h - the program side's end of the remote calls.
#pragma once

#include <cstdint>

struct ufcb;
struct FieldsValues;

// FIELDS, SELECT or BUTTONS on a window: the operands between the operand
// stack's base and top go as the arguments, with the specifications,
// attributes and help values; the stack is emptied afterwards. A field error
// the screen side reports makes this statement the place to resume; a
// function key it reports becomes the last one. The screen side's result.
int fieldsStatement(ufcb* unit, int flags, const FieldsValues& values, int waitSeconds);
// DISPLAY MENU: the three string arrays on the operand stack (texts, data,
// status) define the menu bar; they are taken off the stack. 9301 unless
// there are exactly three.
int menuDefineStatement();
// DISPLAY MENU TEXT, DATA or STATUS (kind 34 to 36): the array taken off the
// top of the operand stack replaces that part of the items; 9301 for none.
int menuUpdateStatement(int kind);
// INPUT MENU TEXT, DATA or STATUS: the items' texts of that kind into the
// string array taken off the top of the operand stack; 9301 for none.
int menuReadStatement(int kind);

// The help key without an ON HELP target: the HELPDFLT topic ("file,topic")
// shown on the console, when one is configured.
void showDefaultHelp();

// Installs the handlers of the actions the screen side sends the program
// side (field help, error variable) with link; once at start-up.
void registerProgramActionHandlers();
