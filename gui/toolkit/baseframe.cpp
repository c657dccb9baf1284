// baseframe.cpp - the base frame and the plain child windows of the screen side.
#include "gui/toolkit/baseframe.h"

#include <algorithm>
#include <type_traits>   // wx/weakref.h uses it without including it
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <wx/accel.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include "core/common.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "gui/models/keyqueue.h"
#include "gui/toolkit/controlstyle.h"
#include "gui/toolkit/eventloop.h"
#include "gui/toolkit/windowsettings.h"
#include "gui/toolkit/wxtext.h"
#include "link/remote.h"
#include "screen/pictures.h"

// ---- child windows -----------------------------------------------------------

// The plain windows handle nothing themselves; their tables are the ones
// the classes without a table of their own answer with.
wxBEGIN_EVENT_TABLE(BaseWindow, wxWindow)
wxEND_EVENT_TABLE()

BaseWindow::BaseWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                       const wxString& name)
    : wxWindow(parent, id, position, size, style | wxWANTS_CHARS, name)
{
}

wxBEGIN_EVENT_TABLE(ClearBaseWindow, BaseWindow)
    EVT_PAINT(ClearBaseWindow::onPaint)
    EVT_ERASE_BACKGROUND(ClearBaseWindow::onEraseBackground)
wxEND_EVENT_TABLE()

void ClearBaseWindow::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
}

ScrollBaseWindow::ScrollBaseWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                   long style, const wxString& name)
    : wxScrolledWindow(parent, id, position, size, style | wxWANTS_CHARS, name)
{
}

wxBEGIN_EVENT_TABLE(ScrollBaseWindow, wxScrolledWindow)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(ClearScrollBaseWindow, ScrollBaseWindow)
    EVT_PAINT(ClearScrollBaseWindow::onPaint)
    EVT_ERASE_BACKGROUND(ClearScrollBaseWindow::onEraseBackground)
wxEND_EVENT_TABLE()

void ClearScrollBaseWindow::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DoPrepareDC(dc);
}

// ---- the frame icon ------------------------------------------------------------

static wxIcon* frameIcon = nullptr;

wxBitmap drawRuntimeMark(const wxSize& size)
{
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(0, 0, 128)));
    dc.Clear();
    dc.SetPen(wxPen(*wxWHITE, std::max(size.y / 8, 1)));
    const int left = size.x * 7 / 32, right = size.x * 25 / 32, top = size.y * 7 / 32, bottom = size.y * 25 / 32;
    dc.DrawLine(left, top, right, top);
    dc.DrawLine(right, top, left, bottom);
    dc.DrawLine(left, bottom, right, bottom);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The runtime's own icon ("zv32icon"): its mark, drawn here.
static wxIcon* iconResource()
{
    wxBitmap bitmap = drawRuntimeMark(wxSize(32, 32));
    auto* icon = new wxIcon;
    icon->CopyFromBitmap(bitmap);
    return icon;
}

static wxIcon* currentFrameIcon()
{
    if (!frameIcon)
        frameIcon = iconResource();
    return frameIcon;
}

void setFrameIconFromPicture(const char* pictureName)
{
    PictureSpec* picture = loadPicture(pictureName, true);
    if (!picture)
        return;
    auto* icon = new wxIcon(*picture->picture->icon);
    ZV_DELETE(picture);
    delete frameIcon;
    frameIcon = icon;
}

void releaseFrameIcon()
{
    delete frameIcon;
    frameIcon = nullptr;
}

// ---- the frame -------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(BaseFrame, wxFrame)
    EVT_MENU(ID_ACCEL_F10, BaseFrame::onFunctionKey)
    EVT_MENU(ID_ACCEL_SHIFT_F10, BaseFrame::onFunctionKey)
    EVT_MENU(ID_ACCEL_CTRL_F10, BaseFrame::onFunctionKey)
    EVT_MENU(ID_ACCEL_ALT_F4, BaseFrame::onCloseCommand)
    EVT_CLOSE(BaseFrame::onClose)
    EVT_SIZE(BaseFrame::onSize)
    EVT_SET_FOCUS(BaseFrame::onSetFocus)
    EVT_ACTIVATE(BaseFrame::onActivate)
    EVT_PAINT(BaseFrame::onPaint)
    EVT_ERASE_BACKGROUND(BaseFrame::onEraseBackground)
wxEND_EVENT_TABLE()

BaseFrame* frameOfWindow(GdkWindow* window)
{
    if (!window)
        return nullptr;
    for (wxWindow* shown : wxTopLevelWindows) {
        auto* frame = dynamic_cast<BaseFrame*>(shown);
        GtkWidget* widget = frame ? frame->GetHandle() : nullptr;
        if (widget && gtk_widget_get_window(widget) == window)
            return frame;
    }
    return nullptr;
}

