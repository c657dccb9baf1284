// testmain.cpp - main of every test binary.
//
// A test binary can itself be started as the crash uploader: the crash path
// starts the running executable again, and in a test that is this binary.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <gtest/gtest.h>

#include "app/entry.h"
#include "core/platform/platform.h"
#include "core/process.h"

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
    processArgc = argc;
    processArgv = argv;
    installRuntimeHooks();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
