// Tests of the terminal window's first set-up: the fonts it falls back to
// when the configured faces are not installed, and the messages that say so.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "gui/toolkit/eventloop.h"
#include "gui/toolkit/terminalfonts.h"
#include "gui/windows/terminalsetup.h"
#include "gui/windows/textwin.h"
#include "screen/fonts.h"

namespace {
const int W = 8, H = 16;

// Answers every modal message box with OK at once, keeping its caption and
// text.
class MessageBoxes : public wxModalDialogHook {
public:
    MessageBoxes() { Register(); }
    std::vector<std::string> shown;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        shown.push_back(box ? (box->GetCaption() + ": " + box->GetMessage()).ToStdString() : "another dialog");
        return wxID_OK;
    }
};

class WxTerminalSetUp : public ::testing::Test {
protected:
    wxFrame* frame = nullptr;
    TextWin* win = nullptr;
    char savedName[FONT_NAME_SIZE], saved3dName[FONT_NAME_SIZE];

    void SetUp() override
    {
        strcpy(savedName, terminalFontName);
        strcpy(saved3dName, threeDFontName);
        frame = new wxFrame(nullptr, wxID_ANY, "set-up", wxDefaultPosition, wxSize(400, 300));
        win = new TextWin(frame, 2, 12, Attribute());
        frame->Show();
        processEventsUntilIdle();
    }
    void TearDown() override
    {
        frame->Destroy();
        processEventsUntilIdle();
        strcpy(terminalFontName, savedName);
        strcpy(threeDFontName, saved3dName);
    }
    void nameFonts(const char* name, const char* name3d)
    {
        strcpy(terminalFontName, name);
        strcpy(threeDFontName, name3d);
        win->reloadFonts();
    }
    // Whether the glyphs of the painter come from a fixed-pitch font of
    // the face: "i" as wide as "W" (a face that is not installed is
    // replaced by the system's proportional default).
    static bool paintsFixedPitchIn(MonoCharacterPicture& picture, const char* face)
    {
        wxMemoryDC* dc = picture.ensureBitmap();
        return dc && dc->GetFont().GetFaceName() == face && measureNarrowWide(*dc);
    }
};

TEST_F(WxTerminalSetUp, FontsThatAreNotInstalledGiveWayToOnesThatAre)
{
    struct Case {
        const char* name;
        const char* name3d;
        bool quiet;
        const char* expectedName;
        const char* expected3dName;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"No Such Face", "No Such Face", false, "SystemPC", "SystemPC",
         {"Startup Message: Setup: Font 'No Such Face' not found, default used.",
          "Startup Message: Setup: 3D Font 'No Such Face' not found, defaulting to SystemPC."}},
        {"Terminal", "Missing 3D", false, "Terminal", "Terminal",
         {"Startup Message: Setup: 3D Font 'Missing 3D' not found, defaulting to Terminal."}},
        // A proportional face is not a terminal font.
        {"DejaVu Sans", "Terminal", false, "SystemPC", "Terminal",
         {"Startup Message: Setup: Font 'DejaVu Sans' not found, default used."}},
        {"No Such Face", "Missing 3D", true, "SystemPC", "SystemPC", {}},
        {"terminal", "systempc", false, "terminal", "systempc", {}},
    };
    for (const Case& c : cases) {
        nameFonts(c.name, c.name3d);
        MessageBoxes boxes;
        checkTerminalFonts(win, c.quiet);
        EXPECT_EQ(boxes.shown, c.messages) << c.name << " / " << c.name3d;
        EXPECT_STREQ(terminalFontName, c.expectedName) << c.name;
        EXPECT_STREQ(threeDFontName, c.expected3dName) << c.name3d;
        EXPECT_TRUE(win->isCurrentFontGood()) << c.name;
        EXPECT_TRUE(win->isCurrent3dFontGood()) << c.name3d;
    }
}

// After the fallback both painters draw their glyphs in the shipped
// fixed-pitch face.
TEST_F(WxTerminalSetUp, WindowPaintsInTheFallbackFace)
{
    nameFonts("No Such Face", "");
    ASSERT_FALSE(win->isCurrentFontGood());
    checkTerminalFonts(win, true);
    win->setCellSize(W, H);
    EXPECT_TRUE(paintsFixedPitchIn(win->glyphPainter(false).monoPicture(), "SystemPC"));
    EXPECT_TRUE(paintsFixedPitchIn(win->glyphPainter(true).monoPicture(), "SystemPC"));

    // The check tells a missing face apart.
    MonoCharacterPicture missing(win);
    missing.setFaceName("No Such Face");
    missing.setCellSize(W, H);
    EXPECT_FALSE(paintsFixedPitchIn(missing, "No Such Face"));
}

}  // namespace
