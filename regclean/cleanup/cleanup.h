// cleanup.h - the registry cleanup tool: its main window and main routine.
#pragma once

#include "regclean/framework/button.h"
#include "regclean/framework/window.h"

class ZafApplicationObject;

// Event codes the tool's buttons send.
enum : int32_t { REMOVE_EVENT = -4498, CLOSE_EVENT = -4497 };

// The main window: answers ZafWindow's class ID and name.
class CleanupWindow : public ZafWindow {
public:
    CleanupWindow();
    int HandleEvent(const ZafEvent& event) override { return cleanupEvent(event); }
    int cleanupEvent(const ZafEvent& event);

    ZafButton* RemoveButton() const { return removeButton; }
    ZafButton* CloseButton() const { return closeButton; }

private:
    ZafButton* removeButton = nullptr;
    ZafButton* closeButton = nullptr;
};

// The tool's main routine: the main window under the application's event loop; answers 0.
int cleanupMain(ZafApplicationObject* application);
