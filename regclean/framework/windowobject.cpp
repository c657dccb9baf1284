// windowobject.cpp - the platform-independent half of the window object:
// construction and copies, flags and their setters, event dispatch, focus
// and selection, registration, palettes and the logical-event tables.
#include "regclean/framework/windowobject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "regclean/framework/display.h"
#include "regclean/framework/objectmanager.h"

// Keeps the state of an object and answers the events sent to it: HandleEvent sets key and mouse
// input aside in edit mode, updates focus and region itself, and passes other events to the user
// dispatch, the window-system handler or the drag-and-drop handler. Focus requests and palette
// lookups start at an object and climb through its parents to the window manager, whose focus
// pointers are shared by the objects. Registration turns the region into pixels and gives out
// missing IDs from a counter kept in the root object. A non-null screenID changes what several
// setters do, so the order of setup and creation matters.
ZAF_CLASS(ZafWindowObject, 18, ZafElement)
ZafDisplay* ZafWindowObject::display = nullptr;
ZafEventQueue* ZafWindowObject::eventManager = nullptr;
ZafWindowManager* ZafWindowObject::windowManager = nullptr;

// Key rows need exactly the key-down modifiers; mouse rows their own.
const ZafEventMap ZafWindowObject::eventMap[] = {
    {L_RIGHT, ZAF_EVENT_KEY, VK_RIGHT, ZAF_KEY_DOWN},
    {L_LEFT, ZAF_EVENT_KEY, VK_LEFT, ZAF_KEY_DOWN},
    {L_UP, ZAF_EVENT_KEY, VK_UP, ZAF_KEY_DOWN},
    {L_DOWN, ZAF_EVENT_KEY, VK_DOWN, ZAF_KEY_DOWN},
    {L_BEGIN_ESCAPE, ZAF_EVENT_MOUSE, ZAF_MOUSE_RIGHT_PRESS, 0},
    {L_DOUBLE_CLICK, ZAF_EVENT_MOUSE, ZAF_MOUSE_LEFT_PRESS, ZAF_MOUSE_DOUBLE},
    {L_BEGIN_SELECT, ZAF_EVENT_MOUSE, ZAF_MOUSE_LEFT_PRESS, 0},
    {L_CANCEL, ZAF_EVENT_KEY, VK_ESCAPE, ZAF_KEY_DOWN},
    {L_CONTINUE_ESCAPE, ZAF_EVENT_MOUSE, ZAF_MOUSE_RIGHT_DRAG, 0},
    {L_CONTINUE_SELECT, ZAF_EVENT_MOUSE, ZAF_MOUSE_LEFT_DRAG, 0},
    {L_END_ESCAPE, ZAF_EVENT_MOUSE, ZAF_MOUSE_RIGHT_RELEASE, 0},
    {L_END_SELECT, ZAF_EVENT_MOUSE, ZAF_MOUSE_LEFT_RELEASE, 0},
    {L_HELP, ZAF_EVENT_KEY, VK_F1, ZAF_KEY_DOWN},
    {L_MOVE, ZAF_EVENT_MOUSE, 0, 0},
    {ZAF_EVENT_NONE, 0, 0, 0},
};

