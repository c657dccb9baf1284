// preview_test.cpp - the print preview, driven inside the test process while
// the job waits for it: the first page shown, a typed zoom kept in the
// settings store, Find with F3 and Shift+F3 across pages, Escape closing it
// so that the job returns; every control of the tool bar laid out whole at
// every size; Page Up and Page Down on the page, and Print and
// Print Current Page sending pages to a queue of a private scheduler; a
// window's picture previewed as one page.
#include <gtest/gtest.h>

#include <algorithm>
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
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/printjob.h"
#include "files/qkname.h"
#include "gui/toolkit/eventloop.h"
#include "gui/toolkit/windowsettings.h"
#include "gui/toolkit/wxtext.h"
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

// The controls of the preview's tool bar that the toolkit lays out in less
// room than it asks for them (each as "type WxH < WxH"), empty when none is.
std::string squeezedBarControls(wxWindow* frame)
{
    auto* search = control<wxTextCtrl>(frame, 6013);
    if (!search)
        return "no tool bar";
    std::string squeezed;
    for (wxWindow* child : search->GetParent()->GetChildren()) {
        GtkWidget* widget = static_cast<GtkWidget*>(child->GetHandle());
        if (!child->IsShown() || !widget)
            continue;
        GtkAllocation given;
        gtk_widget_get_allocation(widget, &given);
        int width = 0, height = 0;
        gtk_widget_get_preferred_width(widget, &width, nullptr);
        gtk_widget_get_preferred_height_for_width(widget, std::max(given.width, width), &height, nullptr);
        if (given.width < width || given.height < height)
            squeezed += std::string(G_OBJECT_TYPE_NAME(widget)) + " " + std::to_string(given.width) + "x" +
                        std::to_string(given.height) + " < " + std::to_string(width) + "x" + std::to_string(height) +
                        "; ";
    }
    return squeezed;
}

}  // namespace

