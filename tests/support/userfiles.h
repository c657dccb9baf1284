// userfiles.h - tests that open file numbers through OPEN's own routine: a
// temporary folder as the current folder, the default drive mapped to it,
// and a console unit at the head of the unit list. Everything opened is
// closed again at the end.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "support/userunits.h"

struct UserFileTest : ::testing::Test {
    TempDir dir;
    std::string savedDir;
    std::unique_ptr<UserUnits> userUnits;

    void SetUp() override
    {
        char cwd[4096];
        savedDir = getcwd(cwd, sizeof cwd);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        userUnits = std::make_unique<UserUnits>();
        ASSERT_EQ(userUnits->driveError, 0);
    }
    void TearDown() override
    {
        userUnits.reset();
        defaultBtreeVersion = 1;
        EXPECT_EQ(chdir(savedDir.c_str()), 0);
    }

    static int open(int n, const std::string& text, std::vector<uint8_t> units)
    {
        return openNumber(n, text, std::move(units));
    }
};
