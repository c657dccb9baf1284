// The Linux stand-ins for the Windows [Intl] profile values, the ANSI code
// page, the locale information and code page tables.
#include <string>

#include "regcleantest.h"
#include "regclean/platform/platform.h"

namespace {

using Platform = FrameworkTest;

// Makes a zero result from localeInfo visible as "(none)", so a locale that has no value for a
// kind can stand in the same string comparisons as the others.
std::string info(LocaleInfoKind kind)
{
    char buffer[64];
    return localeInfo(kind, buffer, sizeof buffer) ? buffer : "(none)";
}

TEST_F(Platform, LocaleInformationOfAGermanLocale)
{
    useTestLocale("de_DE.IBM850");
    EXPECT_EQ(ansiCodePage(), 850u);
    // The result of 3 counts the letters of "DEU" without the terminating NUL; localeInfo's result
    // counts it.
    char language[21];
    EXPECT_EQ(profileString("Intl", "sLanguage", "", language, sizeof language), 3);
    EXPECT_STREQ(language, "DEU");
    EXPECT_EQ(profileInt("Intl", "iCountry", 0), 49);
    // A key with no value gives back the caller's default, here 7.
    EXPECT_EQ(profileInt("Intl", "iOther", 7), 7);
    struct Case { LocaleInfoKind kind; const char* value; };
    const Case cases[] = {
        {LOCALE_SDECIMAL, ","}, {LOCALE_STHOUSAND, "."}, {LOCALE_SGROUPING, "3;3;0"},
        {LOCALE_SMONGROUPING, "3;3;0"}, {LOCALE_SCURRENCY, "EUR"}, {LOCALE_IPOSSYMPRECEDES, "0"},
        {LOCALE_IPOSSEPBYSPACE, "1"}, {LOCALE_INEGSIGNPOSN, "1"}, {LOCALE_SNEGATIVESIGN, "-"},
        {LOCALE_SPOSITIVESIGN, "(none)"}, {LOCALE_ICURRDIGITS, "2"}, {LOCALE_SDATE, "."},
        {LOCALE_SSHORTDATE, "dd.MM.yyyy"}, {LOCALE_STIME, ":"}, {LOCALE_ITIME, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(info(c.kind), c.value) << c.kind;
}

TEST_F(Platform, LocaleInformationOfTheCLocale)
{
    // No locale is chosen here: the fixture's SetUp has already set "C".
    EXPECT_EQ(ansiCodePage(), 20127u);
    char language[21];
    profileString("Intl", "sLanguage", "", language, sizeof language);
    EXPECT_STREQ(language, "ENU");
    EXPECT_EQ(profileInt("Intl", "iCountry", 0), 1);
    EXPECT_EQ(info(LOCALE_SDECIMAL), ".");
    EXPECT_EQ(info(LOCALE_SGROUPING), "0");
    // In the C locale the standard leaves the currency symbol empty and the fraction digits
    // unspecified (CHAR_MAX), so both are expected to be missing.
    EXPECT_EQ(info(LOCALE_SCURRENCY), "(none)");
    EXPECT_EQ(info(LOCALE_ICURRDIGITS), "(none)");
    EXPECT_EQ(info(LOCALE_SSHORTDATE), "MM/dd/yy");
    EXPECT_EQ(info(LOCALE_STIME), ":");
    // Two bytes hold one character and the NUL: "MM/dd/yy" is cut to "M" and the result is 2.
    char small[2];
    EXPECT_EQ(localeInfo(LOCALE_SSHORTDATE, small, sizeof small), 2);
    EXPECT_STREQ(small, "M");
}

TEST_F(Platform, CodePageTables)
{
    uint8_t toLocal[256], toIso[256];
    ASSERT_TRUE(codePageTables("850", toLocal, toIso));
    // The tables are each other's inverse: e acute is 0xE9 in ISO 8859-1 and 0x82 in code page
    // 850.
    EXPECT_EQ(toLocal[0xE9], 0x82);
    EXPECT_EQ(toIso[0x82], 0xE9);
    EXPECT_EQ(toLocal['A'], 0);   // the same character: unchanged
    // Code page 28591 is ISO 8859-1 itself, so no byte changes. The arrays still hold the 850
    // tables, so the call must also clear old entries such as 0x82 at 0xE9.
    ASSERT_TRUE(codePageTables("28591", toLocal, toIso));
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(toLocal[b], 0) << b;
    EXPECT_FALSE(codePageTables("65001", toLocal, toIso));   // not one byte per character
    EXPECT_FALSE(codePageTables("12345", toLocal, toIso));
    // Digits followed by a letter are refused whole, not read as 85.
    EXPECT_FALSE(codePageTables("85x", toLocal, toIso));
    EXPECT_FALSE(codePageTables(nullptr, toLocal, toIso));
}

}   // namespace
