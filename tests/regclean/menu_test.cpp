// Menus on the null back-end: the menu loop chooses by keys, mnemonics
// (shown underlined) and clicks and tells its owner; a free-standing pop-up menu hands the pick to
// its item and closes itself; a window's system menu opens with Alt+Space
// and its items act, greyed as the window allows.
#include <functional>
#include <string>
#include <vector>

#include "applicationtest.h"
#include "menuitem.h"
#include "regclean/framework/display.h"
#include "regclean/framework/popupmenu.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/draw.h"
#include "regclean/platform/window.h"

namespace {

// What ownerProc was told, in order of arrival. It is a namespace-scope variable because a window
// procedure is a plain function that can't capture the test's state; SetUp empties it between
// tests.
std::vector<std::string> log;
// Input handed in each time the menu loop waits, one step at a time.
std::vector<std::function<void()>> steps;

// Lower-case hex without a prefix, so that the two halves of a WM_MENUSELECT wParam can be read
// apart: flags 0x80 over item 1 gives "800001".
std::string hex(uintptr_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
    return text;
}

LResult ownerProc(WindowHandle w, unsigned m, WParam wp, LParam lp)
{
    switch (m) {
    case WM_INITMENUPOPUP:
        log.push_back("init");
        return 0;
    case WM_MENUSELECT:
        log.push_back("select " + hex(wp));
        return 0;
    case WM_COMMAND:
        log.push_back("command " + std::to_string(wp));
        return 0;
    case WM_ENTERIDLE:
        if (!steps.empty()) {
            // The step is copied out and erased before it runs, so a step may add further steps
            // without disturbing the one in progress. One step runs per idle message, which lets
            // the menu loop work through that step's input before the next.
            auto step = steps.front();
            steps.erase(steps.begin());
            step();
        }
        return 0;
    }
    return defWindowProc(w, m, wp, lp);
}

// The pair goes into the input queue and waits there, so tests call this before trackPopupMenu,
// which doesn't return until the menu is done.
void press(unsigned vk)
{
    injectKey(vk, 0, true);
    injectKey(vk, 0, false);
}

class Menus : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // A failed assertion here skips the test body, so no test runs on a platform that didn't
        // open.
        ASSERT_TRUE(openPlatform(Backend::Null));
        log.clear();
        steps.clear();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the platform closes before the base fixture is taken down.
        closePlatform();
        FrameworkTest::TearDown();
    }
    // Open (1), Save (2, greyed), a separator, Exit (3).
    static MenuHandle fileMenu()
    {
        // The caller destroys the menu. The separator takes a position of its own, so Exit has
        // position 3 as well as ID 3.
        MenuHandle menu = createPopupMenu();
        appendMenu(menu, MF_STRING, 1, "&Open");
        appendMenu(menu, MF_STRING | MF_GRAYED, 2, "&Save");
        appendMenu(menu, MF_SEPARATOR, 0, nullptr);
        appendMenu(menu, MF_STRING, 3, "E&xit\tAlt+X");
        return menu;
    }
    // Empties the message queue, keeping the commands as text and dispatching the rest. The
    // commands themselves are not dispatched, so ownerProc doesn't log them a second time.
    static std::vector<std::string> commands()
    {
        std::vector<std::string> out;
        OSMessage m;
        while (peekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_COMMAND || m.message == WM_SYSCOMMAND)
                out.push_back((m.message == WM_COMMAND ? "command " : "syscommand ") + std::to_string(m.wParam));
            else
                dispatchMessage(&m);
        }
        return out;
    }
};

