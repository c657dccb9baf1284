// Window decorations and icons on the null back-end: the fixed answers of
// the properties decorations do not have, the values they accept, the
// border width, the title as the frame's caption, the finders, the system
// icons, an icon's size and clicks, and the minimized icon as the frame's icon.
#include <cstring>
#include <string>
#include <vector>

#include "applicationtest.h"
#include "menuitem.h"
#include "regclean/framework/application.h"
#include "regclean/framework/decoration.h"
#include "regclean/framework/display.h"
#include "regclean/framework/icon.h"
#include "regclean/framework/language.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/window.h"

namespace {

// Shared by all tests of the fixture, because the user function is a plain function without a
// place for its own state. SetUp empties it before each test.
std::vector<int> dispatched;

// Keeps only the two selection codes, so that other codes sent to the user function do not disturb
// the expected sequence.
int recordCode(ZafWindowObject*, ZafEvent&, int code)
{
    if (code == L_SELECT || code == L_DOUBLE_CLICK)
        dispatched.push_back(code);
    return 0;
}

class Decorations : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        dispatched.clear();
    }
    // The window is not yet on screen and belongs to the caller, who either hands it to the
    // manager or deletes it.
    ZafWindow* decorated(const char* title)
    {
        ZafWindow* window = new ZafWindow(20, 20, 300, 200);
        window->SetCoordinateKind(ZAF_PIXEL);
        window->AddDecorations(title);
        return window;
    }
};

// A window that answers to the dialog window's name.
class DialogLike : public ZafWindow {
public:
    using ZafWindow::ZafWindow;
    // Only the lookup by name is widened; everything else stays a plain window. That is enough for
    // the border to choose the dialog frame's width.
    bool IsA(const char* name) const override
    {
        return strcmp(name, "ZafDialogWindow") == 0 || ZafWindow::IsA(name);
    }
};

