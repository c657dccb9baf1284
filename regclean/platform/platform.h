// platform.h - the Linux stand-ins for the Windows interfaces the window
// framework asks for: the Windows profile's [Intl] section, the ANSI code
// page, the user's locale information and the tables of a code page. The
// framework above reads as if the platform were the one it was designed for.
#pragma once

#include <cstdint>

// The folder separator of file names on this platform.
#define ZAF_DIRECTORY_SEPARATOR "/"

// GetProfileString / GetProfileInt of the Windows profile (win.ini). Only the
// [Intl] section exists; its values come from the C library's locale (see
// intl.cpp for the mapping). Answers the length copied into buffer.
int profileString(const char* section, const char* key, const char* defaultValue, char* buffer, int size);
int profileInt(const char* section, const char* key, int defaultValue);

// GetACP: the Windows code page number of the locale's code set.
unsigned ansiCodePage();

// GetLocaleInfoA of the user's default locale, answered from localeconv and
// nl_langinfo. Answers the length copied into buffer (its terminator
// included, as Windows counts), 0 when the locale gives no value.
enum LocaleInfoKind {
    LOCALE_SDECIMAL, LOCALE_SMONDECIMALSEP, LOCALE_STHOUSAND, LOCALE_SMONTHOUSANDSEP,
    LOCALE_SCURRENCY, LOCALE_SGROUPING, LOCALE_SMONGROUPING, LOCALE_SINTLSYMBOL,
    LOCALE_IPOSSYMPRECEDES, LOCALE_INEGSYMPRECEDES, LOCALE_ICURRDIGITS, LOCALE_IINTLCURRDIGITS,
    LOCALE_SPOSITIVESIGN, LOCALE_IPOSSIGNPOSN, LOCALE_IPOSSEPBYSPACE, LOCALE_SNEGATIVESIGN,
    LOCALE_INEGSIGNPOSN, LOCALE_INEGSEPBYSPACE, LOCALE_SDATE, LOCALE_SSHORTDATE, LOCALE_ITIME,
    LOCALE_STIME
};
int localeInfo(LocaleInfoKind kind, char* buffer, int size);

// The maps between ISO 8859-1 and the single-byte code page named by its
// number ("850", "1252"); an entry of 0 leaves a byte unchanged (the same
// character, or one the other side does not have). False for a code page
// that is not single-byte or not known.
bool codePageTables(const char* codePage, uint8_t isoToLocal[256], uint8_t localToIso[256]);
