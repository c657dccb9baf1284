// dllscreen.h - the bridge to the DLL screen manager "vava_mgr.dll": the
// runtime's window and FIELDS operations on its windows become commands of
// argument records (include/zvdll.h) for the manager's ZV_VB.
#pragma once

#include <cstdint>

struct ufcb;
struct dictEntry;
struct ZvDllArg;
class Operand;
struct FieldsValues;

// The window numbers the manager can hold.
#define DLL_WINDOW_COUNT 1000

// Calls ZV_VB with a zeroed result block; the screen side's input state then
// takes the count of fields read, the current field (above 0) and the key
// (0 or more). The call's own error (331, 332) when there is one, else the
// manager's result word 0.
int callScreenManager(int count, ZvDllArg* records);
// "OPEN-WINDOW" with the window's counted specification; on success the
// manager is given the runtime's folder and idle routine (once per
// process), the window counts as open and the main frame hears of it.
// The manager's error; 320 for a window number outside 0 to 999.
int dllOpenWindow(int windowNumber, const void* specification);
// "CLOSE-WINDOW"; closing the last open window tells the main frame.
void dllCloseWindow(int windowNumber);
// "NEWPAGE".
void dllNewPage(int windowNumber);
bool anyDllWindowOpen();
// FIELDS on a window of the manager, with the operands of the screen side's
// processFields: mode bit 0 prints the data, a mode of 2 or more inputs.
// 0 or the first command's error.
int dllFields(ufcb* unit, int mode, const FieldsValues& values, int waitSeconds, const Operand* argumentsBegin,
              const Operand* argumentsEnd);

// What the main frame does when the first manager window opens and when the
// last one closes; installed by the screen side.
using DllWindowNotice = void (*)();
void installDllWindowNotices(DllWindowNotice opened, DllWindowNotice allClosed);

// Forgets the open windows and the manager's set-up (the screen side shuts down).
void resetDllScreen();
