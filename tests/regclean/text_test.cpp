// The text field and the edit control under it, on the null back-end: keys
// and clicks edit, select and scroll; the clipboard takes and gives text;
// the field's properties, validation and the native text staying in step
// with its string data.
#include <cstring>
#include <string>

#include "regcleantest.h"
#include "regclean/framework/application.h"
#include "regclean/framework/button.h"
#include "regclean/framework/display.h"
#include "regclean/framework/text.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/window.h"

namespace {

// Drives a text field through injected keys and mouse input and checks its text, selection, focus
// and properties. SetUp opens the null back-end, then builds the platform setup and the
// application, and TearDown undoes them in reverse order. Most tests put a field in a window with
// fieldInWindow, inject input with key or type, and compare what the field, its string data and
// the native control report. Injected input has no effect until pump hands the queued events to
// the window manager; key pumps by itself, mouse injection does not. The window pointer holds the
// latest window, so tests that build several remove and delete each one first.
class TextField : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // A failed assertion here skips the test body, but TearDown still runs, so the pointers it
        // deletes start as null.
        ASSERT_TRUE(openPlatform(Backend::Null));
        platform = new PlatformSetup;
        char program[] = "zvregclean";
        char* argv[] = {program, nullptr};
        application = new ZafApplicationObject(1, argv);
        // The manager is read only once the application object exists.
        manager = ZafWindowObject::windowManager;
    }
    void TearDown() override
    {
        delete application;
        delete platform;
        closePlatform();
        FrameworkTest::TearDown();
    }
    void pump()
    {
        ZafEvent event;
        // GetEvent answers 0 while it delivers an event, and the no-wait flag ends the loop when
        // the queue is empty.
        while (ZafWindowObject::eventManager->GetEvent(event, ZAF_QUEUE_NO_WAIT) == 0)
            manager->HandleEvent(event);
    }
    void key(unsigned vk, bool shift = false, bool control = false)
    {
        // Modifiers go down before the key and come up after it, in reverse order. All of it is
        // queued before the pump, which works because the key state follows the messages as they
        // are taken.
        if (shift)
            injectKey(VK_SHIFT, 0x2A, true);
        if (control)
            injectKey(VK_CONTROL, 0x1D, true);
        injectKey(vk, 0, true);
        injectKey(vk, 0, false);
        if (control)
            injectKey(VK_CONTROL, 0x1D, false);
        if (shift)
            injectKey(VK_SHIFT, 0x2A, false);
        pump();
    }
    void type(const char* text)
    {
        for (const char* p = text; *p; p++) {
            bool upper = *p >= 'A' && *p <= 'Z';
            // Virtual key codes of letters are their capitals in ASCII, so 'a' is sent as 'A'
            // without Shift and 'Z' as 'Z' with it. Digits and the space are their own codes.
            // Other punctuation has no mapping here; only '!' is handled, as Shift+1.
            unsigned vk = *p >= 'a' && *p <= 'z' ? static_cast<unsigned>(*p - 'a' + 'A') : static_cast<unsigned char>(*p);
            if (*p == '!')
                key('1', true);
            else if (*p == '\n')
                key(VK_RETURN);
            else
                key(vk, upper);
        }
    }
    // A window of 300 x 200 pixels holding the field (and a button after it).
    ZafText* fieldInWindow(const char* text, int width = 200, int height = 60, ZafButton** after = nullptr)
    {
        window = new ZafWindow(10, 10, 300, 200);
        window->SetCoordinateKind(ZAF_PIXEL);
        window->AddDecorations("Text");
        // A null text makes a field without string data passed in, which differs from passing an
        // empty string.
        auto* field = new ZafText(10, 10, width, height, text ? new ZafStringData(text) : nullptr);
        field->SetCoordinateKind(ZAF_PIXEL);
        window->Add(field);
        auto* button = new ZafButton(10, 120, 80, 24, "OK");
        button->SetCoordinateKind(ZAF_PIXEL);
        // The button is added after the field, so it is the next stop for Tab while the field has
        // the focus first.
        window->Add(button);
        if (after)
            *after = button;
        manager->Add(window);
        pump();
        return field;
    }
    static std::pair<uint32_t, uint32_t> selection(ZafText* field)
    {
        uint32_t start = 0, end = 0;
        // EM_GETSEL writes both ends through the two pointers as 32-bit values, the lower one
        // first wherever the caret is.
        sendMessage(field->ScreenID(), EM_GETSEL, reinterpret_cast<WParam>(&start), reinterpret_cast<LParam>(&end));
        return {start, end};
    }
    PlatformSetup* platform = nullptr;
    ZafApplicationObject* application = nullptr;
    ZafWindowManager* manager = nullptr;
    ZafWindow* window = nullptr;
};

