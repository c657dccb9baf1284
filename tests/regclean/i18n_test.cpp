// Code sets, the internationalisation set-up from ZAF_LANG and from the
// locale, language data and the language manager, locale data.
#include <cstdint>
#include <cstring>
#include <string>

#include "regcleantest.h"
#include "regclean/framework/stringdata.h"
#include "regclean/framework/zafstring.h"

namespace {

using CodeSet = FrameworkTest;

TEST_F(CodeSet, IdentityCodeSetCopiesAndBoundsItsTargets)
{
    // The name is matched without regard to case; the code set reports it in capitals.
    InitCodeSet("iso8859-1");
    ASSERT_NE(zafCodeSet, nullptr);
    EXPECT_STREQ(zafCodeSet->StringID(), "ISO8859-1");
    // Without a target the result stands in a static buffer, so it has to be used before the next
    // such call.
    EXPECT_STREQ(IsoToLocal("caf\xE9", nullptr, 0), "caf\xE9");
    EXPECT_EQ(IsoToLocal(nullptr, nullptr, 0), nullptr);
    // The last argument asks for a block of its own, which belongs to the caller and is given back
    // with free.
    char* allocated = LocalToIso("abc", nullptr, 0, true);
    EXPECT_STREQ(allocated, "abc");
    free(allocated);
    char small[4];
    // A target of 4 bytes takes three letters and the terminator.
    EXPECT_STREQ(IsoToLocal("abcdefgh", small, sizeof small), "abc");
    std::string longText(1000, 'z');
    EXPECT_EQ(strlen(LocalToIso(longText.c_str(), nullptr, 0)), 255u);   // the static buffer
    EXPECT_STREQ(DirectorySeparator(), "/");
}

TEST_F(CodeSet, AnUnknownNameKeepsTheCurrentCodeSetWithError1)
{
    zafDataManager = new ZafDataManager;
    InitCodeSet("iso8859-1");
    // The failure shows twice, in the return value and later in the Error of the code set that
    // stayed in use.
    EXPECT_EQ(SetCodeSet("no such code set"), 1);
    EXPECT_STREQ(zafCodeSet->StringID(), "ISO8859-1");
    EXPECT_EQ(zafCodeSet->Error(), 1);
    EXPECT_EQ(SetCodeSet(""), 1);
}

TEST_F(CodeSet, TheDataManagersCodeSetIsTakenByName)
{
    zafDataManager = new ZafDataManager;
    // The two tables are indexed by the byte to convert, one for each direction, and all but one
    // entry in each are zero. A zero entry leaves the byte as it is, which is why the t passes
    // through both conversions below.
    uint8_t toLocal[256] = {}, toIso[256] = {};
    toLocal[0xE9] = 'e';
    toIso['e'] = 0xE9;
    auto* custom = new ZafCodeSetData(toLocal, toIso);
    // The object needs its name before it can be found, as the data manager is searched by string
    // ID.
    custom->SetStringID("custom");
    zafDataManager->Add(custom);
    InitCodeSet("iso8859-1");
    EXPECT_EQ(SetCodeSet("custom"), 0);
    // The data manager's own object comes into use, not a copy of it.
    EXPECT_EQ(zafCodeSet, custom);
    EXPECT_STREQ(IsoToLocal("\xE9t\xE9", nullptr, 0), "ete");
    EXPECT_STREQ(LocalToIso("ete", nullptr, 0), "\xE9t\xE9");
    char out[4];
    // The result is the number of bytes written, and the text in out is terminated as well.
    EXPECT_EQ(custom->IsoToLocalChar('\xE9', out), 1);
    EXPECT_STREQ(out, "e");
}

TEST_F(CodeSet, TheLocalesCodeSetConverts)
{
    // Code page 850 holds the Latin-1 letters elsewhere: e-acute is 0x82 there.
    useTestLocale("de_DE.IBM850");
    zafDataManager = new ZafDataManager;
    I18nInitialize(nullptr);
    ASSERT_NE(zafCodeSet, nullptr);
    EXPECT_STREQ(zafCodeSet->StringID(), "850");
    EXPECT_EQ(zafCodeSet->Error(), 0);
    // Each letter stays one byte but changes its value, and the plain ASCII letters stay as they
    // are.
    EXPECT_STREQ(IsoToLocal("caf\xE9 \xC4\xD6\xDC\xDF", nullptr, 0), "caf\x82 \x8E\x99\x9A\xE1");
    EXPECT_STREQ(LocalToIso("caf\x82 \x8E\x99\x9A\xE1", nullptr, 0), "caf\xE9 \xC4\xD6\xDC\xDF");
    ZafStringData text;
    // The system's text is converted on the way in, so the object holds Latin-1 whatever the
    // locale. OSText converts back into a new block that the caller frees.
    text.SetOSText("\x82t\x82");
    EXPECT_STREQ(text.Text(), "\xE9t\xE9");
    char* local = text.OSText();
    EXPECT_STREQ(local, "\x82t\x82");
    free(local);
}

TEST_F(CodeSet, TheUtf8CodeSetConvertsEachWay)
{
    // A UTF-8 locale's code page: each Latin-1 letter is two bytes there.
    InitCodeSet("65001");
    ASSERT_NE(zafCodeSet, nullptr);
    EXPECT_STREQ(zafCodeSet->StringID(), "65001");
    EXPECT_STREQ(IsoToLocal("caf\xE9 \xC4", nullptr, 0), "caf\xC3\xA9 \xC3\x84");
    // Beyond Latin-1 is '?'; a byte that starts no sequence is its Latin-1 letter.
    EXPECT_STREQ(LocalToIso("caf\xC3\xA9 \xE2\x82\xAC \xFF \xC3", nullptr, 0), "caf\xE9 ? \xFF \xC3");
    // Three letters become six bytes, so a block sized by the source's length would be too short.
    char* allocated = IsoToLocal("\xE9\xE9\xE9", nullptr, 0, true);
    EXPECT_STREQ(allocated, "\xC3\xA9\xC3\xA9\xC3\xA9");
    free(allocated);
    // A cut target never holds half a letter.
    char small[5];
    // Two letters, one pair of bytes and the terminator fill the 5 bytes exactly; the second pair
    // is left out.
    EXPECT_STREQ(IsoToLocal("ab\xE9\xE9", small, sizeof small), "ab\xC3\xA9");
    // The pair would need 6 bytes with the terminator, so the whole letter is dropped and not just
    // its second byte.
    EXPECT_STREQ(IsoToLocal("abc\xE9", small, sizeof small), "abc");
    // One pair fits behind the a. The second would need 6 bytes in all, so one byte of the target
    // stays unused.
    EXPECT_STREQ(IsoToLocal("a\xE9\xE9", small, sizeof small), "a\xC3\xA9");
    char out[4];
    // One Latin-1 letter gives two bytes here, so a caller must step by the returned count and
    // leave room for the terminator.
    EXPECT_EQ(zafCodeSet->IsoToLocalChar('\xE9', out), 2);
    EXPECT_STREQ(out, "\xC3\xA9");
    EXPECT_EQ(zafCodeSet->LocalToIsoChar("\xC3\xA9", out), 1);
    EXPECT_EQ(out[0], '\xE9');
    // A string's system text is its UTF-8, however long.
    ZafStringData text;
    text.SetOSText("\xC3\xA9t\xC3\xA9");
    EXPECT_STREQ(text.Text(), "\xE9t\xE9");
    char* local = text.OSText();
    EXPECT_STREQ(local, "\xC3\xA9t\xC3\xA9");
    free(local);
}

TEST_F(CodeSet, Latin1LocaleGivesTheIdentity)
{
    useTestLocale("en_US.ISO-8859-1");
    I18nInitialize(nullptr);
    // 28591 is the code page number of ISO 8859-1, so the conversion in the next check changes
    // nothing.
    EXPECT_STREQ(CurrentI18nName(), "en_US.28591");
    EXPECT_STREQ(IsoToLocal("caf\xE9", nullptr, 0), "caf\xE9");
}

using I18nSetUp = FrameworkTest;

TEST_F(I18nSetUp, WindowsDefaultNameFromZafLang)
{
    setenv("ZAF_LANG", "de_DE.1252", 1);
    EXPECT_STREQ(WindowsDefaultName(), "de_DE.1252");
    // The name is cut to 15 characters, here the letters up to o.
    setenv("ZAF_LANG", "abcdefghijklmnopqrst", 1);
    EXPECT_STREQ(WindowsDefaultName(), "abcdefghijklmno");
}

TEST_F(I18nSetUp, WindowsDefaultNameFromTheLocale)
{
    struct Case { const char* locale; const char* name; };
    // The name is composed as language, underscore, country, dot and code page number. The C
    // locale names no language or country and gives en_US with 20127, the number for US-ASCII.
    const Case cases[] = {
        {"C", "en_US.20127"},
        {"en_US.ISO-8859-1", "en_US.28591"},
        {"de_DE.IBM850", "de_DE.850"},
    };
    for (const Case& c : cases) {
        useTestLocale(c.locale);
        EXPECT_STREQ(WindowsDefaultName(), c.name) << c.locale;
    }
}

TEST_F(I18nSetUp, LanguageAndCountryTables)
{
    EXPECT_STREQ(LanguageAbbreviation("enu"), "en");
    EXPECT_STREQ(LanguageAbbreviation("dan"), "da");
    // A language can also be given by its number in hexadecimal; 0x0d is Hebrew, under its older
    // abbreviation iw.
    EXPECT_STREQ(LanguageAbbreviation("0x0d"), "iw");
    // The search distinguishes case, so the capitals are not found although enu is.
    EXPECT_EQ(LanguageAbbreviation("ENU"), nullptr);
    EXPECT_EQ(LanguageAbbreviation("xyz"), nullptr);
    // Countries are looked up by number, 55 being Brazil's telephone code.
    EXPECT_STREQ(CountryName(55), "BR");
    EXPECT_STREQ(CountryName(0), "");
    EXPECT_EQ(CountryName(999), nullptr);
}

TEST_F(I18nSetUp, ZafLangChoosesLanguageLocaleAndCodeSet)
{
    setenv("ZAF_LANG", "fr_FR.850", 1);
    zafDataManager = new ZafDataManager;
    // The name is split into fr, FR and 850, each part setting one of language, locale and code
    // set. The result is 0 although the locale FR is not found.
    EXPECT_EQ(SetI18nName(WindowsDefaultName()), 0);
    EXPECT_STREQ(CurrentLanguageName(), "fr");
    EXPECT_STREQ(zafCodeSet->StringID(), "850");
    // A locale the data manager does not hold: the one read from the user's settings stays.
    EXPECT_STREQ(CurrentI18nName(), "fr_US.850");
}

TEST_F(I18nSetUp, ANameWithoutLocaleOrCodeSetSetsTheLanguageOnly)
{
    // The missing parts are filled with the built-in ones, US and ISO8859-1, so all three are
    // usable after the call.
    EXPECT_EQ(SetI18nName("en"), 0);
    EXPECT_STREQ(CurrentLanguageName(), "en");
    EXPECT_STREQ(zafCodeSet->StringID(), "ISO8859-1");
    EXPECT_STREQ(zafLocale->StringID(), "US");
    // A name longer than the 64-byte buffer is cut there.
    std::string longName = std::string(100, 'x') + "_YY.28591";
    SetI18nName(longName.c_str());
    // The 100 letters fill the buffer before the underscore is reached, so the locale and the code
    // set are cut off too and the language keeps 63 letters.
    EXPECT_EQ(strlen(CurrentLanguageName()), 63u);
}

TEST_F(I18nSetUp, SetLanguageNullLeavesANamelessLanguage)
{
    SetI18nName("en_US.28591");
    SetLanguage(nullptr);
    EXPECT_EQ(CurrentLanguageName(), nullptr);
    // The joined name simply leaves the language out and begins with the underscore, while locale
    // and code set are untouched.
    EXPECT_STREQ(CurrentI18nName(), "_US.28591");
}

TEST_F(I18nSetUp, ResetChoosesAgainAndKeepsTheDataManagersObjects)
{
    zafDataManager = new ZafDataManager;
    SetI18nName("en_US.28591");
    // The name returned is composed from what is in use afterwards, not from the request: XX is
    // not held, so US stands in its place.
    EXPECT_STREQ(ResetI18n("de_XX.850"), "de_US.850");
    EXPECT_STREQ(zafCodeSet->StringID(), "850");
    EXPECT_STREQ(CurrentLanguageName(), "de");
}

// The callbacks are plain functions and cannot carry a test's state, so they count here; a test
// sets this to zero before it notifies.
int releases = 0;
void countRelease(bool) { releases++; }
void reload() {}

TEST_F(I18nSetUp, CallbackTable)
{
    // Entries left by earlier tests would spoil the counts below, so the table is emptied first.
    NotifyI18n(true);
    EXPECT_FALSE(AddI18nCallback(nullptr, nullptr, 0));
    EXPECT_TRUE(AddI18nCallback(countRelease, nullptr, 0));
    // A pair of release and reload that is already in the table is accepted but not entered again,
    // even with another number; the count stays 1.
    EXPECT_TRUE(AddI18nCallback(countRelease, nullptr, 3107));
    EXPECT_EQ(I18nCallbackCount(), 1);
    // These reload pointers are made from the integers 1 to 12 only to be different from each
    // other. Calling one would crash, so they must all be gone before the notification below.
    for (int i = 0; i < 12; i++)
        AddI18nCallback(countRelease, reinterpret_cast<ZafI18nReload>(static_cast<intptr_t>(i + 1)), 0);
    EXPECT_EQ(I18nCallbackCount(), 13);
    EXPECT_TRUE(RemoveI18nCallback(countRelease, reinterpret_cast<ZafI18nReload>(static_cast<intptr_t>(5))));
    EXPECT_FALSE(RemoveI18nCallback(countRelease, reinterpret_cast<ZafI18nReload>(static_cast<intptr_t>(5))));
    // The fifth is gone already; removing it again only gives false.
    for (int i = 0; i < 12; i++)
        RemoveI18nCallback(countRelease, reinterpret_cast<ZafI18nReload>(static_cast<intptr_t>(i + 1)));
    // The table now holds two entries: the one without a reload and this one.
    AddI18nCallback(countRelease, reload, 3107);
    releases = 0;
    NotifyI18n(false);   // only language classes with a reload
    EXPECT_EQ(releases, 1);
    // A full notification releases both entries, 1 + 2 = 3, and empties the table.
    NotifyI18n(true);
    EXPECT_EQ(releases, 3);
    EXPECT_EQ(I18nCallbackCount(), 0);
    EXPECT_FALSE(RemoveI18nCallback(countRelease, nullptr));
}

using Language = FrameworkTest;

TEST_F(Language, TwoUsersShareOneTableThatGoesWithTheLast)
{
    InitLanguage(nullptr);
    ZafLanguageData* a = GetLanguage("ZafMessageWindow", zafMessageWindowMessages);
    ZafLanguageData* b = GetLanguage("ZafMessageWindow", zafMessageWindowMessages);
    // The second request finds the table by its name and raises the use count instead of making
    // another object, so each GetLanguage needs its own ReleaseLanguage.
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->UseCount(), 2);
    EXPECT_EQ(zafLanguageManager->Count(), 1);
    // True means that the table still has a user. The next call gives false for the last one,
    // after which neither pointer may be used.
    EXPECT_TRUE(ReleaseLanguage(a));
    EXPECT_FALSE(ReleaseLanguage(b));   // deleted: the sanitizer sees a leak otherwise
    EXPECT_EQ(zafLanguageManager->Count(), 0);
    EXPECT_EQ(GetLanguage("ZafNothing", nullptr), nullptr);
}

