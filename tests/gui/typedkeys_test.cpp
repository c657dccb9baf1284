// typedkeys_test.cpp - keys typed through the X server (xdotool) on the
// native controls of fields reach the key queue with the codes the
// character window gives them: GTK's text box never sees them first. The
// keys need the keyboard focus, so the test runs in a process of its own on
// an X server of its own; a screenshot of the frame is kept on failure.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/textctrl.h>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "core/errors.h"
#include "files/qkname.h"
#include "files/ufcb.h"
#include "gui/windows/controlfactory.h"
#include "gui/toolkit/eventloop.h"
#include "gui/models/fieldspec.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/mainframe.h"
#include "gui/controls/nativecontrol.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "fieldwindow.h"
#include "guiframe.h"
#include "pumpedtool.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "screen/controltypes.h"
#include "support/privatedisplay.h"
#include "support/testsupport.h"

extern char** environ;

namespace {

#define XDOTOOL "/usr/bin/xdotool"

// A shell script that answers the dialog of the title with the keys (the
// rest of an xdotool command line, then more commands), once, as soon as the
// dialog has the keyboard focus; it ends with 0 when the dialog goes away and
// with 1 when the dialog never took the focus or stayed.
std::string answerDialog(const std::string& title, const std::string& keys)
{
    const std::string find = XDOTOOL " search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -n1";
    return "for i in $(seq 600); do w=$(" + find + "); "
           "if [ -n \"$w\" ] && [ \"$(" XDOTOOL " getwindowfocus 2>/dev/null)\" = \"$w\" ]; then " XDOTOOL " " +
           keys + "; break; fi; sleep 0.1; done; "
           "[ -n \"$w\" ] || exit 1; "
           "for i in $(seq 600); do [ -z \"$(" + find + ")\" ] && exit 0; sleep 0.1; done; exit 1";
}

class WxTypedKeysFreshProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("ZV_TYPED_KEYS"))
            GTEST_SKIP() << "started on its own display by TypedKeys";
        session = new GuiFrameSession;
        ASSERT_NE(openFieldWindow(unit, 2, RowCol(0, 0), 20, 70), nullptr);
    }
    void TearDown() override
    {
        if (!session)
            return;
        if (HasFailure())
            keepScreenshot(::testing::UnitTest::GetInstance()->current_test_info()->name());
        remoteScreenWindowClose(&unit, true);
        processEventsUntilIdle();
        delete session;
    }
    ScreenControl* show(cfld& block)
    {
        EXPECT_EQ(createScreenControl(&unit, &block, &block, false), 0);
        layoutFieldControls(&unit, &block, &block, false, 0);
        processEventsUntilIdle();
        return block.fieldData;
    }
    static bool focus(ScreenControl* control) { return takeFocus(control->nativeControl->asWindow()); }
    static std::vector<int32_t> queued()
    {
        std::vector<int32_t> keys;
        for (int32_t key; (key = popKey()) != -1;)
            keys.push_back(key);
        return keys;
    }

    GuiFrameSession* session = nullptr;
    ufcb unit;
};

TEST_F(WxTypedKeysFreshProcess, EveryKeyOnATextBoxReachesTheQueue)
{
    cfld block = fieldOnCells(CONTROL_INPUT_TEXT, 3, 5, 20);
    ScreenControl* control = show(block);
    ASSERT_NE(control->nativeControl, nullptr);
    ASSERT_TRUE(focus(control));
    const struct { const char* keys; std::vector<int32_t> codes; } cases[] = {
        {"a", {'a'}},
        {"shift+z", {'Z'}},
        {"eacute", {0xE9}},
        {"Tab", {9}},
        {"shift+Tab", {7}},
        {"Left Right Up Down", {14, 12, 11, 10}},
        {"Home End", {23, 5}},
        {"F1 F2 F3 F4 F5 F6", {0x0100, 0x0200, 0x0300, 0x0400, 0x0500, 0x0600}},
        {"F7 F8 F9 F10 F11 F12", {0x0700, 0x0800, 0x0900, 0x0A00, 0x0B00, 0x0C00}},
        {"Return", {13}},
        {"Escape", {27}},
        {"ctrl+b ctrl+x", {2, 24}},
        {"BackSpace Delete", {8, 4}},
    };
    for (const auto& c : cases) {
        terminalKeys.clear();
        std::vector<std::string> command = {"/usr/bin/xdotool", "key", "--clearmodifiers"};
        std::istringstream keys(c.keys);
        for (std::string key; keys >> key;)
            command.push_back(key);
        ASSERT_TRUE(runPumping(command)) << c.keys;
        EXPECT_EQ(queued(), c.codes) << c.keys;
    }
    // The text box itself took none of them.
    EXPECT_EQ(static_cast<wxTextCtrl*>(dynamic_cast<wxTextCtrl*>(control->nativeControl->asWindow()))->GetValue(),
              "");
}