TEST_F(TextField, KeysEditSelectAndTheClipboardCopiesAndPastes)
{
    ZafText* field = fieldInWindow("hello world");
    ASSERT_NE(field->ScreenID(), nullptr);
    EXPECT_EQ(className(field->ScreenID()), "EDIT");
    // The field has the focus without a click, which the injected keys depend on.
    EXPECT_EQ(focusWindow(), field->ScreenID());
    key(VK_END);
    type("!");
    EXPECT_STREQ(field->Text(), "hello world!");
    EXPECT_TRUE(field->IsChanged());

    // Shift+Home selects back to the line's start; Ctrl+C copies it.
    key(VK_HOME, true);
    EXPECT_EQ(selection(field), std::make_pair(0u, 12u));
    key('C', false, true);
    std::string copied;
    EXPECT_TRUE(clipboardText(copied));
    EXPECT_EQ(copied, "hello world!");

    // A word selected with Ctrl+Shift+Left is cut; Ctrl+V puts it back twice.
    key(VK_END);
    // The word step takes the punctuation with it: "world!" is selected, leaving "hello " with its
    // space.
    key(VK_LEFT, true, true);
    key('X', false, true);
    EXPECT_STREQ(field->Text(), "hello ");
    key('V', false, true);
    key('V', false, true);
    EXPECT_STREQ(field->Text(), "hello world!world!");
    // Backspace and Delete.
    key(VK_HOME);
    // Delete at the start removes the "h", and Backspace at the end removes the last "!".
    key(VK_DELETE);
    key(VK_END);
    key(VK_BACK);
    EXPECT_STREQ(field->Text(), "ello world!world");
    // The framework's own copy and paste events reach the control.
    key(VK_HOME);
    key(VK_RIGHT, true);
    field->HandleEvent(ZafEvent(ZAF_EVENT_COPY));
    EXPECT_TRUE(clipboardText(copied));
    EXPECT_EQ(copied, "e");
    // End drops the selection first; otherwise the paste would replace the selected "e" instead of
    // adding to the end.
    key(VK_END);
    field->HandleEvent(ZafEvent(ZAF_EVENT_PASTE));
    EXPECT_STREQ(field->Text(), "ello world!worlde");
}

TEST_F(TextField, TheMouseSetsTheCaretAndDragsASelection)
{
    ZafText* field = fieldInWindow("abcdefghij");
    OSRect r = windowRect(field->ScreenID());
    // A press left of the text puts the caret first; a drag far right selects all.
    injectMouseMove(r.left + 3, r.top + 5);
    injectMouseButton(VK_LBUTTON, true, r.left + 3, r.top + 5);
    // The move comes between press and release, so it counts as a drag. The points stay a few
    // pixels inside the control's edges.
    injectMouseMove(r.right - 4, r.top + 5);
    injectMouseButton(VK_LBUTTON, false, r.right - 4, r.top + 5);
    pump();
    EXPECT_EQ(selection(field), std::make_pair(0u, 10u));
    // Typing replaces the whole selection, which proves that the drag selected text and did not
    // just move the caret.
    type("Z");
    EXPECT_STREQ(field->Text(), "Z");
}