// The window manager's close of a frame (its close box, its Alt+F4) while a
// modal dialog is up (the start-up dialog, a message box): the toolkit
// drops the request for every window but the dialog's, and the close would
// be lost. It becomes the frame's close request here, before the toolkit
// sees it, once the dialog's loop serves events again.
static bool takeFrameEvent(GdkEvent* event)
{
    if (event->type == GDK_DELETE) {
        if (BaseFrame* frame = frameOfWindow(event->any.window)) {
            GtkWidget* grab = gtk_grab_get_current();
            if (wxTheApp && (!frame->IsEnabled() || (grab && gtk_widget_get_toplevel(grab) != frame->GetHandle()))) {
                wxTheApp->CallAfter([] {
                    // The run ends inside the dialog's modal loop, with the
                    // dialog (a message box lives on the stack below) still
                    // there: it must not go with the frame that exit
                    // processing destroys.
                    if (canCloseMainWindow)
                        for (wxWindow* window : wxTopLevelWindows)
                            if (auto* dialog = dynamic_cast<wxDialog*>(window);
                                dialog && dialog->IsModal() && dialog->GetParent())
                                dialog->GetParent()->RemoveChild(dialog);
                    requestFrameClose();
                });
                return true;
            }
        }
    }
    return false;
}

// Alt+F4 pressed in a frame, wherever its focus is: without a window
// manager the key comes to the frame itself, also while no child of it has
// the focus yet (the main window shown early in start-up), where the
// frame's accelerators never see it.
static gboolean altF4Pressed(GtkWidget*, GdkEvent* any, gpointer)
{
    if (any->type != GDK_KEY_PRESS)
        return FALSE;
    const GdkEventKey* event = &any->key;
    const guint modifiers = event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK);
    if (event->keyval != GDK_KEY_F4 || modifiers != GDK_MOD1_MASK)
        return FALSE;
    requestFrameClose();
    return TRUE;
}

BaseFrame::BaseFrame(const wxString& title, const wxPoint& position, const wxSize& size, bool maximized)
    : wxFrame(nullptr, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE | (maximized ? wxMAXIMIZE : 0))
{
    takeEventsFirst(takeFrameEvent);
    g_signal_connect(GetHandle(), "event", G_CALLBACK(altF4Pressed), nullptr);
    keepMenuBarsWhole();
    if (maximized)
        Maximize(true);
    contentPanel = new ClearBaseWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    applyIcon();
    wxAcceleratorEntry keys[4];
    keys[0].Set(wxACCEL_NORMAL, WXK_F10, ID_ACCEL_F10);
    keys[1].Set(wxACCEL_SHIFT, WXK_F10, ID_ACCEL_SHIFT_F10);
    keys[2].Set(wxACCEL_CTRL, WXK_F10, ID_ACCEL_CTRL_F10);
    keys[3].Set(wxACCEL_ALT, WXK_F4, ID_ACCEL_ALT_F4);
    SetAcceleratorTable(wxAcceleratorTable(4, keys));
}

void BaseFrame::applyIcon()
{
    if (wxIcon* icon = currentFrameIcon())
        SetIcon(*icon);
}

void BaseFrame::showAndRaiseFrame()
{
    if (unattendedMode)
        return;
    Show(true);
    presentWithFocus(this);
}

void BaseFrame::hideContent()
{
    if (contentPanel)
        contentPanel->Hide();
}

void BaseFrame::showContent()
{
    if (contentPanel)
        contentPanel->Show();
}

void BaseFrame::relayout()
{
    if (!contentPanel)
        return;
    // The panel stays shown while its children move: a panel hidden and
    // shown again inside the toolkit's own size handling (GTK's size
    // allocation) is left unpainted, together with everything in it.
    wxSize client = GetClientSize();
    contentPanel->SetSize(0, 0, client.x, client.y, wxSIZE_AUTO);
    layoutContents(client);
}

void BaseFrame::attachStatusBar(wxStatusBar* bar)
{
    SetStatusBar(bar);
    PositionStatusBar();
    relayout();
}

void BaseFrame::removeStatusBar(wxStatusBar* bar)
{
    if (GetStatusBar() == bar)
        SetStatusBar(nullptr);
    bar->Destroy();
    relayout();
}

