// fonts_test.cpp - the terminal fonts shipped with the runtime, the list of
// installed faces, and fonts fitted to a cell.
#include <cstring>
#include <set>
#include <string>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

#include "core/zvalloc.h"
#include "gui/toolkit/eventloop.h"
#include "gui/toolkit/terminalfonts.h"
#include "gui/windows/textwin.h"
#include "link/fieldsconfig.h"
#include "screen/fonts.h"

namespace {

std::set<std::string> fontNames(bool gui)
{
    const int32_t savedFlags = Clientfieldsconfig.guiFlags;
    Clientfieldsconfig.guiFlags = gui ? (savedFlags | GUI_ON) : (savedFlags & ~GUI_ON);
    int32_t count = -1;
    char* list = nullptr;
    enumerateFontNames(&count, &list);
    Clientfieldsconfig.guiFlags = savedFlags;
    std::set<std::string> names;
    EXPECT_NE(list, nullptr);
    for (int32_t k = 0; list && k < count; k++) {
        const char* entry = list + k * FONT_NAME_SIZE;
        EXPECT_LT(strnlen(entry, FONT_NAME_SIZE), static_cast<size_t>(FONT_NAME_SIZE));
        names.insert(entry);
    }
    ZV_FREE(list);
    return names;
}

TEST(WxFonts, ShippedTerminalFontsAreListedAmongTheFixedPitchFaces)
{
    std::set<std::string> fixed = fontNames(false), all = fontNames(true);
    EXPECT_TRUE(fixed.count("SystemPC"));
    EXPECT_TRUE(fixed.count("Terminal"));
    EXPECT_TRUE(fixed.count("DejaVu Sans Mono"));
    // A proportional face is listed in GUI mode only.
    EXPECT_FALSE(fixed.count("DejaVu Sans"));
    EXPECT_TRUE(all.count("DejaVu Sans"));
    EXPECT_TRUE(all.count("SystemPC"));
}

TEST(WxFonts, TerminalFontIsFoundWhateverItsCase)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "fonts");
    auto* win = new TextWin(frame, 4, 10, Attribute());
    char saved[FONT_NAME_SIZE];
    strcpy(saved, terminalFontName);
    EXPECT_TRUE(win->setTerminalFont("systempc", false));
    EXPECT_TRUE(win->isCurrentFontGood());
    EXPECT_STREQ(terminalFontName, "systempc");
    EXPECT_TRUE(win->setTerminalFont("Terminal", true));
    EXPECT_TRUE(win->isCurrent3dFontGood());
    EXPECT_FALSE(win->setTerminalFont("No Such Face", false));
    EXPECT_FALSE(win->isCurrentFontGood());
    strcpy(terminalFontName, saved);
    threeDFontName[0] = 0;
    frame->Destroy();
    processEventsUntilIdle();
}

// The fitted font is as large as the cell allows: its characters are those
// of the tallest size whose characters fit the cell's width (sizes are
// compared by what the toolkit makes of them, which rounds them).
TEST(WxFonts, GlyphFontIsTheLargestThatFitsTheCell)
{
    wxBitmap bitmap(64, 64, 24);
    wxMemoryDC dc(bitmap);
    const wxSize cells[] = {{8, 16}, {6, 12}, {10, 20}, {16, 16}, {12, 30}, {5, 9}};
    for (const wxSize& cell : cells) {
        wxSize largest(0, 0);
        for (int h = 1; h <= cell.y; h++) {
            wxFont probe(wxFontInfo(wxSize(0, h)).Family(wxFONTFAMILY_MODERN).FaceName("SystemPC"));
            dc.SetFont(probe);
            if (dc.GetCharWidth() <= cell.x)
                largest = wxSize(dc.GetCharWidth(), dc.GetCharHeight());
        }
        dc.SetFont(wxNullFont);
        FontSize size;
        setSizing(&size, cell.x, cell.y, FONT_MAX | FONT_NOWIDTH);
        wxFont* font = createWxFont(dc, size, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                    "SystemPC", wxFONTENCODING_DEFAULT);
        ASSERT_TRUE(font->IsOk());
        EXPECT_EQ(dc.GetFont().GetFaceName(), "SystemPC");
        EXPECT_EQ(wxSize(dc.GetCharWidth(), dc.GetCharHeight()), largest) << cell.x << "x" << cell.y;
        dc.SetFont(wxNullFont);
        delete font;
    }
}

// A proportional face fitted with a width word keeps its sample within the
// cells it may take.
TEST(WxFonts, ProportionalFontFollowsItsWidthWord)
{
    wxBitmap bitmap(64, 64, 24);
    wxMemoryDC dc(bitmap);
    FontSize size;
    setSizing(&size, 7, 40, FONT_MAX | FONT_WIDTH_MINUS);
    wxFont* font = createWxFont(dc, size, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                "DejaVu Sans", wxFONTENCODING_DEFAULT);
    EXPECT_LE(dc.GetTextExtent("WWWWWWWWWW").x, 70);
    EXPECT_LT(font->GetPixelSize().y, 40);
    dc.SetFont(wxNullFont);
    delete font;
    // Without a width word only the height counts.
    setSizing(&size, 7, 40, FONT_MAX | FONT_NOWIDTH);
    font = createWxFont(dc, size, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "DejaVu Sans",
                        wxFONTENCODING_DEFAULT);
    wxFont full(wxFontInfo(wxSize(0, 40)).Family(wxFONTFAMILY_SWISS).FaceName("DejaVu Sans"));
    EXPECT_EQ(font->GetPixelSize(), full.GetPixelSize());
    dc.SetFont(wxNullFont);
    delete font;
}

}  // namespace
