// treelist.cpp - the tree list: the rows' layout, drawing the visible
// items, mouse and keyboard selection and navigation, scrolling by rows,
// adding and removing items, colours and sorting.
#include <algorithm>
#include <cstring>

#include "regclean/framework/application.h"
#include "regclean/framework/display.h"
#include "regclean/framework/treelist.h"
#include "regclean/framework/windowmanager.h"

// Shows a tree of items as rows of equal height and turns mouse, keyboard and scroll input into
// selection, focus and expansion. HandleEvent maps system input to logical codes and passes them
// to the select, mouse, navigation and scroll handlers. The view is held by firstVisible and
// lastVisible: code that changes the tree or scrolls adjusts firstVisible, then LayoutItems places
// the rows from there and finds lastVisible. Drawing and hit tests walk only between those two.
// currentItem is the row that keyboard input acts on, and it must be moved before its item is
// removed.
ZAF_CLASS_ID(ZafTreeList, 1024)

bool ZafTreeList::IsA(const char* name) const
{
    return (name && strcmp(name, className) == 0) || ZafWindow::IsA(name);
}

bool ZafTreeList::IsA(ZafClassID id) const
{
    return id == classID || id == 1001 || ZafWindow::IsA(id);
}

enum : int32_t { L_FIRST = 1056, L_LAST = 1057, L_UP_ROW = 1060, L_DOWN_ROW = 1061 };

// HandleEvent tries this table before the general key mapping, so these three keys have the
// meanings given here within a tree list. The zero row ends the table.
const ZafEventMap ZafTreeList::eventMap[] = {
    {L_FIRST, ZAF_EVENT_KEY, VK_HOME, ZAF_KEY_DOWN},
    {L_LAST, ZAF_EVENT_KEY, VK_END, ZAF_KEY_DOWN},
    {L_SELECT, ZAF_EVENT_KEY, VK_SPACE, ZAF_KEY_DOWN},
    {ZAF_EVENT_NONE, 0, 0, 0},
};

const ZafPaletteStruct ZafTreeList::paletteMap[] = {
    {ZAF_PM_TEXT | ZAF_PM_BACKGROUND, 0,
     zafPaletteEntry(0, 0, ZAF_COLOR_SYSTEM, ZAF_COLOR_SYSTEM, 0, 2, 1)},
    {ZAF_PM_FOCUS, 0, zafPaletteEntry(0, 0, 15, 0, 2, 0, 3)},
    {0, 0, ZafPaletteEntry{}},
};

// ---- display order ----

ZafTreeItem* FirstItem(ZafTreeList* list)
{
    return list ? static_cast<ZafTreeItem*>(list->First()) : nullptr;
}

ZafTreeItem* LastItem(ZafTreeList* list)
{
    // Finds the last top-level item, then goes down through expanded items to the last row. An
    // empty or null list gives nullptr.
    ZafElement* last = list && list->First() ? list->First() : nullptr;
    while (last && last->Next())
        last = last->Next();
    return LastVisibleDescendant(static_cast<ZafTreeItem*>(last));
}

// Walks the rows from the first to the last visible, both included, so a row cut off at the bottom
// counts as visible. Before the first row is known the answer is false.
bool IsItemVisible(ZafTreeList* list, ZafTreeItem* item)
{
    if (!list || !item || !list->FirstVisible())
        return false;
    for (ZafTreeItem* i = list->FirstVisible(); i; i = NextItem(i)) {
        if (i == item)
            return true;
        if (i == list->LastVisible())
            break;
    }
    return false;
}

// ---- construction ----

ZafTreeList::ZafTreeList(int left, int top, int width, int height) : ZafWindow(left, top, width, height)
{
    bordered = true;
    destroyOnClose = movable = sizeable = false;
}

ZafTreeList::ZafTreeList(const ZafTreeList& source)
    : ZafWindow(source), autoSort(source.autoSort), drawLines(source.drawLines)
{
    // The source's currentItem belongs to the source's tree, so the copy picks its own first tree
    // item instead.
    for (ZafWindowObject* c = First(); c && !currentItem; c = static_cast<ZafWindowObject*>(c->Next()))
        if (c->IsA(ZafTreeItem::classID))
            currentItem = static_cast<ZafTreeItem*>(c);
}

