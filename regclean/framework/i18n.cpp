// i18n.cpp - internationalisation set-up: the current code set, language and
// locale chosen from a name language_locale.codeset, which comes from
// ZAF_LANG or from the Windows [Intl] settings and ANSI code page; the table
// of callbacks through which classes release language-dependent data.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "regclean/framework/codeset.h"
#include "regclean/framework/language.h"
#include "regclean/framework/locale.h"
#include "regclean/framework/zafstring.h"
#include "regclean/platform/platform.h"

ZafCodeSetData* zafCodeSet = nullptr;

// ---- code sets ----

// A code set the data manager does not hold, made from the platform's tables
// of the code page of that name (the locale's code set); null when there are none.
static ZafCodeSetData* platformCodeSet(const char* name)
{
    uint8_t isoToLocal[256], localToIso[256];
    ZafCodeSetData* codeSet;
    if (name && strcmp(name, "65001") == 0)
        codeSet = new ZafUtf8CodeSetData;
    else if (codePageTables(name, isoToLocal, localToIso))
        codeSet = new ZafCodeSetData(isoToLocal, localToIso);
    else
        return nullptr;
    codeSet->SetStringID(name);
    return codeSet;
}

static ZafCodeSetData* managedCodeSet(const char* name)
{
    if (!zafDataManager || !name)
        return nullptr;
    ZafData* found = zafDataManager->GetData(name, ZafCodeSetData::className, ZafCodeSetData::classID);
    return static_cast<ZafCodeSetData*>(ClassCast(found, ZafCodeSetData::classID));
}

void InitCodeSet(const char* name)
{
    if (zafCodeSet)
        return;
    AddI18nCallback(ReleaseCodeSet, nullptr, 0);
    if (name && zafStrICmp(name, "ISO8859-1") == 0) {
        zafCodeSet = new ZafCodeSetData;
        zafCodeSet->SetStringID("ISO8859-1");
        return;
    }
    // The release stays registered for a code set the data manager holds too:
    // it is not deleted then (the manager is its user), only no longer current.
    if (!(zafCodeSet = managedCodeSet(name)) && !(zafCodeSet = platformCodeSet(name))) {
        zafCodeSet = new ZafCodeSetData;
        zafCodeSet->SetStringID("ISO8859-1");
    }
    zafCodeSet->ResetSeparator();
    for (char* p = zafCodeSet->separator; *p; p++)
        zafCodeSet->LocalToIsoChar(p, p);
    zafCodeSet->SetError(0);
}

static void replaceCodeSet(ZafCodeSetData* codeSet)
{
    if (zafCodeSet && zafCodeSet != codeSet && zafCodeSet->Unused())
        delete zafCodeSet;
    zafCodeSet = codeSet;
}

int SetCodeSet(const char* name)
{
    InitCodeSet(name);
    if (name && *name && zafCodeSet->StringID() && strcmp(zafCodeSet->StringID(), name) == 0)
        return 0;
    if (ZafCodeSetData* found = managedCodeSet(name)) {
        replaceCodeSet(found);
        return 0;
    }
    if (ZafCodeSetData* made = name && *name ? platformCodeSet(name) : nullptr) {
        replaceCodeSet(made);
        return 0;
    }
    if (name && *name)
        zafCodeSet->SetError(1);
    return 1;
}

// Deletes the code set when no one else holds it; either way it is no longer
// current (one the data manager holds goes with the data manager).
void ReleaseCodeSet(bool flag)
{
    if (flag)
        zafDropData(zafCodeSet);
}

// ---- callbacks ----

namespace {
struct I18nCallback {
    ZafI18nReload reload;
    ZafI18nRelease release;
    ZafClassID classID;      // -1 ends the table
};
I18nCallback* callbacks = nullptr;

int callbackCount()
{
    int n = 0;
    while (callbacks && callbacks[n].classID != -1)
        n++;
    return n;
}
}

int I18nCallbackCount()
{
    return callbackCount();
}

bool AddI18nCallback(ZafI18nRelease release, ZafI18nReload reload, ZafClassID classID)
{
    if (!release && !reload)
        return false;
    auto same = [](const I18nCallback& a, const I18nCallback& b) {
        return a.reload == b.reload && a.release == b.release;
    };
    I18nCallback entry{reload, release, classID}, end{nullptr, nullptr, -1};
    zafAppendOnce(callbacks, callbackCount(), entry, end, same);
    return true;
}

