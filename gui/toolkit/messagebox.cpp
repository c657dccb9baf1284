// messagebox.cpp - the message box a program shows with MSGBOX.
#include "gui/toolkit/messagebox.h"

#include <cstdio>
#include <gtk/gtk.h>
#include <vector>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/timer.h>

#include "core/errors.h"
#include "core/process.h"
#include "core/utils.h"
#include "gui/toolkit/baseframe.h"
#include "gui/toolkit/eventloop.h"
#include "gui/models/keyqueue.h"
#include "gui/toolkit/wxtext.h"

static bool named(const char* text, const char* name)
{
    return compareTextNoCase(text, name) == 0;
}

int messageBoxStyle(const char* buttons, const char* icon, long* style)
{
    long s;
    if (!buttons || named(buttons, "OK")) {
        s = wxOK;
    } else if (named(buttons, "OKC")) {
        s = wxOK | wxCANCEL;
    } else if (named(buttons, "YN") || named(buttons, "YNC")) {
        s = named(buttons, "YNC") ? wxYES_NO | wxCANCEL : wxYES_NO;
        // "yN" and "yNC" ask for No as the default button.
        bool yesDefault = buttons[0] == 'Y' || buttons[1] == 'n';
        s |= yesDefault ? wxYES_DEFAULT : wxNO_DEFAULT;
    } else {
        return ERR_MSGBOX_BUTTONS;
    }
    if (!icon || named(icon, "INF"))
        s |= wxICON_INFORMATION;
    else if (named(icon, "ERR"))
        s |= wxICON_ERROR;
    else if (named(icon, "EXCL"))
        s |= wxICON_EXCLAMATION;
    else if (named(icon, "QST"))
        s |= wxICON_QUESTION;
    else
        return ERR_MSGBOX_ICON;
    *style = s;
    return 0;
}

namespace {

// The key codes a box acts on, as the character window queues them.
enum : int32_t {
    BOX_KEY_BACK_TAB = 7, BOX_KEY_TAB = 9, BOX_KEY_DOWN = 10, BOX_KEY_UP = 11, BOX_KEY_RIGHT = 12,
    BOX_KEY_ENTER = 13, BOX_KEY_LEFT = 14, BOX_KEY_ESCAPE = 27, BOX_KEY_SPACE = 32,
    // Escape as the keyboard routine gives it.
    BOX_KEY_ESCAPE_READ = 0x6300,
};

void collectButtons(wxWindow* window, std::vector<wxButton*>& buttons)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child))
            buttons.push_back(button);
        collectButtons(child, buttons);
    }
}

// The box's answer to one key: the button it presses (wxID_NONE for none);
// Tab and the arrows move the focus among the buttons.
int answerKey(wxDialog& box, long style, int32_t key)
{
    std::vector<wxButton*> buttons;
    collectButtons(&box, buttons);
    size_t focused = buttons.size();
    for (size_t i = 0; i < buttons.size(); i++)
        if (buttons[i] == wxWindow::FindFocus())
            focused = i;
    switch (key) {
    case BOX_KEY_ENTER:
    case BOX_KEY_SPACE:
        if (focused < buttons.size())
            return buttons[focused]->GetId();
        if (style & wxYES_NO)
            return (style & wxNO_DEFAULT) ? wxID_NO : wxID_YES;
        return wxID_OK;
    case BOX_KEY_ESCAPE:
    case BOX_KEY_ESCAPE_READ:
        if (style & wxCANCEL)
            return wxID_CANCEL;
        return (style & wxYES_NO) ? wxID_NONE : wxID_OK;
    case BOX_KEY_TAB: case BOX_KEY_RIGHT: case BOX_KEY_DOWN:
    case BOX_KEY_BACK_TAB: case BOX_KEY_LEFT: case BOX_KEY_UP: {
        if (buttons.empty())
            return wxID_NONE;
        const bool forward = key == BOX_KEY_TAB || key == BOX_KEY_RIGHT || key == BOX_KEY_DOWN;
        const size_t count = buttons.size();
        size_t next = focused < count ? (forward ? focused + 1 : focused + count - 1) % count : 0;
        buttons[next]->SetFocus();
        return wxID_NONE;
    }
    default:
        return wxID_NONE;
    }
}

// A key typed into the box goes to the key queue as the window the
// program's input goes to queues it: its key-down, then its character when
// the key-down leaves the key to it. False without such a window.
bool queueAsInputWindow(const wxKeyEvent& event)
{
    wxWindow* target = focusTarget();
    if (!target)
        return false;
    wxKeyEvent down(event);
    down.SetEventType(wxEVT_KEY_DOWN);
    down.SetEventObject(target);
    down.Skip(false);
    target->GetEventHandler()->ProcessEvent(down);
    if (!down.GetSkipped())
        return true;
    const gunichar typed = gdk_keyval_to_unicode(event.GetRawKeyCode());
    wxKeyEvent character(down);
    character.SetEventType(wxEVT_CHAR);
    character.Skip(false);
    if (typed >= 32 && typed != 127) {
        character.m_keyCode = typed < 127 ? static_cast<int>(typed) : WXK_NONE;
        character.m_uniChar = static_cast<wxChar>(typed);
    }
    target->GetEventHandler()->ProcessEvent(character);
    return true;
}

