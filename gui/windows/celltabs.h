// celltabs.h - windows opened with TAB= when the GUI is off: the windows
// opened on the same cells of the same parent are the pages of one group,
// of which one, the shown page, has its cells on the screen; every other
// page keeps its cells aside until it is brought forward.
#pragma once

#include <cstdint>

struct SavedScreen;
struct ufcb;

// Makes the unit (just opened with its frame) a page: of a new group, shown,
// when no page lies on its cells in the parent (parentNumber, -1 for none);
// else of that group, hidden, its cells blank in the window's attribute less
// the toolkit's window colours (the terminal's show instead).
void addCellTabPage(const ufcb* unit, int32_t parentNumber);
// Forgets the unit's page. True when other pages of its group stay: the
// screen is then theirs (the first of them drawn when the page closed was
// shown), and nothing under the window is given back. For the group's last
// page *under becomes the cells that lay under the group when its first page
// opened (the caller's to free; null when there were none kept).
bool closeCellTabPage(const ufcb* unit, SavedScreen** under);
// The window number of the page shown in the unit's group; -1 when the unit
// is no page.
int32_t shownCellTabPage(const ufcb* unit);
// Brings the unit's page forward: the page shown so far keeps its cells
// aside and the unit's are drawn whole. Nothing for a unit that is no page
// or is shown.
void showCellTabPage(const ufcb* unit);

// While it lives, the cells of a hidden page are the screen's, so that what
// is written to the page or read from it is its own; the shown page's cells
// and the caret come back when it ends. Nothing for a unit that is no
// hidden page.
class HiddenPageCells {
public:
    explicit HiddenPageCells(const ufcb* unit);
    ~HiddenPageCells();
    HiddenPageCells(const HiddenPageCells&) = delete;
    HiddenPageCells& operator=(const HiddenPageCells&) = delete;

private:
    int32_t window = -1;            // the hidden page's window number, -1 when nothing was swapped
    SavedScreen* shown = nullptr;   // the shown page's cells while the hidden page's are on the screen
    int32_t caretRow = 0, caretColumn = 0;
    bool caretVisible = false;
};
