// fieldhelp.cpp - field help texts: checking the help strings of a FIELDS
// statement, cutting a help text into lines, finding the place beside the
// field where its help window fits, and showing it there.
#include "gui/windows/fieldhelp.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <wx/window.h>

#include "core/basic.h"
#include "core/errors.h"
#include "core/scanning.h"
#include "files/ufcb.h"
#include "gui/controls/nativecontrol.h"
#include "gui/windows/controlfactory.h"
#include "gui/windows/mainwindows.h"
#include "gui/models/fieldspec.h"
#include "gui/windows/screenaction.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "gui/windows/windowframe.h"
#include "link/remote.h"
#include "link/fieldsconfig.h"
#include "link/screenactions.h"
#include "screen/controltypes.h"

ufcb* helpWindow = nullptr;

namespace {

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Passes over a place: A or B with an optional "<" or ">", L or R, or digits.
void skipPlace(const char** p, const char* end)
{
    if (*p >= end)
        return;
    char c = static_cast<char>(asciiUpper(**p));
    if (c == 'A' || c == 'B') {
        (*p)++;
        if (*p < end && (**p == '<' || **p == '>'))
            (*p)++;
    } else if (c == 'L' || c == 'R') {
        (*p)++;
    } else {
        while (*p < end && isDigit(**p))
            (*p)++;
    }
}

}  // namespace

int parseFieldHelp(int32_t fieldCount, const HelpStringElement* elements, int32_t elementCount,
                   const char** helpTexts)
{
    for (int32_t i = 0; i < fieldCount; i++)
        helpTexts[i] = nullptr;
    int32_t field = 0;
    for (int32_t e = 0; e < elementCount && field < fieldCount; e++) {
        const char* p = elements[e].text;
        const char* end = p + std::max(elements[e].length, 0);
        if (p == end) {
            field++;   // an empty element passes over one field
            continue;
        }
        while (p < end && field < fieldCount) {
            if (*p == 'X' || *p == 'x') {
                p++;
                field++;
                continue;
            }
            if (*p == '&') {
                p++;
                int64_t n = 0;
                const char* digits = p;
                while (p < end && isDigit(*p) && n <= fieldCount)
                    n = n * 10 + (*p++ - '0');
                if (p == digits || p >= end || *p != ';' || n < 1 || n > field)
                    return ERR_HELP_REFERENCE;
                p++;
                helpTexts[field] = helpTexts[n - 1];
                field++;
                continue;
            }
            if (*p < '1' || *p > '3')
                return ERR_HELP_LEVEL;
            const char* entry = p++;
            if (p >= end)
                return ERR_HELP_ENDS;
            skipPlace(&p, end);
            if (p >= end || isLetter(*p))
                return ERR_HELP_DELIMITER;
            const char* close = static_cast<const char*>(memchr(p + 1, *p, static_cast<size_t>(end - p - 1)));
            if (!close)
                return ERR_HELP_DELIMITER;
            helpTexts[field++] = entry;
            p = close + 1;
        }
    }
    return 0;
}

int readFieldHelp(const char* entry, bool namedWindow, FieldHelpText* help)
{
    *help = FieldHelpText();
    const char* p = entry + 1;   // the level
    if (isDigit(*p)) {
        help->window = 0;
        while (isDigit(*p))
            help->window = help->window * 10 + (*p++ - '0');
    }
    if (!namedWindow && help->window < 0) {
        char c = static_cast<char>(asciiUpper(*p));
        if (c == 'A' || c == 'B' || c == 'L' || c == 'R') {
            help->place = c;
            p++;
            if ((c == 'A' || c == 'B') && (*p == '<' || *p == '>'))
                help->align = *p++;
        }
    }
    char delimiter = *p++;
    int32_t lineWidth = 0;
    help->lines = 1;
    for (; *p && *p != delimiter; p++) {
        bool lineBreak = *p == '\n' || (p[0] == '\\' && p[1] == 'n');
        if (help->length >= FIELD_HELP_ROOM)
            return ERR_HELP_PLACE;
        if (lineBreak) {
            if (*p == '\\')
                p++;
            help->text[help->length++] = '\n';
            help->lines++;
            lineWidth = 0;
            continue;
        }
        help->text[help->length++] = *p;
        help->width = std::max(help->width, ++lineWidth);
    }
    help->width = std::max(help->width, 1);
    help->text[help->length] = 0;
    return 0;
}

