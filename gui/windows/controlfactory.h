// controlfactory.h - the control of a field: which kind of control a field
// is shown by and in which alignment style, finding and reusing the control
// that an earlier statement left on the same cells or making a new one,
// cutting a caption into runs, cutting or removing old controls under a new
// field, the factory of native controls, and the services the field code
// calls on a field's control.
#pragma once

#include <cstdint>
#include <string>

#include "core/valuetypes.h"

class ControlHost;
class ScreenControl;
class cfld;
class zvNativeControl;
struct ufcb;

// The window number of the button row's controls.
enum : int32_t { BUTTON_ROW_WINDOW = 226 };

// The alignment style of a field of the kind: from its format flags, right
// winning over centre.
int32_t alignmentFor(uint32_t formatFlags, int32_t controlType);
bool isTextType(int32_t controlType);
// Equal, or both text kinds.
bool typesCompatible(int32_t a, int32_t b);

// Gives the field its control (its fieldData): the control an earlier
// statement left on the same cells with the same size and a compatible
// kind, else a new one that takes over the text shown under it. The fields
// from firstField up to field are the statement's earlier fields. charMode:
// the field is drawn in character cells (LINPUT, fields outside GUI mode).
// 0; 9000 when the data cannot be had; 854 or 857 when the field lies
// outside its window; 869 when it overlaps an earlier field of the
// statement (no control is left then).
int createScreenControl(ufcb* window, cfld* firstField, cfld* field, bool charMode);
// createScreenControl, then the control is shown.
int createInitScreenControl(ufcb* window, cfld* firstField, cfld* field, bool charMode);
// createInitScreenControl in GUI mode for a control that goes with the field
// owner (its combo button, described by the block companion, which lies
// outside the statement's array): the earlier fields are those from
// firstField up to owner, owner included.
int createInitCompanionControl(ufcb* window, cfld* firstField, cfld* owner, cfld* companion);
// The control of a field of the BUTTONS form, in the button row: what lay
// on its cells goes, unless an earlier field of the statement has it (869).
int createButtonRowControl(cfld* firstField, cfld* field);
// After createScreenControl: a field without a key takes back its control's
// earlier key (for a blank text only with statement kind 2); a label is cut
// into runs (statement kind 1, or a field already stored); what the field's
// controls cover of other controls is cut away or taken over; the controls
// are shown, painted and drawn.
void layoutFieldControls(ufcb* window, cfld* firstField, cfld* field, bool charMode, int statementKind);
// Cuts a caption into runs of text, line drawing and blanks, each its own
// control chained in order; the first replaces the field's control.
void splitCaption(ufcb* window, cfld* field);

// The native control of a screen control's kind in its screen window, or
// none for kinds shown in cells; a kind that has no native control made
// by the field code is a caller error.
zvNativeControl* createNativeControl(ControlHost* host, ScreenControl* control);

// The cell of the field's cursor; 1-based unless zeroBased.
RowCol fieldCursorPosition(ufcb* window, cfld* field, bool zeroBased);
// A text or combo box reports where its cursor is and what is marked; the
// cursor becomes the field's. The cursor, or 0.
int32_t fieldCursorAtCell(ufcb* window, cfld* field);
// Gives the field the keyboard focus: its native control, or the character
// window.
void focusFieldControl(ufcb* window, cfld* field);
int translateFieldKey(ufcb* window, cfld* field, int32_t keyCode, int32_t* result);
int afterFieldInput(ufcb* window, cfld* field, cfld* nextField, int32_t* keyCode, int32_t* result);
// Every native control of the field's chain shows the text as its tool tip,
// with its ampersands shown literally.
void setFieldToolTip(ufcb* window, cfld* field, const char* text);
// The tool tip text of a field text: a lone "&" written three times, one
// after another "&" twice.
std::string toolTipText(const char* text);
// The first native control of the window whose cells start at the cell
// (GUI windows left out); none outside GUI mode.
zvNativeControl* findNativeControlAt(int32_t screenNum, int32_t row, int32_t column);
// A SEARCH field in GUI mode: its text is searched for in the sort column
// of the GRID or LIST whose cells start at the field's search target in
// its window. 0; 9500 when no GRID or LIST starts there.
int searchLinkedGrid(ufcb* window, cfld* field);
// A GRID field's native control makes the cell of the program's subscript
// (a LIST's: the row) current; false for a field of any other control.
bool goToFieldCell(cfld* field, int32_t subscript);
// A help text in a help window: in cells at once, or in GUI mode a label
// for each of its lines.
void showFieldHelpText(ufcb* window, const char* text, int32_t length, int32_t width);
void showHelpLine(ufcb* window, int32_t lineNumber, const char* text, int32_t length, int32_t width);
// Shows the text as one editable block over the bottom rows of the window
// (command mode's line, EDIT's prompt): the window first scrolls up once
// for each of the block's rows when asked; the command-mode controls on
// those rows go, and a command-mode control of the block's cells, holding
// the text as its data, is made, shown and drawn.
void showCommandLineText(ufcb* window, const char* text, int32_t length, int32_t scrollFirst);
// Input off on every native control (a field statement ends); the enabled
// looks applied (before a field is edited).
void endNativeInput();
void applyNativeEnabledStates();