TEST_F(Menus, KeysAndMnemonicsChooseAndEscapeDismisses)
{
    ASSERT_TRUE(registerClass("Owner", 0, ownerProc, nullptr));
    WindowHandle owner = createWindow(0, "Owner", "owner", WS_CAPTION | WS_VISIBLE, 50, 50, 300, 200, nullptr, 0);
    MenuHandle menu = fileMenu();
    // The choice stops on the greyed Save but skips the separator: four Downs go Open, Save, Exit,
    // Open. Picking Save leaves the menu open, so those cases need an Escape to end it. A result
    // of 0 means nothing was picked.
    struct Case {
        const char* name;
        std::vector<unsigned> keys;
        int picked;
    } cases[] = {
        {"Down to Open, Enter", {VK_DOWN, VK_RETURN}, 1},
        {"Down past the separator wraps to Open", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 1},
        {"Up from nothing to Exit", {VK_UP, VK_RETURN}, 3},
        {"Enter on the greyed Save does nothing", {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},
        {"the mnemonic of Exit", {'X'}, 3},
        {"the mnemonic of the greyed Save", {'S', VK_ESCAPE}, 0},
        {"Escape", {VK_ESCAPE}, 0},
        {"no input at all", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned k : c.keys)
            press(k);
        EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, 60, 70, owner), c.picked);
        EXPECT_EQ(menuWindow(), nullptr);
        // With TPM_RETURNCMD the pick is the return value and no command may be posted. The call
        // also drains what the menu left in the queue before the next case.
        EXPECT_TRUE(commands().empty());
    }
    // Without TPM_RETURNCMD the pick is posted to the owner, after the
    // owner heard of the choice moving and of the menu closing.
    log.clear();
    press(VK_DOWN);
    press(VK_RETURN);
    // The result 1 happens to equal the ID of Open, so it is the posted command below that proves
    // the pick.
    EXPECT_EQ(trackPopupMenu(menu, 0, 60, 70, owner), 1);
    // "800001" is the highlight flag 0x80 in the high word over item 1; "ffff0000" is the message
    // that the menu has closed. The posted command is still in the queue, so it isn't in this log.
    EXPECT_EQ(log, (std::vector<std::string>{"init", "select 800001", "select ffff0000"}));
    EXPECT_EQ(commands(), std::vector<std::string>{"command 1"});
    destroyMenu(menu);
}

TEST_F(Menus, EachItemShowsItsMnemonicUnderlined)
{
    ASSERT_TRUE(registerClass("Owner", 0, ownerProc, nullptr));
    WindowHandle owner = createWindow(0, "Owner", "owner", WS_CAPTION | WS_VISIBLE, 50, 50, 300, 200, nullptr, 0);
    MenuHandle menu = fileMenu();
    // The bottom row of the cell of "E&xit" (below Open, Save and the
    // separator), from the left of its label, as the open menu shows it.
    std::vector<ColorRef> row;
    DCHandle measure = windowDC(nullptr);
    selectObject(measure, stockObject(SYSTEM_FONT));
    TextMetrics tm;
    textMetrics(measure, &tm);
    // Widths from the start of the label, so the x covers the pixels from e up to, but not
    // including, ex.
    int e = textExtent(measure, "E", 1).cx, ex = textExtent(measure, "Ex", 2).cx, exit = textExtent(measure, "Exit", 4).cx;
    releaseDC(nullptr, measure);
    // The frame, two items and the separator: Exit's row starts at 51, counted from the menu
    // window's own top edge.
    const int top = 3 + 20 + 20 + 8, textLeft = 20;
    // The menu window exists only while trackPopupMenu runs, so the pixels are read from inside
    // its loop. The captured locals outlive the step because that call returns before they go.
    steps.push_back([&] {
        DCHandle dc = windowDC(menuWindow());
        // The text is centred in its 20-pixel row and its last line is read: with a text height of
        // 16 that is y = 51 + 2 + 15 = 68.
        for (int x = textLeft; x < textLeft + exit; x++)
            row.push_back(getPixel(dc, x, top + (20 - tm.height) / 2 + tm.height - 1));
        releaseDC(menuWindow(), dc);
    });
    EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, 60, 70, owner), 0);
    // Also proves that the step ran; an empty row would let the loop below pass without checking a
    // pixel.
    ASSERT_EQ(row.size(), static_cast<size_t>(exit));
    // Under the x only, the whole width of its letter.
    for (int x = 0; x < exit; x++)
        EXPECT_EQ(row[static_cast<size_t>(x)] == sysColor(COLOR_MENUTEXT), x >= e && x < ex) << x;
    destroyMenu(menu);
}

TEST_F(Menus, ClicksPickAndAPressOutsideDismisses)
{
    ASSERT_TRUE(registerClass("Owner", 0, ownerProc, nullptr));
    WindowHandle owner = createWindow(0, "Owner", "owner", WS_CAPTION | WS_VISIBLE, 50, 50, 300, 200, nullptr, 0);
    MenuHandle menu = fileMenu();
    // The items' rows: 3 pixels of frame, then 20 per item and 8 for the separator.
    auto click = [](int x, int y) {
        // x and y are captured by value, as they are gone by the time the menu loop runs the step.
        steps.push_back([x, y] {
            injectMouseMove(x, y);
            injectMouseButton(VK_LBUTTON, true, x, y);
            injectMouseButton(VK_LBUTTON, false, x, y);
        });
    };
    // y is 141, the middle of Exit's row, which runs from 131 to 150.
    click(70, 80 + 3 + 20 + 20 + 8 + 10);   // Exit
    EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, 60, 80, owner), 3);
    click(70, 80 + 3 + 20 + 10);            // the greyed Save: nothing
    click(500, 500);                        // outside
    EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD, 60, 80, owner), 0);
    // Both clicks were used up, so the one on Save did not end the menu; the one outside did.
    EXPECT_TRUE(steps.empty());
    // The right button picks only when asked to.
    steps.push_back([] {
        injectMouseMove(70, 93);
        injectMouseButton(VK_RBUTTON, true, 70, 93);
        injectMouseButton(VK_RBUTTON, false, 70, 93);
    });
    EXPECT_EQ(trackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 60, 80, owner), 1);
    // A menu holds no sub-menu.
    MenuHandle inner = createPopupMenu();
    EXPECT_FALSE(appendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<uintptr_t>(inner), "&More"));
    EXPECT_EQ(menuItemCount(menu), 4);
    // The append was refused, so the inner menu still belongs to the test.
    destroyMenu(inner);
    destroyMenu(menu);
    EXPECT_FALSE(isMenu(menu));
}