namespace {

constexpr int8_t SYS = ZAF_COLOR_SYSTEM;
constexpr int8_t PARENT = ZAF_FROM_PARENT, COLOR_PARENT = ZAF_COLOR_FROM_PARENT;

bool isColorField(int field)
{
    // Fields 2 to 5 are the two colours and the two mono colours, which use their own marker
    // values. The same number means different things by field: -2 is ZAF_SYSTEM in the line, fill
    // or font field but ZAF_COLOR_INHERIT in a colour field, so a marker must be tested through
    // the helpers below and not by its bare value.
    return field >= 2 && field <= 5;
}

// Lets the loops below treat the entry as an array of seven. Any index outside 0 to 5 answers the
// font, so the loops must stop at 6.
int8_t& field(ZafPaletteEntry& e, int i)
{
    switch (i) {
    case 0: return e.lineStyle;
    case 1: return e.fillPattern;
    case 2: return e.colorForeground;
    case 3: return e.colorBackground;
    case 4: return e.monoForeground;
    case 5: return e.monoBackground;
    default: return e.font;
    }
}

int8_t inheritMarker(int i)
{
    return isColorField(i) ? ZAF_COLOR_INHERIT : ZAF_INHERIT;
}

int8_t systemMarker(int i)
{
    return isColorField(i) ? ZAF_COLOR_SYSTEM : ZAF_SYSTEM;
}

int8_t parentMarker(int i)
{
    return isColorField(i) ? ZAF_COLOR_FROM_PARENT : ZAF_FROM_PARENT;
}

// Fills the fields of target still inherited from source. RGB values go
// with their colour field from an object's own palette only: the default
// tables' zeros are no colours, so system colours stay for MapSystemColors.
void fillInherited(ZafPaletteEntry& target, const ZafPaletteEntry& source, bool withRGB)
{
    // Only fields that still hold the inherit marker are written, so whichever source is applied
    // first wins and later ones just fill gaps. The copied value may itself be a system or parent
    // marker, which MapPalette resolves in its next steps.
    for (int i = 0; i < 7; i++)
        if (field(target, i) == inheritMarker(i)) {
            // The cast is there because field() takes a non-const reference; source is only read.
            field(target, i) = field(const_cast<ZafPaletteEntry&>(source), i);
            if (withRGB && i == 2 && target.rgbForeground == -1)
                target.rgbForeground = source.rgbForeground;
            if (withRGB && i == 3 && target.rgbBackground == -1)
                target.rgbBackground = source.rgbBackground;
        }
}

bool anyField(ZafPaletteEntry& e, int8_t (*marker)(int))
{
    for (int i = 0; i < 7; i++)
        if (field(e, i) == marker(i))
            return true;
    return false;
}

}   // namespace

// LookupPalette takes the first row that fits, so the ZAF_PM_ANY_TYPE row must stay behind the
// specific ones or it would hide them. Its mono fields carry the colour marker too, because fields
// 4 and 5 count as colour fields. State 0 fits any state, and the row of type 0 ends the table.
const ZafPaletteStruct ZafWindowObject::paletteMap[] = {
    {ZAF_PM_TEXT, 0, zafPaletteEntry(0, 0, SYS, SYS, 0, 2, 1)},
    {4, 0, zafPaletteEntry(0, 0, SYS, SYS, 0, 2, 1)},
    {ZAF_PM_BACKGROUND, 0, zafPaletteEntry(0, 0, SYS, SYS, 0, 2, 1)},
    {ZAF_PM_DARK_SHADOW, 0, zafPaletteEntry(0, 0, SYS, SYS, 2, 0, 1)},
    {ZAF_PM_LIGHT_SHADOW, 0, zafPaletteEntry(0, 0, SYS, SYS, 2, 0, 1)},
    {1, 0, zafPaletteEntry(0, 0, 0, 0, 0, 0, 1)},
    {ZAF_PM_FOCUS, 0, zafPaletteEntry(0, 0, SYS, 0, 2, 0, 1)},
    {ZAF_PM_ANY_TYPE, 0,
     zafPaletteEntry(PARENT, PARENT, COLOR_PARENT, COLOR_PARENT, COLOR_PARENT, COLOR_PARENT, PARENT)},
    {0, 0, ZafPaletteEntry{}},
};

ZafPaletteEntry zafPaletteEntry(int8_t line, int8_t fill, int8_t fg, int8_t bg, int8_t monoFg, int8_t monoBg,
                                int8_t font)
{
    ZafPaletteEntry e;
    e.lineStyle = line;
    e.fillPattern = fill;
    e.colorForeground = fg;
    e.colorBackground = bg;
    e.monoForeground = monoFg;
    e.monoBackground = monoBg;
    e.font = font;
    e.rgbForeground = e.rgbBackground = 0;
    return e;
}

ZafEvent zafOSEvent(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    OSMessage m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    return ZafEvent(ZAF_EVENT_OS, m);
}

