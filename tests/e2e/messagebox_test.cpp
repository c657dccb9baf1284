// messagebox_test.cpp - MSGBOX in the real zvcombined: the message box's own
// window, found on the X server of the test's own (under openbox too) as the
// program's window that takes the keyboard focus with the box's caption, shows
// the icon its fourth argument names beside the text; the user answers with
// keys and the program reads the answer back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

// The colours an icon is drawn in, told apart from the dialog's greys, its
// black text and white face.
enum class Hue { None, Red, Yellow, Blue };

Hue hueOf(uint32_t p)
{
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    if (r > 150 && g < 110 && b < 110)
        return Hue::Red;
    if (r > 170 && g > 110 && b < 90)
        return Hue::Yellow;
    if (b > 150 && r < 130 && b - r > 60)
        return Hue::Blue;
    return Hue::None;
}

// The pixels of a part of the shot (in hundredths of its width and height)
// that differ clearly from the colour most of the box's pixels have (its
// face): what is drawn there.
int drawnPixels(const WindowShot& shot, int left, int top, int right, int bottom)
{
    const uint32_t face = mostCommonColour(shot, 0, shot.height);
    auto distance = [](uint32_t p, uint32_t q) {
        return std::abs(static_cast<int>(p >> 16 & 0xFF) - static_cast<int>(q >> 16 & 0xFF)) +
               std::abs(static_cast<int>(p >> 8 & 0xFF) - static_cast<int>(q >> 8 & 0xFF)) +
               std::abs(static_cast<int>(p & 0xFF) - static_cast<int>(q & 0xFF));
    };
    int count = 0;
    for (int y = shot.height * top / 100; y < shot.height * bottom / 100; y++)
        for (int x = shot.width * left / 100; x < shot.width * right / 100; x++)
            count += distance(shot.pixel(x, y), face) > 40;
    return count;
}

// The pixels of the hue in a part of the shot (in hundredths of its width
// and height).
int huePixels(const WindowShot& shot, Hue hue, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = shot.height * top / 100; y < shot.height * bottom / 100; y++)
        for (int x = shot.width * left / 100; x < shot.width * right / 100; x++)
            count += hueOf(shot.pixel(x, y)) == hue;
    return count;
}

struct BoxCase {
    const char* icon;     // MSGBOX's fourth argument
    const char* buttons;  // its third
    Hue hue;              // the colour the icon is drawn in (None: greys)
    const char* key;      // the key the user answers with
    const char* answer;   // what MSGBOX returns, as PRINT writes it
};

// The question is blue, the error red, the exclamation yellow; the note
// (a light bulb) is drawn in greys. Return takes the default button (Yes for "YN", No for "yN"),
// Escape the Cancel button.
const BoxCase BOX_CASES[] = {
    {"QST", "YN", Hue::Blue, "Return", " 2"},
    {"INF", "OK", Hue::None, "Return", " 1"},
    {"ERR", "OKC", Hue::Red, "Escape", " 4"},
    {"EXCL", "yN", Hue::Yellow, "Return", " 3"},
};

// The script lines that wait (up to a minute) until the program's window
// captioned Ask has the keyboard focus, as the message box takes it, and
// make it $w; nothing clicks or focuses it. Without it the script ends
// with 121, telling what had the focus.
const char* const FOCUSED_BOX_WAIT = R"sh(b=
for i in $(seq 1 600); do
    f=$(xdotool getwindowfocus 2>/dev/null)
    if [ -n "$f" ] && xdotool search --all --onlyvisible --pid $pid --name '^Ask$' 2>/dev/null | grep -qx "$f"; then
        b=$f; break
    fi
    sleep 0.1
done
if [ -z "$b" ]; then
    {
        echo "focused: $f $(xdotool getwindowname $f 2>/dev/null)"
        xdotool search --all --onlyvisible --pid $pid --name '^Ask$' 2>/dev/null
    } > box-wait.txt 2>&1
    /usr/bin/import -window root shot.png 2>/dev/null
    kill $pid; exit 121
fi
w=$b
)sh";

TEST(MessageBoxIcon, TheBoxShowsItsIconAndTheKeysAnswerIt)
{
    for (const BoxCase& c : BOX_CASES) {
        SCOPED_TRACE(c.icon);
        TempDir dir;
        // The input on the main window first, so that the message box opens
        // over a screen as in a program.
        const std::string program = "10 DIM A$*5\n" + readyLine(20) +
                                    "30 INPUT FIELDS \"20,2,C 5\": A$\n"
                                    "40 LET A=MSGBOX(\"Go on with the week?\", \"Ask\", \"" +
                                    c.buttons + "\", \"" + c.icon +
                                    "\")\n"
                                    "50 OPEN #2: \"NAME=answer.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: A : CLOSE #2:\n"
                                    "RUN\n"
                                    "SYSTEM 7\n";
        int icon = -1, iconHue = -1, textHue = -1;
        auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
            // The icon stands at the box's left, beside the text, above the
            // line over the buttons; the text starts a third of the way in.
            icon = drawnPixels(shot, 0, 0, 30, 52);
            iconHue = c.hue == Hue::None ? 0 : huePixels(shot, c.hue, 0, 0, 30, 52);
            textHue = c.hue == Hue::None ? 0 : huePixels(shot, c.hue, 35, 0, 100, 52);
            return icon > 150 && (c.hue == Hue::None || iconHue > 40) ? "1 1" : "";
        };
        const std::string keys = std::string("k Return\n") + FOCUSED_BOX_WAIT +
                                 "look box\n"
                                 "/usr/bin/import -window root shot.png\n"
                                 "k " +
                                 c.key + "\n";
        EXPECT_EQ(runProgramTyped(dir, "", program, keys, "^Zolvane", look), 7) << readFile(dir.file("out.txt"));
        if (fileExists(dir.file("box-wait.txt")))
            ADD_FAILURE() << "the message box did not take the focus:\n" << readFile(dir.file("box-wait.txt"));
        EXPECT_GT(icon, 150) << "no icon beside the text";
        if (c.hue != Hue::None) {
            EXPECT_GT(iconHue, 40) << "the icon is not in its colour";
            EXPECT_LT(textHue, 10) << "the icon's colour outside its place";
        }
        EXPECT_EQ(readFile(dir.file("answer.txt")), std::string(c.answer) + "\r\n");
        keepShotOnFailure(dir, std::string("MessageBoxIcon-") + c.icon);
    }
}

}  // namespace
