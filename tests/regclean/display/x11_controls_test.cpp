// The framework's controls on an X server (each test under its own
// xvfb-run, since they need the keyboard focus): a text field takes keys
// typed by xdotool and copies to and pastes from the X selection CLIPBOARD,
// which another X client reads and owns; a quick tip opens over a button
// after the mouse rests there and goes when it leaves; a pop-up menu takes
// keys and clicks while it is tracked.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "regclean/framework/application.h"
#include "regclean/framework/button.h"
#include "regclean/framework/display.h"
#include "regclean/framework/helptips.h"
#include "regclean/framework/popupmenu.h"
#include "regclean/framework/text.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/draw.h"
#include "regclean/platform/window.h"

// After the test framework, whose names Xlib's macros would take.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

class X11Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        XInitThreads();
        ASSERT_TRUE(openPlatform(Backend::X11));
        platform = new PlatformSetup;
        char program[] = "zvregclean";
        char* argv[] = {program, nullptr};
        application = new ZafApplicationObject(1, argv);
        manager = ZafWindowObject::windowManager;
    }
    void TearDown() override
    {
        delete application;
        delete platform;
        closePlatform();
    }
    void pumpOnce()
    {
        ZafEvent event;
        while (ZafWindowObject::eventManager->GetEvent(event, ZAF_QUEUE_NO_WAIT) == 0)
            manager->HandleEvent(event);
    }
    // Handles events until the condition holds or the time passes.
    template <typename Condition>
    bool pumpUntil(Condition done, int milliseconds = 5000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            pumpOnce();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // A shown window, titled uniquely, with the focus; answers its X id.
    std::string show(ZafWindow* window)
    {
        std::string title = "Regclean controls " + std::to_string(getpid());
        window->AddDecorations(title.c_str());
        manager->Add(window);
        pumpOnce();
        std::string id = run("xdotool search --sync --onlyvisible --name '" + title + "'");
        EXPECT_FALSE(id.empty());
        EXPECT_TRUE(pumpUntil([&] { return run("xdotool getwindowfocus") == id; }));
        return id;
    }
    PlatformSetup* platform = nullptr;
    ZafApplicationObject* application = nullptr;
    ZafWindowManager* manager = nullptr;
};