// ---- layout and drawing ----

void ZafTreeList::LayoutItems(ZafTreeItem* start)
{
    // An unset first row falls back to the top of the tree; an empty list has nothing to lay out.
    if (!firstVisible)
        firstVisible = FirstItem(this);
    if (!firstVisible)
        return;
    ZafTreeItem* item = start ? start : firstVisible;
    ZafTreeItem* previous = item == firstVisible ? nullptr : PreviousItem(item);
    // A start further down continues from the bottom edge of the row before it, so that row must
    // already have its proper region. Passing nullptr lays out from the first visible row.
    int top = previous ? previous->Region().bottom + 1 : 0;
    int width = zafRegion.right - zafRegion.left;
    int clientBottom = clientRegion.bottom;
    // This holds if the rows run out before the window is full; the loop replaces it with the
    // first row that reaches the client bottom.
    lastVisible = LastItem(this);
    for (; item; item = NextItem(item)) {
        item->SetRegion(ZafRegion{0, top, width, top + ZafTreeItem::ROW_HEIGHT - 1, ZAF_PIXEL});
        item->HandleEvent(ZafEvent(ZAF_EVENT_SIZED));
        // If rows were 18 high and the client bottom 99, they would end at 17, 35, 53, 71, 89 and
        // 107, so the sixth becomes lastVisible though it is cut off. Rows after it keep their old
        // regions, which is why other code must not read regions past lastVisible.
        if (item->Region().bottom >= clientBottom) {
            lastVisible = item;
            break;
        }
        top += ZafTreeItem::ROW_HEIGHT;
    }
}

void ZafTreeList::RedrawAll()
{
    // Marks the whole window for erasing and painting; the rows themselves are drawn when the
    // paint message is handled.
    if (screenID && ShownWithUpdates())
        redrawWindow(screenID, nullptr, RDW_ERASE | RDW_INVALIDATE);
}

ZafTreeItem* ZafTreeList::ItemAt(int x, int y) const
{
    ZafPosition point{x, y, ZAF_PIXEL};
    // Only rows in view are tested, as the regions of others may be out of date. A point below the
    // last row gives nullptr.
    for (ZafTreeItem* i = firstVisible; i; i = NextItem(i)) {
        if (i->Region().Contains(point))
            return i;
        if (i == lastVisible)
            break;
    }
    return nullptr;
}

int ZafTreeList::Draw(const ZafEvent& event, int code)
{
    ZafRegion client = BeginDraw();
    ZafRegion given{event.region.left, event.region.top, event.region.right, event.region.bottom, ZAF_PIXEL};
    // A region whose edges are reversed is taken as none given, and the whole client area is
    // drawn.
    if (given.right < given.left || given.bottom < given.top)
        given = client;
    int below = 0;
    for (ZafTreeItem* i = firstVisible; i; i = NextItem(i)) {
        if (i->Region().Overlap(given))
            i->Draw(event, code);
        // After the loop this is the first line under the last row, or 0 for an empty list, and
        // the background is filled from there to the bottom.
        below = i->Region().bottom + 1;
        if (i == lastVisible)
            break;
    }
    if (below <= client.bottom) {
        ZafRegion rest{client.left, below, client.right, client.bottom, ZAF_PIXEL};
        DrawBackground(rest, ZAF_EVENT_REDISPLAY);
    }
    EndDraw();
    return code;
}

ZafRegion ZafTreeList::DrawRegion(ZafWindowObject* object, const ZafRegion* region)
{
    if (region)
        return *region;
    if (object && object != this)
        return object->Region();
    // Calls the base class by name with the list itself and no region, so the default for the
    // list's own area applies.
    return ZafWindowObject::DrawRegion(this, nullptr);
}

const ZafPaletteEntry* ZafTreeList::DefaultPalette(int type, int state)
{
    if (const ZafPaletteEntry* own = LookupPalette(paletteMap, type, state))
        return own;
    return ZafWindow::DefaultPalette(type, state);
}

