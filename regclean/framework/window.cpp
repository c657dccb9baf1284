// window.cpp - the platform-independent half of the window: children and
// decorations, finding objects, event handling and distribution, focus,
// the default button and the selection rules.
#include "regclean/framework/window.h"

#include <cstring>

#include "regclean/framework/button.h"
#include "regclean/framework/decoration.h"
#include "regclean/framework/display.h"
#include "regclean/framework/geometry.h"
#include "regclean/framework/stringdata.h"
#include "regclean/framework/objectmanager.h"
#include "regclean/framework/zafstring.h"

// Keeps a window's two lists, decorations and children, and runs events, focus, default buttons
// and single selection over them. Events enter at HandleEvent, which answers many itself, passes
// others down through DistributeEvent, and offers what the base class leaves unknown to the
// current child. Focus requests go through SetFocus to the current child, and ChangeFocus then
// asks the old holder to leave before the new child becomes current. Much of the behaviour depends
// on screenID: off screen, setters mostly record state, which the create event applies later.
// Loops over both lists take decorations before children.
ZAF_CLASS(ZafWindow, 1007, ZafWindowObject)

const ZafEventMap ZafWindow::eventMap[] = {
    {L_DOWN, ZAF_EVENT_KEY, VK_DOWN, ZAF_KEY_DOWN},
    {L_LEFT, ZAF_EVENT_KEY, VK_LEFT, ZAF_KEY_DOWN},
    {L_NEXT, ZAF_EVENT_KEY, VK_TAB, ZAF_KEY_DOWN},
    {L_PGDN, ZAF_EVENT_KEY, VK_NEXT, ZAF_KEY_DOWN},
    {L_PGUP, ZAF_EVENT_KEY, VK_PRIOR, ZAF_KEY_DOWN},
    {L_PREVIOUS, ZAF_EVENT_KEY, VK_TAB, ZAF_KEY_DOWN | ZAF_KEY_SHIFT},
    {L_RIGHT, ZAF_EVENT_KEY, VK_RIGHT, ZAF_KEY_DOWN},
    {L_UP, ZAF_EVENT_KEY, VK_UP, ZAF_KEY_DOWN},
    {L_SELECT, ZAF_EVENT_KEY, VK_RETURN, ZAF_KEY_DOWN},
    {ZAF_EVENT_NONE, 0, 0, 0},
};

const ZafPaletteStruct ZafWindow::paletteMap[] = {
    {0, 0, ZafPaletteEntry{}},
};

// The window's map is tried first, so its keys win over the same keys in the base object's map. An
// event that neither map knows keeps its own type as the code.
int mapEventCode(ZafWindowObject* object, ZafEvent& event)
{
    int code = object->MapEvent(ZafWindow::eventMap, event);
    if (code == ZAF_EVENT_NONE)
        code = object->MapEvent(ZafWindowObject::eventMap, event);
    return code == ZAF_EVENT_NONE ? event.type : code;
}

// The client region's edges are inclusive: a width of 40 and a height of 10 give right 39 and
// bottom 9.
ZafWindow::ZafWindow(int left, int top, int width, int height)
    : ZafWindowObject(left, top, width, height), clientRegion{0, 0, width - 1, height - 1, 0}
{
}

// Makes a deep copy: each decoration and child is duplicated through its virtual Duplicate and
// attached with Add, so the two windows share no sub-objects.
ZafWindow::ZafWindow(const ZafWindow& source)
    : ZafWindowObject(source), destroyOnClose(source.destroyOnClose), closeLocked(source.closeLocked),
      maximized(source.maximized), minimized(source.minimized), modal(source.modal), movable(source.movable),
      plainHotKeys(source.plainHotKeys), selectionType(source.selectionType), sizeable(source.sizeable),
      temporary(source.temporary), clientRegion(source.clientRegion), restoreRegion(source.restoreRegion),
      firstSizing(source.firstSizing)
{
    for (ZafWindowObject* d = source.FirstDecoration(); d; d = static_cast<ZafWindowObject*>(d->Next()))
        Add(d->Duplicate());
    for (ZafWindowObject* c = source.First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
        Add(c->Duplicate());
    // The source's pointer refers to an object inside the source, so the copy looks up its own
    // counterpart by string ID. A default button without a string ID is therefore not carried
    // over, and this lookup has to come after the children have been added.
    if (source.designatedDefault && source.designatedDefault->StringID())
        designatedDefault = FindObject(source.designatedDefault->StringID());
}

// Virtual calls made here reach ZafWindow's versions, not those of a derived class, because the
// derived part is already gone. A derived class with special teardown must do it in its own
// destructor.
ZafWindow::~ZafWindow()
{
    if (screenID)
        HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROY));
    decorations.Destroy();
    // The children's on-screen parts are taken down while the objects still exist; the next line
    // then deletes the objects.
    DestroyOSChildren();
    children.Destroy();
}

