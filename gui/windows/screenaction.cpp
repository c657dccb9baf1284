// screenaction.cpp - the screen-action dispatcher of the character terminal.
//
// Every character-mode screen operation of the program side arrives here as
// one action code (SCREEN_..., link/screenactions.h) on a window unit (the
// console or an OPENed window).
//
// Odd codes first resolve their position into a linear start index i and
// the index out just past the window's right edge on i's row.
#include "gui/windows/screenaction.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/basic.h"
#include "core/common.h"
#include "core/countedtext.h"
#include "files/ufcb.h"
#include "gui/toolkit/bell.h"
#include "gui/windows/celltabs.h"
#include "gui/controls/fieldcontrols.h"
#include "gui/windows/mainframe.h"
#include "gui/models/programlink.h"
#include "gui/toolkit/screensettings.h"
#include "gui/toolkit/terminalfonts.h"
#include "gui/windows/terminalsetup.h"
#include "gui/models/textgrid.h"
#include "gui/windows/windowframe.h"
#include "link/attributes.h"
#include "link/screenactions.h"
#include "gui/windows/statusbar.h"


// The grid's size when there is one, else the configured geometry.
static int32_t currentRows()
{
    return terminalGrid ? terminalGrid->rowCount() : screenRows;
}

static int32_t currentColumns()
{
    return terminalGrid ? terminalGrid->columnCount() : screenColumns;
}

// Turns the unit's window into linear cell indexes, row * screen columns + column. On an 80-column
// screen, a window of 3 rows by 20 columns at row 5, column 10 has originIndex 5 * 80 + 10 = 410.
// Its last cell is row 7, column 29, index 589, so endIndex is 590.
UnitSpan::UnitSpan(const ufcb* unit)
    : screenWidth(currentColumns()), width(unit->ufwinsize.column), height(unit->ufwinsize.row)
{
    originIndex = unit->ufwinorg.row * screenWidth + unit->ufwinorg.column;
    endIndex = (unit->ufwinorg.row + height - 1) * screenWidth + (unit->ufwinorg.column + width - 1) + 1;
}

void resetConsoleGeometry(ufcb* unit)
{
    freeSavedScreen(unit->ufssave);
    // The pointer must not outlive the block: SCREEN_SAVE frees whatever ufssave holds, and
    // SCREEN_RESTORE takes a non-null value for a screen it can put back.
    unit->ufssave = nullptr;
    unit->ufoutpos = 0;
    unit->ufwinorg.set(0, 0);
    unit->ufwinsize.set(currentRows(), currentColumns());
    unit->ufborder = 0;
}

void setFrameTitle(const char* text)
{
    // Without a main frame the text is dropped here, not kept for a later one.
    if (mainFrameExists())
        setMainFrameTitle(text);
}

// Moves the window's rows by one within its own rectangle, and the unit's field controls with
// them, so that controls stay beside their text. A window of one row is left as it is, as is
// everything when there is no grid.
static void scrollWindow(ufcb* unit, bool up)
{
    int32_t top = unit->ufwinorg.row, left = unit->ufwinorg.column;
    int32_t bottom = top + unit->ufwinsize.row - 1, right = left + unit->ufwinsize.column - 1;
    if (unit->ufwinsize.row <= 1 || !terminalGrid)
        return;
    if (up) {
        terminalGrid->scrollUp(1, top, left, bottom, right);
        scrollFieldControlsUp(unit->ufnbr);
    } else {
        terminalGrid->scrollDown(1, top, left, bottom, right);
        scrollFieldControlsDown(unit->ufnbr, bottom);
    }
}

// The column of index i counted from the window's left edge.
static int32_t columnInWindow(const UnitSpan& span, int32_t i)
{
    // The remainder takes the sign of the dividend, so an index before the origin needs the second
    // step. With origin 410 and 80 columns, i = 405 gives -5, then 75; i = 495 gives 85 % 80 = 5.
    return ((i - span.originIndex) % span.screenWidth + span.screenWidth) % span.screenWidth;
}

