// treeitem.cpp - the tree item: its row's layout (expand box, image, text),
// its drawing with the connecting lines, expansion, selection and focus
// within its list, its children and its shared text and images.
#include <algorithm>

#include "regclean/framework/codeset.h"
#include "regclean/framework/display.h"
#include "regclean/framework/treelist.h"
#include "regclean/framework/windowmanager.h"

// Gives a list row its geometry and paints it. An item has no window of its own: it borrows its
// parent's handle and draws at positions counted in the list's client area. The list sets a row's
// region and sends ZAF_EVENT_SIZED; LayOutRow then derives the box, image and text regions that
// Draw and the list's mouse handling read. NextItem and PreviousItem define the display order on
// which layout, scrolling and hit tests rest. Changes to expansion, focus or children also update
// currentItem, firstVisible and lastVisible in the owning list, so those must stay on live,
// displayed items.
ZAF_CLASS(ZafTreeItem, 27, ZafWindow)
ZafBitmapData* ZafTreeItem::expandImage = nullptr;
ZafBitmapData* ZafTreeItem::collapseImage = nullptr;

const ZafPaletteStruct ZafTreeItem::paletteMap[] = {
    {ZAF_PM_TEXT | ZAF_PM_BACKGROUND, 0,
     zafPaletteEntry(ZAF_FROM_PARENT, ZAF_FROM_PARENT, ZAF_COLOR_FROM_PARENT, ZAF_COLOR_FROM_PARENT,
                     ZAF_COLOR_FROM_PARENT, ZAF_COLOR_FROM_PARENT, ZAF_FROM_PARENT)},
    {0, 0, ZafPaletteEntry{}},
};

namespace {

// The box images: a dark-grey outline (8) round a transparent inside (255)
// with a black (0) minus sign, and for the plus sign its upright bar.
uint8_t plusPixels[81], minusPixels[81];

// The bars run from 2 to 6, which leaves one transparent pixel at 1 and at 7 between the sign and
// the outline.
void paintBox(uint8_t* pixels, bool plus)
{
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++) {
            bool edge = x == 0 || y == 0 || x == 8 || y == 8;
            bool bar = (y == 4 && x >= 2 && x <= 6) || (plus && x == 4 && y >= 2 && y <= 6);
            pixels[y * 9 + x] = edge ? 8 : bar ? 0 : ZAF_TRANSPARENT_PIXEL;
        }
}

ZafBitmapData* boxImage(uint8_t* pixels)
{
    ZafBitmapStruct record;
    record.width = record.height = 9;
    record.array = pixels;
    // The pixels live in the arrays above for the whole run, so the record marks them as static
    // rather than as memory belonging to the image.
    record.staticArray = true;
    ZafBitmapData* image = new ZafBitmapData(record);
    // Marked not destroyable because the images are shared by the items; releaseBoxImages deletes
    // them explicitly.
    image->SetDestroyable(false);
    return image;
}

int centre(int a, int b)
{
    return (a + b) / 2;
}

}   // namespace

// ---- tree order ----

ZafTreeList* TreeList(ZafWindowObject* item)
{
    // The search begins at the parent, so passing a list does not return that list itself. An item
    // not yet added to a tree gives nullptr.
    for (ZafWindowObject* o = item ? item->Parent() : nullptr; o; o = o->Parent())
        if (o->IsA(ZafTreeList::classID))
            return static_cast<ZafTreeList*>(o);
    return nullptr;
}

int Depth(ZafWindowObject* item)
{
    // Counts the unbroken run of tree items above this one, so a top-level item has depth 0 and
    // its child depth 1. LayOutRow turns the result into the indent.
    int depth = 0;
    for (ZafWindowObject* o = item ? item->Parent() : nullptr; o && o->IsA(ZafTreeItem::classID); o = o->Parent())
        depth++;
    return depth;
}

