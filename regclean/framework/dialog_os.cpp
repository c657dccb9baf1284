// dialog_os.cpp - the dialog window on the window system (a frame of the
// standard dialog class around the client window) and the procedures of
// the MDI frame and MDI child windows.
#include "regclean/framework/application.h"
#include "regclean/framework/dialog.h"

namespace {

// Decorations' number IDs.
enum : ZafNumberID { BORDER_ID = -1, SYSTEM_ID = -4, TITLE_ID = -5, HSCROLL_ID = -6, VSCROLL_ID = -7 };

LResult dialogFrameProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    // Messages the framework does not handle go to the plain window default, not to the dialog
    // class's own procedure, which CreateOSWindow replaces with this one.
    return ZafWindow::frameWindowProc(defWindowProc, window, message, wParam, lParam);
}

// The MDI client of a frame: the window of the object the frame belongs to.
WindowHandle mdiClientOf(WindowHandle frame)
{
    // The frame's user data holds the owning object; without one there is no client to name.
    auto* object = reinterpret_cast<ZafWindowObject*>(windowLong(frame, GWL_USERDATA));
    return object ? object->OSHandle() : nullptr;
}

LResult frameDefault(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    // The system's frame default needs the client window as an extra argument. This wrapper
    // supplies it, giving the four-argument form frameWindowProc expects.
    return defFrameProc(window, mdiClientOf(window), message, wParam, lParam);
}

}   // namespace

void ZafDialogWindow::CreateOSWindow()
{
    uint32_t clientStyle = WS_CHILD | WS_VISIBLE, frameStyle = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    for (ZafWindowObject* d = FirstDecoration(); d; d = static_cast<ZafWindowObject*>(d->Next())) {
        // A decoration with a window of its own draws itself; only the others become style bits.
        // Scroll bars belong to the client window, the remaining ones to the frame around it.
        if (d->OwnWindow())
            continue;
        switch (d->NumericID()) {
        case VSCROLL_ID: clientStyle |= WS_VSCROLL; break;
        case HSCROLL_ID: clientStyle |= WS_HSCROLL; break;
        case TITLE_ID: frameStyle |= WS_CAPTION; break;
        case SYSTEM_ID: frameStyle |= WS_SYSMENU; break;
        case BORDER_ID: frameStyle |= WS_DLGFRAME; break;
        }
    }
    if (bordered && !(frameStyle & WS_DLGFRAME))
        frameStyle |= WS_BORDER;
    // WS_CAPTION holds the dialog-frame bit: a frame with neither is a pop-up.
    if (!parent && !(frameStyle & WS_DLGFRAME))
        frameStyle |= WS_POPUP;
    if (visible)
        frameStyle |= WS_VISIBLE;
    if (parent)
        frameStyle |= WS_CHILD;
    // Only a dialog without a parent gets an owner, and only when that owner is on screen.
    WindowHandle ownerFrame = !parent && owner && owner->ScreenID() ? owner->OSHandle(ZAF_OS_FRAME) : nullptr;
    frameID = createOSWindow(this, ZAF_DIALOG_CLASS, frameStyle, nullptr, ownerFrame, WS_EX_DLGMODALFRAME);
    // Without a frame no client is made here, and RunModal's loop runs only while screenID is set.
    if (!frameID)
        return;
    // The procedure is replaced before the client exists, so messages caused by creating the
    // client already reach the framework.
    setWindowLong(frameID, GWL_WNDPROC, reinterpret_cast<intptr_t>(&dialogFrameProc));
    screenID = createOSWindow(this, "ZafWindow", clientStyle, nullptr, frameID, WS_EX_NOPARENTNOTIFY);
}

LResult mdiFrameWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    // The system's frame default would resize the MDI client to fill the frame; answering here
    // prevents that.
    if (message == WM_SIZE)
        return 0;
    // The low word is the command's ID. From 0xF000 up it goes straight to the system's frame
    // default, while 0xEFFF still reaches the framework.
    if (message == WM_COMMAND && (wParam & 0xFFFF) > 0xEFFF)
        return frameDefault(window, message, wParam, lParam);
    return ZafWindow::frameWindowProc(frameDefault, window, message, wParam, lParam);
}

LResult mdiChildWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    auto* object = reinterpret_cast<ZafWindow*>(windowLong(window, GWL_USERDATA));
    switch (message) {
    case WM_CLOSE:
        // Closing is only requested: the event joins the end of the queue, and the answer 0 keeps
        // the default from destroying the child now.
        if (ZafWindowObject::eventManager) {
            ZafEvent close(ZAF_EVENT_MDI_CLOSE);
            close.object = object;
            ZafWindowObject::eventManager->PutEvent(close, ZAF_QUEUE_END);
        }
        return 0;
    case WM_MDIACTIVATE:
        // The default activation runs first. The message reaches both the child losing and the
        // child gaining activation; lParam names the latter, so only that one takes the focus.
        ZafWindow::frameWindowProc(defMDIChildProc, window, message, wParam, lParam);
        if (object && reinterpret_cast<WindowHandle>(lParam) == window)
            object->SetFocus(true);
        return 0;
    }
    return ZafWindow::frameWindowProc(defMDIChildProc, window, message, wParam, lParam);
}
