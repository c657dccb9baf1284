// windowsettings_test.cpp - window placements, fonts, the splash position,
// the preview zoom and the last-used date in the per-user store.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/gdicmn.h>

#include "gui/toolkit/terminalfonts.h"
#include "gui/toolkit/windowsettings.h"
#include "link/fieldsconfig.h"
#include "support/testsupport.h"

namespace {

// Runs the settings functions against a config file in a temporary folder, installed as the
// process-wide wxConfig object. The first argument of the persist functions picks the direction:
// false writes the caller's values, true reads into them. Tests check the stored text through
// raw() or the parsed values through read(), and call open() midway to load the file afresh. The
// session number, 1 at the start of each test, ends the name of the group, as in TerminalWindow1.
class WindowSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clientfieldsconfig.sessionID = 1;
        open();
    }
    void TearDown() override
    {
        // Set hands back the previous object, which the caller must delete. Doing it here lets its
        // last flush happen while the temporary folder still exists.
        delete wxConfigBase::Set(nullptr);
        Clientfieldsconfig.sessionID = 0;
    }
    // A store on the test's own file, as a new process would find it.
    void open()
    {
        // The new object reads the file before the old one is deleted, so it sees only what the
        // settings code has already flushed.
        delete wxConfigBase::Set(new wxFileConfig("Zolvane!", "MRN", temp.file("settings"), wxString(),
                                                  wxCONFIG_USE_LOCAL_FILE));
    }
    wxString raw(const char* path) { return wxConfigBase::Get()->Read(path, wxString("(none)")); }
    void read(const char* key, wxPoint& position, bool& maximized, wxSize& size, char* font)
    {
        persistWindowSettings(true, key, &position, &maximized, &size, font);
    }

    TempDir temp;
};

TEST_F(WindowSettingsTest, PlacementAndFontComeBackInANewStore)
{
    wxPoint position(120, 80);
    wxSize size(812, 611);
    bool maximized = false;
    char font[FONT_NAME_SIZE] = "Terminal";
    persistWindowSettings(false, "TerminalWindow", &position, &maximized, &size, font);
    // The letter carries the maximized flag, A for false and M for true; x and y follow the dash.
    EXPECT_EQ(raw("/Saved Sizes/TerminalWindow1/WindowPosition"), "A-120,80");
    EXPECT_EQ(raw("/Saved Sizes/TerminalWindow1/WindowSize"), "812x611");
    open();
    wxPoint p;
    wxSize s;
    bool m = true;
    // The starting font and flag differ from the stored ones, so a read that changed nothing would
    // fail.
    char name[FONT_NAME_SIZE] = "SystemPC";
    read("TerminalWindow", p, m, s, name);
    EXPECT_EQ(p, wxPoint(120, 80));
    EXPECT_EQ(s, wxSize(812, 611));
    EXPECT_FALSE(m);
    EXPECT_STREQ(name, "Terminal");
}

TEST_F(WindowSettingsTest, NothingStoredGivesTheDefaults)
{
    wxPoint p(1, 1);
    wxSize s(1, 1);
    bool m = true;
    // The buffer's content on entry is the default font, and it stays when no entry exists.
    char name[FONT_NAME_SIZE] = "SystemPC";
    read("CommandConsole", p, m, s, name);
    EXPECT_EQ(p, wxPoint(10, 10));
    EXPECT_EQ(s, wxSize(700, 500));
    EXPECT_FALSE(m);
    EXPECT_STREQ(name, "SystemPC");
}

TEST_F(WindowSettingsTest, MaximizedWindowReadsBackWithTheDefaultSize)
{
    wxPoint position(10, 10);
    wxSize size(1280, 1000);
    bool maximized = true;
    // A null font leaves the Font entry unwritten.
    persistWindowSettings(false, "TerminalWindow", &position, &maximized, &size, nullptr);
    EXPECT_EQ(raw("/Saved Sizes/TerminalWindow1/WindowPosition"), "M-10,10");
    EXPECT_EQ(raw("/Saved Sizes/TerminalWindow1/Font"), "(none)");
    wxPoint p;
    wxSize s;
    bool m = false;
    read("TerminalWindow", p, m, s, nullptr);
    EXPECT_TRUE(m);
    EXPECT_EQ(p, wxPoint(10, 10));
    // The 1280x1000 passed in does not come back: a maximized window gets the default size for
    // when it is restored.
    EXPECT_EQ(s, wxSize(700, 500));
}

