// pagestate_test.cpp - the page state of native printing: geometry, the
// cursor's moves, page ejection, the position stack, the printer font's
// values and the fill patterns.
#include <limits>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include "core/platform/platform.h"
#include "print/pagestate.h"

namespace {

// Portrait is orientation 1 and sides are in inches. Tests that move the cursor or eject pages
// start from this state, so a change here shifts their expected numbers.
PositionPrinterState letterPortrait()
{
    PositionPrinterState state;
    state.setPageSize(1, 8.5f, 11);
    state.resetPageState();
    return state;
}

}  // namespace

TEST(PageState, ALetterPageBeginsAtTheFirstBaselineAQuarterInchIn)
{
    PositionPrinterState state = letterPortrait();
    EXPECT_FLOAT_EQ(state.y, 0.625f);
    EXPECT_FLOAT_EQ(state.x, 0);
    // x = 0 is 0.25 in from the paper's edge: 75 pixels at 300 per inch.
    EXPECT_EQ(state.deviceX(0, 300, 0), 75);
    // 0.625 in at 300 per inch is 187.5 pixels; taking off the offset of 10 leaves 177.5, and the
    // expected 177 shows that the fraction is dropped, not rounded up.
    EXPECT_EQ(state.deviceY(state.y, 300, 10), 177);
    EXPECT_EQ(state.pageNumber, 1);
    EXPECT_TRUE(state.pageBegunAutomatically);
}

TEST(PageState, LandscapeA4SwapsTheSidesAndNarrowsTheOffsets)
{
    PositionPrinterState state;
    // The sides are tenths of a millimetre turned into inches: 2100 / 254 is about 8.27. The float
    // divisor matters, since integer division would give 8 and 11.
    state.setPageSize(2, 2100 / 254.0f, 2970 / 254.0f);
    EXPECT_NEAR(state.geometry.pageWidth, 11.69f, 0.01f);
    EXPECT_NEAR(state.geometry.pageHeight, 8.27f, 0.01f);
    EXPECT_FLOAT_EQ(state.geometry.leftOffset, 0.2f);
    EXPECT_FLOAT_EQ(state.geometry.rightOffset, 0.2f);
    EXPECT_FLOAT_EQ(state.geometry.topMargin, 0.5f);
}

TEST(PageState, TheStackHoldsTwentyPositionsAndAnEmptyPopKeepsTheCursor)
{
    PositionPrinterState state = letterPortrait();
    // One push more than the stack holds. The values 0 to 20 go in, the last finds the stack full
    // and is dropped, so slot 19 keeps 19.
    for (int k = 0; k < 21; k++) {
        state.x = static_cast<float>(k);
        state.pushPosition();
    }
    EXPECT_EQ(state.stackDepth, 20);
    EXPECT_FLOAT_EQ(state.savedX[19], 19);
    // A value that was never pushed, so that the 19 read next can only come from the pop.
    state.x = 99;
    state.popPosition();
    EXPECT_FLOAT_EQ(state.x, 19);
    for (int k = 0; k < 19; k++)
        state.popPosition();
    EXPECT_FLOAT_EQ(state.x, 0);
    // Twenty pops have emptied the stack by now. Both coordinates get new values to show that a
    // further pop restores neither.
    state.x = 5;
    state.y = 6;
    state.popPosition();
    EXPECT_FLOAT_EQ(state.x, 5);
    EXPECT_FLOAT_EQ(state.y, 6);
}

TEST(PageState, LineTerminationModesDecideWhatCarriageReturnAndLineFeedDo)
{
    // Expected effect of one mode: whether a carriage return also moves down a line, and whether a
    // line feed also goes back to x = 0.
    struct Case {
        int mode;
        bool crMovesDown;
        bool lfReturns;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        PositionPrinterState state = letterPortrait();
        state.lineTermination = c.mode;
        state.x = 2;
        const float top = state.y;
        state.carriageReturn();
        EXPECT_FLOAT_EQ(state.x, 0) << c.mode;
        EXPECT_FLOAT_EQ(state.y, c.crMovesDown ? top + 1.0f / 6 : top) << c.mode;
        state.x = 2;
        // Taken after the carriage return, because modes 1 and 3 have already moved down 1/6 in;
        // measuring from the top would count that line twice.
        const float before = state.y;
        state.lineFeed();
        EXPECT_FLOAT_EQ(state.x, c.lfReturns ? 0 : 2) << c.mode;
        EXPECT_FLOAT_EQ(state.y, before + 1.0f / 6) << c.mode;
    }
}

