// The message window and the error system on the null back-end: the
// contents made from the settings, the layout, the modal loop ended by
// keys and clicks with the pressed button's value, and the error box.
#include <algorithm>
#include <string>
#include <vector>

#include "modaltest.h"
#include "regclean/framework/button.h"
#include "regclean/framework/decoration.h"
#include "regclean/framework/display.h"
#include "regclean/framework/errorsystem.h"
#include "regclean/framework/icon.h"
#include "regclean/framework/messagewindow.h"
#include "regclean/framework/text.h"

namespace {

// Helpers that read a message window's contents. RunModal blocks until a button ends it, so the
// tests hand their input and their looks at the screen to schedule() beforehand as steps. The
// steps store what they see in locals captured by reference, and the checks follow once RunModal
// has returned.
class MessageWindows : public ModalTest {
protected:
    // The casts are unchecked: they rely on the chain from FirstButton holding nothing but
    // buttons.
    static std::vector<ZafButton*> buttonsOf(ZafMessageWindow* window)
    {
        std::vector<ZafButton*> list;
        for (ZafWindowObject* o = window->FirstButton(); o; o = static_cast<ZafWindowObject*>(o->Next()))
            list.push_back(static_cast<ZafButton*>(o));
        return list;
    }
    // A button without text gives an empty string rather than being left out, so the list lines up
    // with buttonsOf.
    static std::vector<std::string> labels(ZafMessageWindow* window)
    {
        std::vector<std::string> list;
        for (ZafButton* b : buttonsOf(window))
            list.push_back(b->Text() ? b->Text() : "");
        return list;
    }
    // Compares the whole label, case included, and gives nullptr when none matches. The callers
    // use the result at once, so they must name a button the window has.
    static ZafButton* button(ZafMessageWindow* window, const char* label)
    {
        for (ZafButton* b : buttonsOf(window))
            if (b->Text() && std::string(b->Text()) == label)
                return b;
        return nullptr;
    }
    // The region of a child as it is on screen (a button's Region is the one asked for).
    static ZafRegion placed(ZafMessageWindow* window, ZafWindowObject* child)
    {
        return window->DrawRegion(child, nullptr);
    }
};

TEST_F(MessageWindows, KeysAndClicksChooseAButtonAndEndTheLoopWithItsValue)
{
    using Step = std::function<void(ZafMessageWindow*)>;
    struct Case {
        const char* how;
        std::vector<Step> steps;
        int result;
    } cases[] = {
        {"Enter", {[](ZafMessageWindow*) { press(VK_RETURN); }}, ZAF_DIALOG_OK},
        {"click Cancel", {[](ZafMessageWindow* w) { click(button(w, "Cancel")->OSHandle()); }}, ZAF_DIALOG_CANCEL},
        {"Alt+C", {[](ZafMessageWindow*) { press('C', VK_MENU); }}, ZAF_DIALOG_CANCEL},
        // Each key goes to the window that has the focus when it is typed.
        {"Tab, space", {[](ZafMessageWindow*) { press(VK_TAB); }, [](ZafMessageWindow*) { press(VK_SPACE); }},
         ZAF_DIALOG_CANCEL},
        {"click OK", {[](ZafMessageWindow* w) { click(button(w, "OK")->OSHandle()); }}, ZAF_DIALOG_OK},
    };
    for (const Case& c : cases) {
        // A new window for each case, so no focus or result carries over from the one before. OK
        // is the default, which is why Enter gives OK and one Tab moves on to Cancel.
        ZafMessageWindow window("Question", 0, ZAF_MSG_OK | ZAF_MSG_CANCEL, ZAF_MSG_OK, "Go on with %d entries?", 3);
        std::vector<std::string> shown;
        bool okDefault = false;
        // The first step only looks. It has to come before the case's own steps, since the last of
        // those ends the loop.
        std::vector<std::function<void()>> steps{[&] {
            shown = labels(&window);
            okDefault = window.defaultButton(true) == button(&window, "OK");
        }};
        // step refers to an element of c.steps, not to a copy, so the closure is still good when
        // RunModal calls it after this loop has ended.
        for (const Step& step : c.steps)
            steps.push_back([&] { step(&window); });
        schedule(steps);
        EXPECT_EQ(window.RunModal(), c.result) << c.how;
        EXPECT_EQ(shown, (std::vector<std::string>{"OK", "Cancel"})) << c.how;
        EXPECT_TRUE(okDefault) << c.how;
        EXPECT_STREQ(window.TextField()->Text(), "Go on with 3 entries?");
        EXPECT_FALSE(window.OnScreen());
        // Handles what the run left in the queue while the window still exists; it is destroyed at
        // the end of this pass.
        pump();
    }
}

TEST_F(MessageWindows, EachFlagGivesItsButtonAndValue)
{
    // 0xFF sets the eight low flags, one for each button. No is made the default to show that the
    // default needn't be the first button.
    ZafMessageWindow window("All", 0, 0xFF, ZAF_MSG_NO, "Choose");
    std::vector<std::string> shown;
    std::vector<int> values;
    bool noDefault = false;
    schedule({[&] {
                  shown = labels(&window);
                  for (ZafButton* b : buttonsOf(&window))
                      values.push_back(b->Value());
                  noDefault = window.defaultButton(true) == button(&window, "No") && window.Current() == button(&window, "No");
                  // The Help button's event goes to the window, which does not end the loop.
                  click(button(&window, "Help")->OSHandle());
              },
              [&] { press('R', VK_MENU); }});
    // Retry, not Help, is the result: the loop was still running after the click on Help and took
    // Alt+R from the second step.
    EXPECT_EQ(window.RunModal(), ZAF_DIALOG_RETRY);
    EXPECT_EQ(shown, (std::vector<std::string>{"OK", "Yes", "No", "Abort", "Retry", "Ignore", "Cancel", "Help"}));
    // The values count up from -2999 with the flag's bit, so Cancel, the seventh, has -2993. Help
    // would be -2992 by that count but carries the help event instead.
    EXPECT_EQ(values, (std::vector<int>{-2999, -2998, -2997, -2996, -2995, -2994, -2993, ZAF_EVENT_HELP}));
    EXPECT_TRUE(noDefault);
}

TEST_F(MessageWindows, TheTextIsMeasuredLineByLine)
{
    // Runs a whole window for each message, because the height is read while the window is on
    // screen. The message goes in through "%s", so a percent sign in it would be plain text.
    auto textHeight = [&](const char* message) {
        ZafMessageWindow window("Lines", 0, ZAF_MSG_OK, ZAF_MSG_OK, "%s", message);
        int height = 0;
        schedule({[&] {
                      height = placed(&window, window.TextField()).Height();
                      press(VK_RETURN);
                  }});
        window.RunModal();
        pump();
        return height;
    };
    int one = textHeight("one line");
    // The field is 10 pixels higher than its lines, so one line's height comes from the one-line
    // message and the others are checked as n * line + 10.
    int line = one - 10;
    EXPECT_GT(line, 1);
    // "\r\n" counts as one line end, not two; three lines are expected, not five.
    EXPECT_EQ(textHeight("first\r\nsecond\r\nthird"), 3 * line + 10);
    // A lone "\n" and a lone "\r" each end a line.
    EXPECT_EQ(textHeight("first\nsecond\rthird"), 3 * line + 10);
    // A line end at the very end opens an empty second line, which is counted too.
    EXPECT_EQ(textHeight("two\n"), 2 * line + 10);
}

TEST_F(MessageWindows, AMessageWiderThanTheScreenIsWrappedToIt)
{
    // A line of words wider than the screen breaks at blanks, a word wider
    // than the screen inside it; nothing of it is lost, and the window
    // stands on the screen whole.
    std::string words;
    // Gives "word0 word1 ... word79", 549 characters with plenty of blanks to break at.
    for (int i = 0; i < 80; i++)
        words += (i ? " " : "") + std::string("word") + std::to_string(i);
    // Has no blank at all, so it can only be broken between letters.
    std::string longWord(400, 'x');
    struct Case {
        std::string message;
        bool withIcon;
    } cases[] = {{words, false}, {words + "\nsecond line", true}, {"a " + longWord + " b", false}};
    // The second message has a line end of its own and an icon beside it, which leaves less room
    // for the text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ZafMessageWindow window("Wide", c.withIcon ? 3 : 0, ZAF_MSG_OK, ZAF_MSG_OK, "%s",
                                c.message.c_str());
        ZafRegion whole, text;
        std::string shown;
        schedule({[&] {
                      whole = window.Region();
                      text = placed(&window, window.TextField());
                      // The field's text is read as well as its region, because the wrapping shows
                      // up as line ends in the text itself.
                      shown = window.TextField()->Text();
                      press(VK_RETURN);
                  }});
        window.RunModal();
        pump();
        EXPECT_GE(whole.left, 0);
        // Regions include their last pixel, so 1023 is the right edge of a screen 1024 wide.
        EXPECT_LE(whole.right, 1023);
        // Compared with the message's own line ends, so the second message needs at least two to
        // pass.
        EXPECT_GT(std::count(shown.begin(), shown.end(), '\n'), std::count(c.message.begin(), c.message.end(), '\n'));
        // Only line ends were put in, in place of blanks or between letters.
        std::string joined, original;
        // Blanks and line ends are dropped from both texts. A break that replaced a blank and one
        // put inside a word then both vanish, while a lost, doubled or moved letter would still
        // show.
        for (char ch : shown)
            if (ch != '\n' && ch != ' ')
                joined += ch;
        for (char ch : c.message)
            if (ch != '\n' && ch != ' ')
                original += ch;
        EXPECT_EQ(joined, original);
    }
}

