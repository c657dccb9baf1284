// fieldedit.h - the field editor of a line input: one multi-line text
// field on a window's bottom rows, edited from the keyboard until a key
// ends the edit with an exit code.
#pragma once

#include <cstdint>
#include <string>

#include "link/attributes.h"

struct ufcb;

// Exit codes of an edit.
enum : int {
    EXIT_ENTER = 0, EXIT_PAGE_UP = 90, EXIT_PAGE_DOWN = 91, EXIT_ESCAPE = 99, EXIT_HELP = 100,
    EXIT_TIMED_OUT = 101, EXIT_UP = 102, EXIT_LEFT_AT_START = 103, EXIT_DOWN = 104, EXIT_CTRL_R = 105,
    EXIT_CTRL_T = 106, EXIT_HOME_AT_START = 112, EXIT_END_AT_END = 113, EXIT_RIGHT_AT_END = 116,
    EXIT_CTRL_RIGHT = 117, EXIT_CTRL_LEFT = 118, EXIT_HOME = 122, EXIT_END = 123, EXIT_WHEEL_UP = 124,
    EXIT_WHEEL_DOWN = 125, EXIT_CLICK = 200, EXIT_DOUBLE_CLICK = 201,
};

// The field: positions 0 .. datalen - 1 laid over the window's cells from
// column offset of row topRow on, row after row. unit may be none (nothing
// is drawn).
struct LineField {
    ufcb* unit = nullptr;
    int columns = 1;         // the window's columns
    int topRow = 0;          // the window row of position 0
    int offset = 0;          // cells of topRow before position 0 (a prompt)
    int datalen = 0;         // positions the field holds
    int room = 0;            // the most positions it may grow to
    uint32_t fieldFlags = FIELD_MULTI_LINE | FIELD_CHANGE_EXIT;
    std::string data;        // the text, never longer than datalen
    int cursorPos = 0;       // 0 .. data's length
    int markFrom = -1, markTo = -1;   // the marked range [from, to), none when from < 0
    std::string savedData;   // the text and cursor as the edit found them (^Z)
    int savedCursor = 0;

    int rowOf(int index) const { return (offset + index) / columns; }
    int rows() const { return datalen > 0 ? rowOf(datalen - 1) + 1 : 1; }
    int length() const { return static_cast<int>(data.size()); }
};

// Edits the field until a key ends the edit: the exit code. waitSeconds as
// the keyboard routine takes it (0 without limit, -1 not at all).
int editField(LineField& field, int waitSeconds);
// The editor's reaction to one key: the exit code, or -1 to go on.
int editFieldKey(LineField& field, int32_t key);
// Draws positions from .. to - 1 (the text, blanks beyond it).
void drawField(const LineField& field, int from, int to);
// Places the caret on the cursor's cell.
void placeFieldCaret(const LineField& field);
// Moves the cursor to index when it lies within the text: true when it moved.
bool setCursor(LineField& field, int index);
void setCursorClamped(LineField& field, int index);
// Shows the insert state on the status line while it differs from the
// field's default, and puts the saved mode text back at the end.
void beginInsertIndicator();
void endInsertIndicator();
// The insert state an edit of this field starts with.
bool insertStateOf(const LineField& field);
// Forgets the Insert key's choices (a new session).
void resetInsertStates();
