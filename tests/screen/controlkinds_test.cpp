// controlkinds_test.cpp - the kind a field's format flags ask for when it
// gives several, and the flags that keep a field out of character cells.
#include <gtest/gtest.h>

#include "link/attributes.h"
#include "screen/controltypes.h"

namespace {

// When several format flags are set, one kind wins. From weakest to strongest the rows rank
// search, radio, check, combo box, list, grid, picture.
TEST(ControlKinds, TheFormatFlagsAskForTheirKindInOrder)
{
    // Each row from SEARCH | RADIO on pairs a flag with the next stronger one, so swapping two
    // neighbours in the ranking fails a row. COMBO, BUTTON and HOT_TEXT together still give
    // CONTROL_PLAIN.
    const struct {
        uint32_t format;
        int kind;
    } cases[] = {
        {0, CONTROL_PLAIN},
        {FORMAT_COMBO | FORMAT_BUTTON | FORMAT_HOT_TEXT, CONTROL_PLAIN},
        {FORMAT_SEARCH, CONTROL_INPUT_TEXT},
        {FORMAT_SEARCH | FORMAT_RADIO, CONTROL_RADIO},
        {FORMAT_RADIO | FORMAT_CHECK, CONTROL_CHECK_BOX},
        {FORMAT_CHECK | FORMAT_COMBO_BOX, CONTROL_COMBO_BOX},
        {FORMAT_COMBO_BOX | FORMAT_LIST, CONTROL_LIST},
        {FORMAT_LIST | FORMAT_GRID, CONTROL_GRID},
        {FORMAT_GRID | FORMAT_PICTURE | FORMAT_SEARCH, CONTROL_PICTURE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(controlKindOfFormat(c.format), c.kind) << std::hex << c.format;
}

TEST(ControlKinds, OnlyTheFlagsOfControlsKeepAFieldOutOfCells)
{
    // Exact equality: these are the seven flags that select a kind in the table above, so a new
    // one must be added here too.
    EXPECT_EQ(controlKindFormatFlags(), static_cast<uint32_t>(FORMAT_PICTURE | FORMAT_RADIO | FORMAT_CHECK |
                                                              FORMAT_COMBO_BOX | FORMAT_LIST | FORMAT_GRID |
                                                              FORMAT_SEARCH));
    EXPECT_EQ(multiValueFormatFlags(), static_cast<uint32_t>(FORMAT_COMBO_BOX | FORMAT_LIST | FORMAT_GRID));
}

}  // namespace
