// messagebox.cpp - the message box a program shows with MSGBOX.
#include "gui/toolkit/messagebox.h"

#include <cstdio>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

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

int showMessageBox(const char* text, const char* title, const char* buttons, const char* icon, int32_t* answer)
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
    box.CallAfter([&box] { presentWithFocus(&box); });
    const int button = box.ShowModal();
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