TEST_F(Language, MessagesByNumberAndDefault)
{
    ZafLanguageData* table = GetLanguage("ZafMessageWindow", zafMessageWindowMessages);
    char hotKey = 0;
    // The start value of -2 differs from what is expected, so the 0 below must have been written
    // by the call.
    int position = -2;
    EXPECT_STREQ(table->GetMessage(ZafNumberID(16), false, &hotKey, &position), "Retry");
    EXPECT_EQ(hotKey, 'R');
    EXPECT_EQ(position, 0);
    // The table has no message 3. Without the default flag that gives null; with it, as in the
    // next check, the default text OK.
    EXPECT_EQ(table->GetMessage(ZafNumberID(3)), nullptr);
    EXPECT_STREQ(table->GetMessage(ZafNumberID(3), true), "OK");
    EXPECT_EQ(table->GetMessage("Retry"), nullptr);   // the built-in tables have no string IDs
    ZafLanguageData* system = GetLanguage("ZafSystemButton", systemButtonTexts);
    EXPECT_STREQ(system->GetMessage(ZafNumberID(4), false, &hotKey, &position), "Minimize");
    // The position is the index of the hot key's letter in the text: the n of Minimize is at 2,
    // counting from 0.
    EXPECT_EQ(position, 2);
    ReleaseLanguage(system);
    ReleaseLanguage(table);
}

