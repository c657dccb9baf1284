// The DLL screen bridge against a recording screen manager: the commands of
// a window's open and close and of FIELDS, in order and with their values,
// the manager's set-up once, and what is refused before the manager hears
// anything.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors.h"
#include "files/ufcb.h"
#include "link/dllcalls.h"
#include "link/dllscreen.h"
#include "link/fieldsconfig.h"
#include "support/programvalues.h"
#include "support/testsupport.h"

namespace {

int opened = 0, closed = 0;

struct DllScreen : ::testing::Test {
    TempDir dir;
    std::string log = dir.file("manager.log");
    ProgramValues values;
    void* manager = nullptr;
    void SetUp() override
    {
        setenv("FAKEVAVA_LOG", log.c_str(), 1);
        // Loaded by its path, the manager is then found by its name.
        manager = dlopen(ZV_FAKE_SCREEN_MANAGER, RTLD_NOW);
        ASSERT_NE(manager, nullptr);
        opened = closed = 0;
        installDllWindowNotices([] { opened++; }, [] { closed++; });
        Clientinputstate = inputstate();
    }
    void TearDown() override
    {
        installDllWindowNotices(nullptr, nullptr);
        resetDllScreen();
        remoteUnloadAllDlls();
        dlclose(manager);
        unsetenv("FAKEVAVA_LOG");
    }
    // The commands received since the last call.
    std::vector<std::string> received()
    {
        std::vector<std::string> lines = splitLines(readFile(log));
        writeFile(log, "");
        return lines;
    }
    static std::string counted(const std::string& text)
    {
        std::string c(2, '\0');
        int16_t n = static_cast<int16_t>(text.size());
        memcpy(&c[0], &n, 2);
        return c + text;
    }
};

TEST_F(DllScreen, WindowsOpenOnceSetUpAndTellTheMainFrameOfTheFirstAndLast)
{
    EXPECT_EQ(dllOpenWindow(5, counted("SROW=1,FORM=a").data()), 0);
    std::vector<std::string> first = received();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], "5 OPEN-WINDOW 'SROW=1,FORM=a'");
    EXPECT_EQ(first[1].rfind("0 CUR-DIR '", 0), 0u) << first[1];
    EXPECT_EQ(first[2], "idle 0 routine");
    EXPECT_EQ(dllOpenWindow(6, counted("FORM=b").data()), 0);
    EXPECT_EQ(received(), std::vector<std::string>{"6 OPEN-WINDOW 'FORM=b'"});
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(anyDllWindowOpen());

    dllNewPage(6);
    dllCloseWindow(5);
    EXPECT_EQ(closed, 0);
    dllCloseWindow(6);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(anyDllWindowOpen());
    EXPECT_EQ(received(), (std::vector<std::string>{"6 NEWPAGE ''", "5 CLOSE-WINDOW ''", "6 CLOSE-WINDOW ''"}));

    // Numbers the window table does not hold reach nothing.
    EXPECT_EQ(dllOpenWindow(1000, counted("x").data()), ERR_DLL_REFUSED);
    EXPECT_EQ(dllOpenWindow(-1, counted("x").data()), ERR_DLL_REFUSED);
    dllCloseWindow(1000);
    EXPECT_TRUE(received().empty());
}

TEST_F(DllScreen, FieldsBecomeTheirCommandsInOrder)
{
    ufcb unit;
    unit.ufnbr = 7;
    Operand spec = values.string(20, "1,1,C 10");
    Operand attributes = values.string(20, "[X]");
    Operand arguments[] = {values.string(10, "abc"), values.number(3)};

    // A PRINT sends one command and never waits.
    EXPECT_EQ(dllFields(&unit, 1, {ProgramValues::entry(spec)}, 0, arguments, arguments + 2), 0);
    EXPECT_EQ(received(), std::vector<std::string>{"7 LABEL-SPEC '1,1,C 10'* 'LABEL' 'abc'* 3*"});

    // An input: the current field, the specifications with the attributes,
    // INPUT, WAIT and READ, whose values come back in place.
    Clientinputstate.curfldRequest = CURFLD_FIELD;
    Clientinputstate.curfldIndex = 2;
    EXPECT_EQ(dllFields(&unit, 2, {ProgramValues::entry(spec), ProgramValues::entry(attributes)}, 0, arguments,
                        arguments + 2),
              0);
    EXPECT_EQ(received(), (std::vector<std::string>{"7 CURFLD 3", "7 TEXT-SPEC '1,1,C 10'* 'ATTR' '[X]'* 'TEXT'",
                                                    "7 INPUT '1,1,C 10'*", "7 WAIT 99000",
                                                    "7 READ 'abc'* 3*"}));
    EXPECT_EQ(ProgramValues::text(arguments[0]), "typed");
    EXPECT_EQ(ProgramValues::entry(arguments[1])->value, 42);
    EXPECT_EQ(Clientinputstate.cnt, 2);
    EXPECT_EQ(Clientinputstate.curfld, 2);
    EXPECT_EQ(Clientinputstate.fkey, 0);

    // The manager's error on INPUT stops the request before WAIT.
    unit.ufnbr = 13;
    EXPECT_EQ(dllFields(&unit, 2, {ProgramValues::entry(spec)}, 0, arguments, arguments + 2), 901);
    std::vector<std::string> stopped = received();
    ASSERT_EQ(stopped.size(), 3u);
    EXPECT_EQ(stopped[2], "13 INPUT '1,1,C 10'*");

    // More records than a command holds, or a window the table does not
    // hold: refused before the manager hears anything.
    std::vector<Operand> many(1000, values.number(1));
    unit.ufnbr = 7;
    EXPECT_EQ(dllFields(&unit, 1, {ProgramValues::entry(spec)}, 0, many.data(), many.data() + many.size()),
              ERR_DLL_REFUSED);
    unit.ufnbr = 1000;
    EXPECT_EQ(dllFields(&unit, 1, {ProgramValues::entry(spec)}, 0, arguments, arguments + 2),
              ERR_DLL_REFUSED);
    EXPECT_TRUE(received().empty());
}

// Without a manager a window cannot open and FIELDS fails instead of
// pretending it showed anything.
TEST(DllScreenWithoutManager, OpenAndFieldsFailWith331)
{
    ProgramValues values;
    std::string spec(2, '\0');
    EXPECT_EQ(dllOpenWindow(3, spec.data()), ERR_DLL_NOT_LOADED);
    EXPECT_FALSE(anyDllWindowOpen());
    ufcb unit;
    unit.ufnbr = 3;
    Operand fields = values.string(10, "1,1,C 5");
    EXPECT_EQ(dllFields(&unit, 1, {ProgramValues::entry(fields)}, 0, nullptr, nullptr),
              ERR_DLL_NOT_LOADED);
}

}  // namespace