// Position code -2 continues at ufoutpos, -1 takes the unit's stored cursor, and other values are
// a row and column counted from the window's origin. The -2 case can scroll the window, so
// resolving a position is not free of side effects and must happen once per action.
static void resolvePosition(ufcb* unit, RowCol position, const UnitSpan& span, int32_t& i, int32_t& out)
{
    int32_t C = span.screenWidth;
    int32_t special = position.specialCode();
    if (special == -2) {
        // Output that ended just past a row goes on at the next row's start;
        // past the window's last cell the window scrolls first. (On a window
        // narrower than the screen that index is not the next screen row's
        // first cell, so it is moved there explicitly.)
        i = unit->ufoutpos;
        // Tested before the row-end case, because the window's last cell also ends a row and there
        // is no next row to move to. For the window at 410 with endIndex 590 and width 20, output
        // goes on at 570, which is row 7, column 10.
        if (i == span.endIndex) {
            scrollWindow(unit, true);
            i = span.endIndex - span.width;
        } else if (span.width < C && columnInWindow(span, i) == span.width) {
            // Skips the screen cells to the right of the window and those to its left on the next
            // row. Index 430 is one past the first row of a 20-wide window at 410; adding 80 - 20
            // gives 490, row 6, column 10.
            i += C - span.width;
        }
    } else {
        if (special == -1)
            position = unit->ufcursor;
        i = span.originIndex + position.row * C + position.column;
    }
    // Window position (1, 5) in the window at 410 gives i = 495, column 5 of the window, and so
    // out = 495 + 20 - 5 = 510. A column at or past the width makes out no greater than i, which
    // fillCells checks for.
    out = i + span.width - columnInWindow(span, i);
}

// Steps down one screen row. The new i is derived from out, so out has to be advanced first.
static void nextRow(const UnitSpan& span, int32_t& i, int32_t& out)
{
    out += span.screenWidth;
    i = span.rowStart(out);
}

// Stores a position (relative to the origin) as the unit's cursor and moves
// the caret there; answers it packed.
static int setCursor(ufcb* unit, int32_t row, int32_t column)
{
    unit->ufcursor.set(row, column);
    // The unit keeps the cursor relative to its window, while the grid's caret needs the origin
    // added.
    if (terminalGrid)
        terminalGrid->moveCaret(unit->ufwinorg.row + row, unit->ufwinorg.column + column);
    // Row 2, column 5 gives 2 * 256 + 5 = 517.
    return row * 256 + column;
}

// Expects an index at or after the origin, as a negative difference is not corrected here the way
// columnInWindow does it. Index 495 with origin 410 is 85 cells on, which is row 1, column 5.
static int setCursorAt(ufcb* unit, const UnitSpan& span, int32_t i)
{
    int32_t relative = i - span.originIndex;
    return setCursor(unit, relative / span.screenWidth, relative % span.screenWidth);
}

// The text after "ASPECT=": two numbers separated by "/", the second not 0.
static const char* skipAspect(const char* p)
{
    // Checks the two numbers only for their form and returns where the rest of the text starts, so
    // "3/4 3DFONT=x" leads on to "3DFONT=x". Null means a missing number, a missing slash or a
    // zero second number.
    char* end;
    strtol(p, &end, 10);
    if (end == p || *end != '/')
        return nullptr;
    p = end + 1;
    long second = strtol(p, &end, 10);
    if (end == p || second == 0)
        return nullptr;
    // Blanks have to go because setFontAction compares its next prefix, or takes the font name,
    // right at this place.
    while (*end == ' ')
        end++;
    return end;
}

