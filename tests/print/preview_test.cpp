// preview_test.cpp - the print preview, driven inside the test process while
// the job waits for it: the first page shown, a typed zoom kept in the
// settings store, Find with F3 and Shift+F3 across pages, Escape closing it
// so that the job returns; Page Up and Page Down on the page, and Print and
// Print Current Page sending pages to a queue of a private scheduler; a
// window's picture previewed as one page.
#include <gtest/gtest.h>

#include <cstring>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <string>
#include <tuple>
#include <vector>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/print.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/printjob.h"
#include "files/qkname.h"
#include "gui/eventloop.h"
#include "gui/windowsettings.h"
#include "print/nwprinting.h"
#include "print/printjobs.h"
#include "support/privatecups.h"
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

// Whether the zoom box's entry shows its whole text: the text's pixels lie
// inside the entry as GTK laid it out.
bool zoomTextShowsWhole(wxWindow* frame)
{
    auto* zoomBox = control<wxComboBox>(frame, 6009);
    GtkWidget* entry = zoomBox ? gtk_bin_get_child(GTK_BIN(zoomBox->GetHandle())) : nullptr;
    if (!entry || !GTK_IS_ENTRY(entry))
        return false;
    int x = 0, y = 0, width = 0, height = 0;
    gtk_entry_get_layout_offsets(GTK_ENTRY(entry), &x, &y);
    pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(entry)), &width, &height);
    return width > 0 && x >= 0 && x + width <= gtk_widget_get_allocated_width(entry);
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
    bool pageShown = false, zoomShown = false;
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
            zoomShown = zoomTextShowsWhole(job.previewFrame);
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
    EXPECT_TRUE(zoomShown) << "the zoom box cuts \"150%\"";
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