void ZafWindow::DestroyOSChildren()
{
    for (ZafWindowObject* c = First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
        c->HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROY));
}

// ---- children and decorations ----

ZafWindowObject* ZafWindow::Add(ZafWindowObject* object, ZafWindowObject* position)
{
    // An object that already has a parent is left where it is, so moving one between windows needs
    // a Subtract first.
    if (!object || object->parent)
        return object;
    ZafElementList& list = object->IsDecoration() ? decorations : children;
    list.Add(object, position);
    // The focus and selection are remembered, cleared while the object has no parent yet, and
    // given back at the end. That way the changes made by the restoring setters happen when the
    // object is attached and, on screen, created.
    bool hadFocus = object->focus, wasSelected = object->selected;
    object->SetFocus(false);
    object->SetSelected(false);
    // The setters are virtual and may answer differently from what was asked, so the fields are
    // also cleared directly.
    object->focus = false;
    object->selected = false;
    object->parent = this;
    if (screenID) {
        if (!object->IsDecoration()) {
            object->HandleEvent(ZafEvent(ZAF_EVENT_CREATE));
        } else if (object->OwnWindow()) {
            // The decoration is created hidden and shown only after the frame has been laid out
            // around it, so it doesn't appear at an unadjusted place.
            bool wasVisible = object->visible;
            object->visible = false;
            object->HandleEvent(ZafEvent(ZAF_EVENT_CREATE));
            LayOutFrame();
            object->SetVisible(wasVisible);
        } else {
            // A decoration without a window of its own is brought in by taking the whole window
            // down and creating it again.
            HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROY));
            HandleEvent(ZafEvent(ZAF_EVENT_CREATE));
        }
    }
    if (hadFocus) {
        // Only a window that has the focus hands it on. Otherwise a child is just remembered as
        // current, so that it gets the focus when the window does; a decoration is not remembered.
        if (focus)
            object->SetFocus(true);
        else if (&list == &children)
            children.SetCurrent(object);
    }
    if (wasSelected)
        object->SetSelected(true);
    return object;
}

// Detaches an object without deleting it, so the caller owns it afterwards. An object found in
// neither list is returned untouched, with its parent unchanged.
ZafWindowObject* ZafWindow::Subtract(ZafWindowObject* object)
{
    if (!object)
        return nullptr;
    if (decorations.Index(object) >= 0) {
        decorations.Subtract(object);
        if (screenID) {
            if (object->OwnWindow()) {
                LayOutFrame();
            } else {
                // The object has already left the list, so the window is created again without it.
                HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROY));
                HandleEvent(ZafEvent(ZAF_EVENT_CREATE));
            }
        }
    } else if (children.Index(object) >= 0) {
        if (children.Current() == object)
            children.SetCurrent(nullptr);
        children.Subtract(object);
    } else {
        return object;
    }
    // The object is taken off the screen while its parent pointer is still set; the pointer is
    // cleared only at the end, which lets the object be added elsewhere.
    if (object->screenID)
        object->HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROY));
    // This test also covers a decoration that was current, since only the children's branch above
    // checks for that. Together with the two default buttons it leaves no pointer here to an
    // object that the caller may delete.
    if (children.Current() == object)
        children.SetCurrent(nullptr);
    if (currentDefault == object)
        currentDefault = nullptr;
    if (designatedDefault == object)
        designatedDefault = nullptr;
    object->parent = nullptr;
    return object;
}

