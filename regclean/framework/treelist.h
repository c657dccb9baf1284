// treelist.h - the tree list and its items. The list is an owner-drawn
// window that shows a hierarchy of items, one 20-pixel row each, with
// expand and collapse boxes, images, connecting lines, single or multiple
// selection, keyboard navigation and scrolling (treelist.cpp). An item is a
// window without a window of its own: its children are its sub-items, and it
// lays out and draws its row in the list's window (treeitem.cpp).
#pragma once

#include "regclean/framework/stringdata.h"
#include "regclean/framework/window.h"

class ZafTreeList;

// The window's selection type (only off screen), then the same for every child.
int setTreeSelectionType(ZafWindow* window, int type);

// Display order is depth-first pre-order over expanded items. All regions of
// items are pixels of the list's client area.
// State: stringData is null or followed by the item; normalImage and
// expandedImage likewise. The three sub-regions are valid after the item's
// last ZAF_EVENT_SIZED.
class ZafTreeItem : public ZafWindow {
public:
    static const ZafPaletteStruct paletteMap[];
    static const int ROW_HEIGHT = 20;

    ZafTreeItem(ZafBitmapData* normalImage, ZafBitmapData* expandedImage, const char* text);
    ZafTreeItem(const ZafTreeItem& source);
    ~ZafTreeItem() override;

    ZAF_CLASS_IDENTITY;

    int HandleEvent(const ZafEvent& event) override;
    ZafWindowObject* Duplicate() override { return new ZafTreeItem(*this); }
    ZafWindowObject* FocusObject() override { return this; }
    const char* Text() override { return stringData ? stringData->Text() : nullptr; }
    int SetText(const char* text) override;
    // The drag queries are answered by the list.
    bool CanDragCopy() const override { return List() && List()->CanDragCopy(); }
    bool IsDragSource() const override { return List() && List()->IsDragSource(); }
    bool CanDragLink() const override { return List() && List()->CanDragLink(); }
    bool CanDragMove() const override { return List() && List()->CanDragMove(); }
    ZafData* AttachedData() override { return stringData; }
    int SetAttachedData(ZafData* data) override;
    bool SetFocus(bool flag) override;
    bool SetSelected(bool flag) override;
    ZafWindowObject* ChangeFocus(ZafWindowObject* object, bool flag) override
    {
        return ZafWindow::ChangeFocus(object, flag);
    }
    int ChangeSelection(ZafWindowObject* object, bool flag) override;
    int Draw(const ZafEvent& event, int code) override;
    ZafRegion DrawRegion(ZafWindowObject* object, const ZafRegion* region) override;
    int PaletteState() override;
    void UpdatePosition() override {}
    int HandleOSMessage(const ZafEvent& event) override { return ZAF_EVENT_UNKNOWN; }
    void CreateOSWindow() override;
    const ZafPaletteEntry* DefaultPalette(int type, int state) override;
    bool SetDestroyOnClose(bool) override { return destroyOnClose = false; }
    bool SetMovable(bool) override { return movable = false; }
    bool SetSizeable(bool) override { return sizeable = false; }
    bool SetModal(bool) override { return modal = false; }
    bool SetTemporary(bool) override { return temporary = false; }
    bool SetMaximized(bool) override { return maximized = false; }
    bool SetMinimized(bool) override { return minimized = false; }
    int SetSelectionType(int type) override { return setTreeSelectionType(this, type); }
    ZafWindowObject* Add(ZafWindowObject* object, ZafWindowObject* position = nullptr) override;
    ZafWindowObject* Subtract(ZafWindowObject* object) override;
    int DragDropEvent(const ZafEvent& event) override { return event.type; }

    virtual bool SetAutoSort(bool flag);
    virtual bool SetExpandable(bool flag);
    virtual bool SetExpanded(bool flag);
    virtual ZafBitmapData* SetNormalImage(ZafBitmapData* image) { return ReplaceImage(normalImage, image); }
    virtual ZafBitmapData* SetExpandedImage(ZafBitmapData* image) { return ReplaceImage(expandedImage, image); }
    virtual bool ToggleExpanded() { return SetExpanded(!expanded); }

    bool AutoSort() const { return autoSort; }
    bool Expandable() const { return expandable; }
    bool Expanded() const { return expanded; }
    ZafRegion BoxRegion() const { return boxRegion; }
    ZafRegion ImageRegion() const { return imageRegion; }
    ZafRegion TextRegion() const { return textRegion; }
    ZafTreeItem* FirstChild() const { return static_cast<ZafTreeItem*>(First()); }
    ZafTreeItem* LastChild() const { return static_cast<ZafTreeItem*>(children.Last()); }
    void SortChildren()
    {
        if (children.CompareFunction())
            children.Sort();
    }

    // The class-wide 9 x 9 box images: plus (collapsed) and minus (expanded).
    static ZafBitmapData* expandImage;
    static ZafBitmapData* collapseImage;

protected:
    friend class ZafTreeList;
    ZafStringData* stringData = nullptr;
    ZafBitmapData* normalImage = nullptr;
    ZafBitmapData* expandedImage = nullptr;
    ZafRegion boxRegion, imageRegion, textRegion;
    bool autoSort = false, expandable = false, expanded = false;

