// screencontrol.h - screen controls: every piece of text on the screen side
// that behaves as a field (the fields of FIELDS statements and LINPUT, the
// command line, help lines, caption runs, window frames). A control knows
// its window, its cells, its data, its attributes and marked range and the
// key it gives; in character mode it writes its cells through the screen
// actions, in GUI mode it hands the same requests to its native control.
//
// Linked controls are also kept in the one list of linked controls, newest
// first, through which windows find, scroll and remove their controls.
#pragma once

#include <cstdint>
#include <wx/anybutton.h>
#include <wx/defs.h>
#include <wx/textctrl.h>

#include "core/valuetypes.h"

class ControlHost;
class cfld;
class zvNativeControl;
struct ufcb;

// Alignment style of a control: the toolkit's style bits, which character
// mode reads too (ALIGN_RIGHT right-aligned, ALIGN_CENTRE centred).
enum : int32_t {
    ALIGN_LEFT = 0,
    ALIGN_RIGHT = wxALIGN_RIGHT,
    ALIGN_CENTRE = wxALIGN_CENTRE,
    TEXT_ALIGN_RIGHT = wxTE_RIGHT,
    TEXT_ALIGN_CENTRE = wxTE_CENTRE,
    BUTTON_ALIGN_LEFT = wxBU_LEFT,
    BUTTON_ALIGN_RIGHT = wxBU_RIGHT,
};

// The characters of the overflow marks beside a field whose data is longer.
constexpr uint8_t MARK_MORE_LEFT = 17, MARK_MORE_RIGHT = 16, MARK_SKIP_CELL = 254;

class ScreenControl {
public:
    // data: a counted string of dataCapacity bytes the control takes over,
    // or none. Outside GUI mode only command-mode controls may be made.
    ScreenControl(ControlHost* host, int32_t screenNum, int32_t row, int32_t column, int32_t width,
                  int32_t height, int32_t fieldlen, int32_t dataCapacity, int32_t keyCode, int32_t controlType,
                  uint8_t* data, bool commandMode, int32_t alignment, int32_t groupNumber, bool fitToText);
    ScreenControl(const ScreenControl&) = delete;
    ScreenControl& operator=(const ScreenControl&) = delete;
    // Removes the control; the only way a control goes.
    virtual void destroy();

    // A frame control of a GUI window: no data, no key, centred, shown.
    static ScreenControl* makeWindowFrameControl(int32_t controlType, int32_t screenNum, int32_t row, int32_t column,
                                                 int32_t width, int32_t height);
    // The text of a multi-value control: capacity blanks at cell (0, 0) of
    // window 0, shown.
    static ScreenControl* makeDataHolderControl(int32_t controlType, int32_t capacity);
    // A counted string of capacity blanks and length 0, NUL-ended.
    static uint8_t* allocateFieldData(int32_t capacity);

    // Chains of the pieces of one field.
    ScreenControl* appendChainedControl(ScreenControl* other);
    ScreenControl* nextChainedControl() const { return nextInChain; }
    ScreenControl* previousChainedControl() const { return previousInChain; }
    void unlinkChain();

    // Showing. window is the unit of the control's window.
    void showControl(ufcb* window);
    // The window the control is made in: its own, else the unit's.
    ControlHost* controlHost(ufcb* window);
    void hideFieldControl();
    void destroyNativeControl();
    void refreshInputEnabled();
    // 0 when not shown, else 1 after drawing the data.
    int showFieldData(ufcb* window);
    void setKeyCode(int32_t code);
    void setAttributes(const Attribute& attribute);
    void paintFieldAttributes(ufcb* window, const Attribute& attribute);
    void paintRange(ufcb* window, int32_t from, int32_t to, Attribute attribute);

    // Cursor, scrolling and positions.
    RowCol cellOfIndex(ufcb* window, int32_t index) const;
    // The data index shown at the cell of the control's window (of
    // windowColumns columns; 0 when unknown, for a control that never wraps).
    int32_t dataIndexAtPosition(RowCol position, int32_t windowColumns = 0) const;
    // Whether the control covers the cell of its window.
    bool coversCell(RowCol position, int32_t windowColumns) const;
    void scrollTo(ufcb* window, int32_t offset);
    void placeCursorAtIndex(ufcb* window, int32_t index);

    // Marking.
    bool isMarked() const { return markFrom != -1; }
    int32_t markStart() const;
    int32_t markEnd() const;
    void setMarkedRange(ufcb* window, int32_t from, int32_t to);
    void setMarkSilently(int32_t from, int32_t to);
    void extendMarkTo(ufcb* window, int32_t anchor, int32_t index);

    // Data.
    void putDataAt(ufcb* window, const uint8_t* bytes, int32_t count, int32_t position, bool overwrite);
    void truncateDataAt(ufcb* window, int32_t position);
    int copyMarkedToClipboard();
    int32_t trimmedDataLength() const;
    int32_t dataLength() const;
    const uint8_t* dataBytes() const;
    void notifyFieldFull();

