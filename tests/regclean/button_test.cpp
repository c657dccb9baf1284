// Buttons on the null back-end: auto size and layout, the setters that count
// only off screen, selection by mouse and keys (toggling, the single
// selection rule, the value sent, double clicks, auto-repeat, hot keys), the
// native text and style, drawing (the calls the display gets), and images
// loaded from .bmp files, damaged ones refused.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "applicationtest.h"
#include "regclean/framework/application.h"
#include "regclean/framework/bmpfile.h"
#include "regclean/framework/button.h"
#include "regclean/framework/display.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/window.h"

namespace {

std::vector<int> selections;

int countSelections(ZafWindowObject*, ZafEvent&, int code)
{
    if (code == L_SELECT || code == L_DOUBLE_CLICK)
        selections.push_back(code);
    return 0;
}

// The screen display, writing down the calls a button draws with.
class LoggingDisplay : public ZafScreenDisplay {
public:
    std::vector<std::string> calls;
    int DrawBitmap(int x, int y, ZafBitmapStruct& bitmap) override
    {
        int index = -1;
        for (int i = 0; i < ZafButton::IMAGE_COUNT; i++)
            if (ZafButton::buttonImages[i] && &ZafButton::buttonImages[i]->Bitmap() == &bitmap)
                index = i;
        calls.push_back("bitmap " + std::to_string(index));
        return ZafScreenDisplay::DrawBitmap(x, y, bitmap);
    }
    int CopyArea(const ZafRegion& r, int x, int y) override
    {
        calls.push_back("copy " + std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(x)
                        + "," + std::to_string(y));
        return ZafScreenDisplay::CopyArea(r, x, y);
    }
    int DrawTextInRegion(int left, int top, int right, int bottom, const char* text, int length, int horizontal,
                         int vertical, int hotKey, bool fill) override
    {
        calls.push_back(std::string("text ") + text);
        return ZafScreenDisplay::DrawTextInRegion(left, top, right, bottom, text, length, horizontal, vertical,
                                                  hotKey, fill);
    }
    bool Has(const std::string& prefix) const
    {
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
};

class Buttons : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        selections.clear();
    }
    int seenCount(int type) const
    {
        int n = 0;
        for (int t : seen)
            n += t == type;
        return n;
    }
    ZafWindow* show(std::vector<ZafButton*> buttons, int selectionType = 0)
    {
        // Side by side, so that no window lies over another's buttons.
        ZafWindow* window = new ZafWindow(420 * (windows % 2), 350 * (windows / 2 % 2), 400, 300);
        windows++;
        window->SetCoordinateKind(ZAF_PIXEL);
        window->SetSelectionType(selectionType);
        for (ZafButton* b : buttons) {
            b->SetCoordinateKind(ZAF_PIXEL);
            b->SetUserFunction(countSelections);
            window->Add(b);
        }
        manager->Add(window);
        pump();
        return window;
    }
    void click(ZafButton* button, bool quick = false)
    {
        if (!quick)
            advanceClock(1000);   // not a double click
        OSPoint p = clientToScreen(button->ScreenID(), OSPoint{4, 4});
        injectMouseButton(VK_LBUTTON, true, p.x, p.y);
        pump();
        injectMouseButton(VK_LBUTTON, false, p.x, p.y);
        pump();
    }
    void key(unsigned vk)
    {
        injectKey(vk, 0, true);
        pump();
        injectKey(vk, 0, false);
        pump();
    }
    static std::string nativeText(ZafButton* button)
    {
        char text[64] = {};
        windowText(button->ScreenID(), text, sizeof text);
        return text;
    }
    int windows = 0;
};

TEST_F(Buttons, AutoSizeKeepsTheBottomOrCentresTheMark)
{
    ZafButton* push = new ZafButton(10, 20, 80, 19, "Remove");
    ZafButton* check = new ZafButton(10, 60, 120, 40, "Keep", nullptr, ZAF_CHECK_BOX);
    check->SetHorizontalAlign(0);
    ZafButton* fixed = new ZafButton(200, 20, 80, 19, "Fixed");
    fixed->SetAutoSize(false);
    show({push, check, fixed});
    // A text-only push button is 23 pixels high with the same bottom edge.
    ZafRegion r = push->LastRegion();
    EXPECT_EQ(r.bottom, 38);
    EXPECT_EQ(r.Height(), 23);
    EXPECT_EQ(push->Region().Height(), 19);
    EXPECT_EQ(fixed->LastRegion().Height(), 19);
    // The check box is as high as its text (or the 13-pixel box), centred on the 40 pixels asked for.
    ZafRegion c = check->LastRegion();
    int h = c.Height();
    EXPECT_GE(h, 13);
    EXPECT_LT(h, 40);
    EXPECT_EQ(c.top, 60 + (40 / 2 - h / 2));
    // Box and text side by side, 4 pixels apart.
    ZafRegion area{0, 0, 119, h - 1, ZAF_PIXEL}, image{0, 0, 12, 12, ZAF_PIXEL}, text{0, 0, 29, h - 1, ZAF_PIXEL};
    check->layoutImageAndText(area, image, text, 4);
    EXPECT_EQ(image.left, 0);
    EXPECT_EQ(text.left, 13 + 4);
}

