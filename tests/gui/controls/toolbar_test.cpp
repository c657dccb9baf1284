// toolbar_test.cpp - the tool bar of a field on a real window: tools made
// from four arrays (picture, label, help text, status letters), refused
// value counts, separators and check and radio tools, the tool size that
// follows the character cell's height, the tool pictures scaled or centred,
// and on a display of its own the pictures as the X server shows them and
// what a click on a tool sends.
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/toolbar.h>

#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/ufcb.h"
#include "gui/windows/controlfactory.h"
#include "gui/models/fieldspec.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/multidata.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "gui/windows/textwin.h"
#include "gui/controls/toolbar.h"
#include "../fieldwindow.h"
#include "../guiframe.h"
#include "interp/remotecalls.h"
#include "../multivalues.h"
#include "../pumpedtool.h"
#include "screen/controltypes.h"
#include "screen/pictures.h"
#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/windowshot.h"

namespace {

// A picture file of one colour.
void writePicture(const std::string& path, int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), r, g, b);
    // ASSERT_TRUE leaves only this helper, so when the file cannot be saved the test is marked as
    // failed but the caller carries on.
    ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
}

// Empties the key queue and returns its keys in the order they were popped; popKey answers -1 once
// nothing is left. Because each call drains the queue, a later call sees only the keys sent since
// the one before.
std::vector<int32_t> queuedKeys()
{
    std::vector<int32_t> keys;
    for (int32_t key; (key = popKey()) != -1;)
        keys.push_back(key);
    return keys;
}

// Gives each test a window with one tool bar field on it and no tools yet. fill and fillTools then
// print arrays into that field, and the tests compare the control's own tool list with the toolkit
// bar built from it.
class WxToolBar : public GuiFrameSuite {
protected:
    void SetUp() override
    {
        registerProgramActionHandlers();
        // The image handlers are kept for the whole process, so they are added only when no
        // earlier test has done it. Without the PNG handler writePicture could not save its files.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        ASSERT_EQ(applyDriveStatement(("C:," + dir.path() + ",x,\\").c_str()), 0);
        ASSERT_NE(openFieldWindow(unit, 6, RowCol(0, 0), 14, 70), nullptr);
        // Drops keys left from before, so that queuedKeys reports only what the test itself
        // causes.
        terminalKeys.clear();
        writePicture(dir.file("red.png"), 16, 16, 220, 0, 0);
        writePicture(dir.file("blue.png"), 16, 16, 0, 0, 220);
        field = fieldOnCells(CONTROL_TOOL_BAR, 1, 0, 1);
        field.formatLetter = 'X';
        // The area of 4 rows by 60 columns is what the size test later multiplies by the cell size
        // to get the control's expected pixels.
        field.areaRows = 4;
        field.areaColumns = 60;
        ASSERT_EQ(createScreenControl(&unit, &field, &field, false), 0);
        layoutFieldControls(&unit, &field, &field, false, 0);
        processEventsUntilIdle();
        // The cast gives null if the field got some other kind of control, and the assertion then
        // stops the setup before a test can use bar.
        bar = dynamic_cast<zvNativeToolBar*>(field.fieldData->nativeControl);
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override
    {
        // The window has to be closed before the two counts are read: they check that closing it
        // unlinked its controls and removed its control area.
        closeFieldWindow(unit);
        freeDriveTable();
        EXPECT_EQ(linkedControlCount, 0);
        EXPECT_EQ(mainControlContainer()->areaCount(), 0);
    }
    // One PRINT of the arrays into the field.
    int fill(std::vector<TestArray>& arrays)
    {
        words.clear();
        for (TestArray& array : arrays) {
            array.entry.data = array.block.data();   // the copy's own elements
            words.push_back(array.operand());
        }
        field.firstArgument = words.data();
        // This counts arrays, not their elements. A single array of nine strings gives a
        // valueCount of 1, and its nine elements are what gets refused.
        field.valueCount = static_cast<int32_t>(words.size());
        const int result = fieldPrintLeadingAttribute(&unit, &field);
        // Pending events are handled before returning, so the tests look at a bar that has
        // settled. The result is taken first and is not affected by them.
        processEventsUntilIdle();
        return result;
    }
    // Tools from the four columns of the rows: picture, label, help, status.
    int fillTools(const std::vector<std::vector<std::string>>& rows)
    {
        // Turns rows into columns, since the field takes all pictures first, then all labels, help
        // texts and status letters. Two rows {p0, l0, h0, s0} and {p1, l1, h1, s1} become {p0,
        // p1}, {l0, l1}, {h0, h1}, {s0, s1}. A row with fewer than four strings would be read past
        // its end.
        std::vector<std::string> columns[4];
        for (const auto& row : rows)
            for (size_t i = 0; i < 4; i++)
                columns[i].push_back(row[i]);
        std::vector<TestArray> arrays;
        for (const auto& column : columns)
            arrays.push_back(TestArray::strings(column, 60));
        return fill(arrays);
    }
    // The name starts with a colon and ends with the path, so options such as ":NORESIZE" can be
    // appended directly to the result.
    std::string picture(const char* name) const { return ":" + dir.file(name); }

    DefaultFieldSettings settings;
    TempDir dir;
    ufcb unit;
    cfld field;
    // A member and not a local of fill, because field.firstArgument goes on pointing into it after
    // fill has returned. The next fill replaces its contents.
    std::vector<Operand> words;
    // Borrowed from the field's control data; it is good from the end of SetUp until TearDown
    // closes the window.
    zvNativeToolBar* bar = nullptr;
};

TEST_F(WxToolBar, EightValuesMakeTwoToolsAndNineAreRefusedWith871)
{
    EXPECT_EQ(bar->GetName(), "panel");
    // The toolkit bar does not exist until a print has supplied tools; before that only the panel
    // around it is there.
    EXPECT_EQ(bar->toolkitToolBar(), nullptr);
    ASSERT_EQ(fillTools({{picture("red.png"), "Save", "Save the order", ""},
                         {picture("missing.png"), "Open", "Open an order", ""}}),
              0);
    ASSERT_EQ(bar->toolCount(), 2);
    wxToolBar* tools = bar->toolkitToolBar();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetName(), "toolbar");
    EXPECT_EQ(tools->GetParent(), static_cast<wxWindow*>(bar));
    ASSERT_EQ(tools->GetToolsCount(), 2u);
    const wxToolBarToolBase* save = tools->GetToolByPos(0);
    EXPECT_EQ(save->GetLabel(), "Save");
    EXPECT_EQ(save->GetShortHelp(), "Save the order");
    // The one help text of a tool is used for both the short and the long help.
    EXPECT_EQ(save->GetLongHelp(), "Save the order");
    EXPECT_EQ(save->GetId(), bar->tool(0).toolId);
    EXPECT_EQ(save->GetKind(), wxITEM_NORMAL);
    EXPECT_TRUE(save->GetNormalBitmap().IsOk());
    // A picture that cannot be loaded leaves its tool without one.
    EXPECT_EQ(bar->tool(1).picture, nullptr);
    EXPECT_FALSE(tools->GetToolByPos(1)->GetNormalBitmap().IsOk());
    // A click event carries just the tool's id, so two tools sharing one could not be told apart.
    EXPECT_NE(bar->tool(0).toolId, bar->tool(1).toolId);