TEST_F(MessageWindows, AShortButtonIsTenCellsWideInACentredRow)
{
    ZafMessageWindow window("Short", 0, ZAF_MSG_OK, ZAF_MSG_OK, "A message long enough to be wider than the row");
    // The message has to be wider than the button row, as the width expected below is worked out
    // from the text.
    ZafRegion ok, text, whole, screen{0, 0, 1023, 767, ZAF_PIXEL};
    int buttonHeight = 0;
    schedule({[&] {
                  ok = placed(&window, window.FirstButton());
                  text = placed(&window, window.TextField());
                  whole = window.Region();
                  buttonHeight = ok.Height();
                  press(VK_RETURN);
              }});
    window.RunModal();
    int W = ZafWindowObject::display->CellWidth(), H = ZafWindowObject::display->CellHeight();
    EXPECT_EQ(ok.Width(), 10 * W);
    EXPECT_EQ(buttonHeight, 23);
    // The text plus two cells of margin on each side.
    int width = 4 * W + text.Width();
    EXPECT_EQ(text.left, 2 * W);
    EXPECT_EQ(text.top, H);
    // One button takes 11 cells, 10 for itself and one for the gap. With cells 8 wide and a text
    // of 300, width is 332 and the button starts at (8 + 332 - 88) / 2 = 126.
    EXPECT_EQ(ok.left, (W + width - 11 * W) / 2);
    // The -1 is there because bottom is the last row inside the button, not the one after it.
    EXPECT_EQ(ok.bottom, H - ZafWindowObject::display->PostSpace() + text.Height() + 2 * H - 1);
    // The window is the contents plus a cell each way, centred on the screen.
    EXPECT_EQ(whole.Width(), width + W);
    EXPECT_EQ(whole.Height(), text.Height() + 5 * H);
    // With the same numbers the window is 340 wide and starts at (1024 - 340) / 2 = 342.
    EXPECT_EQ(whole.left, (screen.Width() - whole.Width()) / 2);
    EXPECT_EQ(whole.top, (screen.Height() - whole.Height()) / 2);
}

