// decoration.h - the window decorations: border, maximize and minimize
// buttons, system button and title. The window system draws the frame, so
// they draw nothing and have no window of their own: they carry their
// state into the frame window (its styles, its caption and its system
// menu). Each refuses the properties it does not have with a fixed answer.
#pragma once

#include "regclean/framework/button.h"
#include "regclean/framework/popupmenu.h"

class ZafLanguageData;

// The answers every decoration gives: those of an inert object, no palette
// of its own and never disabled.
template <typename Base>
class ZafDecorationAnswers : public ZafInertAnswers<Base> {
public:
    using ZafInertAnswers<Base>::ZafInertAnswers;
    int ApplyPalette(int, int) override { return 0; }
    bool SetDisabled(bool) override { return this->disabled = false; }
};

// State: borderWidth is one program-wide width in pixels, read and written
// only by the border's own operations.
class ZafBorder : public ZafDecorationAnswers<ZafWindowObject> {
public:
    static constexpr ZafNumberID numberID = -1;
    static const ZafPaletteStruct paletteMap[];
    static int borderWidth;

    ZafBorder();
    ZAF_CLASS_IDENTITY;
    ZafWindowObject* Duplicate() override { return new ZafBorder(*this); }
    int HandleEvent(const ZafEvent& event) override { return zafDecorationEvent(this, event); }
    void MapSystemColors(ZafPaletteEntry&, int, int) override {}
    const ZafPaletteEntry* DefaultPalette(int type, int state) override { return LookupPalette(paletteMap, type, state); }
    bool SetFocus(bool) override { return focus = false; }
    bool SetFocusBlocked(bool) override { return focusBlocked = true; }
    int SetPlacement(int) override { return placement = 1; }
    int SetFont(int) override { return 255; }
    int SetTextColor(int, int) override { return 254; }

    // borderWidth takes the width (at least 1) unless ApplyWidth refuses
    // it; answers what ApplyWidth answered.
    virtual int SetWidth(int width);
    // borderWidth from the system's frame of the parent window's kind; 1
    // when the parent is no window, else 0.
    virtual int UpdateWidth();
    // The system draws the frame: its width cannot be set (1).
    virtual int ApplyWidth() { return 1; }
};

// The frame-drawn buttons: the decoration's own state, no window, and the
// fixed answers they share. They are flat of depth 1 and select on release
// (the title answers otherwise).
class ZafFrameButton : public ZafDecorationAnswers<ZafButton> {
public:
    ZafFrameButton(ZafStringData* text, int buttonType, ZafNumberID numberID, const char* stringID);
    int SetPlacement(int) override { return placement = 2; }
    int SetButtonType(int) override { return buttonType = ZAF_FLAT_BUTTON; }
    int SetDepth(int) override { return depth = 1; }
    bool SetSelectOnDoublePress(bool) override { return selectOnDoubleClick = false; }
    bool SetSelectOnPress(bool) override { return selectOnDownClick = false; }
    bool SetMayBeDefault(bool) override { return allowDefault = false; }
    bool SetToggling(bool) override { return allowToggling = false; }
    bool SetRepeatWhileHeld(bool) override { return autoRepeat = false; }
    bool SetAutoSize(bool) override { return autoSize = true; }
    char SetHotKey(char, int) override;
    int SetHorizontalAlign(int) override { return horizontalAlign = 2; }
    int SetVerticalAlign(int) override { return verticalAlign = 2; }
    const char* SetMessageText(const char*) override;
};

// Maximize and minimize: flat buttons of depth 1 that send their value.
// Each stores only -504, ZAF_EVENT_RESTORE, its own event and its own
// request (-502 maximize, -503 minimize).
class ZafMaxMinButton : public ZafFrameButton {
public:
    ZafMaxMinButton(ZafNumberID numberID, const char* stringID, int32_t ownEvent, int32_t ownRequest);
    ZafMaxMinButton(const ZafMaxMinButton& source);
    int32_t SetValue(int32_t newValue) override;
    int HandleEvent(const ZafEvent& event) override { return zafDecorationEvent(this, event); }
    bool SetFocus(bool) override { return focus = false; }
    bool SetFocusBlocked(bool) override { return focusBlocked = true; }
    bool SetSendValueOnSelect(bool) override;
    const ZafPaletteEntry* DefaultPalette(int type, int state) override;

private:
    int32_t ownEvent, ownRequest;
};

