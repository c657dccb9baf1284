// intl.cpp - the Windows profile's [Intl] section, the ANSI code page and the
// user's locale information, answered from the C library's locale
// (setlocale, localeconv, nl_langinfo), and code page tables made by iconv.
//
// The mapping, Windows value <- locale:
//   [Intl] sLanguage        <- the language and territory of LC_MESSAGES, as
//                              Windows' three-letter abbreviation (table
//                              below; C and POSIX are "ENU", US English)
//   [Intl] iCountry         <- the territory of LC_MESSAGES as Windows' country
//                              code (table below; C and POSIX are 1)
//   GetACP                  <- nl_langinfo(CODESET) as a Windows code page
//                              number (table below)
//   LOCALE_SDECIMAL          <- localeconv decimal_point
//   LOCALE_SMONDECIMALSEP    <- mon_decimal_point
//   LOCALE_STHOUSAND         <- thousands_sep
//   LOCALE_SMONTHOUSANDSEP   <- mon_thousands_sep
//   LOCALE_SCURRENCY         <- currency_symbol
//   LOCALE_SINTLSYMBOL       <- int_curr_symbol
//   LOCALE_SGROUPING         <- grouping, LOCALE_SMONGROUPING <- mon_grouping:
//                              the C bytes as "g1;g2;...;0" (the last group
//                              repeats, as Windows' trailing 0 says); a group
//                              of CHAR_MAX ends grouping without repeat
//                              ("g1;g2"); no grouping at all is "0"
//   LOCALE_IPOSSYMPRECEDES   <- p_cs_precedes, LOCALE_INEGSYMPRECEDES <- n_cs_precedes
//   LOCALE_IPOSSEPBYSPACE    <- p_sep_by_space, LOCALE_INEGSEPBYSPACE <- n_sep_by_space
//   LOCALE_IPOSSIGNPOSN      <- p_sign_posn, LOCALE_INEGSIGNPOSN <- n_sign_posn
//                              (the same numbering: 0 parentheses, 1 before
//                              all, 2 after all, 3 before and 4 after the symbol)
//   LOCALE_ICURRDIGITS       <- frac_digits, LOCALE_IINTLCURRDIGITS <- int_frac_digits
//   LOCALE_SPOSITIVESIGN     <- positive_sign, LOCALE_SNEGATIVESIGN <- negative_sign
//   LOCALE_SDATE             <- the first separator in nl_langinfo(D_FMT)
//                              ("%D" counts as "/", "%F" as "-")
//   LOCALE_SSHORTDATE        <- D_FMT as a Windows picture: %d dd, %e d, %m MM,
//                              %b and %h MMM, %y yy, %Y yyyy, %D MM/dd/yy,
//                              %F yyyy-MM-dd; other characters as they are
//   LOCALE_STIME             <- the first separator in nl_langinfo(T_FMT)
//                              ("%T" and "%R" count as ":")
//   LOCALE_ITIME             <- 1 when T_FMT counts hours by %H, %T or %R
// A value the locale leaves out (an empty text, or CHAR_MAX for a number, as
// the C locale does for money) is not answered, so the caller keeps its own.
#include "regclean/platform/platform.h"

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

static int copyOut(const char* text, char* buffer, int size)
{
    if (!text || !*text || size <= 0)
        return 0;
    int n = 0;
    for (; text[n] && n < size - 1; n++)
        buffer[n] = text[n];
    buffer[n] = '\0';
    return n + 1;
}

// Language and territory of the messages locale: "de_CH.UTF-8@x" -> de, CH.
static void localeParts(char language[8], char territory[8])
{
    const char* name = setlocale(LC_MESSAGES, nullptr);
    language[0] = territory[0] = '\0';
    if (!name || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0 || strncmp(name, "C.", 2) == 0)
        return;
    int i = 0;
    for (; name[i] && name[i] != '_' && name[i] != '.' && name[i] != '@' && i < 7; i++)
        language[i] = name[i];
    language[i] = '\0';
    if (name[i] == '_') {
        const char* t = name + i + 1;
        int j = 0;
        for (; t[j] && t[j] != '.' && t[j] != '@' && j < 7; j++)
            territory[j] = t[j];
        territory[j] = '\0';
    }
}

