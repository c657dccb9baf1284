// Tests of the character window's key and mouse translation, with events
// built and delivered in process.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include "gui/toolkit/eventloop.h"
#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "gui/toolkit/screensettings.h"
#include "gui/windows/textwin.h"
#include "gui/toolkit/wxtext.h"
#include "link/keyrequests.h"

namespace {
enum Mods { NONE = 0, SHIFT = 1, CTRL = 2, ALT = 4 };

class WxTextWinTest : public ::testing::Test {
protected:
    wxFrame* frame = nullptr;
    TextWin* win = nullptr;

    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "terminal", wxDefaultPosition, wxSize(800, 500));
        win = new TextWin(frame, 24, 80, Attribute());
        frame->Show();
        terminalKeys.clear();
        screenSettings().wheelAsArrows = false;
    }
    void TearDown() override
    {
        frame->Destroy();
        processEventsUntilIdle();
        terminalKeys.clear();
    }
    static void setMods(wxKeyEvent& e, int mods)
    {
        e.SetShiftDown(mods & SHIFT);
        e.SetControlDown(mods & CTRL);
        e.SetAltDown(mods & ALT);
    }
    // A key as the toolkit delivers it: key down, and the character event
    // when key down passed it on.
    void press(int keyCode, int mods = NONE)
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = keyCode;
        setMods(down, mods);
        down.SetEventObject(win);
        win->GetEventHandler()->ProcessEvent(down);
        if (down.GetSkipped()) {
            wxKeyEvent ch(wxEVT_CHAR);
            ch.m_keyCode = keyCode;
            setMods(ch, mods);
            ch.SetEventObject(win);
            win->GetEventHandler()->ProcessEvent(ch);
        }
    }
    void release(int keyCode, int mods = NONE)
    {
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = keyCode;
        setMods(up, mods);
        win->GetEventHandler()->ProcessEvent(up);
    }
    void mouse(wxEventType type, int x, int y, int wheel = 0)
    {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        e.m_wheelRotation = wheel;
        e.m_wheelDelta = 120;
        win->GetEventHandler()->ProcessEvent(e);
    }
    std::vector<int32_t> drain()
    {
        std::vector<int32_t> codes;
        for (int32_t c; (c = popKey()) != -1;)
            codes.push_back(c);
        return codes;
    }
};
}