int placeFieldHelp(char place, char align, int32_t lines, int32_t width, int32_t rows, int32_t columns,
                   int32_t fieldRow, int32_t fieldColumn, int32_t bottomRow, int32_t rightColumn, bool border,
                   bool shadow, int32_t* top, int32_t* left, const HelpCoversField& covers)
{
    const int32_t frame = border ? 2 : 0, offset = border ? 1 : 0, drop = shadow ? 1 : 0;
    if (width + frame > columns || lines + frame > rows)
        return ERR_HELP_PLACE;
    // The frame and its shadow stay inside the area: the text's first cell
    // lies at most here.
    const int32_t lastTop = rows - lines - offset - drop, lastLeft = columns - width - offset - drop;
    auto aligned = [&](char a) -> int32_t {
        int32_t l;
        if (!a && bottomRow != 0)
            l = fieldColumn + ((rightColumn - fieldColumn + 1) >> 1) - (width >> 1);
        else if (a == '>')
            l = rightColumn - width - offset + 1;
        else
            l = fieldColumn + offset;
        return std::max(std::min(l, lastLeft), offset);
    };
    auto centred = [&]() -> int32_t {
        return std::min(std::max(offset, fieldRow - (lines + frame + drop) / 2), lastTop);
    };
    const bool oneRow = bottomRow == fieldRow;
    // The text's first cell at the place p, when the help fits there.
    auto at = [&](char p, int32_t* t, int32_t* l) -> bool {
        switch (p) {
        case 'A':
            if (fieldRow < lines + frame + drop)
                return false;
            *t = fieldRow - lines - frame - drop;
            *l = aligned(align);
            return true;
        case 'B':
            if (bottomRow + offset + 1 > lastTop)
                return false;
            *t = bottomRow + offset + 1;
            *l = aligned(align);
            return true;
        case 'L':
            if (!oneRow || fieldColumn - width - offset - 1 < offset)
                return false;
            *t = centred();
            *l = fieldColumn - width - offset - 1;
            return true;
        case 'R':
            if (!oneRow || rightColumn + offset + 2 > lastLeft)
                return false;
            *t = centred();
            *l = rightColumn + offset + 2;
            return true;
        default:
            return false;
        }
    };
    const char order[] = {place, 'R', 'B', 'L', 'A'};
    bool found = false;
    HelpCover best;
    // The rank of a place: 0 covers nothing, 1 covers no input field, else
    // the more input cells the worse.
    auto rank = [](const HelpCover& cover) -> int64_t {
        return !cover.anything ? 0 : cover.inputCells == 0 ? 1 : 2 + static_cast<int64_t>(cover.inputCells);
    };
    for (char p : order) {
        int32_t t, l;
        if (!at(p, &t, &l))
            continue;
        if (!covers) {
            *top = t;
            *left = l;
            return 0;
        }
        const HelpCover cover = covers(t - offset, l - offset, t + lines - 1 + offset + drop, l + width - 1 + offset + drop);
        if (!found || rank(cover) < rank(best)) {
            *top = t;
            *left = l;
            best = cover;
            found = true;
        }
        if (rank(best) == 0)
            return 0;
    }
    return found ? 0 : ERR_HELP_PLACE;
}

