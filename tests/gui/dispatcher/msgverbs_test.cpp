// The MSG verbs: key texts become the key events of the key-name table and
// of a US layout's typed characters, malformed names stop their own text,
// and the verbs answer their errors.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "gui/toolkit/eventloop.h"
#include "gui/dispatcher/msgverbs.h"
#include "include/zvdll.h"

// Last: the X headers' macros reach no other header.
#include <gdk/gdkx.h>

namespace {

std::string events;

void recordEvent(int virtualKey, int flags)
{
    events += (flags & 2 ? "-" : "+") + std::to_string(virtualKey) + (flags & 1 ? "e" : "") + " ";
}

struct WxMsgVerbs : ::testing::Test {
    int32_t savedSleep = keySleepTime;
    void SetUp() override
    {
        events.clear();
        keyEventSink = recordEvent;
        keySleepTime = 0;
    }
    void TearDown() override
    {
        keyEventSink = nullptr;
        keySleepTime = savedSleep;
    }
};

TEST_F(WxMsgVerbs, KeyTextsBecomeKeyEvents)
{
    struct {
        const char* text;
        int result;
        const char* events;
    } cases[] = {
        {"ab|RET|", 0, "+65 -65 +66 -66 +13 -13 "},
        {"A!", 0, "+16 +65 -65 -16 +16 +49 -49 -16 "},
        {"|SHIFT+|x|SHIFT-|", 0, "+16 +88 -88 -16 "},
        {"|f1||ALTR+||altr-|", 0, "+112 -112 +18e -18e "},
        {"a;\t", 0, "+65 -65 +186 -186 +9 -9 "},
        {"x|RET", ERR_MSG_KEY_NAME_OPEN, "+88 -88 "},
        {"|ABCDEFGHIJKLMNOPQR|y", -1, ""},
        {"|ABCDEFGHIJKLMNOP|", -1, ""},   // 18 characters from bar to bar
        {"|ABCDEFGHIJKLMNO|", 0, ""},    // 17: a name no key has
        {"ab|||cd", 0, "+65 -65 +66 -66 "},
    };
    for (auto& c : cases) {
        events.clear();
        EXPECT_EQ(sendKeyText(c.text), c.result) << c.text;
        // A name that is not a key is typed as it stands.
        if (strcmp(c.text, "|ABCDEFGHIJKLMNO|") == 0)
            EXPECT_EQ(events.rfind("+16 +220 -220 -16 +16 +65 -65 -16 +16 +66 ", 0), 0u) << events;
        else
            EXPECT_EQ(events, c.events) << c.text;
    }
    int key = 0, flags = 0;
    ASSERT_TRUE(findKeyName("|num/|", &key, &flags));
    EXPECT_EQ(key, 111);
    ASSERT_TRUE(findKeyName("|CTRLR-|", &key, &flags));
    EXPECT_EQ(flags, 3);
    EXPECT_FALSE(findKeyName("|F13|", &key, &flags));
}

// A string argument as a record: its elements of room characters each.
struct StringArgument {
    std::vector<uint8_t> bytes;
    ZvDllArg record{};
    StringArgument(const std::vector<std::string>& values, int room, int literal = 1)
    {
        int size = room + 2;
        bytes.assign(static_cast<size_t>(size) * values.size(), ' ');
        for (size_t i = 0; i < values.size(); i++) {
            int16_t length = static_cast<int16_t>(values[i].size());
            memcpy(&bytes[i * size], &length, 2);
            memcpy(&bytes[i * size + 2], values[i].data(), values[i].size());
        }
        record = {ZVDLL_STRING, size, static_cast<int32_t>(values.size()), literal, bytes.data()};
    }
    std::string element(int i) const
    {
        int16_t length;
        memcpy(&length, &bytes[i * record.elementSize], 2);
        return std::string(reinterpret_cast<const char*>(&bytes[i * record.elementSize + 2]), length);
    }
};

TEST_F(WxMsgVerbs, VerbsAndTheirErrors)
{
    double number = 50;
    ZvDllArg numeric{ZVDLL_NUMERIC, 8, 1, 1, &number};
    StringArgument sleep({"SleepTime"}, 9), kb({"KB"}, 2), loop({"loop"}, 4), other({"other"}, 5);
    int32_t error = -1;

    ZvDllArg sleepTime[] = {sleep.record, numeric};
    EXPECT_EQ(msgFunction(2, sleepTime, &error), 0);
    EXPECT_EQ(keySleepTime, 50000);
    EXPECT_EQ(error, 0);
    ZvDllArg sleepText[] = {sleep.record, kb.record};
    EXPECT_EQ(msgFunction(2, sleepText, &error), ERR_MSG_ARGUMENT_KIND);
    EXPECT_EQ(error, ERR_MSG_ARGUMENT_KIND);
    EXPECT_EQ(msgFunction(1, sleepTime, &error), ERR_MSG_ARGUMENT_COUNT);
    keySleepTime = 0;

    ZvDllArg unknown[] = {other.record};
    EXPECT_EQ(msgFunction(1, unknown, &error), ERR_MSG_UNKNOWN_VERB);
    ZvDllArg byNumber[] = {numeric};
    EXPECT_EQ(msgFunction(1, byNumber, &error), ERR_MSG_UNKNOWN_VERB);
    ZvDllArg kbAlone[] = {kb.record};
    EXPECT_EQ(msgFunction(1, kbAlone, &error), ERR_MSG_ARGUMENT_COUNT);

    // Another window has the keyboard: nothing is typed.
    wxFrame* front = new wxFrame(nullptr, wxID_ANY, "Another Application");
    front->Show();
    front->SetFocus();
    processEventsUntilIdle();
    StringArgument keys({"abc"}, 3);
    ZvDllArg typing[] = {kb.record, keys.record};
    EXPECT_EQ(msgFunction(2, typing, &error), ERR_MSG_NOT_IN_FRONT);
    EXPECT_EQ(events, "");
    front->Destroy();
    processEventsUntilIdle();

    // The X server gives the keyboard to no window of the runtime while the
    // toolkit still holds its focus where it was: nothing is typed, and
    // the program learns it (keys sent then would never reach the queue).
    wxFrame* runtime = new wxFrame(nullptr, wxID_ANY, "Terminal Window");
    runtime->Show();
    runtime->SetFocus();
    processEventsUntilIdle();
    KeyEventSink sink = keyEventSink;
    keyEventSink = nullptr;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    EXPECT_EQ(msgFunction(2, typing, &error), ERR_MSG_NOT_IN_FRONT);
    keyEventSink = sink;
    EXPECT_EQ(events, "");
    runtime->Destroy();
    processEventsUntilIdle();

    // "loop" copies element by element until one does not fit.
    StringArgument from({"ab", "cdef", "g"}, 4), roomy({"", "", ""}, 4, 0), tight({"", "", ""}, 3, 0);
    ZvDllArg copy[] = {loop.record, from.record, roomy.record};
    EXPECT_EQ(msgFunction(3, copy, &error), 0);
    EXPECT_EQ(roomy.element(0) + roomy.element(1) + roomy.element(2), "abcdefg");
    ZvDllArg cut[] = {loop.record, from.record, tight.record};
    EXPECT_EQ(msgFunction(3, cut, &error), 1);
    EXPECT_EQ(tight.element(0), "ab");
    EXPECT_EQ(tight.element(1), "");
    EXPECT_EQ(msgFunction(2, copy, &error), ERR_MSG_ARGUMENT_COUNT);
}

}  // namespace