TEST_F(WxTextWinTest, KeyTable)
{
    struct Case { int key, mods; int32_t code; };
    const Case cases[] = {
        {WXK_BACK, NONE, 8}, {WXK_RETURN, NONE, 13}, {WXK_NUMPAD_ENTER, NONE, 13},
        {WXK_TAB, NONE, 9}, {WXK_TAB, SHIFT, 7},
        {WXK_DELETE, NONE, 4}, {WXK_NUMPAD_DELETE, SHIFT, 24},
        {WXK_PAGEUP, NONE, 2}, {WXK_NUMPAD_PAGEUP, SHIFT, 0x8900}, {WXK_PAGEDOWN, NONE, 6}, {WXK_PAGEDOWN, SHIFT, 0x8A00},
        {WXK_END, NONE, 5}, {WXK_END, SHIFT, 0x7800}, {WXK_HOME, NONE, 23}, {WXK_NUMPAD_HOME, SHIFT, 0x7700},
        {WXK_LEFT, NONE, 14}, {WXK_LEFT, CTRL, 0x7600}, {WXK_LEFT, SHIFT, 0xA000},
        {WXK_UP, NONE, 11}, {WXK_UP, CTRL, 0x7E00}, {WXK_NUMPAD_UP, SHIFT, 0xA200},
        {WXK_RIGHT, NONE, 12}, {WXK_RIGHT, CTRL, 0x7500}, {WXK_RIGHT, SHIFT, 0xA100},
        {WXK_DOWN, NONE, 10}, {WXK_NUMPAD_DOWN, CTRL, 0x7F00}, {WXK_DOWN, SHIFT, 0xA300},
        {WXK_INSERT, NONE, 17}, {WXK_INSERT, SHIFT, 22}, {WXK_NUMPAD_INSERT, CTRL, 3},
        {WXK_NUMPAD_ADD, NONE, 21}, {WXK_NUMPAD_SUBTRACT, NONE, 15}, {WXK_NUMPAD_DECIMAL, NONE, 46},
        {WXK_NUMPAD7, NONE, '7'}, {'A', CTRL, 1}, {'Z', CTRL, 26}, {'q', NONE, 'q'}, {'~', NONE, '~'},
        {WXK_F1, NONE, 0x0100}, {WXK_F12, NONE, 0x0C00}, {WXK_F1, SHIFT, 0x0B00}, {WXK_F12, SHIFT, 0x1600},
        {WXK_F1, CTRL, 0x1500}, {WXK_F12, CTRL, 0x2000}, {WXK_F2, SHIFT | CTRL, 0x0C00},
        {'Q', ALT, 0x1000}, {'a', ALT, 0x1E00}, {'1', ALT, 0x7800}, {'0', ALT, 0x8100}, {'-', ALT, 0x8200},
        {'=', ALT, 0x8300},
    };
    for (const Case& c : cases) {
        press(c.key, c.mods);
        std::vector<int32_t> codes = drain();
        ASSERT_EQ(codes.size(), 1u) << "key " << c.key << " mods " << c.mods;
        EXPECT_EQ(codes[0], c.code) << "key " << c.key << " mods " << c.mods;
    }
    // Keys that queue nothing.
    for (int key : {WXK_SHIFT, WXK_CONTROL, WXK_ALT, WXK_MENU, WXK_CLEAR, WXK_NUMPAD_F1, WXK_NUMPAD_SEPARATOR})
        press(key);
    press('/', ALT);   // not in the Alt table
    press(200);        // above 126
    EXPECT_TRUE(drain().empty());
}

TEST_F(WxTextWinTest, AltWithKeypadDigitsQueuesTheNumberOnRelease)
{
    for (int key : {WXK_NUMPAD1, WXK_NUMPAD2, WXK_NUMPAD3, WXK_NUMPAD4})
        press(key, ALT);
    EXPECT_TRUE(drain().empty());
    release(WXK_ALT);
    EXPECT_EQ(drain(), std::vector<int32_t>{234});
    // Only the last three digits count, and a number that comes to 0 queues nothing.
    for (int key : {WXK_NUMPAD9, WXK_NUMPAD0, WXK_NUMPAD0, WXK_NUMPAD0})
        press(key, ALT);
    release(WXK_ALT);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(altKeypadCode, 0);
}

TEST_F(WxTextWinTest, MouseClicksWheelAndDropButtons)
{
    TextGrid& grid = win->grid();
    const int w = grid.cellPixelWidth(), h = grid.cellPixelHeight();
    ASSERT_GT(h, 0);
    grid.putDropButton(2, 10, Attribute(), 0x4100);
    mouse(wxEVT_RIGHT_DOWN, 5, 5);
    mouse(wxEVT_RIGHT_DCLICK, 5, 5);
    mouse(wxEVT_LEFT_DOWN, w * 3, h * 4);
    mouse(wxEVT_LEFT_UP, w * 3, h * 4);
    mouse(wxEVT_LEFT_DCLICK, w * 3, h * 4);
    mouse(wxEVT_MOUSEWHEEL, 0, 0, 120);
    mouse(wxEVT_MOUSEWHEEL, 0, 0, -120);
    EXPECT_EQ(drain(), (std::vector<int32_t>{0xB400, 0xB500, 0xB000, 0xB100, 0x7C00, 0x7D00}));
    screenSettings().wheelAsArrows = true;
    mouse(wxEVT_MOUSEWHEEL, 0, 0, 120);
    EXPECT_EQ(popKey(), 11);
    // Either half of the button: 0xD200, then its key, both with the cell left of it.
    for (int column : {10, 11}) {
        mouse(wxEVT_LEFT_DOWN, w * column + w / 2, h * 2 + h / 2);
        EXPECT_EQ(popKey(), 0xD200);
        EXPECT_EQ(terminalKeys.lastKeyRecord.column, 9);
        EXPECT_EQ(terminalKeys.lastKeyRecord.row, 2);
        EXPECT_EQ(popKey(), 0x4100);
        EXPECT_EQ(terminalKeys.lastKeyRecord.column, 9);
    }
}