char* zafReplaceString(char* old, const char* text)
{
    free(old);
    return text ? strdup(text) : nullptr;
}

// ---- construction ----

ZafWindowObject::ZafWindowObject(int left, int top, int width, int height)
    : zafRegion{left, top, left + width - 1, top + height - 1, 0}
{
}

// The copy has no parent, no window and no focus: parent, screenID, focus, updatesEnabled and
// lastRegion are not taken from the source and keep their defaults. Each string is duplicated
// because both destructors free their own.
ZafWindowObject::ZafWindowObject(const ZafWindowObject& source)
    : ZafElement(source), zafRegion(source.zafRegion), reserved1(source.reserved1), reserved2(source.reserved2),
      reserved3(source.reserved3), reservedString(source.reservedString ? strdup(source.reservedString) : nullptr),
      userFunction(source.userFunction), userDispatch(source.userDispatch), acceptDrop(source.acceptDrop),
      dragCopy(source.dragCopy), dragLink(source.dragLink), dragMove(source.dragMove),
      coordinateKind(source.coordinateKind), placement(source.placement), changed(source.changed),
      editMode(source.editMode), focusBlocked(source.focusBlocked), disabled(source.disabled),
      nativeDraw(source.nativeDraw), parentDrawsBorder(source.parentDrawsBorder),
      parentDrawsFocus(source.parentDrawsFocus), useParentPalette(source.useParentPalette),
      selected(source.selected), decoration(source.decoration), ownWindow(source.ownWindow),
      visible(source.visible), bordered(source.bordered), userValue(source.userValue),
      helpContext(source.helpContext ? strdup(source.helpContext) : nullptr),
      quickTip(source.quickTip ? strdup(source.quickTip) : nullptr),
      statusTip(source.statusTip ? strdup(source.statusTip) : nullptr)
{
    // A palette marked for destruction belongs to its object: the copy gets its own.
    if (source.paletteData)
        SetPalette(source.paletteData->Destroyable()
                       ? static_cast<ZafPaletteData*>(source.paletteData->Duplicate())
                       : source.paletteData);
}

ZafWindowObject::~ZafWindowObject()
{
    // A window of its own must not outlive the object its messages reach.
    if (screenID && ownWindow && windowLong(screenID, GWL_USERDATA) == reinterpret_cast<intptr_t>(this)) {
        // The link is cleared before the window is destroyed, because destroying a window sends it
        // messages and those must no longer find this half-destroyed object. The test above also
        // spares a handle borrowed from a parent, whose user data does not point to this object.
        setWindowLong(screenID, GWL_USERDATA, 0);
        destroyWindow(screenID);
    }
    free(reservedString);
    free(helpContext);
    free(quickTip);
    free(statusTip);
    if (paletteData) {
        // The notification is removed before Unused() is asked, so this object no longer counts as
        // a user, and a table still used elsewhere is left alone.
        paletteData->SubtractNotification(this, paletteNotify);
        if (paletteData->Unused())
            delete paletteData;
    }
    // The manager itself is left out: the derived parts of an object are already gone when this
    // base destructor runs, so its pointers must not be touched then.
    if (ZafObjectManager* wm = zafObjectManager(); wm && zafManagerObject() != this) {
        // The manager's pointers never outlive their object.
        if (wm->currentFocus == this) wm->currentFocus = nullptr;
        if (wm->previousFocus == this) wm->previousFocus = nullptr;
        if (wm->dragObject == this) wm->dragObject = nullptr;
        if (wm->mouseOver == this) wm->mouseOver = nullptr;
        if (wm->tipObject == this) wm->tipObject = nullptr;
    }
}

// ---- simple operations ----

ZafWindowObject* ZafWindowObject::FindObject(const char* path)
{
    // A path that starts with a tilde restarts the search at the window manager, which receives
    // the whole path, tilde included. Other paths are compared with this object's own string ID
    // only; a null path or a missing ID finds nothing.
    if (path && path[0] == '~')
        return zafManagerObject() ? zafManagerObject()->FindObject(path) : nullptr;
    return path && StringID() && strcmp(StringID(), path) == 0 ? this : nullptr;
}