TEST_F(Language, AnOwnedCopyTakesChangesAndTheBuiltInTableDoesNot)
{
    ZafLanguageData table(zafErrorSystemMessages, true);
    // While the data is static the object only refers to the built-in table, so a change is
    // refused with 11.
    EXPECT_EQ(table.SetMessage(1, "Okay", 'K', 1), 11);
    // Leaving the static state gives the object a table of its own to change; the value returned
    // is the new state.
    EXPECT_FALSE(table.SetStaticData(false));
    EXPECT_EQ(table.SetMessage(1, "Okay", 'K', 1), 0);
    // A number that is not in the table gives 8; no new message is added.
    EXPECT_EQ(table.SetMessage(99, "x", 0, -1), 8);
    EXPECT_STREQ(table.GetMessage(ZafNumberID(1)), "Okay");
    EXPECT_STREQ(zafErrorSystemMessages[1].text, "OK");
    ZafData* copy = table.Duplicate();
    // Duplicate returns the base type, so the class is checked by its ID before the pointer is
    // used as language data.
    auto* language = static_cast<ZafLanguageData*>(ClassCast(copy, ZafLanguageData::classID));
    ASSERT_NE(language, nullptr);
    EXPECT_STREQ(language->GetMessage(ZafNumberID(1)), "Okay");
    EXPECT_NE(language->Table(), table.Table());
    delete copy;
    ZafLanguageData empty;
    // An object without a table refuses the change with the same 11 as static data.
    EXPECT_EQ(empty.SetMessage(1, "x", 0, -1), 11);
}