void ZafTreeList::MapSystemColors(ZafPaletteEntry& e, int type, int state)
{
    auto set = [](int8_t index, int32_t& rgb, int color) { zafSetSystemColor(index, rgb, sysColor(color)); };
    if (type == ZAF_PM_TEXT) {
        // Selected is tested before disabled, so a disabled row that is selected still shows the
        // highlight colours.
        if (state & ZAF_PM_SELECTED) {
            set(e.colorForeground, e.rgbForeground, COLOR_HIGHLIGHTTEXT);
            set(e.colorBackground, e.rgbBackground, COLOR_HIGHLIGHT);
        } else {
            set(e.colorForeground, e.rgbForeground, (state & ZAF_PM_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
            set(e.colorBackground, e.rgbBackground, COLOR_WINDOW);
        }
    } else if (type == ZAF_PM_BACKGROUND) {
        set(e.colorForeground, e.rgbForeground, COLOR_WINDOW);
        set(e.colorBackground, e.rgbBackground, COLOR_WINDOW);
    } else {
        ZafWindowObject::MapSystemColors(e, type, state);
    }
}

int ZafTreeList::SetBackgroundColor(int color, int monoColor)
{
    // Works as a pair with SetTextColor so that a selected row comes out inverted: with blue text
    // on white, it shows white text on blue.
    SetOwnColor(ZAF_PM_BACKGROUND, 0, true, color, monoColor);
    // Selected text shows the background colour.
    SetOwnColor(ZAF_PM_TEXT, ZAF_PM_SELECTED | ZAF_PM_ENABLED, false, color, monoColor);
    return color;
}

int ZafTreeList::SetTextColor(int color, int monoColor)
{
    SetOwnColor(ZAF_PM_TEXT, ZAF_PM_ENABLED, false, color, monoColor);
    // Selected text is drawn on the text colour.
    SetOwnColor(ZAF_PM_TEXT, ZAF_PM_SELECTED, true, color, monoColor);
    return color;
}

// ---- events ----

int ZafTreeList::HandleOSMessage(const ZafEvent& event)
{
    unsigned message = event.osEvent.message;
    // In edit mode mouse messages go straight to the base class and never reach the list's
    // selection code.
    if (editMode && event.ClassifyEvent() == ZAF_EVENT_MOUSE)
        return ZafWindowObject::HandleEvent(event);
    // These three messages bypass ZafWindow's handler and go to the base class's.
    if (message == WM_SETFOCUS || message == WM_PAINT || message == WM_ERASEBKGND)
        return ZafWindowObject::HandleOSMessage(event);
    if (message == WM_MOUSEWHEEL) {
        // Three rows a notch.
        int notches = static_cast<int16_t>((event.osEvent.wParam >> 16) & 0xFFFF) / WHEEL_DELTA;
        // The cast to 16 bits keeps the sign. A high word of 0xFF88 is -120, one notch towards the
        // user, and gives ScrollWithin(3), three rows down.
        ScrollWithin(-3 * notches);
        return 0;
    }
    if (message == WM_VSCROLL) {
        // At least one row, so paging still moves when the window is too low for a full row.
        int page = std::max(1, PageRows());
        switch (event.osEvent.wParam & 0xFFFF) {
        case SB_LINEUP: ScrollWithin(-1); break;
        case SB_LINEDOWN: ScrollWithin(1); break;
        case SB_PAGEUP: ScrollWithin(-page); break;
        case SB_PAGEDOWN: ScrollWithin(page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The thumb's position is the first row shown.
            int position = static_cast<int>((event.osEvent.wParam >> 16) & 0xFFFF), total = 0;
            // ScrollWithin takes a distance, so the present first row is subtracted: position 12
            // with row 5 on top scrolls by 7.
            ScrollWithin(position - FirstVisibleIndex(&total));
            break;
        }
        }
        return 0;
    }
    return ZafWindow::HandleOSMessage(event);
}

int ZafTreeList::SelectEvent(int code, const ZafEvent& event)
{
    ZafTreeItem* item = currentItem;
    if (!item || item->IsDisabled(true))
        return code;
    // The double click must fall on the current item's own row; one on blank space or elsewhere
    // does nothing.
    if (code == L_DOUBLE_CLICK && !item->Region().Contains(ZafPosition{event.position.column, event.position.line, ZAF_PIXEL}))
        return code;
    // The user function runs before the toggle, so it sees the item as it was expanded or
    // collapsed before. A double click calls it without toggling.
    item->callUserFunction(event, code);
    if (code == L_SELECT && item->Expandable())
        item->ToggleExpanded();
    return code;
}

int ZafTreeList::MouseEvent(int code, const ZafEvent& event)
{
    ZafWindowObject::HandleEvent(event);
    // A press takes the keyboard focus first, so the item focused further down can receive its
    // focus events.
    if (code == L_BEGIN_SELECT && screenID && focusWindow() != screenID)
        setFocus(screenID);
    // While something is being dragged, presses and releases must not alter the selection.
    if (windowManager && windowManager->DragObject())
        return code;
    if (code == L_END_SELECT && !focus)
        return code;
    // No horizontal scroll bar exists, so its position is 0.
    ZafPosition point{event.position.column, event.position.line, ZAF_PIXEL};
    if (ZafTreeItem* item = ItemAt(point.column, point.line)) {
        if (code == L_BEGIN_SELECT)
            item->HandleEvent(event);
        // A click on the expand box makes the item current but leaves the selection alone.
        if (!item->BoxRegion().Contains(point)) {
            if (selectionType != 0) {
                // With multiple selection the press toggles the item and SetFocus makes it
                // current, so releasing on the same row does not toggle it back. Releasing over a
                // different row toggles that one too.
                if (code == L_BEGIN_SELECT || item != currentItem)
                    item->ToggleSelected();
            } else if (item != currentItem) {
                item->SetSelected(true);
            }
        }
        item->SetFocus(true);
    }
    // A press ends here; expanding and calling the user function wait for the release.
    if (code != L_END_SELECT || !currentItem || currentItem->IsDisabled(true))
        return code;
    ZafTreeItem* item = currentItem;
    int answer = item->HandleEvent(event);
    // The box is checked against the release point, so a release elsewhere does not expand or
    // collapse the item.
    if (item->BoxRegion().Contains(point))
        item->ToggleExpanded();
    item->callUserFunction(event, L_SELECT);
    return answer;
}

int ZafTreeList::HandleEvent(const ZafEvent& event)
{
    int code = event.type;
    // The mapping works on a copy, which the handlers for logical codes receive; the original is
    // kept for passing on as a system message.
    ZafEvent mapped = event;
    if (event.type == ZAF_EVENT_OS) {
        // A press on the scroll bar is the window system's: it answers WM_VSCROLL.
        if (event.osEvent.message == WM_NCLBUTTONDOWN && event.osEvent.wParam == HTVSCROLL)
            return static_cast<int>(callClassProc(event));
        int category = event.ClassifyEvent();
        if (editMode && category == ZAF_EVENT_MOUSE)
            return ZafWindowObject::HandleEvent(event);
        if (category == ZAF_EVENT_KEY || category == ZAF_EVENT_MOUSE) {
            // The list's own table comes first, and the general mapping is asked only if it has no
            // match.
            code = MapEvent(eventMap, mapped);
            if (code == ZAF_EVENT_NONE)
                code = mapEventCode(this, mapped);
        }
        if (code == ZAF_EVENT_OS)
            return HandleOSMessage(event);
    }
    switch (code) {
    case L_MOVE:
    case L_CONTINUE_SELECT:
    case L_BEGIN_ESCAPE:
    case L_CONTINUE_ESCAPE:
    case L_END_ESCAPE:
        // Pointer movement goes to the row under the pointer; over blank space it is handled as an
        // ordinary system message.
        if (ZafTreeItem* item = ItemAt(mapped.position.column, mapped.position.line))
            return item->HandleEvent(event);
        return HandleOSMessage(event);
    case L_SELECT:
    case L_DOUBLE_CLICK:
        return SelectEvent(code, mapped);
    case L_BEGIN_SELECT:
    case L_END_SELECT:
        return MouseEvent(code, mapped);
    case L_UP:
    case L_DOWN:
    case L_FIRST:
    case L_LAST:
    case L_PGUP:
    case L_PGDN: {
        ZafEvent navigate = mapped;
        // NavigateEvent switches on the event's type, so the mapped code is stored there.
        navigate.type = code;
        return NavigateEvent(navigate);
    }
    case L_PREVIOUS:
    case L_NEXT:
        // These two codes are reported as unhandled; unlike L_UP and L_DOWN they do not move
        // between rows.
        return ZAF_EVENT_UNKNOWN;
    case ZAF_EVENT_SIZED: {
        // A list made taller while scrolled to its end shows the rows above
        // its first one rather than room below its last.
        int rows = PageRows();
        // With 20 rows in all, row 12 on top and a window grown from 8 to 10 rows, most is 10 and
        // the first row moves back by two. A smaller window leaves the first row alone.
        if (rows > sizedRows) {
            int total = 0, first = FirstVisibleIndex(&total);
            int most = std::max(0, total - rows);
            for (; first > most && firstVisible && PreviousItem(firstVisible); first--)
                firstVisible = PreviousItem(firstVisible);
        }
        sizedRows = rows;
        LayoutItems(firstVisible);
        HandleEvent(ZafEvent(ZAF_EVENT_SCROLL_UPDATE_HORIZONTAL));
        HandleEvent(ZafEvent(ZAF_EVENT_SCROLL_UPDATE_VERTICAL));
        RedrawAll();
        return code;
    }
    case ZAF_EVENT_NON_CURRENT:
    case ZAF_EVENT_LOSE_FOCUS:
        // On losing focus the current item is told before the list; on gaining it, the list comes
        // first and the item after.
        if (currentItem)
            currentItem->HandleEvent(event);
        return ZafWindowObject::HandleEvent(event);
    case ZAF_EVENT_CURRENT:
    case ZAF_EVENT_GAIN_FOCUS: {
        int answer = ZafWindowObject::HandleEvent(event);
        if (currentItem)
            currentItem->HandleEvent(event);
        return answer;
    }
    case ZAF_EVENT_REGISTER: {
        int answer = ZafWindow::HandleEvent(event);
        // The first row is looked up only after the base class has dealt with the registration.
        firstVisible = FirstItem(this);
        return answer;
    }
    }
    // A system event whose mapped code has no case above is still handled as the raw message.
    if (event.type == ZAF_EVENT_OS)
        return HandleOSMessage(event);
    return ZafWindow::HandleEvent(event);
}

int ZafTreeList::NavigateEvent(const ZafEvent& event)
{
    int code = event.type;
    ZafTreeItem* current = currentItem;
    if (!current)
        return ZAF_EVENT_ERROR;
    // One row less than fits, so a row of the old page stays in sight: a window 180 high with rows
    // of 18 gives 10 - 1 = 9. The minimum is 1.
    int page = std::max(1, (clientRegion.bottom - clientRegion.top + 1) / ZafTreeItem::ROW_HEIGHT - 1);
    ZafTreeItem* target = current;
    switch (code) {
    case L_UP:
    case L_UP_ROW:
        // At the top this is null, as is the next item at the bottom; the test after the switch
        // then leaves everything as it is.
        target = PreviousItem(current);
        break;
    case L_DOWN:
    case L_DOWN_ROW:
        target = NextItem(current);
        break;
    case L_FIRST:
        target = FirstItem(this);
        break;
    case L_LAST:
        target = LastItem(this);
        break;
    case L_PGUP:
        // The first press goes to the top row in view, and only from there does the next one move
        // on by a page.
        if (current == firstVisible)
            for (int i = 0; i < page && PreviousItem(target); i++)
                target = PreviousItem(target);
        else
            target = firstVisible;
        break;
    case L_PGDN:
        // The bottom row may be cut off, so standing on the row before it also counts as being at
        // the bottom, and the move goes on by a page.
        if (current == lastVisible || NextItem(current) == lastVisible)
            for (int i = 0; i < page && NextItem(target); i++)
                target = NextItem(target);
        else
            target = lastVisible;
        break;
    }
    if (target && target != current) {
        // With single selection the selection follows the current row; otherwise only the focus
        // moves.
        if (selectionType == 0)
            target->SetSelected(true);
        target->SetFocus(true);
        // Must follow SetFocus, because the scroll is worked out from currentItem.
        ScrollEvent(ZafEvent(ZAF_EVENT_SCROLL_SHOW_CURRENT));
    }
    return code;
}

int ZafTreeList::PageRows() const
{
    // Counts full rows only: a client area from 0 to 99 with rows 18 high would give 5.
    return std::max(0, (clientRegion.bottom - clientRegion.top + 1) / ZafTreeItem::ROW_HEIGHT);
}

// Walks the whole display order, so the total counts items under expanded parents but not those
// under collapsed ones. The index is 0 if the first visible row is unset or not reached.
int ZafTreeList::FirstVisibleIndex(int* total) const
{
    int count = 0, first = 0;
    for (ZafTreeItem* i = FirstItem(const_cast<ZafTreeList*>(this)); i; i = NextItem(i), count++)
        if (i == firstVisible)
            first = count;
    *total = count;
    return first;
}

int ZafTreeList::TopRow() const
{
    int total = 0;
    return FirstVisibleIndex(&total);
}

void ZafTreeList::ScrollToRow(int row)
{
    ScrollWithin(row - TopRow());
}

void ZafTreeList::ScrollWithin(int n)
{
    int total = 0, first = FirstVisibleIndex(&total);
    // The limit keeps the last page full. With 20 rows, 8 to a page and row 10 on top, scrolling
    // by 5 is cut to row 12, a move of 2.
    int target = std::clamp(first + n, 0, std::max(0, total - PageRows()));
    if (target != first) {
        ScrollBy(target - first);
        HandleEvent(ZafEvent(ZAF_EVENT_SCROLL_UPDATE_VERTICAL));
    }
}

// Moves one row at a time and stops at either end of the tree. It neither keeps the last page full
// nor updates the scroll bar; ScrollWithin adds both.
void ZafTreeList::ScrollBy(int n)
{
    for (; n > 0 && firstVisible && NextItem(firstVisible); n--)
        firstVisible = NextItem(firstVisible);
    for (; n < 0 && firstVisible && PreviousItem(firstVisible); n++)
        firstVisible = PreviousItem(firstVisible);
    LayoutItems(firstVisible);
    RedrawAll();
}

int ZafTreeList::ScrollEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_EVENT_SCROLL:
    case ZAF_EVENT_SCROLL_ROWS:
        // Element 4 carries the number of rows, negative for up; zero is answered as an error.
        if (event.scroll[4] == 0)
            return ZAF_EVENT_ERROR;
        ScrollBy(event.scroll[4]);
        HandleEvent(ZafEvent(ZAF_EVENT_SCROLL_UPDATE_VERTICAL));
        return event.type;
    case ZAF_EVENT_SCROLL_SHOW_CURRENT: {
        if (!currentItem || !firstVisible)
            return event.type;
        // The bottom row may be cut off, in which case the one before it is the last row shown in
        // full. If just one row is in view, it is kept.
        ZafTreeItem* lastFull = lastVisible;
        if (lastFull && lastFull != firstVisible && lastFull->Region().bottom > clientRegion.bottom)
            lastFull = PreviousItem(lastFull);
        int index = 0, first = -1, last = -1, current = -1;
        for (ZafTreeItem* i = FirstItem(this); i; i = NextItem(i), index++) {
            if (i == firstVisible) first = index;
            if (i == lastFull) last = index;
            if (i == currentItem) current = index;
        }
        // Scrolls only as far as needed. With full rows 5 to 12 in view and row 14 current, n is
        // 2; with row 3 current, it is -2; a row already in view gives 0.
        int n = current < first ? current - first : current > last ? current - last : 0;
        if (n != 0) {
            ZafEvent scroll(ZAF_EVENT_SCROLL, 0, 0, 0, 0, 0, n);
            HandleEvent(scroll);
        }
        return event.type;
    }
    case ZAF_EVENT_SCROLL_UPDATE_VERTICAL: {
        // The bar shows while the items are more than the rows that fit.
        if (!screenID)
            return event.type;
        int total = 0, first = FirstVisibleIndex(&total);
        int page = PageRows();
        showScrollBar(screenID, total > page);
        // Windows limits the thumb to the maximum less the page plus 1. For 20 rows and a page of
        // 8 that is 19 - 8 + 1 = 12, the same limit as in ScrollWithin.
        setScrollInfo(screenID, ScrollInfo{0, std::max(0, total - 1), page, first});
        return event.type;
    }
    case ZAF_EVENT_SCROLL_UPDATE_HORIZONTAL:
        // Rows are as wide as the list: no horizontal bar.
        return event.type;
    case ZAF_EVENT_SCROLL_HORIZONTAL:
    case ZAF_EVENT_SCROLL_REDRAW:
        RedrawAll();
        return event.type;
    }
    return ZAF_EVENT_ERROR;
}