TEST_F(Decorations, FixedAnswersRefuseWhatDecorationsDoNotHave)
{
    ZafBorder border;
    ZafTitle title(new ZafStringData("Caption"));
    ZafMaximizeButton maximize;
    ZafMinimizeButton minimize;
    ZafSystemButton system(0);
    // The decorations stand alone here, without a window, so the answers below come from the
    // objects themselves and not from a parent or the screen.
    std::vector<ZafWindowObject*> all = {&border, &title, &maximize, &minimize, &system};
    for (ZafWindowObject* d : all) {
        SCOPED_TRACE(d->ClassName());
        EXPECT_TRUE(d->IsDecoration());
        EXPECT_FALSE(d->OwnWindow());
        EXPECT_FALSE(d->SetAcceptDrop(true));
        EXPECT_FALSE(d->SetBordered(true));
        EXPECT_FALSE(d->SetDragCopy(true));
        EXPECT_FALSE(d->SetDragLink(true));
        EXPECT_FALSE(d->SetDragMove(true));
        EXPECT_FALSE(d->SetDisabled(true));
        EXPECT_FALSE(d->SetParentDrawsBorder(true));
        EXPECT_FALSE(d->SetParentDrawsFocus(true));
        EXPECT_FALSE(d->SetUseParentPalette(true));
        EXPECT_FALSE(d->SetSelected(true));
        // Decorations stay decorations: asked for false, the setter still answers true.
        EXPECT_TRUE(d->SetDecoration(false));
        EXPECT_EQ(d->SetUserFunction(recordCode), nullptr);
        EXPECT_EQ(d->SetQuickTip("tip"), nullptr);
        EXPECT_EQ(d->SetStatusTip("tip"), nullptr);
        EXPECT_EQ(d->SetHelpContext("help"), nullptr);
        EXPECT_EQ(d->SetPlacement(0), d == &border ? 1 : 2);
        // Each object is asked for the opposite of what it keeps. The system button is asked to
        // block focus and answers false; the other four are asked to allow it and answer true.
        EXPECT_EQ(d->SetFocusBlocked(d == &system), d != &system);
        // The system button is left out because its focus is not blocked, so the refusal does not
        // apply to it.
        if (d != &system) {
            EXPECT_FALSE(d->SetFocus(true));
        }
    }
    // A border has no text, so the font and colour setters answer fixed numbers whatever is
    // passed.
    EXPECT_EQ(border.SetFont(3), 255);
    EXPECT_EQ(border.SetTextColor(3, 0), 254);
    for (ZafButton* b : std::vector<ZafButton*>{&title, &maximize, &minimize, &system}) {
        SCOPED_TRACE(b->ClassName());
        EXPECT_FALSE(b->SetMayBeDefault(true));
        EXPECT_FALSE(b->SetToggling(true));
        EXPECT_FALSE(b->SetRepeatWhileHeld(true));
        EXPECT_TRUE(b->SetAutoSize(false));
        EXPECT_EQ(b->SetHotKey('x', 1), 0);
        EXPECT_EQ(b->HotKeyIndex(), -1);
        EXPECT_EQ(b->SetHorizontalAlign(0), 2);
        EXPECT_EQ(b->SetVerticalAlign(0), 2);
        EXPECT_EQ(b->SetMessageText("text"), nullptr);
        bool isTitle = b == &title;
        // The title is a flat caption area of type plain and depth 0, while the three buttons are
        // of type flat and depth 1. Neither takes the type or depth asked for.
        EXPECT_EQ(b->SetButtonType(ZAF_PUSH_BUTTON), isTitle ? ZAF_PLAIN_BUTTON : ZAF_FLAT_BUTTON);
        EXPECT_EQ(b->SetDepth(5), isTitle ? 0 : 1);
        // Again the opposite is requested: the title is passed false and answers true, the buttons
        // are passed true and answer false.
        EXPECT_EQ(b->SetSelectOnPress(!isTitle), isTitle);
        EXPECT_EQ(b->SetSelectOnDoublePress(!isTitle), isTitle);
        // Here the system button is the exception: it sends no value on selection, while the title
        // and the other two buttons do.
        EXPECT_EQ(b->SetSendValueOnSelect(b == &system), b != &system);
    }
    EXPECT_EQ(title.SetBitmapData(nullptr), 1);
    EXPECT_FALSE(title.SetDepressed(true));
    // The system button keeps 0 for any value, which fits its not sending one.
    EXPECT_EQ(system.SetValue(-5), 0);
    // The values each accepts.
    EXPECT_EQ(maximize.Value(), ZAF_EVENT_MAXIMIZE);
    // A refused value leaves the old one, and the setter answers the value in force. The order of
    // these calls matters: after -502 is accepted, -503 is refused and the answer is still -502.
    EXPECT_EQ(maximize.SetValue(ZAF_EVENT_MINIMIZE), ZAF_EVENT_MAXIMIZE);
    EXPECT_EQ(maximize.SetValue(ZAF_EVENT_RESTORE), ZAF_EVENT_RESTORE);
    EXPECT_EQ(maximize.SetValue(-502), -502);
    EXPECT_EQ(maximize.SetValue(-503), -502);
    EXPECT_EQ(minimize.Value(), ZAF_EVENT_MINIMIZE);
    EXPECT_EQ(minimize.SetValue(ZAF_EVENT_MAXIMIZE), ZAF_EVENT_MINIMIZE);
    EXPECT_EQ(minimize.SetValue(ZAF_EVENT_RESTORE), ZAF_EVENT_RESTORE);
    // The mirror image of the maximize button: -503 belongs to minimize, as -502 does to maximize.
    EXPECT_EQ(minimize.SetValue(-503), -503);
    EXPECT_EQ(title.Value(), 0);
    EXPECT_EQ(title.SetValue(ZAF_EVENT_MINIMIZE), 0);
    EXPECT_EQ(title.SetValue(-504), -504);
    // Images, texts and the system-menu kind.
    ASSERT_NE(ZafMaximizeButton::maxMinImages[3], nullptr);
    EXPECT_EQ(ZafMaximizeButton::maxMinImages[3]->Bitmap().width, 16);
    EXPECT_EQ(ZafMinimizeButton::maxMinImages[0]->Bitmap().height, 14);
    EXPECT_EQ(ZafSystemButton::systemImage->Bitmap().width, 7);
    // The images are static members used by the whole class, so they are not marked destroyable.
    EXPECT_FALSE(ZafMaximizeButton::maxMinImages[0]->Destroyable());
    ASSERT_NE(system.Messages(), nullptr);
    char hotKey = 0;
    // Starts at -2, a value that is neither a position nor the -1 that stands for no hot key, so
    // an index that was not written would show.
    int index = -2;
    EXPECT_STREQ(system.Messages()->GetMessage(static_cast<ZafNumberID>(4), false, &hotKey, &index), "Minimize");
    EXPECT_EQ(hotKey, 'N');
    // The hot key is the letter at position 2 of "Minimize", counted from 0: M, i, n. It is
    // reported in upper case.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(system.Kind(), 0);
    EXPECT_EQ(system.SetSystemMenuKind(2), 2);
    // Copies are decorations of the same kind.
    ZafWindowObject* copy = maximize.Duplicate();
    EXPECT_TRUE(copy->IsA(ZafMaximizeButton::classID));
    // The copy takes over the value -502 left by the calls above and also the rule for values:
    // minimize is refused, maximize accepted.
    EXPECT_EQ(static_cast<ZafButton*>(copy)->Value(), -502);
    EXPECT_EQ(static_cast<ZafButton*>(copy)->SetValue(ZAF_EVENT_MINIMIZE), -502);
    EXPECT_EQ(static_cast<ZafButton*>(copy)->SetValue(ZAF_EVENT_MAXIMIZE), ZAF_EVENT_MAXIMIZE);
    delete copy;
}