TEST_F(Language, DuplicateNeverSharesTheChildChain)
{
    ZafLanguageData table(zafErrorSystemMessages, true);
    auto* child = new ZafStringData("child");
    table.Add(child);
    ZafData* copy = table.Duplicate();
    auto* language = static_cast<ZafLanguageData*>(copy);
    ASSERT_EQ(language->Count(), 1);
    // The copy needs a child of its own: with a shared one, deleting the copy would destroy an
    // object that the first table still holds.
    EXPECT_NE(language->First(), child);
    delete copy;
    EXPECT_EQ(table.First(), child);
}

TEST_F(Language, TheLanguageComesFromTheLocale)
{
    useTestLocale("de_DE.IBM850");
    zafDataManager = new ZafDataManager;
    I18nInitialize(nullptr);
    EXPECT_STREQ(CurrentLanguageName(), "de");
    ZafLanguageData* table = GetLanguage("ZafErrorSystem", zafErrorSystemMessages);
    // The language is German but the data manager holds no German texts, so the message comes from
    // the built-in table given to GetLanguage.
    EXPECT_STREQ(table->GetMessage(ZafNumberID(17)), "Error");
    ReleaseLanguage(table);
}

using LocaleData = FrameworkTest;

TEST_F(LocaleData, WithoutNameTheUnitedStatesValues)
{
    useTestLocale("de_DE.IBM850");
    // With a null name the locale in force is not read at all, so the decimal separator stays a
    // dot under German settings.
    InitLocale(nullptr);
    EXPECT_STREQ(zafLocale->StringID(), "US");
    EXPECT_STREQ(zafLocale->locale.decimalSeparator, ".");
    EXPECT_STREQ(zafLocale->locale.dateStringOutputFormat, "%m/%d/%Y");
}

