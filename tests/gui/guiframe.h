// guiframe.h - a main frame in GUI mode for a test suite, its placements
// saved in a settings file of a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <functional>
#include <wx/fileconf.h>

#include "gui/toolkit/eventloop.h"
#include "gui/windows/mainframe.h"
#include "link/fieldsconfig.h"
#include "support/testsupport.h"
#include "support/windowshot.h"

class GuiFrameSession {
public:
    GuiFrameSession()
    {
        delete wxConfigBase::Set(new wxFileConfig("Zolvane!", "MRN", temp.file("settings"), wxString(),
                                                  wxCONFIG_USE_LOCAL_FILE));
        savedFlags = Clientfieldsconfig.guiFlags;
        Clientfieldsconfig.guiFlags = static_cast<uint8_t>(savedFlags | GUI_ON);
        Attribute start;
        start.flags = 0x07;
        openMainFrame(start, 80, 24);
        mainFrame->Show();
        processEventsUntilIdle();
    }
    ~GuiFrameSession()
    {
        closeMainFrame();
        processEventsUntilIdle();
        Clientfieldsconfig.guiFlags = savedFlags;
        delete wxConfigBase::Set(nullptr);
    }

private:
    TempDir temp;
    uint8_t savedFlags = 0;
};

// A suite whose tests share one main frame, made before its first test and
// closed after its last.
class GuiFrameSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session = new GuiFrameSession; }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }
    static inline GuiFrameSession* session = nullptr;
};

// The X window of a toolkit window, through the toolkit's own functions.
inline unsigned long xWindowOf(wxWindow* window)
{
    using WidgetWindow = void* (*)(void*);
    using Xid = unsigned long (*)(void*);
    auto widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    auto xid = reinterpret_cast<Xid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (!widgetWindow || !xid)
        return 0;
    void* gdkWindow = widgetWindow(window->GetHandle());
    return gdkWindow ? xid(gdkWindow) : 0;
}

// Grabs the window from the X server, painting it again in front, until
// shown says the picture is there or ten seconds pass: false when a grab
// fails. The shot holds the last picture grabbed.
inline bool grabUntilShown(wxWindow* window, WindowShot& shot, const std::function<bool(const WindowShot&)>& shown)
{
    for (int attempt = 0; attempt < 200; attempt++) {
        mainFrame->Raise();
        window->Refresh();
        processEventsUntilIdle();
        if (!grabWindow("", xWindowOf(window), shot))
            return false;
        if (shown(shot))
            return true;
        wxMilliSleep(50);
    }
    return true;
}

