// regcleantest.h - a fixture that gives every test the framework's process
// state fresh: no code set, language manager, locale or data manager, the C
// locale, and no ZAF_LANG or ZAF_PATH.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "regclean/framework/codeset.h"
#include "regclean/framework/data.h"
#include "regclean/framework/files.h"
#include "regclean/framework/language.h"
#include "regclean/framework/locale.h"

inline void shutDownFramework()
{
    NotifyI18n(true);
    delete zafDataManager;
    zafDataManager = nullptr;
    delete zafSearchPath;
    zafSearchPath = nullptr;
}

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shutDownFramework();
        unsetenv("ZAF_LANG");
        unsetenv("ZAF_PATH");
        setlocale(LC_ALL, "C");
    }
    void TearDown() override
    {
        shutDownFramework();
        unsetenv("ZAF_LANG");
        unsetenv("ZAF_PATH");
        setlocale(LC_ALL, "C");
    }
    // A locale made for the tests in the build folder (see tests/CMakeLists.txt).
    static void useTestLocale(const char* name)
    {
        setenv("LOCPATH", ZV_TEST_LOCALES, 1);
        ASSERT_NE(setlocale(LC_ALL, name), nullptr) << name << " under " << ZV_TEST_LOCALES;
    }
    // The built-in United States conventions as the current locale.
    static void useUSLocale()
    {
        InitLocale(nullptr);
    }
};