// The window of a box that has been answered, while keys may still reach
// it, or none.
GdkWindow* answeredBoxWindow = nullptr;

// A key that reaches the box once it is answered was typed while the box
// held the focus and is handled only after the box has left the screen,
// where the toolkit hands it to no window. It is handled as typed into the
// frame of the window the program's input goes to instead.
bool passAnsweredKeyOn(GdkEvent* event)
{
    if (!answeredBoxWindow || (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE) ||
        event->key.window != answeredBoxWindow)
        return false;
    wxWindow* target = focusTarget();
    wxWindow* frame = target ? wxGetTopLevelParent(target) : nullptr;
    GtkWidget* widget = frame ? frame->GetHandle() : nullptr;
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window)
        return false;
    g_object_unref(event->key.window);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    return false;
}

}  // namespace

int showMessageBox(const char* text, const char* title, const char* buttons, const char* icon, int32_t* answer,
                   TypedKeySource typedKey)
{
    refuseUnattendedInput("message box");
    long style;
    if (int error = messageBoxStyle(buttons, icon, &style))
        return error;
    if (!isEventLoopActive()) {
        // No screen to show it on: the text still reaches the user.
        fprintf(stderr, "%s\n", text ? text : "");
        return 0;
    }
    // GTK's own message dialog shows no icon (its themes dropped the image),
    // so a question, a warning or an error looked like a plain note: the
    // toolkit's generic dialog draws the icon of the kind beside the text.
    wxGenericMessageDialog box(nullptr, bytesToWx(text ? text : ""), bytesToWx(title ? title : ""), style);
    // The box takes the keys, with or without a window manager, so that the
    // user answers it by keys as soon as it shows. The request is made from
    // the box's own modal loop: one made before ShowModal is lost, and the
    // keys stayed with the main window.
    bool answered = false, reading = false;
    box.CallAfter([&box, &answered] {
        if (!answered)
            presentWithFocus(&box);
    });
    // The box answers the keys in the window's key queue, in their order:
    // those typed before it showed (they were meant for it), then those
    // typed into it, which the window the program's input goes to queues
    // behind them as its own. It takes keys until it is answered; the keys
    // after stay for the program.
    box.Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
        if (!queueAsInputWindow(event))
            event.Skip();
    });
    wxTimer keys;
    keys.Bind(wxEVT_TIMER, [&box, &answered, &reading, style, typedKey](wxTimerEvent&) {
        // Reading a key may serve events, this timer's among them.
        if (reading)
            return;
        reading = true;
        while (!answered && box.IsModal()) {
            const int32_t key = typedKey ? typedKey() : terminalKeys.pop();
            if (key == -1)
                break;
            const int pressed = answerKey(box, style, key);
            if (pressed == wxID_NONE)
                continue;
            // The keys typed after the answer are the program's: its window
            // takes the focus the box holds, by the runtime's own request
            // and at once, and the box goes at the same moment, as the X
            // server counts it. Every key typed before reached the box,
            // which passes it on as it handles it; every key typed after
            // reaches the program's window. A window manager's own choice
            // comes in its own time, too late for keys typed ahead: asked
            // to activate the program's window while the box is up, it
            // gives the focus to the box (it is modal), and a request of
            // the box's made as it showed may be served only now; a box
            // that went at another moment than its focus could be handed
            // the keys that follow, and they would go with it.
            //
            // An answer from keys typed ahead can come before the window
            // manager has shown the box: it then takes no focus any more.
            answered = true;
            gtk_window_set_accept_focus(GTK_WINDOW(box.GetHandle()), FALSE);
            wxWindow* target = focusTarget();
            auto* frame = target ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(target)) : nullptr;
            answeredBoxWindow = gtk_widget_get_window(box.GetHandle());
            takeEventsFirst(passAnsweredKeyOn);
            passKeyboardFocus(&box, frame, [&box, pressed] { box.EndModal(pressed); });
        }
        reading = false;
    });
    keys.Start(10);
    const int button = box.ShowModal();
    keys.Stop();
    stopTakingEvents(passAnsweredKeyOn);
    answeredBoxWindow = nullptr;
    returnFocusToTarget();
    switch (button) {
    case wxID_OK: *answer = 1; break;
    case wxID_YES: *answer = 2; break;
    case wxID_NO: *answer = 3; break;
    case wxID_CANCEL: *answer = 4; break;
    default: break;
    }
    return 0;
}
