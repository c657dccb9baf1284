// locale.cpp - locale data: the built-in United States and canonical
// records, the current locale and its reading from the user's settings.
#include "regclean/framework/locale.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "regclean/framework/zafstring.h"
#include "regclean/platform/platform.h"

// A locale is a ZafLocaleStruct whose long texts and era table each ZafLocaleData object copies
// and owns. InitLocale chooses the current one: a record from the data manager, else the user's
// settings laid over the United States values, else those values alone. SetLocale then switches
// between records of the data manager, and Clear resets an object to the canonical record.
// ReadWindowsLocale leaves pointers to static buffers in the record it fills, so that record has
// to be copied into an object before the next reading. ReleaseLocale gives up both global
// pointers.
ZafLocaleData* zafLocale = nullptr;
ZafLocaleData* zafCanonicalLocale = nullptr;

// zafUSLocale states the number of rows, 2, by hand, and SetLocaleRecord copies that many: a row
// added here needs the count changed there.
static const ZafEraTable usEras[] = {
    {1, 1, 1721424, -1, "AD", "%EC %Ey"},
    {0, 4713, 0, 1721423, "BC", "%Ey %EC"},
};

// One string of alternatives separated by newlines. The literals are joined by the compiler, so a
// piece that is followed by another must end in its own newline.
static const char timeInputFormats[] =
    "%I:%M:%S%p\n%I:%M:%S\n%H:%M:%S\n%I%M%S%p\n%I%M%S\n%H%M%S\n%I:%M%p\n%I:%M\n%H:%M\n"
    "%I%M%p\n%I%M\n%H%M\n%I%p\n%I%\n%H%";
// The formats with %y come first, then the same ones with %Y, and those without a year last.
static const char dateInputFormats[] =
    "%m/%d/%y\n%d/%m/%y\n%m-%d-%y\n%d-%m-%y\n%m.%d.%y\n%d.%m.%y\n%m%d%y\n%d%m%y\n"
    "%h%d,%y\n%h%d%y\n%d%h,%y\n%d%h%y\n"
    "%m/%d/%Y\n%d/%m/%Y\n%m-%d-%Y\n%d-%m-%Y\n%m.%d.%Y\n%d.%m.%Y\n%m%d%Y\n%d%m%Y\n"
    "%h%d,%Y\n%h%d%Y\n%d%h,%Y\n%d%h%Y\n"
    "%m%d\n%d%m\n%h%d\n%d%h";

// The United States record; the canonical record holds the same values.
const ZafLocaleStruct zafUSLocale = {
    ".", ".", ",", ",", "$", {3, 0}, {3, 0}, "USD ",
    1, 1, 2, 2,
    "+", 1, 0, "-", 1, 0,
    "(", ")", "%d", "%d", "%g", "%g",
    timeInputFormats, "%H:%M:%S", "%I:%M:%S %p",
    dateInputFormats, "%m/%d/%Y", "%D%T", "%m/%d/%Y %I:%M:%S %p",
    "0123456789", "0123456789",
    ":", "-",
    2299160, 11,
    2, usEras,
};

ZAF_CLASS(ZafLocaleData, 3108, ZafI18nData)

ZafLocaleData::ZafLocaleData(const ZafLocaleStruct& record)
{
    // SetLocaleRecord frees the old contents first, so the pointers of a fresh record must already
    // be null.
    SetLocaleRecord(record);
}

ZafLocaleData::ZafLocaleData(const ZafLocaleData& source) : ZafI18nData(source)
{
    SetLocaleRecord(source.locale);
}

ZafLocaleData::~ZafLocaleData()
{
    FreeRecord();
}

// The text fields of the record, which a locale data object owns.
static const char* ZafLocaleStruct::* const ownedTexts[] = {
    &ZafLocaleStruct::beginParenthesis, &ZafLocaleStruct::endParenthesis,
    &ZafLocaleStruct::integerStringInputFormat, &ZafLocaleStruct::integerStringOutputFormat,
    &ZafLocaleStruct::realStringInputFormat, &ZafLocaleStruct::realStringOutputFormat,
    &ZafLocaleStruct::timeStringInputFormat, &ZafLocaleStruct::time24StringOutputFormat,
    &ZafLocaleStruct::timeStringOutputFormat, &ZafLocaleStruct::dateStringInputFormat,
    &ZafLocaleStruct::dateStringOutputFormat, &ZafLocaleStruct::dateTimeStringInputFormat,
    &ZafLocaleStruct::dateTimeStringOutputFormat, &ZafLocaleStruct::defDigits, &ZafLocaleStruct::altDigits,
};

