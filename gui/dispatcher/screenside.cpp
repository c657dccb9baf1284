// screenside.cpp - screen-side handlers: error box, shut-down.
#include "gui/dispatcher/screenside.h"

#include <cstdio>
#include <wx/app.h>
#include <wx/msgdlg.h>

#include "core/process.h"
#include "gui/toolkit/eventloop.h"
#include "gui/dispatcher/fields.h"
#include "gui/toolkit/fontcache.h"
#include "gui/windows/clickorder.h"
#include "gui/windows/mainframe.h"
#include "gui/controls/screencontrol.h"
#include "gui/toolkit/wxtext.h"
#include "screen/pictures.h"

int showErrorBox(ufcb* unit, const char* message, int retry)
{
    if (!isEventLoopActive() || noPersonToAnswer()) {
        // No screen to show it on, or no one to answer it: the message
        // still reaches the user.
        fprintf(stderr, "%s\n", message);
        return 0;
    }
    if (retry) {
        wxString text = bytesToWx(message) + "\n" + "Press yes to retry.";
        wxMessageDialog box(nullptr, text, "Error", wxYES_NO | wxICON_EXCLAMATION);
        return box.ShowModal() == wxID_YES ? 1 : 0;
    }
    wxMessageDialog box(nullptr, bytesToWx(message), "Error", wxOK);
    box.ShowModal();
    return 0;
}

void shutdownScreen()
{
    releaseFieldHelpBox();
    destroyAllLinkedControls();
    dropHeldClicks();
    closeMainFrame();
    processEventsUntilIdle();
    deleteFontCaches();
    clearFontFaceMap();
    clearPictureCache();
}