TEST_F(Buttons, LayoutOfImageAndTextByJustification)
{
    ZafButton button(0, 0, 10, 10, "x");
    struct Case {
        int horizontal, vertical;
        int imageLeft, imageTop, textLeft, textTop, blockWidth, blockHeight;
    } cases[] = {
        // A 20 x 10 image and a 30 x 8 text in a region of 100 x 50, gap 4.
        {2, 2, 40, 14, 35, 28, 30, 22},     // stacked, image above, centred
        {2, 1, 40, 40, 35, 28, 30, 22},     // stacked at the bottom, text above
        {2, 0, 40, 0, 35, 14, 30, 22},
        {0, 2, 0, 20, 24, 21, 54, 10},      // image at the left, text after it
        {1, 2, 80, 20, 46, 21, 54, 10},     // the pair at the right edge, text first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.horizontal) + "," + std::to_string(c.vertical));
        button.SetHorizontalAlign(c.horizontal);
        button.SetVerticalAlign(c.vertical);
        ZafRegion area{0, 0, 99, 49, ZAF_PIXEL}, image{0, 0, 19, 9, ZAF_PIXEL}, text{0, 0, 29, 7, ZAF_PIXEL};
        ZafRegion block = button.layoutImageAndText(area, image, text, 4);
        EXPECT_EQ(image.left, c.imageLeft);
        EXPECT_EQ(image.top, c.imageTop);
        EXPECT_EQ(text.left, c.textLeft);
        EXPECT_EQ(text.top, c.textTop);
        EXPECT_EQ(block.right, c.blockWidth);
        EXPECT_EQ(block.bottom, c.blockHeight);
    }
    // No text: no gap; an empty region takes the block's size.
    button.SetHorizontalAlign(2);
    button.SetVerticalAlign(2);
    ZafRegion area{5, 5, 4, 4, ZAF_PIXEL}, image{0, 0, 19, 9, ZAF_PIXEL}, none{0, 0, -1, -1, ZAF_PIXEL};
    ZafRegion block = button.layoutImageAndText(area, image, none, 4);
    EXPECT_EQ(block.bottom, 10);
    EXPECT_EQ(area.right, 24);
    EXPECT_EQ(area.bottom, 14);
}

TEST_F(Buttons, SettersCountOnlyOffScreen)
{
    ZafButton* button = new ZafButton(10, 10, 80, 20, "OK");
    EXPECT_EQ(button->SetButtonType(ZAF_CHECK_BOX), ZAF_CHECK_BOX);
    EXPECT_EQ(button->Depth(), 0);
    EXPECT_EQ(button->SetButtonType(ZAF_FLAT_BUTTON), ZAF_FLAT_BUTTON);
    EXPECT_EQ(button->Depth(), 2);
    EXPECT_EQ(button->SetButtonType(ZAF_PUSH_BUTTON), ZAF_PUSH_BUTTON);
    EXPECT_EQ(button->SetHotKey('k', 0), 'K');
    EXPECT_EQ(button->SetHotKey(static_cast<char>(0xE9), 1), static_cast<char>(0xC9));
    EXPECT_EQ(button->SetHotKey(static_cast<char>(0xF7), 1), static_cast<char>(0xF7));
    EXPECT_FALSE(button->SetUseParentPalette(true));
    button->SetHotKey(0, -1);
    show({button});
    EXPECT_FALSE(button->SetMayBeDefault(true));
    EXPECT_EQ(button->SetDepth(5), 2);
    EXPECT_EQ(button->SetButtonType(ZAF_RADIO_BUTTON), ZAF_PUSH_BUTTON);
    EXPECT_FALSE(button->SetSendValueOnSelect(true));
    // These count at any time.
    EXPECT_EQ(button->SetValue(-4498), -4498);
    EXPECT_STREQ(button->SetMessageText("gone"), "gone");
    EXPECT_TRUE(button->SetDepressed(true));
    // The native text doubles ampersands and marks the hot key ("&&" gives
    // a text its own ampersand).
    EXPECT_EQ(nativeText(button), "OK");
    ZafButton* marked = new ZafButton(10, 40, 80, 20, "A&&B");
    marked->SetHotKey('a', 0);
    ZafButton* plain = new ZafButton(10, 70, 80, 20, "A&&B");
    show({marked, plain});
    EXPECT_EQ(nativeText(marked), "&A&&B");
    EXPECT_EQ(nativeText(plain), "A&&B");
    marked->SetText("Other");
    EXPECT_EQ(nativeText(marked), "&Other");
}