int ZafTreeList::ChangeSelection(ZafWindowObject* object, bool flag)
{
    if (!object || object->IsDecoration())
        return 0;
    // With multiple selection the items are independent, so just the one named is changed.
    if (selectionType != 0) {
        object->SetSelected(flag);
        return 0;
    }
    if (flag) {
        // Clears the other rows; setting the object's own flag is not done here.
        for (ZafTreeItem* i = FirstItem(this); i; i = NextItem(i))
            if (i != object && i->Selected())
                i->SetSelected(false);
        return 0;
    }
    // A deselection stands if some other row is selected. Otherwise the object is selected again,
    // so that single selection keeps a selected row.
    for (ZafTreeItem* i = FirstItem(this); i; i = NextItem(i))
        if (i != object && i->Selected())
            return 0;
    object->SetSelected(true);
    return 0;
}

// ---- items ----

ZafTreeItem* ZafTreeList::Replacement(ZafTreeItem* item) const
{
    // Takes the next sibling and not the next row, because the item's children leave with it.
    // Without one the row above is used, and the only item in the list gives nullptr.
    if (item->Next())
        return static_cast<ZafTreeItem*>(item->Next());
    return PreviousItem(item);
}

ZafWindowObject* ZafTreeList::Add(ZafWindowObject* object, ZafWindowObject* position)
{
    // An object that already has a parent is returned unchanged, so it has to be subtracted there
    // before it can be added here.
    if (!object || object->Parent())
        return object;
    ZafWindow::Add(object, position);
    if (!object->IsA(ZafTreeItem::classID))
        return object;
    ZafTreeItem* item = static_cast<ZafTreeItem*>(object);
    // The first item added becomes current, and with single selection it is also selected.
    if (!currentItem) {
        currentItem = item;
        if (selectionType == 0)
            item->SetSelected(true);
    }
    if (!screenID)
        return object;
    int rows = (clientRegion.bottom - clientRegion.top + 1) / ZafTreeItem::ROW_HEIGHT - 1;
    ZafTreeItem* step = LastItem(this);
    // Walks back from the last row and pushes firstVisible ahead of it, so the window does not
    // stay partly empty. With 7 rows, 5 that fit and row 4 on top, the steps end with row 2 on top
    // and rows 2 to 6 in view.
    for (int i = 0; i < rows && step; i++) {
        ZafTreeItem* previous = PreviousItem(step);
        if (!previous)
            break;
        if (step == firstVisible)
            firstVisible = previous;
        step = previous;
    }
    LayoutItems(nullptr);
    HandleEvent(ZafEvent(ZAF_EVENT_SCROLL_UPDATE_VERTICAL));
    RedrawAll();
    return object;
}