void BaseFrame::saveFramePlacement(const char* key, char* fontName)
{
    bool minimized = IsIconized(), maximized = IsMaximized();
    wxPoint position = GetPosition();
    wxSize size = GetSize();
    if (maximized) {
        // A maximized frame sits just off the screen's corner; it comes back
        // from there a little inside.
        position += wxPoint(4, 4);
        position += wxPoint(10, 10);
    }
    persistWindowSettings(false, key, minimized ? nullptr : &position, &maximized, minimized ? nullptr : &size,
                          fontName);
}

void BaseFrame::placeAsSaved(const wxPoint& position, const wxSize& size, bool maximized)
{
    if (maximized) {
        Maximize(true);
        return;
    }
    if (IsMaximized())
        Maximize(false);
    SetSize(position.x, position.y, size.x, size.y);
}

void BaseFrame::onFunctionKey(wxCommandEvent& event)
{
    int32_t key = event.GetId() == ID_ACCEL_F10 ? 0x0A00 : event.GetId() == ID_ACCEL_SHIFT_F10 ? 0x1400 : 0x1E00;
    pushKey(key, nullptr);
}

void BaseFrame::onCloseCommand(wxCommandEvent&)
{
    requestFrameClose();
}

void BaseFrame::onClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        event.Veto();
        requestFrameClose();
        return;
    }
    event.Skip();
    remoteExitRequest(20);
}

// A shown frame whose client area collapses to almost nothing takes back
// its last usable size: under a busy window manager the toolkit can hand a
// frame just shown a size of its decorations alone, and then keeps it at its
// smallest (the menu bar), which no one asked for.
void BaseFrame::onSize(wxSizeEvent&)
{
    const wxSize client = GetClientSize();
    if (client.x >= MIN_USABLE_CLIENT && client.y >= MIN_USABLE_CLIENT) {
        usableSize = GetSize();
    } else if (IsShown() && !IsIconized() && usableSize.x > 0) {
        SetSize(usableSize);
        return;
    }
    relayout();
}

void BaseFrame::onSetFocus(wxFocusEvent& event)
{
    // A frame that takes the focus (activated by a click on its caption)
    // hands it on to the window the program's input goes to.
    if (!focusReturning)
        keepFocusTarget(this);
    event.Skip();
}

void BaseFrame::onActivate(wxActivateEvent& event)
{
    // The keys typed into an active frame reach its window at once: the
    // toolkit's own focus inside the frame is put on the focus target, or
    // on the frame's input window when the target is elsewhere.
    if (event.GetActive())
        focusWithinFrame(this, inputWindow());
    event.Skip();
}

void BaseFrame::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
}

namespace {

// The moment a request for the focus is made, as the X server counts time.
// The server ignores a focus request stamped earlier than its last focus
// change, and the toolkit stamps a request with the time of the last key or
// click it saw: after a frame that had the focus is hidden (the focus then
// falls back to the root at the server's current time) or after another
// frame asked later, such a request is dropped and the keys go elsewhere.
// A frame the program brings to the front asks with the server's time now,
// so the later request wins.
guint32 requestTime(GtkWidget* widget)
{
#ifdef GDK_WINDOWING_X11
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window && GDK_IS_X11_WINDOW(window))
        return gdk_x11_get_server_time(window);
#endif
    return GDK_CURRENT_TIME;
}

void present(GtkWidget* widget)
{
    gtk_window_present_with_time(GTK_WINDOW(widget), requestTime(widget));
}

// The frame that asked for the focus last. Only compared, never followed.
const GtkWidget* lastFocusRequest = nullptr;

// The request for the focus made while a frame is being shown comes before
// the frame is on the screen, and the X server gives no focus to a window
// that is not viewable: without a window manager the frame would never have
// it. The frame asks again, once, when it is mapped; under a window manager
// this is the usual activation request. A frame that another asked for the
// focus after gives way: a busy window manager can map the frames in another
// order than they were shown, and the keys belong to the later request.
gboolean presentOnMap(GtkWidget* widget, GdkEvent*, gpointer)
{
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(presentOnMap), nullptr);
    if (widget == lastFocusRequest)
        present(widget);
    return FALSE;
}

}  // namespace

void presentWithFocus(wxTopLevelWindow* window)
{
    presentWithFocus(window->GetHandle());
}

void presentWithFocus(GtkWidget* widget)
{
    if (!widget)
        return;
    lastFocusRequest = widget;
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(presentOnMap), nullptr);
    if (gtk_widget_get_mapped(widget))
        present(widget);
    else
        g_signal_connect(widget, "map-event", G_CALLBACK(presentOnMap), nullptr);
}

