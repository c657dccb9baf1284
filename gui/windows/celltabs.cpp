// celltabs.cpp - tab pages in character cells: which page of a group is
// shown, the cells of the others kept aside, and the swap that brings a
// page forward or lets a hidden page be written and read.
#include "gui/windows/celltabs.h"

#include <algorithm>
#include <vector>

#include "core/basic.h"
#include "files/ufcb.h"
#include "gui/models/textgrid.h"
#include "link/attributes.h"

namespace {

// One page. The pages of a group have the same parent and the same cells;
// in each group exactly one page, the shown one, has no cells aside, and
// one page holds the cells under the group (under), kept from its first
// page's opening.
struct CellTabPage {
    int32_t window;
    int32_t parent;
    int32_t top, left, rows, columns;   // the window's cells on the screen
    SavedScreen* cells;                 // the hidden page's own cells; null while shown
    SavedScreen* under;
};

std::vector<CellTabPage> pages;

bool sameCells(const CellTabPage& a, const CellTabPage& b)
{
    return a.parent == b.parent && a.top == b.top && a.left == b.left && a.rows == b.rows && a.columns == b.columns;
}

CellTabPage* pageOf(int32_t window)
{
    for (CellTabPage& page : pages)
        if (page.window == window)
            return &page;
    return nullptr;
}

CellTabPage* shownPageBeside(const CellTabPage& page)
{
    for (CellTabPage& other : pages)
        if (sameCells(other, page) && !other.cells)
            return &other;
    return nullptr;
}

SavedScreen* saveCells(const CellTabPage& page)
{
    return terminalGrid->saveRegion(page.top, page.left, page.top + page.rows - 1, page.left + page.columns - 1);
}

// Gives the cells back to the screen and frees them.
void restoreCells(const CellTabPage& page, SavedScreen* cells)
{
    terminalGrid->restoreRegion(cells, page.top, page.left, page.top + page.rows - 1, page.left + page.columns - 1);
}

SavedScreen* copyOf(const SavedScreen* block)
{
    const int32_t bottom = block->top + block->rows - 1, right = block->left + block->columns - 1;
    SavedScreen* copy = terminalGrid->saveRegion(block->top, block->left, bottom, right);
    const int32_t n = block->rows * block->columns;
    std::copy(block->chars, block->chars + n, copy->chars);
    std::copy(block->attributes, block->attributes + n, copy->attributes);
    std::copy(block->hotSpots, block->hotSpots + n, copy->hotSpots);
    return copy;
}

void forget(CellTabPage* page)
{
    freeSavedScreen(page->cells);
    freeSavedScreen(page->under);
    pages.erase(pages.begin() + (page - pages.data()));
}

}  // namespace

void addCellTabPage(const ufcb* unit, int32_t parentNumber)
{
    if (!terminalGrid || unit->ufwinsize.row <= 0 || unit->ufwinsize.column <= 0)
        return;
    // A number opened again is a new window.
    if (CellTabPage* old = pageOf(unit->ufnbr))
        forget(old);
    CellTabPage page{unit->ufnbr, parentNumber, unit->ufwinorg.row, unit->ufwinorg.column, unit->ufwinsize.row,
                     unit->ufwinsize.column, nullptr, nullptr};
    if (shownPageBeside(page)) {
        page.cells = saveCells(page);
        // A window opened without colours of its own has the toolkit's
        // window colours, a light ground: blank cells in them would be one
        // light block, its fields and labels not told apart. The page's
        // blank cells take the terminal's colours instead, as the console's
        // do and as the cells under a window opened without TAB= show.
        Attribute blank = unitCellAttribute(unit);
        blank.flags &= ~(ATTR_FG_WINDOWS | ATTR_BG_WINDOWS);
        const int32_t n = page.rows * page.columns;
        std::fill(page.cells->chars, page.cells->chars + n, ' ');
        std::fill(page.cells->attributes, page.cells->attributes + n, blank);
        std::fill(page.cells->hotSpots, page.cells->hotSpots + n, 0);
    } else if (unit->ufssave) {
        page.under = copyOf(unit->ufssave);
    }
    pages.push_back(page);
}

bool closeCellTabPage(const ufcb* unit, SavedScreen** under)
{
    *under = nullptr;
    CellTabPage* page = pageOf(unit->ufnbr);
    if (!page)
        return false;
    CellTabPage* next = nullptr;
    for (CellTabPage& other : pages)
        if (&other != page && sameCells(other, *page)) {
            next = &other;
            break;
        }
    if (!next) {
        *under = page->under;
        page->under = nullptr;
        forget(page);
        return false;
    }
    if (!next->under)
        std::swap(next->under, page->under);
    if (!page->cells && terminalGrid) {
        restoreCells(*next, next->cells);
        next->cells = nullptr;
    }
    forget(page);
    return true;
}

int32_t shownCellTabPage(const ufcb* unit)
{
    const CellTabPage* page = pageOf(unit->ufnbr);
    if (!page)
        return -1;
    const CellTabPage* shown = shownPageBeside(*page);
    ZV_ASSERT(shown);
    return shown->window;
}

void showCellTabPage(const ufcb* unit)
{
    CellTabPage* page = pageOf(unit->ufnbr);
    if (!page || !page->cells || !terminalGrid)
        return;
    CellTabPage* shown = shownPageBeside(*page);
    ZV_ASSERT(shown);
    shown->cells = saveCells(*shown);
    restoreCells(*page, page->cells);
    page->cells = nullptr;
}

HiddenPageCells::HiddenPageCells(const ufcb* unit)
{
    CellTabPage* page = unit ? pageOf(unit->ufnbr) : nullptr;
    if (!page || !page->cells || !terminalGrid)
        return;
    window = page->window;
    const RowCol caret = terminalGrid->caretPosition();
    caretRow = caret.row;
    caretColumn = caret.column;
    caretVisible = terminalGrid->isCaretVisible();
    shown = saveCells(*page);
    restoreCells(*page, page->cells);
    page->cells = nullptr;
}

HiddenPageCells::~HiddenPageCells()
{
    if (window < 0)
        return;
    CellTabPage* page = pageOf(window);
    ZV_ASSERT(page && !page->cells);
    page->cells = saveCells(*page);
    restoreCells(*page, shown);
    terminalGrid->moveCaret(caretRow, caretColumn);
    terminalGrid->showCaret(caretVisible);
}
