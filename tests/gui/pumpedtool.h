// pumpedtool.h - for tests that drive a real display: a tool (xdotool,
// import) run while the toolkit's events go on being handled, so that what
// it does reaches the test's windows; a screenshot kept; the focus taken.
#pragma once

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/window.h>

#include "gui/toolkit/eventloop.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/windowfocus.h"
#include "support/privatedisplay.h"
#include "support/testsupport.h"

extern char** environ;

// Runs the tool while the toolkit's events go on being handled (a key
// remapped for one press must be read while the mapping holds), then
// handles what is left. False when it failed.
inline bool runPumping(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        processEventsUntilIdle();
        usleep(2000);
    }
    for (int i = 0; i < 20; i++) {
        processEventsUntilIdle();
        usleep(5000);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Keeps a picture of the whole screen under the test's name.
inline void keepScreenshot(const std::string& name)
{
    mkdir("screenshots", 0755);
    runPumping({"/usr/bin/import", "-window", "root", "screenshots/" + name + ".png"});
}

// Gives the window the focus and waits until the server agrees.
inline bool takeFocus(wxWindow* window)
{
    for (int i = 0; i < 100; i++) {
        setFocusTarget(window);
        processEventsUntilIdle();
        if (wxWindow::FindFocus() == window)
            return true;
        usleep(20000);
    }
    return false;
}

// Runs the suites the filter names in a process of this test binary on the
// display, with the variable that lets them run set, in the test's folder
// (so that screenshots of failures stay): all of the count pass, none is
// skipped.
inline void runSuitesOn(const PrivateDisplay& display, const std::string& filter, const std::string& variable,
                        int count)
{
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    // The suites run in this test's folder, with this test's own home.
    const char* home = getenv("HOME");
    ProcessResult run = runProcess({"/proc/self/exe", "--gtest_filter=" + filter}, folder, "", 300,
                                   {"DISPLAY=" + display.name, variable + "=1", std::string("HOME=") + (home ? home : folder)});
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
    const std::string passed = "[  PASSED  ] " + std::to_string(count) + (count == 1 ? " test." : " tests.");
    EXPECT_NE(run.standardOutput.find(passed), std::string::npos) << run.standardOutput;
    EXPECT_EQ(run.standardOutput.find("SKIPPED"), std::string::npos) << run.standardOutput;
}