// Only the pointers listed in ownedTexts and the era table are freed; short texts such as the
// separators lie inside the record. A new pointer field must join that list, or objects would
// share the caller's text. Setting the pointers to null makes a second call harmless.
void ZafLocaleData::FreeRecord()
{
    for (auto field : ownedTexts) {
        free(const_cast<char*>(locale.*field));
        locale.*field = nullptr;
    }
    free(const_cast<ZafEraTable*>(locale.eraTable));
    locale.eraTable = nullptr;
}

int ZafLocaleData::SetLocaleRecord(const ZafLocaleStruct& record)
{
    BeginUpdate();
    // Given its own record, the object would free the very texts it is about to copy.
    if (&record != &locale) {
        FreeRecord();
        // The assignment brings over numbers and fixed buffers together with the source's
        // pointers; the loop below then replaces each of those pointers by a copy.
        locale = record;
        for (auto field : ownedTexts)
            locale.*field = zafStrDup(record.*field);
        // The fixed buffers are terminated whatever the record held.
        locale.grouping[9] = locale.monGrouping[9] = 0;
        // A null table or a count below 1 both end as no eras, with count 0 and a null pointer.
        int count = record.eraTable && record.eraCount > 0 ? record.eraCount : 0;
        ZafEraTable* eras = nullptr;
        if (count) {
            eras = static_cast<ZafEraTable*>(malloc(count * sizeof(ZafEraTable)));
            if (!eras)
                abort();
            // The rows are copied byte by byte, so any pointer inside a row still refers to the
            // source's data.
            memcpy(eras, record.eraTable, count * sizeof(ZafEraTable));
        }
        locale.eraCount = count;
        locale.eraTable = eras;
    }
    EndUpdate(true);
    return 0;
}

void ZafLocaleData::Clear()
{
    // The canonical object itself, or any object while there is no canonical one, keeps its values
    // and only has its error reset.
    if (zafCanonicalLocale && zafCanonicalLocale != this)
        SetLocaleRecord(zafCanonicalLocale->locale);
    SetError(0);
}

static ZafLocaleData* makeLocale(const char* name)
{
    auto* locale = new ZafLocaleData(zafUSLocale);
    locale->SetStringID(name);
    return locale;
}

// The name matters only while there is no current locale; later calls return the existing one.
// Null or "" gives the plain United States values, while a name the data manager cannot supply
// gives the user's settings.
ZafLocaleData* InitLocale(const char* name)
{
    if (zafLocale)
        return zafLocale;
    AddI18nCallback(ReleaseLocale, nullptr, 0);
    ZafData* found = zafDataManager && name ? zafDataManager->GetData(name, ZafLocaleData::className, ZafLocaleData::classID) : nullptr;
    zafLocale = static_cast<ZafLocaleData*>(ClassCast(found, ZafLocaleData::classID));
    if (zafLocale) {
        if (!zafCanonicalLocale) {
            // The data manager holds it beside the locale it found.
            zafCanonicalLocale = makeLocale("canonical");
            zafCanonicalLocale->AddNotification(zafDataManager, nullptr, 3);
            zafDataManager->Add(zafCanonicalLocale);
        }
    } else if (name && *name) {
        // Starting from the United States values gives a sensible entry to every field the system
        // does not answer.
        ZafLocaleStruct record = zafUSLocale;
        ReadWindowsLocale(record);
        zafLocale = new ZafLocaleData(record);
        // The user's settings also go by the name "US", so a later SetLocale("US") finds the name
        // equal and changes nothing.
        zafLocale->SetStringID("US");
    } else {
        zafLocale = makeLocale("US");
    }
    if (!zafCanonicalLocale)
        zafCanonicalLocale = makeLocale("canonical");
    zafLocale->SetError(0);
    return zafLocale;
}

