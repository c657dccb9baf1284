// cleanup.cpp - the registry cleanup tool: its main window, built and
// centred before the event loop starts, and the events of its buttons.
#include "regclean/cleanup/cleanup.h"

#include "regclean/framework/application.h"
#include "regclean/framework/display.h"
#include "regclean/framework/windowmanager.h"

CleanupWindow::CleanupWindow() : ZafWindow(0, 0, 450, 350)
{
    // The size is the client area's: the first sizing grows the frame around it.
    SetCoordinateKind(ZAF_PIXEL);
    AddDecorations("Zolvane! Registry Cleanup");
    removeButton = new ZafButton(75, 300, 125, 19, "Remove");
    removeButton->SetCoordinateKind(ZAF_PIXEL);
    removeButton->SetValue(REMOVE_EVENT);
    removeButton->SetSendValueOnSelect(true);
    Add(removeButton);
    closeButton = new ZafButton(250, 300, 125, 19, "Close");
    closeButton->SetCoordinateKind(ZAF_PIXEL);
    closeButton->SetValue(CLOSE_EVENT);
    closeButton->SetSendValueOnSelect(true);
    Add(closeButton);
    if (windowManager)
        windowManager->centerWindow(this);
}

int CleanupWindow::cleanupEvent(const ZafEvent& event)
{
    ZafEvent copy = event;
    switch (mapEventCode(this, copy)) {
    case REMOVE_EVENT:
        return REMOVE_EVENT;
    case CLOSE_EVENT:
        if (eventManager) {
            ZafEvent close(ZAF_EVENT_CLOSE);
            close.object = this;
            eventManager->PutEvent(close, ZAF_QUEUE_END);
        }
        return CLOSE_EVENT;
    }
    return ZafWindow::HandleEvent(event);
}

int cleanupMain(ZafApplicationObject* application)
{
    if (ZafWindowObject::windowManager)
        ZafWindowObject::windowManager->Add(new CleanupWindow);
    application->Control(0);
    return 0;
}