TEST_F(Buttons, ToggledPushButtonStaysInWhileSelected)
{
    ZafButton* toggled = new ZafButton(10, 10, 80, 20, "Bold");
    toggled->SetToggling(true);
    ZafButton* single = new ZafButton(10, 10, 80, 20, "Once");
    single->SetToggling(true);
    ZafWindow* multiple = show({toggled}, 1);
    ZafWindow* oneOnly = show({single}, 0);
    (void)multiple;
    (void)oneOnly;
    // Selection type 1: each selection flips it, and it stays pressed in while selected.
    click(toggled);
    EXPECT_TRUE(toggled->Selected());
    EXPECT_TRUE(toggled->Depressed());
    click(toggled);
    EXPECT_FALSE(toggled->Selected());
    EXPECT_FALSE(toggled->Depressed());
    // Single selection: selected again, it stays selected.
    click(single);
    click(single);
    EXPECT_TRUE(single->Selected());
    EXPECT_TRUE(single->Depressed());
    EXPECT_EQ(selections, (std::vector<int>{L_SELECT, L_SELECT, L_SELECT, L_SELECT}));
}

TEST_F(Buttons, CheckBoxesAndRadioButtonsFollowTheSelection)
{
    ZafButton* check = new ZafButton(10, 10, 120, 20, "Check", nullptr, ZAF_CHECK_BOX);
    check->SetHorizontalAlign(0);
    check->SetToggling(true);
    ZafButton* one = new ZafButton(10, 40, 120, 20, "One", nullptr, ZAF_RADIO_BUTTON);
    ZafButton* two = new ZafButton(10, 70, 120, 20, "Two", nullptr, ZAF_RADIO_BUTTON);
    for (ZafButton* b : {one, two}) {
        b->SetHorizontalAlign(0);
        b->SetToggling(true);
    }
    // Check boxes sit in a window of multiple selection, so that a selection clears them again.
    ZafWindow* window = show({check}, 1);
    (void)window;
    ZafWindow* radios = show({one, two});
    (void)radios;
    // Natively drawn (box at the left): the control shows the check state.
    EXPECT_EQ(windowLong(check->ScreenID(), GWL_STYLE) & BS_TYPEMASK, static_cast<intptr_t>(BS_CHECKBOX));
    click(check);
    EXPECT_TRUE(check->Selected());
    EXPECT_EQ(sendMessage(check->ScreenID(), BM_GETCHECK, 0, 0), static_cast<LResult>(BST_CHECKED));
    // Space (pressed and released on the focused box) selects it again.
    EXPECT_EQ(focusWindow(), check->ScreenID());
    key(VK_SPACE);
    EXPECT_FALSE(check->Selected());
    EXPECT_EQ(sendMessage(check->ScreenID(), BM_GETCHECK, 0, 0), static_cast<LResult>(BST_UNCHECKED));
    // Radio buttons in a window of single selection: one at a time.
    click(one);
    click(two);
    EXPECT_FALSE(one->Selected());
    EXPECT_TRUE(two->Selected());
    EXPECT_EQ(sendMessage(one->ScreenID(), BM_GETCHECK, 0, 0), static_cast<LResult>(BST_UNCHECKED));
    EXPECT_EQ(sendMessage(two->ScreenID(), BM_GETCHECK, 0, 0), static_cast<LResult>(BST_CHECKED));
    // Enter on a radio button is not its selection.
    size_t before = selections.size();
    key(VK_RETURN);
    EXPECT_EQ(selections.size(), before);
}

