// wxenvironment.cpp - starts the toolkit for the tests that need a display.
//
// Only suites named "Wx..." use the toolkit; when none of them is selected
// the binary runs without a display. The toolkit tests run on an X server of
// their own: on the display the whole run shares, another test's window can
// lie over the one a test grabs, and the grab then holds the other's pixels.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "gui/toolkit/eventloop.h"
#include "screen/fonts.h"
#include "support/privatedisplay.h"

namespace {
// Whether a selected suite uses the toolkit; freshProcessOnly tells whether
// all of them are "...FreshProcess" suites, which another test starts on the
// display it chose for them.
bool anyToolkitTestSelected(bool& freshProcessOnly)
{
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    bool any = false;
    freshProcessOnly = true;
    for (int k = 0; k < all.total_test_suite_count(); k++) {
        const ::testing::TestSuite* suite = all.GetTestSuite(k);
        if (strncmp(suite->name(), "Wx", 2) == 0 && suite->test_to_run_count() > 0) {
            any = true;
            freshProcessOnly = freshProcessOnly && strstr(suite->name(), "FreshProcess") != nullptr;
        }
    }
    return any;
}

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        bool freshProcessOnly = false;
        if (!anyToolkitTestSelected(freshProcessOnly))
            return;
        if (!freshProcessOnly) {
            // Ended as the process ends, after the toolkit's last use of it.
            static std::unique_ptr<PrivateDisplay> display = std::make_unique<PrivateDisplay>();
            if (display->name.empty()) {
                fprintf(stderr, "No X server could be started for the toolkit tests\n");
                std::exit(2);
            }
            setenv("DISPLAY", display->name.c_str(), 1);
        }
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