TEST_F(Decorations, BorderWidthFollowsTheSystemFrame)
{
    // The width is a static member shared by all borders, so it is saved here and put back at the
    // end for the tests that follow.
    int old = ZafBorder::borderWidth;
    ZafBorder lone;
    EXPECT_EQ(lone.SetWidth(0), 1);
    EXPECT_EQ(ZafBorder::borderWidth, old);
    // A border without a window has no frame to follow and answers 1. Inside a window UpdateWidth
    // answers 0 and sets the static width.
    EXPECT_EQ(lone.UpdateWidth(), 1);
    ZafWindow* sizeable = decorated("Sizeable");
    ZafWindow* fixed = decorated("Fixed");
    fixed->SetSizeable(false);
    DialogLike* dialog = new DialogLike(0, 0, 100, 100);
    dialog->AddDecorations("Dialog");
    // The dialog is still sizeable, so its narrower metric below can only come from its name,
    // which must be asked before the sizeable flag.
    EXPECT_TRUE(dialog->Sizeable());
    ASSERT_NE(sizeable->findBorder(), nullptr);
    EXPECT_EQ(sizeable->findBorder()->UpdateWidth(), 0);
    EXPECT_EQ(ZafBorder::borderWidth, systemMetric(SM_CXFRAME));
    fixed->findBorder()->UpdateWidth();
    EXPECT_EQ(ZafBorder::borderWidth, systemMetric(SM_CXBORDER));
    dialog->findBorder()->UpdateWidth();
    EXPECT_EQ(ZafBorder::borderWidth, systemMetric(SM_CXDLGFRAME));
    ZafBorder::borderWidth = old;
    // These windows were not given to the manager, so the test has to delete them.
    delete sizeable;
    delete fixed;
    delete dialog;
}