ZafWindowObject* ZafWindowObject::FindObject(ZafNumberID numberID)
{
    return NumericID() == numberID ? this : nullptr;
}

ZafRegion ZafWindowObject::InteriorRegion(ZafWindowObject*, int)
{
    // Right and bottom are inclusive edges, so the result runs to width - 1 and height - 1: a
    // region from 10,20 to 109,69 gives 0,0 to 99,49. The result is labelled as pixels without
    // conversion, so zafRegion is expected to be in pixels by then.
    return ZafRegion{0, 0, zafRegion.right - zafRegion.left, zafRegion.bottom - zafRegion.top, ZAF_PIXEL};
}

ZafWindowObject* ZafWindowObject::Holder() const
{
    if (parent)
        return parent;
    ZafWindowObject* manager = zafManagerObject();
    return manager != this ? manager : nullptr;
}

ZafWindowObject* ZafWindowObject::RootWindow()
{
    return parent ? parent->RootWindow() : this;
}

const char* ZafWindowObject::SetStatusTip(const char* text)
{
    return statusTip = zafReplaceString(statusTip, text);
}

const char* ZafWindowObject::SetHelpContext(const char* text)
{
    return helpContext = zafReplaceString(helpContext, text);
}

const char* ZafWindowObject::SetQuickTip(const char* text)
{
    return quickTip = zafReplaceString(quickTip, text);
}

ZafRegion ZafWindowObject::SetRegion(const ZafRegion& region)
{
    return zafRegion = region;
}

bool ZafWindowObject::IsDisabled(bool inherit) const
{
    // The object's own flag settles the answer when it is set, when no inheritance is asked for,
    // or when there is no parent; otherwise a disabled ancestor disables this object too.
    if (disabled || !inherit || !parent)
        return disabled;
    return parent->IsDisabled(true);
}

bool ZafWindowObject::FocusBlockedInherited() const
{
    for (const ZafWindowObject* o = this; o; o = o->parent)
        if (o->focusBlocked)
            return true;
    return false;
}

bool ZafWindowObject::ShownWithUpdates() const
{
    for (const ZafWindowObject* o = this; o; o = o->parent)
        if (!o->visible || !o->updatesEnabled)
            return false;
    return true;
}

int ZafWindowObject::SetCoordinateKind(int kind)
{
    // Only the label of the region changes here; its numbers are not converted. On screen the call
    // changes nothing and answers the kind in force.
    if (!screenID) {
        coordinateKind = kind;
        zafRegion.coordinateKind = kind;
    }
    return coordinateKind;
}

bool ZafWindowObject::SetSelected(bool flag)
{
    // An unchanged flag returns at once, so neither the changed mark nor the parent's selection is
    // touched a second time.
    if (!StoreFlag(selected, flag))
        return selected;
    // A selection made before the object is on screen is initial state and does not mark it as
    // changed.
    if (screenID)
        SetChanged(true);
    // Only a window keeps a selection of its objects.
    if (parent && parent->IsA("ZafWindow"))
        parent->ChangeSelection(this, flag);
    return selected;
}

int ZafWindowObject::ChangeSelection(ZafWindowObject* object, bool flag)
{
    // The base object keeps no selection, so the request climbs until an override handles it; 0 is
    // the answer when none does.
    return parent ? parent->ChangeSelection(object, flag) : 0;
}

int ZafWindowObject::callUserFunction(const ZafEvent& event, int code)
{
    if (!userFunction)
        return 0;
    // The user function takes the event by non-const reference, so it works on a copy and its
    // edits do not reach the caller's event.
    ZafEvent copy = event;
    return userFunction(this, copy, code);
}

// ---- palettes ----

void ZafWindowObject::paletteNotify(ZafElement* observer, uint32_t flags)
{
    // Answers are of no use to the notifier; a change of the table redraws.
    if (flags & 2)
        static_cast<ZafWindowObject*>(observer)->ApplyPalette(ZAF_PM_ANY_TYPE, ZAF_PM_ANY_STATE);
}

