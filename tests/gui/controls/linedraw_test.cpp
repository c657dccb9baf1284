// linedraw_test.cpp - box characters of a PRINT field in GUI mode become
// line-drawing controls on their cells, painted from the character window's
// glyph strip and recoloured to the field's background; and forced
// visibility copies labels between overlapping GUI windows.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "files/ufcb.h"
#include "gui/controls/controlhost.h"
#include "gui/windows/controlfactory.h"
#include "gui/models/fieldspec.h"
#include "gui/controls/linedraw.h"
#include "gui/controls/nativecontrol.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "gui/controls/textcontrols.h"
#include "gui/windows/textwin.h"
#include "gui/windows/visibility.h"
#include "../fieldwindow.h"
#include "../guiframe.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "screen/controltypes.h"
#include "screen/palette.h"
#include "support/windowshot.h"

namespace {

class WxLineDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session = new GuiFrameSession; }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }
    void SetUp() override
    {
        window = openFieldWindow(unit, 4, RowCol(1, 2), 14, 60);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        remoteScreenWindowClose(&unit, true);
        textWin->setLineDrawStyle(0);
        processEventsUntilIdle();
        EXPECT_EQ(linkedControlCount, 0);
    }
    // A PRINT field's caption on a window (the test's own by default).
    ScreenControl* caption(int row, int column, const std::string& text, int flags = 0x70, ufcb* on = nullptr)
    {
        ufcb* target = on ? on : &unit;
        cfld block = fieldOnCells(CONTROL_LABEL, row, column, static_cast<int>(text.size()));
        block.attribute.flags = flags;
        block.fieldFlags = FIELD_OWN_ATTRIBUTE;
        EXPECT_EQ(createScreenControl(target, &block, &block, false), 0);
        ScreenControl* control = block.fieldData;
        memcpy(control->data + 2, text.data(), text.size());
        setCountedLength(control->data, static_cast<int>(text.size()));
        layoutFieldControls(target, &block, &block, false, 1);
        processEventsUntilIdle();
        return block.fieldData;
    }
    // The cells the main frame's controls lie on.
    static wxSize cell() { return controlCellSize(); }
    static uint32_t rgb(const wxImage& image, int x, int y)
    {
        return static_cast<uint32_t>(image.GetRed(x, y)) << 16 | static_cast<uint32_t>(image.GetGreen(x, y)) << 8 |
               image.GetBlue(x, y);
    }
    static uint32_t rgb(const wxColour& c) { return static_cast<uint32_t>(c.Red()) << 16 | c.Green() << 8 | c.Blue(); }

    static GuiFrameSession* session;
    ufcb unit;
    ScreenWindow* window = nullptr;
};

GuiFrameSession* WxLineDraw::session = nullptr;

zvNativeLineDrawControl* lineControlOf(ScreenControl* first)
{
    for (ScreenControl* piece = first; piece; piece = piece->nextChainedControl())
        if (piece->controlType == CONTROL_LINE_DRAW)
            return dynamic_cast<zvNativeLineDrawControl*>(piece->nativeControl);
    return nullptr;
}