namespace {

bool guiMode()
{
    return Clientfieldsconfig.guiFlags & GUI_ON;
}

// Opens the help window in helpUnit at top, left of the parent's cells (the
// parent lies at origin on the screen) and writes the help's lines into it.
void openHelpWindow(ufcb* helpUnit, ufcb* parent, RowCol origin, int32_t top, int32_t left, const FieldHelpText& help,
                    bool border, bool shadow)
{
    const FieldsConfig& c = Clientfieldsconfig;
    helpUnit->ufnbr = FIELD_HELP_FILE_NUMBER;
    helpUnit->uftype = UFTYPE_WINDOW;
    helpUnit->ufwinpos.set(top, left);
    helpUnit->ufwinorg.set(origin.row + top, origin.column + left);
    helpUnit->ufwinsize.set(help.lines, help.width);
    helpUnit->ufattr = c.fieldHelpAttribute;
    const char* frame = border ? c.fieldHelpBorder : "";
    screenWindowFrame(helpUnit, SCREEN_WINDOW_OPEN,
                      {.border = frame, .attribute = &c.fieldHelpBorderAttribute, .shadow = shadow ? 1 : 0});
    if (!guiMode()) {
        screenPrint(helpUnit, SCREEN_PRINT_CLEARING, RowCol(0, 0),
                    {.text = help.text, .count = help.length, .attribute = &helpUnit->ufattr});
        return;
    }
    const char* texts[6] = {};
    openScreenWindow(helpUnit, parent, frame, 0, &c.fieldHelpBorderAttribute, texts, 0);
    showFieldHelpText(helpUnit, help.text, help.length, help.width);
}

// The rows and columns of the window a field's cells take: its control's
// (a combo box with its button, a grid's or a list's whole area), else its
// own; a field in character cells that runs past the window's last column
// takes its rows whole.
struct CellBox {
    int32_t top, left, bottom, right;
};

CellBox fieldCells(const cfld& field, int32_t windowColumns)
{
    int32_t row = field.row, column = field.column, width = std::max(field.width, 1), height = 1;
    if (const ScreenControl* control = field.fieldData) {
        row = control->row;
        column = control->column;
        width = std::max(control->width, 1);
        height = std::max(control->height, 1);
    }
    CellBox box{row, column, row + height - 1, column + width - 1};
    if (height == 1 && box.right >= windowColumns) {
        box.bottom = row + box.right / windowColumns;
        box.left = 0;
        box.right = windowColumns - 1;
    }
    return box;
}

// The cells of the screen over which the field's controls show, as they
// are laid out on the main screen panel (the screen's cells in pixels): a
// window on a tab page lies below the page's tabs, lower than its cells'
// place on the screen, and the part of a control its windows cut off shows
// nothing. False when none of them shows.
bool shownCells(const cfld& field, CellBox* box)
{
    wxWindow* panel = mainScreenPanel();
    if (!panel || !panel->IsShownOnScreen())
        return false;
    wxRect shown;
    for (const ScreenControl* piece = field.fieldData; piece; piece = piece->nextChainedControl()) {
        wxWindow* window = piece->nativeControl ? piece->nativeControl->asWindow() : nullptr;
        if (!window || !window->IsShownOnScreen())
            continue;
        wxRect pixels = window->GetScreenRect();
        for (wxWindow* holder = window->GetParent(); holder && !pixels.IsEmpty(); holder = holder->GetParent()) {
            pixels.Intersect(holder->GetScreenRect());
            if (holder == panel)
                break;
        }
        if (pixels.IsEmpty())
            continue;
        shown = shown.IsEmpty() ? pixels : shown.Union(pixels);
    }
    if (shown.IsEmpty())
        return false;
    // The screen pixel at which a cell of the panel starts.
    auto cellCorner = [panel](int32_t row, int32_t column) {
        wxPoint at;
        wxSize extent;
        wxRect cells;
        mainControlContainer()->pixelRectangle(column, row, 1, 1, false, &at, &extent, &cells);
        return panel->ClientToScreen(at);
    };
    // The cell holding the pixel: the last whose corner is not past it.
    auto rowOf = [&](int y) {
        int32_t row = 0;
        while (row + 1 < screenRows && cellCorner(row + 1, 0).y <= y)
            row++;
        return row;
    };
    auto columnOf = [&](int x) {
        int32_t column = 0;
        while (column + 1 < screenColumns && cellCorner(0, column + 1).x <= x)
            column++;
        return column;
    };
    *box = {rowOf(shown.GetTop()), columnOf(shown.GetLeft()), rowOf(shown.GetBottom()), columnOf(shown.GetRight())};
    return true;
}

// Whether the field takes the user's typing: not protected, not a label.
bool isInputField(const cfld& field)
{
    return !(field.fieldFlags & (FIELD_PROTECTED | FIELD_LABEL)) && field.controlType != CONTROL_NONE;
}

int32_t overlap(int32_t from, int32_t to, int32_t otherFrom, int32_t otherTo)
{
    return std::max(0, std::min(to, otherTo) - std::max(from, otherFrom) + 1);
}

// Another field of the statement, where a help frame must keep clear of.
struct OtherField {
    CellBox box;
    bool input;
};

// The cells of the statement's fields other than the current one (cells of
// an area in which the field's window lies at origin, the window
// windowColumns wide). On the screen's panel (shown) a field's controls
// count where they show.
std::vector<OtherField> otherFieldCells(const StatementFields& fields, RowCol origin, int32_t windowColumns,
                                        bool shown)
{
    std::vector<OtherField> others;
    for (int32_t i = 0; i < fields.count; i++) {
        const cfld& other = fields.blocks[i];
        if (i == fields.current || other.controlType == CONTROL_NONE || other.width <= 0)
            continue;
        CellBox box;
        if (!shown || !shownCells(other, &box)) {
            box = fieldCells(other, windowColumns);
            box = {origin.row + box.top, origin.column + box.left, origin.row + box.bottom, origin.column + box.right};
        }
        others.push_back({box, isInputField(other)});
    }
    return others;
}

// What a help frame over rows top..bottom and columns left..right covers:
// the cells of the statement's other fields, and anything else the window
// shows there.
HelpCover coveredByHelp(const std::vector<OtherField>& others, const StatementFields& fields, int32_t screenNum,
                        bool characterCells, RowCol origin, int32_t windowColumns, int32_t top, int32_t left,
                        int32_t bottom, int32_t right)
{
    HelpCover cover;
    for (const OtherField& other : others) {
        const CellBox& box = other.box;
        const int32_t cells = overlap(top, bottom, box.top, box.bottom) * overlap(left, right, box.left, box.right);
        if (cells == 0)
            continue;
        cover.anything = true;
        if (other.input)
            cover.inputCells += cells;
    }
    if (cover.anything || screenNum < 0)
        return cover;
    // Labels, printed fields and lines of the window: what shows some text.
    // The frame's part inside the window is looked at.
    const int32_t areaTop = std::max(top - origin.row, 0), areaLeft = std::max(left - origin.column, 0);
    const int32_t areaBottom = bottom - origin.row, areaRight = std::min(right - origin.column, windowColumns - 1);
    if (areaBottom < areaTop || areaRight < areaLeft)
        return cover;
    const cfld* current = fields.current >= 0 && fields.current < fields.count ? &fields.blocks[fields.current] : nullptr;
    const int32_t columns = characterCells ? windowColumns : 0;
    for (LinkedScreenControl* control = findControlInArea(screenNum, areaTop, areaLeft, areaRight - areaLeft + 1,
                                                          areaBottom - areaTop + 1, characterCells, nullptr, columns);
         control; control = findControlInArea(screenNum, areaTop, areaLeft, areaRight - areaLeft + 1,
                                              areaBottom - areaTop + 1, characterCells, control->nextLinkedControl(),
                                              columns)) {
        bool own = false;
        for (const ScreenControl* piece = current ? current->fieldData : nullptr; piece && !own;
             piece = piece->nextChainedControl())
            own = piece == control;
        // A caption's blank piece shows nothing.
        if (own || (control->controlType == CONTROL_LABEL && control->trimmedDataLength() == 0))
            continue;
        cover.anything = true;
        break;
    }
    return cover;
}

HelpCoversField otherFieldsTest(const StatementFields& fields, int32_t screenNum, bool characterCells, RowCol origin,
                                int32_t windowColumns, bool shown = false)
{
    if (!fields.blocks || fields.count <= 0)
        return {};
    windowColumns = std::max(windowColumns, 1);
    // The fields stay where they are while places for the help are tried.
    return [others = otherFieldCells(fields, origin, windowColumns, shown), fields, screenNum, characterCells, origin,
            windowColumns](int32_t top, int32_t left, int32_t bottom, int32_t right) {
        return coveredByHelp(others, fields, screenNum, characterCells, origin, windowColumns, top, left, bottom,
                             right);
    };
}

// Places the help beside the field's box inside an area of rows × columns,
// clear of what the window shows where it can be: 0 with *top, *left, or
// 883.
int placeInArea(const FieldHelpText& help, int32_t rows, int32_t columns, const CellBox& field, bool border,
                bool shadow, const HelpCoversField& covers, int32_t* top, int32_t* left)
{
    return placeFieldHelp(help.place, help.align, help.lines, help.width, rows, columns, field.top, field.left,
                          field.bottom, std::min(field.right, columns - 1), border, shadow, top, left, covers);
}

}  // namespace

