// testmain.cpp - main of every test binary.
//
// A test binary can itself be started as the crash uploader: the crash path
// starts the running executable again, and in a test that is this binary.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <gtest/gtest.h>

#include "app/entry.h"
#include "core/process.h"

int main(int argc, char** argv)
{
    if (argc == 7 && strcasecmp(argv[1], "CRASH_DUMP_UPLOADER") == 0) {
        processArgc = argc;
        processArgv = argv;
        return runCrashDumpUploader(argv[2], static_cast<uint32_t>(strtoul(argv[3], nullptr, 16)),
                                    static_cast<uint32_t>(strtoul(argv[4], nullptr, 16)),
                                    static_cast<uintptr_t>(strtoull(argv[5], nullptr, 16)));
    }
    processArgc = argc;
    processArgv = argv;
    installRuntimeHooks();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
