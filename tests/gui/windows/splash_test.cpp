// The start-up dialog: its message, its picture's stand-in, closing by its
// timer or by Ok (which stores the position), and the configuration
// messages and wait of the screen side.
#include <gtest/gtest.h>

#include <string>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/common.h"
#include "core/process.h"
#include "gui/windows/screenservices.h"
#include "gui/windows/splash.h"
#include "support/testsupport.h"

namespace {

// The toolkit's store of each test is a file of its own folder.
class WxStartupDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, wxString(dir.file("store")),
                                                   wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    }
    void TearDown() override { delete wxConfigBase::Set(saved); }
    TempDir dir;
    wxConfigBase* saved = nullptr;
};

}  // namespace

TEST_F(WxStartupDialog, MessagesAreIndentedAndPrefixed)
{
    StartupFrame* frame = new StartupFrame(wxPoint(0, 0));
    EXPECT_EQ(frame->addIndentedLine("Configuration Messages:", 4), 0);
    frame->addIndentedLine("one", 4);
    frame->addIndentedLine("two", -3);
    frame->addIndentedLine("three", 12);
    frame->prefixLine("first");
    EXPECT_EQ(frame->message(),
              "first\r\n    Configuration Messages:\r\n    one\r\ntwo\r\n         three\r\n");
    // No "startup.bmp" beside the test: the runtime's own picture stands in.
    EXPECT_FALSE(frame->hasPicture());
    frame->Destroy();
}

// As shown: the picture whole inside the dialog's margin, the release
// text under it, and a text box only when there are messages to read.
TEST_F(WxStartupDialog, ShowsPictureReleaseTextAndMessagesOnlyWhenThereAreAny)
{
    StartupFrame* frame = new StartupFrame(wxPoint(0, 0));
    frame->refresh();
    wxStaticBitmap* picture = nullptr;
    wxStaticText* release = nullptr;
    wxTextCtrl* messages = nullptr;
    for (wxWindow* child : frame->GetChildren()) {
        if (auto* p = dynamic_cast<wxStaticBitmap*>(child))
            picture = p;
        if (auto* t = dynamic_cast<wxStaticText*>(child))
            release = t;
        if (auto* m = dynamic_cast<wxTextCtrl*>(child))
            messages = m;
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetSize(), wxSize(250, 225));
    EXPECT_GE(picture->GetPosition().x, 10);
    EXPECT_LE(picture->GetRect().GetRight(), frame->GetClientSize().x - 10);
    ASSERT_NE(release, nullptr);
    EXPECT_NE(release->GetLabel().Find(wxString::FromUTF8(getReleaseText())), wxNOT_FOUND);
    ASSERT_NE(messages, nullptr);
    EXPECT_FALSE(messages->IsShown());
    frame->addIndentedLine("Configuration Messages:", 4);
    frame->refresh();
    EXPECT_TRUE(messages->IsShown());
    EXPECT_EQ(messages->GetValue(), "    Configuration Messages:\r\n");
    frame->Destroy();
}

TEST_F(WxStartupDialog, TimerClosesWithoutStoringThePosition)
{
    StartupFrame* frame = new StartupFrame(wxPoint(30, 40));
    EXPECT_EQ(frame->showFor(1), 0);
    EXPECT_FALSE(wxConfigBase::Get()->HasEntry("/Splash Screen/WindowPosition"));
    frame->Destroy();
}

TEST_F(WxStartupDialog, WaitThenOkStoresThePosition)
{
    StartupFrame* frame = new StartupFrame(wxPoint(30, 40));
    // Wait stops the countdown; Ok ends the run later and stores where the
    // dialog is at that moment (without a window manager the toolkit may
    // report another place than the one asked for while the dialog is new).
    wxPoint pressedAt(-1, -1);
    frame->CallAfter([frame, &pressedAt] {
        wxCommandEvent wait(wxEVT_BUTTON, 6001);
        frame->GetEventHandler()->ProcessEvent(wait);
        wxTheApp->CallAfter([frame, &pressedAt] {
            pressedAt = frame->GetPosition();
            wxCommandEvent ok(wxEVT_BUTTON, 6000);
            frame->GetEventHandler()->ProcessEvent(ok);
        });
    });
    EXPECT_EQ(frame->showFor(20), 0);
    EXPECT_TRUE(wxConfigBase::Get()->HasEntry("/Splash Screen/WindowPosition"));
    EXPECT_EQ(loadStartupDialogPosition(), pressedAt);
    frame->Destroy();
}

TEST_F(WxStartupDialog, PositionOffTheDisplayIsCentred)
{
    wxRect area = wxDisplay(static_cast<unsigned>(0)).GetClientArea();
    StartupFrame* frame = new StartupFrame(wxPoint(area.GetRight() + 500, 10));
    wxPoint at = frame->GetPosition();
    EXPECT_LE(at.x, area.GetRight());
    frame->Destroy();
}

TEST_F(WxStartupDialog, ConfigurationMessagesAndTheWait)
{
    startupFrame = new StartupFrame(wxPoint(0, 0));
    configMessagesShown = false;
    firstUseToday = false;
    EXPECT_EQ(startupDialogWaitSeconds(0), 0);
    EXPECT_EQ(startupDialogWaitSeconds(1), 20);
    configMessage(nullptr, "a");
    configMessage(nullptr, "b");
    EXPECT_EQ(startupFrame->message(), "    Configuration Messages:\r\n    a\r\n    b\r\n");
    EXPECT_EQ(startupDialogWaitSeconds(0), 20);
    // Unattended: never shown, and the dialog is gone afterwards.
    unattendedMode = 1;
    configWait(nullptr, 1);
    unattendedMode = 0;
    EXPECT_EQ(startupFrame, nullptr);
    configMessagesShown = false;
}

TEST_F(WxStartupDialog, FirstUseOfTheDayIsSeenOnce)
{
    firstUseToday = false;
    checkFirstUseToday();
    EXPECT_TRUE(firstUseToday);
    firstUseToday = false;
    checkFirstUseToday();
    EXPECT_FALSE(firstUseToday);
}