// Walks in display order and skips what lies under collapsed items. With A expanded over A1 and A2
// and followed by B, the calls give A1, A2, B. The climb ends at stop, so passing a subtree's root
// as stop keeps the walk inside that subtree.
ZafTreeItem* NextItem(ZafTreeItem* item, ZafWindowObject* stop)
{
    if (!item)
        return nullptr;
    if (item->Expanded() && item->FirstChild())
        return item->FirstChild();
    for (ZafWindowObject* o = item; o && o != stop; o = o->Parent()) {
        if (o->Next())
            return static_cast<ZafTreeItem*>(o->Next());
        // Beyond a top-level item lies the list, whose own siblings are not rows, so the climb
        // must end here.
        if (!o->Parent() || !o->Parent()->IsA(ZafTreeItem::classID))
            break;
    }
    return nullptr;
}

// Visible here means not hidden by a collapsed ancestor below the starting item; the row may still
// be scrolled out of the window.
ZafTreeItem* LastVisibleDescendant(ZafTreeItem* item)
{
    while (item && item->Expanded() && item->FirstChild())
        item = item->LastChild();
    return item;
}

// The reverse step of NextItem: the row above is the deepest last row of the previous sibling or,
// for a first child, the parent.
ZafTreeItem* PreviousItem(ZafTreeItem* item)
{
    if (!item)
        return nullptr;
    if (item->Previous())
        return LastVisibleDescendant(static_cast<ZafTreeItem*>(item->Previous()));
    ZafWindowObject* parent = item->Parent();
    return parent && parent->IsA(ZafTreeItem::classID) ? static_cast<ZafTreeItem*>(parent) : nullptr;
}

// ---- construction ----

ZafTreeItem::ZafTreeItem(ZafBitmapData* normal, ZafBitmapData* expandedData, const char* text)
    : ZafWindow(0, 0, 0, 1)
{
    destroyOnClose = movable = sizeable = ownWindow = false;
    coordinateKind = ZAF_PIXEL;
    zafRegion.coordinateKind = ZAF_PIXEL;
    // The first item built paints the shared images. After releaseBoxImages has cleared the
    // pointers, the next item built paints them again.
    if (!expandImage) {
        paintBox(plusPixels, true);
        paintBox(minusPixels, false);
        expandImage = boxImage(plusPixels);
        collapseImage = boxImage(minusPixels);
        AddI18nCallback(releaseBoxImages, nullptr, classID);
    }
    SetNormalImage(normal);
    SetExpandedImage(expandedData);
    SetAttachedData(new ZafStringData(text, -1));
    boxRegion = imageRegion = textRegion = zafRegion;
}

ZafTreeItem::ZafTreeItem(const ZafTreeItem& source)
    : ZafWindow(source), boxRegion(source.boxRegion), imageRegion(source.imageRegion),
      textRegion(source.textRegion), autoSort(source.autoSort), expandable(source.expandable),
      expanded(source.expanded)
{
    // Destroyable data is duplicated so that each item has its own; data marked not destroyable is
    // shared with the source item.
    auto copy = [](ZafData* data) -> ZafData* { return data && data->Destroyable() ? data->Duplicate() : data; };
    SetNormalImage(static_cast<ZafBitmapData*>(copy(source.normalImage)));
    SetExpandedImage(static_cast<ZafBitmapData*>(copy(source.expandedImage)));
    SetAttachedData(copy(source.stringData));
}

ZafTreeItem::~ZafTreeItem()
{
    // The sub-items go first: their destructors still ask their parent.
    if (screenID)
        HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROY));
    // The text and images are released only after the sub-items are gone, while this item's
    // members are still intact.
    children.Destroy();
    Release(stringData, nullptr);
    Release(normalImage, nullptr);
    Release(expandedImage, nullptr);
}

void ZafTreeItem::releaseBoxImages(bool)
{
    delete expandImage;
    delete collapseImage;
    // Clearing both pointers matters: the constructor tests expandImage to decide whether to build
    // the pair, and Draw skips a null image.
    expandImage = collapseImage = nullptr;
}

// Ends this item's interest in the data and deletes it once it is unused. The keep argument spares
// an object that is about to go back into the slot, which would otherwise be left dangling.
void ZafTreeItem::Release(ZafData* data, ZafData* keep)
{
    if (!data)
        return;
    data->SubtractNotification(this, dataNotify);
    if (data != keep && data->Unused())
        delete data;
}

void ZafTreeItem::dataNotify(ZafElement* observer, uint32_t flags)
{
    // Follow registers with flags 3, but only a change carrying bit 2 redraws the row.
    if (flags & 2)
        static_cast<ZafTreeItem*>(observer)->HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY_DATA));
}