TEST_F(WindowSettingsTest, SessionsKeepTheirOwnPlacement)
{
    wxPoint first(100, 100), second(300, 200);
    wxSize size(640, 480);
    bool maximized = false;
    persistWindowSettings(false, "TerminalWindow", &first, &maximized, &size, nullptr);
    // Only the session number changes, which moves the same key to another group.
    Clientfieldsconfig.sessionID = 2;
    persistWindowSettings(false, "TerminalWindow", &second, &maximized, &size, nullptr);
    EXPECT_EQ(raw("/Saved Sizes/TerminalWindow1/WindowPosition"), "A-100,100");
    EXPECT_EQ(raw("/Saved Sizes/TerminalWindow2/WindowPosition"), "A-300,200");
    wxPoint p;
    wxSize s;
    bool m;
    read("TerminalWindow", p, m, s, nullptr);
    EXPECT_EQ(p, second);
}

TEST_F(WindowSettingsTest, EmptyOrMalformedEntriesKeepTheDefaults)
{
    wxConfigBase::Get()->Write("/Saved Sizes/TerminalWindow1/Font", wxString());
    // Each coordinate is parsed by itself: x becomes 55, while "junk" leaves y at its default 10.
    wxConfigBase::Get()->Write("/Saved Sizes/TerminalWindow1/WindowPosition", "A-55,junk");
    wxConfigBase::Get()->Write("/Saved Sizes/TerminalWindow1/WindowSize", "wide");
    wxPoint p;
    wxSize s;
    bool m;
    char name[FONT_NAME_SIZE] = "SystemPC";
    read("TerminalWindow", p, m, s, name);
    EXPECT_STREQ(name, "SystemPC");
    EXPECT_EQ(p, wxPoint(55, 10));
    EXPECT_EQ(s, wxSize(700, 500));
}

TEST_F(WindowSettingsTest, LongFontNameIsCutToItsBuffer)
{
    wxConfigBase::Get()->Write("/Saved Sizes/CommandConsole1/Font", wxString('F', 60));
    wxPoint p;
    wxSize s;
    bool m;
    // Four extra bytes act as a guard: the 60 characters must be cut to FONT_NAME_SIZE - 1 plus
    // the NUL, leaving the x after them untouched.
    char name[FONT_NAME_SIZE + 4];
    memset(name, 'x', sizeof(name));
    name[FONT_NAME_SIZE + 3] = 0;
    read("CommandConsole", p, m, s, name);
    EXPECT_EQ(strlen(name), static_cast<size_t>(FONT_NAME_SIZE - 1));
    EXPECT_EQ(name[FONT_NAME_SIZE], 'x');
}

TEST_F(WindowSettingsTest, SplashZoomAndDate)
{
    wxPoint splash(5, 5);
    persistSplashPosition(true, &splash);
    EXPECT_EQ(splash, wxPoint(0, 0));
    int32_t zoom = 0;
    persistPreviewZoom(true, &zoom);
    EXPECT_EQ(zoom, 150);
    int32_t year = -1, month = -1, day = -1;
    readLastUsedDate(&year, &month, &day);
    // All three start at -1, so values left untouched would add up to -3.
    EXPECT_EQ(year + month + day, 0);

    splash = wxPoint(33, 44);
    persistSplashPosition(false, &splash);
    zoom = 75;
    persistPreviewZoom(false, &zoom);
    writeLastUsedDate(2026, 12, 12);
    open();
    wxPoint p;
    persistSplashPosition(true, &p);
    EXPECT_EQ(p, wxPoint(33, 44));
    persistPreviewZoom(true, &zoom);
    EXPECT_EQ(zoom, 75);
    readLastUsedDate(&year, &month, &day);
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 12);
}

}  // namespace