TEST_F(MessageWindows, SettingsChangeOnlyOffScreenAndTheContentsFollowThem)
{
    ZafMessageWindow window("Settings", 0, ZAF_MSG_OK, ZAF_MSG_OK, "first");
    // SetButtons adds to the flags already set instead of replacing them, and answers with the
    // result.
    EXPECT_EQ(window.SetButtons(ZAF_MSG_CANCEL), ZAF_MSG_OK | ZAF_MSG_CANCEL);
    // Asking for OK alone therefore doesn't take Cancel away.
    EXPECT_EQ(window.SetButtons(ZAF_MSG_OK), ZAF_MSG_OK | ZAF_MSG_CANCEL);
    uint16_t onScreenButtons = 0;
    std::string onScreenText;
    int textFields = 0, borders = 0, titles = 0, children = 0;
    // Starts from zero each time, as it is used in both runs. IsA gives a truth value, which adds
    // 1 for each match.
    auto count = [&] {
        textFields = borders = titles = 0;
        children = window.Count();
        for (ZafWindowObject* o = window.First(); o; o = static_cast<ZafWindowObject*>(o->Next()))
            textFields += o->IsA(ZafText::classID);
        for (ZafWindowObject* d = window.FirstDecoration(); d; d = static_cast<ZafWindowObject*>(d->Next())) {
            borders += d->IsA(ZafBorder::classID);
            titles += d->IsA(ZafTitle::classID);
        }
    };
    schedule({[&] {
                  // On screen both setters must leave the window alone: SetButtons answers with
                  // the old flags and the text stays "first".
                  onScreenButtons = window.SetButtons(ZAF_MSG_YES);
                  window.SetFormattedMessage("changed %d", 2);
                  onScreenText = window.TextField()->Text();
                  count();
                  press(VK_RETURN);
              }});
    EXPECT_EQ(window.RunModal(), ZAF_DIALOG_OK);
    EXPECT_EQ(onScreenButtons, ZAF_MSG_OK | ZAF_MSG_CANCEL);
    EXPECT_EQ(onScreenText, "first");
    // The text field and two buttons.
    EXPECT_EQ(children, 3);
    pump();
    // Off screen again, the settings count and the next run shows them once.
    window.SetButtons(ZAF_MSG_YES);
    // The text set here replaces "first"; the refused "changed 2" must not turn up in the second
    // run.
    window.SetFormattedMessage("second");
    schedule({[&] {
                  count();
                  onScreenText = window.TextField()->Text();
                  press(VK_RETURN);
              }});
    EXPECT_EQ(window.RunModal(), ZAF_DIALOG_OK);
    EXPECT_EQ(onScreenText, "second");
    // The buttons stand in the order of their flags, not in the order they were added: Yes came
    // last but sits before Cancel.
    EXPECT_EQ(labels(&window), (std::vector<std::string>{"OK", "Yes", "Cancel"}));
    // One more than before, for Yes. Contents left over from the first run would make this, or the
    // counts below, too high.
    EXPECT_EQ(children, 4);
    EXPECT_EQ(textFields, 1);
    EXPECT_EQ(borders, 1);
    EXPECT_EQ(titles, 1);
    EXPECT_STREQ(window.Text(), "Settings");
}

