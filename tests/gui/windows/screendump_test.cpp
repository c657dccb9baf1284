// The printable text of the screen dump: invisible cells and characters a
// printer cannot show become blanks, box-drawing characters stay.
#include <gtest/gtest.h>

#include <vector>

#include "core/valuetypes.h"
#include "gui/windows/screendump.h"

namespace {

Attribute colours(int32_t flags)
{
    Attribute attribute;
    attribute.flags = flags;
    return attribute;
}

}  // namespace

TEST(ScreenDump, PrintableTextBlanksWhatCannotBeSeenOrPrinted)
{
    struct Case {
        uint8_t character;
        int32_t flags;
        uint8_t printed;
    };
    const Case cases[] = {
        {'A', 0x07, 'A'},   // white on black
        {'A', 0x77, ' '},   // white on white: invisible
        {'A', 0x44, ' '},   // red on red
        {196, 0x07, ' '},   // a horizontal box line is no printable character
        {218, 0x07, 218},   // a corner is
        {179, 0x07, 179},
        {191, 0x07, 191},
        {7, 0x07, ' '},
        {127, 0x07, ' '},
        {'~', 0x07, '~'},
    };
    std::vector<uint8_t> chars;
    std::vector<Attribute> attributes;
    for (const Case& c : cases) {
        chars.push_back(c.character);
        attributes.push_back(colours(c.flags));
    }
    printableScreenText(chars.data(), attributes.data(), static_cast<int32_t>(chars.size()));
    for (size_t i = 0; i < chars.size(); i++)
        EXPECT_EQ(chars[i], cases[i].printed) << i;
}
