// windowframe.cpp - window frames: the border of box characters round a
// window unit, its caption on the top border line and its drop shadow, and
// the cells saved under the window while it is open; in GUI mode the unit's
// screen window, made when it opens, given its caption and destroyed, and
// asked for its tab page and its fonts.
//
// Border specification (the text of opening and caption changes):
//   bytes 0-7  top-left, top fill, top-right, right side, bottom-right,
//              bottom fill, bottom-left, left side
//   byte 8...  the caption up to its NUL; "<" left-aligned, ">" right-aligned
//              (the marker is not shown), otherwise centred
#include "gui/windows/windowframe.h"

#include <cstring>
#include <vector>

#include "core/basic.h"
#include "core/errors.h"
#include "core/utils.h"
#include "files/ufcb.h"
#include "gui/controls/fieldcontrols.h"
#include "gui/windows/celltabs.h"
#include "gui/windows/screenwindow.h"
#include "gui/models/textgrid.h"
#include "gui/windows/visibility.h"
#include "gui/windows/windowfocus.h"
#include "link/fieldsconfig.h"
#include "screen/controltypes.h"

namespace {

enum { BORDER_BYTES = 8 };
enum { TOP_LEFT, TOP, TOP_RIGHT, RIGHT, BOTTOM_RIGHT, BOTTOM, BOTTOM_LEFT, LEFT };

bool guiMode()
{
    return Clientfieldsconfig.guiFlags & GUI_ON;
}

// A specification with a border but fewer than its eight bytes frames nothing.
bool badSpecification(const char* border)
{
    return border && border[0] && strnlen(border, BORDER_BYTES) < BORDER_BYTES;
}

RowCol windowEnd(const ufcb* unit)
{
    RowCol end;
    end.setEnd(unit->ufwinorg, unit->ufwinsize.column, unit->ufwinsize.row);
    return end;
}

// The cells a frame covers: the window, its border ring and its shadow.
void savedRegion(const ufcb* unit, int32_t& top, int32_t& left, int32_t& bottom, int32_t& right)
{
    RowCol end = windowEnd(unit);
    int32_t ring = unit->ufborder & 1 ? 1 : 0;
    top = unit->ufwinorg.row - ring;
    left = unit->ufwinorg.column - ring;
    bottom = end.row + ring + (unit->ufborder & 8 ? 1 : 0);
    right = end.column + ring + (unit->ufborder & 4 ? 1 : 0);
}

// Shadow cells keep their characters and hot-spot values and take a dark
// grey on black.
void shadowCell(TextGrid& grid, int32_t row, int32_t column)
{
    Attribute shadow;
    shadow.flags = 8;
    grid.setCellAttribute(row, column, shadow, grid.hotSpotAt(row, column));
}

void drawCaption(TextGrid& grid, const ufcb* unit, const char* caption, const Attribute& attribute)
{
    int32_t columns = unit->ufwinsize.column;
    size_t marked = strlen(caption);
    if (marked == 0)
        return;
    char alignment = caption[0];
    if (alignment == '<' || alignment == '>')
        caption++;
    int32_t length = static_cast<int32_t>(strlen(caption));
    int32_t offset;
    if (length >= columns) {
        length = columns;
        offset = 0;
    } else if (alignment == '<') {
        offset = 1;
    } else if (alignment == '>') {
        // A caption one short of the width would otherwise cover the corner.
        offset = maxOf(columns - static_cast<int32_t>(marked) - 1, 0);
    } else {
        offset = (columns - length) / 2;
    }
    if (length > 0)
        grid.putText(unit->ufwinorg.row - 1, unit->ufwinorg.column + offset, length,
                     reinterpret_cast<const uint8_t*>(caption), attribute, 0);
}

void drawFrame(TextGrid& grid, const ufcb* unit, int shadow, const char* border, const Attribute& attribute)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(border);
    RowCol origin = unit->ufwinorg, end = windowEnd(unit);
    int32_t columns = unit->ufwinsize.column;
    bool rightShadow = shadow && (unit->ufborder & 4), bottomShadow = shadow && (unit->ufborder & 8);
    std::vector<uint8_t> line(columns + 2);
    line.front() = b[TOP_LEFT];
    std::fill(line.begin() + 1, line.end() - 1, b[TOP]);
    line.back() = b[TOP_RIGHT];
    grid.putText(origin.row - 1, origin.column - 1, columns + 2, line.data(), attribute, 0);
    for (int32_t r = origin.row; r <= end.row; r++) {
        grid.putChar(r, origin.column - 1, b[LEFT], attribute, 0);
        grid.putChar(r, end.column + 1, b[RIGHT], attribute, 0);
        if (rightShadow)
            shadowCell(grid, r, end.column + 2);
    }
    line.front() = b[BOTTOM_LEFT];
    std::fill(line.begin() + 1, line.end() - 1, b[BOTTOM]);
    line.back() = b[BOTTOM_RIGHT];
    grid.putText(end.row + 1, origin.column - 1, columns + 2, line.data(), attribute, 0);
    if (rightShadow)
        shadowCell(grid, end.row + 1, end.column + 2);
    if (bottomShadow) {
        for (int32_t c = 0; c < columns + 1; c++)
            shadowCell(grid, end.row + 2, origin.column + c);
        if (unit->ufborder & 4)
            shadowCell(grid, end.row + 2, end.column + 2);
    }
    drawCaption(grid, unit, border + BORDER_BYTES, attribute);
}

}  // namespace