// Windows' language abbreviations: language, territory ("" for any), abbreviation.
static const struct { const char* language; const char* territory; const char* abbreviation; } abbreviations[] = {
    {"en", "GB", "ENG"}, {"en", "AU", "ENA"}, {"en", "CA", "ENC"}, {"en", "NZ", "ENZ"}, {"en", "IE", "ENI"},
    {"en", "", "ENU"}, {"de", "CH", "DES"}, {"de", "AT", "DEA"}, {"de", "", "DEU"},
    {"fr", "BE", "FRB"}, {"fr", "CA", "FRC"}, {"fr", "CH", "FRS"}, {"fr", "", "FRA"},
    {"es", "MX", "ESM"}, {"es", "", "ESN"}, {"it", "CH", "ITS"}, {"it", "", "ITA"},
    {"nl", "BE", "NLB"}, {"nl", "", "NLD"}, {"pt", "BR", "PTB"}, {"pt", "", "PTG"},
    {"zh", "TW", "CHT"}, {"zh", "", "CHS"}, {"cs", "", "CSY"}, {"da", "", "DAN"}, {"el", "", "ELL"},
    {"fi", "", "FIN"}, {"hu", "", "HUN"}, {"is", "", "ISL"}, {"ja", "", "JPN"}, {"ko", "", "KOR"},
    {"nb", "", "NOR"}, {"no", "", "NOR"}, {"nn", "", "NON"}, {"pl", "", "PLK"}, {"ru", "", "RUS"},
    {"sk", "", "SKY"}, {"sv", "", "SVE"}, {"tr", "", "TRK"},
};

// Windows' country codes by ISO 3166 territory.
static const struct { const char* territory; int code; } countries[] = {
    {"US", 1}, {"CA", 2}, {"NL", 31}, {"BE", 32}, {"FR", 33}, {"ES", 34}, {"HU", 36}, {"YU", 38},
    {"IT", 39}, {"CH", 41}, {"CZ", 42}, {"AT", 43}, {"GB", 44}, {"DK", 45}, {"SE", 46}, {"NO", 47},
    {"PL", 48}, {"DE", 49}, {"AR", 54}, {"BR", 55}, {"AU", 61}, {"JP", 81}, {"KR", 82}, {"CN", 86},
    {"TR", 90}, {"PT", 351}, {"IS", 354}, {"FI", 358}, {"SA", 785}, {"TW", 886}, {"IL", 972},
};

int profileString(const char* section, const char* key, const char* defaultValue, char* buffer, int size)
{
    if (section && key && strcasecmp(section, "Intl") == 0 && strcasecmp(key, "sLanguage") == 0) {
        char language[8], territory[8];
        localeParts(language, territory);
        if (!language[0])
            return copyOut("ENU", buffer, size) - 1;
        for (const auto& a : abbreviations)
            if (strcmp(a.language, language) == 0 && (!a.territory[0] || strcmp(a.territory, territory) == 0))
                return copyOut(a.abbreviation, buffer, size) - 1;
    }
    if (size > 0 && !copyOut(defaultValue, buffer, size))
        buffer[0] = '\0';
    return static_cast<int>(size > 0 ? strlen(buffer) : 0);
}

int profileInt(const char* section, const char* key, int defaultValue)
{
    if (section && key && strcasecmp(section, "Intl") == 0 && strcasecmp(key, "iCountry") == 0) {
        char language[8], territory[8];
        localeParts(language, territory);
        if (!language[0])
            return 1;
        for (const auto& c : countries)
            if (strcmp(c.territory, territory) == 0)
                return c.code;
    }
    return defaultValue;
}

