// wxenvironment.cpp - starts the toolkit for the tests that need a display.
//
// Only suites named "Wx..." use the toolkit; when none of them is selected
// the binary runs without a display.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "gui/eventloop.h"
#include "screen/fonts.h"

namespace {
bool anyToolkitTestSelected()
{
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    for (int k = 0; k < all.total_test_suite_count(); k++) {
        const ::testing::TestSuite* suite = all.GetTestSuite(k);
        if (strncmp(suite->name(), "Wx", 2) == 0 && suite->test_to_run_count() > 0)
            return true;
    }
    return false;
}

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!anyToolkitTestSelected())
            return;
        int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        // The fonts zvcombined ships beside itself.
        if (registerTerminalFonts(ZV_FONT_DIR "/") != 2)
            std::exit(2);
        if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit())
            std::exit(2);
        activateEventLoop();
        started = true;
    }
    void TearDown() override
    {
        if (started)
            processEventsUntilIdle();
    }

private:
    bool started = false;
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);
}
