// preview_test.cpp - the print preview, driven inside the test process while
// the job waits for it: the first page shown, a typed zoom kept in the
// settings store, Find with F3 and Shift+F3 across pages, Escape closing it
// so that the job returns.
#include <gtest/gtest.h>

#include <cstring>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <functional>
#include <string>
#include <vector>
#include <wx/combobox.h>
#include <wx/fileconf.h>
#include <wx/print.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "core/zvalloc.h"
#include "gui/windowsettings.h"
#include "print/nwprinting.h"
#include "support/testsupport.h"
#include "support/windowshot.h"

namespace {

// The settings store in a temporary folder for one test.
class TemporaryStore {
public:
    TemporaryStore()
    {
        delete wxConfigBase::Set(new wxFileConfig("Zolvane!", "MRN", temp.file("settings"), wxString(),
                                                  wxCONFIG_USE_LOCAL_FILE));
    }
    ~TemporaryStore() { delete wxConfigBase::Set(nullptr); }
    std::string settingsText()
    {
        wxConfigBase::Get()->Flush();
        return readFile(temp.file("settings"));
    }
    TempDir temp;
};

// Steps run one per timer tick while the preview waits; each answers
// whether the next may follow.
class PreviewScript : public wxEvtHandler {
public:
    explicit PreviewScript(std::vector<std::function<bool()>> steps) : steps(std::move(steps)), timer(this)
    {
        Bind(wxEVT_TIMER, &PreviewScript::onTick, this);
        timer.Start(150);
    }
    size_t done = 0;

private:
    void onTick(wxTimerEvent&)
    {
        if (++ticks > 200 || done >= steps.size()) {
            timer.Stop();
            return;
        }
        if (steps[done]())
            done++;
    }
    std::vector<std::function<bool()>> steps;
    wxTimer timer;
    int ticks = 0;
};

template <typename T>
T* control(wxWindow* frame, int id)
{
    return frame ? dynamic_cast<T*>(wxWindow::FindWindowById(id, frame)) : nullptr;
}

wxPrintPreviewBase* previewOf(wxWindow* frame)
{
    auto* zoomBox = control<wxComboBox>(frame, 6009);
    auto* bar = zoomBox ? dynamic_cast<wxPreviewControlBar*>(zoomBox->GetParent()) : nullptr;
    return bar ? bar->GetPrintPreview() : nullptr;
}

void sendCommand(wxWindow* target, wxEventType type, int id)
{
    wxCommandEvent event(type, id);
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
}

// The frame as the X server shows it: white page pixels and dark text
// pixels; the picture is kept as screenshots/<name>.ppm when either is
// missing.
bool showsAPageWithText(wxWindow* frame, const std::string& name)
{
    GtkWidget* widget = static_cast<GtkWidget*>(frame->GetHandle());
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    WindowShot shot;
    if (!window || !grabWindow("", gdk_x11_window_get_xid(window), shot))
        return false;
    int white = 0, dark = 0;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++) {
            const uint32_t pixel = shot.pixel(x, y);
            white += pixel == 0xFFFFFF;
            dark += (pixel >> 16) < 100 && ((pixel >> 8) & 0xFF) < 100 && (pixel & 0xFF) < 100;
        }
    if (white > 10000 && dark > 20)
        return true;
    mkdir("screenshots", 0755);
    writePpm(shot, "screenshots/" + name + ".ppm");
    return false;
}

}  // namespace

TEST(WxPrintPreview, ShowsPageOneKeepsATypedZoomFindsAcrossPagesAndClosesOnEscape)
{
    TemporaryStore store;
    int32_t zoom = 0;
    persistPreviewZoom(true, &zoom);
    EXPECT_EQ(zoom, 150);
    NWPrintingPreview job(1, "preview test");
    job.useDefaultPrinter();
    const std::string data = "FIRST PAGE\r\nOF THE JOB\fSECOND needle\fTHIRD NEEDLE";
    char* bytes = static_cast<char*>(ZV_MALLOC(data.size()));
    memcpy(bytes, data.data(), data.size());
    int waited = 0;
    bool pageShown = false;
    int zoomAfter = 0, pageAfterFind = 0, pageAfterF3 = 0, pageAfterShiftF3 = 0;
    std::string zoomText;
    PreviewScript script({
        [&] {
            wxPrintPreviewBase* preview = previewOf(job.previewFrame);
            if (!preview || !job.previewFrame->IsShown() || preview->GetCurrentPage() != 1 || ++waited < 4)
                return false;
            // Other tests' windows on the same display may cover it for a while.
            job.previewFrame->Raise();
            pageShown = showsAPageWithText(job.previewFrame, "WxPrintPreview");
            return pageShown || waited > 30;
        },
        [&] {
            auto* zoomBox = control<wxComboBox>(job.previewFrame, 6009);
            zoomBox->SetValue("75");
            sendCommand(zoomBox, wxEVT_TEXT_ENTER, 6009);
            zoomAfter = previewOf(job.previewFrame)->GetZoom();
            zoomText = zoomBox->GetValue().ToStdString();
            return true;
        },
        [&] {
            auto* search = control<wxTextCtrl>(job.previewFrame, 6013);
            search->SetValue("needle");
            sendCommand(search, wxEVT_TEXT_ENTER, 6013);
            pageAfterFind = previewOf(job.previewFrame)->GetCurrentPage();
            return true;
        },
        [&] {
            sendCommand(job.previewFrame, wxEVT_MENU, 6007);
            pageAfterF3 = previewOf(job.previewFrame)->GetCurrentPage();
            return true;
        },
        [&] {
            sendCommand(job.previewFrame, wxEVT_MENU, 6008);
            pageAfterShiftF3 = previewOf(job.previewFrame)->GetCurrentPage();
            return true;
        },
        [&] {
            sendCommand(job.previewFrame, wxEVT_MENU, 6006);
            return true;
        },
    });
    // The job waits until the preview is closed, then returns.
    EXPECT_EQ(job.printBuffer(bytes, static_cast<int>(data.size())), 0);
    EXPECT_EQ(script.done, 6u);
    EXPECT_EQ(job.pageCount, 3);
    EXPECT_TRUE(pageShown) << "the frame as shown: screenshots/WxPrintPreview.ppm";
    EXPECT_EQ(zoomAfter, 75);
    EXPECT_EQ(zoomText, "75%");
    EXPECT_EQ(pageAfterFind, 2);
    EXPECT_EQ(pageAfterF3, 3);
    EXPECT_EQ(pageAfterShiftF3, 2);
    EXPECT_TRUE(job.previewClosed);
    // The typed zoom is the next run's.
    persistPreviewZoom(true, &zoom);
    EXPECT_EQ(zoom, 75);
    EXPECT_NE(store.settingsText().find("Zoom=75"), std::string::npos) << store.settingsText();
}