ZafWindowObject* ZafTreeList::Subtract(ZafWindowObject* object)
{
    // Objects that are not direct tree items of this list take the plain route, without changes to
    // the current or visible rows.
    if (!object || !object->IsA(ZafTreeItem::classID) || children.Index(object) < 0)
        return ZafWindow::Subtract(object);
    ZafTreeItem* item = static_cast<ZafTreeItem*>(object);
    bool wasVisible = IsItemVisible(this, item);
    ZafTreeItem* replacement = Replacement(item);
    // Removing an item takes its descendants along, so the three row pointers are tested for lying
    // anywhere in its branch.
    auto holds = [item](ZafTreeItem* other) {
        for (ZafWindowObject* o = other; o; o = o->Parent())
            if (o == item)
                return true;
        return false;
    };
    bool current = holds(currentItem);
    if (current)
        currentItem = replacement;
    if (holds(firstVisible))
        firstVisible = replacement;
    // Cleared so that it does not point into the removed branch; LayoutItems finds the new last
    // row.
    if (holds(lastVisible))
        lastVisible = nullptr;
    if (current && replacement && selectionType == 0)
        replacement->SetSelected(true);
    ZafWindow::Subtract(object);
    if (screenID) {
        // If the removed row was in view, the layout restarts at its replacement; otherwise it
        // runs from the top row.
        LayoutItems(wasVisible ? replacement : firstVisible);
        HandleEvent(ZafEvent(ZAF_EVENT_SCROLL_UPDATE_VERTICAL));
        RedrawAll();
    }
    return object;
}

