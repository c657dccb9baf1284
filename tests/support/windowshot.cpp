// windowshot.cpp - grabbing a window from the X server and comparing its
// console cells with the character window's painter.
#include "support/windowshot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "gui/toolkit/eventloop.h"
#include "gui/toolkit/wxtext.h"
#include "gui/windows/statusbar.h"
#include "gui/windows/textwin.h"
#include "screen/fonts.h"

// After the toolkit and the test framework, whose names X11's macros would
// take.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

std::vector<std::string> bottomRows(const std::vector<std::string>& lines, int rows, int columns)
{
    std::vector<std::string> shown(static_cast<size_t>(rows));
    for (const std::string& line : lines) {
        size_t from = 0;
        do {
            shown.erase(shown.begin());
            shown.push_back(line.substr(from, static_cast<size_t>(columns)));
            from += static_cast<size_t>(columns);
        } while (from < line.size());
    }
    return shown;
}

namespace {

// The toolkit, started once in the test process on its own display, with
// the fonts zvcombined ships beside itself.
bool toolkitReady()
{
    static int state = 0;
    if (state == 0) {
        state = -1;
        int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (registerTerminalFonts(ZV_FONT_DIR "/") == 2 && wxEntryStart(argc, argv) && wxTheApp &&
            wxTheApp->CallOnInit()) {
            activateEventLoop();
            state = 1;
        }
    }
    return state == 1;
}

// The cells as a character window of the runtime paints them at this cell
// size.
wxImage paintedCells(const ConsoleCells& expected, int cellWidth, int cellHeight)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "cells");
    Attribute start;
    start.flags = 0x07;
    TextWin* window = new TextWin(frame, expected.rows, expected.columns, start);
    window->reloadFonts();
    window->setCellSize(cellWidth, cellHeight);
    for (int row = 0; row < expected.rows && row < static_cast<int>(expected.text.size()); row++) {
        std::string text = expected.text[static_cast<size_t>(row)];
        text.resize(static_cast<size_t>(expected.columns), ' ');
        window->grid().putText(row, 0, expected.columns, reinterpret_cast<const uint8_t*>(text.data()), start, 0);
    }
    wxBitmap bitmap(expected.columns * cellWidth, expected.rows * cellHeight);
    {
        wxMemoryDC dc(bitmap);
        window->paintCells(dc, wxRect(bitmap.GetSize()));
    }
    delete window;
    frame->Destroy();
    processEventsUntilIdle();
    return bitmap.ConvertToImage();
}

bool consoleColour(uint32_t p)
{
    return (p >> 16 & 0xFF) <= 192 && (p >> 8 & 0xFF) <= 192 && (p & 0xFF) <= 192;
}

// The first row of the cell area: below the frame's menu bar, when it has one.
int cellAreaTop(const WindowShot& shot)
{
    int top = 0;
    while (top < shot.height && !consoleColour(shot.pixel(0, top)))
        top++;
    return top < shot.height ? top : 0;
}

// The cell area reaches from its corner as far as the console's colours
// (light grey on black and the blends of the two) go along its top row and
// its left column.
int extentOf(const WindowShot& shot, bool across, int top)
{
    int n = 0;
    int limit = across ? shot.width : shot.height - top;
    while (n < limit && consoleColour(across ? shot.pixel(n, top) : shot.pixel(0, top + n)))
        n++;
    return n;
}

void keepShot(const WindowShot& shot)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "unknown";
    for (char& c : name)
        if (c == '/')
            c = '_';
    mkdir("screenshots", 0755);
    std::string path = "screenshots/" + name + ".ppm";
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        writePpm(shot, path);
}

}  // namespace

std::string compareConsoleCells(const WindowShot& shot, const ConsoleCells& expected)
{
    if (shot.width <= 0 || shot.height <= 0)
        return "no picture of the window";
    if (!toolkitReady())
        return "the toolkit cannot start";
    const int top = cellAreaTop(shot);
    const int cellWidth = extentOf(shot, true, top) / expected.columns;
    const int cellHeight = extentOf(shot, false, top) / expected.rows;
    std::string difference;
    if (cellWidth <= 0 || cellHeight <= 0) {
        difference = "no cell area at the window's corner";
    } else {
        wxImage painted = paintedCells(expected, cellWidth, cellHeight);
        int wrongCells = 0;
        for (int row = 0; row < expected.rows; row++)
            for (int column = 0; column < expected.columns; column++) {
                if (row == expected.caretRow && column == expected.caretColumn)
                    continue;
                bool same = true;
                for (int y = row * cellHeight; same && y < (row + 1) * cellHeight; y++)
                    for (int x = column * cellWidth; same && x < (column + 1) * cellWidth; x++) {
                        uint32_t want = static_cast<uint32_t>(painted.GetRed(x, y)) << 16 |
                                        static_cast<uint32_t>(painted.GetGreen(x, y)) << 8 | painted.GetBlue(x, y);
                        same = shot.pixel(x, top + y) == want;
                    }
                if (!same && wrongCells++ == 0)
                    difference = "cell " + std::to_string(row) + "," + std::to_string(column) + " differs";
            }
        if (wrongCells)
            difference += " (" + std::to_string(wrongCells) + " cells in all, cells of " +
                          std::to_string(cellWidth) + "x" + std::to_string(cellHeight) + " pixels)";
    }
    if (!difference.empty())
        keepShot(shot);
    return difference;
}

