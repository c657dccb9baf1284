// The message window and the error box on an X server (under an xvfb-run
// of their own, since keys go to the window with the focus): xdotool finds
// the box by its title, a screenshot shows its message, and keys and
// clicks that xdotool makes choose the button whose value the modal loop
// answers. A screenshot that does not show the message is kept as
// regclean_messagebox_failure.png in the test binaries' folder.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../modaltest.h"
#include "x11shot.h"
#include "regclean/framework/button.h"
#include "regclean/framework/display.h"
#include "regclean/framework/errorsystem.h"
#include "regclean/framework/messagewindow.h"
#include "regclean/framework/text.h"

namespace {

class MessageBoxX11 : public ModalTest {
protected:
    Backend backend() const override { return Backend::X11; }
    // Waits for the box titled so to be shown and to have the X focus.
    static bool shown(const std::string& title)
    {
        std::string id = run("timeout 10 xdotool search --sync --onlyvisible --name '^" + title + "$' | head -1");
        if (id.empty())
            return false;
        for (int i = 0; i < 50; i++) {
            if (run("xdotool getwindowfocus") == id)
                return true;
            usleep(100000);
        }
        return false;
    }
    static ZafButton* button(ZafMessageWindow* window, const char* label)
    {
        for (ZafWindowObject* o = window->FirstButton(); o; o = static_cast<ZafWindowObject*>(o->Next()))
            if (o->Text() && std::string(o->Text()) == label)
                return static_cast<ZafButton*>(o);
        return nullptr;
    }
    std::string name(const char* what) const { return std::string(what) + " " + std::to_string(getpid()); }
};

TEST_F(MessageBoxX11, KeysAndClicksChooseTheButton)
{
    ZafWindow* main = new ZafWindow(0, 0, 300, 200);
    main->SetCoordinateKind(ZAF_PIXEL);
    main->AddDecorations(name("Owner").c_str());
    manager->Add(main);

    // The error box: its message on the screen, Alt and the hot key of Cancel.
    std::string title = name("Error box");
    bool found = false, messageShown = false;
    OSRect textRect;
    schedule({[&] {
                  found = shown(title);
                  auto* box = static_cast<ZafMessageWindow*>(manager->First());
                  OSPoint corner = clientToScreen(box->OSHandle(), OSPoint{0, 0});
                  ZafRegion r = box->DrawRegion(box->TextField(), nullptr);
                  textRect = OSRect{corner.x + r.left, corner.y + r.top, corner.x + r.right + 1, corner.y + r.bottom + 1};
              },
              [&] {
                  // The text is black on the window's background.
                  Screenshot shot = screenshot();
                  for (int y = textRect.top; y < textRect.bottom && !messageShown && !shot.rgb.empty(); y++)
                      for (int x = textRect.left; x < textRect.right && !messageShown; x++)
                          messageShown = shot.color(x, y) == makeRGB(0, 0, 0);
                  if (!messageShown)
                      run("import -window root " + std::string(ZV_SHOT_DIR) + "/regclean_messagebox_failure.png");
                  run("xdotool key alt+c");
              }},
             300);
    EXPECT_EQ(zafErrorSystem->ReportError(nullptr, title.c_str(), ZAF_MSG_OK | ZAF_MSG_CANCEL, "The disk is full."),
              ZAF_DIALOG_CANCEL);
    EXPECT_TRUE(found) << "no box titled " << title << " with the focus";
    EXPECT_TRUE(messageShown) << "the message is not on the screen";

    // Enter presses the default button, a click another one, Tab and the
    // space bar the next one, Escape the one that cancels.
    struct Case {
        const char* how;
        uint16_t buttons, defaultButton;
        std::vector<std::string> commands;
        const char* clicked;
        int result;
    } cases[] = {
        {"Enter", ZAF_MSG_YES | ZAF_MSG_NO, ZAF_MSG_NO, {"xdotool key Return"}, nullptr, ZAF_DIALOG_NO},
        {"click", ZAF_MSG_OK | ZAF_MSG_CANCEL, ZAF_MSG_OK, {}, "Cancel", ZAF_DIALOG_CANCEL},
        {"Tab, space", ZAF_MSG_RETRY | ZAF_MSG_CANCEL, ZAF_MSG_CANCEL, {"xdotool key Tab", "xdotool key space"}, nullptr,
         ZAF_DIALOG_RETRY},
        // Escape answers as Cancel, else No, and closes a box with OK alone.
        {"Escape with Cancel", ZAF_MSG_OK | ZAF_MSG_CANCEL, ZAF_MSG_OK, {"xdotool key Escape"}, nullptr,
         ZAF_DIALOG_CANCEL},
        {"Escape with No", ZAF_MSG_YES | ZAF_MSG_NO, ZAF_MSG_YES, {"xdotool key Escape"}, nullptr, ZAF_DIALOG_NO},
        {"Escape with OK", ZAF_MSG_OK, ZAF_MSG_OK, {"xdotool key Escape"}, nullptr, ZAF_DIALOG_OK},
    };
    for (const Case& c : cases) {
        std::string boxTitle = name(c.how);
        ZafMessageWindow box(boxTitle.c_str(), 0, c.buttons, c.defaultButton, "Choose by %s.", c.how);
        bool boxFound = false;
        std::vector<std::function<void()>> steps{[&] { boxFound = shown(boxTitle); }};
        for (const std::string& command : c.commands)
            steps.push_back([&] { run(command); });
        if (c.clicked)
            steps.push_back([&] {
                OSRect r = windowRect(button(&box, c.clicked)->OSHandle());
                run("xdotool mousemove --sync " + std::to_string((r.left + r.right) / 2) + " "
                    + std::to_string((r.top + r.bottom) / 2) + " click 1");
            });
        schedule(steps, 200);
        EXPECT_EQ(box.RunModal(), c.result) << c.how;
        EXPECT_TRUE(boxFound) << c.how;
    }
}

}   // namespace