TEST_F(Buttons, SentValuesSingleAndDoubleClicks)
{
    ZafButton* remove = new ZafButton(10, 10, 80, 20, "Remove");
    remove->SetValue(-4498);
    remove->SetSendValueOnSelect(true);
    ZafButton* twice = new ZafButton(100, 10, 80, 20, "Twice");
    twice->SetValue(-4499);
    twice->SetSendValueOnSelect(true);
    twice->SetSelectOnDoublePress(true);
    show({remove, twice});
    click(remove);
    click(remove);
    EXPECT_EQ(seenCount(-4498), 2);
    click(twice);
    EXPECT_EQ(seenCount(-4499), 0);
    click(twice, true);
    EXPECT_EQ(seenCount(-4499), 1);
    // Enter on the focused button selects it; a press dragged off the button is no selection.
    key(VK_RETURN);
    EXPECT_EQ(seenCount(-4499), 1);
    remove->SetFocus(true);
    key(VK_RETURN);
    EXPECT_EQ(seenCount(-4498), 3);
    advanceClock(1000);
    OSPoint p = clientToScreen(remove->ScreenID(), OSPoint{4, 4});
    injectMouseButton(VK_LBUTTON, true, p.x, p.y);
    pump();
    injectMouseMove(p.x + 300, p.y + 200);
    pump();
    injectMouseButton(VK_LBUTTON, false, p.x + 300, p.y + 200);
    pump();
    EXPECT_EQ(seenCount(-4498), 3);
}

TEST_F(Buttons, AutoRepeatSelectsOnThePressThenAfter250AndEvery50Milliseconds)
{
    ZafButton* repeat = new ZafButton(10, 10, 80, 20, "More");
    repeat->SetRepeatWhileHeld(true);
    repeat->SetSelectOnPress(true);
    show({repeat});
    advanceClock(1000);
    OSPoint p = clientToScreen(repeat->ScreenID(), OSPoint{4, 4});
    injectMouseButton(VK_LBUTTON, true, p.x, p.y);
    pump();
    EXPECT_EQ(selections.size(), 1u);
    advanceClock(249);
    pump();
    EXPECT_EQ(selections.size(), 1u);
    advanceClock(1);
    pump();
    EXPECT_EQ(selections.size(), 2u);
    for (int i = 0; i < 3; i++) {
        advanceClock(50);
        pump();
    }
    EXPECT_EQ(selections.size(), 5u);
    injectMouseButton(VK_LBUTTON, false, p.x, p.y);
    pump();
    advanceClock(500);
    pump();
    EXPECT_EQ(selections.size(), 5u);
}

TEST_F(Buttons, HotKeysSelectEnabledButtons)
{
    ZafButton* button = new ZafButton(10, 10, 80, 20, "Remove");
    button->SetHotKey('r', 0);
    show({button});
    ZafEvent hot(ZAF_EVENT_HOT_KEY);
    hot.key.value = 'R';
    EXPECT_EQ(button->HandleEvent(hot), L_SELECT);
    hot.key.value = 'X';
    EXPECT_EQ(button->HandleEvent(hot), ZAF_EVENT_UNKNOWN);
    // Alt and the letter, typed in the window, select the button.
    injectKey(VK_MENU, 0x38, true);
    injectKey('R', 0x13, true);
    injectKey('R', 0x13, false);
    injectKey(VK_MENU, 0x38, false);
    pump();
    EXPECT_EQ(selections.size(), 2u);
    button->SetDisabled(true);
    hot.key.value = 'R';
    EXPECT_EQ(button->HandleEvent(hot), ZAF_EVENT_UNKNOWN);
    EXPECT_EQ(selections.size(), 2u);
}