TEST_F(MessageWindows, ACopyShowsTheSameMessageAndButtons)
{
    ZafMessageWindow window("Copied", 0, ZAF_MSG_YES | ZAF_MSG_NO, ZAF_MSG_NO, "Copy me");
    auto* copy = static_cast<ZafMessageWindow*>(window.Duplicate());
    EXPECT_EQ(copy->Buttons(), ZAF_MSG_YES | ZAF_MSG_NO);
    EXPECT_EQ(copy->DefaultButtonFlag(), ZAF_MSG_NO);
    EXPECT_STREQ(copy->TextField()->Text(), "Copy me");
    schedule({[&] { press(VK_RETURN); }});
    // Enter picks the default button, so No shows that the copy works with the default it was
    // given and not just with the same flags.
    EXPECT_EQ(copy->RunModal(), ZAF_DIALOG_NO);
    EXPECT_STREQ(copy->Text(), "Copied");
    // Duplicate gives an object the test owns.
    delete copy;
}

TEST_F(MessageWindows, FixedPropertiesOfTheMessageWindow)
{
    ZafMessageWindow window("Fixed", 0, ZAF_MSG_OK, ZAF_MSG_OK, "x");
    EXPECT_EQ(window.ClassID(), 21);
    EXPECT_TRUE(window.IsA("ZafMessageWindow"));
    EXPECT_TRUE(window.IsA(ZafDialogWindow::classID));
    // The setters answer with the value in force, so an answer other than the one asked for means
    // that the window kept its own.
    EXPECT_FALSE(window.SetDestroyOnClose(true));
    EXPECT_FALSE(window.SetCloseLocked(true));
    EXPECT_FALSE(window.SetMaximized(true));
    EXPECT_FALSE(window.SetMinimized(true));
    EXPECT_TRUE(window.SetMovable(false));
    EXPECT_TRUE(window.SetUpdatesEnabled(false));
    EXPECT_EQ(window.SetStatusTip("tip"), nullptr);
    EXPECT_EQ(window.SetSelectionType(1), 0);
    EXPECT_EQ(ZafMessageWindow::buttonValue(ZAF_MSG_HELP), ZAF_EVENT_HELP);
    // A flag with no button of its own still follows the count: 0x8000 is bit 15, which gives
    // -2984.
    EXPECT_EQ(ZafMessageWindow::buttonValue(0x8000), -2999 + 15);
}