TEST_F(Menus, ItemsAreDeletedByCommandOrPositionAndASystemMenuGoesWithItsWindow)
{
    MenuHandle menu = fileMenu();
    EXPECT_TRUE(deleteMenu(menu, 2, MF_BYCOMMAND));
    EXPECT_FALSE(deleteMenu(menu, 2, MF_BYCOMMAND));
    // With Save gone the separator has moved up to position 1, and its text is empty.
    EXPECT_EQ(menuItemText(menu, 1), "");
    EXPECT_TRUE(deleteMenu(menu, 1, MF_BYPOSITION));
    // Exit has moved into the separator's place. The text comes back without the '&' but with the
    // tab and the key name.
    EXPECT_EQ(menuItemText(menu, 1), "Exit\tAlt+X");
    EXPECT_FALSE(deleteMenu(menu, 5, MF_BYPOSITION));
    EXPECT_EQ(menuItemCount(menu), 2);
    destroyMenu(menu);

    ASSERT_TRUE(registerClass("Owner", 0, ownerProc, nullptr));
    WindowHandle owner = createWindow(0, "Owner", "owner", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 50, 50, 300, 200,
                                      nullptr, 0);
    MenuHandle system = systemMenu(owner, false);
    ASSERT_TRUE(isMenu(system));
    // The system menu is not destroyed by the test: it goes with the window, and its handle must
    // then be invalid.
    destroyWindow(owner);
    EXPECT_FALSE(isMenu(system));
}

// Each test puts a pop-up menu over one ordinary window. Adding the menu to the manager runs its
// whole menu loop, so the keys must be queued first, and the close event is then left in the
// framework's queue for queuedCloseTemporary.
class PopUpMenus : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        window = new ZafWindow(20, 20, 300, 200);
        window->SetCoordinateKind(ZAF_PIXEL);
        window->AddDecorations("Under");
        manager->Add(window);
        pump();
        TestMenuItem::log.clear();
    }
    // The menu is returned before it is added, so that a test can queue its keys in between. The
    // test deletes it.
    ZafPopUpMenu* menu()
    {
        auto* m = new ZafPopUpMenu(100, 120);
        m->SetCoordinateKind(ZAF_PIXEL);
        m->Add(new TestMenuItem(11, "&First"));
        m->Add(new TestMenuItem(12, "&Second"));
        m->Add(new TestMenuItem(13, "&Third"));
        return m;
    }
    int queuedCloseTemporary()
    {
        int n = 0;
        ZafEvent event;
        // GetEvent gives 0 as long as it has an event; ZAF_QUEUE_NO_WAIT makes it return on an
        // empty queue instead of blocking.
        for (bool first = true; ZafWindowObject::eventManager->GetEvent(event, ZAF_QUEUE_NO_WAIT | ZAF_QUEUE_NO_POLL) == 0;
             first = false) {
            if (event.type == ZAF_EVENT_CLOSE_TEMPORARY) {
                EXPECT_TRUE(first) << "not at the head of the queue";
                n++;
            }
            // Counting alone would leave the menu in place: it is the manager's handling of the
            // event that takes it away.
            manager->HandleEvent(event);
        }
        return n;
    }
    ZafWindow* window = nullptr;
};

TEST_F(PopUpMenus, APickReachesItsItemAndTheMenuClosesItself)
{
    ZafPopUpMenu* m = menu();
    press(VK_DOWN);
    press(VK_DOWN);
    press(VK_RETURN);
    manager->Add(m);
    // The items followed the choice; the pick reached the second item.
    EXPECT_EQ(TestMenuItem::log, (std::vector<std::string>{"gain 11", "lose 11", "gain 12", "lose 12", "picked 12"}));
    EXPECT_EQ(queuedCloseTemporary(), 1);
    EXPECT_EQ(manager->First(), window);
    EXPECT_EQ(m->ScreenID(), nullptr);
    EXPECT_FALSE(m->Focus());
    // Closing doesn't delete the menu object, which stays with the test.
    delete m;
}