// Takes an optional ASPECT= part first, then at most one of 3DFONT= and STATUSLINE=, in any letter
// case; what remains is the font name. The result is 0, or -1 for a malformed aspect, a name that
// is too long or one the window refuses. The aspect numbers do not affect the font.
static int setFontAction(const char* text)
{
    const char* p = text ? text : "";
    if (strncasecmp(p, "ASPECT=", 7) == 0 && !(p = skipAspect(p + 7)))
        return -1;
    bool threeD = false, statusLine = false;
    if (strncasecmp(p, "3DFONT=", 7) == 0) {
        threeD = true;
        p += 7;
    } else if (strncasecmp(p, "STATUSLINE=", 11) == 0) {
        statusLine = true;
        p += 11;
    }
    // Keeps the name to FONT_NAME_SIZE - 1 characters, leaving room for the terminator when it is
    // copied below. It applies to status line names too, which are otherwise accepted without
    // changing anything.
    if (strlen(p) >= FONT_NAME_SIZE)
        return -1;
    if (statusLine)
        return 0;
    GridView* window = terminalGrid && !firstTerminalSetUp ? terminalGrid->getView() : nullptr;
    // An empty name counts as success and leaves the window's font alone.
    if (window)
        return *p && !window->setTerminalFont(p, threeD) ? -1 : 0;
    // Before the terminal window is set up the name is kept for its set-up,
    // which falls back to a font it has when the name finds none.
    strcpy(threeD ? threeDFontName : terminalFontName, p);
    return 0;
}

// Fills count cells from i with a character (each keeping its attribute) or
// an attribute, continuing at the window's left column on each next row.
static void fillCells(const UnitSpan& span, int32_t i, int32_t out, int32_t count, const uint8_t* c,
                      const Attribute* attribute)
{
    // The width test also guards the loop below: rows without cells would never bring count down
    // to 0.
    if (!terminalGrid || span.width <= 0)
        return;
    int32_t C = span.screenWidth;
    // A start at or past the window's right edge moves to the next row first, otherwise the first
    // run would have no cells or a negative length.
    if (i >= out)
        nextRow(span, i, out);
    while (count > 0) {
        // Each run ends at the window's right edge. Filling 50 cells from column 5 of a 20-wide
        // window takes runs of 15, 20 and 15.
        int32_t k = minOf(count, out - i);
        if (c)
            terminalGrid->fill(i / C, i % C, k, *c, nullptr);
        else
            terminalGrid->setAttributes(i / C, i % C, k, *attribute, 0);
        nextRow(span, i, out);
        count -= k;
    }
}

// Reads characters back into a counted buffer whose length is its capacity;
// an ESC is followed by the low byte of its cell's attribute flags.
static int readBack(const UnitSpan& span, int32_t i, int32_t out, int32_t count, char* counted)
{
    // Returns the number of bytes stored, negated when the buffer filled up before count cells
    // were read. The buffer's length prefix is read as the capacity and not rewritten, so the
    // caller learns the length from the result alone.
    if (!counted || !terminalGrid)
        return 0;
    int32_t C = span.screenWidth;
    int32_t capacity = maxOf(countedLength(counted), 0);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(counted + 2);
    int32_t used = 0;
    while (count > 0) {
        uint8_t c = terminalGrid->charAt(i / C, i % C);
        int32_t need = c == 27 ? 2 : 1;
        // Both bytes of an ESC pair must fit before either is stored, so a pair is never split.
        // With capacity 4 and the cells A, ESC, B, C, the first three use 1 + 2 + 1 bytes, C does
        // not fit, and the result is -4.
        if (used + need > capacity)
            break;
        bytes[used++] = c;
        if (c == 27)
            bytes[used++] = static_cast<uint8_t>(terminalGrid->attributeAt(i / C, i % C).flags & 0xFF);
        count--;
        if (++i >= out)
            nextRow(span, i, out);
    }
    return count > 0 ? -used : used;
}

