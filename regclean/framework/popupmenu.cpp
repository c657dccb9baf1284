// popupmenu.cpp - the pop-up menu: its native menu, the tracking of a
// free-standing menu and the focus of its items as the user moves over them.
#include "regclean/framework/popupmenu.h"

#include "regclean/framework/windowmanager.h"

// Runs a menu through a native menu handle and keeps the focus of its items in step with the
// native highlight. Creation registers the menu, makes the handle, passes both events on to the
// items and, for a menu without a parent, enters Track(), which blocks until the menu is
// dismissed. Selection messages that arrive for the menu go to MenuSelection(), which moves the
// focus from item to item. Track() ends by queueing the event that closes temporary windows.
ZAF_CLASS(ZafPopUpMenu, 1002, ZafWindow)

namespace {

// 0 black, 15 white, 255 transparent (T).
const uint8_t T = 255;
// One shape serves both colours: C is the drawn colour and T leaves the background. The 10 rows of
// 9 pixels must match the size given to image() below.
#define CHECK_ROWS(C) \
    {T, T, T, T, T, T, T, T, T, \
     T, T, T, T, T, T, T, C, T, \
     T, T, T, T, T, T, C, C, T, \
     C, T, T, T, T, C, C, C, T, \
     C, C, T, T, C, C, C, T, T, \
     C, C, C, C, C, C, T, T, T, \
     T, C, C, C, C, T, T, T, T, \
     T, T, C, C, T, T, T, T, T, \
     T, T, T, T, T, T, T, T, T, \
     T, T, T, T, T, T, T, T, T}
#define ARROW_ROWS(C) \
    {C, T, T, T, T, \
     C, C, T, T, T, \
     C, C, C, T, T, \
     C, C, C, C, T, \
     C, C, C, C, C, \
     C, C, C, C, T, \
     C, C, C, T, T, \
     C, C, T, T, T, \
     C, T, T, T, T}
uint8_t checkBlack[] = CHECK_ROWS(0);
uint8_t checkWhite[] = CHECK_ROWS(15);
uint8_t arrowBlack[] = ARROW_ROWS(0);
uint8_t arrowWhite[] = ARROW_ROWS(15);
#undef CHECK_ROWS
#undef ARROW_ROWS

// The size is not checked against the array, so width times height must equal its length: 9 by 10
// needs 90 bytes, 5 by 9 needs 45.
ZafBitmapStruct image(int width, int height, uint8_t* pixels)
{
    ZafBitmapStruct record;
    record.width = width;
    record.height = height;
    record.array = pixels;
    record.staticArray = true;
    return record;
}

bool isMenuItem(const ZafElement* e)
{
    return e && static_cast<const ZafWindowObject*>(e)->ClassID() == ZafPopUpMenu::MENU_ITEM_CLASS;
}

}   // namespace

ZafBitmapData ZafPopUpMenu::checkMark(image(9, 10, checkBlack));
ZafBitmapData ZafPopUpMenu::checkMarkWhite(image(9, 10, checkWhite));
ZafBitmapData ZafPopUpMenu::subMenuArrow(image(5, 9, arrowBlack));
ZafBitmapData ZafPopUpMenu::subMenuArrowWhite(image(5, 9, arrowWhite));

// A size of 0 by 0 is enough, since the system sizes a native menu itself and Track() reads only
// left and top.
ZafPopUpMenu::ZafPopUpMenu(int left, int top) : ZafWindow(left, top, 0, 0)
{
    bordered = true;
    SetDestroyOnClose(false);
    SetCloseLocked(false);
    SetMovable(false);
    SetPlainHotKeys(true);
    SetSizeable(false);
    SetTemporary(true);
}

// A menu without children gets a null handle, which makes Track() skip the pop-up loop and
// ZAF_EVENT_OS_DESTROY do nothing.
void ZafPopUpMenu::CreateOSWindow()
{
    screenID = Count() > 0 ? reinterpret_cast<WindowHandle>(createPopupMenu()) : nullptr;
}