bool RemoveI18nCallback(ZafI18nRelease release, ZafI18nReload reload)
{
    int n = callbackCount();
    if (!callbacks || (!release && !reload) || n == 0)
        return false;
    for (int i = n - 1; i >= 0; i--)
        if (callbacks[i].reload == reload && callbacks[i].release == release) {
            memmove(&callbacks[i], &callbacks[i + 1], (n - i) * sizeof(I18nCallback));
            return true;
        }
    return false;
}

void NotifyI18n(bool shutdown)
{
    if (shutdown) {
        // A release may register again while the table is walked: walk a copy.
        I18nCallback* table = callbacks;
        callbacks = nullptr;
        for (int i = 0; table && table[i].classID != -1; i++)
            if (table[i].release)
                table[i].release(true);
        free(table);
        free(callbacks);
        callbacks = nullptr;
        return;
    }
    for (int i = 0; callbacks && callbacks[i].classID != -1; i++)
        if (callbacks[i].classID == 3107 && callbacks[i].reload) {
            if (callbacks[i].release)
                callbacks[i].release(true);
            callbacks[i].reload();
        }
}

// ---- set-up from names ----

// A name language_locale.codeset cut into its parts in a static buffer; a
// missing part is null.
struct I18nNameParts {
    const char* language;
    const char* locale;
    const char* codeSet;
};

static I18nNameParts splitI18nName(const char* name)
{
    static char parts[64];
    zafStrCopy(parts, name, sizeof parts);
    char* locale = strchr(parts, '_');
    if (locale)
        *locale++ = '\0';
    char* codeSet = strchr(locale ? locale : parts, '.');
    if (codeSet)
        *codeSet++ = '\0';
    return I18nNameParts{parts, locale, codeSet};
}

void I18nInitialize(const char* name)
{
    if (zafCodeSet && zafLanguageManager && zafLocale)
        return;
    if (!name) {
        name = WindowsDefaultName();
        // A code set already chosen stays: the default name only fills in the
        // language and the locale, so a later first conversion does not swap
        // the code set under texts already converted by it.
        if (name && zafCodeSet) {
            I18nNameParts parts = splitI18nName(name);
            SetI18n(parts.language, parts.locale, nullptr);
            return;
        }
    }
    if (!name) {
        InitCodeSet(nullptr);
        InitLanguage(nullptr);
        InitLocale(nullptr);
        return;
    }
    SetI18nName(name);
}

int SetI18nName(const char* name)
{
    if (name && *name && zafCodeSet && zafLocale && strcmp(name, CurrentI18nName()) == 0)
        return 0;
    I18nNameParts parts = splitI18nName(name);
    return SetI18n(parts.language, parts.locale, parts.codeSet);
}

int SetI18n(const char* language, const char* locale, const char* codeSet)
{
    SetCodeSet(codeSet);
    SetLanguage(language);
    SetLocale(locale);
    if (zafLanguageManager && zafLanguageManager->Error())
        return zafLanguageManager->Error();
    if (zafLocale && zafLocale->Error())
        return zafLocale->Error();
    return zafCodeSet ? zafCodeSet->Error() : 0;
}

const char* CurrentI18nName()
{
    static char name[64];
    const char* language = zafLanguageManager && zafLanguageManager->LanguageName() ? zafLanguageManager->LanguageName() : "";
    int n = snprintf(name, sizeof name, "%s", language);
    if (zafLocale && zafLocale->StringID() && n < (int)sizeof name)
        n += snprintf(name + n, sizeof name - n, "_%s", zafLocale->StringID());
    if (zafCodeSet && zafCodeSet->StringID() && n < (int)sizeof name)
        snprintf(name + n, sizeof name - n, ".%s", zafCodeSet->StringID());
    return name;
}

const char* ResetI18n(const char* name)
{
    static char previous[64];
    zafStrCopy(previous, CurrentI18nName(), sizeof previous);
    const char* fallback = WindowsDefaultName();
    if (!name && !fallback)
        return previous;
    if (zafDataManager) {
        zafDataManager->Subtract(zafCodeSet);
        zafDataManager->Subtract(zafLanguageManager);
        zafDataManager->Subtract(zafLocale);
        ReleaseCodeSet(true);
        ReleaseLocale(true);
    }
    I18nInitialize(name ? name : fallback);
    NotifyI18n(false);
    return CurrentI18nName();
}