ZafPaletteData* ZafWindowObject::SetPalette(ZafPaletteData* data)
{
    if (paletteData) {
        paletteData->SubtractNotification(this, paletteNotify);
        // Passing the table already in use must not delete it, even though its notification has
        // just been removed; it is attached again below.
        if (paletteData != data && paletteData->Unused())
            delete paletteData;
    }
    paletteData = data;
    // The notification is what keeps a table counted as used by this object and what lets
    // paletteNotify redraw on a change. Null data simply leaves the object without a palette of
    // its own.
    if (paletteData)
        paletteData->AddNotification(this, paletteNotify, 3);
    ApplyPalette(ZAF_PM_ANY_TYPE, ZAF_PM_ANY_STATE);
    return paletteData;
}

ZafPaletteEntry ZafWindowObject::OwnPaletteEntry(int type, int state)
{
    // Even a read creates and attaches the table, because the callers here change the entry and
    // store it back straight afterwards.
    if (!paletteData)
        SetPalette(new ZafPaletteData(false));
    return paletteData->GetPaletteEntry(type, state);
}

void ZafWindowObject::StoreOwnPaletteEntry(int type, int state, const ZafPaletteEntry& e)
{
    // No null test is made: OwnPaletteEntry must have run first, as it does in SetOwnColor and
    // SetFont.
    paletteData->SetPaletteEntry(type, state, e);
}

void ZafWindowObject::SetOwnColor(int type, int state, bool background, int color, int monoColor)
{
    // The entry is read, changed and stored as a whole, so that setting one colour keeps the other
    // colour, the font and the line and fill values. The colours are narrowed to int8_t, so they
    // must lie in -128 to 127.
    ZafPaletteEntry e = OwnPaletteEntry(type, state);
    (background ? e.colorBackground : e.colorForeground) = static_cast<int8_t>(color);
    (background ? e.monoBackground : e.monoForeground) = static_cast<int8_t>(monoColor);
    StoreOwnPaletteEntry(type, state, e);
}

int ZafWindowObject::SetBackgroundColor(int color, int monoColor)
{
    SetOwnColor(ZAF_PM_BACKGROUND, 0, true, color, monoColor);
    return color;
}

int ZafWindowObject::SetTextColor(int color, int monoColor)
{
    // The row is tied to the enabled state, unlike the background's state 0, so a disabled
    // object's text does not take this colour.
    SetOwnColor(ZAF_PM_TEXT, ZAF_PM_ENABLED, false, color, monoColor);
    return color;
}

int ZafWindowObject::SetFont(int font)
{
    // Both rows get the font: the enabled one, which SetTextColor also writes, and the one for any
    // state. With only one of them set, the font could differ between an enabled and a disabled
    // object.
    for (int state : {static_cast<int>(ZAF_PM_ENABLED), 0}) {
        ZafPaletteEntry e = OwnPaletteEntry(ZAF_PM_TEXT, state);
        e.font = static_cast<int8_t>(font);
        StoreOwnPaletteEntry(ZAF_PM_TEXT, state, e);
    }
    return font;
}

const ZafPaletteEntry* ZafWindowObject::LookupPalette(const ZafPaletteStruct* table, int type, int state)
{
    // One common type bit is enough, but every state bit of the row must be present in the state
    // asked for. A row of state 32 (enabled) fits 228, which is 128 + 64 + 32 + 4, but not 212,
    // which has 16 (disabled) instead of 32. The first fit wins, so table order decides between
    // overlapping rows.
    for (; table && table->type != 0; table++)
        if ((table->type & type) && (state & table->state) == table->state)
            return &table->palette;
    return nullptr;
}