// Code sets by nl_langinfo(CODESET) name and their Windows code page numbers.
static const struct { const char* codeSet; unsigned codePage; } codePages[] = {
    {"ANSI_X3.4-1968", 20127}, {"ISO-8859-1", 28591}, {"ISO-8859-2", 28592}, {"ISO-8859-3", 28593},
    {"ISO-8859-4", 28594}, {"ISO-8859-5", 28595}, {"ISO-8859-6", 28596}, {"ISO-8859-7", 28597},
    {"ISO-8859-8", 28598}, {"ISO-8859-9", 28599}, {"ISO-8859-13", 28603}, {"ISO-8859-15", 28605},
    {"CP1250", 1250}, {"CP1251", 1251}, {"CP1252", 1252}, {"CP1253", 1253}, {"CP1254", 1254},
    {"CP1255", 1255}, {"CP1256", 1256}, {"CP1257", 1257}, {"IBM437", 437}, {"IBM850", 850},
    {"IBM852", 852}, {"IBM866", 866}, {"KOI8-R", 20866}, {"KOI8-U", 21866}, {"UTF-8", 65001},
};

unsigned ansiCodePage()
{
    const char* codeSet = nl_langinfo(CODESET);
    for (const auto& c : codePages)
        if (codeSet && strcasecmp(c.codeSet, codeSet) == 0)
            return c.codePage;
    return 1252;   // Windows' Western code page for a code set it does not name
}

// "g1;g2;...;0" from the C library's grouping bytes.
static int groupingText(const char* grouping, char* buffer, int size)
{
    char text[64] = "";
    int n = 0;
    bool repeats = true;
    for (int i = 0; grouping && grouping[i] && i < 9; i++) {
        if (grouping[i] == CHAR_MAX || grouping[i] < 0) {
            repeats = false;
            break;
        }
        n += snprintf(text + n, sizeof text - n, "%s%d", n ? ";" : "", grouping[i]);
    }
    if (repeats)
        snprintf(text + n, sizeof text - n, "%s0", n ? ";" : "");
    return copyOut(text, buffer, size);
}

static int numberText(char value, char* buffer, int size)
{
    if (value == CHAR_MAX)
        return 0;
    char text[8];
    snprintf(text, sizeof text, "%d", value);
    return copyOut(text, buffer, size);
}

// The first character of a date or time format that is no conversion; the
// conversions that stand for several ("%T" is "%H:%M:%S") count as written out.
static int separatorOf(const char* format, char* buffer, int size)
{
    for (const char* p = format; p && *p; p++) {
        if (*p == '%') {
            const char* separator = p[1] == 'T' || p[1] == 'R' ? ":" : p[1] == 'D' ? "/" : p[1] == 'F' ? "-" : nullptr;
            if (separator)
                return copyOut(separator, buffer, size);
            if (p[1])
                p++;
            continue;
        }
        char text[2] = {*p, 0};
        return copyOut(text, buffer, size);
    }
    return 0;
}

static int shortDatePicture(const char* format, char* buffer, int size)
{
    char text[64] = "";
    size_t n = 0;
    for (const char* p = format; p && *p && n < sizeof text - 12; p++) {
        if (*p != '%') {
            text[n++] = *p;
            continue;
        }
        if (!*++p)
            break;
        const char* piece = "";
        switch (*p) {
        case 'd': piece = "dd"; break;
        case 'e': piece = "d"; break;
        case 'm': piece = "MM"; break;
        case 'b': case 'h': piece = "MMM"; break;
        case 'y': piece = "yy"; break;
        case 'Y': piece = "yyyy"; break;
        case 'D': piece = "MM/dd/yy"; break;
        case 'F': piece = "yyyy-MM-dd"; break;
        }
        n += snprintf(text + n, sizeof text - n, "%s", piece);
    }
    text[n] = '\0';
    return copyOut(text, buffer, size);
}