namespace {

void sendPageKey(wxWindow* canvas, int code, bool control)
{
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = code;
    event.SetControlDown(control);
    event.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(event);
}

// The text of the control bar's page box (the toolkit's own, the text field
// that is not the search field).
std::string pageBoxText(wxWindow* frame)
{
    auto* search = control<wxTextCtrl>(frame, 6013);
    for (wxWindow* child : search->GetParent()->GetChildren()) {
        auto* box = dynamic_cast<wxTextCtrl*>(child);
        if (box && box != search)
            return box->GetValue().ToStdString();
    }
    return "";
}

int viewTop(wxWindow* frame)
{
    int x = 0, y = 0;
    previewOf(frame)->GetCanvas()->GetViewStart(&x, &y);
    return y;
}

// The printer dialog answered at once with the queue "desk".
int chooseDesk(PrinterDialogChoice* choice)
{
    snprintf(choice->printerName, sizeof choice->printerName, "desk");
    return 1;
}

// A PostScript document's page count and text.
std::pair<int, std::string> documentPages(const std::string& postScript)
{
    TempDir dir;
    writeFile(dir.file("job.ps"), postScript);
    EXPECT_EQ(runProcess({"/usr/bin/ps2pdf", "job.ps", "job.pdf"}, dir.path(), "", 60).exitCode, 0);
    const std::string info = runProcess({"/usr/bin/pdfinfo", "job.pdf"}, dir.path(), "", 60).standardOutput;
    const size_t pages = info.find("Pages:");
    return {pages == std::string::npos ? 0 : atoi(info.c_str() + pages + 6),
            runProcess({"/usr/bin/pdftotext", "job.pdf", "-"}, dir.path(), "", 60).standardOutput};
}

// A printer chosen with "/select" while the process has no display
// connection (none at its start, or the display went away) fails the
// choice with 6215 instead of ending the process inside the toolkit. Played
// in a child process whose toolkit lost its default display.
TEST(WxPrinterDialog, SelectWithoutADisplayFailsTheChoice)
{
    installPrintJobServices();
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        gdk_display_manager_set_default_display(gdk_display_manager_get(), nullptr);
        PrintJob* job = createPrintJob(PRINT_MODE_PASSTHROUGH, 1, "select");
        int answer = job ? job->selectPrinter("PRN:/select") : -1;
        _exit(answer == ERR_PRINTER_DIALOG_INIT ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

TEST(WxPrintPreview, PageKeysTurnPagesAtTheEdgesAndThePrintButtonsSendPages)
{
    TemporaryStore store;
    PrivateCups cups;
    JobListener desk;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    cups.useInThisProcess();
    auto savedDialog = qkNameHooks.printerSetupDialog;
    qkNameHooks.printerSetupDialog = chooseDesk;
    NWPrintingPreview job(1, "preview keys");
    ASSERT_EQ(job.selectPrinter("PREVIEW:/desk"), 0);
    const std::string data = "FIRST PAGE\fSECOND PAGE\fTHIRD PAGE";
    char* bytes = static_cast<char*>(ZV_MALLOC(data.size()));
    memcpy(bytes, data.data(), data.size());
    std::vector<int> pages;
    std::vector<std::string> pageBoxes;
    int topAfterPageUp = -1, topAfterPageDown = -1;
    auto key = [&](int scrollTo, int code, bool control) {
        wxWindow* canvas = previewOf(job.previewFrame)->GetCanvas();
        if (scrollTo >= 0)
            static_cast<wxScrolledWindow*>(canvas)->Scroll(0, scrollTo);
        sendPageKey(canvas, code, control);
        pages.push_back(previewOf(job.previewFrame)->GetCurrentPage());
        pageBoxes.push_back(pageBoxText(job.previewFrame));
    };
    PreviewScript script({
        [&] {
            wxPrintPreviewBase* preview = previewOf(job.previewFrame);
            if (!preview || !job.previewFrame->IsShown())
                return false;
            // At 200 % a page is taller than the screen.
            auto* zoomBox = control<wxComboBox>(job.previewFrame, 6009);
            zoomBox->SetValue("200");
            sendCommand(zoomBox, wxEVT_TEXT_ENTER, 6009);
            return true;
        },
        [&] {
            key(0, WXK_PAGEUP, false);           // the first page has none before it: 1
            key(-1, WXK_PAGEDOWN, true);         // Ctrl: at once: 2
            key(0, WXK_PAGEUP, false);           // at the top: 1, near its end
            topAfterPageUp = viewTop(job.previewFrame);
            key(100000, WXK_PAGEDOWN, false);    // at the bottom: 2, at its top
            topAfterPageDown = viewTop(job.previewFrame);
            key(0, WXK_PAGEDOWN, false);         // at the top: it scrolls: 2
            return true;
        },
        [&] {
            sendCommand(control<wxButton>(job.previewFrame, 6010), wxEVT_BUTTON, 6010);
            return true;
        },
        [&] {
            sendCommand(control<wxButton>(job.previewFrame, wxID_PREVIEW_PRINT), wxEVT_BUTTON, wxID_PREVIEW_PRINT);
            return true;
        },
        [&] {
            sendCommand(job.previewFrame, wxEVT_MENU, 6006);
            return true;
        },
    });
    EXPECT_EQ(job.printBuffer(bytes, static_cast<int>(data.size())), 0);
    qkNameHooks.printerSetupDialog = savedDialog;
    EXPECT_EQ(script.done, 5u);
    EXPECT_EQ(job.pageCount, 3);
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 1, 2, 2}));
    // The page box follows the pages the keys turn (the first key turns none).
    EXPECT_EQ(std::vector<std::string>(pageBoxes.begin() + 1, pageBoxes.end()),
              (std::vector<std::string>{"2", "1", "2", "2"}));
    EXPECT_GT(topAfterPageUp, 0);
    EXPECT_EQ(topAfterPageDown, 0);
    // Print Current Page sent page 2 alone; Print sent the three.
    std::vector<std::string> jobs = desk.jobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    auto [count, text] = documentPages(jobs[0]);
    EXPECT_EQ(count, 1);
    EXPECT_NE(text.find("SECOND"), std::string::npos) << text;
    std::tie(count, text) = documentPages(jobs[1]);
    EXPECT_EQ(count, 3);
    for (const char* page : {"FIRST", "SECOND", "THIRD"})
        EXPECT_NE(text.find(page), std::string::npos) << text;
}

TEST(WxPrintPreview, AScreenImageIsPreviewedAsOnePage)
{
    TemporaryStore store;
    PrivateCups cups;
    JobListener desk;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    cups.useInThisProcess();
    installPrintJobServices();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "shown", wxPoint(0, 0), wxSize(300, 200));
    frame->SetBackgroundColour(wxColour(0, 0, 200));
    frame->Show();
    processEventsUntilIdle();
    wxWindow* previewFrame = nullptr;
    int maxPage = 0;
    PreviewScript script({
        [&] {
            for (wxWindow* top : wxTopLevelWindows)
                if (previewOf(top))
                    previewFrame = top;
            if (!previewFrame)
                return false;
            wxPrintout* printout = previewOf(previewFrame)->GetPrintout();
            maxPage = printout->HasPage(1) ? (printout->HasPage(2) ? 2 : 1) : 0;
            return true;
        },
        [&] {
            sendCommand(previewFrame, wxEVT_MENU, 6006);
            return true;
        },
    });
    printWindowImage(frame, "PREVIEW:/desk");
    frame->Destroy();
    processEventsUntilIdle();
    EXPECT_EQ(script.done, 2u);
    EXPECT_EQ(maxPage, 1);
    // Previewed, not printed.
    EXPECT_TRUE(desk.jobs(1, 1).empty());
}