TEST_F(LocaleData, ANameTheDataManagerLacksReadsTheUsersSettings)
{
    useTestLocale("de_DE.IBM850");
    zafDataManager = new ZafDataManager;
    // A name that is not found does not fail: the values are read from the locale in force. The
    // string ID stays US all the same, so it does not tell where the values came from.
    InitLocale("XX");
    const ZafLocaleStruct& l = zafLocale->locale;
    EXPECT_STREQ(zafLocale->StringID(), "US");
    EXPECT_STREQ(l.decimalSeparator, ",");
    EXPECT_STREQ(l.thousandsSeparator, ".");
    // Each byte is the size of one group, counted from the decimal point, and a zero ends the
    // list.
    EXPECT_EQ(l.grouping[0], 3);
    EXPECT_EQ(l.grouping[1], 3);
    EXPECT_EQ(l.grouping[2], 0);
    EXPECT_STREQ(l.currencySymbol, "EUR");
    // Zero puts the symbol behind the amount, and the 1 in the next check puts a blank between
    // them, as in 5 EUR.
    EXPECT_EQ(l.posCurrencyPrecedes, 0);
    EXPECT_EQ(l.posSpaceSeparation, 1);
    EXPECT_STREQ(l.positiveSign, "+");   // the locale gives none: the built-in stays
    EXPECT_STREQ(l.dateSeparator, ".");
    EXPECT_STREQ(l.dateStringOutputFormat, "%d.%m.%Y");
    EXPECT_STREQ(l.timeStringOutputFormat, "%H:%M:%S");
    EXPECT_STREQ(l.dateTimeStringOutputFormat, "%d.%m.%Y %H:%M:%S");
    EXPECT_EQ(SetLocale("DE"), 1);
    EXPECT_STREQ(zafLocale->StringID(), "US");
}