// ---- text and images ----

template <typename Data>
void ZafTreeItem::Follow(Data*& slot, Data* data)
{
    // The old data is let go before the slot changes, and the new data is observed only after it
    // has been stored, so a notification finds the slot already up to date.
    Release(slot, data);
    slot = data;
    if (data)
        data->AddNotification(this, dataNotify, 3);
}

int ZafTreeItem::SetAttachedData(ZafData* data)
{
    // Data that is not string data counts as null, so passing it detaches the present text.
    // Passing the string data already held changes nothing.
    ZafStringData* text = data && data->IsA(ZafStringData::classID) ? static_cast<ZafStringData*>(data) : nullptr;
    if (text != stringData)
        Follow(stringData, text);
    return 0;
}

int ZafTreeItem::SetText(const char* text)
{
    // Existing string data is changed in place, so others that follow the same object see the new
    // text too. A new object is made only when the item has none.
    if (stringData)
        return stringData->SetText(text);
    SetAttachedData(new ZafStringData(text, -1));
    return 0;
}

// Images can be changed only while the item is off screen. The slot's content is returned either
// way, so a caller can compare it with what was passed to learn whether the change took.
ZafBitmapData* ZafTreeItem::ReplaceImage(ZafBitmapData*& slot, ZafBitmapData* image)
{
    if (!screenID && image != slot)
        Follow(slot, image);
    return slot;
}

const ZafWindowObject* ZafTreeItem::List() const
{
    return TreeList(const_cast<ZafTreeItem*>(this));
}

// ---- layout ----

void ZafTreeItem::LayOutRow()
{
    // Lays the parts out from left to right, with x as the running edge. For an expandable item at
    // depth 1 with left 0, x starts at 18 + 5 = 23, the box covers 23 to 35 and x moves to 40. An
    // image 16 wide then covers 40 to 55 and the text starts at 60.
    ZafRegion r = zafRegion;
    int x = r.left + Depth(this) * 18 + 5;
    int height = r.bottom - r.top;
    if (expandable) {
        int top = r.top + (height - 12) / 2;
        boxRegion = ZafRegion{x, top, x + 12, top + 12, r.coordinateKind};
        x += 17;
    } else {
        // Without a box the region shrinks to one point, which still gives DrawLines a place to
        // join. As x does not advance, the image or text starts where the box would have been.
        int middle = centre(r.top, r.bottom);
        boxRegion = ZafRegion{x, middle, x, middle, r.coordinateKind};
    }
    if (normalImage) {
        int w = normalImage->Bitmap().width, h = normalImage->Bitmap().height;
        // Regions include both edges, hence the + 1. In a row from 0 to 17, an image 16 high gets
        // top (17 - 16 + 1) / 2 = 1 and covers 1 to 16.
        int top = r.top + (r.bottom - r.top - h + 1) / 2;
        imageRegion = ZafRegion{x, top, x + w - 1, top + h - 1, r.coordinateKind};
        x = imageRegion.right + 5;
    } else {
        imageRegion = ZafRegion{-1, -1, -1, -1, r.coordinateKind};
    }
    // If the text cannot be measured the width stays 0 and the right edge lands at x - 1, an empty
    // region.
    int textWidth = 0;
    ZafRegion size;
    if (MeasureText(size))
        textWidth = size.right - size.left + 1;
    textRegion = ZafRegion{x, r.top, x + textWidth - 1, r.bottom, r.coordinateKind};
}

// Needs a list that is on screen, because the size is taken in a drawing session on its window. On
// false, size is left untouched and callers fall back on their defaults.
bool ZafTreeItem::MeasureText(ZafRegion& size)
{
    const char* text = Text();
    ZafTreeList* list = TreeList(this);
    if (!text || !*text || !display || !list || !list->ScreenID())
        return false;
    display->BeginDraw(nullptr, list->ScreenID(), 0, 0);
    // The palette is the one DrawTextPart uses, so the measured size matches the text as drawn.
    display->SetPalette(MapPalette(ZAF_PM_TEXT, PaletteState()));
    size = display->TextSize(text);
    display->EndDraw();
    return true;
}