bool waitForFocusIn(wxTopLevelWindow* window, int milliseconds)
{
    GtkWidget* widget = window->GetHandle();
    for (int waited = 0;; waited += 10) {
        processPendingEvents();
        if (!widget || gtk_window_has_toplevel_focus(GTK_WINDOW(widget)))
            return true;
        if (waited >= milliseconds)
            return false;
        sleepMicroseconds(10000);
    }
}

void completeShow(wxTopLevelWindow* window)
{
    GtkWidget* widget = window->GetHandle();
    if (!widget || !window->IsShown())
        return;
    // The toolkit's wait for the answer ends the holding back by itself; a
    // show held back without it (the manager answered for an earlier
    // window) is given as long.
    for (int waited = 0; !gtk_widget_get_visible(widget); waited += 10) {
        processPendingEvents();
        if (gtk_widget_get_visible(widget) || (!window->m_netFrameExtentsTimerId && waited >= 1000))
            break;
        sleepMicroseconds(10000);
    }
    gdk_display_flush(gtk_widget_get_display(widget));
}

bool passKeyboardFocus(wxTopLevelWindow* from, wxTopLevelWindow* to, const std::function<void()>& then)
{
#ifdef GDK_WINDOWING_X11
    GdkWindow* fromWindow = from && from->GetHandle() ? gtk_widget_get_window(from->GetHandle()) : nullptr;
    GdkWindow* toWindow = to && to->GetHandle() ? gtk_widget_get_window(to->GetHandle()) : nullptr;
    if (!fromWindow || !toWindow || !GDK_IS_X11_WINDOW(fromWindow) || !GDK_IS_X11_WINDOW(toWindow)) {
        if (then)
            then();
        return false;
    }
    GdkDisplay* display = gdk_window_get_display(toWindow);
    Display* server = GDK_DISPLAY_XDISPLAY(display);
    const Window fromId = GDK_WINDOW_XID(fromWindow);
    gdk_x11_display_error_trap_push(display);
    gdk_x11_display_grab(display);
    bool held = false;
    if (gdk_window_is_viewable(toWindow)) {
        Window focus = None;
        int revertTo = 0;
        XGetInputFocus(server, &focus, &revertTo);
        // The toolkit gives a frame's focus to the frame itself or to a
        // small window of its inside it.
        held = focus == fromId;
        if (!held && focus != None && focus != PointerRoot) {
            Window root = None, parent = None, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(server, focus, &root, &parent, &children, &count)) {
                held = parent == fromId;
                if (children)
                    XFree(children);
            }
        }
        if (held)
            XSetInputFocus(server, GDK_WINDOW_XID(toWindow), RevertToParent, CurrentTime);
    }
    if (then)
        then();
    gdk_x11_display_ungrab(display);
    // The server has moved the focus once it answers; the key and focus
    // events before its answer are then in the process's queue.
    XSync(server, False);
    const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
    // The keys that reached from before the move go on from it while it is
    // still there (hidden by then or not).
    if (held || then)
        processPendingEvents();
    return held && !failed;
#else
    (void)from;
    (void)to;
    if (then)
        then();
    return false;
#endif
}

// ---- the keyboard focus --------------------------------------------------------------------

bool focusReturning = false;
bool canCloseMainWindow = true;

// A weak reference: the target may be destroyed by its parent before anyone
// forgets it.
static wxWeakRef<wxWindow> target;

wxWindow* focusTarget()
{
    return target.get();
}

bool isFocusTarget(wxWindow* window)
{
    return window && target.get() == window;
}

void replaceFocusTarget(wxWindow* window)
{
    target = window;
}

void refocus()
{
    wxWindow* window = target.get();
    if (!window)
        return;
    focusReturning = true;
    window->SetFocus();
    focusReturning = false;
}

void focusWithinFrame(wxWindow* frame, wxWindow* fallback)
{
    wxWindow* window = target.get();
    if (!window || wxGetTopLevelParent(window) != frame)
        window = fallback;
    if (!window || wxGetTopLevelParent(window) != frame)
        return;
    // Unconditionally: the toolkit reports a focus it was asked for while the
    // frame was hidden as held, although the frame's keys go nowhere.
    focusReturning = true;
    window->SetFocus();
    focusReturning = false;
}

void keepFocusTarget(wxWindow* window)
{
    if (!isFocusTarget(window))
        refocus();
}

void checkFocus()
{
    keepFocusTarget(wxWindow::FindFocus());
}

void returnFocusToTarget()
{
    wxWindow* window = target.get();
    if (!window || unattendedMode)
        return;
    auto* frame = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
    if (frame && frame->IsShown())
        presentWithFocus(frame);
    refocus();
}

void requestFrameClose()
{
    if (canCloseMainWindow)
        remoteExitRequest(20);
    else
        pushKey(0x5D00, nullptr);
}