TEST_F(TextField, LinesWrapScrollAndAlign)
{
    std::string longText;
    // Ten words of 6 characters and twenty of 7, spaces included, give 200 characters, far more
    // than a field of 120 x 40 pixels can show at once.
    for (int i = 0; i < 30; i++)
        longText += "word" + std::to_string(i) + " ";
    ZafText* field = fieldInWindow(longText.c_str(), 120, 40);
    WindowHandle edit = field->ScreenID();
    int wrapped = static_cast<int>(sendMessage(edit, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(wrapped, 4);
    EXPECT_EQ(sendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The caret at the end scrolls the last line into view.
    key(VK_END, false, true);
    EXPECT_GT(sendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(selection(field).first, longText.size());
    // Without word wrap the control is recreated, scrolls sideways and keeps the text.
    field->SetWordWrap(false);
    // The recreated control has a new handle, so the old one must not be used after SetWordWrap.
    edit = field->ScreenID();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(windowLong(edit, GWL_STYLE) & ES_AUTOHSCROLL);
    EXPECT_EQ(sendMessage(edit, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_EQ(std::string(field->Text()), longText);
    // Enter breaks the line in a multi-line control.
    setFocus(edit);
    key(VK_HOME, false, true);
    type("x\n");
    EXPECT_EQ(sendMessage(edit, EM_GETLINECOUNT, 0, 0), 2);
    // The line break comes back from Text() as a single newline character.
    EXPECT_EQ(std::string(field->Text()), "x\n" + longText);
}

TEST_F(TextField, RightAndCentredLinesPutTheCaretToTheRight)
{
    int caretX[3];
    for (int justify = 0; justify < 3; justify++) {
        window = new ZafWindow(10, 10, 300, 200);
        window->SetCoordinateKind(ZAF_PIXEL);
        auto* field = new ZafText(10, 10, 200, 40, new ZafStringData("ab"));
        field->SetCoordinateKind(ZAF_PIXEL);
        // The values are 0 for left, 1 for right and 2 for centred, so the caret positions rise in
        // the order 0, 2, 1.
        field->SetHorizontalAlign(justify);
        window->Add(field);
        manager->Add(window);
        pump();
        field->SetCursorOffset(0);
        caretX[justify] = caretPos().x;
        // The window is taken from the manager before it is deleted, and the pump clears what is
        // still queued before the next pass.
        manager->Subtract(window);
        delete window;
        pump();
    }
    EXPECT_LT(caretX[0], 10);
    EXPECT_GT(caretX[2], caretX[0] + 50);   // centred
    EXPECT_GT(caretX[1], caretX[2] + 50);   // right
}

TEST_F(TextField, PropertiesAndFixedAnswers)
{
    ZafText offScreen(0, 0, 10, 2);
    EXPECT_STREQ(offScreen.Text(), "");
    EXPECT_TRUE(offScreen.Bordered());
    // Without a control on screen there is no caret to move, and the call answers 8 instead of 0.
    EXPECT_EQ(offScreen.SetCursorOffset(0), 8);
    // These setters refuse the value: they answer false although true was asked for.
    EXPECT_FALSE(offScreen.SetMovable(true));
    EXPECT_FALSE(offScreen.SetModal(true));
    EXPECT_FALSE(offScreen.SetTemporary(true));
    EXPECT_EQ(offScreen.SetOwner(nullptr), nullptr);
    EXPECT_TRUE(offScreen.SetDragCopy(true));
    EXPECT_TRUE(offScreen.SetViewOnly(true));
    EXPECT_EQ(offScreen.ClassID(), 15);
    EXPECT_TRUE(offScreen.IsA("ZafWindow"));

    // A copy shares string data that is not destroyable and copies the rest.
    auto* shared = new ZafStringData("shared");
    // Not destroyable means the fields do not own the data, so a copied field may point at the
    // same object. The "own" data further down is duplicated instead.
    shared->SetDestroyable(false);
    ZafText first(0, 0, 10, 2, shared);
    ZafText second(first);
    EXPECT_EQ(second.StringData(), shared);
    ZafText third(0, 0, 10, 2, new ZafStringData("own"));
    ZafText fourth(third);
    EXPECT_NE(fourth.StringData(), third.StringData());
    EXPECT_STREQ(fourth.Text(), "own");
    // Both fields outlive the delete below, as they are destroyed at the end of the scope, so they
    // must let go of the shared data first.
    first.SetAttachedData(nullptr);
    second.SetAttachedData(nullptr);
    delete shared;
}

TEST_F(TextField, CursorPositionClampsAndTabLeavesTheField)
{
    ZafButton* button = nullptr;
    ZafText* field = fieldInWindow("one\ntwo\nthree", 200, 60, &button);
    EXPECT_EQ(field->SetCursorPosition(100, 100), 0);
    EXPECT_EQ(selection(field), std::make_pair(13u, 13u));
    EXPECT_EQ(field->SetCursorPosition(1, 1), 0);
    EXPECT_EQ(selection(field), std::make_pair(5u, 5u));
    field->SetChanged(false);
    key(VK_RIGHT);
    // Right only moves the caret, yet the field counts as changed.
    EXPECT_TRUE(field->IsChanged());
    key(VK_TAB);
    EXPECT_TRUE(button->Focus());
    EXPECT_FALSE(field->Focus());
}

TEST_F(TextField, StringDataAndTheControlStayInStep)
{
    ZafText* field = fieldInWindow("first");
    ZafStringData* data = field->StringData();
    // Changing the data reaches the native control at once. The other direction is lazy: typed
    // text enters the data when the field's Text() is called, so the order of the checks below
    // matters.
    data->SetText("second");
    char shown[32];
    windowText(field->ScreenID(), shown, sizeof shown);
    EXPECT_STREQ(shown, "second");
    key(VK_END);
    type("X");
    EXPECT_STREQ(data->Text(), "second");   // until the field is read
    EXPECT_STREQ(field->Text(), "secondX");
    EXPECT_STREQ(data->Text(), "secondX");
    // Showing the field as empty really clears both the string data and the control.
    field->SetShownEmpty(true);
    EXPECT_STREQ(data->Text(), "");
    windowText(field->ScreenID(), shown, sizeof shown);
    EXPECT_STREQ(shown, "");
}

int validation = 0;
int validate(ZafWindowObject*, ZafEvent&, int code)
{
    // Only leaving the field is judged; other codes get 0, so they cannot mark it invalid.
    return code == ZAF_EVENT_NON_CURRENT ? validation : 0;
}

TEST_F(TextField, ValidationSetsInvalidAndEndsShownEmpty)
{
    // 12 stands for any nonzero answer, which marks the field invalid; 0 accepts it. Both passes
    // must end the shown-empty state.
    for (int answer : {12, 0}) {
        SCOPED_TRACE(answer);
        ZafButton* button = nullptr;
        ZafText* field = fieldInWindow("value", 200, 60, &button);
        field->SetUserFunction(validate);
        field->SetShownEmpty(true);
        validation = answer;
        key(VK_TAB);
        EXPECT_FALSE(field->ShownEmpty());
        EXPECT_EQ(field->Invalid(), answer == 12);
        manager->Subtract(window);
        delete window;
        pump();
    }
}

TEST_F(TextField, AViewOnlyFieldRefusesTypingButCopies)
{
    window = new ZafWindow(10, 10, 300, 200);
    window->SetCoordinateKind(ZAF_PIXEL);
    auto* field = new ZafText(10, 10, 200, 40, new ZafStringData("fixed"));
    field->SetCoordinateKind(ZAF_PIXEL);
    // View-only is set before the window is added, so the control is created with it; this is why
    // the window is built here and not by fieldInWindow.
    field->SetViewOnly(true);
    window->Add(field);
    manager->Add(window);
    pump();
    int bells = bellCount();
    type("a");
    EXPECT_STREQ(field->Text(), "fixed");
    // The refused key rings the bell, so the count shows that the key did arrive at the control.
    EXPECT_GT(bellCount(), bells);
    key(VK_HOME, false, true);
    key(VK_END, true, true);
    key('C', false, true);
    std::string copied;
    EXPECT_TRUE(clipboardText(copied));
    EXPECT_EQ(copied, "fixed");
    // Cutting must leave the text alone even with all of it selected.
    key('X', false, true);
    EXPECT_STREQ(field->Text(), "fixed");
}

}   // namespace