void ZafTreeItem::SizeToList()
{
    ZafTreeList* list = TreeList(this);
    int textHeight = 0;
    ZafRegion size;
    if (MeasureText(size))
        textHeight = size.bottom - size.top + 1;
    // The bottom edge is inclusive, so 12 means 13 pixels, exactly the height of the expand box.
    // Text 16 high raises it to 15, and an image 20 high then raises it to 19.
    int bottom = std::max(12, textHeight - 1);
    if (normalImage)
        bottom = std::max(bottom, normalImage->Bitmap().height - 1);
    zafRegion = ZafRegion{0, 0, list ? list->ClientRegion().right : 0, bottom, ZAF_PIXEL};
}

// ---- events ----

int ZafTreeItem::HandleEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_EVENT_SIZED:
        LayOutRow();
        return event.type;
    case ZAF_EVENT_PARENT_SIZED:
        SizeToList();
        return event.type;
    case ZAF_EVENT_REDISPLAY_DATA:
        if (screenID && ShownWithUpdates()) {
            ZafTreeList* list = TreeList(this);
            // Rows outside the window need no work now; LayoutItems lays them out when they come
            // into view. A row in view is laid out first because new text can have a new width.
            if (list && IsItemVisible(list, this)) {
                LayOutRow();
                Draw(event, ZAF_EVENT_REDISPLAY_DATA);
            }
        }
        return event.type;
    case ZAF_EVENT_OS_DESTROY:
        if (!screenID)
            return event.type;
        // Focus is given up while the item still has its screen ID, since the redraw that follows
        // a focus loss needs it.
        if (focus) {
            HandleEvent(ZafEvent(ZAF_EVENT_NON_CURRENT));
            HandleEvent(ZafEvent(ZAF_EVENT_LOSE_FOCUS));
        }
        HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROYED));
        return event.type;
    case ZAF_EVENT_OS_DESTROYED:
        // The sub-items share the same window handle, so they are told before this item's own
        // state is torn down.
        DistributeEvent(event, 0);
        return ZafWindowObject::HandleEvent(event);
    case ZAF_EVENT_GAIN_FOCUS:
    case ZAF_EVENT_LOSE_FOCUS: {
        // The base class handles the change first; the redraw then picks colours and the focus
        // frame from the updated focus flag.
        int answer = ZafWindowObject::HandleEvent(event);
        Redraw(ZAF_EVENT_REDISPLAY);
        return answer;
    }
    case ZAF_EVENT_REDISPLAY:
        Redraw(ZAF_EVENT_REDISPLAY);
        return event.type;
    }
    return ZafWindow::HandleEvent(event);
}

void ZafTreeItem::CreateOSWindow()
{
    // Each level copies the handle from the one above, so nested items end up with the list's
    // window. A non-zero screenID therefore does not mean a window that belongs to the item.
    if (parent)
        screenID = parent->OSHandle();
}

ZafRegion ZafTreeItem::DrawRegion(ZafWindowObject* object, const ZafRegion* region)
{
    if (region)
        return *region;
    return object && object != this ? object->Region() : zafRegion;
}

const ZafPaletteEntry* ZafTreeItem::DefaultPalette(int type, int state)
{
    if (const ZafPaletteEntry* own = LookupPalette(paletteMap, type, state))
        return own;
    return ZafWindow::DefaultPalette(type, state);
}

int ZafTreeItem::PaletteState()
{
    // The base class's answer on being current is dropped and worked out again: a row counts as
    // current only if the list names it as currentItem and it has the focus.
    int state = ZafWindowObject::PaletteState() & ~(ZAF_PM_CURRENT | ZAF_PM_NOT_CURRENT);
    ZafTreeList* list = TreeList(this);
    bool current = list && list->currentItem == this && focus;
    return state | (current ? ZAF_PM_CURRENT : ZAF_PM_NOT_CURRENT);
}

// ---- drawing ----

void ZafTreeItem::Redraw(int code)
{
    ZafTreeList* list = TreeList(this);
    // A row that is scrolled out or under a collapsed parent is not drawn, because its region may
    // still hold the position of an earlier layout.
    if (!screenID || !list || !list->ScreenID() || !ShownWithUpdates() || !IsItemVisible(list, this))
        return;
    ZafEvent event(code);
    event.region = {zafRegion.left, zafRegion.top, zafRegion.right, zafRegion.bottom, ZAF_PIXEL};
    Draw(event, code);
}

