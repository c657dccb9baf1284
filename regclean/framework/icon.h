// icon.h - the icon: an icon image with an optional caption below it, as an
// ordinary child (an owner-drawn transparent window) or as a window's
// minimized icon (a decoration whose image becomes the frame window's icon).
#pragma once

#include "regclean/framework/button.h"

// Icon types.
enum : int32_t { ZAF_ICON_ORDINARY = 0, ZAF_ICON_MINIMIZED = 1 };

// State: iconData is null or an icon data object the icon follows, deleted
// with it (or when replaced) when destroyable and followed by nobody else.
// A minimized icon has no window of its own; its handle is the frame's.
class ZafIcon : public ZafButton {
public:
    static constexpr ZafNumberID minimizedID = -13;
    static const ZafPaletteStruct paletteMap[];
    // The five standard icons (number IDs 0 to 4: application, asterisk,
    // exclamation, hand, question), 32 x 32, ended by null.
    static ZafIconData* systemIcons[6];

    ZafIcon(int left, int top, ZafStringData* text, ZafIconData* icon = nullptr, int iconType = ZAF_ICON_ORDINARY);
    ZafIcon(const ZafIcon& source);
    ~ZafIcon() override;

    ZAF_CLASS_IDENTITY;
    int HandleEvent(const ZafEvent& event) override;
    ZafWindowObject* Duplicate() override { return new ZafIcon(*this); }
    bool SetDisabled(bool flag) override;
    int SetPlacement(int) override { return placement = 0; }
    bool SetSelected(bool flag) override { return ZafWindowObject::SetSelected(flag); }
    bool SetDecoration(bool flag) override;
    int DragDropEvent(const ZafEvent& event) override;
    int Draw(const ZafEvent& event, int code) override;
    int ApplyPalette(int type, int state) override;
    const ZafPaletteEntry* DefaultPalette(int type, int state) override;
    int HandleOSMessage(const ZafEvent& event) override;
    void CreateOSWindow() override;
    int RefreshListEntry() override;
    void ClearBitmap() override { SetIconData(nullptr); }
    bool SetMayBeDefault(bool) override { return allowDefault = false; }
    bool SetToggling(bool) override { return allowToggling = false; }
    bool SetRepeatWhileHeld(bool) override { return autoRepeat = false; }
    int SetBitmapData(ZafBitmapData*) override;
    int SetButtonType(int) override { return buttonType = ZAF_PLAIN_BUTTON; }
    int SetDepth(int) override { return depth = 0; }
    char SetHotKey(char, int) override;
    void BitmapChanged() override;

    virtual ZafIconData* SetIconData(ZafIconData* icon);
    // Attaches the system icon of the number ID (compared as 16 bits); an
    // unknown one changes nothing. Answers the icon data.
    virtual ZafIconData* SetSystemImage(ZafNumberID numberID);
    // Only while the icon has no window; type 1 makes it the minimized icon.
    virtual int SetIconType(int type);

    ZafIconData* IconData() const { return iconData; }
    int IconType() const { return iconType; }

private:
    int32_t iconType = ZAF_ICON_ORDINARY;
    ZafIconData* iconData = nullptr;

    static void iconNotify(ZafElement* observer, uint32_t flags);
    static void buildSystemIcons();
    static void releaseSystemIcons(bool flag);
    // Places image and caption in region (their sizes, the layout of the size).
    void LayOut(ZafRegion& region, ZafRegion& image, ZafRegion& text);
    void MakeMinimized();
    // The frame window's big and small icons become the icon data's native icon.
    void GiveFrameIcon();
};