TEST_F(WxTypedKeysFreshProcess, KeysOnAButtonAndAClickOnIt)
{
    cfld block = fieldOnCells(CONTROL_BUTTON, 5, 10, 12, 0x0500);
    ScreenControl* control = show(block);
    ASSERT_NE(control->nativeControl, nullptr);
    ASSERT_TRUE(focus(control));
    terminalKeys.clear();
    ASSERT_TRUE(runPumping({"/usr/bin/xdotool", "key", "--clearmodifiers", "x", "Tab", "F3"}));
    EXPECT_EQ(queued(), (std::vector<int32_t>{'x', 9, 0x0300}));
    // A click in the middle of the button.
    wxWindow* button = control->nativeControl->asWindow();
    const wxPoint centre = button->ClientToScreen(wxPoint(button->GetSize().x / 2, button->GetSize().y / 2));
    ASSERT_TRUE(runPumping({"/usr/bin/xdotool", "mousemove", std::to_string(centre.x), std::to_string(centre.y),
                            "click", "1"}));
    EXPECT_EQ(queued(), std::vector<int32_t>{0x0500});
}

// The program side opens "OPEN:" and "SAVE:" names: the dialog shows, a
// name typed into it comes back as a name of the language, Escape cancels.
TEST_F(WxTypedKeysFreshProcess, FileDialogOfAnOpenNameGivesTheChosenFileOrTheCancel)
{
    TempDir dir;
    writeFile(dir.file("chosen.txt"), "x");
    // The runtime's own hook: the file layer's dialog names go to the
    // screen side.
    ASSERT_EQ(qkNameHooks.fileDialog, &remoteFileDialog);
    const std::string folder = dir.path();
    // The dialog's keys come from a helper that waits for it to take the
    // focus and types them once, as a user does.
    const std::string typeName = answerDialog("Open", "key ctrl+l; sleep 0.5; " + std::string(XDOTOOL) +
                                                          " type --delay 20 '" + folder + "/chosen.txt'; sleep 0.5; " +
                                                          XDOTOOL + " key Return");
    pid_t helper = -1;
    const char* argv[] = {"/bin/sh", "-c", typeName.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&helper, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    char chosen[FILEOS_MAX_PATH] = "";
    int result = qkNameHooks.fileDialog("OPEN:*.txt", (folder + "/*.txt").c_str(), chosen, sizeof chosen);
    int status = 0;
    waitpid(helper, &status, 0);
    EXPECT_EQ(result, 0);
    char expected[FILEOS_MAX_PATH];
    ASSERT_EQ(osNameToQkName((folder + "/chosen.txt").c_str(), expected, sizeof expected), 0);
    EXPECT_STREQ(chosen, expected);

    const std::string cancel = answerDialog("Save", "key Escape");
    const char* cancelArgv[] = {"/bin/sh", "-c", cancel.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&helper, "/bin/sh", nullptr, nullptr, const_cast<char**>(cancelArgv), environ), 0);
    strcpy(chosen, "left over");
    result = qkNameHooks.fileDialog("SAVE:report.txt", (folder + "/report.txt").c_str(), chosen, sizeof chosen);
    waitpid(helper, &status, 0);
    EXPECT_EQ(result, ERR_DIALOG_CANCELLED);
    EXPECT_STREQ(chosen, "");
}

}  // namespace

TEST(TypedKeys, ReachTheKeyQueueFromRealControlsOnADisplayOfTheirOwn)
{
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    // A keyboard on which é has a key of its own (French), so that typing it
    // remaps no key for the press.
    ProcessResult layout = runProcess({"/usr/bin/setxkbmap", "-display", display.name, "fr"}, ".");
    ASSERT_EQ(layout.exitCode, 0) << layout.standardError;
    runSuitesOn(display, "WxTypedKeysFreshProcess.*", "ZV_TYPED_KEYS", 3);
}