void setBorderFlags(ufcb* unit, int shadow, const char* border)
{
    unit->ufborder = 0;
    if (!border || !border[0])
        return;
    unit->ufborder = shadow ? 3 : 1;
    if (!shadow)
        return;
    RowCol end = windowEnd(unit);
    int32_t rows = terminalGrid ? terminalGrid->rowCount() : 0;
    int32_t columns = terminalGrid ? terminalGrid->columnCount() : 0;
    if (end.column + 3 < columns)
        unit->ufborder |= 4;
    if (end.row + 3 < rows)
        unit->ufborder |= 8;
}

int openWindowFrame(ufcb* unit, int shadow, const char* border, const Attribute* attribute)
{
    if (badSpecification(border))
        return ERR_BORDER_SPEC;
    setBorderFlags(unit, shadow, border);
    if (guiMode() || !terminalGrid)
        return 0;
    int32_t top, left, bottom, right;
    savedRegion(unit, top, left, bottom, right);
    // A frame opened twice without a close keeps only the newer cells.
    freeSavedScreen(unit->ufssave);
    unit->ufssave = terminalGrid->saveRegion(top, left, bottom, right);
    if (unit->ufborder)
        drawFrame(*terminalGrid, unit, shadow, border, *attribute);
    return 0;
}

int closeWindowFrame(ufcb* unit, int flag)
{
    if (guiMode() || !terminalGrid) {
        ScreenWindow* window = liveScreenWindow(unit->ufscreenWindow);
        if (guiMode() && Clientfieldsconfig.forceVisibility && window)
            copyControlsBeneath(window->screenWindow());
        deleteWindowFieldControls(unit->ufnbr);
        destroyUnitWindow(unit);
        return 0;
    }
    if (!unit->ufssave)
        zvassert("uf->ufssave", "windowframe", __LINE__);
    // A tab page's cells are its group's: what lies under the group comes
    // back with its last page.
    SavedScreen* under = nullptr;
    if (closeCellTabPage(unit, &under)) {
        freeSavedScreen(unit->ufssave);
        unit->ufssave = nullptr;
        return 0;
    }
    if (under) {
        freeSavedScreen(unit->ufssave);
        unit->ufssave = under;
    }
    if (flag) {
        int32_t top, left, bottom, right;
        savedRegion(unit, top, left, bottom, right);
        terminalGrid->restoreRegion(unit->ufssave, top, left, bottom, right);
    } else {
        freeSavedScreen(unit->ufssave);
    }
    unit->ufssave = nullptr;
    return 0;
}

int changeWindowCaption(ufcb* unit, int shadow, const char* border, const Attribute* attribute)
{
    if (badSpecification(border))
        return ERR_BORDER_SPEC;
    if (guiMode()) {
        setUnitWindowCaption(unit, border);
        return 0;
    }
    if (!terminalGrid)
        return 0;
    if (shadow && !(unit->ufborder & 2))
        return ERR_BORDER_SPEC;
    if (unit->ufborder & 1)
        drawFrame(*terminalGrid, unit, shadow, border, *attribute);
    return 0;
}

// ---- the screen windows of window units (GUI mode) -----------------------------------

namespace {

constexpr uint8_t SINGLE_TOP_LEFT = 218;

// The texts of a window's OPEN after the frame and caption.
enum { OPEN_TEXT_TAB = 4, OPEN_TEXT_PICTURE = 5 };

}  // namespace