    std::vector<TestArray> nine{TestArray::strings({"a", "b", "c", "d", "e", "f", "g", "h", "i"}, 4)};
    EXPECT_EQ(fill(nine), 871);
    // A refused print must leave everything as it was: the two earlier tools, their labels and
    // even the same toolkit bar object, which shows that nothing was rebuilt.
    EXPECT_EQ(bar->toolCount(), 2);
    EXPECT_EQ(bar->tool(0).label, std::string("Save"));
    EXPECT_EQ(bar->toolkitToolBar(), tools);
    // Numbers are values too: two arrays of 2 and 2 of text make one tool
    // per element of them all.
    std::vector<TestArray> mixed{TestArray::strings({"", ""}, 4), TestArray::numbers({7, 8}),
                                 TestArray::strings({"h1", "h2"}, 4), TestArray::strings({"", ""}, 4)};
    // Eight values again, two for each column. The numbers 7 and 8 stand in the label column, so
    // the second tool's label is the text "8".
    ASSERT_EQ(fill(mixed), 0);
    ASSERT_EQ(bar->toolCount(), 2);
    EXPECT_EQ(bar->tool(1).label, std::string("8"));
    EXPECT_EQ(bar->toolkitToolBar()->GetToolByPos(1)->GetLabel(), "8");
}