TEST_F(WxLineDraw, BoxCharactersBecomeALineControlOnTheirCells)
{
    // "AB", then five box characters: ┌──┬┐ as bytes 218 196 196 194 191.
    const std::string text = std::string("AB") + "\xDA\xC4\xC4\xC2\xBF";
    ScreenControl* first = caption(3, 10, text);
    zvNativeLineDrawControl* line = lineControlOf(first);
    ASSERT_NE(line, nullptr);
    const wxSize c = cell();
    EXPECT_EQ(line->GetParent(), window->controlParent());
    EXPECT_EQ(line->GetRect(), wxRect(12 * c.x, 3 * c.y, 5 * c.x, c.y));
    EXPECT_EQ(line->text(), "\xDA\xC4\xC4\xC2\xBF");
    // Without a line style the toolkit paints it; with the thin sunken
    // style each ─ is a dark line over a light one at the cell's middle.
    EXPECT_FALSE(line->prepareLineBitmap());
    for (int style : {3, 4}) {
        textWin->setLineDrawStyle(style);
        processEventsUntilIdle();
        ASSERT_TRUE(line->prepareLineBitmap()) << style;
        const wxImage picture = line->bitmap().ConvertToImage();
        ASSERT_EQ(picture.GetSize(), wxSize(5 * c.x, c.y));
        const int y1 = (c.y - 1) / 2;
        const uint32_t dark = rgb(paletteColour(8)), light = rgb(paletteColour(15)), grey = rgb(paletteColour(7));
        const uint32_t first = style == 3 ? dark : light, second = style == 3 ? light : dark;
        for (int n : {1, 2}) {
            EXPECT_EQ(rgb(picture, n * c.x, y1), first) << style;
            EXPECT_EQ(rgb(picture, n * c.x + c.x - 1, y1 + 1), second) << style;
            EXPECT_EQ(rgb(picture, n * c.x, 0), grey) << style;
        }
        // ┌ has no line left of its middle; ┐ none right of it.
        EXPECT_EQ(rgb(picture, 0, y1), grey);
        EXPECT_EQ(rgb(picture, 5 * c.x - 1, y1), grey);
    }
    // On a blue background the grey becomes blue; the lines stay.
    line->applyAttributes(first->normalAttribute, first->normalAttribute);
    Attribute blue = first->normalAttribute;
    blue.flags = 0x17;
    line->applyAttributes(blue, blue);
    ASSERT_TRUE(line->prepareLineBitmap());
    const wxImage recoloured = line->bitmap().ConvertToImage();
    EXPECT_EQ(rgb(recoloured, c.x, 0), rgb(backgroundColour(blue)));
    // A shade character shows background only.
    first = caption(6, 10, "\xB0\xC4");
    line = lineControlOf(first);
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->prepareLineBitmap());
    const wxImage shade = line->bitmap().ConvertToImage();
    const int y1 = (c.y - 1) / 2;
    EXPECT_EQ(rgb(shade, 0, y1), rgb(shade, 0, 0));
    EXPECT_NE(rgb(shade, c.x, y1), rgb(shade, c.x, 0));
}

// The labels of a window's controls, "window:row,column:text", sorted.
std::vector<std::string> labels()
{
    std::vector<std::string> all;
    for (zvSizedArea* area : mainControlContainer()->areas()) {
        zvNativeControl* native = zvNativeControl::asNativeControl(area);
        if (!native || native->controlTypeOf() != CONTROL_LABEL)
            continue;
        ScreenControl* c = native->screenControl();
        all.push_back(std::to_string(native->screenNumOf()) + ":" + std::to_string(c->row) + "," +
                      std::to_string(c->column) + ":" +
                      std::string(reinterpret_cast<const char*>(c->dataBytes()), c->dataLength()));
    }
    std::sort(all.begin(), all.end());
    return all;
}

// The line control as the X server shows it: its picture covers the whole
// control, and the window shows the picture's lines, not an unpainted area.
TEST_F(WxLineDraw, TheScreenShowsTheControlsLines)
{
    ScreenControl* first = caption(3, 10, "\xDA\xC4\xC4\xC2\xBF");
    zvNativeLineDrawControl* line = lineControlOf(first);
    ASSERT_NE(line, nullptr);
    textWin->setLineDrawStyle(3);
    processEventsUntilIdle();
    ASSERT_TRUE(line->prepareLineBitmap());
    const wxImage picture = line->bitmap().ConvertToImage();
    const wxSize c = cell();
    const int y1 = (c.y - 1) / 2;
    WindowShot shot;
    ASSERT_TRUE(grabUntilShown(line, shot, [&](const WindowShot& s) {
        return s.width == picture.GetWidth() && s.pixel(c.x, y1) == rgb(picture, c.x, y1);
    }));
    ASSERT_EQ(shot.width, picture.GetWidth());
    for (int x : {0, c.x, 2 * c.x, 5 * c.x - 1})
        for (int y : {0, y1, y1 + 1})
            EXPECT_EQ(shot.pixel(x, y), rgb(picture, x, y)) << x << "," << y;
}