static void printText(ufcb* unit, int action, int32_t count, const Attribute* attribute, const char* text,
                      bool counted, int32_t i, int32_t out, int32_t hotSpot)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text ? text : "");
    int32_t length = 0;
    // Counted text carries its length in the two bytes before the characters, and a negative one
    // is taken as 0; other text is measured up to its terminator. Null prints as an empty text.
    if (text && counted) {
        length = maxOf(countedLength(text), 0);
        bytes += 2;
    } else if (text) {
        length = static_cast<int32_t>(strlen(text));
    }
    printWindowText(unit, action, count, attribute, bytes, length, i, out, hotSpot);
}

// The unit of an action sent without one; owns what it was given.
namespace {
// Lives only for one action, so a screen saved without a unit is freed when that action ends and
// cannot be restored by a later one.
struct TemporaryUnit : ufcb {
    ~TemporaryUnit() { freeSavedScreen(ufssave); }
};
}

// Where a read-back action puts what it reads: the counted buffer of
// SCREEN_READ_TEXT, the attribute of SCREEN_READ_ATTRIBUTE.
struct ScreenReadBack {
    char* text = nullptr;
    Attribute* attribute = nullptr;
};

// The actions that write or read a window's cells (or move its caret).
static bool touchesCells(int action)
{
    // Decides whether performScreenAction sets up HiddenPageCells for the unit. A new action that
    // works on a window's cells has to be listed here, or it gets no such handling on a tab page
    // that is not shown.
    switch (action) {
    case SCREEN_WRITE_CHAR: case SCREEN_SCROLL_UP: case SCREEN_SCROLL_DOWN: case SCREEN_PLACE_CURSOR:
    case SCREEN_CLEAR_WINDOW: case SCREEN_FILL_CHARACTERS: case SCREEN_FILL_ATTRIBUTES: case SCREEN_PRINT_COUNTED:
    case SCREEN_PRINT: case SCREEN_READ_TEXT: case SCREEN_DELETE_CHAR: case SCREEN_READ_ATTRIBUTE:
    case SCREEN_INSERT_BLANK: case SCREEN_PRINT_COUNTED_ATTRIBUTE: case SCREEN_PRINT_ATTRIBUTE:
    case SCREEN_PRINT_CLEARING: case SCREEN_DROP_BUTTON:
        return true;
    default:
        return false;
    }
}