TEST_F(WxToolBar, StatusLettersMakeSeparatorsCheckAndRadioTools)
{
    // The first row has a picture, a help text and the letters CX, yet its label "-" decides: it
    // becomes a separator and not a check tool.
    ASSERT_EQ(fillTools({{picture("red.png"), "-", "ignored", "CX"},
                         {picture("red.png"), "Bold", "", "CX"},
                         {picture("blue.png"), "Left", "", "G"},
                         {"", "Plain", "", ""}}),
              0);
    wxToolBar* tools = bar->toolkitToolBar();
    ASSERT_EQ(tools->GetToolsCount(), 4u);
    EXPECT_TRUE(tools->GetToolByPos(0)->IsSeparator());
    EXPECT_TRUE(bar->tool(0).isSeparator());
    const wxToolBarToolBase* bold = tools->GetToolByPos(1);
    EXPECT_EQ(bold->GetKind(), wxITEM_CHECK);
    // C makes the check tool and X has it start pressed.
    EXPECT_TRUE(tools->GetToolState(bold->GetId()));
    const wxToolBarToolBase* left = tools->GetToolByPos(2);
    EXPECT_EQ(left->GetKind(), wxITEM_RADIO);
    // Without X a radio tool starts released, even though it is the only one in this bar.
    EXPECT_FALSE(tools->GetToolState(left->GetId()));
    const wxToolBarToolBase* plain = tools->GetToolByPos(3);
    EXPECT_EQ(plain->GetKind(), wxITEM_NORMAL);
    EXPECT_FALSE(plain->GetNormalBitmap().IsOk());
}

TEST_F(WxToolBar, ToolsFollowTheCellHeightAndTheBarIsRebuilt)
{
    ASSERT_EQ(fillTools({{picture("red.png"), "Save", "", ""}}), 0);
    // Remembers the cell size found at the start, which the end of the test puts back.
    const wxSize cell(textWin->grid().cellPixelWidth(), textWin->grid().cellPixelHeight());
    textWin->setCellSize(8, 16);
    processEventsUntilIdle();
    EXPECT_EQ(bar->toolSize(), wxSize(19, 19));
    // This pointer is used only until the next change of cell size. After that the bar is asked
    // again, as a rebuild replaces the toolkit bar.
    wxToolBar* before = bar->toolkitToolBar();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetToolBitmapSize(), wxSize(19, 19));
    EXPECT_EQ(before->GetToolByPos(0)->GetNormalBitmap().GetSize(), wxSize(19, 19));

    textWin->setCellSize(10, 20);
    processEventsUntilIdle();
    EXPECT_EQ(bar->toolSize(), wxSize(25, 25));
    ASSERT_NE(bar->toolkitToolBar(), nullptr);
    EXPECT_EQ(bar->toolkitToolBar()->GetToolBitmapSize(), wxSize(25, 25));
    EXPECT_EQ(bar->toolkitToolBar()->GetToolByPos(0)->GetNormalBitmap().GetSize(), wxSize(25, 25));
    // Still one tool: the rebuild must not add the tools a second time.
    EXPECT_EQ(bar->toolkitToolBar()->GetToolsCount(), 1u);
    // The bar stands on the control's cells, the new toolkit bar filling it.
    EXPECT_EQ(bar->GetSize(), wxSize(60 * controlCellSize().x, 4 * controlCellSize().y));
    EXPECT_EQ(bar->toolkitToolBar()->GetPosition(), wxPoint(0, 0));

    // Heights 7 and 4 give the same 5 pixels, so the tool size has a lower limit and cannot shrink
    // to nothing with tiny cells.
    for (int height : {7, 4}) {
        textWin->setCellSize(4, height);
        processEventsUntilIdle();
        EXPECT_EQ(bar->toolSize(), wxSize(5, 5)) << height;
    }
    textWin->setCellSize(cell.x, cell.y);
    processEventsUntilIdle();
}

