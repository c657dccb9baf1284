// testmain.cpp - main of every test binary.
//
// A test binary can itself be started as the crash uploader: the crash path
// starts the running executable again, and in a test that is this binary.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/entry.h"
#include "core/platform/platform.h"
#include "core/process.h"

// Every test process has a home folder of its own, so that the per-user
// stores the runtime keeps there (its settings, the session table) are never
// the user's own nor another test's; a test that needs a particular home sets
// HOME itself. The folder goes when the process that made it ends.
static std::string ownHome;
static pid_t ownHomeMaker = 0;

static void removeOwnHome()
{
    if (getpid() != ownHomeMaker)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(ownHome, ignored);
}

static void useHomeOfOwn()
{
    // A test program that a test started itself keeps the home that test
    // gave it.
    if (getenv("ZV_TEST_OWN_HOME"))
        return;
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvhome.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        perror("a home folder for the test");
        std::exit(2);
    }
    ownHome = pattern;
    ownHomeMaker = getpid();
    setenv("HOME", ownHome.c_str(), 1);
    setenv("ZV_TEST_OWN_HOME", "1", 1);
    unsetenv("XDG_CONFIG_HOME");
    atexit(removeOwnHome);
}

int main(int argc, char** argv)
{
    if (argc == 7 && strcasecmp(argv[1], "CRASH_DUMP_UPLOADER") == 0) {
        processArgc = argc;
        processArgv = argv;
        // The uploader's part that the crash path relies on: the crashed
        // process ends with 99.
        fprintf(stderr, "%s\n", argv[2]);
        return osTerminateProcess(static_cast<int>(strtoul(argv[3], nullptr, 16)), 99) == 0 ? 0 : 1;
    }
    // "--window-manager": the window tests run under a window manager.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--window-manager") == 0) {
            setenv("ZV_WINDOW_MANAGER", "1", 1);
            for (int j = i; j < argc; j++)
                argv[j] = argv[j + 1];
            argc--;
            break;
        }
    }
    processArgc = argc;
    processArgv = argv;
    useHomeOfOwn();
    installRuntimeHooks();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