int openScreenWindow(ufcb* unit, ufcb* parent, const char* text, int shadow, const Attribute* border,
                     const char* const texts[6], int leaveCoveredControls)
{
    if (!unit)
        return 0;
    if (!guiMode()) {
        if (texts[OPEN_TEXT_TAB] && texts[OPEN_TEXT_TAB][0])
            addCellTabPage(unit, parent ? parent->ufnbr : -1);
        return 0;
    }
    const char* caption = text ? text : "";
    int letter = 0;
    if (unit->ufborder & 1) {
        // The record carries no BORDER= letter: single-line corners were 'S'.
        letter = static_cast<uint8_t>(caption[0]) == SINGLE_TOP_LEFT ? 'S' : 'D';
        caption = strnlen(caption, BORDER_BYTES) == BORDER_BYTES ? caption + BORDER_BYTES : "";
    }
    int style = captionStyleOf(caption);
    if (caption[0] == '<' || caption[0] == '>')
        caption++;
    ScreenWindow* parentWindow = parent ? liveScreenWindow(parent->ufscreenWindow) : nullptr;
    // Inside a parent window the cells count from its interior; without one
    // from the screen's corner.
    RowCol at = parentWindow ? unit->ufwinpos : unit->ufwinorg;
    destroyUnitWindow(unit);
    const char* tab = texts[OPEN_TEXT_TAB] && texts[OPEN_TEXT_TAB][0] ? texts[OPEN_TEXT_TAB] : nullptr;
    ScreenWindow* window = createScreenWindow(parentWindow, at.row, at.column, unit->ufwinsize.column,
                                              unit->ufwinsize.row, letter, caption, style, unit->ufnbr,
                                              texts[OPEN_TEXT_PICTURE], texts, tab);
    if (!window)
        return 0;
    unit->ufscreenWindow = window;
    window->applyAttributes(unit->ufattr);
    if (border)
        window->setFrameColours(*border);
    window->Show();
    if (unit->ufnbr == 0) {
        mainScreenWindow = window;
        focusMainScreen();
    }
    if (Clientfieldsconfig.forceVisibility)
        copyCoveredControls(window);
    return 0;
}

void destroyUnitWindow(ufcb* unit)
{
    if (ScreenWindow* window = liveScreenWindow(unit->ufscreenWindow))
        window->destroyNative();
    unit->ufscreenWindow = nullptr;
}

void setUnitWindowCaption(ufcb* unit, const char* border)
{
    ScreenWindow* window = liveScreenWindow(unit->ufscreenWindow);
    if (!window)
        return;
    const char* caption = "";
    if (border && border[0] && strnlen(border, BORDER_BYTES) == BORDER_BYTES && border[BORDER_BYTES])
        caption = border + BORDER_BYTES;
    int style = captionStyleOf(caption);
    if (caption[0] == '<' || caption[0] == '>')
        caption++;
    window->setCaption(style, caption);
}

int tabWindowQuery(ufcb* unit, int select)
{
    if (!unit)
        return lastTabWindow;
    ScreenWindow* window = liveScreenWindow(unit->ufscreenWindow);
    if (!window && !guiMode()) {
        // In character cells the page is drawn in place of the one shown.
        if (select)
            showCellTabPage(unit);
        const int32_t shown = shownCellTabPage(unit);
        return shown >= 0 && !select ? shown : unit->ufnbr;
    }
    if (!window)
        return unit->ufnbr;
    if (select)
        return window->selectOwnTab()->windowNumber();
    return window->currentTabNumber();
}

int32_t windowFontName(ufcb* unit, int kind, char* buffer, int32_t room)
{
    ScreenWindow* window = unit ? liveScreenWindow(unit->ufscreenWindow) : nullptr;
    if (!window || kind < FONT_SLOTS_LABELS || kind > FONT_SLOTS_BUTTONS)
        return -2;
    // The slots of one part all hold its font: the first of them tells it.
    int slot = CONTROL_PLAIN;
    for (const ControlKindTraits& row : CONTROL_KINDS)
        if (row.fontSlots == kind) {
            slot = row.kind;
            break;
        }
    char text[FONT_FACE_NAME_ROOM + 64];
    const int32_t length = fontFlagsText(window->fontGroup().at(slot), text, sizeof text);
    if (length > room)
        return -1;
    memcpy(buffer, text, static_cast<size_t>(length));
    return length;
}
