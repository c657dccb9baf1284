// The screen side's answers to ENV$ and SETENV, and the message box's
// button and icon sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <wx/msgdlg.h>

#include "core/errors.h"
#include "gui/toolkit/messagebox.h"
#include "gui/toolkit/screensettings.h"
#include "gui/toolkit/terminalfonts.h"
#include "interp/strfunc.h"
#include "screen/colors.h"

namespace {

// Turns a negative result into text such as "<-1>", so a failed query shows its code in the
// comparison. Otherwise the result is the length, and the text is cut by it, not by a terminator.
std::string envValue(const char* name)
{
    char buffer[256];
    int32_t n = getEnvValue(name, buffer, sizeof buffer);
    return n < 0 ? "<" + std::to_string(n) + ">" : std::string(buffer, n);
}

// Pads to six hex digits, so 0x000080 gives "#000080"; paletteRgb() has red in the high byte.
std::string rgbText(int slot)
{
    char text[16];
    snprintf(text, sizeof text, "#%06X", paletteRgb(slot));
    return text;
}

TEST(WxScreenEnv, ClipboardColoursAndFontsThroughEnv)
{
    // Set in capitals and read back in small letters: the name's case does not matter here.
    ASSERT_EQ(setEnvValue("CLIPBOARD", "copied text"), 0);
    EXPECT_EQ(envValue("clipboard"), "copied text");

    // Each name is compared with its palette slot, not with a fixed colour, so the test holds
    // whatever the desktop's colours are.
    struct { const char* name; int slot; } colours[] = {
        { "COLOR.NORMAL", 20 }, { "COLOR.NORMALTEXT", 21 }, { "COLOR.HIGHLIGHT", 18 },
        { "COLOR.HIGHLIGHTTEXT", 19 }, { "COLOR.EDIT", 24 }, { "COLOR.EDITTEXT", 25 },
        { "COLOR.3DLIGHT", 26 }, { "COLOR.3DDARK", 27 }, { "COLOR.3DREALLYDARK", 28 },
    };
    for (auto& c : colours)
        EXPECT_EQ(envValue(c.name), rgbText(c.slot)) << c.name;
    EXPECT_EQ(rgbText(12), "#FF0000");
    EXPECT_EQ(paletteRgb(16), paletteRgb(23));   // INACTIVE starts as the grey text
    EXPECT_EQ(paletteRgb(17), paletteRgb(20));

    EXPECT_EQ(envValue("FONT.GUIOFF"), terminalFontName);
    EXPECT_EQ(envValue("FONT.DEFAULT"), "");
    // Four bytes cannot hold the eight characters of value 15, which gives -1; value 17 gives the
    // separate code -2.
    char tiny[4];
    EXPECT_EQ(queryClientEnvValue(15, tiny, sizeof tiny), -1);   // "SystemPC" does not fit
    EXPECT_EQ(queryClientEnvValue(17, tiny, sizeof tiny), -2);
}

TEST(MessageBoxStyle, ButtonSetsAndIcons)
{
    // A null buttons or icon text takes the default, OK or the information icon, but an empty
    // buttons text is an error. Case matters for Yes/No sets: "yn" and "YN" make Yes the default,
    // while the capital in "yN" and "yNC" makes it No.
    struct { const char* buttons; const char* icon; int error; long style; } cases[] = {
        { nullptr, nullptr, 0, wxOK | wxICON_INFORMATION },
        { "ok", "err", 0, wxOK | wxICON_ERROR },
        { "OKC", "Excl", 0, wxOK | wxCANCEL | wxICON_EXCLAMATION },
        { "yn", "QST", 0, wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION },
        { "YN", "INF", 0, wxYES_NO | wxYES_DEFAULT | wxICON_INFORMATION },
        { "yN", nullptr, 0, wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION },
        { "yNC", nullptr, 0, wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_INFORMATION },
        { "OKX", nullptr, ERR_MSGBOX_BUTTONS, 0 },
        { "", nullptr, ERR_MSGBOX_BUTTONS, 0 },
        { "OK", "STOP", ERR_MSGBOX_ICON, 0 },
    };
    for (auto& c : cases) {
        long style = 0;
        EXPECT_EQ(messageBoxStyle(c.buttons, c.icon, &style), c.error) << (c.buttons ? c.buttons : "(none)");
        // The style is compared only on success; the 0 in the error rows just fills the field.
        if (!c.error) {
            EXPECT_EQ(style, c.style) << (c.buttons ? c.buttons : "(none)");
        }
    }
}

}  // namespace