TEST_F(LocaleData, ClearRestoresTheCanonicalValues)
{
    useTestLocale("de_DE.IBM850");
    InitLocale("XX");
    EXPECT_STREQ(zafLocale->locale.decimalSeparator, ",");
    // The object itself is set back, so code that holds a pointer to it sees the US values from
    // here on.
    zafLocale->Clear();
    EXPECT_STREQ(zafLocale->locale.decimalSeparator, ".");
    EXPECT_STREQ(zafLocale->locale.currencySymbol, "$");
    EXPECT_EQ(zafLocale->locale.eraCount, 2);
    EXPECT_STREQ(zafLocale->locale.eraTable[1].eraName, "BC");
}

TEST_F(LocaleData, TheDataManagersLocaleIsTakenByName)
{
    zafDataManager = new ZafDataManager;
    // The copy starts from the US values, so only the thousands separator differs.
    auto* swiss = new ZafLocaleData(zafUSLocale);
    strcpy(swiss->locale.thousandsSeparator, "'");
    swiss->SetStringID("CH");
    zafDataManager->Add(swiss);
    EXPECT_EQ(InitLocale("CH"), swiss);
    // The canonical locale is set up too, although a named one was chosen.
    EXPECT_NE(zafCanonicalLocale, nullptr);
    EXPECT_EQ(SetLocale("CH"), 0);
    EXPECT_EQ(SetLocale(nullptr), 0);
}

TEST(ShortDate, PicturesBecomeDateFormats)
{
    struct Case { const char* picture; const char* separator; const char* format; };
    // The number of repeated letters picks the conversion: M, MM and MMM become %v, %m and %b, d
    // and dd become %e and %d. Four y give the full year %Y, while two or three give %y.
    const Case cases[] = {
        {"M/d/yyyy", "/", "%v/%e/%Y"},
        {"dd.MM.yy", ".", "%d.%m.%y"},
        {"MMM-dd-yyy", "-", "%b-%d-%y"},
        {"yyyy-MM-dd", "-", "%Y-%m-%d"},
    };
    for (const Case& c : cases) {
        char out[129];
        ConvertShortDate(c.picture, c.separator, out, sizeof out);
        EXPECT_STREQ(out, c.format) << c.picture;
    }
}

TEST(Grouping, AtMostNineGroupsAndTheEndingZero)
{
    struct Case { const char* text; std::string groups; };
    // The groups hold zero bytes, so each string is built with its length. The escapes are octal:
    // \10 and \11 are the sizes 8 and 9, and \177 is 127, the most a signed char holds, to which
    // 999 is limited. Of eleven sizes nine are kept, which with the zero fills the 10 bytes.
    const Case cases[] = {
        {"3;0", std::string("\3\0", 2)},
        {"3;2;0", std::string("\3\2\0", 3)},
        {"3", std::string("\3\0", 2)},
        {"0", std::string("\0", 1)},
        {"1;2;3;4;5;6;7;8;9;10;11;0", std::string("\1\2\3\4\5\6\7\10\11\0", 10)},
        {"999", std::string("\177\0", 2)},
    };
    for (const Case& c : cases) {
        char grouping[10];
        // A nonzero filling makes sure that the zeros found afterwards were written by the call.
        memset(grouping, 0x55, sizeof grouping);
        ReadGrouping(c.text, grouping);
        EXPECT_EQ(std::string(grouping, c.groups.size()), c.groups) << c.text;
        // The last byte is zero even after a short list, so a reader stops inside the array in any
        // case.
        EXPECT_EQ(grouping[9], 0) << c.text;
    }
}

}   // namespace