using ErrorSystem = MessageWindows;

TEST_F(ErrorSystem, AReportBeepsShowsTheStopIconAndAnswersTheButton)
{
    ASSERT_NE(zafErrorSystem, nullptr);
    EXPECT_TRUE(zafErrorSystem->IsA("ZafErrorSystem"));
    EXPECT_EQ(zafErrorSystem->ClassID(), 2004);
    ZafWindow* main = new ZafWindow(10, 10, 300, 200);
    main->AddDecorations("Main");
    // The report is given no parent below, yet this window is expected to become its owner.
    manager->Add(main);
    pump();
    // Taken as a starting point, since the count may not be zero when the test begins.
    int bells = bellCount();
    ZafMessageWindow* shown = nullptr;
    std::vector<std::string> labelsShown;
    int iconKind = 0;
    ZafWindow* owner = nullptr;
    schedule({[&] {
                  // While the report is open it is the manager's first window. Its labels, icon
                  // and owner are copied here, and afterwards the pointer is only compared with
                  // null.
                  shown = static_cast<ZafMessageWindow*>(manager->First());
                  labelsShown = labels(shown);
                  iconKind = shown->IconKind();
                  owner = shown->Owner();
                  press(VK_RETURN);
              }});
    EXPECT_EQ(zafErrorSystem->ReportError(nullptr, "Failure", ZAF_MSG_OK, "The disk is full."), ZAF_DIALOG_OK);
    EXPECT_EQ(bellCount(), bells + 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(labelsShown, std::vector<std::string>{"OK"});
    EXPECT_EQ(iconKind, 3);
    EXPECT_EQ(owner, main);
    EXPECT_EQ(manager->First(), main);
    // The main window must take input again once the report is gone.
    EXPECT_TRUE(isWindowEnabled(main->OSHandle(ZAF_OS_FRAME)));
    // Without a title the report is titled "Error".
    std::string title;
    schedule({[&] {
                  title = manager->First()->Text();
                  click(button(static_cast<ZafMessageWindow*>(manager->First()), "Cancel")->OSHandle());
              }});
    EXPECT_EQ(zafErrorSystem->ReportError(nullptr, nullptr, ZAF_MSG_OK | ZAF_MSG_CANCEL, "Stop?"), ZAF_DIALOG_CANCEL);
    EXPECT_EQ(title, "Error");
}

TEST_F(ErrorSystem, ASecondErrorSystemLeavesTheFirst)
{
    ZafErrorBase* first = zafErrorSystem;
    // The first error system stays the one in use. Making a second must not replace it, and
    // deleting the second must not clear the global pointer.
    auto* second = new ZafErrorSystem;
    EXPECT_EQ(zafErrorSystem, first);
    EXPECT_FALSE(second->IsA("ZafErrorBase"));
    EXPECT_FALSE(second->IsA(ZafWindow::classID));
    delete second;
    EXPECT_EQ(zafErrorSystem, first);
}

}   // namespace
