// menus_test.cpp - the program menu on a real main frame: the bar's menus
// from string arrays, a value of another type refused with 840, a menu
// command that sends its key, the mnemonics, and the end of the program
// bringing the Preferences menu back.
#include <cstring>
#include <string>
#include <vector>
#include <wx/menu.h>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "core/dictentry.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/mainframe.h"
#include "gui/windows/menus.h"
#include "../guiframe.h"

namespace {

// A string array of the texts, each element with room for 20 characters.
struct StringArray {
    explicit StringArray(const std::vector<std::string>& texts)
        : bytes(texts.size() * 22, 0)
    {
        memset(&entry, 0, sizeof entry);
        entry.flag = DE_STRING | DE_ARRAY | 1;
        entry.currentLength = entry.declaredLength = 20;
        entry.currentDims[0] = static_cast<int16_t>(texts.size());
        entry.data = bytes.data();
        for (size_t i = 0; i < texts.size(); i++) {
            setCountedLength(bytes.data() + 22 * i, static_cast<int16_t>(texts[i].size()));
            memcpy(bytes.data() + 22 * i + 2, texts[i].data(), texts[i].size());
        }
    }
    std::vector<uint8_t> bytes;
    dictEntry entry;
};

std::vector<std::string> barTitles()
{
    std::vector<std::string> titles;
    wxMenuBar* bar = mainFrame->GetMenuBar();
    for (size_t i = 0; bar && i < bar->GetMenuCount(); i++)
        titles.push_back(bar->GetMenuLabel(i).ToStdString());
    return titles;
}

TEST(WxMenus, TheProgramMenuReplacesPreferencesUntilTheProgramEnds)
{
    GuiFrameSession session;
    createMenuBar();
    EXPECT_EQ(barTitles(), std::vector<std::string>{"&Preferences"});
    StringArray texts({"&File", "  &Open", "  -", "&Edit", "  &Copy", "    &Deeper"});
    StringArray data({"", "open-data", "", "", "copy-data", ""});
    StringArray status({"", "K5", "", "", "E", "CR"});
    // A numeric value where a string array belongs: refused, Preferences stays.
    dictEntry number;
    memset(&number, 0, sizeof number);
    EXPECT_EQ(defineMenu(&texts.entry, &number, &status.entry), 840);
    EXPECT_EQ(barTitles(), std::vector<std::string>{"&Preferences"});
    ASSERT_EQ(defineMenu(&texts.entry, &data.entry, &status.entry), 0);
    EXPECT_EQ(barTitles(), (std::vector<std::string>{"&File", "&Edit"}));
    wxMenu* file = mainFrame->GetMenuBar()->GetMenu(0);
    ASSERT_EQ(file->GetMenuItemCount(), 2u);
    EXPECT_TRUE(file->FindItemByPosition(1)->IsSeparator());
    EXPECT_TRUE(hasMenuHotKey('e'));
    EXPECT_FALSE(hasMenuHotKey('x'));
    // A command: the item becomes the selection and sends its key.
    terminalKeys.clear();
    onMenuCommand(MENU_FIRST_PROGRAM_ID + 1);
    EXPECT_EQ(menuSelection(), 1);
    EXPECT_EQ(popKey(), 0x500);
    onMenuCommand(MENU_FIRST_PROGRAM_ID + 4);
    EXPECT_EQ(popKey(), 0x6200);
    EXPECT_STREQ(menuItemData(4), "copy-data");
    // The end keeps the retained item and the menus above it.
    removeMenu();
    EXPECT_EQ(barTitles(), std::vector<std::string>{"&Edit"});
    EXPECT_EQ(menuItemText(5, '"'), "&Deeper");
    EXPECT_EQ(menuItemText(1, '"'), "");
    // A definition without retained items ends with Preferences back.
    ASSERT_EQ(defineMenu(&texts.entry, &data.entry, &data.entry), 0);
    removeMenu();
    EXPECT_EQ(barTitles(), std::vector<std::string>{"&Preferences"});
    terminalKeys.clear();
}

}  // namespace