TEST_F(Buttons, AnAmpersandInTheTextMarksTheHotKey)
{
    struct Case {
        const char* given;
        const char* text;     // kept without the marks
        char key;
        int index;
        const char* native;   // what the BUTTON control shows
    } cases[] = {
        {"&Remove", "Remove", 'R', 0, "&Remove"},
        {"Cl&ose", "Close", 'O', 2, "Cl&ose"},
        {"R&&D &files", "R&D files", 'F', 4, "R&&D &files"},
        {"Fish && chips", "Fish & chips", 0, -1, "Fish && chips"},
        {"Plain", "Plain", 0, -1, "Plain"},
    };
    std::vector<ZafButton*> buttons;
    for (const Case& c : cases)
        buttons.push_back(new ZafButton(10, 10 + 25 * static_cast<int>(buttons.size()), 120, 20, c.given));
    show(buttons);
    for (size_t i = 0; i < buttons.size(); i++) {
        ZafButton* b = buttons[i];
        SCOPED_TRACE(cases[i].given);
        EXPECT_STREQ(b->Text(), cases[i].text);
        EXPECT_EQ(b->HotKeyChar(), cases[i].key);
        EXPECT_EQ(nativeText(b), cases[i].native);
    }
    // Alt and the marked letter, typed in the window, select its button.
    injectKey(VK_MENU, 0x38, true);
    injectKey('O', 0x18, true);
    injectKey('O', 0x18, false);
    injectKey(VK_MENU, 0x38, false);
    pump();
    ASSERT_EQ(selections.size(), 1u);
    // A new text with a mark is seen as well; its own "&&" stays one ampersand.
    ZafButton* b = buttons[4];
    b->SetText("A && B");
    EXPECT_STREQ(b->Text(), "A & B");
}