    // Controls of field blocks. rebuildFieldControl gives the field a new
    // linked control at the field's cells with the field's length, capacity
    // and key and the old control's size, kind and styles, carrying the old
    // data and attributes over; the old control goes and the new one is
    // shown.
    static void rebuildFieldControl(ufcb* window, cfld* firstField, cfld* field);
    // The characters on the screen under the field become out's text (a
    // counted string of the field's capacity), without trailing blanks.
    static void readScreenIntoData(ufcb* window, cfld* field, uint8_t* out);
    // A field whose specification gave no attribute takes this one (read
    // from the screen cell under it when asked); then the control takes the
    // field's attribute.
    void applyFieldAttribute(ufcb* window, cfld* field, const Attribute& attribute, bool readFromScreen);
    // The field's data shown again by its control, if it has one.
    static void redisplayField(ufcb* window, cfld* field);

    bool isMultiData() const;

    // Between calls: markFrom is -1 while nothing is marked; the chain of a
    // field's pieces links both ways (a control's next has it as previous).
    int32_t previousKeyCode = 0;
    int32_t keyCode;
    int32_t scrollOffset = 0;
    int32_t markFrom = -1;
    int32_t markTo = 0;
    ControlHost* host;   // the window the control is made in, or none
    int32_t screenNum;
    int32_t row, column, width, height;
    int32_t fieldlen;
    int32_t dataCapacity;
    int32_t controlType;
    uint8_t* data;
    int32_t alignment;
    int32_t groupNumber;
    bool fitToText;
    // The cells a caption's piece of text has to its right within its field
    // (its own and the blanks after it): its text is made smaller only where
    // it does not fit them. 0: the piece's own width.
    int32_t captionRoom = 0;
    bool alignmentSuspended = false;
    bool commandMode;
    bool shown = false;
    bool isProtected = false;
    zvNativeControl* nativeControl = nullptr;
    Attribute normalAttribute;
    Attribute highlightAttribute;

protected:
    virtual ~ScreenControl();

private:
    void paintVisibleData(ufcb* window);
    void writeCells(ufcb* window, const uint8_t* text, int32_t count, int32_t leading);
    void paintOverflowMarks(ufcb* window);
    void paintMarkChanges(ufcb* window, int32_t oldFrom, int32_t oldTo, bool wasMarked);

    ScreenControl* previousInChain = nullptr;
    ScreenControl* nextInChain = nullptr;
};

class LinkedScreenControl : public ScreenControl {
public:
    // The same arguments; without data an empty one of dataCapacity is
    // made. The control goes to the head of the list.
    LinkedScreenControl(ControlHost* host, int32_t screenNum, int32_t row, int32_t column, int32_t width,
                        int32_t height, int32_t fieldlen, int32_t dataCapacity, int32_t keyCode, int32_t controlType,
                        uint8_t* data, bool commandMode, int32_t alignment, int32_t groupNumber, bool fitToText);
    LinkedScreenControl* nextLinkedControl() const { return nextLinked; }

protected:
    ~LinkedScreenControl() override;

private:
    LinkedScreenControl* nextLinked = nullptr;       // older
    LinkedScreenControl* previousLinked = nullptr;   // newer; none for the head
};

// The newest linked control, and how many there are.
extern LinkedScreenControl* linkedControls;
extern int32_t linkedControlCount;

void destroyAllLinkedControls();
// Destroys the data holder of a native control's own field block (a combo
// box's cells, a grid's column formats), leaving the control it shows to its
// owner; the block holds none after.
void releaseDataHolder(cfld& block);
void destroyWindowControls(int32_t screenNum);
// The command-mode controls of the window move with its text: up a row
// (row 0 leaves), or down a row (the last row leaves).
void scrollControlsUp(int32_t screenNum);
void scrollControlsDown(int32_t screenNum, int32_t lastRow);
// Whether a row of character cells from the column, width cells long, runs
// past the last of the window's columns and goes on in the next rows, as the
// character window wraps text (a native control never does).
bool cellsWrap(int32_t column, int32_t width, int32_t height, bool characterCells, int32_t windowColumns);
// The first linked control from start (or the newest) on, of the window and
// of the kind asked, whose cells meet the area (at least one cell each way;
// an area with no width or height meets only controls that have both).
// With the window's columns, character cells that wrap count where they lie.
LinkedScreenControl* findControlInArea(int32_t screenNum, int32_t row, int32_t column, int32_t width, int32_t height,
                                       bool commandMode, LinkedScreenControl* start, int32_t windowColumns = 0);
// The first control other than control that meets its cells.
LinkedScreenControl* findOverlappingControl(ScreenControl* control, bool commandMode, LinkedScreenControl* start,
                                            int32_t windowColumns = 0);

bool isMultiDataType(int32_t controlType);
// count less the trailing blanks, NULs and bytes 5, 8 to 13 and 27.
int32_t trimmedLength(const uint8_t* bytes, int32_t count);
int32_t countedTrimmedLength(const uint8_t* counted);

// Makes the native control of a screen control in GUI mode, or none for a
// kind that has no native class.
using NativeControlFactory = zvNativeControl* (*)(ControlHost* host, ScreenControl* control);
extern NativeControlFactory nativeControlFactory;