// Carries out one action for all the screen... functions below. The meaning of the result depends
// on the action: a packed position, a byte count from a read, or a status where 0 is the usual
// value.
static int performScreenAction(ufcb* unit, int action, const ScreenActionMessage& message, const ScreenReadBack& back)
{
    RowCol position = message.position;
    const int count1 = message.count1, count2 = message.count2;
    const Attribute* attribute = message.attribute;
    const char* text = message.text;
    const int hotSpot = message.hotSpot;
    // Declared outside the test because unit may point to it until the function returns.
    TemporaryUnit temporary;
    if (!unit) {
        // Configuration statements act on no window; give them the whole screen.
        temporary.ufattr = screenSettings().screenN;
        temporary.ufwinsize.set(currentRows(), currentColumns());
        unit = &temporary;
    }
    // A tab page that is not shown is written and read in its own cells.
    HiddenPageCells hiddenPage(touchesCells(action) ? unit : nullptr);
    // The grid and the span are read after hiddenPage is built, so that both reflect what it sets
    // up; keep this order.
    TextGrid* grid = terminalGrid;
    UnitSpan span(unit);
    int32_t C = span.screenWidth;
    int32_t i = 0, out = 0;
    // Even codes leave i and out at 0, so their cases must not rely on row, column or the index.
    if (action & 1)
        resolvePosition(unit, position, span, i, out);
    bool parmbAttributes = attribute != nullptr;
    int32_t row = i / C, column = i % C;

    switch (action) {
    case SCREEN_WRITE_CHAR: {
        if (grid)
            grid->printChar(row, column, static_cast<uint8_t>(count1));
        // After the window's last column the cursor goes to column 0 of the next row. Nothing
        // scrolls here, so after the last cell the stored row lies one below the window.
        if (i + 1 >= out)
            return setCursor(unit, (i - span.originIndex) / C + 1, 0);
        return setCursorAt(unit, span, i + 1);
    }
    case SCREEN_READ_CARET:
        // This is the grid's own caret, not the unit's ufcursor.
        return grid ? grid->caretPosition().packed() : 0;
    case SCREEN_SCROLL_UP:
        scrollWindow(unit, true);
        return 0;
    case SCREEN_SCROLL_DOWN:
        scrollWindow(unit, false);
        return 0;
    case SCREEN_BELL:
        soundBell();
        return 0;
    case SCREEN_SIZE:
        // Gives the last row and column, not the counts: 25 rows by 80 columns answer 24 * 256 +
        // 79 = 6223.
        return (currentRows() - 1) * 256 + (currentColumns() - 1);
    case SCREEN_UNIT_FLAG:
        // The position serves only as a yes or no here; screenUnitFlag builds it from its
        // argument.
        if (position.packed() != 0)
            unit->ufflagByte |= 0x80;
        else
            unit->ufflagByte &= ~0x80;
        return 0;
    case SCREEN_CARET_SHAPE:
        if (grid)
            grid->setCaretShape(screenSettings().caretShape);
        return 0;
    case SCREEN_PLACE_CURSOR:
        return setCursorAt(unit, span, i);
    case SCREEN_FONT:
        return setFontAction(text);
    case SCREEN_CLEAR_SCREEN:
        if (grid) {
            const bool console = unit->ufnbr == CONSOLE_GUI_FILE_NUMBER;
            grid->clearScreen(console ? unitCellAttribute(unit) : screenSettings().screenN);
        }
        // The whole screen was cleared, so the controls of all windows go, not just this unit's.
        deleteAllFieldControls();
        return setCursorAt(unit, span, i);
    case SCREEN_LINE_DRAW_STYLE:
        if (grid && grid->getView())
            grid->getView()->setLineDrawStyle(screenSettings().lineDrawStyle);
        return 0;
    case SCREEN_CLEAR_WINDOW:
        if (unit->ufdllScreen) {
            dllScreenNewPage(unit->ufnbr);
            return 0;
        }
        // A negative count1 asks for the whole window, and only then are its field controls
        // deleted. Otherwise count1 and count2 are packed corners, used as screen positions
        // without adding the window's origin.
        if (count1 < 0) {
            if (grid)
                grid->clearRegion(unit->ufwinorg.row, unit->ufwinorg.column, unit->ufwinorg.row + span.height - 1,
                                  unit->ufwinorg.column + span.width - 1, unitCellAttribute(unit));
            deleteWindowFieldControls(unit->ufnbr);
        } else if (grid) {
            RowCol topLeft(count1), bottomRight(count2);
            grid->clearRegion(topLeft.row, topLeft.column, bottomRight.row, bottomRight.column,
                              unitCellAttribute(unit));
        }
        return setCursorAt(unit, span, i);
    case SCREEN_FILL_CHARACTERS: {
        uint8_t c = static_cast<uint8_t>(count2);
        fillCells(span, i, out, count1, &c, nullptr);
        return 0;
    }
    case SCREEN_FILL_ATTRIBUTES:
        // With no character given, fillCells dereferences the attribute without testing it.
        ZV_ASSERT(parmbAttributes);
        fillCells(span, i, out, count1, nullptr, attribute);
        return 0;
    case SCREEN_PRINT_COUNTED:
    case SCREEN_PRINT:
        printText(unit, action, count1, nullptr, text, action == SCREEN_PRINT_COUNTED, i, out, hotSpot);
        return 0;
    case SCREEN_READ_TEXT:
        return readBack(span, i, out, count1, back.text);
    case SCREEN_DELETE_CHAR:
        // The window's left and right edges are passed along to confine the change to its part of
        // the screen row.
        if (grid)
            grid->deleteChar(row, column, unit->ufwinorg.column, unit->ufwinorg.column + span.width - 1, count1);
        return 0;
    case SCREEN_READ_ATTRIBUTE:
        ZV_ASSERT(parmbAttributes || back.attribute);
        if (grid && back.attribute)
            *back.attribute = grid->attributeAt(row, column);
        [[fallthrough]];
    case SCREEN_INSERT_BLANK:
        if (grid)
            grid->insertBlank(row, column, unit->ufwinorg.column, unit->ufwinorg.column + span.width - 1, count1 + 1);
        return 0;
    case SCREEN_PRINT_COUNTED_ATTRIBUTE:
    case SCREEN_PRINT_ATTRIBUTE:
    case SCREEN_PRINT_CLEARING:
        ZV_ASSERT(parmbAttributes);
        printText(unit, action, count1, attribute, text, action == SCREEN_PRINT_COUNTED_ATTRIBUTE, i, out, hotSpot);
        return 0;
    case SCREEN_CLEAR_DROP_BUTTONS:
        if (grid)
            grid->clearDropButtonHotSpots();
        return 0;
    case SCREEN_DROP_BUTTON:
        ZV_ASSERT(parmbAttributes);
        if (grid)
            grid->putDropButton(row, column, *attribute, hotSpot);
        return 0;
    case SCREEN_CURSOR_ON:
    case SCREEN_CURSOR_OFF:
        if (grid)
            grid->showCaret(action == SCREEN_CURSOR_ON);
        return 0;
    case SCREEN_STATUS_MESSAGE:
        showStatusMessage(text);
        return 0;
    case SCREEN_STATUS_FIELDS:
        setStatusLineMode(1);
        return 0;
    case SCREEN_SAVE: {
        if (!grid)
            return 0;
        // A second save without a restore replaces the first block.
        freeSavedScreen(unit->ufssave);
        // The unit owns this block until a restore, another save or a geometry reset. It is taken
        // before the print below, so it holds the screen without that output.
        unit->ufssave = grid->saveScreen();
        RowCol end;
        unitWindowEnd(end, unit);
        return screenPrint(unit, SCREEN_PRINT, RowCol(end.row, 0), {.text = " ", .count = C});
    }
    case SCREEN_RESTORE:
        if (unit->ufssave && grid) {
            grid->restoreScreen(unit->ufssave);
            // Once restored, the block is no longer the unit's: a second restore does nothing, and
            // a later save does not free it again.
            unit->ufssave = nullptr;
        }
        return 0;
    case SCREEN_RESET_CONSOLE:
        resetConsoleGeometry(unit);
        return 0;
    case SCREEN_CLOSE_DLL_WINDOW:
        if (unit->ufdllScreen)
            dllScreenCloseWindow(0);
        return 0;
    case SCREEN_WINDOW_OPEN:
        ZV_ASSERT(parmbAttributes);
        return openWindowFrame(unit, count1, text, attribute);
    case SCREEN_WINDOW_CLOSE:
        if (unit->ufdllScreen) {
            dllScreenCloseWindow(unit->ufnbr);
            return 0;
        }
        // The packed position carries the giveBack flag of screenWindowClose, not a place on the
        // screen.
        return closeWindowFrame(unit, position.packed());
    case SCREEN_WINDOW_CAPTION:
        ZV_ASSERT(parmbAttributes);
        return changeWindowCaption(unit, count1, text, attribute);
    case SCREEN_CONSOLE_MODE:
        if (mainFrameExists())
            showMainFrameForDllMode();
        return 0;
    case SCREEN_RELEASE_UNIT:
        deleteAllFieldControls();
        destroyUnitWindow(unit);
        return 0;
    case SCREEN_SAVE_SETTINGS:
        saveWindowSettings();
        if (unit->ufdllScreen)
            dllScreenCloseWindow(0);
        return 0;
    case SCREEN_APPLICATION_NAME:
        setApplicationName(text ? text : "");
        setFrameTitle(text ? text : "");
        setShellPrompt();
        return 0;
    case SCREEN_MIN_CELL_SIZE:
        minimumCellHeight = count1;
        minimumCellWidth = count2;
        return 0;
    default:
        // No value is returned after this call, so the function relies on it not coming back.
        zvassert("INVALID SCREEN ACTION", "screenaction", __LINE__);
    }
}