TEST_F(WxTextWinTest, WaitingForAKeyKeepsEventsFlowing)
{
    // The key arrives through the event queue while the routine waits.
    wxTheApp->CallAfter([] { appendKeyToQueue('w'); });
    EXPECT_EQ(keyboardRoutine(KEYBOARD_WAIT_KEY, 2), 'w');
    wxTheApp->CallAfter([] { appendKeyToQueue('v'); });
    EXPECT_EQ(keyboardRoutine(KEYBOARD_WAIT_KEY, 0), 'v');
}

TEST(WxCodePage437, CellBytesShowThePcGlyphs)
{
    EXPECT_EQ(cp437Char(0xB3).GetValue(), 0x2502u);
    EXPECT_EQ(cp437Char(0x80).GetValue(), 0x00C7u);
    EXPECT_EQ(cp437Char(0x01).GetValue(), 0x263Au);
    EXPECT_EQ(cp437Char('A').GetValue(), static_cast<unsigned>('A'));
    const uint8_t bytes[] = {0xC9, 0xCD, 0xBB};
    EXPECT_EQ(cp437ToWx(bytes, 3), wxString::FromUTF8("\u2554\u2550\u2557"));
}

// What the window paints, read back from its pixels: each cell's background
// in its attribute's colour and the character's glyph in the foreground.
TEST_F(WxTextWinTest, PaintsCellsInTheirAttributeColours)
{
    TextGrid& grid = win->grid();
    Attribute whiteOnBlue;
    whiteOnBlue.flags = 0x1F;
    Attribute blackOnRed;
    blackOnRed.flags = 0x40;
    grid.putText(1, 2, 1, reinterpret_cast<const uint8_t*>("M"), whiteOnBlue, 0);
    grid.putText(1, 3, 1, reinterpret_cast<const uint8_t*>(" "), blackOnRed, 0);
    // Pixels are read back from the display, which other tests' windows share:
    // the cells read lie near its bottom left corner, where none of theirs reach.
    wxSize display = wxGetDisplaySize();
    frame->Move(0, display.y - 150);
    win->Refresh();
    win->Update();
    processEventsUntilIdle();
    const int w = grid.cellPixelWidth(), h = grid.cellPixelHeight();
    ASSERT_GT(w, 2);
    ASSERT_GT(h, 2);
    wxClientDC screen(win);
    wxBitmap shot(5 * w, 3 * h);
    {
        wxMemoryDC memory(shot);
        ASSERT_TRUE(memory.Blit(0, 0, 5 * w, 3 * h, &screen, 0, 0));
    }
    wxImage image = shot.ConvertToImage();
    // The pixels of a cell that pass a test.
    auto count = [&](int row, int column, auto test) {
        int n = 0;
        for (int y = row * h; y < (row + 1) * h; y++)
            for (int x = column * w; x < (column + 1) * w; x++)
                n += test(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        return n;
    };
    auto is = [](int r, int g, int b) { return [=](int red, int green, int blue) { return red == r && green == g && blue == b; }; };
    const auto navy = is(0, 0, 128), red = is(128, 0, 0), black = is(0, 0, 0);
    // White, navy and the blends of the two at a glyph's edges.
    const auto navyToWhite = [](int red, int green, int blue) { return red == green && blue >= 128 && blue >= red; };
    const auto light = [](int red, int green, int blue) { return red > 96; };
    EXPECT_EQ(count(1, 3, red), w * h);           // a blank paints its background only
    EXPECT_GT(count(1, 2, navy), w * h / 2);      // the glyph's cell is mostly background
    EXPECT_GT(count(1, 2, light), 0);             // and the glyph is drawn in white
    EXPECT_EQ(count(1, 2, navyToWhite), w * h);
    EXPECT_EQ(count(2, 4, black), w * h);         // untouched cells: the default black
}
