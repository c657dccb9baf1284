// dialog.cpp - the dialog window: its fixed properties, its result codes
// and the modal loop.
#include "regclean/framework/dialog.h"

#include <cstring>

#include "regclean/framework/windowmanager.h"

ZAF_CLASS(ZafDialogWindow, 22, ZafWindow)

namespace {

// The codes that end a modal loop and are its result.
constexpr int32_t RESULT_LAST = ZAF_DIALOG_CANCEL;
// The loop's result while nothing has ended it.
constexpr int NO_RESULT = -3;

bool dialogEvent(int32_t type)
{
    return type >= ZAF_DIALOG_FIRST && type <= ZAF_DIALOG_LAST;
}

}   // namespace

ZafDialogWindow::ZafDialogWindow(int left, int top, int width, int height) : ZafWindow(left, top, width, height)
{
    destroyOnClose = false;
    modal = true;
    sizeable = false;
}

int ZafDialogWindow::HandleEvent(const ZafEvent& event)
{
    if (event.type >= ZAF_DIALOG_FIRST && event.type <= RESULT_LAST)
        return event.type;
    return ZafWindow::HandleEvent(event);
}

int ZafDialogWindow::RunModal(unsigned flags)
{
    if (destroyOnClose || !windowManager || !eventManager)
        return ZAF_EVENT_ERROR;
    windowManager->Add(this);
    int result = NO_RESULT;
    bool exit = false;
    while (screenID && result == NO_RESULT && !exit) {
        ZafEvent event;
        // Without an event (a call that does not wait) there is nothing to hand on.
        if (eventManager->GetEvent(event, flags) != 0)
            continue;
        if (dialogEvent(event.type))
            result = HandleEvent(event);
        else
            windowManager->HandleEvent(event);
        exit = event.type == ZAF_EVENT_EXIT;
    }
    windowManager->Subtract(this);
    return result;
}
