// dialog.h - the dialog window, a window shown modally on the standard
// dialog class whose local event loop ends with a result code
// (dialog.cpp), and the window procedures of the MDI frame and MDI child
// window classes (dialog_os.cpp).
#pragma once

#include "regclean/framework/window.h"

// Events of the dialog range -2999 to -2000 go to the dialog that runs;
// the first seven end its loop and are its result (the message window's
// buttons send them).
enum : int32_t {
    ZAF_DIALOG_OK = -2999, ZAF_DIALOG_YES = -2998, ZAF_DIALOG_NO = -2997, ZAF_DIALOG_ABORT = -2996,
    ZAF_DIALOG_RETRY = -2995, ZAF_DIALOG_IGNORE = -2994, ZAF_DIALOG_CANCEL = -2993,
    ZAF_DIALOG_FIRST = -2999, ZAF_DIALOG_LAST = -2000,
};

// State: a dialog is never destroyed on close by the window manager; it
// is on screen only between the Add and the Subtract around RunModal, and
// its caller owns and deletes it.
class ZafDialogWindow : public ZafWindow {
public:
    ZafDialogWindow(int left, int top, int width, int height);
    ZafDialogWindow(const ZafDialogWindow& source) = default;

    ZAF_CLASS_IDENTITY;
    int HandleEvent(const ZafEvent& event) override;
    ZafWindowObject* Duplicate() override { return new ZafDialogWindow(*this); }
    ZAF_STANDALONE_FLAGS;
    bool SetBordered(bool) override { return bordered = false; }
    void CreateOSWindow() override;
    bool SetPlainHotKeys(bool) override { return plainHotKeys = false; }
    int SetSelectionType(int) override { return selectionType = 0; }
    bool SetSizeable(bool) override { return sizeable = false; }
    bool SetTemporary(bool) override { return temporary = false; }

    // Shows the dialog in front of every window and handles events until
    // one of the dialog range answers other than -3 or the dialog leaves
    // the screen; answers that result (-3 when the dialog left or the
    // application exits), -1 when the dialog would be destroyed on close.
    virtual int RunModal(unsigned flags = 0);
};

// The class procedures of "ZafMDIFrame" and "ZafMDIChild".
LResult mdiFrameWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
LResult mdiChildWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
