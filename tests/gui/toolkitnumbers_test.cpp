// toolkitnumbers_test.cpp - the toolkit's names for the numbers the
// runtime's fonts and controls keep: families, slants, alignment styles.
#include <wx/anybutton.h>
#include <wx/font.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include "gui/controls/screencontrol.h"
#include "screen/fonts.h"

namespace {

TEST(ToolkitNumbers, TheToolkitNamesKeepTheNumbersTheRuntimeUses)
{
    const struct { long name; long value; } table[] = {
        {wxFONTFAMILY_DEFAULT, FONT_FAMILY_DEFAULT}, {wxFONTFAMILY_DECORATIVE, FONT_FAMILY_DECOR},
        {wxFONTFAMILY_ROMAN, FONT_FAMILY_ROMAN}, {wxFONTFAMILY_SCRIPT, FONT_FAMILY_SCRIPT},
        {wxFONTFAMILY_SWISS, FONT_FAMILY_SWISS}, {wxFONTFAMILY_MODERN, FONT_FAMILY_MODERN},
        {FONT_FAMILY_DEFAULT, 70}, {FONT_FAMILY_DECOR, 71}, {FONT_FAMILY_ROMAN, 72}, {FONT_FAMILY_SCRIPT, 73},
        {FONT_FAMILY_SWISS, 74}, {FONT_FAMILY_MODERN, 75},
        {wxFONTSTYLE_NORMAL, 90}, {wxFONTSTYLE_ITALIC, 93}, {wxFONTSTYLE_SLANT, 94},
        {ALIGN_RIGHT, 512}, {ALIGN_CENTRE, 2304}, {TEXT_ALIGN_RIGHT, 512}, {TEXT_ALIGN_CENTRE, 256},
        {BUTTON_ALIGN_LEFT, 64}, {BUTTON_ALIGN_RIGHT, 256},
    };
    for (const auto& row : table)
        EXPECT_EQ(row.name, row.value);
    // Weights are no longer 90 to 92: the runtime goes by their names.
    EXPECT_LT(wxFONTWEIGHT_LIGHT, wxFONTWEIGHT_NORMAL);
    EXPECT_LT(wxFONTWEIGHT_NORMAL, wxFONTWEIGHT_SEMIBOLD);
    EXPECT_LE(wxFONTWEIGHT_SEMIBOLD, wxFONTWEIGHT_BOLD);
}

}  // namespace