int showFieldHelp(ufcb* window, cfld* block, const char* entry, ufcb* helpUnit, const StatementFields& fields)
{
    FieldHelpText help;
    int error = readFieldHelp(entry, helpWindow != nullptr, &help);
    if (error)
        return error;
    const FieldsConfig& c = Clientfieldsconfig;
    if (!helpUnit) {
        setFieldToolTip(window, block, help.text);
        return 0;
    }
    if (helpWindow) {
        screenPrint(helpWindow, SCREEN_PRINT_CLEARING, RowCol(0, 0),
                    {.text = help.text, .count = help.length, .attribute = &helpWindow->ufattr});
        return 0;
    }
    const bool border = c.fieldHelpBorder[0] != 0;
    const bool shadow = border && c.fieldHelpBorder[9] && !guiMode();
    const bool characterCells = !guiMode();
    // The help goes beside the statement's field: a grid's or a list's whole
    // area, not the cell being edited.
    const cfld& field =
        fields.blocks && fields.current >= 0 && fields.current < fields.count ? fields.blocks[fields.current] : *block;
    int32_t top, left;
    // In GUI mode the help window lies inside the field's own window when
    // it fits there.
    if (guiMode() && window && window->ufwinsize.row > 0 && window->ufwinsize.column > 0 &&
        liveScreenWindow(window->ufscreenWindow) &&
        placeInArea(help, window->ufwinsize.row, window->ufwinsize.column, fieldCells(field, window->ufwinsize.column),
                    border, shadow,
                    otherFieldsTest(fields, window->ufnbr, characterCells, RowCol(0, 0), window->ufwinsize.column),
                    &top, &left) == 0) {
        openHelpWindow(helpUnit, window, window->ufwinorg, top, left, help, border, shadow);
        return 0;
    }
    // Otherwise the field's box, moved by the window's origin, is placed on
    // the whole screen (in GUI mode inside the console's window, where the
    // fields' controls count where they show: a tab page's lie lower than
    // its cells say by the height of its tabs, more cells in a small window).
    int32_t windowColumns = window && window->ufwinsize.column > 0 ? window->ufwinsize.column : screenColumns;
    RowCol origin = window ? window->ufwinorg : RowCol(0, 0);
    CellBox box = fieldCells(field, windowColumns);
    box.right = std::min(box.right, windowColumns - 1);
    box = {box.top + origin.row, box.left + origin.column, box.bottom + origin.row, box.right + origin.column};
    const bool shown = guiMode() && shownCells(field, &box);
    error = placeInArea(help, screenRows, screenColumns, box, border, shadow,
                        otherFieldsTest(fields, window ? window->ufnbr : -1, characterCells, origin, windowColumns,
                                        shown),
                        &top, &left);
    if (error)
        return error;
    ufcb console;
    ufcb* parent = nullptr;
    if (guiMode()) {
        fetchWindowUnit(0, &console);
        ZV_ASSERT(console.uftype == UFTYPE_WINDOW);
        parent = &console;
    }
    openHelpWindow(helpUnit, parent, RowCol(0, 0), top, left, help, border, shadow);
    return 0;
}