ZafWindowObject* ZafWindow::FindDecoration(ZafNumberID numberID) const
{
    for (ZafWindowObject* d = FirstDecoration(); d; d = static_cast<ZafWindowObject*>(d->Next()))
        if (d->NumericID() == numberID)
            return d;
    return nullptr;
}

// The window takes ownership of the new objects, which its destructor deletes with the decorations
// list. Add decides which list the extra object joins, so it need not be a decoration.
void ZafWindow::AddDecorations(const char* title, ZafWindowObject* extra)
{
    Add(new ZafBorder);
    Add(new ZafMaximizeButton);
    Add(new ZafMinimizeButton);
    Add(new ZafSystemButton(0));
    Add(new ZafTitle(new ZafStringData(title)));
    if (extra)
        Add(extra);
}

// A child without a text sorts before one that has a text.
int ZafWindow::compareByText(ZafElement* first, ZafElement* second)
{
    const char* a = static_cast<ZafWindowObject*>(first)->Text();
    const char* b = static_cast<ZafWindowObject*>(second)->Text();
    if (!a)
        return -1;
    if (!b)
        return 1;
    return zafStrCmp(a, b);
}

// A compare function that is already set is kept, so a custom order survives a request for
// sorting. Children that are already in the list are not re-sorted here.
void ZafWindow::SetChildOrder(bool sorted)
{
    if (sorted && !children.CompareFunction())
        children.SetCompareFunction(compareByText);
    else if (!sorted)
        children.SetCompareFunction(nullptr);
}

// ---- finding objects ----

ZafWindowObject* ZafWindow::FindObject(const char* path)
{
    if (ZafWindowObject* own = ZafWindowObject::FindObject(path))
        return own;
    if (!path || path[0] == '~')
        return nullptr;
    const char* tilde = strchr(path, '~');
    size_t length = tilde ? static_cast<size_t>(tilde - path) : strlen(path);
    for (ZafElementList* list : {&decorations, &children})
        for (ZafElement* e = list->First(); e; e = e->Next()) {
            ZafWindowObject* o = static_cast<ZafWindowObject*>(e);
            if (tilde) {
                const char* id = o->StringID();
                if (id && strlen(id) == length && strncmp(id, path, length) == 0)
                    return tilde[1] ? o->FindObject(tilde + 1) : o;
            } else if (ZafWindowObject* found = o->FindObject(path)) {
                return found;
            }
        }
    return nullptr;
}

ZafWindowObject* ZafWindow::FindObject(ZafNumberID numberID)
{
    if (ZafWindowObject* own = ZafWindowObject::FindObject(numberID))
        return own;
    // Negative IDs are looked up only among this window's own decorations and not in its children,
    // so a nested window's title is not mistaken for this one's.
    if (numberID < 0)
        return FindDecoration(numberID);
    for (ZafElementList* list : {&decorations, &children})
        for (ZafElement* e = list->First(); e; e = e->Next())
            if (ZafWindowObject* found = static_cast<ZafWindowObject*>(e)->FindObject(numberID))
                return found;
    return nullptr;
}

// Follows the current children downwards as long as they have the focus. The window itself is the
// answer when it has the focus but its current child does not.
ZafWindowObject* ZafWindow::FocusObject()
{
    ZafWindowObject* current = Current();
    if (current && current->focus)
        return current->FocusObject();
    return focus ? this : nullptr;
}

// Climbs from the object to the direct child of this window that contains it. The answer is null
// for an object outside the window and for the window itself.
ZafWindowObject* ZafWindow::ChildHolding(ZafWindowObject* object) const
{
    for (; object; object = object->parent)
        if (object->parent == this)
            return object;
    return nullptr;
}

// ---- properties ----

const char* ZafWindow::Text()
{
    ZafWindowObject* title = FindDecoration(ZafTitle::numberID);
    return title ? title->Text() : nullptr;
}

// The text belongs to the title decoration; without one nothing is stored and the answer is 1.
int ZafWindow::SetText(const char* text)
{
    ZafWindowObject* title = FindDecoration(ZafTitle::numberID);
    return title ? title->SetText(text) : 1;
}