TEST_F(WxLineDraw, ForcedVisibilityCopiesCoveredLabelsAndLeavesThemBeneath)
{
    // Window 4 (absolute origin 1,2) holds a label at its row 3, column 5:
    // absolute row 4, columns 7 to 16.
    caption(3, 5, "ABCDEFGHIJ");
    const uint8_t saved = Clientfieldsconfig.forceVisibility;
    ufcb over;
    // Off: a window over it takes nothing.
    Clientfieldsconfig.forceVisibility = 0;
    openFieldWindow(over, 5, RowCol(4, 10), 3, 20);
    EXPECT_EQ(labels(), std::vector<std::string>{"4:3,5:ABCDEFGHIJ"});
    remoteScreenWindowClose(&over, true);
    processEventsUntilIdle();
    // On: window 5 over absolute columns 10 to 29 shows the covered
    // characters at its own cells; the label of window 4 stays whole.
    Clientfieldsconfig.forceVisibility = 1;
    openFieldWindow(over, 5, RowCol(4, 10), 3, 20);
    EXPECT_EQ(labels(), (std::vector<std::string>{"4:3,5:ABCDEFGHIJ", "5:0,0:DEFGHIJ"}));
    // A label of window 5 over window 4's label: closing window 5 copies it
    // to the same cells of window 4, whose label loses those columns.
    caption(0, 2, "xyz", 0x70, &over);
    remoteScreenWindowClose(&over, true);
    processEventsUntilIdle();
    // Window 5's whole overlap (absolute columns 10 to 16) is cut from the
    // label; its labels (the new one, and the pieces left of the copy it
    // cut) land on the same cells of window 4: ABC DE xyz IJ as in
    // character mode.
    EXPECT_EQ(labels(), (std::vector<std::string>{"4:3,10:xyz", "4:3,13:IJ", "4:3,5:ABC", "4:3,8:DE"}));
    Clientfieldsconfig.forceVisibility = saved;
}

// Two windows opened with TAB= inside window 4, at its row 5, column 8
// (absolute 6, 10), 4 × 20 cells, each page with a label.
void openTabPages(ufcb pages[2], ufcb& parent)
{
    for (int i = 0; i < 2; i++) {
        ufcb& page = pages[i];
        page.ufnbr = 6 + i;
        page.uftype = UFTYPE_WINDOW;
        page.ufwinpos = RowCol(5, 8);
        page.ufwinorg = RowCol(6, 10);
        page.ufwinsize.set(4, 20);
        page.ufattr.flags = 0x1F;
        page.ufparent = &parent;
        Attribute border;
        const char* texts[6] = {"", "", "", "", i == 0 ? "One" : "Two", nullptr};
        remoteOpenWindow(&page, &parent, 0, &border, "", texts, 0);
        processEventsUntilIdle();
    }
}

TEST_F(WxLineDraw, ForcedVisibilityLeavesTabPagesAndTheirContainerWhole)
{
    const uint8_t saved = Clientfieldsconfig.forceVisibility;
    Clientfieldsconfig.forceVisibility = 1;
    caption(3, 5, "ABCDEFGHIJ");
    ufcb pages[2];
    openTabPages(pages, unit);
    ScreenWindow* one = liveScreenWindow(pages[0].ufscreenWindow);
    ASSERT_NE(one, nullptr);
    TabContainerWindow* tabs = one->tabContainer();
    ASSERT_NE(tabs, nullptr);
    // The container carries window 4's number: a cut of window 4's controls
    // would reach it.
    EXPECT_EQ(tabs->screenNumOf(), 4);
    caption(0, 0, "PAGE6", 0x70, &pages[0]);
    caption(0, 0, "PAGE7", 0x70, &pages[1]);
    const std::vector<std::string> before = labels();
    EXPECT_EQ(before, (std::vector<std::string>{"4:3,5:ABCDEFGHIJ", "6:0,0:PAGE6", "7:0,0:PAGE7"}));
    // Window 5 over window 4's label and the whole notebook: it hides them
    // and shows window 4's label; a page is not a window of its own here, so
    // its labels stay on their page.
    ufcb over;
    openFieldWindow(over, 5, RowCol(3, 5), 10, 40);
    EXPECT_EQ(labels(), (std::vector<std::string>{"4:3,5:ABCDEFGHIJ", "5:1,2:ABCDEFGHIJ", "6:0,0:PAGE6",
                                                  "7:0,0:PAGE7"}));
    // Closing it restores window 4's label on its cells and leaves the
    // notebook, both pages and their labels as they were.
    closeFieldWindow(over);
    EXPECT_EQ(labels(), before);
    ASSERT_EQ(liveScreenWindow(pages[0].ufscreenWindow), one);
    EXPECT_EQ(one->tabContainer(), tabs);
    EXPECT_EQ(tabs->pageCount(), 2);
    EXPECT_EQ(tabs->tabPageWindow(1), liveScreenWindow(pages[1].ufscreenWindow));
    // Closing a page leaves the other page and the container.
    closeFieldWindow(pages[1]);
    EXPECT_EQ(tabs->pageCount(), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"4:3,5:ABCDEFGHIJ", "6:0,0:PAGE6"}));
    closeFieldWindow(pages[0]);
    Clientfieldsconfig.forceVisibility = saved;
}

}  // namespace
