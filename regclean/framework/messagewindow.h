// messagewindow.h - the message window: a modal dialog with a title, an
// optional system icon, a formatted message and a row of standard buttons,
// sized from its contents and centred on the screen; its modal loop ends
// with the value of the button pressed.
#pragma once

#include <cstdarg>

#include "regclean/framework/dialog.h"

class ZafButton;
class ZafIcon;
class ZafLanguageData;
class ZafText;
class ZafTitle;

// The standard buttons, each the number of its text in the window's
// message table; a button sends -2999 + its bit position (Help sends
// ZAF_EVENT_HELP).
enum : uint16_t {
    ZAF_MSG_OK = 1, ZAF_MSG_YES = 2, ZAF_MSG_NO = 4, ZAF_MSG_ABORT = 8, ZAF_MSG_RETRY = 16, ZAF_MSG_IGNORE = 32,
    ZAF_MSG_CANCEL = 64, ZAF_MSG_HELP = 128,
};

// State: off screen the settings (buttons, default button, icon kind,
// message) may change; the contents (border, system button and title,
// icon, text field, buttons from firstButton to the end of the children)
// are made at every registration from them. text and title belong to the
// window once added; until then the window deletes them itself.
class ZafMessageWindow : public ZafDialogWindow {
public:
    // The longest formatted message, its terminator included.
    static const int MESSAGE_SIZE = 1024;

    ZafMessageWindow(const char* title, int iconKind, uint16_t buttons, uint16_t defaultButton, const char* format,
                     ...) __attribute__((format(printf, 6, 7)));
    ZafMessageWindow(const ZafMessageWindow& source);
    ~ZafMessageWindow() override;

    ZAF_CLASS_IDENTITY;
    int HandleEvent(const ZafEvent& event) override;
    ZafWindowObject* Duplicate() override { return new ZafMessageWindow(*this); }
    const char* SetStatusTip(const char*) override { return nullptr; }
    bool SetUpdatesEnabled(bool) override { return updatesEnabled = true; }
    ZAF_FIXED_FRAME_STATE;
    bool SetMovable(bool) override { return movable = true; }

    // Off screen only: the flags are added to the set; answers the set.
    virtual uint16_t SetButtons(uint16_t flags);
    virtual uint16_t SetDefaultButtonFlag(uint16_t flag);
    virtual int SetIconKind(int numberID);
    // Off screen only: the text field takes the formatted message.
    virtual void SetFormattedMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));

    uint16_t Buttons() const { return buttons; }
    uint16_t DefaultButtonFlag() const { return defaultButtonFlag; }
    int IconKind() const { return iconKind; }
    ZafText* TextField() const { return text; }
    ZafIcon* IconObject() const { return icon; }
    ZafButton* FirstButton() const { return firstButton; }

    // The event a button of the flag sends.
    static int32_t buttonValue(uint16_t flag);

private:
    // Escape in the box: selects the button that answers it (see escapeFlag).
    int escape();
    uint16_t buttons = 0;
    uint16_t defaultButtonFlag = 0;
    int16_t iconKind = 0;
    ZafIcon* icon = nullptr;
    ZafText* text = nullptr;
    ZafTitle* title = nullptr;
    ZafButton* firstButton = nullptr;
    ZafLanguageData* messageTable = nullptr;

    void setMessage(const char* format, va_list args);
    void buildMessageWindow();
    void layoutMessageWindow();
};
