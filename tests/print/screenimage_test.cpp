// screenimage_test.cpp - the screen image print: a window's pixels, as it
// draws them, printed as one page on a CUPS queue of a private scheduler, the picture 7 inches wide at 0.75 inch from the paper's top
// and left edges; and the program side's screen print asking for it.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "core/config.h"
#include "gui/toolkit/eventloop.h"
#include "interp/printers.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "print/printjobs.h"
#include "support/privatecups.h"
#include "support/testsupport.h"
#include "support/windowshot.h"

namespace {

// A top-level frame of 400 × 300 pixels: its left half red, its right half
// blue, shown and painted.
class HalvesFrame {
public:
    HalvesFrame() : frame(new wxFrame(nullptr, wxID_ANY, "halves", wxPoint(0, 0), wxSize(400, 300)))
    {
        auto* left = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 300));
        left->SetBackgroundColour(wxColour(220, 0, 0));
        auto* right = new wxPanel(frame, wxID_ANY, wxPoint(200, 0), wxSize(200, 300));
        right->SetBackgroundColour(wxColour(0, 0, 220));
        frame->Show();
        for (int tries = 0; tries < 100 && !painted(); tries++) {
            frame->Raise();
            processEventsUntilIdle();
            usleep(20000);
        }
    }
    ~HalvesFrame()
    {
        frame->Destroy();
        processEventsUntilIdle();
    }
    bool painted()
    {
        GtkWidget* widget = static_cast<GtkWidget*>(frame->GetHandle());
        GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
        WindowShot shot;
        return window && grabWindow("", gdk_x11_window_get_xid(window), shot) && shot.width >= 400 &&
               shot.pixel(100, 150) == 0xDC0000 && shot.pixel(300, 150) == 0x0000DC;
    }
    wxFrame* frame;
};

// The document's first page at 20 pixels an inch.
wxImage firstPage(const std::string& postScript)
{
    TempDir dir;
    writeFile(dir.file("job.ps"), postScript);
    EXPECT_EQ(runProcess({"/usr/bin/ps2pdf", "job.ps", "job.pdf"}, dir.path(), "", 60).exitCode, 0);
    ProcessResult r = runProcess({"/usr/bin/pdftoppm", "-r", "20", "-f", "1", "-l", "1", "-png", "-singlefile",
                                  "job.pdf", "page"},
                                 dir.path(), "", 60);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage page;
    EXPECT_TRUE(page.LoadFile(dir.file("page.png"), wxBITMAP_TYPE_PNG));
    return page;
}

// The colour at a place of the page, in inches.
uint32_t colourAt(const wxImage& page, double x, double y)
{
    const int px = static_cast<int>(x * 20), py = static_cast<int>(y * 20);
    return static_cast<uint32_t>(page.GetRed(px, py)) << 16 | page.GetGreen(px, py) << 8 | page.GetBlue(px, py);
}

bool closeTo(uint32_t colour, uint32_t wanted)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((wanted >> shift) & 0xFF)) > 40)
            return false;
    return true;
}

std::string printed;

void catchScreenImage(const RemoteCall& call)
{
    printed = call.text(0) ? call.text(0) : "";
}

}  // namespace

TEST(WxScreenImage, AWindowsPicturePrintsAsOnePageOnAWinPrinter)
{
    PrivateCups cups;
    JobListener desk;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    cups.useInThisProcess();
    installPrintJobServices();
    {
        // Other tests' windows may cover it: its picture is its own drawing.
        HalvesFrame halves;
        printWindowImage(halves.frame, "win:/desk");
        // A printer that cannot be chosen prints nothing.
        printWindowImage(halves.frame, "WIN:/nosuch");
    }
    std::vector<std::string> jobs = desk.jobs(2, 5);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].rfind("%!PS", 0), 0u) << jobs[0].substr(0, 40);
    const wxImage page = firstPage(jobs[0]);
    ASSERT_TRUE(page.IsOk());
    // 400 × 300 pixels become 7 × 5.25 inches from (0.75, 0.75).
    EXPECT_TRUE(closeTo(colourAt(page, 0.85, 0.85), 0xDC0000)) << std::hex << colourAt(page, 0.85, 0.85);
    EXPECT_TRUE(closeTo(colourAt(page, 4.1, 5.9), 0xDC0000)) << std::hex << colourAt(page, 4.1, 5.9);
    EXPECT_TRUE(closeTo(colourAt(page, 4.4, 0.85), 0x0000DC)) << std::hex << colourAt(page, 4.4, 0.85);
    EXPECT_TRUE(closeTo(colourAt(page, 7.65, 5.9), 0x0000DC)) << std::hex << colourAt(page, 7.65, 5.9);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0.6, 0.6}, {8.0, 3.0}, {4.0, 6.2}})
        EXPECT_EQ(colourAt(page, x, y), 0xFFFFFFu) << x << "," << y;
}

TEST(WxScreenImage, TheScreenPrintAsksForAPictureOnlyWithGuiOnANativePrinter)
{
    static const RemoteHandlerEntry catching[] = {{PRINTSCREENIMAGE, catchScreenImage}};
    installRemoteHandlers(catching);
    const int32_t savedFlags = printScreenFlags;
    std::string savedOpen = printScreenOpen;
    const uint8_t row[] = "ROW";
    struct Case {
        int32_t flags;
        const char* open;
        const char* sent;
    } cases[] = {
        {PRINTSCREEN_GUI, "name=PREVIEW:/desk", "PREVIEW:/desk"},
        {PRINTSCREEN_GUI, "name=win:", "win:"},
        {PRINTSCREEN_GUI, "", "win:/select"},
    };
    for (const Case& c : cases) {
        printed = "(nothing)";
        printScreenFlags = c.flags;
        snprintf(printScreenOpen, sizeof printScreenOpen, "%s", c.open);
        EXPECT_EQ(printScreenLines(1, 3, row), 0);
        EXPECT_EQ(printed, c.sent) << c.open;
    }
    printScreenFlags = savedFlags;
    snprintf(printScreenOpen, sizeof printScreenOpen, "%s", savedOpen.c_str());
    installScreenImagePrint();
}