// Passes no place for read-back data, so SCREEN_READ_TEXT sent this way stores nothing and answers
// 0; screenReadText is the way to read.
int screenAction(ufcb* unit, int action, const ScreenActionMessage& message)
{
    return performScreenAction(unit, action, message, ScreenReadBack());
}

int screenPrint(ufcb* unit, int action, RowCol position, const ScreenText& text)
{
    // The message is filled only with what text actions use, so an action of another group would
    // run on default values.
    ZV_ASSERT(isScreenTextAction(action));
    return screenAction(unit, action, ScreenActionMessage(position, text));
}

int screenCells(ufcb* unit, int action, RowCol position, const ScreenCells& cells)
{
    ZV_ASSERT(isScreenCellsAction(action));
    return screenAction(unit, action, ScreenActionMessage(action, position, cells));
}

int screenPlace(ufcb* unit, int action, RowCol position)
{
    ZV_ASSERT(action == SCREEN_PLACE_CURSOR || action == SCREEN_CLEAR_SCREEN);
    return screenAction(unit, action, ScreenActionMessage(position));
}

int screenClearWindow(ufcb* unit, RowCol position, const ScreenArea& area)
{
    return screenAction(unit, SCREEN_CLEAR_WINDOW, ScreenActionMessage(position, area));
}