// Every control of the preview's tool bar, the page box and the search
// field among them, is laid out in at least the room the toolkit asks for
// it: at the frame's first size and at the least size the frame allows,
// where the bar's rows wrap. A squeezed control is a layout the toolkit
// complains about on standard error when the window shrinks.
TEST(WxPrintPreview, NoControlOfTheToolBarIsSqueezedAtAnySize)
{
    TemporaryStore store;
    NWPrintingPreview job(1, "preview bar");
    job.useDefaultPrinter();
    const std::string data = "ONE PAGE";
    char* bytes = static_cast<char*>(ZV_MALLOC(data.size()));
    memcpy(bytes, data.data(), data.size());
    int waited = 0;
    std::string atFirst = "not looked at", atLeast = "not looked at";
    wxSize leastClient;
    PreviewScript script({
        [&] {
            wxPrintPreviewBase* preview = previewOf(job.previewFrame);
            if (!preview || !job.previewFrame->IsShown() || preview->GetCurrentPage() != 1 || ++waited < 3)
                return false;
            atFirst = squeezedBarControls(job.previewFrame);
            job.previewFrame->SetClientSize(wxSize(1, 1));
            waited = 0;
            return true;
        },
        [&] {
            if (++waited < 3)
                return false;
            leastClient = job.previewFrame->GetClientSize();
            atLeast = squeezedBarControls(job.previewFrame);
            return true;
        },
        [&] {
            sendCommand(job.previewFrame, wxEVT_MENU, 6006);
            return true;
        },
    });
    EXPECT_EQ(job.printBuffer(bytes, static_cast<int>(data.size())), 0);
    EXPECT_EQ(script.done, 3u);
    EXPECT_EQ(atFirst, "");
    EXPECT_EQ(atLeast, "") << "at " << leastClient.x << "x" << leastClient.y;
    EXPECT_LT(leastClient.x, 500) << "the frame is not made narrower than one row of the bar";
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

// Print Current Page on a queue that rejects jobs sends nothing, and says
// so at once in a box (the test answers it with OK); the preview goes on
// and the job ends as it would have.
TEST(WxPrintPreview, APageTheQueueRejectsIsToldToTheUser)
{
    TemporaryStore store;
    PrivateCups cups;
    JobListener desk;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    cups.useInThisProcess();
    TempDir dir;
    ProcessResult rejected =
        runProcess({"/usr/sbin/cupsreject", "desk"}, dir.path(), "", 60, {"CUPS_SERVER=" + cups.server()});
    ASSERT_EQ(rejected.exitCode, 0) << rejected.standardError;
    auto savedDialog = qkNameHooks.printerSetupDialog;
    qkNameHooks.printerSetupDialog = chooseDesk;
    NWPrintingPreview job(1, "rejected page");
    ASSERT_EQ(job.selectPrinter("PREVIEW:/desk"), 0);
    const std::string data = "FIRST PAGE\fSECOND PAGE";
    char* bytes = static_cast<char*>(ZV_MALLOC(data.size()));
    memcpy(bytes, data.data(), data.size());
    std::string told;
    PreviewScript script({
        [&] {
            wxPrintPreviewBase* preview = previewOf(job.previewFrame);
            if (!preview || !job.previewFrame->IsShown())
                return false;
            // The box is modal: the click is made after this step returns.
            wxTheApp->CallAfter([&] {
                sendCommand(control<wxButton>(job.previewFrame, 6010), wxEVT_BUTTON, 6010);
            });
            return true;
        },
        [&] {
            for (wxWindow* top : wxTopLevelWindows) {
                auto* box = dynamic_cast<wxGenericMessageDialog*>(top);
                if (!box || !box->IsModal())
                    continue;
                told = wxToBytes(box->GetMessage());
                box->EndModal(wxID_OK);
                return true;
            }
            return false;
        },
        [&] {
            sendCommand(job.previewFrame, wxEVT_MENU, 6006);
            return true;
        },
    });
    EXPECT_EQ(job.printBuffer(bytes, static_cast<int>(data.size())), 0);
    qkNameHooks.printerSetupDialog = savedDialog;
    EXPECT_EQ(script.done, 3u);
    EXPECT_NE(told.find("Printing the current page on desk"), std::string::npos) << told;
    EXPECT_NE(told.find("failed (error 6270): nothing was printed."), std::string::npos) << told;
    EXPECT_TRUE(desk.jobs(1, 2).empty());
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

namespace {

// Where the ink of a line of text lies on a page: its first and last dark
// columns and rows (pixels from the page's top-left corner) inside a band
// around its baseline (inches).
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
};

template <typename Grey>
Ink inkOfLine(Grey grey, int pageLeft, int pageTop, int width, int height, double ppi, double baseline)
{
    Ink ink;
    const int from = pageTop + static_cast<int>((baseline - 0.14) * ppi);
    const int to = std::min(height, pageTop + static_cast<int>((baseline + 0.03) * ppi));
    for (int y = std::max(0, from); y < to; y++)
        for (int x = pageLeft; x < width; x++)
            if (grey(x, y) < 128) {
                const int px = x - pageLeft, py = y - pageTop;
                ink.left = ink.left < 0 ? px : std::min(ink.left, px);
                ink.right = std::max(ink.right, px);
                ink.top = ink.top < 0 ? py : std::min(ink.top, py);
                ink.bottom = std::max(ink.bottom, py);
            }
    return ink;
}

}  // namespace

// At 100 % the preview shows the paper at its own size at the screen's
// resolution, and its text where the printed page has it: lines of 40
// characters at 10, 12 and 17 characters an inch, their ink in the preview
// beside their ink on the printed page rendered at the same resolution.
TEST(WxPrintPreview, AtOneHundredPercentThePageIsThePrintedPagesSize)
{
    TemporaryStore store;
    NWPrintingPreview job(1, "preview size");
    job.useDefaultPrinter();
    const std::string run(40, 'M');
    const std::string data = run + "\r\n\x1b(s12H" + run + "\r\n\x1b(s17H" + run + "\r\n";
    char* bytes = static_cast<char*>(ZV_MALLOC(data.size()));
    memcpy(bytes, data.data(), data.size());
    WindowShot shot;
    int ppiX = 0, ppiY = 0, waited = 0;
    // The page: the first row with a long run of white, inside its outline.
    auto grey = [&](int x, int y) { return static_cast<int>((shot.pixel(x, y) >> 8) & 0xFF); };
    int pageLeft = -1, pageTop = -1, pageWidth = 0;
    auto findPage = [&] {
        pageLeft = pageTop = -1;
        pageWidth = 0;
        for (int y = 0; y < shot.height && pageTop < 0; y++)
            for (int x = 0; x < shot.width;) {
                int end = x;
                while (end < shot.width && shot.pixel(end, y) == 0xFFFFFF)
                    end++;
                if (end - x > 300) {
                    pageTop = y;
                    pageLeft = x + 1;
                    pageWidth = end - x - 1;
                    break;
                }
                x = end + 1;
            }
    };
    // Dark pixels inside the page, down to below the first line.
    auto pageHasInk = [&] {
        findPage();
        if (pageTop < 0 || ppiX <= 0)
            return false;
        for (int y = pageTop + 2; y < std::min(shot.height, pageTop + ppiX); y++)
            for (int x = pageLeft + 2; x < pageLeft + pageWidth - 3; x++)
                if (grey(x, y) < 128)
                    return true;
        return false;
    };
    PreviewScript script({
        [&] {
            wxPrintPreviewBase* preview = previewOf(job.previewFrame);
            if (!preview || !job.previewFrame->IsShown() || preview->GetCurrentPage() != 1)
                return false;
            job.previewFrame->SetSize(0, 0, 1200, 1000);
            auto* zoomBox = control<wxComboBox>(job.previewFrame, 6009);
            zoomBox->SetValue("100");
            sendCommand(zoomBox, wxEVT_TEXT_ENTER, 6009);
            preview->GetPrintout()->GetPPIScreen(&ppiX, &ppiY);
            return true;
        },
        [&] {
            // The page is drawn once the toolkit paints it, later on a busy
            // machine: the grab counts once the page shows the first line's
            // ink.
            if (++waited < 4)
                return false;
            job.previewFrame->Raise();
            GtkWidget* widget = static_cast<GtkWidget*>(job.previewFrame->GetHandle());
            GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
            return (window && grabWindow("", gdk_x11_window_get_xid(window), shot) && pageHasInk()) ||
                   waited > 60;
        },
        [&] {
            sendCommand(job.previewFrame, wxEVT_MENU, 6006);
            return true;
        },
    });
    EXPECT_EQ(job.printBuffer(bytes, static_cast<int>(data.size())), 0);
    ASSERT_EQ(script.done, 3u);
    ASSERT_GT(ppiX, 0);
    ASSERT_EQ(ppiX, ppiY);
    ASSERT_GT(shot.width, 0);

    findPage();
    mkdir("screenshots", 0755);
    writePpm(shot, "screenshots/WxPrintPreview.OneHundredPercent.ppm");
    ASSERT_GE(pageTop, 0) << "no page: screenshots/WxPrintPreview.OneHundredPercent.ppm";
    EXPECT_NEAR(pageWidth, 8.5 * ppiX, 2) << "the page is " << 100.0 * pageWidth / (8.5 * ppiX)
                                          << " % of the paper at " << ppiX << " pixels an inch";

    // The printed page at the screen's resolution.
    std::string document;
    ASSERT_EQ(job.renderPostScript(&document, 1, 1), 0);
    TempDir dir;
    writeFile(dir.file("job.ps"), document);
    ASSERT_EQ(runProcess({"/usr/bin/ps2pdf", "job.ps", "job.pdf"}, dir.path(), "", 60).exitCode, 0);
    ASSERT_EQ(runProcess({"/usr/bin/pdftoppm", "-r", std::to_string(ppiX), "-gray", "-png", "-singlefile", "job.pdf",
                          "page"},
                         dir.path(), "", 60)
                  .exitCode,
              0);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage printed;
    ASSERT_TRUE(printed.LoadFile(dir.file("page.png"), wxBITMAP_TYPE_PNG));
    auto printedGrey = [&](int x, int y) { return static_cast<int>(printed.GetRed(x, y)); };

    const int cpis[] = {10, 12, 17};
    for (int line = 0; line < 3; line++) {
        SCOPED_TRACE(cpis[line]);
        const double baseline = 0.625 + line / 6.0;
        const Ink shown = inkOfLine(grey, pageLeft, pageTop, std::min(shot.width, pageLeft + pageWidth), shot.height,
                                    ppiX, baseline);
        const Ink paper = inkOfLine(printedGrey, 0, 0, printed.GetWidth(), printed.GetHeight(), ppiX, baseline);
        ASSERT_GE(shown.left, 0);
        ASSERT_GE(paper.left, 0);
        // Forty characters at the pitch from a quarter inch in.
        EXPECT_NEAR(paper.right - paper.left, 40.0 / cpis[line] * ppiX, 0.6 * ppiX / cpis[line]);
        EXPECT_NEAR(shown.left, paper.left, 2);
        EXPECT_NEAR(shown.right, paper.right, 2) << "the line is " << 100.0 * (shown.right - shown.left) /
                                                        (paper.right - paper.left) << " % of the printed one";
        EXPECT_NEAR(shown.top, paper.top, 2);
        EXPECT_NEAR(shown.bottom, paper.bottom, 2);
    }
}

// Find scrolls the page so that the match lies 50 pixels below the view's
// top, at the page's size on the screen at the zoom (200 %): the match's
// baseline is on the 20th line, 0.625 + 19/6 inches down the page.
TEST(WxPrintPreview, FindScrollsToTheMatchAtTheZoomShown)
{
    TemporaryStore store;
    NWPrintingPreview job(1, "preview find");
    job.useDefaultPrinter();
    std::string data;
    for (int line = 1; line < 20; line++)
        data += "LINE " + std::to_string(line) + "\r\n";
    data += "THE NEEDLE IS HERE\r\n";
    char* bytes = static_cast<char*>(ZV_MALLOC(data.size()));
    memcpy(bytes, data.data(), data.size());
    int ppi = 0, unitY = 0, viewY = -1;
    PreviewScript script({
        [&] {
            wxPrintPreviewBase* preview = previewOf(job.previewFrame);
            if (!preview || !job.previewFrame->IsShown() || preview->GetCurrentPage() != 1)
                return false;
            job.previewFrame->SetSize(0, 0, 1200, 1000);
            auto* zoomBox = control<wxComboBox>(job.previewFrame, 6009);
            zoomBox->SetValue("200");
            sendCommand(zoomBox, wxEVT_TEXT_ENTER, 6009);
            int ppiY = 0;
            preview->GetPrintout()->GetPPIScreen(&ppi, &ppiY);
            return true;
        },
        [&] {
            auto* search = control<wxTextCtrl>(job.previewFrame, 6013);
            search->SetValue("needle");
            sendCommand(search, wxEVT_TEXT_ENTER, 6013);
            wxScrolledWindow* canvas = previewOf(job.previewFrame)->GetCanvas();
            int unitX = 0, viewX = 0;
            canvas->GetScrollPixelsPerUnit(&unitX, &unitY);
            canvas->GetViewStart(&viewX, &viewY);
            return true;
        },
        [&] {
            sendCommand(job.previewFrame, wxEVT_MENU, 6006);
            return true;
        },
    });
    EXPECT_EQ(job.printBuffer(bytes, static_cast<int>(data.size())), 0);
    ASSERT_EQ(script.done, 3u);
    ASSERT_GT(ppi, 0);
    ASSERT_GT(unitY, 0);
    const double baseline = (0.625 + 19.0 / 6) * ppi * 2;
    EXPECT_NEAR(viewY * unitY, baseline - 50, unitY) << "the view's top at " << viewY * unitY << " pixels, "
                                                     << ppi << " pixels an inch";
}
