// locale.h - the conventions for writing numbers, amounts, dates and times:
// one current locale, read from the user's settings over the built-in United
// States record, and the canonical locale that Clear returns a locale to.
#pragma once

#include <cstdint>

#include "regclean/framework/codeset.h"

struct ZafEraTable {
    int16_t direction;
    int16_t offset;
    int32_t firstDay;
    int32_t lastDay;       // -1 for none
    char eraName[6];
    char eraFormat[10];
};

// Group sizes start nearest the decimal point; a group of 0 ends the list
// and repeats the group before it. At most 9 groups and the 0 are kept.
struct ZafLocaleStruct {
    char decimalSeparator[4];
    char monDecimalSeparator[4];
    char thousandsSeparator[4];
    char monThousandsSeparator[4];
    char currencySymbol[8];
    char grouping[10];
    char monGrouping[10];
    char intCurrencySymbol[8];
    int posCurrencyPrecedes;
    int negCurrencyPrecedes;
    int fractionDigits;
    int intFractionDigits;
    char positiveSign[4];
    int posSignPrecedes;
    int posSpaceSeparation;
    char negativeSign[4];
    int negSignPrecedes;
    int negSpaceSeparation;
    const char* beginParenthesis;      // texts around a value in parentheses
    const char* endParenthesis;
    const char* integerStringInputFormat;
    const char* integerStringOutputFormat;
    const char* realStringInputFormat;
    const char* realStringOutputFormat;
    const char* timeStringInputFormat;
    const char* time24StringOutputFormat;
    const char* timeStringOutputFormat;
    const char* dateStringInputFormat;
    const char* dateStringOutputFormat;
    const char* dateTimeStringInputFormat;
    const char* dateTimeStringOutputFormat;
    const char* defDigits;
    const char* altDigits;
    char timeSeparator[4];
    char dateSeparator[4];
    int32_t beginGregorian;
    int16_t skipGregorian;
    int eraCount;
    const ZafEraTable* eraTable;
};

class ZafLocaleData : public ZafI18nData {
public:
    explicit ZafLocaleData(const ZafLocaleStruct& record);
    ZafLocaleData(const ZafLocaleData& source);
    ~ZafLocaleData() override;
    ZAF_CLASS_IDENTITY;
    ZafData* Duplicate() override { return new ZafLocaleData(*this); }
    void Clear() override;

    int SetLocaleRecord(const ZafLocaleStruct& record);
    ZafLocaleStruct locale{};

private:
    void FreeRecord();
};

extern ZafLocaleData* zafLocale;
extern ZafLocaleData* zafCanonicalLocale;
extern const ZafLocaleStruct zafUSLocale;

ZafLocaleData* InitLocale(const char* name);
int SetLocale(const char* name);
void ReleaseLocale(bool flag);
bool ReadWindowsLocale(ZafLocaleStruct& record);
// A grouping text such as "3;0" into at most 9 group bytes and the 0.
void ReadGrouping(const char* text, char grouping[10]);
// A Windows short-date picture such as "M/d/yyyy" into a date format.
void ConvertShortDate(const char* picture, const char* dateSeparator, char* out, int size);
