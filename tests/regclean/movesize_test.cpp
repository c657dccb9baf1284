// Moving and sizing a framework window on the null back-end: the system
// menu's Move and Size follow the arrow keys, Enter keeps the placement and
// Escape puts the old one back; a drag on the caption moves the window and
// a drag on the border sizes it. The window hears the moves and sizes, and
// its client window follows. A window that may not move or be sized has
// Move and Size greyed, and the commands do nothing. A message window
// moves while its modal loop runs.
#include <string>
#include <vector>

#include "applicationtest.h"
#include "modaltest.h"
#include "regclean/framework/messagewindow.h"
#include "regclean/framework/display.h"
#include "regclean/framework/window.h"
#include "regclean/platform/window.h"

namespace {

// A window that counts the moves and sizes it hears.
class PlacedWindow : public ZafWindow {
public:
    using ZafWindow::ZafWindow;
    int HandleEvent(const ZafEvent& event) override
    {
        moves += event.type == ZAF_EVENT_MOVED;
        sizes += event.type == ZAF_EVENT_SIZED;
        return ZafWindow::HandleEvent(event);
    }
    int moves = 0, sizes = 0;
};

std::string text(const OSRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x"
        + std::to_string(r.Height());
}

OSRect moved(OSRect r, int left, int top, int right, int bottom)
{
    return OSRect{r.left + left, r.top + top, r.right + right, r.bottom + bottom};
}

class MoveSize : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        window = new PlacedWindow(100, 100, 300, 200);
        window->SetCoordinateKind(ZAF_PIXEL);
        window->AddDecorations("Placed");
        manager->Add(window);
        pump();
        frame = window->OSHandle(ZAF_OS_FRAME);
        start = windowRect(frame);
        window->moves = window->sizes = 0;
    }
    // Alt+Space, then the menu item's mnemonic and the keys given.
    void command(char mnemonic, const std::vector<unsigned>& keys)
    {
        injectKey(VK_MENU, 0x38, true);
        injectKey(VK_SPACE, 0x39, true);
        injectKey(VK_SPACE, 0x39, false);
        injectKey(VK_MENU, 0x38, false);
        press(static_cast<unsigned>(mnemonic));
        for (unsigned k : keys)
            press(k);
        pump();
    }
    // The client window's screen rectangle.
    OSRect client() const
    {
        OSRect c = clientRect(window->ScreenID());
        OSPoint corner = clientToScreen(window->ScreenID(), OSPoint{0, 0});
        return OSRect{corner.x, corner.y, corner.x + c.Width(), corner.y + c.Height()};
    }
    PlacedWindow* window = nullptr;
    WindowHandle frame = nullptr;
    OSRect start;
};