int ZafPopUpMenu::HandleEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_EVENT_OS:
        return HandleOSMessage(event);
    case ZAF_EVENT_QUERY_CLOSE:
        return 0;
    case ZAF_EVENT_ADD_OBJECT:
    case ZAF_EVENT_SUBTRACT_OBJECT:
        return parent ? parent->HandleEvent(event) : ZafWindow::HandleEvent(event);
    case ZAF_EVENT_GAIN_FOCUS: {
        int answer = ZafWindowObject::HandleEvent(event);
        HandleEvent(ZafEvent(ZAF_EVENT_CURRENT));
        return answer;
    }
    case ZAF_EVENT_OS_DESTROY:
        if (screenID) {
            // A handle the menu does not own, such as a frame window's system menu, is left alone,
            // but the menu and its items are still told that it is gone.
            if (ownWindow)
                destroyMenu(Menu());
            HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROYED));
        }
        return event.type;
    case ZAF_EVENT_OS_CREATE:
    case ZAF_EVENT_OS_DESTROYED:
    case ZAF_EVENT_REGISTER:
        // The menu handles the event before its children do, on destruction as well as on
        // creation.
        ZafWindowObject::HandleEvent(event);
        DistributeEvent(event, 0);
        return event.type;
    case ZAF_EVENT_LOSE_FOCUS: {
        ZafWindowObject* current = Current();
        // The item must lose the focus before the current child is cleared, because Current() is
        // the only way to it here.
        if (current && current->Focus())
            current->HandleEvent(event);
        children.SetCurrent(nullptr);
        HandleEvent(ZafEvent(ZAF_EVENT_NON_CURRENT));
        return ZafWindowObject::HandleEvent(event);
    }
    case ZAF_EVENT_CREATE:
        HandleEvent(ZafEvent(ZAF_EVENT_REGISTER));
        HandleEvent(ZafEvent(ZAF_EVENT_OS_CREATE));
        // Only a free-standing menu pops up at once; this event then returns only after the menu
        // has been dismissed.
        if (!parent)
            Track();
        return event.type;
    }
    return ZafWindowObject::HandleEvent(event);
}

void ZafPopUpMenu::Track()
{
    bool managed = false;
    for (ZafWindowObject* w = windowManager ? windowManager->First() : nullptr; w && !managed;
         w = static_cast<ZafWindowObject*>(w->Next()))
        managed = w == this;
    // Next() means the window behind only while the menu is in the window manager's list. Without
    // such a window there is no owner, and nothing is shown.
    ZafWindowObject* under = managed ? static_cast<ZafWindowObject*>(Next()) : nullptr;
    WindowHandle owner = under ? under->OSHandle(ZAF_OS_FRAME) : nullptr;
    if (screenID && owner) {
        ZafRegion r = zafRegion;
        trackPopupMenu(Menu(), TPM_RIGHTBUTTON, r.left, r.top, owner);
        // The pick reaches its item before the menu goes.
        OSMessage m;
        // The native call posts the pick as WM_COMMAND to the owner, so it is still queued here.
        // The message range leaves input and paint messages for the main loop.
        while (peekMessage(&m, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            dispatchMessage(&m);
    }
    // Queued even when no menu was shown, so that an unshown menu is closed as well.
    if (eventManager)
        eventManager->PutEvent(ZafEvent(ZAF_EVENT_CLOSE_TEMPORARY));
}

int ZafPopUpMenu::MenuSelection(const ZafEvent& event)
{
    const OSMessage& m = event.osEvent;
    // The low word names the item and the high word holds the flags. With MF_POPUP (0x10) the low
    // word is a position: 0x00100002 means the child at index 2, while 0x00800005 means the item
    // with ID 5.
    unsigned item = static_cast<unsigned>(m.wParam & 0xFFFF), flags = static_cast<unsigned>((m.wParam >> 16) & 0xFFFF);
    if (reinterpret_cast<WindowHandle>(m.lParam) != screenID) {
        // Another menu: a sub-menu of the current item, which this program's items never have.
        return event.type;
    }
    ZafWindowObject* found = nullptr;
    int position = 0;
    // The position advances past children that are not menu items too, so it stays the index in
    // the whole child list.
    for (ZafElement* e = children.First(); e; e = e->Next(), position++) {
        if (!isMenuItem(e))
            continue;
        auto* object = static_cast<ZafWindowObject*>(e);
        bool hit = (flags & MF_POPUP) ? static_cast<unsigned>(position) == item
                                      : static_cast<unsigned>(object->NumericID() & 0xFFFF) == item;
        if (hit) {
            found = object;
            break;
        }
    }
    // The menu itself takes the focus before one of its items does.
    if (!focus)
        HandleEvent(ZafEvent(ZAF_EVENT_GAIN_FOCUS));
    // When no item matches, the current one keeps the focus. Otherwise the old item loses it
    // before SetCurrent() replaces it as Current().
    if (found && !found->Focus()) {
        ZafWindowObject* current = Current();
        if (current && current->Focus())
            current->HandleEvent(ZafEvent(ZAF_EVENT_LOSE_FOCUS));
        children.SetCurrent(found);
        found->HandleEvent(ZafEvent(ZAF_EVENT_GAIN_FOCUS));
    }
    return event.type;
}

int ZafPopUpMenu::HandleOSMessage(const ZafEvent& event)
{
    switch (event.osEvent.message) {
    case WM_COMMAND:
        return ZafWindow::HandleOSMessage(event);
    case WM_MENUSELECT:
        return MenuSelection(event);
    }
    // Other messages bypass ZafWindow's handler and go straight to the base of all window objects.
    return ZafWindowObject::HandleOSMessage(event);
}