// Another X client: reads the selection CLIPBOARD as UTF-8, or owns it
// with a text on a thread of its own until it is told to stop.
class OtherClient {
public:
    OtherClient() : display(XOpenDisplay(nullptr))
    {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        property = XInternAtom(display, "OTHER_CLIP", False);
    }
    ~OtherClient()
    {
        stop = true;
        if (server.joinable())
            server.join();
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    // Asks for the selection; pump keeps the owner (this process) answering.
    template <typename Pump>
    std::string read(Pump pump)
    {
        XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
        XFlush(display);
        XEvent e;
        for (int i = 0; i < 500; i++) {
            if (XCheckTypedWindowEvent(display, window, SelectionNotify, &e)) {
                if (e.xselection.property == None)
                    return "<refused>";
                Atom type;
                int format;
                unsigned long count, after;
                unsigned char* data = nullptr;
                XGetWindowProperty(display, window, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data);
                std::string text(reinterpret_cast<char*>(data), count);
                XFree(data);
                return text;
            }
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "<no answer>";
    }
    // Owns the selection with a UTF-8 text and answers requests until destroyed.
    void own(const std::string& text)
    {
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XFlush(display);
        server = std::thread([this, text] {
            while (!stop) {
                XEvent e;
                if (!XCheckTypedWindowEvent(display, window, SelectionRequest, &e)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                XSelectionRequestEvent& r = e.xselectionrequest;
                XSelectionEvent answer{};
                answer.type = SelectionNotify;
                answer.requestor = r.requestor;
                answer.selection = r.selection;
                answer.target = r.target;
                answer.time = r.time;
                answer.property = None;
                if (r.target == utf8) {
                    XChangeProperty(display, r.requestor, r.property, utf8, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                    answer.property = r.property;
                }
                XSendEvent(display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
                XFlush(display);
            }
        });
    }

private:
    Display* display;
    ::Window window;
    Atom clipboard, utf8, property;
    std::thread server;
    std::atomic<bool> stop{false};
};

TEST_F(X11Controls, ATextFieldTakesKeysAndCopiesAndPastesThroughTheXSelection)
{
    auto* window = new ZafWindow(100, 100, 320, 160);
    window->SetCoordinateKind(ZAF_PIXEL);
    auto* field = new ZafText(10, 10, 280, 80, new ZafStringData("hello"));
    field->SetCoordinateKind(ZAF_PIXEL);
    window->Add(field);
    show(window);
    ASSERT_EQ(focusWindow(), field->ScreenID());

    run("xdotool key End && xdotool type ' world'");
    EXPECT_TRUE(pumpUntil([&] { return std::string(field->Text()) == "hello world"; })) << field->Text();
    // Select all and copy: another client reads the text from the X selection.
    run("xdotool key ctrl+a ctrl+c");
    std::string copied;
    EXPECT_TRUE(pumpUntil([&] { return clipboardText(copied) && copied == "hello world"; }));
    OtherClient reader;
    EXPECT_EQ(reader.read([&] { pumpOnce(); }), "hello world");

    // Another client owns the selection: Ctrl+V pastes its text, é and all,
    // after the caret at the end.
    OtherClient owner;
    owner.own("; pasted \xc3\xa9");
    run("xdotool key End ctrl+v");
    EXPECT_TRUE(pumpUntil([&] { return std::string(field->Text()) == "hello world; pasted \xe9"; })) << field->Text();
}

TEST_F(X11Controls, AQuickTipOpensWhenTheMouseRestsOnAButtonAndGoesWhenItLeaves)
{
    auto* window = new ZafWindow(100, 100, 320, 160);
    window->SetCoordinateKind(ZAF_PIXEL);
    auto* button = new ZafButton(20, 20, 100, 24, "Remove");
    button->SetCoordinateKind(ZAF_PIXEL);
    button->SetQuickTip("Removes the selected entries");
    window->Add(button);
    show(window);
    auto* tips = static_cast<ZafHelpTips*>(ZafWindowObject::eventManager->FindDevice("ZafHelpTips"));
    ASSERT_NE(tips, nullptr);

    OSRect r = windowRect(button->OSHandle());
    int x = r.left + 30, y = r.top + 10;
    auto moved = std::chrono::steady_clock::now();
    run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    ASSERT_TRUE(pumpUntil([&] { return tips->Shown(); }));
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - moved);
    EXPECT_GE(waited.count(), 450);
    OSRect tip = windowRect(tips->TipWindow());
    EXPECT_EQ(tip.left, x);
    EXPECT_EQ(tip.top, y + 16);
    // The tip is on the screen, in the tooltip colour, above the window.
    pumpUntil([] { return false; }, 300);
    ColorRef paper = sysColor(COLOR_INFOBK);
    std::string pixel = run("/usr/bin/import -window root -crop 1x1+" + std::to_string(tip.left + 3) + "+"
                            + std::to_string(tip.bottom - 3) + " -depth 8 txt:- | tail -1");
    char expected[16];
    snprintf(expected, sizeof expected, "#%02X%02X%02X", redOf(paper), greenOf(paper), blueOf(paper));
    EXPECT_NE(pixel.find(expected), std::string::npos) << pixel;

    run("xdotool mousemove " + std::to_string(r.left + 200) + " " + std::to_string(r.top + 100));
    EXPECT_TRUE(pumpUntil([&] { return !tips->Shown(); }));
    EXPECT_EQ(tips->TipWindow(), nullptr);
}

// A menu item that adds itself to its menu and counts its picks.
class Item : public ZafWindowObject {
public:
    Item(ZafNumberID id, const char* text) : ZafWindowObject(0, 0, 0, 0), text(text)
    {
        SetNumericID(id);
        SetOwnWindow(false);
    }
    ZafClassID ClassID() const override { return ZafPopUpMenu::MENU_ITEM_CLASS; }
    int HandleEvent(const ZafEvent& event) override
    {
        if (event.type == ZAF_EVENT_OS_CREATE) {
            ZafWindowObject::HandleEvent(event);
            appendMenu(static_cast<ZafPopUpMenu*>(parent)->Menu(), MF_STRING, static_cast<uintptr_t>(NumericID()),
                       text.c_str());
            return event.type;
        }
        if (event.type == ZAF_EVENT_OS && event.osEvent.message == WM_COMMAND) {
            picks++;
            return 0;
        }
        return ZafWindowObject::HandleEvent(event);
    }
    std::string text;
    int picks = 0;
};

TEST_F(X11Controls, APopUpMenuTakesKeysAndClicksWhileItIsTracked)
{
    auto* window = new ZafWindow(100, 100, 320, 160);
    window->SetCoordinateKind(ZAF_PIXEL);
    show(window);
    Item* items[3];
    auto menu = [&](int left, int top) {
        auto* m = new ZafPopUpMenu(left, top);
        m->SetCoordinateKind(ZAF_PIXEL);
        const char* names[] = {"&First", "&Second", "&Third"};
        for (int i = 0; i < 3; i++)
            m->Add(items[i] = new Item(static_cast<ZafNumberID>(21 + i), names[i]));
        return m;
    };
    // Keys typed while the menu loop runs: Down twice and Enter pick the second item.
    ZafPopUpMenu* first = menu(150, 150);
    run("(sleep 0.5; xdotool key Down Down Return) >/dev/null 2>&1 &");
    manager->Add(first);
    EXPECT_EQ(items[1]->picks, 1);
    pumpOnce();
    EXPECT_EQ(manager->First(), window);
    delete first;

    // A click on the third item (3 pixels of frame, 20 per item).
    ZafPopUpMenu* second = menu(150, 150);
    run("(sleep 0.5; xdotool mousemove 170 206 click 1) >/dev/null 2>&1 &");
    manager->Add(second);
    EXPECT_EQ(items[2]->picks, 1);
    pumpOnce();
    delete second;

    // Escape picks nothing.
    ZafPopUpMenu* third = menu(150, 150);
    run("(sleep 0.5; xdotool key Down Escape) >/dev/null 2>&1 &");
    manager->Add(third);
    EXPECT_EQ(items[0]->picks + items[1]->picks + items[2]->picks, 0);
    pumpOnce();
    EXPECT_EQ(manager->First(), window);
    delete third;
}

}   // namespace