class ZafMaximizeButton : public ZafMaxMinButton {
public:
    static constexpr ZafNumberID numberID = -2;
    // Raised and pressed faces of maximize, then of restore: 16 x 14 pixels.
    static ZafBitmapData* maxMinImages[4];
    ZafMaximizeButton();
    ZAF_CLASS_IDENTITY;
    ZafWindowObject* Duplicate() override { return new ZafMaximizeButton(*this); }
};

class ZafMinimizeButton : public ZafMaxMinButton {
public:
    static constexpr ZafNumberID numberID = -3;
    // Raised and pressed faces of minimize, then of restore: 16 x 14 pixels.
    static ZafBitmapData* maxMinImages[4];
    ZafMinimizeButton();
    ZAF_CLASS_IDENTITY;
    ZafWindowObject* Duplicate() override { return new ZafMinimizeButton(*this); }
};

// A system button of kind 0 leaves the frame window's system menu as the
// system has it; any other kind empties it while the button is on screen and
// lets the items of the button's menu fill it.
// State: menu is always the button's child (its parent the button); while
// the button is on screen with a kind other than 0, the menu's handle is the
// frame window's system menu, which the menu never owns.
class ZafSystemButton : public ZafFrameButton {
public:
    static constexpr ZafNumberID numberID = -4;
    static constexpr ZafNumberID menuNumberID = -12;
    // The system-menu bar: 7 x 3 black pixels.
    static ZafBitmapData* systemImage;
    explicit ZafSystemButton(int kind);
    ZafSystemButton(const ZafSystemButton& source);
    ~ZafSystemButton() override;
    ZAF_CLASS_IDENTITY;
    ZafWindowObject* Duplicate() override { return new ZafSystemButton(*this); }
    int HandleEvent(const ZafEvent& event) override;
    // The button itself, else an object of its menu.
    ZafWindowObject* FindObject(const char* path) override;
    ZafWindowObject* FindObject(ZafNumberID numberID) override;
    bool SetFocusBlocked(bool) override { return focusBlocked = false; }
    bool SetSendValueOnSelect(bool) override;
    int32_t SetValue(int32_t) override { return value = 0; }
    const ZafPaletteEntry* DefaultPalette(int type, int state) override;

    // Stored only while the button is off screen; answers the kind.
    virtual int SetSystemMenuKind(int kind);
    // Items of the menu: added before position (appended for null), or
    // taken out again (the caller then owns the item).
    virtual ZafWindowObject* Add(ZafWindowObject* object, ZafWindowObject* position = nullptr);
    virtual ZafWindowObject* Subtract(ZafWindowObject* object);
    // Deletes every item of the menu.
    virtual void Destroy();
    // Takes every item out of the menu without deleting it.
    virtual void SubtractAll();

    int Kind() const { return kind; }
    ZafLanguageData* Messages() const { return messages; }
    ZafPopUpMenu* Menu() { return &menu; }

private:
    ZafPopUpMenu menu;
    int32_t kind = -1;
    ZafLanguageData* messages = nullptr;

    // The menu's part of the constructors: the button is its parent.
    void AdoptMenu();
};

class ZafTitle : public ZafFrameButton {
public:
    static constexpr ZafNumberID numberID = -5;
    static const ZafPaletteStruct paletteMap[];
    explicit ZafTitle(ZafStringData* text);
    ZAF_CLASS_IDENTITY;
    ZafWindowObject* Duplicate() override { return new ZafTitle(*this); }
    int HandleEvent(const ZafEvent& event) override;
    bool SetFocus(bool) override { return focus = false; }
    bool SetFocusBlocked(bool) override { return focusBlocked = true; }
    int SetBitmapData(ZafBitmapData*) override;
    int SetButtonType(int) override { return buttonType = ZAF_PLAIN_BUTTON; }
    bool SetDepressed(bool) override { return depressed = false; }
    int SetDepth(int) override { return depth = 0; }
    bool SetSelectOnDoublePress(bool) override { return selectOnDoubleClick = true; }
    bool SetSelectOnPress(bool) override { return selectOnDownClick = true; }
    bool SetSendValueOnSelect(bool) override;
    // Stores only -504, -502, ZAF_EVENT_RESTORE and ZAF_EVENT_MAXIMIZE.
    int32_t SetValue(int32_t newValue) override;
    const ZafPaletteEntry* DefaultPalette(int type, int state) override { return LookupPalette(paletteMap, type, state); }
    // Sets the frame window's caption from the string data.
    int RefreshListEntry() override;
};
