// statusline_test.cpp - the status line: the program side's setters and the
// calls they send, the screen side's copy and the character screen's line.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/dispatcher/screenhandlers.h"
#include "gui/windows/statusbar.h"
#include "link/actionnumbers.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/serialrecords.h"
#include "link/statusline.h"

namespace {

// Runs both sides of the status line in one process. The setters send remote calls, and the
// counting handlers installed by the fixture record each call and then pass it on to the screen
// side's own functions. A test can therefore check what was sent, what the program side holds and
// what the screen side shows. The record and the counter are shared by all tests, so SetUp empties
// them.
struct SentField {
    int slot;
    std::string text;
};
std::vector<SentField> sentFields;
int settingsSent = 0;

// Records first, then updates the screen side's copy, without which the tests reading
// Clientstatusline or the bar text would see nothing new.
void countField(const RemoteCall& call)
{
    sentFields.push_back({call.word(0), call.text(2)});
    Attribute attribute;
    showStatusField(call.word(0), readAttributeRecord(&attribute, call.blob(1), call.length(1)), call.text(2));
}

// Counts every call, even one whose record cannot be read; only a readable record is applied.
void countSettings(const RemoteCall& call)
{
    settingsSent++;
    StatusLineSettings settings;
    constructStatusLineSettings(&settings);
    if (readStatusLineRecord(&settings, call.blob(0), call.length(0)))
        applyStatusConfig(&settings);
}

class StatusLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const RemoteHandlerEntry counting[] = {{STATUSLINEFIELD, countField},
                                                      {STATUSLINESETTINGS, countSettings}};
        installRemoteHandlers(counting);
        // Every field back to empty, then nothing counted.
        Attribute plain;
        // Clearing a field that an earlier test filled sends a call itself, so the counters are
        // reset only after this loop.
        for (int slot = 0; slot < STATUS_FIELD_COUNT; slot++)
            setStatusField(slot, &plain, "");
        sentFields.clear();
        settingsSent = 0;
    }
    // Puts the regular handlers back in place of the counting ones for the tests that follow.
    void TearDown() override { registerScreenActionHandlers(); }
};

TEST_F(StatusLineTest, SettersFormatTheirFields)
{
    Attribute a;
    // Error 0 and level 0 give an empty field. Error -42 loses its sign and is padded to four
    // places, the count to nine. The line number 5 | 0x3000000 shows as 00005, so the high bits do
    // not reach the text.
    struct Case { void (*set)(const Attribute*); int slot; const char* text; } cases[] = {
        {[](const Attribute* at) { setStatusError(at, 0); }, 2, ""},
        {[](const Attribute* at) { setStatusError(at, -42); }, 2, "  42"},
        {[](const Attribute* at) { setStatusLine(at, 5 | 0x3000000, 3); }, 3, "00005:03"},
        {[](const Attribute* at) { setStatusProcLevel(at, 3); }, 5, "P3"},
        {[](const Attribute* at) { setStatusProcLevel(at, 0); }, 5, ""},
        {[](const Attribute* at) { setStatusCount(at, 1234); }, 6, "     1234"},
        {[](const Attribute* at) { setStatusField4(at, "PROG"); }, 4, "PROG"},
    };
    for (const Case& c : cases) {
        c.set(&a);
        EXPECT_STREQ(statusLineSettings().texts[c.slot], c.text) << c.slot;
    }
}

TEST_F(StatusLineTest, UnchangedFieldSendsNothing)
{
    Attribute a;
    a.flags = 0x1E;
    setStatusLine(&a, 10, 1);
    setStatusLine(&a, 10, 1);
    // A null attribute leaves the field's colours alone, so with the same text there is nothing to
    // send.
    setStatusLine(nullptr, 10, 1);
    ASSERT_EQ(sentFields.size(), 1u);
    EXPECT_EQ(sentFields[0].slot, 3);
    EXPECT_EQ(sentFields[0].text, "00010:01");
    setStatusLine(&a, 20, 1);
    Attribute other;
    other.flags = 0x70;
    setStatusLine(&other, 20, 1);
    // One call for the first text, one for the new line number and one for a change of attribute
    // alone.
    EXPECT_EQ(sentFields.size(), 3u);
    EXPECT_EQ(Clientstatusline.attributes[3].flags, 0x70);
}

TEST_F(StatusLineTest, ScreenSideKeepsWhatFitsItsSlot)
{
    Attribute a;
    // Slot 1 keeps 29 of the 40 characters, and the bar's text adds a leading space.
    setStatusText(&a, std::string(40, 'm').c_str());
    EXPECT_EQ(std::string(Clientstatusline.texts[1]), std::string(29, 'm'));
    EXPECT_EQ(statusBarText(1), " " + std::string(29, 'm'));
}

TEST_F(StatusLineTest, MessageAndFieldsModes)
{
    setStatusMessage("Please wait");
    EXPECT_EQ(statusMode(), 0);
    EXPECT_EQ(settingsSent, 1);
    EXPECT_EQ(statusLineMode(), 2);
    EXPECT_EQ(statusBarText(9), " Please wait");
    setStatusMessage("");
    EXPECT_EQ(statusLineMode(), 0);
    enableStatusLine();
    EXPECT_EQ(statusMode(), 1);
    EXPECT_EQ(statusLineMode(), 1);
    // One settings call each for the message, for its removal and for enabling the line.
    EXPECT_EQ(settingsSent, 3);
}

TEST_F(StatusLineTest, CharacterLineLaysTheFieldsOut)
{
    char line[81] = {};
    formatStatusLine(line);
    EXPECT_EQ(std::string(line, 80), std::string(80, ' '));
    Attribute a;
    setRunStatusField("RUN");
    setStatusText(&a, "Text");
    setStatusError(&a, 61);
    setStatusLine(&a, 120, 2);
    setStatusField4(&a, "MAINPROG");
    setStatusProcLevel(&a, 1);
    setStatusCount(&a, 7);
    setStatusField7(" 5:07", a);
    formatStatusLine(line);
    // Each replacement has the length it removes, so the line stays at 80 characters. The cut that
    // shortens 00120:02 also turns MAINPROG into MAINPRO and 5:07 into 5:0.
    std::string expected(80, ' ');
    expected.replace(0, 3, "RUN");
    expected.replace(9, 4, "Text");
    expected.replace(39, 4, "  61");
    expected.replace(44, 7, "00120:0");   // bound 8 keeps seven characters
    expected.replace(53, 7, "MAINPRO");
    expected.replace(62, 2, "P1");
    expected.replace(65, 9, "        7");
    expected.replace(75, 4, " 5:0");
    EXPECT_EQ(std::string(line, 80), expected);
}

}  // namespace