TEST_F(Decorations, FindersAndTheCaptionOnScreen)
{
    ZafWindow* window = decorated("First caption");
    EXPECT_NE(window->findBorder(), nullptr);
    EXPECT_NE(window->findSystemButton(), nullptr);
    EXPECT_EQ(window->findPullDownMenu(), nullptr);
    EXPECT_EQ(window->findMinimizedIcon(), nullptr);
    ASSERT_NE(window->findTitle(), nullptr);
    manager->Add(window);
    pump();
    char text[64] = {};
    // The text is read from the frame and not from the window object, which shows that the title's
    // string arrived at the platform window.
    windowText(window->OSHandle(ZAF_OS_FRAME), text, sizeof text);
    EXPECT_STREQ(text, "First caption");
    // On screen, a new text is the caption at once.
    window->SetText("Second caption");
    windowText(window->OSHandle(ZAF_OS_FRAME), text, sizeof text);
    EXPECT_STREQ(text, "Second caption");
    // Title and border have no platform window of their own; their handles are the frame's.
    EXPECT_EQ(window->findTitle()->OSHandle(), window->OSHandle(ZAF_OS_FRAME));
    EXPECT_EQ(window->findBorder()->ScreenID(), window->OSHandle(ZAF_OS_FRAME));
}

TEST_F(Decorations, SystemIconsAndTheIconsSize)
{
    ZafIcon* icon = new ZafIcon(10, 10, new ZafStringData("OK"));
    ASSERT_NE(ZafIcon::systemIcons[4], nullptr);
    // The table holds five icons, at 0 to 4, and a null entry after them.
    EXPECT_EQ(ZafIcon::systemIcons[5], nullptr);
    EXPECT_STREQ(ZafIcon::systemIcons[3]->StringID(), "HAND");
    EXPECT_EQ(icon->SetSystemImage(3), ZafIcon::systemIcons[3]);
    // 7 lies beyond the table, so the icon keeps image 3 and answers it.
    EXPECT_EQ(icon->SetSystemImage(7), ZafIcon::systemIcons[3]);
    EXPECT_EQ(icon->SetButtonType(ZAF_PUSH_BUTTON), ZAF_PLAIN_BUTTON);
    EXPECT_EQ(icon->SetBitmapData(nullptr), 1);
    EXPECT_FALSE(icon->SetToggling(true));
    EXPECT_EQ(icon->SetPlacement(2), 0);
    // The hand icon's pixels: red inside, a white cross, transparent corners.
    const ZafIconStruct& hand = ZafIcon::systemIcons[3]->Icon();
    EXPECT_EQ(hand.width, 32);
    EXPECT_EQ(hand.array[0], ZAF_TRANSPARENT_PIXEL);
    // The pixels are stored row by row, 32 to a row, so row 15, column 15 is element 495 and lies
    // in the white cross. Column 5 of the same row is element 485, in the red.
    EXPECT_EQ(hand.array[15 * 32 + 15], 15);
    EXPECT_EQ(hand.array[15 * 32 + 5], 12);
    icon->SetCoordinateKind(ZAF_PIXEL);
    icon->SetUserFunction(recordCode);
    ZafWindow* window = new ZafWindow(0, 0, 300, 200);
    window->SetCoordinateKind(ZAF_PIXEL);
    window->Add(icon);
    manager->Add(window);
    pump();
    // As wide as the wider of image and caption, as high as both and the gap of 4.
    ZafRegion caption = ZafWindowObject::display->TextSize("OK");
    ZafRegion placed = icon->PlacedRegion();
    EXPECT_EQ(placed.left, 10);
    EXPECT_EQ(placed.Width(), caption.right > 32 ? caption.right : 32);
    // For a caption 16 pixels high the icon would be 32 + 4 + 16 = 52 high.
    EXPECT_EQ(placed.Height(), 32 + 4 + caption.bottom);
    // A click selects, a double click selects as a double click.
    advanceClock(1000);
    // The point is given relative to the icon and converted, since the mouse input takes screen
    // coordinates.
    OSPoint p = clientToScreen(icon->ScreenID(), OSPoint{8, 8});
    for (int i = 0; i < 2; i++) {
        injectMouseButton(VK_LBUTTON, true, p.x, p.y);
        pump();
        injectMouseButton(VK_LBUTTON, false, p.x, p.y);
        pump();
    }
    // Two clicks give three codes, because the second click reports the double click and then a
    // selection as well.
    EXPECT_EQ(dispatched, (std::vector<int>{L_SELECT, L_DOUBLE_CLICK, L_SELECT}));
    EXPECT_TRUE(icon->Focus());
}