void ZafTreeList::DestroyOSChildren()
{
    ZafWindow::DestroyOSChildren();
    // The row pointers are cleared before the items are destroyed, so nothing that runs meanwhile
    // can follow them to a deleted item.
    firstVisible = lastVisible = currentItem = nullptr;
    children.Destroy();
    HandleEvent(ZafEvent(ZAF_EVENT_SCROLL_UPDATE_VERTICAL));
    RedrawAll();
}

// ---- sorting ----

namespace {

// Goes through siblings in a loop and into children by recursion, collapsed ones included. An
// item's children are sorted before FirstChild is read, as sorting can change which one is first.
void sortChildren(ZafTreeItem* item)
{
    for (; item; item = static_cast<ZafTreeItem*>(item->Next())) {
        item->SortChildren();
        sortChildren(item->FirstChild());
    }
}

}   // namespace

bool ZafTreeList::SetAutoSort(bool flag)
{
    autoSort = flag;
    // The order is set before SortItems, which leaves the top level alone if there is no compare
    // function. Switching the flag off does not restore an earlier sequence.
    SetChildOrder(flag);
    if (flag)
        SortItems();
    return autoSort;
}

void ZafTreeList::SortItems()
{
    if (children.CompareFunction())
        children.Sort();
    sortChildren(FirstItem(this));
    if (!screenID)
        return;
    // The old top row may now be anywhere, so the view restarts at the first item and then scrolls
    // until the current item shows.
    firstVisible = lastVisible = nullptr;
    LayoutItems(nullptr);
    ScrollEvent(ZafEvent(ZAF_EVENT_SCROLL_SHOW_CURRENT));
    RedrawAll();
}