int localeInfo(LocaleInfoKind kind, char* buffer, int size)
{
    const lconv* lc = localeconv();
    switch (kind) {
    case LOCALE_SDECIMAL: return copyOut(lc->decimal_point, buffer, size);
    case LOCALE_SMONDECIMALSEP: return copyOut(lc->mon_decimal_point, buffer, size);
    case LOCALE_STHOUSAND: return copyOut(lc->thousands_sep, buffer, size);
    case LOCALE_SMONTHOUSANDSEP: return copyOut(lc->mon_thousands_sep, buffer, size);
    case LOCALE_SCURRENCY: return copyOut(lc->currency_symbol, buffer, size);
    case LOCALE_SGROUPING: return groupingText(lc->grouping, buffer, size);
    case LOCALE_SMONGROUPING: return groupingText(lc->mon_grouping, buffer, size);
    case LOCALE_SINTLSYMBOL: return copyOut(lc->int_curr_symbol, buffer, size);
    case LOCALE_IPOSSYMPRECEDES: return numberText(lc->p_cs_precedes, buffer, size);
    case LOCALE_INEGSYMPRECEDES: return numberText(lc->n_cs_precedes, buffer, size);
    case LOCALE_ICURRDIGITS: return numberText(lc->frac_digits, buffer, size);
    case LOCALE_IINTLCURRDIGITS: return numberText(lc->int_frac_digits, buffer, size);
    case LOCALE_SPOSITIVESIGN: return copyOut(lc->positive_sign, buffer, size);
    case LOCALE_IPOSSIGNPOSN: return numberText(lc->p_sign_posn, buffer, size);
    case LOCALE_IPOSSEPBYSPACE: return numberText(lc->p_sep_by_space, buffer, size);
    case LOCALE_SNEGATIVESIGN: return copyOut(lc->negative_sign, buffer, size);
    case LOCALE_INEGSIGNPOSN: return numberText(lc->n_sign_posn, buffer, size);
    case LOCALE_INEGSEPBYSPACE: return numberText(lc->n_sep_by_space, buffer, size);
    case LOCALE_SDATE: return separatorOf(nl_langinfo(D_FMT), buffer, size);
    case LOCALE_SSHORTDATE: return shortDatePicture(nl_langinfo(D_FMT), buffer, size);
    case LOCALE_STIME: return separatorOf(nl_langinfo(T_FMT), buffer, size);
    case LOCALE_ITIME: {
        const char* t = nl_langinfo(T_FMT);
        bool hours24 = t && (strstr(t, "%H") || strstr(t, "%T") || strstr(t, "%R"));
        return copyOut(hours24 ? "1" : "0", buffer, size);
    }
    }
    return 0;
}

// One byte through iconv; 0 when it has no single-byte counterpart.
static uint8_t convertByte(iconv_t cd, uint8_t byte)
{
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || outp - out != 1)
        return 0;
    return static_cast<uint8_t>(out[0]) == byte ? 0 : static_cast<uint8_t>(out[0]);
}

bool codePageTables(const char* codePage, uint8_t isoToLocal[256], uint8_t localToIso[256])
{
    if (!codePage || !*codePage)
        return false;
    char* end;
    unsigned long number = strtoul(codePage, &end, 10);
    if (*end)
        return false;
    const char* codeSet = nullptr;
    for (const auto& c : codePages)
        if (c.codePage == number)
            codeSet = c.codeSet;
    if (!codeSet || number == 65001)
        return false;
    iconv_t toLocal = iconv_open(codeSet, "ISO-8859-1");
    iconv_t toIso = iconv_open("ISO-8859-1", codeSet);
    bool made = toLocal != reinterpret_cast<iconv_t>(-1) && toIso != reinterpret_cast<iconv_t>(-1);
    for (int b = 0; made && b < 256; b++) {
        isoToLocal[b] = b ? convertByte(toLocal, static_cast<uint8_t>(b)) : 0;
        localToIso[b] = b ? convertByte(toIso, static_cast<uint8_t>(b)) : 0;
    }
    if (toLocal != reinterpret_cast<iconv_t>(-1))
        iconv_close(toLocal);
    if (toIso != reinterpret_cast<iconv_t>(-1))
        iconv_close(toIso);
    return made;
}