// Returns 0 after a switch, for a null name and for the name already current, else 1 with the
// current locale kept. A first call with an unknown name therefore still leaves a usable locale
// from InitLocale, although it returns 1.
int SetLocale(const char* name)
{
    InitLocale(name);
    if (!name || zafStrCmp(name, zafLocale->StringID()) == 0)
        return 0;
    if (!zafDataManager)
        return 1;
    ZafData* found = zafDataManager->GetData(name, ZafLocaleData::className, ZafLocaleData::classID);
    auto* locale = static_cast<ZafLocaleData*>(ClassCast(found, ZafLocaleData::classID));
    if (!locale)
        return 1;
    // The lookup may return the current object under another name; deleting it then would leave
    // zafLocale pointing at freed memory.
    if (locale != zafLocale && zafLocale->Unused())
        delete zafLocale;
    zafLocale = locale;
    return 0;
}

// Deletes the current and the canonical locale when no one else holds them;
// either way they are no longer current (the data manager keeps its own).
void ReleaseLocale(bool flag)
{
    if (!flag)
        return;
    // Both pointers can mean one object once SetLocale has selected the canonical record. One is
    // cleared first so that the object is not dropped twice.
    if (zafCanonicalLocale == zafLocale)
        zafCanonicalLocale = nullptr;
    zafDropData(zafLocale);
    zafDropData(zafCanonicalLocale);
}

// Turns a list of numbers into bytes ending in 0: "3;2;0" becomes 3, 2, 0 and "3" becomes 3, 0,
// the rest filled with 0. Null, empty or non-numeric text gives ten zeros.
void ReadGrouping(const char* text, char grouping[10])
{
    int n = 0;
    const char* p = text ? text : "";
    // Nine groups at most; the tenth byte is always the ending 0.
    while (n < 9) {
        int group = 0;
        bool digits = false;
        // The limit of 127 fits a signed char, and applying it at every digit also keeps a long
        // number from overflowing the int.
        for (; *p >= '0' && *p <= '9'; p++, digits = true)
            group = std::min(127, group * 10 + (*p - '0'));
        if (!digits)
            break;
        grouping[n++] = static_cast<char>(group);
        if (group == 0 || !*p)
            break;
        p++;   // the one separating character
    }
    // An ending 0 is added unless the text supplied one. After nine groups it goes into the tenth
    // byte, where n must not grow further.
    if (n == 0 || grouping[n - 1] != 0)
        grouping[n < 9 ? n++ : 9] = 0;
    for (int i = n; i < 10; i++)
        grouping[i] = 0;
}

// Translates a Windows date picture: "dd.MM.yyyy" with the separator "." becomes "%d.%m.%Y", and
// "M/d/yy" with "/" becomes "%v/%e/%y". Any character other than M, d and y is replaced by the
// given separator. The result is cut at 128 characters, then to size.
void ConvertShortDate(const char* picture, const char* dateSeparator, char* out, int size)
{
    char text[129];
    int n = 0;
    auto put = [&](const char* piece) {
        for (; *piece && n < 128; piece++)
            text[n++] = *piece;
    };
    for (const char* p = picture ? picture : ""; *p;) {
        // The longer runs are tested first, otherwise "MMM" would be taken as "MM" and a single M.
        // The test for four y's checks the characters between for the end of the text before it
        // looks at the fourth.
        if (strncmp(p, "MMM", 3) == 0)
            put("%b"), p += 3;
        else if (strncmp(p, "MM", 2) == 0)
            put("%m"), p += 2;
        else if (*p == 'M')
            put("%v"), p++;
        else if (strncmp(p, "dd", 2) == 0)
            put("%d"), p += 2;
        else if (*p == 'd')
            put("%e"), p++;
        else if (*p == 'y' && p[1] && p[2] && p[3] == 'y')
            put("%Y"), p += 4;
        else if (*p == 'y')
            for (put("%y"); *p == 'y'; p++) {}
        else
            put(dateSeparator), p++;
    }
    text[n] = '\0';
    zafStrCopy(out, text, size);
}

