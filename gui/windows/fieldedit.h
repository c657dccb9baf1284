// fieldedit.h - the field editor: one field of a FIELDS statement or a line
// input, edited from the keyboard and the mouse through the screen control
// that shows it, until a key ends the edit with an exit code that tells the
// caller what to do next.
#pragma once

#include <cstdint>
#include <string>

#include "gui/windows/fieldhelp.h"
#include "link/fieldexits.h"

struct ufcb;
class cfld;


// One running edit. The field's control (fieldData) holds the text; the
// block's cursorPos is the cursor, 0 .. the text's length.
struct FieldEdit {
    ufcb* window = nullptr;
    cfld* block = nullptr;
    const char* helpText = nullptr;   // the field's help entry, or none
    ufcb* helpUnit = nullptr;         // the unit of a temporary help window, or none
    StatementFields fields;           // the statement's fields, which the help window keeps clear of
    const char* mask = nullptr;       // the input mask, or none
    const char* dataPositions = "";   // the mask characters that take data
    bool insert = false;              // the running edit's insert state
    int32_t previousKey = 0;
    int32_t literalWalkFrom = -1;     // where the last key was a literal's walk, or -1 for a key read
    std::string savedData;            // the text, cursor and mark the edit began with (^Z)
    int32_t savedCursor = 0;
    int32_t savedMarkFrom = -1, savedMarkTo = 0;
};

// Sets the edit up for the field: mask, insert state, the copy for undo;
// fkey becomes -1 and the block's negateNumber is cleared.
void beginFieldEdit(FieldEdit& edit, ufcb* window, cfld* block, const char* helpText, ufcb* helpUnit);
// The next key: on a literal position of the mask none is read (the cursor
// walks over it in the direction of travel), except under SELECT outside a
// PIC field and where the walk from that position moved nothing (a literal
// no key can type, such as Escape); otherwise the keyboard routine's next
// key within waitSeconds (0 without limit, -1 not at all).
int32_t nextEditKey(FieldEdit& edit, int waitSeconds);
// The editor's reaction to one key: the exit code, or -1 to go on. *error
// receives an error of the field help (the exit code is then 0).
int editFieldKey(FieldEdit& edit, int32_t key, int* error);
// Edits until an exit code is set: 0 or an error of the field help. The
// field's help window keeps clear of the statement's other fields where it
// can.
int editField(ufcb* window, cfld* block, const char* helpText, int waitSeconds, ufcb* helpUnit, int* exitCode,
              const StatementFields& fields = {});
// The frame around editField: focus, cursor (-1 the field's start cursor)
// clamped into the field, the text marked when DATAHILITE asks for it (the
// mark extended with markAll), the caret shown with caret.
int prepareAndEditField(ufcb* window, cfld* block, int32_t cursor, const char* helpText, int waitSeconds,
                        ufcb* helpUnit, bool markAll, bool caret, int* exitCode, const StatementFields& fields = {});

// The character a mask position takes for ch, or -1 after ringing the bell.
int validateFieldChar(ufcb* window, const cfld* block, const char* mask, int32_t position, int ch);
// Puts up to count characters at the cursor (overwriting or inserting): how
// many went in. A multi-line field grows first when they would pass its end.
int putFieldChars(ufcb* window, cfld* block, const char* text, int32_t count, bool overwrite);
// Pastes the clipboard's lines over count fields from first on, one line to
// a field, protected fields passed over.
void pasteIntoFields(ufcb* window, cfld* blocks, int first, int count);
// A block of several lines pasted into a line input: its lines are typed
// before any key waiting, each ended by Enter (the last one only when a line
// end follows it), so that every line is entered in turn as if typed. A text
// longer than 65536 characters is refused with the bell and a message.
void typeClipboardLines(ufcb* window);
// How many lines the clipboard's text holds: 0 none, 1 one, 2 more.
int clipboardLineKind();

// The insert state an edit of this field starts with.
bool insertStateOf(const cfld* block);
// Forgets the Insert key's choices (a new session).
void resetInsertStates();
// Saves the status line's mode text, which the insert indicator may
// replace, and puts it back.
void beginInsertIndicator();
void endInsertIndicator();