int ZafWindowObject::PaletteState()
{
    // One bit is taken from each of four opposite pairs, with activity read from the root's focus
    // and not the object's. A focused, unselected, enabled object under a focused root gives 1 + 2
    // + 64 + 32 = 99.
    ZafWindowObject* root = RootWindow();
    int state = root && root->focus ? ZAF_PM_ACTIVE : ZAF_PM_INACTIVE;
    state |= focus ? ZAF_PM_CURRENT : ZAF_PM_NOT_CURRENT;
    state |= selected ? ZAF_PM_SELECTED : ZAF_PM_NOT_SELECTED;
    state |= IsDisabled(true) ? ZAF_PM_DISABLED : ZAF_PM_ENABLED;
    return state;
}

ZafPaletteEntry ZafWindowObject::MapPalette(int type, int state)
{
    ZafPaletteEntry result = InheritPaletteEntry();
    // Here -1 means that no RGB value has been found yet, which fillInherited needs in order to
    // take the first one offered by an object's own palette.
    result.rgbForeground = result.rgbBackground = -1;
    bool managerAsked = false;
    // Each round asks one object, nearest first: its own palette, then its default table unless it
    // uses its parent's palette, then the system colours. The walk ends when no field is left to
    // inherit or after the manager, so unresolved markers can remain in the result.
    for (ZafWindowObject* o = this; o;) {
        if (o->paletteData)
            if (const ZafPaletteEntry* own = o->LookupPalette(o->paletteData->Rows(), type, state))
                fillInherited(result, *own, true);
        if (!o->useParentPalette && anyField(result, inheritMarker))
            if (const ZafPaletteEntry* d = o->DefaultPalette(type, state))
                fillInherited(result, *d, false);
        // The screenID tested is that of the object being drawn, not of the ancestor asked; off
        // screen the system markers stay in the entry.
        if (screenID && anyField(result, systemMarker))
            o->MapSystemColors(result, type, state);
        // Fields left to the parent become inheritable again for the next round. This must follow
        // the default table, or the same object would fill what it has just passed on. For a type
        // that only the catch-all row fits, the line style goes from -1 to -3 and back to -1, the
        // foreground from -2 to -4 and back to -2, and the parent then fills both.
        for (int i = 0; i < 7; i++)
            if (field(result, i) == parentMarker(i))
                field(result, i) = inheritMarker(i);
        if (!anyField(result, inheritMarker))
            break;
        if (o->parent) {
            // An object without a parent is followed by the window manager, once; the flag and the
            // comparison keep the loop from asking it again.
            o = o->parent;
        } else if (!managerAsked && zafManagerObject() && o != zafManagerObject()) {
            managerAsked = true;
            o = zafManagerObject();
        } else {
            break;
        }
    }
    return result;
}

// ---- coordinates ----

void ZafWindowObject::ConvertRegion(ZafRegion& region, int kind)
{
    if (region.coordinateKind == kind)
        return;
    ZafDisplay* d = display ? display : zafDisplay;
    // The vertical spacing applies only to objects inside a parent, and not to those of placement
    // 2.
    bool inner = parent && placement != 2;
    int above = d ? d->PreSpace() : 0, below = d ? d->PostSpace() : 0;
    // Going to cells, the spacing is put back before the conversion; coming from cells, it is
    // taken off afterwards. With a pre-space of 2 and a post-space of 3 pixels, a cell region that
    // converts to top 40 and bottom 59 ends as 42 to 56, and the way back first restores 40 to 59.
    if (kind == ZAF_CELL && inner && d) {
        region.top -= d->ConvertYValue(above, ZAF_PIXEL, region.coordinateKind);
        region.bottom += d->ConvertYValue(below, ZAF_PIXEL, region.coordinateKind);
    }
    region.ConvertKind(kind, d);
    // This tests the object's own coordinate kind, which a conversion leaves alone, and not that
    // of the region.
    if (inner && coordinateKind == ZAF_CELL && d) {
        region.top += d->ConvertYValue(above, ZAF_PIXEL, kind);
        region.bottom -= d->ConvertYValue(below, ZAF_PIXEL, kind);
    }
}

// ---- events ----