// ---- the Windows default name ----

const char* WindowsDefaultName()
{
    static char name[20];
    const char* lang = zafGetEnv("ZAF_LANG");
    if (lang && *lang) {
        zafStrCopy(name, lang, 16);
        return name;
    }
    name[0] = '\0';
    char language[21];
    profileString("Intl", "sLanguage", "", language, sizeof language);
    if (const char* code = LanguageAbbreviation(zafStrLwr(language)))
        zafStrCopy(name, code, sizeof name);
    if (const char* country = CountryName(profileInt("Intl", "iCountry", 0))) {
        size_t n = strlen(name);
        snprintf(name + n, sizeof name - n, "_%s", country);
    }
    size_t n = strlen(name);
    snprintf(name + n, sizeof name - n, ".%u", ansiCodePage());
    return name[0] ? name : nullptr;
}

const char* LanguageAbbreviation(const char* text)
{
    static const char* const table[][2] = {
        {"0x01", "ar"}, {"0x02", "bg"}, {"0x03", "ca"}, {"0x04", "zh"}, {"0x05", "cs"}, {"0x06", "da"},
        {"0x07", "de"}, {"0x08", "el"}, {"0x09", "en"}, {"0x0a", "es"}, {"0x0b", "fi"}, {"0x0c", "fr"},
        {"0x0d", "iw"}, {"0x0e", "hu"}, {"0x0f", "is"}, {"0x10", "it"}, {"0x11", "ja"}, {"0x12", "ko"},
        {"0x13", "nl"}, {"0x14", "no"}, {"0x15", "pl"}, {"0x16", "pt"}, {"0x17", "rm"}, {"0x18", "ro"},
        {"0x19", "ru"}, {"0x1a", "sh"}, {"0x1b", "sk"}, {"0x1c", "sq"}, {"0x1d", "sv"}, {"0x1e", "th"},
        {"0x1f", "tr"}, {"0x20", "ur"}, {"chs", "zh"}, {"cht", "zh"}, {"csy", "cs"}, {"dan", "da"},
        {"dea", "de"}, {"des", "de"}, {"deu", "de"}, {"ell", "el"}, {"eng", "en"}, {"eni", "en"},
        {"ena", "en"}, {"enc", "en"}, {"enu", "en"}, {"enz", "en"}, {"esm", "es"}, {"esn", "es"},
        {"esp", "es"}, {"ess", "es"}, {"fin", "fi"}, {"fra", "fr"}, {"frb", "fr"}, {"frc", "fr"},
        {"frs", "fr"}, {"hun", "hu"}, {"isl", "is"}, {"ita", "it"}, {"its", "it"}, {"jpn", "ja"},
        {"kor", "ko"}, {"nlb", "nl"}, {"nld", "nl"}, {"nor", "no"}, {"non", "no"}, {"plk", "pl"},
        {"ptb", "pt"}, {"ptg", "pt"}, {"rus", "ru"}, {"sky", "sk"}, {"sve", "sv"}, {"trk", "tr"},
    };
    for (const auto& entry : table)
        if (text && strcmp(text, entry[0]) == 0)
            return entry[1];
    return nullptr;
}

const char* CountryName(int code)
{
    static const struct { int code; const char* name; } table[] = {
        {1, "US"}, {2, "CA"}, {31, "NL"}, {32, "BE"}, {33, "FR"}, {34, "ES"}, {36, "HU"}, {38, "YU"},
        {39, "IT"}, {41, "CH"}, {42, "CZ"}, {43, "AT"}, {44, "GB"}, {45, "DK"}, {46, "SE"}, {47, "NO"},
        {48, "PL"}, {49, "DE"}, {54, "AR"}, {55, "BR"}, {61, "AU"}, {81, "JP"}, {82, "KR"}, {86, "CN"},
        {88, "TW"}, {90, "TR"}, {351, "PT"}, {354, "IS"}, {358, "FI"}, {785, "SA"}, {886, "TW"},
        {972, "IL"}, {0, ""},
    };
    for (const auto& entry : table)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}