TEST_F(Decorations, MinimizedIconGivesTheFrameItsIcon)
{
    ZafWindow* window = decorated("Iconic");
    // The type passed to the constructor gives the icon its fixed ID and name and makes it a
    // decoration, which is how the window can find it.
    ZafIcon* minimized = new ZafIcon(0, 0, nullptr, nullptr, ZAF_ICON_MINIMIZED);
    EXPECT_EQ(minimized->NumericID(), ZafIcon::minimizedID);
    EXPECT_STREQ(minimized->StringID(), "ZAF_NUMID_MIN_ICON");
    EXPECT_TRUE(minimized->IsDecoration());
    minimized->SetSystemImage(0);
    window->Add(minimized);
    EXPECT_EQ(window->findMinimizedIcon(), minimized);
    manager->Add(window);
    pump();
    WindowHandle frame = window->OSHandle(ZAF_OS_FRAME);
    // The icon has no window of its own; its screen ID is the frame, which answers the icon
    // messages below.
    EXPECT_EQ(minimized->ScreenID(), frame);
    EXPECT_EQ(sendMessage(frame, WM_QUERYDRAGICON, 0, 0), reinterpret_cast<LResult>(minimized->IconData()->Icon().icon));
    ZafWindow* plain = decorated("Plain");
    manager->Add(plain);
    pump();
    // A window without a minimized icon answers with the application's standard icon.
    EXPECT_EQ(sendMessage(plain->OSHandle(ZAF_OS_FRAME), WM_QUERYDRAGICON, 0, 0),
              reinterpret_cast<LResult>(loadIcon(IDI_APPLICATION)));
    LResult big = sendMessage(frame, WM_GETICON, ICON_BIG, 0);
    EXPECT_NE(big, 0);
    EXPECT_EQ(big, reinterpret_cast<LResult>(ZafIcon::systemIcons[0]->Icon().icon));
    // Both sizes are served by the same icon handle.
    EXPECT_EQ(sendMessage(frame, WM_GETICON, ICON_SMALL, 0), big);
    // It draws nothing of its own and cannot change its type on screen.
    EXPECT_EQ(minimized->Draw(ZafEvent(ZAF_EVENT_REDISPLAY), ZAF_EVENT_REDISPLAY), ZAF_EVENT_REDISPLAY);
    EXPECT_EQ(minimized->SetIconType(ZAF_ICON_ORDINARY), ZAF_ICON_MINIMIZED);
    // New icon data, and a change of the data, on screen: the caption shows
    // the icon as it is now, never one destroyed with the data before.
    auto own = [](int system) {
        ZafIconStruct record;
        record.width = record.height = 32;
        // The pixel array stays that of the system icon and is only referred to, hence
        // staticArray. The icon data itself is new, so replacing it does not touch the shared
        // table.
        record.array = ZafIcon::systemIcons[system]->Icon().array;
        record.staticArray = true;
        return new ZafIconData(record);
    };
    minimized->SetIconData(own(3));
    LResult hand = sendMessage(frame, WM_GETICON, ICON_SMALL, 0);
    EXPECT_EQ(hand, reinterpret_cast<LResult>(minimized->IconData()->Icon().icon));
    ZafIconData* question = own(4);
    minimized->SetIconData(question);
    // Drawing the caption is forced here, 1 standing for the whole frame, so that the check covers
    // the state after the frame has used the new icon.
    sendMessage(frame, WM_NCPAINT, 1, 0);
    EXPECT_EQ(sendMessage(frame, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LResult>(question->Icon().icon));
    // The data object stays the same and only its content changes, so the frame has to follow a
    // change inside the data as well as a replacement of it.
    question->SetIcon(32, 32, ZafIcon::systemIcons[1]->Icon().array);
    sendMessage(frame, WM_NCPAINT, 1, 0);
    // Checked separately, because the comparison below would also hold if both sides were null.
    EXPECT_NE(sendMessage(frame, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_EQ(sendMessage(frame, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LResult>(question->Icon().icon));
}

TEST_F(Decorations, TheSystemButtonHoldsItsMenu)
{
    auto* button = new ZafSystemButton(0);
    ZafPopUpMenu* menu = button->Menu();
    EXPECT_EQ(menu->Parent(), button);
    EXPECT_EQ(menu->NumericID(), -12);
    EXPECT_STREQ(menu->StringID(), "ZAF_NUMID_SYSTEM_BUTTON_MENU");
    EXPECT_TRUE(menu->Temporary());
    EXPECT_FALSE(menu->DestroyOnClose());
    // Every system button shares the one message table of the language manager.
    ZafSystemButton other(3);
    EXPECT_EQ(other.Messages(), button->Messages());
    // The count follows the living buttons: 2 now, 3 with the copy further down, and 1 once only
    // other is left.
    EXPECT_EQ(button->Messages()->UseCount(), 2);
    EXPECT_EQ(button->Messages()->Table(), systemButtonTexts);
    // Items go into the menu and are found through the button.
    addSystemMenuItems(button);
    // Seven entries, counting the separator. They were added through the button, but their parent
    // is the menu.
    EXPECT_EQ(menu->Count(), 7);
    ZafWindowObject* close = button->FindObject(static_cast<ZafNumberID>(2));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->Parent(), menu);
    // The search covers the button itself, then its menu and the menu's items; an unknown number
    // gives null.
    EXPECT_EQ(button->FindObject(ZafSystemButton::numberID), button);
    EXPECT_EQ(button->FindObject("ZAF_NUMID_SYSTEM_BUTTON_MENU"), menu);
    EXPECT_EQ(button->FindObject(static_cast<ZafNumberID>(99)), nullptr);
    // A copy has a menu of its own with copies of the items, and the same kind.
    button->SetSystemMenuKind(2);
    auto* copy = static_cast<ZafSystemButton*>(button->Duplicate());
    EXPECT_EQ(copy->Kind(), 2);
    EXPECT_NE(copy->Menu(), menu);
    EXPECT_EQ(copy->Menu()->Parent(), copy);
    EXPECT_EQ(copy->Menu()->NumericID(), -12);
    EXPECT_EQ(copy->Menu()->Count(), 7);
    ZafWindowObject* copiedClose = copy->FindObject(static_cast<ZafNumberID>(2));
    ASSERT_NE(copiedClose, nullptr);
    EXPECT_NE(copiedClose, close);
    EXPECT_EQ(copiedClose->Parent(), copy->Menu());
    EXPECT_EQ(button->Messages()->UseCount(), 3);
    // Subtract hands an item back; SubtractAll hands back every item; Destroy deletes them.
    EXPECT_EQ(button->Subtract(close), close);
    EXPECT_EQ(close->Parent(), nullptr);
    EXPECT_EQ(menu->Count(), 6);
    delete close;
    std::vector<ZafWindowObject*> items;
    // The items are collected first, because after SubtractAll the menu no longer leads to them
    // and the test must delete them itself.
    for (ZafWindowObject* o = menu->First(); o; o = static_cast<ZafWindowObject*>(o->Next()))
        items.push_back(o);
    button->SubtractAll();
    EXPECT_EQ(menu->Count(), 0);
    for (ZafWindowObject* o : items) {
        EXPECT_EQ(o->Parent(), nullptr);
        delete o;
    }
    // Unlike SubtractAll this deletes the items, so nothing is left for the test to free.
    copy->Destroy();
    EXPECT_EQ(copy->Menu()->Count(), 0);
    delete copy;
    delete button;
    EXPECT_EQ(other.Messages()->UseCount(), 1);
}

TEST_F(Decorations, ASystemButtonOfAnotherKindPutsItsItemsIntoTheSystemMenu)
{
    TestSystemMenuItem::picked.clear();
    // Kind 0 leaves the system's own menu.
    ZafWindow* plain = decorated("Plain");
    manager->Add(plain);
    pump();
    MenuHandle plainMenu = systemMenu(plain->OSHandle(ZAF_OS_FRAME), false);
    EXPECT_EQ(menuItemCount(plainMenu), 7);
    // The text with the tab and shortcut marks the system's own entry. The table's item reads just
    // "Close", which is how the checks below tell the two menus apart.
    EXPECT_EQ(menuItemText(plainMenu, 6), "Close\tAlt+F4");
    // For kind 0 the button's menu is not connected to any platform menu.
    EXPECT_EQ(plain->findSystemButton()->Menu()->ScreenID(), nullptr);

    auto* window = new ZafWindow(40, 40, 300, 200);
    window->SetCoordinateKind(ZAF_PIXEL);
    window->Add(new ZafBorder);
    // The decorations are added one by one here because the button needs a kind other than 0.
    auto* button = new ZafSystemButton(1);
    window->Add(button);
    window->Add(new ZafTitle(new ZafStringData("Own system menu")));
    // The items are added before the window goes on screen, so they enter the system menu when the
    // frame is created.
    addSystemMenuItems(button);
    manager->Add(window);
    pump();
    WindowHandle frame = window->OSHandle(ZAF_OS_FRAME);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(button->ScreenID(), frame);
    // The system's items are gone; the table's entries stand in their place.
    MenuHandle system = systemMenu(frame, false);
    // The button's menu does not build a second platform menu; it works on the frame's system menu
    // directly.
    EXPECT_EQ(button->Menu()->Menu(), system);
    const char* texts[] = {"Restore", "Move", "Size", "Minimize", "Maximize", "", "Close"};
    ASSERT_EQ(menuItemCount(system), 7);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(menuItemText(system, i), texts[i]) << i;
    EXPECT_EQ(menuState(system, 5, MF_BYPOSITION) & MF_SEPARATOR, static_cast<int>(MF_SEPARATOR));
    // The platform item carries the object's numeric ID, so a chosen entry can be traced back to
    // its item.
    EXPECT_EQ(menuItemID(system, 6), 2);
    EXPECT_EQ(window->FindObject(static_cast<ZafNumberID>(2)), button->FindObject(static_cast<ZafNumberID>(2)));
    // An item added on screen enters the system menu at once.
    auto* extra = new TestSystemMenuItem(9, "Extra", 0);
    EXPECT_EQ(button->Add(extra), extra);
    ASSERT_EQ(menuItemCount(system), 8);
    EXPECT_EQ(menuItemText(system, 7), "Extra");
    EXPECT_EQ(button->Subtract(extra), extra);
    EXPECT_EQ(extra->ScreenID(), nullptr);
    delete extra;
    deleteMenu(system, 7, MF_BYPOSITION);
    // Off screen the frame has the system's menu again; back on screen, the items once more.
    EXPECT_EQ(button->HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROYED)), ZAF_EVENT_OS_DESTROYED);
    EXPECT_EQ(button->ScreenID(), nullptr);
    EXPECT_EQ(button->Menu()->ScreenID(), nullptr);
    EXPECT_EQ(menuItemText(systemMenu(frame, false), 6), "Close\tAlt+F4");
    EXPECT_EQ(button->HandleEvent(ZafEvent(ZAF_EVENT_OS_CREATE)), ZAF_EVENT_OS_CREATE);
    // The handle is fetched again, because the one read earlier belongs to the menu before the
    // reset.
    system = systemMenu(frame, false);
    EXPECT_EQ(menuItemCount(system), 7);
    EXPECT_EQ(menuItemText(system, 6), "Close");
    // Alt+Space, the last entry and Enter: Close reaches its item, which closes the window.
    altSpace();
    // With the menu open, Up goes to the last entry, which is Close only while the table's seven
    // items are in place.
    press(VK_UP);
    press(VK_RETURN);
    pump();
    EXPECT_EQ(TestSystemMenuItem::picked, std::vector<int>{2});
    // The closed window is gone from the manager, so the plain window is first again. Its system
    // menu went with the frame, as the last check shows.
    EXPECT_EQ(manager->First(), plain);
    EXPECT_FALSE(isMenu(system));
}

}   // namespace
