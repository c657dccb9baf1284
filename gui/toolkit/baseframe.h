// baseframe.h - the base classes of the screen side's windows: the
// top-level frame every frame of the runtime derives from, and the plain
// child windows.
#pragma once

#include <functional>
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/window.h>

class wxStatusBar;
typedef struct _GtkWidget GtkWidget;

// Menu commands of the frame's accelerators.
enum {
    ID_ACCEL_F10 = 6001,         // F10
    ID_ACCEL_SHIFT_F10 = 6002,   // Shift+F10
    ID_ACCEL_CTRL_F10 = 6003,    // Ctrl+F10
    ID_ACCEL_ALT_F4 = 6004,      // Alt+F4: the close request
};

// A child window that receives every key and takes the focus only when told to.
class BaseWindow : public wxWindow {
public:
    BaseWindow(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxPanelNameStr);
    bool AcceptsFocus() const override { return acceptsFocus; }
    // The toolkit is told too: a window it thinks cannot take the focus
    // passes a request for it on to a child or the next window (a button).
    void setAcceptsFocus(bool flag)
    {
        acceptsFocus = flag;
        SetCanFocus(flag);
    }

private:
    bool acceptsFocus = false;
    wxDECLARE_EVENT_TABLE();
};

// A BaseWindow whose children or owner draw everything.
class ClearBaseWindow : public BaseWindow {
public:
    using BaseWindow::BaseWindow;

private:
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent&) {}
    wxDECLARE_EVENT_TABLE();
};

class ScrollBaseWindow : public wxScrolledWindow {
public:
    ScrollBaseWindow(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxPanelNameStr);

private:
    wxDECLARE_EVENT_TABLE();
};

class ClearScrollBaseWindow : public ScrollBaseWindow {
public:
    using ScrollBaseWindow::ScrollBaseWindow;

private:
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent&) {}
    wxDECLARE_EVENT_TABLE();
};

// A top-level frame: the frame icon, a content panel filling the client
// area, the accelerators F10, Shift+F10, Ctrl+F10 and Alt+F4, the close
// request and the saving of its placement.
class BaseFrame : public wxFrame {
public:
    BaseFrame(const wxString& title, const wxPoint& position, const wxSize& size, bool maximized);

    // Lays the frame's children out in the client size.
    virtual void layoutContents(const wxSize& clientSize) = 0;

    ClearBaseWindow* contentPanel = nullptr;

    void applyIcon();
    // Shows the frame and brings it to the front with the keyboard focus,
    // except in unattended mode.
    void showAndRaiseFrame();
    // The window that takes the keys when the frame is activated and the
    // focus target lies in another frame; none by default.
    virtual wxWindow* inputWindow() const { return nullptr; }
    void hideContent();
    void showContent();
    // Lays the content out again with the panel hidden meanwhile.
    void relayout();
    void attachStatusBar(wxStatusBar* bar);
    void removeStatusBar(wxStatusBar* bar);
    // Writes position, size (neither while minimized), the maximized flag
    // and the font name under the key.
    void saveFramePlacement(const char* key, char* fontName);
    // Puts the frame where the settings store keeps it: maximized, or at
    // the position with the size.
    void placeAsSaved(const wxPoint& position, const wxSize& size, bool maximized);

private:
    void onFunctionKey(wxCommandEvent& event);
    void onCloseCommand(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onSize(wxSizeEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onActivate(wxActivateEvent& event);
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent&) {}

    // The last size whose client area held at least MIN_USABLE_CLIENT pixels
    // each way: less is no size a user resizes a frame to.
    static constexpr int MIN_USABLE_CLIENT = 16;
    wxSize usableSize;
    wxDECLARE_EVENT_TABLE();
};

// The keyboard focus. The screen side keeps one focus target, the window
// that should hold the focus (a field's native control, the main screen
// window or the character window); the program moves the focus only through
// these and gui/controls/screencontrol.h's, with focusReturning set meanwhile so that
// the frames' focus handlers leave it alone.
extern bool focusReturning;
wxWindow* focusTarget();
bool isFocusTarget(wxWindow* window);
// The target becomes the window (none: no target), with no focus given.
void replaceFocusTarget(wxWindow* window);
// Gives the target the focus again.
void refocus();
// A frame became active: the target takes the focus when it lies in the
// frame, else the fallback does (when there is one).
void focusWithinFrame(wxWindow* frame, wxWindow* fallback);
// The focus goes back to the target unless the window is the target.
void keepFocusTarget(wxWindow* window);
// keepFocusTarget with the window that holds the focus now.
void checkFocus();
// After a window of the runtime's own (a message box, a dialog, the
// preview, the console that showed a help text) has gone: the frame that
// holds the target comes to the front with the keyboard focus and the
// target takes it. Without a window manager the X server leaves the focus
// of a window that goes to the root window, where keys reach whatever lies
// under the pointer; the toolkit's own focus inside the frame does not
// change that.
void returnFocusToTarget();

// Whether the close request of a frame may end the run (else it is a key
// for the program).
extern bool canCloseMainWindow;

// Brings the top-level window to the front with the keyboard focus, now when
// it is on the screen, else as soon as it is mapped.
void presentWithFocus(wxTopLevelWindow* window);
// The same for a top-level window of the toolkit's own (a GTK dialog).
void presentWithFocus(GtkWidget* window);
// Pumps events until the top-level window holds the keyboard focus, for at
// most the milliseconds given: whether it holds it.
bool waitForFocusIn(wxTopLevelWindow* window, int milliseconds);
// A window manager that tells the sizes of its borders (openbox does) has
// the toolkit hold the first show of a top-level window back until the
// manager's answer is handled, or the toolkit's own second of waiting for it
// is up: both happen only while events are pumped. Pumps events until the
// window shown is on its way to the screen and sends the request to the X
// server, so that the window comes up even when the caller pumps no events
// for long after (start-up blocked on a configuration slow to come).
void completeShow(wxTopLevelWindow* window);
// When the top-level window from holds the X server's keyboard focus, the
// focus goes to the top-level window to at once, by the runtime's own
// request to the server (a program may move the focus it holds among its
// windows), and the events up to the move are handled before this returns:
// every key typed before the move has reached from, every later key goes to
// to. A window manager's activation comes in its own time, and keys typed
// to a window that goes before it has come reach no window of the
// runtime's. then (when given) runs whether or not the focus moves, at the
// same moment as the look at the focus and the move: the server serves no
// other client from the look until then's requests are done, so neither a
// key typed nor a window manager's focus request comes in between. A
// window that then takes off the screen (from itself) can no longer be
// given the focus by a window manager's request made before it went, which
// would leave the keys typed next to a window about to go. False when from
// does not hold the focus or to is not on the screen (the focus not moved).
bool passKeyboardFocus(wxTopLevelWindow* from, wxTopLevelWindow* to, const std::function<void()>& then = {});

// The close request of a frame: the program side ends the run with exit
// code 20 when closing the main window may end it; otherwise the key 0x5D00
// goes into the key queue for the program to decide.
void requestFrameClose();

// The frame whose window the window system names (a toplevel GdkWindow),
// or none.
BaseFrame* frameOfWindow(struct _GdkWindow* window);

// The runtime's mark, a white Z on dark blue, drawn at the size: the frame
// icon and the start-up picture of an installation without one.
wxBitmap drawRuntimeMark(const wxSize& size);
// The icon of every frame; releaseFrameIcon forgets it.
void setFrameIconFromPicture(const char* pictureName);
void releaseFrameIcon();
