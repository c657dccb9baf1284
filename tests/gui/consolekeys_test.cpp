// Keys typed into the character window reach command mode: key events
// queued on the window, as the toolkit delivers typing, are read by command
// mode's keyboard line while it waits.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "command/cmdmode.h"
#include "core/countedtext.h"
#include "files/ufcb.h"
#include "gui/toolkit/eventloop.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/screenaction.h"
#include "gui/toolkit/screensettings.h"
#include "gui/windows/textwin.h"

namespace {
class WxConsoleKeys : public ::testing::Test {
protected:
    wxFrame* frame = nullptr;
    TextWin* win = nullptr;
    std::vector<uint8_t> consoleLine;

    void SetUp() override
    {
        screenSettings() = ScreenSettings();
        screenSettings().screenN.flags = 0x07;
        frame = new wxFrame(nullptr, wxID_ANY, "console", wxDefaultPosition, wxSize(700, 450));
        win = new TextWin(frame, 24, 80, screenSettings().screenN);
        frame->Show();
        processEventsUntilIdle();
        terminalKeys.clear();
        resetConsoleGeometry(&consoleUfcb);
        consoleUfcb.ufnbr = 0;
        consoleUfcb.uftype = UFTYPE_WINDOW;
        consoleUfcb.ufmode = OPEN_OUTIN;
        consoleUfcb.ufreclen = 80;
        consoleLine.assign(82, ' ');
        setCountedLength(consoleLine.data(), 1);
        consoleUfcb.uflinebuf = consoleLine.data();
        // The keyboard, not standard input.
        setCommandInputStream(nullptr);
    }
    void TearDown() override
    {
        consoleUfcb.uflinebuf = nullptr;
        terminalKeys.clear();
        frame->Destroy();
        processEventsUntilIdle();
        screenSettings() = ScreenSettings();
    }
    // Typing one key: key down, and the character event the toolkit sends
    // after it; both wait in the window's event queue.
    void type(int keyCode)
    {
        auto* down = new wxKeyEvent(wxEVT_KEY_DOWN);
        down->m_keyCode = keyCode;
        down->SetEventObject(win);
        win->GetEventHandler()->QueueEvent(down);
        auto* ch = new wxKeyEvent(wxEVT_CHAR);
        ch->m_keyCode = keyCode;
        ch->SetEventObject(win);
        win->GetEventHandler()->QueueEvent(ch);
    }
};
}

TEST_F(WxConsoleKeys, TypedKeysBecomeTheCommandLine)
{
    for (char c : std::string("LIST 10"))
        type(c);
    type(WXK_BACK);
    type('2');
    type(WXK_RETURN);
    char line[200];
    ASSERT_EQ(readKeyboardLine(line, sizeof(line), 0), 0);
    EXPECT_STREQ(line, "LIST 12");
    // What was typed shows on the console's row as typed.
    std::string shown(7, ' ');
    int32_t row = consoleUfcb.ufwinorg.row + consoleUfcb.ufwinsize.row - 1;
    win->grid().readChars(row, 0, 7, reinterpret_cast<uint8_t*>(shown.data()));
    EXPECT_EQ(shown, "LIST 12");
}