TEST(PageState, AFormFeedOnAPageStillEmptyDoesNothingButTwoInARowGiveAnEmptyPage)
{
    PositionPrinterState state = letterPortrait();
    // The argument tells an automatic break (true) from a form feed (false). The result says
    // whether a page was ejected.
    EXPECT_FALSE(state.ejectPage(false));   // begun automatically, empty
    EXPECT_EQ(state.pageNumber, 1);
    state.pageHasContent = true;
    EXPECT_TRUE(state.ejectPage(false));
    EXPECT_EQ(state.pageNumber, 2);
    EXPECT_TRUE(state.ejectPage(false));    // the page was begun by a form feed
    EXPECT_EQ(state.pageNumber, 3);
    EXPECT_FALSE(state.ejectPage(true));    // an automatic break on an empty page
    // Page 3 was begun by a form feed, so this call would have ejected it but for the automatic
    // break just before. Even when that break ejects nothing, it makes the page count as begun
    // automatically.
    EXPECT_FALSE(state.ejectPage(false));
    EXPECT_EQ(state.pageNumber, 3);
}

TEST(PageState, FarPositionsConvertToHeldPixelsNotOverflow)
{
    PositionPrinterState state = letterPortrait();
    // Converting a float outside the range of int is undefined in C++, so the value has to be
    // limited while it is still a float.
    EXPECT_EQ(state.deviceX(1e30f, 720, 0), 1000000000);
    EXPECT_EQ(state.deviceX(-1e30f, 720, 0), -1000000000);
    // NaN compares false with every number, so a plain pair of range checks would let it through.
    // It must end at the lower limit.
    EXPECT_EQ(state.deviceY(std::numeric_limits<float>::quiet_NaN(), 720, 0), -1000000000);
}

TEST(FontAttributes, TypefaceNumbersNameTheirFaces)
{
    FontAttributes font;
    const TypefaceEntry* times = font.findTypeface(16901);
    ASSERT_NE(times, nullptr);
    EXPECT_STREQ(times->faceName, "Times New Roman");
    EXPECT_EQ(times->family, wxFONTFAMILY_ROMAN);
    EXPECT_STREQ(font.findTypeface(0)->faceName, "Line Printer");
    // Number 1 is in the table but has no face name, while an unknown number gives no entry at
    // all. Callers have to check for both nulls.
    EXPECT_EQ(font.findTypeface(1)->faceName, nullptr);
    EXPECT_EQ(font.findTypeface(12345), nullptr);
    font.setTypeface(-1, wxFONTFAMILY_DEFAULT, "No Such Face");
    // Setting the same number again replaces its face, so the lookup finds the later name.
    font.setTypeface(-1, wxFONTFAMILY_DEFAULT, "Another Face");
    EXPECT_STREQ(font.findTypeface(-1)->faceName, "Another Face");
    // A copy has its own table.
    FontAttributes copy(font);
    font.setTypeface(-1, wxFONTFAMILY_DEFAULT, "Changed");
    EXPECT_STREQ(copy.findTypeface(-1)->faceName, "Another Face");
}

TEST(FontAttributes, OnlyAChangedValueAsksForANewFont)
{
    FontAttributes font;
    // Cleared by hand so that a true value later can only come from a setter. The three calls
    // below pass the values the object already holds.
    font.fontToRebuild = false;
    font.setPitch(0.1f);
    font.setBold(false);
    font.setTypefaceNumber(0);
    EXPECT_FALSE(font.fontToRebuild);
    font.underline = true;   // underline is drawn, not built into the font
    EXPECT_FALSE(font.fontToRebuild);
    font.setMotionIndex(0.2f);
    EXPECT_FALSE(font.advanceFollowsFont);
    // With a motion index set, the advance is that fixed value, so no device context or resolution
    // is needed.
    EXPECT_FLOAT_EQ(font.advance(nullptr, 0, 0), 0.2f);
    font.setPitch(1.0f / 12);
    EXPECT_TRUE(font.fontToRebuild);
    // A new pitch also ends the motion index: the advance goes from 0.2 back to the font's own
    // 1/12.
    EXPECT_TRUE(font.advanceFollowsFont);
    EXPECT_FLOAT_EQ(font.advance(nullptr, 0, 0), 1.0f / 12);
}

