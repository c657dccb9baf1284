// keyedtrialfolder.h - the fixture of the keyed crash trials run by
// GoogleTest: each test runs in a folder of its own (the trials name their
// files without a folder), over the kinds of key file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/config.h"
#include "support/keyedcrash.h"
#include "support/testsupport.h"

struct KeyedTrialFolder : ::testing::TestWithParam<keyedcrash::Kind> {
    TempDir dir;
    std::string savedDir;
    void SetUp() override
    {
        char cwd[4096];
        savedDir = getcwd(cwd, sizeof cwd);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override
    {
        defaultBtreeVersion = 1;
        EXPECT_EQ(chdir(savedDir.c_str()), 0);
    }
};

// A test's name for the kind it runs on.
inline std::string keyKindTestName(const ::testing::TestParamInfo<keyedcrash::Kind>& info)
{
    return info.param == keyedcrash::V1 ? "BtreeVersion1" : info.param == keyedcrash::V2 ? "BtreeVersion2" : "Isam";
}

#define ZV_KEY_KINDS ::testing::Values(keyedcrash::V1, keyedcrash::V2, keyedcrash::ISAM), keyKindTestName