// Draws only the pieces of line that cross this row; neighbouring rows supply the rest, so
// together they look continuous. The ancestors' boxRegion values supply the columns.
void ZafTreeItem::DrawLines(const ZafRegion& row)
{
    int middle = centre(row.top, row.bottom);
    int boxX = centre(boxRegion.left, boxRegion.right);
    // This short line leads down from the box to the first child's row.
    if (expanded && FirstChild())
        display->DrawLine(boxX, boxRegion.bottom + 1, boxX, row.bottom, -1);
    if (!parent || !parent->IsA(classID))
        return;
    ZafTreeItem* up = static_cast<ZafTreeItem*>(parent);
    // With a parent box from 5 to 17 the upright stands at 11, and a child whose box starts at 23
    // gets a horizontal line from 11 to 22.
    int parentX = centre(up->boxRegion.left, up->boxRegion.right);
    display->DrawLine(parentX, middle, boxRegion.left - 1, middle, -1);
    // The upright fills the row if a sibling follows; for the last child it stops at the middle
    // and forms a corner.
    display->DrawLine(parentX, row.top, parentX, Next() ? row.bottom : middle, -1);
    // An ancestor with a later sibling has a line passing through this row on its way to that
    // sibling, so each such level adds a full-height upright.
    for (ZafTreeItem* a = up; a->parent && a->parent->IsA(classID); a = static_cast<ZafTreeItem*>(a->parent))
        if (a->Next()) {
            ZafTreeItem* above = static_cast<ZafTreeItem*>(a->parent);
            int x = centre(above->boxRegion.left, above->boxRegion.right);
            display->DrawLine(x, row.top, x, row.bottom, -1);
        }
}

void ZafTreeItem::DrawTextPart(const ZafRegion& row, int code)
{
    const char* text = Text();
    int state = PaletteState();
    display->SetPalette(MapPalette(ZAF_PM_TEXT, state));
    int textWidth = 0, textHeight = 0;
    if (text && *text) {
        ZafRegion size = display->TextSize(text);
        textWidth = size.right - size.left + 1;
        textHeight = size.bottom - size.top + 1;
    }
    int left = row.left + textRegion.left - 1;
    int middle = centre(textRegion.top, textRegion.bottom);
    // The rectangle leaves one pixel round the text. For text 40 by 13 with left 60 and middle 8,
    // it runs from 59 to 100 across and from 1 to 15 down. The bottom is filled in on the next
    // line.
    ZafRegion rect{left, middle - textHeight / 2 - 1, left + textWidth + 1, 0, ZAF_PIXEL};
    rect.bottom = rect.top + textHeight + 1;
    // New text may be shorter than the old, so the row is cleared from the text's left edge to its
    // end. Drawing the background comes between, so the text palette is set again.
    if (code == ZAF_EVENT_REDISPLAY_DATA) {
        ZafRegion rest{rect.left, row.top, row.right, row.bottom, ZAF_PIXEL};
        DrawBackground(rest, ZAF_EVENT_REDISPLAY);
        display->SetPalette(MapPalette(ZAF_PM_TEXT, state));
    }
    display->DrawRectangle(rect.left, rect.top, rect.right, rect.bottom, 0, true);
    if (text && *text)
        display->DrawTextInRegion(rect.left, rect.top, rect.right, rect.bottom, text, -1, 0, 2, -1, false);
    if (focus)
        DrawFocus(rect, ZAF_EVENT_GAIN_FOCUS);
}