int ZafWindowObject::MapEvent(const ZafEventMap* table, ZafEvent& event)
{
    // An event that already names this object is taken as translated and is not translated again.
    if (event.windowObject != this)
        TranslateOSEvent(event);
    // Only types 0 to 99 are raw input to look up; others already have their meaning and pass
    // through unchanged.
    if (event.type < 0 || event.type >= 100)
        return event.type;
    int category = event.ClassifyEvent();
    // Modifiers must match exactly. A left press with ZAF_MOUSE_DOUBLE gives L_DOUBLE_CLICK and
    // one with 0 gives L_BEGIN_SELECT, while a press with Shift fits no row and gives
    // ZAF_EVENT_NONE. The table must end with its ZAF_EVENT_NONE row, the only stop for this loop.
    for (; table->logicalCode != ZAF_EVENT_NONE; table++)
        if (table->rawCode == event.rawCode && table->category == category && table->modifiers == event.modifiers)
            return table->logicalCode;
    return ZAF_EVENT_NONE;
}

// Null means that the change went through; otherwise the answer is the object that refused it, and
// callers must stop there.
ZafWindowObject* ZafWindowObject::ChangeFocus(ZafWindowObject* object, bool flag)
{
    ZafObjectManager* wm = zafObjectManager();
    if (flag) {
        // Only the object the request is meant for records itself; holders reached on the way up
        // are called with another object and leave previousFocus alone.
        if (object == this && wm) {
            wm->previousFocus = wm->currentFocus;
            wm->currentFocus = this;
        }
        // The holders go first, so a refusal anywhere above returns before this object receives
        // any focus event.
        if (ZafWindowObject* holder = Holder())
            if (ZafWindowObject* refused = holder->ChangeFocus(this, true))
                return refused;
        if (!screenID)
            return nullptr;
        ZafEvent gain(ZAF_EVENT_GAIN_FOCUS);
        gain.object = wm ? wm->previousFocus : nullptr;
        // ZAF_EVENT_GAIN_FOCUS sets the focus flag, so it comes before ZAF_EVENT_CURRENT, which
        // reaches the user function with the flag already set.
        HandleEvent(gain);
        // Set again because each on-screen holder may have stored itself here during the climb;
        // the innermost object writes last and stays current.
        if (wm)
            wm->currentFocus = this;
        HandleEvent(ZafEvent(ZAF_EVENT_CURRENT));
        return nullptr;
    }
    ZafEvent nonCurrent(ZAF_EVENT_NON_CURRENT);
    nonCurrent.object = wm ? wm->currentFocus : nullptr;
    int answer = HandleEvent(nonCurrent);
    // The user function can veto the loss of focus: answers 0 and 12 let it go, any other takes
    // the focus back and names this object as the refuser. Without a user function the default
    // dispatch answers 0.
    if (answer != 0 && answer != 12) {
        SetFocus(true);
        if (wm)
            wm->currentFocus = this;
        return this;
    }
    HandleEvent(ZafEvent(ZAF_EVENT_LOSE_FOCUS));
    return nullptr;
}

void ZafWindowObject::Register()
{
    ConvertCoordinates(ZAF_PIXEL);
    // An empty region, its right and bottom below its left and top, stands for no earlier
    // position.
    lastRegion = ZafRegion{-1, -1, -2, -2, ZAF_PIXEL};
    ZafWindowObject* root = this;
    while (root->parent)
        root = root->parent;
    // A top-level object takes its number from the window manager, a nested one from its topmost
    // ancestor.
    if (ZafWindowObject* manager = zafManagerObject(); root == this && manager && manager != this)
        root = manager;
    if (root != this) {
        // The root's numeric ID serves as the counter of the next free number, and 0 means not yet
        // numbered. With the counter at 5, an unnumbered object gets 5 and the counter becomes 6;
        // a child that brings its own 9 then moves it to 10, so later numbers do not collide with
        // it.
        if (NumericID() == 0) {
            SetNumericID(root->NumericID());
            root->SetNumericID(static_cast<ZafNumberID>(root->NumericID() + 1));
        } else if (parent && NumericID() >= root->NumericID()) {
            root->SetNumericID(static_cast<ZafNumberID>(NumericID() + 1));
        }
    }
    // This follows the numbering because the name is built from the number, such as FIELD_5 for a
    // child. A string ID already set is kept.
    if (!StringID()) {
        char name[64];
        if (parent)
            snprintf(name, sizeof name, "FIELD_%d", NumericID());
        else
            snprintf(name, sizeof name, "%s%d", ClassName(), NumericID());
        SetStringID(name);
    }
}