namespace {

// The frame's pixels once two grabs a moment apart agree (its first paint
// has come).
bool grabPaintedFrame(wxFrame* frame, WindowShot& shot)
{
    WindowShot before;
    for (int tries = 0; tries < 500; tries++) {
        // The test display is shared: another test's window mapped since
        // may cover the frame, and the server gives a covered part's pixels
        // as that window's.
        frame->Raise();
        processEventsUntilIdle();
        wxMilliSleep(20);
        GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
        if (!window || !grabWindow("", gdk_x11_window_get_xid(window), shot))
            return false;
        // A frame the toolkit has not painted yet, or one still covered, is
        // black where a painted one shows its grey face: a painted bar is
        // mostly not black.
        size_t black = 0;
        for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
            black += shot.rgb[i] == 0 && shot.rgb[i + 1] == 0 && shot.rgb[i + 2] == 0;
        bool unpainted = black * 3 * 2 > shot.rgb.size();
        if (tries > 2 && shot.rgb == before.rgb && !unpainted)
            return true;
        before = shot;
    }
    return false;
}

}  // namespace

std::string compareStatusFields(const WindowShot& shot, const std::map<int, std::string>& texts)
{
    if (shot.width <= 0 || shot.height <= 0)
        return "no picture of the window";
    if (texts.empty() || texts.begin()->first < 0 || texts.rbegin()->first > 7)
        return "no slots to compare";
    if (!toolkitReady())
        return "the toolkit cannot start";
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "status");
    StatusBarControl* bar = new StatusBarControl(frame, true);
    frame->SetStatusBar(bar);
    frame->SetClientSize(shot.width, 100);
    // The screen's bottom right corner, clear of the windows the other tests
    // of the display open at its top left.
    wxSize screen = wxGetDisplaySize(), outer = frame->GetSize();
    frame->Move(std::max(0, screen.x - outer.x), std::max(0, screen.y - outer.y));
    frame->Show();
    processEventsUntilIdle();
    Attribute start;
    start.reset(0x3007);
    for (int slot = 0; slot < 8; slot++) {
        auto text = texts.find(slot);
        bar->setFieldText(slot, start, " " + bytesToWx(text == texts.end() ? "" : text->second.c_str()));
    }
    WindowShot drawn;
    std::string difference;
    std::vector<wxRect> panes;
    int barHeight = 0;
    if (!grabPaintedFrame(frame, drawn)) {
        difference = "the status bar made here could not be grabbed";
    } else if (drawn.width != shot.width) {
        difference = "the status bar made here is " + std::to_string(drawn.width) + " pixels wide, the window " +
                     std::to_string(shot.width);
    } else {
        for (const auto& [slot, text] : texts)
            panes.push_back(bar->pane(slot)->GetRect());
        barHeight = bar->GetSize().y;
    }
    frame->Destroy();
    processEventsUntilIdle();
    if (difference.empty() && (barHeight <= 0 || barHeight > shot.height || barHeight > drawn.height))
        difference = "no status bar to compare";
    int wrong = 0;
    if (!difference.empty())
        panes.clear();
    for (const wxRect& pane : panes)
        for (int y = pane.y; y < pane.y + pane.height && y < barHeight; y++)
            for (int x = pane.x; x < pane.x + pane.width && x < shot.width; x++)
                if (shot.pixel(x, shot.height - barHeight + y) != drawn.pixel(x, drawn.height - barHeight + y) &&
                    wrong++ == 0)
                    difference = "the status bar differs first at " + std::to_string(x) + "," +
                                 std::to_string(shot.height - barHeight + y);
    if (wrong)
        difference += " (" + std::to_string(wrong) + " pixels in all)";
    if (!difference.empty()) {
        keepShot(shot);
        mkdir("screenshots", 0755);
        writePpm(drawn, "screenshots/status-drawn.ppm");
    }
    return difference;
}

uint32_t mostCommonColour(const WindowShot& shot, int fromY, int toY, int step)
{
    std::map<uint32_t, int> counts;
    for (int y = fromY; y < toY; y += step)
        for (int x = 0; x < shot.width; x += step)
            counts[shot.pixel(x, y)]++;
    uint32_t best = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            best = colour;
            most = count;
        }
    return best;
}

bool sameAsLastGrab(std::vector<uint8_t>& previous, const std::vector<uint8_t>& pixels)
{
    const bool same = previous == pixels;
    previous = pixels;
    return same;
}