int ZafTreeItem::Draw(const ZafEvent& event, int code)
{
    ZafTreeList* list = TreeList(this);
    if (!display || !list || !screenID)
        return code;
    ZafRegion row = BeginDraw();
    ZafRegion rowOrigin{row.left, row.top, row.right, row.bottom, ZAF_PIXEL};
    // The box, image and text regions already include the row's left edge; adding it again would
    // shift them twice.
    rowOrigin.left = 0;
    // When only the text has changed, the background, box, image and lines are left as they stand.
    if (code != ZAF_EVENT_REDISPLAY_DATA) {
        DrawBackground(row, ZAF_EVENT_REDISPLAY);
        if (expandable) {
            ZafRegion box{rowOrigin.left + boxRegion.left + 1, boxRegion.top + 1, rowOrigin.left + boxRegion.right - 1,
                          boxRegion.bottom - 1, ZAF_PIXEL};
            ZafBitmapData* image = expanded ? collapseImage : expandImage;
            if (image) {
                // For a box region from 5 to 17 the inner box is 6 to 16, and the 9-wide sign gets
                // x = 6 + (16 - 9 - 6 + 1) / 2 = 7, two pixels in from either side.
                int x = box.left + (box.right - image->Bitmap().width - box.left + 1) / 2;
                int y = box.top + (box.bottom - image->Bitmap().height - box.top + 1) / 2;
                display->DrawBitmap(x, y, image->Bitmap());
            }
        }
        // An expanded item without an expanded image keeps showing its normal one. Both are drawn
        // at imageRegion, which is computed from the normal image's size.
        ZafBitmapData* image = expanded && expandedImage ? expandedImage : normalImage;
        if (image)
            display->DrawBitmap(rowOrigin.left + imageRegion.left, imageRegion.top, image->Bitmap());
        if (list->DrawLines()) {
            display->SetPalette(MapPalette(1, PaletteState()));
            DrawLines(row);
        }
    }
    DrawTextPart(rowOrigin, code);
    EndDraw();
    return code;
}

// ---- selection, focus and expansion ----

bool ZafTreeItem::SetSelected(bool flag)
{
    bool was = selected;
    ZafWindowObject::SetSelected(flag);
    // The flag is compared after the base call, so a request that changed nothing causes no
    // redraw.
    if (was != selected && visible)
        Redraw(L_SELECT);
    return selected;
}

// Passed up level by level until the list answers, because single selection has to hold across the
// whole tree and not just among siblings.
int ZafTreeItem::ChangeSelection(ZafWindowObject* object, bool flag)
{
    return parent ? parent->ChangeSelection(object, flag) : 0;
}