// The fields Windows gives through GetLocaleInfoA, with their buffer sizes;
// numbers are read with atoi.
static void readText(LocaleInfoKind kind, char* field, int size)
{
    // The answer goes through a local buffer, so a failed request leaves the field as it was. The
    // length asked for is never more than the field holds.
    char buffer[64];
    if (localeInfo(kind, buffer, std::min(size, static_cast<int>(sizeof buffer))))
        zafStrCopy(field, buffer, size);
}

static void readNumber(LocaleInfoKind kind, int& field)
{
    char buffer[16];
    // atoi reads an answer without leading digits as 0; only a failed request keeps the old
    // number.
    if (localeInfo(kind, buffer, sizeof buffer))
        field = atoi(buffer);
}

// The user's locale (GetLocaleInfoA of the default locale on this platform,
// answered from the C library's locale). Fields it does not give keep theirs.
bool ReadWindowsLocale(ZafLocaleStruct& record)
{
    readText(LOCALE_SDECIMAL, record.decimalSeparator, 4);
    readText(LOCALE_SMONDECIMALSEP, record.monDecimalSeparator, 4);
    readText(LOCALE_STHOUSAND, record.thousandsSeparator, 4);
    readText(LOCALE_SMONTHOUSANDSEP, record.monThousandsSeparator, 4);
    readText(LOCALE_SCURRENCY, record.currencySymbol, 8);
    char text[19];
    if (localeInfo(LOCALE_SGROUPING, text, sizeof text))
        ReadGrouping(text, record.grouping);
    if (localeInfo(LOCALE_SMONGROUPING, text, sizeof text))
        ReadGrouping(text, record.monGrouping);
    readText(LOCALE_SINTLSYMBOL, record.intCurrencySymbol, 8);
    readNumber(LOCALE_IPOSSYMPRECEDES, record.posCurrencyPrecedes);
    readNumber(LOCALE_INEGSYMPRECEDES, record.negCurrencyPrecedes);
    readNumber(LOCALE_ICURRDIGITS, record.fractionDigits);
    readNumber(LOCALE_IINTLCURRDIGITS, record.intFractionDigits);
    readText(LOCALE_SPOSITIVESIGN, record.positiveSign, 4);
    readNumber(LOCALE_IPOSSIGNPOSN, record.posSignPrecedes);
    readNumber(LOCALE_IPOSSEPBYSPACE, record.posSpaceSeparation);
    readText(LOCALE_SNEGATIVESIGN, record.negativeSign, 4);
    readNumber(LOCALE_INEGSIGNPOSN, record.negSignPrecedes);
    readNumber(LOCALE_INEGSEPBYSPACE, record.negSpaceSeparation);
    // The separator has to be read before the date picture, because ConvertShortDate writes it
    // into the format.
    readText(LOCALE_SDATE, record.dateSeparator, 4);
    // Without an answer this stays 0, which selects the 12-hour format below.
    int hours24 = 0;
    readNumber(LOCALE_ITIME, hours24);
    readText(LOCALE_STIME, record.timeSeparator, 4);

    // The date format, and the formats built on it, live in static buffers:
    // the record is copied into the locale data object at once.
    static char dateFormat[129], timeFormat[129], dateTimeFormat[260];
    char picture[64];
    if (localeInfo(LOCALE_SSHORTDATE, picture, sizeof picture)) {
        ConvertShortDate(picture, record.dateSeparator, dateFormat, sizeof dateFormat);
        record.dateStringOutputFormat = dateFormat;
    }
    // The chosen format becomes the only time output format: 1 takes "%H:%M:%S" from a United
    // States record, anything else "%I:%M:%S %p".
    zafStrCopy(timeFormat, hours24 == 1 ? record.time24StringOutputFormat : record.timeStringOutputFormat,
               sizeof timeFormat);
    record.timeStringOutputFormat = timeFormat;
    // Built last, from the date and time formats settled above, for example "%d.%m.%Y %H:%M:%S".
    // Two formats of 128 characters, the space and the ending 0 make 258, within the 260 bytes.
    snprintf(dateTimeFormat, sizeof dateTimeFormat, "%s %s", record.dateStringOutputFormat, timeFormat);
    record.dateTimeStringOutputFormat = dateTimeFormat;
    return true;
}