TEST_F(Buttons, NativeStyleDefaultLookAndOwnerDrawing)
{
    ZafButton* native = new ZafButton(10, 10, 80, 20, "OK");
    native->SetMayBeDefault(true);
    ZafButton* other = new ZafButton(100, 10, 80, 20, "Cancel");
    ZafButton* toggled = new ZafButton(200, 10, 80, 20, "Toggle");
    toggled->SetToggling(true);
    ZafWindow* window = show({native, other, toggled});
    auto kind = [](ZafButton* b) { return windowLong(b->ScreenID(), GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_EQ(kind(toggled), static_cast<intptr_t>(BS_OWNERDRAW));
    native->SetFocus(true);
    EXPECT_EQ(kind(native), static_cast<intptr_t>(BS_DEFPUSHBUTTON));
    other->SetFocus(true);
    EXPECT_EQ(kind(native), static_cast<intptr_t>(BS_PUSHBUTTON));
    window->SetDefaultButton(native, true);
    window->SetDefaultButton(native, false);
    native->HandleEvent(ZafEvent(ZAF_EVENT_DEFAULT_CHANGED));
    EXPECT_EQ(kind(native), static_cast<intptr_t>(BS_DEFPUSHBUTTON));
    // A palette of its own makes a plain push button owner-drawn.
    EXPECT_EQ(kind(other), static_cast<intptr_t>(BS_PUSHBUTTON));
    other->SetPalette(new ZafPaletteData(false));
    EXPECT_EQ(kind(other), static_cast<intptr_t>(BS_OWNERDRAW));
}

TEST_F(Buttons, OwnerDrawnPressMovesTheFaceAndMarksDrawTheirImage)
{
    ZafButton* toggled = new ZafButton(10, 10, 80, 24, "Toggle");
    toggled->SetToggling(true);
    ZafButton* check = new ZafButton(10, 50, 120, 30, "Check", nullptr, ZAF_CHECK_BOX);
    check->SetToggling(true);
    ZafButton* radio = new ZafButton(10, 90, 120, 30, "Radio", nullptr, ZAF_RADIO_BUTTON);
    show({toggled, check, radio}, 1);
    LoggingDisplay logging;
    ZafDisplay* saved = ZafWindowObject::display;
    ZafWindowObject::display = &logging;
    // Inside the edge of 2 (and the border of 1 that the focus draws).
    int f = toggled->Focus() ? 3 : 2;
    std::string in = std::to_string(f) + "," + std::to_string(f), out = std::to_string(f + 1) + "," + std::to_string(f + 1);
    toggled->SetSelected(true);
    // A press moves the face one pixel right and down; no text is drawn again.
    EXPECT_EQ(logging.calls, (std::vector<std::string>{"copy " + in + " to " + out}));
    logging.calls.clear();
    toggled->SetSelected(false);
    EXPECT_EQ(logging.calls, (std::vector<std::string>{"copy " + out + " to " + in}));
    // The whole face: image (none) and text.
    logging.calls.clear();
    toggled->Draw(ZafEvent(ZAF_EVENT_REDISPLAY), ZAF_EVENT_REDISPLAY);
    EXPECT_EQ(logging.calls, (std::vector<std::string>{"text Toggle"}));
    // Check boxes and radio buttons (stacked: owner-drawn) draw the image of their state.
    logging.calls.clear();
    check->Draw(ZafEvent(ZAF_EVENT_REDISPLAY), ZAF_EVENT_REDISPLAY);
    check->SetSelected(true);
    radio->Draw(ZafEvent(ZAF_EVENT_REDISPLAY), ZAF_EVENT_REDISPLAY);
    EXPECT_EQ(logging.calls,
              (std::vector<std::string>{"bitmap " + std::to_string(ZafButton::CHECK_EMPTY), "text Check",
                                        "bitmap " + std::to_string(ZafButton::CHECK_MARKED), "text Check",
                                        "bitmap " + std::to_string(ZafButton::RADIO_EMPTY), "text Radio"}));
    // A disabled button draws its text twice: raised in the highlight colour, then in the shadow colour.
    logging.calls.clear();
    toggled->SetDisabled(true);
    toggled->Draw(ZafEvent(ZAF_EVENT_REDISPLAY), ZAF_EVENT_REDISPLAY);
    EXPECT_EQ(logging.calls, (std::vector<std::string>{"text Toggle", "text Toggle"}));
    ZafWindowObject::display = saved;
    zafDisplay = saved;
}

TEST_F(Buttons, SystemColoursOfTextBackgroundAndEdges)
{
    ZafButton* push = new ZafButton(10, 10, 80, 20, "Push");
    ZafButton* radio = new ZafButton(10, 40, 80, 20, "Radio", nullptr, ZAF_RADIO_BUTTON);
    ZafWindow* window = show({push, radio});
    window->SetBackgroundColor(14, 2);
    auto rgb = [](const ZafPaletteEntry& e, bool foreground) { return zafPaletteColor(e, foreground); };
    int enabled = push->PaletteState() & ~ZAF_PM_DISABLED;
    ZafPaletteEntry text = push->MapPalette(ZAF_PM_TEXT, enabled);
    EXPECT_EQ(rgb(text, true), sysColor(COLOR_BTNTEXT));
    EXPECT_EQ(rgb(text, false), sysColor(COLOR_BTNFACE));
    ZafPaletteEntry grey = push->MapPalette(ZAF_PM_TEXT, enabled | ZAF_PM_DISABLED);
    EXPECT_EQ(rgb(grey, true), sysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(rgb(grey, false), sysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(rgb(push->MapPalette(ZAF_PM_BACKGROUND, enabled), false), sysColor(COLOR_BTNFACE));
    // A radio button stands on its parent's background.
    EXPECT_EQ(rgb(radio->MapPalette(ZAF_PM_BACKGROUND, enabled), false), makeRGB(255, 255, 0));
}

TEST_F(Buttons, ADroppedButtonGivesItsImageAndText)
{
    ZafBitmapStruct record;
    uint8_t pixels[4] = {0, 15, 15, 0};
    record.width = record.height = 2;
    record.array = pixels;
    ZafButton* source = new ZafButton(10, 10, 60, 30, "Picture", new ZafBitmapData(record));
    ZafButton* target = new ZafButton(100, 10, 60, 30, "Empty");
    ZafButton* check = new ZafButton(200, 10, 60, 30, "Check", nullptr, ZAF_CHECK_BOX);
    source->SetDragCopy(true);
    target->SetAcceptDrop(true);
    check->SetAcceptDrop(true);
    show({source, target, check});
    ZafEvent drag(ZAF_EVENT_DRAG_BEGIN);
    source->HandleEvent(drag);
    ASSERT_EQ(manager->DragObject(), source);
    EXPECT_EQ(target->HandleEvent(ZafEvent(ZAF_EVENT_DROP_DEFAULT)), ZAF_EVENT_DROP_COPY);
    EXPECT_EQ(target->BitmapData(), source->BitmapData());
    EXPECT_STREQ(target->Text(), "Picture");
    // A check box takes the text, never the image; the source refuses itself.
    EXPECT_EQ(check->HandleEvent(ZafEvent(ZAF_EVENT_DROP_COPY)), ZAF_EVENT_DROP_COPY);
    EXPECT_EQ(check->BitmapData(), nullptr);
    EXPECT_STREQ(check->Text(), "Picture");
    EXPECT_EQ(source->HandleEvent(ZafEvent(ZAF_EVENT_DROP_COPY)), ZAF_EVENT_ERROR);
    source->HandleEvent(ZafEvent(ZAF_EVENT_DRAG_END));
    // The shared image lives on with the button still holding it.
    ZafBitmapData* shared = target->BitmapData();
    source->ClearBitmap();
    EXPECT_EQ(target->BitmapData(), shared);
    EXPECT_EQ(shared->Bitmap().width, 2);
}

// ---- images from .bmp files ----

struct Bmp {
    std::vector<uint8_t> bytes;
    void put32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void put16(size_t at, uint16_t v)
    {
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    }
};

// A 3 x 2 image: 8 bits with a colour table of red, green and blue (top
// row red green blue, bottom row blue blue red), or the same in 24 bits.
Bmp makeBmp(int bits)
{
    int colours = bits == 24 ? 0 : 3;
    int stride = (3 * bits + 31) / 32 * 4;
    size_t offset = 14 + 40 + colours * 4;
    Bmp b;
    b.bytes.assign(offset + stride * 2, 0);
    b.bytes[0] = 'B';
    b.bytes[1] = 'M';
    b.put32(2, static_cast<uint32_t>(b.bytes.size()));
    b.put32(10, static_cast<uint32_t>(offset));
    b.put32(14, 40);
    b.put32(18, 3);
    b.put32(22, 2);
    b.put16(26, 1);
    b.put16(28, static_cast<uint16_t>(bits));
    b.put32(46, static_cast<uint32_t>(colours));
    const uint8_t table[3][4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    for (int i = 0; i < colours; i++)
        memcpy(&b.bytes[54 + i * 4], table[i], 4);
    const int rows[2][3] = {{2, 2, 0}, {0, 1, 2}};   // bottom row first
    for (int r = 0; r < 2; r++)
        for (int x = 0; x < 3; x++) {
            uint8_t* p = &b.bytes[offset + r * stride];
            if (bits == 8) {
                p[x] = static_cast<uint8_t>(rows[r][x]);
            } else if (bits == 4) {
                p[x / 2] |= static_cast<uint8_t>(rows[r][x] << (x % 2 ? 0 : 4));
            } else {
                memcpy(p + x * 3, table[rows[r][x]], 3);
            }
        }
    return b;
}

TEST(BmpFiles, ValidFilesGiveTheirPixelsDamagedOnesAreRefused)
{
    for (int bits : {4, 8, 24}) {
        SCOPED_TRACE(bits);
        Bmp b = makeBmp(bits);
        ZafBmpImage image;
        ASSERT_EQ(zafDecodeBmp(b.bytes.data(), b.bytes.size(), image), ZAF_BMP_OK);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.pixels, (std::vector<ColorRef>{makeRGB(255, 0, 0), makeRGB(0, 255, 0), makeRGB(0, 0, 255),
                                                       makeRGB(0, 0, 255), makeRGB(0, 0, 255), makeRGB(255, 0, 0)}));
    }
    struct Damage {
        const char* what;
        void (*apply)(Bmp&);
        ZafBmpResult result;
    } damages[] = {
        {"no signature", [](Bmp& b) { b.bytes[1] = 'X'; }, ZAF_BMP_NOT_BMP},
        {"2 bits per pixel", [](Bmp& b) { b.put16(28, 2); }, ZAF_BMP_DAMAGED},
        {"32 bits per pixel", [](Bmp& b) { b.put16(28, 32); }, ZAF_BMP_DAMAGED},
        {"257 colours of 8 bits", [](Bmp& b) { b.put32(46, 257); }, ZAF_BMP_DAMAGED},
        {"a colour table past the pixels", [](Bmp& b) { b.put32(46, 200); }, ZAF_BMP_DAMAGED},
        {"pixels past the end", [](Bmp& b) { b.put32(10, static_cast<uint32_t>(b.bytes.size() - 4)); }, ZAF_BMP_DAMAGED},
        {"pixels before the table", [](Bmp& b) { b.put32(10, 20); }, ZAF_BMP_DAMAGED},
        {"a huge offset", [](Bmp& b) { b.put32(10, 0xFFFFFFF0u); }, ZAF_BMP_DAMAGED},
        {"a truncated file", [](Bmp& b) { b.bytes.resize(b.bytes.size() - 1); }, ZAF_BMP_DAMAGED},
        {"a short header", [](Bmp& b) { b.put32(14, 12); }, ZAF_BMP_DAMAGED},
        {"a header longer than the file", [](Bmp& b) { b.put32(14, 0x7FFFFFFF); }, ZAF_BMP_DAMAGED},
        {"width 0", [](Bmp& b) { b.put32(18, 0); }, ZAF_BMP_DAMAGED},
        {"a negative width", [](Bmp& b) { b.put32(18, static_cast<uint32_t>(-3)); }, ZAF_BMP_DAMAGED},
        {"height 0", [](Bmp& b) { b.put32(22, 0); }, ZAF_BMP_DAMAGED},
        {"a height too large", [](Bmp& b) { b.put32(22, 100000); }, ZAF_BMP_DAMAGED},
        {"the lowest height", [](Bmp& b) { b.put32(22, 0x80000000u); }, ZAF_BMP_DAMAGED},
        {"an index past the colours", [](Bmp& b) { b.bytes[b.bytes.size() - 8] = 7; }, ZAF_BMP_DAMAGED},
        {"two planes", [](Bmp& b) { b.put16(26, 2); }, ZAF_BMP_DAMAGED},
        {"compressed", [](Bmp& b) { b.put32(30, 1); }, ZAF_BMP_UNSUPPORTED},
        {"only the file header", [](Bmp& b) { b.bytes.resize(14); }, ZAF_BMP_DAMAGED},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Bmp b = makeBmp(8);
        d.apply(b);
        ZafBmpImage image;
        EXPECT_EQ(zafDecodeBmp(b.bytes.data(), b.bytes.size(), image), d.result);
        EXPECT_TRUE(image.pixels.empty());
    }
    // 1 bit per pixel: two colours, the most significant bit first.
    Bmp mono = makeBmp(8);
    mono.put16(28, 1);
    mono.put32(46, 2);
    mono.bytes[mono.bytes.size() - 8] = 0xA0;    // bottom row: 1 0 1
    mono.bytes[mono.bytes.size() - 4] = 0x40;    // top row: 0 1 0
    ZafBmpImage twoColours;
    ASSERT_EQ(zafDecodeBmp(mono.bytes.data(), mono.bytes.size(), twoColours), ZAF_BMP_OK);
    EXPECT_EQ(twoColours.pixels, (std::vector<ColorRef>{makeRGB(255, 0, 0), makeRGB(0, 255, 0), makeRGB(255, 0, 0),
                                                        makeRGB(0, 255, 0), makeRGB(255, 0, 0), makeRGB(0, 255, 0)}));
    // A top-down file (negative height) gives the rows in the order stored.
    Bmp b = makeBmp(24);
    b.put32(22, static_cast<uint32_t>(-2));
    ZafBmpImage image;
    ASSERT_EQ(zafDecodeBmp(b.bytes.data(), b.bytes.size(), image), ZAF_BMP_OK);
    EXPECT_EQ(image.pixels[0], makeRGB(0, 0, 255));
}

TEST_F(Buttons, BitmapNamesLoadFilesAndKeepTheNameWhenRefused)
{
    char folder[] = "/tmp/zvbmpXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string good = std::string(folder) + "/face", bad = std::string(folder) + "/broken";
    auto write = [](const std::string& path, const Bmp& b) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(b.bytes.data(), 1, b.bytes.size(), f);
        fclose(f);
    };
    write(good + ".bmp", makeBmp(8));
    Bmp broken = makeBmp(8);
    broken.put16(28, 16);
    write(bad + ".bmp", broken);
    ZafButton* button = new ZafButton(10, 10, 80, 20, "Image");
    show({button});
    // The extension is replaced by ".bmp".
    EXPECT_EQ(button->SetBitmapName((good + ".png").c_str()), 0);
    ASSERT_NE(button->BitmapData(), nullptr);
    EXPECT_EQ(button->BitmapData()->Bitmap().width, 3);
    EXPECT_EQ(button->BitmapData()->Bitmap().height, 2);
    // With an image the button is owner-drawn and as high as image, gap and
    // text, + 6, + twice the depth, on the same bottom edge.
    int textHeight = ZafWindowObject::display->TextSize("Image").bottom;
    EXPECT_EQ(button->LastRegion().Height(), 2 + 4 + textHeight + 6 + 4);
    EXPECT_EQ(button->LastRegion().bottom, 29);
    EXPECT_EQ(windowLong(button->ScreenID(), GWL_STYLE) & BS_TYPEMASK, static_cast<intptr_t>(BS_OWNERDRAW));
    ZafBitmapData* loaded = button->BitmapData();
    for (const std::string& name : {bad, std::string(folder) + "/missing", std::string()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(button->SetBitmapName(name.c_str()), -1);
        EXPECT_STREQ(button->BitmapName(), (good + ".png").c_str());
        EXPECT_EQ(button->BitmapData(), loaded);
    }
    unlink((good + ".bmp").c_str());
    unlink((bad + ".bmp").c_str());
    rmdir(folder);
}

}   // namespace