int setTreeSelectionType(ZafWindow* window, int type)
{
    // The qualified call bypasses any override, so an override may itself call this function
    // without endless recursion. The children below are called through their own SetSelectionType.
    window->ZafWindow::SetSelectionType(type);
    for (ZafWindowObject* c = window->First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
        if (c->IsA(ZafWindow::classID))
            static_cast<ZafWindow*>(c)->SetSelectionType(type);
    return window->SelectionType();
}

bool ZafTreeItem::SetFocus(bool flag)
{
    ZafTreeList* list = TreeList(this);
    if (!list)
        return focus;
    if (!flag) {
        // Giving up the focus is a matter for the list as a whole; currentItem stays where it is.
        list->SetFocus(false);
        return focus;
    }
    if (list->ScreenID() && !list->Focus())
        setFocus(list->ScreenID());
    ZafTreeItem* old = list->currentItem;
    if (old == this)
        return focus;
    // Off screen there is nothing to draw or notify, so only the choice of current item is
    // recorded.
    if (!screenID) {
        list->currentItem = this;
        return focus;
    }
    if (old && old->focus) {
        old->HandleEvent(ZafEvent(ZAF_EVENT_NON_CURRENT));
        old->HandleEvent(ZafEvent(ZAF_EVENT_LOSE_FOCUS));
    }
    // Must come before the gain-focus event: that event redraws the row, and PaletteState compares
    // currentItem with this item. If the list has no focus, the current item moves without any
    // events.
    list->currentItem = this;
    if (list->Focus()) {
        HandleEvent(ZafEvent(ZAF_EVENT_GAIN_FOCUS));
        HandleEvent(ZafEvent(ZAF_EVENT_CURRENT));
    }
    return focus;
}

bool ZafTreeItem::SetExpandable(bool flag)
{
    return StoreOffScreen(expandable, flag);
}

bool ZafTreeItem::SetExpanded(bool flag)
{
    if (!expandable || flag == expanded)
        return expanded;
    expanded = flag;
    ZafTreeList* list = TreeList(this);
    if (!list || !list->ScreenID())
        return expanded;
    // Collapsing would hide the child at the top of the window, so this item takes its place as
    // the first row before the layout runs.
    bool parentOfFirst = list->firstVisible && list->firstVisible->Parent() == this;
    if (!flag && parentOfFirst) {
        list->firstVisible = this;
        list->LayoutItems(this);
    } else if (IsItemVisible(list, this)) {
        list->LayoutItems(this);
    }
    list->HandleEvent(ZafEvent(ZAF_EVENT_SCROLL_UPDATE_VERTICAL));
    list->HandleEvent(ZafEvent(ZAF_EVENT_SCROLL_UPDATE_HORIZONTAL));
    ZafRegion client = list->ClientRegion();
    // Expanding an item without children changes only its own sign, so one row is redrawn.
    // Otherwise the rows below move, and the region reaches to the bottom of the window.
    bool ownRowOnly = flag && !FirstChild();
    ZafEvent redisplay(ZAF_EVENT_REDISPLAY_REGION);
    redisplay.region = {client.left, zafRegion.top, client.right, ownRowOnly ? zafRegion.bottom : client.bottom,
                        ZAF_PIXEL};
    list->HandleEvent(redisplay);
    return expanded;
}

bool ZafTreeItem::SetAutoSort(bool flag)
{
    autoSort = flag;
    // The order is set before sorting starts. Turning the flag off leaves the children in their
    // present sequence.
    SetChildOrder(flag);
    if (flag) {
        // Within a list the whole tree is sorted, which also renews the layout; an item outside a
        // list sorts just its direct children.
        if (ZafTreeList* list = TreeList(this))
            list->SortItems();
        else
            children.Sort();
    }
    return autoSort;
}

// ---- children ----

ZafWindowObject* ZafTreeItem::Add(ZafWindowObject* object, ZafWindowObject* position)
{
    // Only tree items are accepted. Anything else is returned without being added, so the return
    // value does not show whether the add happened.
    if (!object || !object->IsA(classID))
        return object;
    ZafWindow::Add(object, position);
    ZafTreeList* list = TreeList(this);
    if (!list || !list->ScreenID())
        return object;
    list->LayoutItems(list->firstVisible);
    list->HandleEvent(ZafEvent(ZAF_EVENT_SCROLL_UPDATE_VERTICAL));
    ZafTreeItem* item = static_cast<ZafTreeItem*>(object);
    // The last row is checked as well as the visible ones before the window is repainted.
    if (IsItemVisible(list, item) || item == LastItem(list))
        list->RedrawAll();
    return object;
}

ZafWindowObject* ZafTreeItem::Subtract(ZafWindowObject* object)
{
    ZafTreeList* list = TreeList(this);
    if (!screenID || !list || !object || !object->IsA(classID) || children.Index(object) < 0)
        return ZafWindow::Subtract(object);
    ZafTreeItem* child = static_cast<ZafTreeItem*>(object);
    // Visibility and the replacement are worked out before the unlinking below, because both
    // depend on the child's links to its siblings and parent.
    bool wasVisible = IsItemVisible(list, child);
    child->SetSelected(false);
    ZafTreeItem* replacement = list->Replacement(child);
    // True for the child itself and for anything beneath it, since the whole branch leaves the
    // list together.
    auto holds = [child](ZafTreeItem* item) {
        for (ZafWindowObject* o = item; o; o = o->Parent())
            if (o == child)
                return true;
        return false;
    };
    bool current = holds(list->currentItem);
    bool first = list->firstVisible == child || (list->firstVisible && list->firstVisible->Parent() == child);
    ZafWindow::Subtract(object);
    if (current)
        list->currentItem = replacement;
    if (first)
        list->firstVisible = replacement;
    // Null makes no claim about the last row; LayoutItems sets it afresh when it runs.
    if (list->lastVisible && holds(list->lastVisible))
        list->lastVisible = nullptr;
    // With selection type 0 the selection moves on to the replacement, so removing the current
    // item does not leave the list without one.
    if (current && replacement && list->SelectionType() == 0)
        replacement->SetSelected(true);
    if (wasVisible) {
        list->LayoutItems(replacement);
        list->RedrawAll();
    }
    return object;
}