TEST_F(WxToolBar, PicturesAreScaledOrCentredOnAColourTheyDoNotUse)
{
    wxImage wide(40, 10);
    wide.SetRGB(wxRect(0, 0, 40, 10), 0, 0, 220);
    // One red pixel in the top left corner of the blue picture shows later where the picture's
    // origin ended up.
    wide.SetRGB(wxRect(0, 0, 1, 1), 220, 0, 0);
    ASSERT_TRUE(wide.SaveFile(dir.file("wide.png"), wxBITMAP_TYPE_PNG));
    PictureSpec* scaled = loadPicture(picture("wide.png").c_str(), false);
    PictureSpec* kept = loadPicture((picture("wide.png") + ":NORESIZE").c_str(), false);
    PictureSpec* tiled = loadPicture((picture("wide.png") + ":TILE").c_str(), false);
    ASSERT_TRUE(scaled && kept && tiled);

    // Scaling squeezes 40 × 10 into the full 19 × 19, so no pixel is left uncovered and no mask is
    // needed. The far corner must therefore be blue.
    const wxImage stretched = zvNativeToolBar::toolBitmap(scaled, wxSize(19, 19)).ConvertToImage();
    EXPECT_EQ(stretched.GetSize(), wxSize(19, 19));
    EXPECT_FALSE(stretched.HasMask());
    EXPECT_EQ(stretched.GetBlue(18, 18), 220);

    // NORESIZE and TILE pictures are treated alike here: neither is scaled, and a tool shows only
    // one copy of a tiled picture.
    for (PictureSpec* unscaled : {kept, tiled}) {
        const wxImage centred = zvNativeToolBar::toolBitmap(unscaled, wxSize(19, 19)).ConvertToImage();
        ASSERT_EQ(centred.GetSize(), wxSize(19, 19));
        ASSERT_TRUE(centred.HasMask());
        // The picture's first 19 × 10 pixels, centred: rows 4 to 13.
        EXPECT_TRUE(centred.IsTransparent(9, 3));
        EXPECT_TRUE(centred.IsTransparent(9, 14));
        EXPECT_FALSE(centred.IsTransparent(9, 4));
        // The spare height is 19 - 10 = 9 rows, and 9 / 2 rounds down to 4, so the red pixel of
        // row 0 lands on row 4 and the picture's last row on 13.
        EXPECT_EQ(centred.GetRed(0, 4), 220);
        EXPECT_EQ(centred.GetBlue(18, 13), 220);
        const wxColour mask(centred.GetMaskRed(), centred.GetMaskGreen(), centred.GetMaskBlue());
        // If the mask were one of the picture's own colours, the pixels of that colour would turn
        // transparent too.
        EXPECT_NE(mask, wxColour(0, 0, 220));
        EXPECT_NE(mask, wxColour(220, 0, 0));
    }
    EXPECT_FALSE(zvNativeToolBar::toolBitmap(nullptr, wxSize(19, 19)).IsOk());
    ZV_DELETE(scaled);
    ZV_DELETE(kept);
    ZV_DELETE(tiled);
}

// A tool's click as the toolkit reports it.
TEST_F(WxToolBar, AToolClickSendsTheKeyOfItsStatusLikeAMenuItem)
{
    ASSERT_EQ(fillTools({{"", "Print", "", "EKF5"}, {"", "Event", "", "E"}, {"", "Quiet", "", "C"},
                         {"", "Nothing", "", ""}, {"", "Left", "", "GX"}, {"", "Right", "", "G"}}),
              0);
    wxToolBar* tools = bar->toolkitToolBar();
    auto click = [tools](int position) {
        const int id = tools->GetToolByPos(position)->GetId();
        // A real click changes a check or radio tool's state before it is reported, so the state
        // is switched by hand before the event is sent. Normal tools have no state to switch.
        if (tools->GetToolByPos(position)->CanBeToggled())
            tools->ToggleTool(id, !tools->GetToolState(id));
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(tools);
        tools->GetEventHandler()->ProcessEvent(event);
    };
    click(0);
    click(1);
    // "EKF5" sends the key it names, F5, as 0x0500; an E without a key sends 0x6200.
    EXPECT_EQ(queuedKeys(), (std::vector<int32_t>{0x0500, 0x6200}));
    click(2);
    click(3);
    // Without an E no key is sent, but the check tool has still changed its state.
    EXPECT_EQ(queuedKeys(), std::vector<int32_t>{});
    EXPECT_EQ(bar->tool(2).checked, 1);
    // Pressing one radio tool releases the other; a rebuilt bar shows them so.
    EXPECT_EQ(bar->tool(4).checked, 1);
    click(5);
    EXPECT_EQ(bar->tool(4).checked, 0);
    EXPECT_EQ(bar->tool(5).checked, 1);
    // The new toolkit bar has no states of its own, so what it shows must come from the checked
    // values kept in the control's tool list.
    bar->rebuild();
    EXPECT_FALSE(bar->toolkitToolBar()->GetToolState(bar->tool(4).toolId));
    EXPECT_TRUE(bar->toolkitToolBar()->GetToolState(bar->tool(5).toolId));
    EXPECT_TRUE(bar->toolkitToolBar()->GetToolState(bar->tool(2).toolId));
    // Setting the states again during the rebuild must not count as clicks and queue keys.
    EXPECT_EQ(queuedKeys(), std::vector<int32_t>{});
}