    static void dataNotify(ZafElement* observer, uint32_t flags);
    const ZafWindowObject* List() const;
    static void releaseBoxImages(bool flag);
    // Stops following data; deletes it when it is destroyable and nobody follows it.
    void Release(ZafData* data, ZafData* keep);
    // The slot follows data in place of what it held, which is released.
    template <typename Data>
    void Follow(Data*& slot, Data* data);
    // Off screen only: follows image in place of the one in slot.
    ZafBitmapData* ReplaceImage(ZafBitmapData*& slot, ZafBitmapData* image);
    void LayOutRow();
    void SizeToList();
    // The item's text measured in the list's text palette: false without a
    // text or without the list on screen.
    bool MeasureText(ZafRegion& size);
    void DrawLines(const ZafRegion& row);
    void DrawTextPart(const ZafRegion& row, int code);
    // The item's row again in the list's window, when it shows.
    void Redraw(int code);
};

// State: firstVisible and lastVisible are null or items in display order,
// first before last; currentItem is null or an item of the list (any depth).
class ZafTreeList : public ZafWindow {
public:
    static const ZafEventMap eventMap[];
    static const ZafPaletteStruct paletteMap[];

    ZafTreeList(int left, int top, int width, int height);
    ZafTreeList(const ZafTreeList& source);

    ZAF_CLASS_IDENTITY;

    int HandleEvent(const ZafEvent& event) override;
    ZafWindowObject* Duplicate() override { return new ZafTreeList(*this); }
    int SetBackgroundColor(int color, int monoColor) override;
    int SetTextColor(int color, int monoColor) override;
    bool SetDragCopy(bool flag) override { return dragCopy = flag; }
    bool SetDragLink(bool flag) override { return dragLink = flag; }
    bool SetDragMove(bool flag) override { return dragMove = flag; }
    bool SetParentDrawsBorder(bool) override { return parentDrawsBorder = false; }
    bool SetSelected(bool) override { return selected = false; }
    bool SetFocus(bool flag) override { return ZafWindowObject::SetFocus(flag); }
    ZafWindowObject* ChangeFocus(ZafWindowObject* object, bool flag) override
    {
        return ZafWindowObject::ChangeFocus(object, flag);
    }
    int DragDropEvent(const ZafEvent& event) override;
    int NavigateEvent(const ZafEvent& event) override;
    int ChangeSelection(ZafWindowObject* object, bool flag) override;
    int ScrollEvent(const ZafEvent& event) override;
    int Draw(const ZafEvent& event, int code) override;
    ZafRegion DrawRegion(ZafWindowObject* object, const ZafRegion* region) override;
    void MapSystemColors(ZafPaletteEntry& entry, int type, int state) override;
    int HandleOSMessage(const ZafEvent& event) override;
    const ZafPaletteEntry* DefaultPalette(int type, int state) override;
    int SetSelectionType(int type) override { return setTreeSelectionType(this, type); }
    ZafWindowObject* Add(ZafWindowObject* object, ZafWindowObject* position = nullptr) override;
    ZafWindowObject* Subtract(ZafWindowObject* object) override;
    void DestroyOSChildren() override;

    virtual bool SetAutoSort(bool flag);
    virtual bool SetDrawLines(bool flag) { return StoreOffScreen(drawLines, flag); }

    bool AutoSort() const { return autoSort; }
    bool DrawLines() const { return drawLines; }
    ZafTreeItem* FirstVisible() const { return firstVisible; }
    ZafTreeItem* LastVisible() const { return lastVisible; }
    ZafTreeItem* CurrentItem() const { return currentItem; }
    ZafTreeItem* SetCurrentItem(ZafTreeItem* item) { return currentItem = item; }
    // Lays the rows out in display order from start (the first visible item for null).
    void LayoutItems(ZafTreeItem* start);
    // Sorts every item's children when they have a compare function; on screen lays out again.
    void SortItems();
    // The first visible item's row in display order (0 for the first item).
    int TopRow() const;
    // Scrolls so that row is the first visible one, no further than the
    // last page.
    void ScrollToRow(int row);

private:
    friend class ZafTreeItem;
    bool autoSort = false;
    bool drawLines = true;
    ZafTreeItem* firstVisible = nullptr;
    ZafTreeItem* lastVisible = nullptr;
    ZafTreeItem* currentItem = nullptr;
    // How many whole rows the client area held at the last sizing.
    int sizedRows = 0;

    int MouseEvent(int code, const ZafEvent& event);
    int SelectEvent(int code, const ZafEvent& event);
    // The first visible item whose row holds the point, null when none.
    ZafTreeItem* ItemAt(int x, int y) const;
    void ScrollBy(int n);
    // Scrolls by n rows, no further than the first row and the last page.
    void ScrollWithin(int n);
    // How many whole rows the client area holds.
    int PageRows() const;
    // The first visible item's index in display order; total receives the number of items.
    int FirstVisibleIndex(int* total) const;
    void RedrawAll();
    // The replacement of an item that leaves: its next sibling, else the previous item.
    ZafTreeItem* Replacement(ZafTreeItem* item) const;
};

// The nearest ancestor that is a tree list.
ZafTreeList* TreeList(ZafWindowObject* item);
// The number of ancestors that are tree items.
int Depth(ZafWindowObject* item);
ZafTreeItem* NextItem(ZafTreeItem* item, ZafWindowObject* stop = nullptr);
ZafTreeItem* PreviousItem(ZafTreeItem* item);
ZafTreeItem* LastVisibleDescendant(ZafTreeItem* item);
ZafTreeItem* FirstItem(ZafTreeList* list);
ZafTreeItem* LastItem(ZafTreeList* list);
bool IsItemVisible(ZafTreeList* list, ZafTreeItem* item);
