// popupmenu.h - the pop-up menu: a window whose children are menu items,
// shown as a native pop-up menu. Inside a system button its handle is the
// frame window's system menu; free-standing it is tracked at its region's
// top left over the window behind it until an item is picked or the menu
// is dismissed, and then closes itself.
#pragma once

#include "regclean/framework/window.h"

// State: screenID holds a MenuHandle (never a window) while the menu has a
// native menu; the current child is the item that has the menu's focus.
class ZafPopUpMenu : public ZafWindow {
public:
    // The class ID of the menu items a menu holds.
    static const ZafClassID MENU_ITEM_CLASS = 19;
    // The images of items: a check mark (9 x 10) and a sub-menu arrow
    // (5 x 9), in black and in white; one colour index per pixel (0 black,
    // 15 white, 255 transparent).
    static ZafBitmapData checkMark, checkMarkWhite, subMenuArrow, subMenuArrowWhite;

    ZafPopUpMenu(int left, int top);
    ZafPopUpMenu(const ZafPopUpMenu& source) = default;
    ~ZafPopUpMenu() override = default;

    ZAF_CLASS_IDENTITY;
    int HandleEvent(const ZafEvent& event) override;
    ZafWindowObject* Duplicate() override { return new ZafPopUpMenu(*this); }
    ZAF_STANDALONE_FLAGS;
    bool SetBordered(bool) override { return bordered = true; }
    int DrawBorder(ZafRegion&, int code) override { return code; }
    WindowHandle OSHandle(int kind = ZAF_OS_WINDOW) override { return screenID; }
    void UpdatePosition() override {}
    int HandleOSMessage(const ZafEvent& event) override;
    void CreateOSWindow() override;
    ZAF_NO_FRAME_FLAGS;
    bool SetPlainHotKeys(bool) override { return plainHotKeys = true; }
    bool SetTemporary(bool) override { return temporary = true; }

    MenuHandle Menu() const { return reinterpret_cast<MenuHandle>(screenID); }

private:
    // Holds a menu whose handle is its frame window's system menu.
    friend class ZafSystemButton;
    // The pop-up loop of a free-standing menu over the window behind it.
    void Track();
    int MenuSelection(const ZafEvent& event);
};