// ---- on a display of its own -----------------------------------------------------------------

class WxToolClicksFreshProcess : public WxToolBar {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before the base class has opened a window, so bar stays null
        // in an ordinary run.
        if (!getenv("ZV_TOOL_CLICKS"))
            GTEST_SKIP() << "started on its own display by ToolBarClicks";
        WxToolBar::SetUp();
    }
    void TearDown() override
    {
        // TearDown runs even after a skipped SetUp. It needs the same test, as there is no window
        // to close then.
        if (!getenv("ZV_TOOL_CLICKS"))
            return;
        // The picture has to be taken before the base class closes the window.
        if (HasFailure())
            keepScreenshot(::testing::UnitTest::GetInstance()->current_test_info()->name());
        WxToolBar::TearDown();
    }
    // The bounding box of the pixels of the colour in the bar's window, as
    // the X server shows it; empty until they have been painted.
    wxRect shownArea(uint32_t colour)
    {
        // Painting reaches the server some time after the events are handled, so the window is
        // grabbed up to 60 times with 50 ms between, about 3 seconds of waiting in all.
        for (int attempt = 0; attempt < 60; attempt++) {
            mainFrame->Raise();
            processEventsUntilIdle();
            WindowShot shot;
            if (grabWindow("", xWindowOf(bar), shot)) {
                wxRect box;
                // The first matching pixel starts the box and each later one widens it: matches at
                // (2, 3) and (5, 4) give a box at (2, 3) of 4 × 2.
                for (int y = 0; y < shot.height; y++)
                    for (int x = 0; x < shot.width; x++)
                        if (shot.pixel(x, y) == colour)
                            box = box.IsEmpty() ? wxRect(x, y, 1, 1) : box.Union(wxRect(x, y, 1, 1));
                if (!box.IsEmpty())
                    return box;
            }
            usleep(50000);
        }
        return wxRect();
    }
    bool clickAt(const wxPoint& point)
    {
        // xdotool moves the pointer in screen coordinates, while the callers give points within
        // the bar.
        const wxPoint at = bar->ClientToScreen(point);
        return runPumping({"/usr/bin/xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"});
    }
};

TEST_F(WxToolClicksFreshProcess, PictureToolsShowAndAClickSendsTheToolsKey)
{
    ASSERT_EQ(fillTools({{picture("red.png"), "Print", "Print the order", "EKF5"},
                         {picture("blue.png"), "Mark", "Mark the order", "C"}}),
              0);
    const int side = bar->toolSize().x;
    // The pictures' 220 is 0xDC, so 0xDC0000 is the red one and 0x0000DC the blue one. The match
    // is exact, which works because scaling a picture of one colour leaves that colour unchanged.
    const wxRect red = shownArea(0xDC0000);
    const wxRect blue = shownArea(0x0000DC);
    // Each picture fills the tool size, the second to the right of the first.
    ASSERT_EQ(red.GetSize(), wxSize(side, side));
    ASSERT_EQ(blue.GetSize(), wxSize(side, side));
    // GetRight is the last column inside the red box, so a greater x means the two pictures do not
    // overlap.
    EXPECT_GT(blue.x, red.GetRight());
    EXPECT_EQ(blue.y, red.y);

    ASSERT_TRUE(clickAt(wxPoint(red.x + side / 2, red.y + side / 2)));
    EXPECT_EQ(queuedKeys(), std::vector<int32_t>{0x0500});
    ASSERT_TRUE(clickAt(wxPoint(blue.x + side / 2, blue.y + side / 2)));
    // The status C has no E, so the click presses the tool without sending a key.
    EXPECT_EQ(queuedKeys(), std::vector<int32_t>{});
    EXPECT_EQ(bar->tool(1).checked, 1);
    EXPECT_TRUE(bar->toolkitToolBar()->GetToolState(bar->tool(1).toolId));
}

}  // namespace

// Runs the suite above on a private display, with ZV_TOOL_CLICKS as the variable that keeps its
// tests from skipping themselves. Real pointer clicks then cannot disturb, or be disturbed by,
// other windows.
TEST(ToolBarClicks, ReachTheToolsOnADisplayOfTheirOwn)
{
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    runSuitesOn(display, "WxToolClicksFreshProcess.*", "ZV_TOOL_CLICKS", 1);
}