// ---- drag and drop ----

int ZafTreeList::DragDropEvent(const ZafEvent& event)
{
    ZafWindowObject* dragged = windowManager ? windowManager->DragObject() : nullptr;
    int code = event.type;
    switch (code) {
    case ZAF_EVENT_DRAG_BEGIN:
        ZafWindowObject::DragDropEvent(event);
        // Run after the base class, so that the current item and not the list becomes the dragged
        // object.
        if (windowManager && currentItem)
            windowManager->SetDragObject(currentItem);
        return code;
    case ZAF_EVENT_DROP_DEFAULT:
        // A drop without a stated kind becomes a move if the object allows it, otherwise a copy,
        // and an error if it allows neither.
        if (dragged && dragged->CanDragMove())
            code = ZAF_EVENT_DROP_MOVE;
        else if (dragged && dragged->CanDragCopy())
            code = ZAF_EVENT_DROP_COPY;
        else
            return ZAF_EVENT_ERROR;
        break;
    case ZAF_EVENT_DROP_MOVE:
    case ZAF_EVENT_DROP_COPY:
        break;
    default:
        return ZafWindowObject::DragDropEvent(event);
    }
    if (IsDisabled(true))
        return ZAF_EVENT_ERROR;
    if (!dragged || !dragged->IsA(ZafTreeItem::classID))
        return code;
    ZafWindowObject* target = ItemAt(event.position.column, event.position.line);
    // A drop on blank space puts the item at the top level of the list.
    if (!target)
        target = this;
    // An item cannot be dropped on itself or on one of its descendants, which would cut the branch
    // off from the tree and make it its own ancestor.
    for (ZafWindowObject* o = target; o; o = o->Parent())
        if (o == dragged)
            return ZAF_EVENT_ERROR;
    ZafWindow* holder = static_cast<ZafWindow*>(target);
    if (code == ZAF_EVENT_DROP_MOVE) {
        // The item leaves its old parent first, because the list's Add ignores an object that
        // still has one.
        if (ZafWindowObject* from = dragged->Parent())
            static_cast<ZafWindow*>(from)->Subtract(dragged);
        holder->Add(dragged);
    } else {
        // A copy is added as a duplicate, and the dragged item stays where it was.
        holder->Add(dragged->Duplicate());
    }
    return code;
}