TEST_F(PopUpMenus, ADismissedMenuStillClosesOnce)
{
    ZafPopUpMenu* m = menu();
    press(VK_ESCAPE);
    manager->Add(m);
    EXPECT_EQ(TestMenuItem::log, std::vector<std::string>{});
    // The handle is fetched before the queue is drained: the native menu outlives the menu loop
    // and goes when the close event is handled.
    MenuHandle native = m->Menu();
    EXPECT_TRUE(isMenu(native));
    EXPECT_EQ(queuedCloseTemporary(), 1);
    EXPECT_FALSE(isMenu(native));
    EXPECT_EQ(manager->First(), window);
    delete m;
}

TEST_F(PopUpMenus, AMenuWithoutItemsShowsNothingAndLeavesTheApplicationRunning)
{
    auto* empty = new ZafPopUpMenu(100, 120);
    manager->Add(empty);
    EXPECT_EQ(empty->ScreenID(), nullptr);
    EXPECT_EQ(queuedCloseTemporary(), 1);
    EXPECT_EQ(manager->First(), window);
    OSMessage quit;
    // Looks for WM_QUIT alone and leaves the queue as it is: closing a menu that never showed must
    // not end the application.
    EXPECT_FALSE(peekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    delete empty;
}

TEST_F(PopUpMenus, FixedAnswers)
{
    ZafPopUpMenu m(0, 0);
    // The setters answer with the value in force afterwards, so a refused change returns the old
    // value.
    EXPECT_TRUE(m.SetBordered(false));
    EXPECT_TRUE(m.Bordered());
    EXPECT_EQ(m.HandleEvent(ZafEvent(ZAF_EVENT_QUERY_CLOSE)), 0);
    EXPECT_TRUE(m.SetTemporary(false));
    EXPECT_TRUE(m.SetPlainHotKeys(false));
    EXPECT_FALSE(m.SetMovable(true));
    EXPECT_FALSE(m.SetDisabled(true));
    EXPECT_FALSE(m.SetDestroyOnClose(true));
    EXPECT_EQ(m.ClassID(), 1002);
    EXPECT_TRUE(m.IsA("ZafPopUpMenu"));
    // A menu without items has no native menu.
    m.HandleEvent(ZafEvent(ZAF_EVENT_OS_CREATE));
    EXPECT_EQ(m.ScreenID(), nullptr);
    EXPECT_EQ(ZafPopUpMenu::checkMark.Bitmap().width, 9);
    EXPECT_EQ(ZafPopUpMenu::checkMarkWhite.Bitmap().array[3 * 9], 15);
    EXPECT_EQ(ZafPopUpMenu::subMenuArrow.Bitmap().height, 9);
}

TEST_F(PopUpMenus, TheSystemMenuOpensWithAltSpaceAndItsItemsAct)
{
    WindowHandle frame = window->OSHandle(ZAF_OS_FRAME);
    MenuHandle system = systemMenu(frame, false);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(menuItemCount(system), 7);
    EXPECT_EQ(menuItemText(system, 6), "Close\tAlt+F4");
    // Escape leaves the window as it was.
    altSpace();
    press(VK_ESCAPE);
    pump();
    EXPECT_EQ(manager->First(), window);
    // A window that may be sized has Size; one locked against closing has Close greyed.
    EXPECT_EQ(menuState(system, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, 0);
    window->SetCloseLocked(true);
    altSpace();
    // Close is greyed while locked, so its mnemonic picks nothing and the menu stays open until
    // the Escape.
    press('C');
    press(VK_ESCAPE);
    pump();
    EXPECT_EQ(menuState(system, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, static_cast<int>(MF_GRAYED));
    EXPECT_EQ(manager->First(), window);
    // Undone here, or the last step could not close the window.
    window->SetCloseLocked(false);
    // Minimize, then Restore.
    altSpace();
    press('N');
    pump();
    EXPECT_TRUE(window->Minimized());
    altSpace();
    press('R');
    pump();
    EXPECT_FALSE(window->Minimized());
    // Close, by the mnemonic: the window goes.
    altSpace();
    press('C');
    pump();
    // It was the only window, so the manager has none left.
    EXPECT_EQ(manager->First(), nullptr);
}

}   // namespace