TEST(FillPattern, ShadingGreysAreClampedToTheWholeScale)
{
    // The exact value is 255 * 0.75 = 191.25, but 192 is expected, so replacing the formula with
    // ordinary rounding would break this.
    EXPECT_EQ(shadingGrey(25), 192);
    EXPECT_EQ(shadingGrey(100), 0);
    EXPECT_EQ(shadingGrey(0), 255);
    EXPECT_EQ(shadingGrey(250), 0);
    EXPECT_EQ(shadingGrey(-40), 255);
    // Multiplied by 255 this would overflow a 32-bit int, so clamping only the product would come
    // too late.
    EXPECT_EQ(shadingGrey(2000000000), 0);
}

TEST(FontAttributes, FacesTheSystemLacksAreToldApartFromSubstitutedOnes)
{
    // The metric-compatible faces stand in for these names.
    EXPECT_TRUE(osFontFaceAvailable("Times New Roman"));
    EXPECT_TRUE(osFontFaceAvailable("Arial"));
    EXPECT_TRUE(osFontFaceAvailable("DejaVu Sans"));
    // A misspelt name, for which a font matcher may still offer some substitute. That must not
    // count as having the face.
    EXPECT_FALSE(osFontFaceAvailable("Times New Roamn"));
    EXPECT_FALSE(osFontFaceAvailable("Line Printer"));
}

TEST(WxFontAttributes, TheLinePrinterFaceIsFixedPitchAtTenCharactersPerInch)
{
    // A wxMemoryDC needs a bitmap selected before it can measure text. The bitmap is declared
    // first so that it outlives the context.
    wxBitmap bitmap(100, 100);
    wxMemoryDC dc(bitmap);
    FontAttributes font;
    font.buildPrinterFont(dc, 300, 300);
    EXPECT_TRUE(font.fixedPitch);
    EXPECT_FLOAT_EQ(font.advance(&dc, 300, 300), 0.1f);
    // The face is scaled so that its own characters advance by the pitch:
    // ten of them take an inch.
    EXPECT_NEAR(dc.GetTextExtent("0123456789").x, 300, 3);
    EXPECT_GT(font.ascent, 0.08f);
    // Ascent and descent are in inches, like the pitch; pixel counts at 300 per inch would fail
    // this bound.
    EXPECT_LT(font.ascent + font.descent, 0.25f);
    // Building again without a change keeps the font.
    wxFont* built = font.deviceFont;
    font.setPitch(0.1f);
    font.buildPrinterFont(dc, 300, 300);
    EXPECT_EQ(font.deviceFont, built);
}

TEST(WxFillPattern, FillTypesChooseTheirBrushes)
{
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    PrintPattern pattern;
    pattern.number = 25;
    pattern.selectFillBrush(dc, 2);
    EXPECT_EQ(dc.GetBrush().GetColour(), wxColour(192, 192, 192));
    // Shades above 100 are clamped, so 130 gives black just as 100 does.
    pattern.number = 130;
    pattern.selectFillBrush(dc, 2);
    EXPECT_EQ(dc.GetBrush().GetColour(), wxColour(0, 0, 0));
    pattern.number = 5;
    pattern.selectFillBrush(dc, 3);
    EXPECT_EQ(dc.GetBrush().GetStyle(), wxBRUSHSTYLE_CROSS_HATCH);
    // Type 4 is asked for with number 9, which this test never defines, and the brush becomes
    // solid instead of keeping the cross hatch.
    pattern.number = 9;
    pattern.selectFillBrush(dc, 4);
    EXPECT_EQ(dc.GetBrush().GetStyle(), wxBRUSHSTYLE_SOLID);
    pattern.selectFillBrush(dc, 1);
    EXPECT_EQ(dc.GetBrush().GetColour(), wxColour(255, 255, 255));
    // The current pattern: type 2 is a shade; an unknown type changes nothing.
    pattern.type = 2;
    pattern.number = 100;
    // Type 5 takes the type from the pattern itself. The brush was white until here, so black
    // proves that the shade was applied.
    pattern.selectFillBrush(dc, 5);
    EXPECT_EQ(dc.GetBrush().GetColour(), wxColour(0, 0, 0));
    pattern.type = 9;
    // The unknown type is reached both ways: 9 through the pattern's own type, then 7 passed
    // directly.
    pattern.selectFillBrush(dc, 5);
    pattern.selectFillBrush(dc, 7);
    EXPECT_EQ(dc.GetBrush().GetColour(), wxColour(0, 0, 0));
}