ZafRegion ZafWindow::SetRegion(const ZafRegion& region)
{
    firstSizing = false;
    return zafRegion = region;
}

bool ZafWindow::IsChanged()
{
    if (changed)
        return true;
    for (ZafWindowObject* c = First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
        if (c->IsChanged())
            return true;
    return false;
}

// Clearing the flag clears it in the children too, as IsChanged would otherwise still report their
// changes. Setting it marks only this window.
bool ZafWindow::SetChanged(bool flag)
{
    changed = flag;
    if (!flag)
        for (ZafWindowObject* c = First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
            c->SetChanged(false);
    return changed;
}

int ZafWindow::SetCoordinateKind(int kind)
{
    int answer = ZafWindowObject::SetCoordinateKind(kind);
    // Only the unit of the client region is relabelled, its numbers are not converted. On screen
    // it is left alone, because registering has already converted the region to pixels.
    if (!screenID)
        clientRegion.coordinateKind = kind;
    return answer;
}

ZafWindow* ZafWindow::SetOwner(ZafWindow* window)
{
    if (!screenID && !parent)
        owner = window;
    return owner;
}

// Type 0 allows one selected child. On changing to it, the current child stays selected if it was,
// otherwise the first selected one does: with B and C selected and C current, C stays and B is
// cleared.
int ZafWindow::SetSelectionType(int type)
{
    if (screenID)
        return selectionType;
    selectionType = type;
    if (type == 0) {
        ZafWindowObject* keep = Current() && Current()->selected ? Current() : nullptr;
        for (ZafWindowObject* c = First(); c && !keep; c = static_cast<ZafWindowObject*>(c->Next()))
            if (c->selected)
                keep = c;
        for (ZafWindowObject* c = First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
            if (c != keep && c->selected)
                c->SetSelected(false);
    }
    return selectionType;
}

// Keeps the single selection rule when a child's selection changes; for other selection types it
// does nothing. Selecting a child clears its siblings, and clearing one is undone when no sibling
// is selected, except in a temporary window.
int ZafWindow::ChangeSelection(ZafWindowObject* child, bool flag)
{
    if (!child || child->IsDecoration() || selectionType != 0)
        return 0;
    if (flag) {
        for (ZafWindowObject* c = First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
            if (c != child && c->selected)
                c->SetSelected(false);
        return 0;
    }
    for (ZafWindowObject* c = First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
        if (c != child && c->selected)
            return 0;
    // The only selected child stays selected (without an event).
    if (!temporary)
        child->selected = true;
    return 0;
}

// ---- focus and the default button ----

ZafWindowObject* ZafWindow::defaultButton(bool designated)
{
    ZafWindow* root = static_cast<ZafWindow*>(RootWindow());
    return designated ? root->designatedDefault : root->currentDefault;
}

// The designated default is the window's standing choice, the current default the one in effect
// now. A new designated button takes effect at once only if there is no current default, or if
// that is the old designated one without the focus; otherwise only the designation is stored.
void ZafWindow::SetDefaultButton(ZafWindowObject* button, bool designated)
{
    ZafWindowObject* old = currentDefault;
    if (designated) {
        if (button != designatedDefault
            && (!currentDefault || (currentDefault == designatedDefault && !currentDefault->focus))) {
            currentDefault = button;
            if (old)
                old->HandleEvent(ZafEvent(ZAF_EVENT_DEFAULT_CHANGED));
            if (button)
                button->HandleEvent(ZafEvent(ZAF_EVENT_DEFAULT_CHANGED));
        }
        designatedDefault = button;
        return;
    }
    currentDefault = button;
    // Here only a button that is also the designated one is told that it gained or lost its role.
    if (old != button) {
        if (old && old == designatedDefault)
            old->HandleEvent(ZafEvent(ZAF_EVENT_DEFAULT_CHANGED));
        if (button && button == designatedDefault)
            button->HandleEvent(ZafEvent(ZAF_EVENT_DEFAULT_CHANGED));
    }
}

// Returns null when the change went through, or the object that refused it. Callers must stop at a
// refusal, since the current child has not been changed then.
ZafWindowObject* ZafWindow::ChangeFocus(ZafWindowObject* object, bool flag)
{
    if (object == this)
        return ZafWindowObject::ChangeFocus(object, flag);
    if (!flag) {
        // The current child gives up the focus before the window does, so a refusal from inside
        // leaves the window's own focus in place.
        if (ZafWindowObject* current = Current())
            if (ZafWindowObject* refused = current->ChangeFocus(object, false))
                return refused;
        return ZafWindowObject::ChangeFocus(object, false);
    }
    ZafWindowObject* current = Current();
    if (focus) {
        if (current && current != object)
            if (ZafWindowObject* refused = current->ChangeFocus(this, false))
                return refused;
    } else {
        if (ZafWindowObject* refused = ZafWindowObject::ChangeFocus(this, true))
            return refused;
        // The window had no focus, so its remembered child is only asked whether it may be left.
        // An error answer keeps that child current and names it as the refuser.
        if (current && current != object
            && current->HandleEvent(ZafEvent(ZAF_EVENT_FOCUS_LEAVING)) == ZAF_EVENT_ERROR) {
            HandleEvent(ZafEvent(ZAF_EVENT_ACTIVATE));
            return current;
        }
    }
    if (object && children.Index(object) >= 0)
        children.SetCurrent(object);
    ZafWindow* root = static_cast<ZafWindow*>(RootWindow());
    if (root->designatedDefault && root->IsA(classID)) {
        // A focused button that may be the default takes over the role for as long as it has the
        // focus. Focus on anything else gives the role back to the designated button.
        if (object && object->IsA(ZafButton::classID) && static_cast<ZafButton*>(object)->MayBeDefault()) {
            ZafWindowObject* old = root->currentDefault;
            root->currentDefault = object;
            if (old && old != object && old == root->designatedDefault)
                old->HandleEvent(ZafEvent(ZAF_EVENT_DEFAULT_CHANGED));
        } else {
            root->SetDefaultButton(root->designatedDefault, false);
        }
    }
    return nullptr;
}

// ---- events ----

void ZafWindow::DistributeEvent(const ZafEvent& event, int depth)
{
    for (ZafElementList* list : {&decorations, &children})
        for (ZafElement* e = list->First(); e;) {
            // The next element is read first because the handler may remove the one it is called
            // on.
            ZafElement* next = e->Next();
            static_cast<ZafWindowObject*>(e)->HandleEvent(event);
            e = next;
        }
    if (depth != -1) {
        if (depth < 1)
            return;
        depth--;
    }
    for (ZafElementList* list : {&decorations, &children})
        for (ZafElement* e = list->First(); e; e = e->Next())
            if (static_cast<ZafWindowObject*>(e)->IsA(classID))
                static_cast<ZafWindow*>(e)->DistributeEvent(event, depth);
}

int ZafWindow::HandleEvent(const ZafEvent& event)
{
    int type = event.type;
    if (isScrollEvent(type))
        return ScrollEvent(event);
    switch (type) {
    case ZAF_EVENT_OS:
        return HandleOSMessage(event);
    case ZAF_EVENT_MOVED:
        if (ownWindow)
            return type;
        // Without a window of its own, nothing moves the children along automatically. Those with
        // their own OS window are moved explicitly, and the others pass the event on to what they
        // contain.
        for (ZafWindowObject* c = First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
            if (c->OwnWindow() && c->screenID) {
                ZafRegion r = ToOwnerRegion(c, nullptr);
                moveWindow(c->OSHandle(ZAF_OS_FRAME), r.left, r.top, r.Width(), r.Height(), true);
                updateWindow(c->OSHandle(ZAF_OS_FRAME));
            } else {
                c->HandleEvent(event);
            }
        return type;
    case ZAF_EVENT_SIZED:
        // The order matters: the children first adapt to the new size, the geometry manager then
        // applies its rules, and only after that does each child update its position from the
        // result.
        for (ZafWindowObject* c = First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
            c->HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED));
        if (ZafGeometryManager* geometry = GeometryManager(this))
            geometry->HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED));
        for (ZafWindowObject* c = First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
            c->UpdatePosition();
        return type;
    case ZAF_EVENT_QUERY_CLOSE:
        return closeLocked ? ZAF_EVENT_ERROR : 0;
    case ZAF_EVENT_ADD_OBJECT:
        Add(event.object);
        return type;
    case ZAF_EVENT_SUBTRACT_OBJECT:
        Subtract(event.object);
        return type;
    case ZAF_EVENT_SET_REGION:
        // A decoration on screen does not place itself. It stores the wanted region in pixels and
        // lets the parent lay out the whole frame again.
        if (decoration && screenID && parent) {
            zafRegion = ZafRegion{event.region.left, event.region.top, event.region.right, event.region.bottom,
                                  event.region.coordinateKind};
            ConvertCoordinates(ZAF_PIXEL);
            static_cast<ZafWindow*>(parent)->LayOutFrame();
            return type;
        }
        return ZafWindowObject::HandleEvent(event);
    case ZAF_EVENT_HOT_KEY:
        // Both unknown and error answers let the search go on here, whereas HotKey stops at an
        // error.
        for (ZafElementList* list : {&decorations, &children})
            for (ZafElement* e = list->First(); e; e = e->Next()) {
                int answer = static_cast<ZafWindowObject*>(e)->HandleEvent(event);
                if (answer != ZAF_EVENT_ERROR && answer != ZAF_EVENT_UNKNOWN)
                    return answer;
            }
        return ZAF_EVENT_UNKNOWN;
    case ZAF_EVENT_OS_DESTROY:
        if (!screenID)
            return type;
        if (ownWindow)
            return ZafWindowObject::HandleEvent(event);
        // A window without an OS window gets no destruction from the system, so the steps are
        // played by hand: redisplay, destroy the contents, then report itself destroyed.
        HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
        DistributeEvent(event, 0);
        HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROYED));
        return type;
    case ZAF_EVENT_OS_CREATE: {
        bool wasDisabled = disabled;
        disabled = false;
        ZafWindowObject::HandleEvent(event);
        // The flag is set to the opposite of the wanted value so that the SetDisabled call below
        // is a real change and not a repeat of the stored state.
        disabled = !wasDisabled;
        SetDisabled(wasDisabled);
        DistributeEvent(event, 0);
        return type;
    }
    case ZAF_EVENT_RESTORE:
        if (maximized)
            SetMaximized(false);
        else if (minimized)
            SetMinimized(false);
        return type;
    case ZAF_EVENT_OS_DESTROYED:
        // A help tip that belongs to this top-level window is forgotten and hidden, so the object
        // manager keeps no pointer into a window that has gone.
        if (ZafObjectManager* wm = zafObjectManager(); !parent && wm && wm->tipObject
            && wm->tipObject->RootWindow() == this) {
            wm->tipObject = nullptr;
            if (eventManager)
                eventManager->RouteToDevices(ZafEvent(ZAF_EVENT_TIP_HIDE), ZAF_DEVICE_HELP_TIPS);
        }
        DistributeEvent(event, 0);
        frameID = nullptr;
        return ZafWindowObject::HandleEvent(event);
    case ZAF_EVENT_REDISPLAY_DATA:
        DistributeEvent(event, 0);
        return type;
    case ZAF_EVENT_CLOSE:
        // Closing is only queued, with the root window as its object, so the window is not taken
        // down in the middle of the event being handled.
        if (eventManager) {
            ZafEvent copy = event;
            copy.object = RootWindow();
            eventManager->PutEvent(copy, ZAF_QUEUE_END);
        }
        return type;
    case ZAF_EVENT_CREATE: {
        // A maximized or minimized window is created with its normal region, provided that region
        // is not empty.
        if ((maximized || minimized) && restoreRegion.left < restoreRegion.right
            && restoreRegion.top < restoreRegion.bottom)
            zafRegion = restoreRegion;
        // The window is created hidden and at normal size. The saved states are applied afterwards
        // through their setters, which need the flags to be false to see a change.
        bool wasVisible = visible, wasMaximized = maximized, wasMinimized = minimized;
        visible = maximized = minimized = false;
        CreateSequence();
        SetMaximized(wasMaximized);
        SetMinimized(wasMinimized);
        SetVisible(wasVisible);
        return type;
    }
    case ZAF_EVENT_REGISTER:
        Register();
        clientRegion.ConvertKind(ZAF_PIXEL, display);
        DistributeEvent(event, 0);
        // A modal top-level window disables the other windows on screen, so they take no input.
        if (modal && zafObjectManager() && !parent)
            for (ZafWindowObject* w = zafObjectManager()->FrontWindow(); w; w = static_cast<ZafWindowObject*>(w->Next()))
                if (w != this && w->screenID)
                    enableWindow(w->OSHandle(ZAF_OS_FRAME), false);
        return type;
    case ZAF_EVENT_MAXIMIZE:
        SetMaximized(true);
        return type;
    case ZAF_EVENT_MINIMIZE:
        SetMinimized(true);
        return type;
    }
    int answer = ZafWindowObject::HandleEvent(event);
    // The current child gets only what the base class did not recognise.
    if (answer == ZAF_EVENT_UNKNOWN && Current())
        answer = Current()->HandleEvent(event);
    return answer;
}

// Maximized and minimized exclude each other, so setting one clears the other. Off screen only the
// flags change, and the create event shows the window accordingly.
bool ZafWindow::SetSizeState(bool& state, bool& other, bool flag, int showCommand)
{
    if (!StoreFlag(state, flag))
        return state;
    if (flag)
        other = false;
    if (screenID)
        showWindow(OSHandle(ZAF_OS_FRAME), flag ? showCommand : SW_RESTORE);
    return state;
}

bool ZafWindow::SetMaximized(bool flag)
{
    return SetSizeState(maximized, minimized, flag, SW_SHOWMAXIMIZED);
}

bool ZafWindow::SetMinimized(bool flag)
{
    return SetSizeState(minimized, maximized, flag, SW_SHOWMINIMIZED);
}

bool ZafWindow::SetDisabled(bool flag)
{
    ZafWindowObject::SetDisabled(flag);
    if (!screenID || editMode)
        return disabled;
    for (ZafElementList* list : {&decorations, &children})
        for (ZafElement* e = list->First(); e; e = e->Next()) {
            ZafWindowObject* o = static_cast<ZafWindowObject*>(e);
            // A native child window is enabled according to its inherited state, so a child that
            // is itself disabled stays so when the window is enabled. A child without its own
            // window has the flag stored in it instead.
            if (o->OwnWindow() && o->NativeDraw() && o->screenID)
                enableWindow(o->OSHandle(ZAF_OS_FRAME), !o->IsDisabled(true));
            else if (!o->OwnWindow())
                o->SetDisabled(disabled);
        }
    return disabled;
}

bool ZafWindow::SetFocus(bool flag)
{
    // If no child is current yet, the first one able to take the focus is chosen. Without such a
    // child the window takes the focus itself through the base class.
    if (screenID && !Current())
        for (ZafWindowObject* c = First(); c; c = static_cast<ZafWindowObject*>(c->Next()))
            if (!c->IsDisabled(true) && !c->focusBlocked) {
                children.SetCurrent(c);
                break;
            }
    if (flag && Current() && screenID && !IsDisabled(true) && !FocusBlockedInherited()) {
        Current()->SetFocus(true);
        return focus;
    }
    // A top-level window gives up the focus by activating the desktop.
    if (!flag && !parent && screenID && focus) {
        setActiveWindow(desktopWindow());
        return focus;
    }
    return ZafWindowObject::SetFocus(flag);
}

// ---- navigation and hot keys ----

namespace {

bool qualifies(ZafWindowObject* o)
{
    return !o->IsDisabled(true) && !o->FocusBlocked();
}

// Edges are inclusive: 0 to 9 and 9 to 20 overlap, 0 to 9 and 10 to 19 do not.
bool overlapsVertically(const ZafRegion& a, const ZafRegion& b)
{
    return a.top <= b.bottom && b.top <= a.bottom;
}

bool overlapsHorizontally(const ZafRegion& a, const ZafRegion& b)
{
    return a.left <= b.right && b.left <= a.right;
}

}   // namespace

int ZafWindow::Navigate(int code)
{
    ZafWindowObject* current = Current();
    ZafWindowObject* chosen = nullptr;
    if (code == L_NEXT || code == L_PREVIOUS) {
        if (current && current->IsDecoration())
            return ZAF_EVENT_UNKNOWN;
        bool forward = code == L_NEXT;
        auto step = [&](ZafWindowObject* o) {
            ZafElement* e = forward ? (o ? o->Next() : nullptr) : (o ? o->Previous() : nullptr);
            if (!e)
                e = forward ? children.First() : children.Last();
            return static_cast<ZafWindowObject*>(e);
        };
        // The walk wraps around and ends on returning to the start. With A, B, C and C current,
        // L_NEXT tries A, then B, then stops at C. Without a current child, the first object that
        // does not qualify becomes the start, so the loop still ends after one lap.
        ZafWindowObject* start = current;
        for (ZafWindowObject* o = step(current); o && o != start; o = step(o)) {
            if (qualifies(o)) {
                chosen = o;
                break;
            }
            if (!start)
                start = o;
        }
    } else if (current && (code == L_LEFT || code == L_RIGHT || code == L_UP || code == L_DOWN)) {
        // Left and Right look along the row, Up and Down along the column;
        // each takes the nearest edge beyond the current child's, else wraps
        // to the farthest one on the other side.
        bool row = code == L_LEFT || code == L_RIGHT, backwards = code == L_LEFT || code == L_UP;
        auto edge = [code](const ZafRegion& r) {
            return code == L_LEFT ? r.right : code == L_RIGHT ? r.left : code == L_UP ? r.bottom : r.top;
        };
        ZafRegion at = current->zafRegion;
        ZafWindowObject* wrap = nullptr;
        for (ZafWindowObject* o = First(); o; o = static_cast<ZafWindowObject*>(o->Next())) {
            const ZafRegion& r = o->zafRegion;
            if (o == current || !qualifies(o) || !(row ? overlapsVertically(r, at) : overlapsHorizontally(r, at)))
                continue;
            // For L_RIGHT left edges are compared: from 10, with others at 0, 50 and 90, chosen
            // becomes 50 and wrap 0. From 90, with 0, 10 and 50, nothing lies beyond and wrap, 0,
            // is taken.
            int e = edge(r);
            auto better = [&](ZafWindowObject* best) {
                return !best || (backwards ? e > edge(best->zafRegion) : e < edge(best->zafRegion));
            };
            if ((backwards ? e < edge(at) : e > edge(at)) && better(chosen))
                chosen = o;
            if (better(wrap))
                wrap = o;
        }
        if (!chosen)
            chosen = wrap;
    }
    if (!chosen)
        return ZAF_EVENT_UNKNOWN;
    chosen->SetFocus(true);
    return 0;
}

// Translates the key to upper case and offers it to the current child first, then to the other
// visible objects. The first answer other than unknown ends the search, and an event that yields
// no character is not offered at all.
int ZafWindow::HotKey(const ZafEvent& event)
{
    ZafEvent hot = event;
    TranslateOSEvent(hot);
    hot.type = ZAF_EVENT_HOT_KEY;
    hot.key.value = zafToUpper(hot.key.value);
    if (hot.key.value == 0)
        return ZAF_EVENT_UNKNOWN;
    ZafWindowObject* current = Current();
    if (current && ShownWithUpdates() && !IsDisabled(true)) {
        int answer = current->HandleEvent(hot);
        if (answer != ZAF_EVENT_UNKNOWN)
            return answer;
    }
    for (ZafElementList* list : {&decorations, &children})
        for (ZafElement* e = list->First(); e; e = e->Next()) {
            ZafWindowObject* o = static_cast<ZafWindowObject*>(e);
            if (o == current || !o->Visible())
                continue;
            int answer = o->HandleEvent(hot);
            if (answer != ZAF_EVENT_UNKNOWN)
                return answer;
        }
    return ZAF_EVENT_UNKNOWN;
}
