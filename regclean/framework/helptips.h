// helptips.h - the help-tips device: a quick tip, a small top-most window
// with the quick-tip text of the object under the mouse, opened after the
// mouse has rested on it; and a status tip, the object's status-tip text
// shown as the text of the window manager's tip object while the mouse is
// over it.
#pragma once

#include "regclean/framework/device.h"
#include "regclean/framework/position.h"

class ZafWindowObject;

// State: timer is the running tip timer's identifier (0: none); tipWindow
// is open exactly while shown is set. savedText holds the tip object's own
// text from the time it became the tip object, or from the first status tip
// after the last restore; statusShown is set while a status tip stands in
// the tip object's text.
class ZafHelpTips : public ZafDevice {
public:
    // The rest of the mouse on an object before its tip opens, and after
    // leaving one before the next one waits again.
    static const unsigned TIP_DELAY = 500;

    ZafHelpTips(int32_t state, int32_t type);
    ~ZafHelpTips() override;

    ZAF_CLASS_IDENTITY;
    int HandleEvent(const ZafEvent& event) override;
    void Poll() override;

    virtual void SetTipObject(ZafWindowObject* object);
    virtual int32_t SetType(int32_t value) { return type = value; }
    virtual void ShowStatusTip();
    virtual void ShowQuickTip();
    virtual void HideTips();

    int32_t Type() const { return type; }
    bool Shown() const { return shown; }
    bool Armed() const { return armed; }
    WindowHandle TipWindow() const { return tipWindow; }
    ZafRegion TipRegion() const { return tipRegion; }
    const char* SavedText() const { return savedText; }

    // Set while the mouse is inside an object with tips.
    static bool tipMode;

private:
    uintptr_t timer = 0;
    bool shown = false;
    bool armed = false;
    int32_t type;
    int32_t mouseX = 0, mouseY = 0;
    ZafRegion tipRegion{0, 0, 0, 0, 2};
    char* savedText = nullptr;
    WindowHandle tipWindow = nullptr;
    ZafPaletteEntry tipPalette;
    bool statusShown = false;

    // Stops a running timer; with start, a mouse-move event keeps the
    // mouse's screen position and starts the timer while an object is
    // under the mouse.
    void restartTipTimer(bool start, unsigned delay, const ZafEvent& event);
    void stopTimer();
    void choosePalette();
    // Gives the tip object its saved text back and frees the copy.
    void restoreTipText();
    static LResult tipWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
};