TEST_F(MoveSize, MoveFollowsTheArrowsAndEnterKeepsIt)
{
    OSRect inside = client();
    command('M', {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(text(windowRect(frame)), text(moved(start, 24, 16, 24, 16)));
    EXPECT_EQ(text(client()), text(moved(inside, 24, 16, 24, 16)));
    EXPECT_EQ(window->moves, 5);
    EXPECT_EQ(window->sizes, 0);
    EXPECT_EQ(captureWindow(), nullptr);
    // The window still takes keys afterwards: the loop left nothing behind.
    EXPECT_EQ(manager->First(), window);
    EXPECT_EQ(activeWindow(), frame);
}

TEST_F(MoveSize, EscapePutsTheOldPlacementBack)
{
    struct Case {
        const char* name;
        char mnemonic;
        std::vector<unsigned> keys;
    } cases[] = {
        {"Move", 'M', {VK_LEFT, VK_UP, VK_UP, VK_ESCAPE}},
        {"Size", 'S', {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_ESCAPE}},
        {"Move when the input runs out", 'M', {VK_RIGHT, VK_DOWN}},
    };
    OSRect inside = client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        command(c.mnemonic, c.keys);
        EXPECT_EQ(text(windowRect(frame)), text(start));
        EXPECT_EQ(text(client()), text(inside));
        EXPECT_EQ(captureWindow(), nullptr);
    }
    EXPECT_GT(window->moves + window->sizes, 0) << "the window never heard it go and come back";
}

TEST_F(MoveSize, SizeMovesTheEdgesTheArrowsChoose)
{
    // The first arrow on an axis chooses the edge it points at; the next ones move it.
    struct Case {
        const char* name;
        std::vector<unsigned> keys;
        int left, top, right, bottom;
    } cases[] = {
        {"right edge", {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN}, 0, 0, 16, 0},
        {"right edge back in", {VK_RIGHT, VK_LEFT, VK_RETURN}, 0, 0, -8, 0},
        {"left edge", {VK_LEFT, VK_LEFT, VK_RETURN}, -8, 0, 0, 0},
        {"bottom right corner", {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 0, 0, 8, 16},
        {"top edge", {VK_UP, VK_DOWN, VK_DOWN, VK_RETURN}, 0, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OSRect before = windowRect(frame), inside = client();
        window->sizes = 0;
        command('S', c.keys);
        EXPECT_EQ(text(windowRect(frame)), text(moved(before, c.left, c.top, c.right, c.bottom)));
        EXPECT_EQ(text(client()), text(moved(inside, c.left, c.top, c.right, c.bottom)));
        EXPECT_GT(window->sizes, 0);
        // The framework's client region follows the client window.
        EXPECT_EQ(window->ClientRegion().Width(), client().Width());
        EXPECT_EQ(window->ClientRegion().Height(), client().Height());
    }
}

TEST_F(MoveSize, AWindowIsNeverSizedBelowTheSmallestSize)
{
    std::vector<unsigned> keys{VK_LEFT};
    keys.insert(keys.end(), 60, VK_RIGHT);
    keys.push_back(VK_UP);
    keys.insert(keys.end(), 60, VK_DOWN);
    keys.push_back(VK_RETURN);
    command('S', keys);
    OSRect now = windowRect(frame);
    EXPECT_EQ(now.Width(), 112);
    EXPECT_EQ(now.Height(), 27);
    EXPECT_EQ(now.right, start.right);
    EXPECT_EQ(now.bottom, start.bottom);
}

TEST_F(MoveSize, DragsOnTheCaptionAndTheBorderMoveAndSize)
{
    // A press on the caption, a drag of 30 and 20 pixels, the release.
    OSPoint caption{start.left + 100, start.top + 4 + 9};
    injectMouseMove(caption.x, caption.y);
    injectMouseButton(VK_LBUTTON, true, caption.x, caption.y);
    injectMouseMove(caption.x + 10, caption.y + 5);
    injectMouseMove(caption.x + 30, caption.y + 20);
    injectMouseButton(VK_LBUTTON, false, caption.x + 30, caption.y + 20);
    pump();
    OSRect now = windowRect(frame);
    EXPECT_EQ(text(now), text(moved(start, 30, 20, 30, 20)));
    EXPECT_EQ(captureWindow(), nullptr);
    // The bottom right corner, dragged in by 40 and 10 pixels (input on the
    // null back-end reaches a window only when it is over one).
    OSPoint corner{now.right - 2, now.bottom - 2};
    injectMouseMove(corner.x, corner.y);
    pump();
    EXPECT_EQ(currentCursor(), loadCursor(IDC_SIZENWSE)) << "the pointer shows what a press there does";
    injectMouseButton(VK_LBUTTON, true, corner.x, corner.y);
    injectMouseMove(corner.x - 40, corner.y - 10);
    injectMouseButton(VK_LBUTTON, false, corner.x - 40, corner.y - 10);
    pump();
    EXPECT_EQ(text(windowRect(frame)), text(moved(now, 0, 0, -40, -10)));
    // Escape during a drag puts the window back.
    now = windowRect(frame);
    injectMouseButton(VK_LBUTTON, true, now.left + 100, now.top + 13);
    injectMouseMove(now.left + 150, now.top + 63);
    press(VK_ESCAPE);
    injectMouseButton(VK_LBUTTON, false, now.left + 150, now.top + 63);
    pump();
    EXPECT_EQ(text(windowRect(frame)), text(now));
}

TEST_F(MoveSize, AWindowThatMayNotMoveOrBeSizedHasMoveAndSizeGreyed)
{
    auto* fixed = new PlacedWindow(500, 300, 200, 100);
    fixed->SetCoordinateKind(ZAF_PIXEL);
    fixed->SetMovable(false);
    fixed->SetSizeable(false);
    fixed->AddDecorations("Fixed");
    manager->Add(fixed);
    pump();
    WindowHandle fixedFrame = fixed->OSHandle(ZAF_OS_FRAME);
    OSRect before = windowRect(fixedFrame);
    // Move, Size and Maximize are greyed when the menu opens; their mnemonics pick nothing.
    command('M', {VK_RIGHT, VK_ESCAPE});
    MenuHandle system = systemMenu(fixedFrame, false);
    EXPECT_EQ(menuState(system, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED, static_cast<int>(MF_GRAYED));
    EXPECT_EQ(menuState(system, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, static_cast<int>(MF_GRAYED));
    EXPECT_EQ(menuState(system, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, static_cast<int>(MF_GRAYED));
    command('S', {VK_RIGHT, VK_RETURN});
    EXPECT_EQ(text(windowRect(fixedFrame)), text(before));
    // The commands themselves, sent from elsewhere, do nothing either; nor does a drag on the caption.
    press(VK_RIGHT);
    press(VK_RETURN);
    sendMessage(fixedFrame, WM_SYSCOMMAND, SC_MOVE, 0);
    sendMessage(fixedFrame, WM_SYSCOMMAND, SC_SIZE, 0);
    injectMouseButton(VK_LBUTTON, true, before.left + 60, before.top + 12);
    injectMouseMove(before.left + 90, before.top + 42);
    injectMouseButton(VK_LBUTTON, false, before.left + 90, before.top + 42);
    pump();
    EXPECT_EQ(text(windowRect(fixedFrame)), text(before));
    EXPECT_EQ(captureWindow(), nullptr);
    // The movable window beside it has both.
    MenuHandle movable = systemMenu(frame, false);
    ZafEvent activate(ZAF_EVENT_ACTIVATE);
    activate.object = window;
    manager->HandleEvent(activate);
    pump();
    command('M', {VK_ESCAPE});
    EXPECT_EQ(menuState(movable, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED, 0);
    EXPECT_EQ(menuState(movable, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, 0);
}

class MovingDialogs : public ModalTest {};

TEST_F(MovingDialogs, AMessageWindowMovesWhileItsLoopRunsAndCannotBeSized)
{
    ZafMessageWindow window("Moving", 0, ZAF_MSG_OK, ZAF_MSG_OK, "Move me");
    OSRect before, after;
    int sizeGreyed = 0;
    schedule({
        [&] {
            before = windowRect(window.OSHandle(ZAF_OS_FRAME));
            injectKey(VK_MENU, 0x38, true);
            injectKey(VK_SPACE, 0x39, true);
            injectKey(VK_SPACE, 0x39, false);
            injectKey(VK_MENU, 0x38, false);
            press('M');
            press(VK_LEFT);
            press(VK_DOWN);
            press(VK_RETURN);
        },
        [&] {
            after = windowRect(window.OSHandle(ZAF_OS_FRAME));
            sizeGreyed = menuState(systemMenu(window.OSHandle(ZAF_OS_FRAME), false), SC_SIZE, MF_BYCOMMAND) & MF_GRAYED;
            press(VK_RETURN);
        },
    });
    EXPECT_EQ(window.RunModal(), ZAF_DIALOG_OK);
    EXPECT_EQ(text(after), text(moved(before, -8, 8, -8, 8)));
    EXPECT_EQ(sizeGreyed, static_cast<int>(MF_GRAYED));
}

}   // namespace