int ZafWindowObject::HandleEvent(const ZafEvent& event)
{
    // Edit mode takes key and mouse input before the normal handling sees it; other events go on
    // as usual.
    if (editMode) {
        int cls = event.ClassifyEvent();
        if (cls == ZAF_EVENT_KEY || cls == ZAF_EVENT_MOUSE)
            return EditModeEvent(event);
    }
    switch (event.type) {
    case ZAF_EVENT_OS:
        return HandleOSMessage(event);
    case L_SELECT:
    case ZAF_EVENT_CURRENT:
    case ZAF_EVENT_NON_CURRENT:
        return (this->*userDispatch)(event, event.type);
    case ZAF_EVENT_MOUSE_ENTER:
    case ZAF_EVENT_MOUSE_LEAVE:
        // The help-tip device hears of the mouse only for objects that have a tip, and only while
        // the window manager has the focus.
        if ((quickTip || statusTip) && zafManagerObject() && zafManagerObject()->focus && eventManager)
            eventManager->RouteToDevices(event, ZAF_DEVICE_HELP_TIPS);
        return event.type;
    case ZAF_EVENT_GAIN_FOCUS:
        focus = true;
        return event.type;
    case ZAF_EVENT_LOSE_FOCUS:
        focus = false;
        return event.type;
    case ZAF_EVENT_PARENT_SIZED:
        // A placed object gives up its own region for the holder's interior; without a holder it
        // keeps the one it has.
        if (placement != 0) {
            if (ZafWindowObject* holder = Holder())
                zafRegion = holder->InteriorRegion(this);
        }
        return event.type;
    case ZAF_EVENT_SET_REGION:
        SetRegion(ZafRegion{event.region.left, event.region.top, event.region.right, event.region.bottom,
                            event.region.coordinateKind});
        if (screenID) {
            // The order matters: the new region is turned into pixels, a placed object then takes
            // its holder's interior instead, and only the final region is given to the window.
            ConvertCoordinates(ZAF_PIXEL);
            HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED));
            UpdatePosition();
        }
        return event.type;
    case ZAF_EVENT_ACTIVATE:
        if (eventManager) {
            // The event is const, so a copy is marked with this object and queued at the end;
            // activation happens when the queue reaches it, not during this call.
            ZafEvent copy = event;
            copy.object = this;
            eventManager->PutEvent(copy, ZAF_QUEUE_END);
        }
        return event.type;
    case ZAF_EVENT_HELP:
        // The program has no help system to show a help context.
        return event.type;
    case ZAF_EVENT_REGISTER:
        Register();
        return event.type;
    case ZAF_EVENT_REDISPLAY_REGION:
    case ZAF_EVENT_OS_DESTROY:
    case ZAF_EVENT_OS_CREATE:
    case ZAF_EVENT_OS_DESTROYED:
    case ZAF_EVENT_REDISPLAY:
    case ZAF_EVENT_REDISPLAY_DATA:
    case ZAF_EVENT_CREATE:
        return WindowSystemEvent(event);
    default:
        // The codes are negative, so ZAF_EVENT_DROP_DEFAULT (-412) is the lower bound and
        // ZAF_EVENT_DROP_MOVE_QUERY (-403) the upper. The drag begin and end events, -409 and
        // -410, fall inside the range as well.
        if (event.type >= ZAF_EVENT_DROP_DEFAULT && event.type <= ZAF_EVENT_DROP_MOVE_QUERY)
            return DragDropEvent(event);
        return ZAF_EVENT_UNKNOWN;
    }
}