int screenCommand(ufcb* unit, int action)
{
    ZV_ASSERT(isScreenCommandAction(action));
    return screenAction(unit, action, ScreenActionMessage());
}

int screenUnitFlag(ufcb* unit, bool set)
{
    // The flag travels as a position, which the action tests for being nonzero.
    return screenAction(unit, SCREEN_UNIT_FLAG, ScreenActionMessage(screenFlagPosition(set)));
}

int screenWindowFrame(ufcb* unit, int action, const ScreenFrame& frame)
{
    ZV_ASSERT(action == SCREEN_WINDOW_OPEN || action == SCREEN_WINDOW_CAPTION);
    return screenAction(unit, action, ScreenActionMessage(frame));
}

int screenWindowClose(ufcb* unit, bool giveBack)
{
    return screenAction(unit, SCREEN_WINDOW_CLOSE, ScreenActionMessage(screenFlagPosition(giveBack)));
}

int screenSetting(ufcb* unit, int action, const char* text)
{
    ZV_ASSERT(isScreenSettingAction(action));
    ScreenActionMessage message;
    message.text = text;
    return screenAction(unit, action, message);
}

int screenMinimumCellSize(ufcb* unit, int32_t height, int32_t width)
{
    // Height goes in count1 and width in count2, the order in which SCREEN_MIN_CELL_SIZE stores
    // them.
    ScreenActionMessage message;
    message.count1 = height;
    message.count2 = width;
    return screenAction(unit, SCREEN_MIN_CELL_SIZE, message);
}

// The count cells from position read back into what back names.
static int screenReadBack(ufcb* unit, int action, RowCol position, int count, const ScreenReadBack& back)
{
    ScreenActionMessage message(position);
    message.count1 = count;
    // Calls performScreenAction directly, since screenAction has no parameter for the place to
    // read into.
    return performScreenAction(unit, action, message, back);
}

// On entry the length prefix of counted must hold the room for characters after it. A negative
// result means that room ran out first; 0 can also mean that not even the first cell fitted.
int screenReadText(ufcb* unit, RowCol position, int count, char* counted)
{
    return screenReadBack(unit, SCREEN_READ_TEXT, position, count, {.text = counted});
}

int screenReadAttribute(ufcb* unit, RowCol position, int count, Attribute* read)
{
    return screenReadBack(unit, SCREEN_READ_ATTRIBUTE, position, count, {.attribute = read});
}
