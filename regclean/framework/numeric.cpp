// numeric.cpp - the integer and real conversions of the format engine, which
// follow the current locale: digits, decimal separators, digit groups, signs
// and their positions, parentheses and currency symbols.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "regclean/framework/format.h"
#include "regclean/framework/locale.h"
#include "regclean/framework/zafstring.h"

namespace {

// Where a sign goes; the locale's sign positions name these places
// differently for integers and reals.
enum SignPlace { PLACE_NONE, PLACE_PARENTHESES, PLACE_FIRST, PLACE_AFTER_CURRENCY, PLACE_AFTER_DIGITS, PLACE_LAST };

// Position 2 means after the currency symbol here but last in realPlace, so the two tables can't
// be merged. A position outside 0 to 4 gives PLACE_NONE, and writeNumber then writes no sign at
// all.
SignPlace integerPlace(int position)
{
    static const SignPlace places[] = {PLACE_PARENTHESES, PLACE_FIRST, PLACE_AFTER_CURRENCY, PLACE_AFTER_DIGITS, PLACE_LAST};
    return position >= 0 && position <= 4 ? places[position] : PLACE_NONE;
}

// Agrees with integerPlace for 0 and 1 only; 2, 3 and 4 mean last, after the currency symbol and
// after the digits. realOutput passes this function to writeNumber as its placeOf.
SignPlace realPlace(int position)
{
    static const SignPlace places[] = {PLACE_PARENTHESES, PLACE_FIRST, PLACE_LAST, PLACE_AFTER_CURRENCY, PLACE_AFTER_DIGITS};
    return position >= 0 && position <= 4 ? places[position] : PLACE_NONE;
}

// Before a current locale is set, numbers follow the built-in United States record. The result
// refers to the live record, not to a copy.
const ZafLocaleStruct& currentLocale()
{
    return zafLocale ? zafLocale->locale : zafUSLocale;
}

// The number's text without sign or currency, as the conversion built it.
struct Digits {
    // The text has no terminator, so only length says where it ends. Add silently drops what
    // doesn't fit.
    char text[1200];
    int length = 0;
    int prefix = 0;          // "0x" counted in the length
    long trailingZeros = 0;  // fraction zeros beyond the 24 digits written,
    int zerosAt = -1;        // inserted here (-1: after the digits)
    void Add(char c) { if (length < static_cast<int>(sizeof text) - 1) text[length++] = c; }
    void Add(const char* s) { while (*s) Add(*s++); }
};

// Inserts the separator between the digit groups of text[0..integerDigits),
// nearest the end first; a group of 0 ends the list and repeats the group before.
void groupDigits(Digits& d, int integerDigits, const char* grouping, const char* separator)
{
    // Collects the cut positions from the right, then copies the text once and puts a separator
    // before each marked index. Grouping 3,0 on 1234567 marks 4 and 1 and gives 1,234,567;
    // grouping 3,2,0 marks 4 and 2 and gives 12,34,567.
    if (!separator || !*separator || integerDigits <= 0)
        return;
    char out[sizeof d.text];
    int n = 0;
    int marks[400];
    int markCount = 0;
    int group = 0;
    int size = grouping[0] > 0 ? grouping[0] : 0;
    // left is the number of digits still in front of the cut; at 0 or less the loop stops, so no
    // separator comes before the first digit.
    for (int left = integerDigits - size; size > 0 && left > 0 && markCount < 400; left -= size) {
        marks[markCount++] = left;
        // A positive entry becomes the next size and a 0 keeps the present one. A negative entry,
        // or the end of the ten bytes, stops grouping and leaves the remaining digits together.
        if (group < 9 && grouping[group + 1] > 0)
            size = grouping[++group];
        else if (group < 9 && grouping[group + 1] == 0)
            ;   // the last group repeats
        else
            break;
    }
    int sepLength = static_cast<int>(strlen(separator));
    // Copies the full length, so text behind the integer digits would move along unchanged.
    for (int i = 0; i < d.length; i++) {
        for (int m = 0; m < markCount; m++)
            if (marks[m] == i && n + sepLength < static_cast<int>(sizeof out) - 1)
                for (int k = 0; k < sepLength; k++)
                    out[n++] = separator[k];
        if (n < static_cast<int>(sizeof out) - 1)
            out[n++] = d.text[i];
    }
    memcpy(d.text, out, n);
    d.length = n;
}

// Writes sign, currency, fill and digits around the number as the flags and
// the locale say.
void writeNumber(ZafFormatOutput& out, const Digits& digits, bool negative, uint32_t flags, int width,
                 int precision, SignPlace (*placeOf)(int))
{
    // The order of the output calls below is the layout of the number: blanks, opening sign or
    // parenthesis, leading currency, prefix, zeros, digits, then the trailing parts. The width is
    // worked out first because the blanks on the left are written before anything else.
    const ZafLocaleStruct& loc = currentLocale();
    bool currency = flags & ZAF_FORMAT_CURRENCY;
    const char* sign;
    SignPlace place;
    if (negative) {
        sign = loc.negativeSign;
        // The parentheses flag overrides the locale's sign position, but for negative values only.
        place = flags & ZAF_FORMAT_PARENTHESES ? PLACE_PARENTHESES : placeOf(loc.negSignPrecedes);
    } else {
        // Without the plus flag a positive value has an empty sign, which takes no width wherever
        // it is placed.
        sign = flags & ZAF_FORMAT_PLUS ? loc.positiveSign : "";
        place = placeOf(loc.posSignPrecedes);
    }
    bool symbolBefore = negative ? loc.negCurrencyPrecedes : loc.posCurrencyPrecedes;
    bool symbolSpace = negative ? loc.negSpaceSeparation : loc.posSpaceSeparation;
    const char* open = loc.beginParenthesis ? loc.beginParenthesis : "(";
    const char* close = loc.endParenthesis ? loc.endParenthesis : ")";

    // This count is compared with the field width. It covers digits, added zeros and sign, but not
    // the currency symbol or its space, which come on top of the width.
    long counted = digits.length + digits.trailingZeros;
    // A value that is not negative gets one blank where the opening parenthesis would stand, hence
    // the 1.
    if (place == PLACE_PARENTHESES)
        counted += negative ? static_cast<long>(strlen(open) + strlen(close)) : 1;
    else if (place != PLACE_NONE)
        counted += static_cast<long>(strlen(sign));
    bool left = flags & ZAF_FORMAT_LEFT;
    // Left alignment wins over zero fill, since zeros behind the digits would change the number.
    bool zero = (flags & ZAF_FORMAT_ZERO) && !left;
    if (!left && !zero)
        out.Fill(' ', width - std::max(counted, static_cast<long>(precision)));

    if (place == PLACE_PARENTHESES)
        out.Put(negative ? open : " ");
    else if (place == PLACE_FIRST)
        out.Put(sign);
    if (currency && symbolBefore) {
        out.Put(loc.currencySymbol);
        if (symbolSpace)
            out.Put(" ");
        if (place == PLACE_PARENTHESES && !negative)
            out.Put(" ");
    }
    if (place == PLACE_AFTER_CURRENCY)
        out.Put(sign);
    // The prefix goes out before any zeros: 0x2a in a width of 6 has a count of 4, so two zeros
    // follow "0x" and the result is 0x002a.
    out.Put(digits.text, digits.prefix);
    if (zero)
        out.Fill('0', width - counted);
    // Does not meet the zero fill above: integerOutput clears the zero flag when a precision is
    // given, and realOutput passes -1. The value 7 with precision 3 becomes 007.
    if (precision > counted)
        out.Fill('0', precision - counted);
    // Splits the digits where the extra fraction zeros belong. In the exponent form that is before
    // the "e"; at the end they would change the exponent.
    int zerosAt = digits.zerosAt >= 0 ? digits.zerosAt : digits.length;
    out.Put(digits.text + digits.prefix, zerosAt - digits.prefix);
    out.Fill('0', digits.trailingZeros);
    out.Put(digits.text + zerosAt, digits.length - zerosAt);
    if (left)
        out.Fill(' ', width - std::max(counted, static_cast<long>(precision)));
    // This sign stands before a trailing currency symbol, while PLACE_LAST below puts it behind
    // the symbol.
    if (place == PLACE_AFTER_DIGITS)
        out.Put(sign);
    if (currency && !symbolBefore) {
        if (symbolSpace)
            out.Put(" ");
        out.Put(loc.currencySymbol);
    }
    if (place == PLACE_LAST)
        out.Put(sign);
    else if (place == PLACE_PARENTHESES && negative)
        out.Put(close);
}

// A data object in place of a value: no data class of the framework holds a
// number, so the object is taken from the arguments and nothing is written.
bool objectArgument(va_list* args, uint32_t flags)
{
    // The argument must be consumed even though nothing is written, or the next conversion would
    // read it as its own value. The list comes by pointer so that the caller's position moves too.
    if (!(flags & ZAF_FORMAT_OBJECT))
        return false;
    (void)va_arg(*args, ZafFormatData*);
    return true;
}

// Positional digits of value from the digit string (ten digits, then up to
// nine multipliers for 10, 100, ...).
void decimalDigits(Digits& d, unsigned long value, const char* digitString)
{
    // A missing string, or one with fewer than ten digits, is replaced by the ASCII digits, so the
    // indexes 0 to 9 below are valid.
    const char* ds = digitString && strlen(digitString) >= 10 ? digitString : "0123456789";
    int multipliers = std::min(static_cast<int>(strlen(ds)) - 10, 9);
    char reversed[32];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>(value % 10);
        value /= 10;
    } while (value);
    // With multipliers, each nonzero digit is followed by the sign for its place, as long as there
    // is one for the highest place: 305 becomes 3, the sign for 100, then 5. Larger numbers fall
    // through to plain positional digits.
    if (multipliers > 0 && n <= multipliers + 1) {
        for (int k = n - 1; k >= 0; k--) {
            int digit = reversed[k];
            if (digit == 0)
                continue;
            if (!(k == 2 && digit == 1 && k == n - 1))
                d.Add(ds[digit]);
            if (k > 0)
                d.Add(ds[9 + k]);
        }
        // The loop skips zeros, so the value 0 has written nothing yet and needs its one digit
        // here.
        if (d.length == 0)
            d.Add(ds[0]);
        return;
    }
    while (n)
        d.Add(ds[static_cast<int>(reversed[--n])]);
}

// Reads one argument, reduces it to a sign and a magnitude, builds the digits for the letter's
// base and leaves signs, fill and currency to writeNumber.
void integerOutput(va_list* args, ZafFormatOutput& out, char letter, uint32_t flags, int width, int precision)
{
    if (objectArgument(args, flags))
        return;
    bool isSigned = letter == 'd' || letter == 'i';
    bool shortValue = flags & ZAF_FORMAT_SHORT;
    bool longValue = flags & (ZAF_FORMAT_LONG | ZAF_FORMAT_QUAD);
    uint32_t bits;
    // Both long and quad are read as a long, and only the low 32 bits are kept. A short arrives
    // promoted to int, so it is read as one.
    if (longValue)
        bits = static_cast<uint32_t>(va_arg(*args, long));
    else
        bits = static_cast<uint32_t>(va_arg(*args, int));
    bool negative = false;
    unsigned long magnitude;
    if (isSigned) {
        // A short keeps the low 16 bits: 70000 is written as 4464.
        long value = shortValue ? static_cast<int16_t>(bits) : static_cast<int32_t>(bits);
        negative = value < 0;
        // Subtracting from an unsigned 0 gives the magnitude without a signed overflow, whatever
        // the lowest value is.
        magnitude = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    } else {
        magnitude = shortValue ? static_cast<uint16_t>(bits) : bits;
    }
    if (precision >= 0)
        flags &= ~ZAF_FORMAT_ZERO;

    const ZafLocaleStruct& loc = currentLocale();
    Digits d;
    // Zero with a precision of 0 writes no digits; the sign, fill and currency still follow.
    if (!(magnitude == 0 && precision == 0)) {
        if (letter == 'o') {
            char octal[16];
            int n = 0;
            for (unsigned long v = magnitude; v || n == 0; v /= 8)
                octal[n++] = static_cast<char>('0' + v % 8);
            // Zero already starts with "0", so the alternate form adds none.
            if ((flags & ZAF_FORMAT_ALTERNATE) && octal[n - 1] != '0')
                d.Add('0');
            while (n)
                d.Add(octal[--n]);
        } else if (letter == 'x' || letter == 'X') {
            const char* hex = letter == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
            if ((flags & ZAF_FORMAT_ALTERNATE) && magnitude != 0) {
                d.Add(letter == 'x' ? "0x" : "0X");
                // Tells writeNumber to put fill zeros behind these two characters.
                d.prefix = 2;
            }
            char reversed[16];
            int n = 0;
            for (unsigned long v = magnitude; v || n == 0; v /= 16)
                reversed[n++] = hex[v % 16];
            while (n)
                d.Add(reversed[--n]);
        } else {
            decimalDigits(d, magnitude, flags & ZAF_FORMAT_ALT_DIGITS ? loc.altDigits : loc.defDigits);
            if (flags & ZAF_FORMAT_GROUPING) {
                bool money = flags & ZAF_FORMAT_CURRENCY;
                // The text holds nothing but integer digits here, so its whole length is grouped.
                // Amounts use the locale's monetary groups and separator.
                groupDigits(d, d.length, money ? loc.monGrouping : loc.grouping,
                            money ? loc.monThousandsSeparator : loc.thousandsSeparator);
            }
        }
    }
    writeNumber(out, d, negative, flags, width, precision, integerPlace);
}

// The exact decimal expansion of a double: value = d0.d1d2... x 10^exponent.
struct Decimal {
    char digits[800];
    int count = 0;
    int exponent = 0;

    // The value must be finite: an infinity or NaN prints without an "e", and the search below
    // would find nothing. realOutput returns for both before it gets here. The sign is dropped and
    // taken from the value later.
    explicit Decimal(double value)
    {
        char text[840];
        // 770 significant digits hold every double's expansion exactly.
        auto result = std::to_chars(text, text + sizeof text - 1, std::fabs(value), std::chars_format::scientific, 770);
        *result.ptr = '\0';
        const char* e = strchr(text, 'e');
        // Collects the digits and passes over the point: 1234.5 gives the digits 12345 followed by
        // zeros, and exponent 3.
        for (const char* p = text; p < e; p++)
            if (*p >= '0' && *p <= '9' && count < static_cast<int>(sizeof digits))
                digits[count++] = *p;
        exponent = atoi(e + 1);
    }
    // The digit of 10^power.
    int At(int power) const
    {
        // For 1234.5, At(3) is 1, At(0) is 4 and At(-1) is 5. Places outside the stored digits
        // read as 0, so callers may ask for any power.
        int index = exponent - power;
        return index >= 0 && index < count ? digits[index] - '0' : 0;
    }
};

// Digits of 10^high down to 10^low, rounded by the digit after them: 5 or
// more adds one, and a carry past the first digit answers true (a new "1").
bool roundedDigits(const Decimal& x, int high, int low, char* out)
{
    // out needs room for high - low + 1 characters and gets no terminator. For 9.96 with high 0
    // and low -1 the digits are 9 and 9 and the next is 6: both turn to 0 and the answer is true,
    // so the caller writes 10.0.
    int n = 0;
    for (int p = high; p >= low; p--)
        out[n++] = static_cast<char>('0' + x.At(p));
    // An exact half goes up, not to the even digit: 2.5 without a fraction becomes 3, and 0.125
    // with two places becomes 0.13.
    if (x.At(low - 1) < 5)
        return false;
    for (int i = n - 1; i >= 0; i--) {
        if (out[i] != '9') {
            out[i]++;
            return false;
        }
        out[i] = '0';
    }
    return true;
}

void fixedForm(Digits& d, const Decimal& x, int precision, bool point, const char* separator, uint32_t flags,
               const ZafLocaleStruct& loc, bool& allZero)
{
    // A value below 1 starts at the units place, which supplies the "0" before the separator.
    int high = std::max(x.exponent, 0);
    char text[1200];
    bool carry = roundedDigits(x, high, -precision, text);
    int integerDigits = high + 1;
    if (carry)
        d.Add('1');
    // Leading zeros of the integer part are not written, but one "0" is.
    int first = 0;
    while (first < integerDigits - 1 && text[first] == '0' && !carry)
        first++;
    for (int i = first; i < integerDigits; i++)
        d.Add(text[i]);
    // Grouping must happen before the separator and fraction are added: d started empty, so its
    // length is now the count of integer digits.
    int written = d.length;
    if (flags & ZAF_FORMAT_GROUPING) {
        bool money = flags & ZAF_FORMAT_CURRENCY;
        groupDigits(d, written, money ? loc.monGrouping : loc.grouping,
                    money ? loc.monThousandsSeparator : loc.thousandsSeparator);
    }
    if (point)
        d.Add(separator);
    for (int i = 0; i < precision; i++)
        d.Add(text[integerDigits + i]);
    // Reports whether the rounded digits are all zero, which realOutput uses to drop the sign:
    // -0.001 with two places is written 0.00. A carry means there is a 1.
    allZero = !carry;
    for (int i = 0; i < integerDigits + precision && allZero; i++)
        allZero = text[i] == '0';
}

// Writes one digit, the fraction and the exponent. The precision must stay below the 64 characters
// of text; realOutput limits it to 24.
void exponentForm(Digits& d, const Decimal& x, int precision, bool point, const char* separator, char letter,
                  bool isZero, bool& allZero)
{
    int exponent = isZero ? 0 : x.exponent;
    char text[64];
    // A carry means the digits were all nines and are now zeros: 9.99 with one place becomes 1.0
    // with the exponent raised from 0 to 1.
    if (roundedDigits(x, exponent, exponent - precision, text)) {
        text[0] = '1';
        exponent++;
    }
    d.Add(text[0]);
    if (point)
        d.Add(separator);
    for (int i = 1; i <= precision; i++)
        d.Add(text[i]);
    d.zerosAt = d.length;   // more fraction zeros go before the exponent
    allZero = true;
    for (int i = 0; i <= precision; i++)
        allZero = allZero && text[i] == '0';
    d.Add(letter == 'E' || letter == 'G' ? 'E' : 'e');
    d.Add(exponent < 0 ? '-' : '+');
    char number[8];
    int magnitude = std::abs(exponent);
    int n = 0;
    do {
        number[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    // The exponent has at least two digits, so 5 is written e+05.
    if (n < 2)
        number[n++] = '0';
    while (n)
        d.Add(number[--n]);
}

// Trailing fraction zeros, and a separator left at the end, go.
void trimFraction(Digits& d, const char* separator, int exponentAt)
{
    int sepLength = static_cast<int>(strlen(separator));
    char* text = d.text;
    int end = exponentAt;
    char* sep = nullptr;
    // Keeps the last match before the exponent. The caller leaves grouping out of this form, so a
    // thousands separator can't be taken for the decimal one.
    for (int i = 0; i + sepLength <= end; i++)
        if (strncmp(text + i, separator, sepLength) == 0)
            sep = text + i;
    // Without a separator the zeros belong to the integer part, and trimming would turn 100 into
    // 1.
    if (!sep)
        return;
    int keep = end;
    // 1.500 becomes 1.5; 2.000 loses its zeros and then the separator as well, giving 2.
    while (keep > sep - text + sepLength && text[keep - 1] == '0')
        keep--;
    if (keep == sep - text + sepLength)
        keep = static_cast<int>(sep - text);
    // Closes the gap by moving the exponent, if there is one, up to the last digit kept.
    memmove(text + keep, text + end, d.length - end);
    d.length -= end - keep;
}

void realOutput(va_list* args, ZafFormatOutput& out, char letter, uint32_t flags, int width, int precision)
{
    if (objectArgument(args, flags))
        return;
    double value = va_arg(*args, double);
    // NaN and the infinities go out as fixed words, without width, sign flags or currency.
    if (std::isnan(value)) {
        out.Put("NaN");
        return;
    }
    if (std::isinf(value)) {
        out.Put(value < 0 ? "-Inf" : "+Inf");
        return;
    }
    const ZafLocaleStruct& loc = currentLocale();
    bool alternate = flags & ZAF_FORMAT_ALTERNATE;
    bool general = letter == 'g' || letter == 'G';
    if (precision < 0)
        precision = 6;
    int extraZeros = 0;
    // At most 24 digits are worked out and the rest are counted as zeros: a precision of 30 with
    // "f" leaves 6 for writeNumber to add. The general form without "#" would trim them, so it
    // counts none.
    if (precision > 24) {
        if (!general || alternate)
            extraZeros = precision - 24;
        precision = 24;
    }
    const char* separator = flags & ZAF_FORMAT_CURRENCY ? loc.monDecimalSeparator : loc.decimalSeparator;
    Decimal x(value);
    bool isZero = value == 0;
    Digits d;
    bool allZero = false;
    if (letter == 'f' || letter == 'F') {
        fixedForm(d, x, precision, precision != 0 || alternate, separator, flags, loc, allZero);
    } else if (letter == 'e' || letter == 'E') {
        exponentForm(d, x, precision, precision != 0 || alternate, separator, letter, isZero, allZero);
    } else {
        // In the general form the precision counts significant digits, and there must be at least
        // one.
        if (precision == 0)
            precision = 1;
        double magnitude = std::fabs(value);
        int integerDigits = magnitude >= 1 ? x.exponent + 1 : 0;
        // Fixed form is for zero and for values from 0.0001 up whose integer part fits the
        // precision. With precision 6, 1234.5 has 4 integer digits and gets 2 fraction digits;
        // 1234567 has 7 and becomes 1.23457e+06.
        bool fixed = integerDigits <= precision && (magnitude >= 1 || isZero || magnitude >= 0.0001);
        int exponentAt;
        if (fixed) {
            int fraction = precision - integerDigits;
            fixedForm(d, x, fraction, fraction != 0 || alternate, separator, flags & ~ZAF_FORMAT_GROUPING, loc,
                      allZero);
            exponentAt = d.length;
        } else {
            exponentForm(d, x, precision - 1, precision - 1 != 0 || alternate, separator, letter, isZero, allZero);
            exponentAt = d.length;
            // Steps back over the exponent digits and sign to the "e", where the fraction ends for
            // trimFraction.
            while (exponentAt > 0 && d.text[exponentAt - 1] != 'e' && d.text[exponentAt - 1] != 'E')
                exponentAt--;
            exponentAt--;
        }
        if (!alternate) {
            trimFraction(d, separator, exponentAt);
            d.zerosAt = -1;   // without "#" no zeros go beyond 24 digits
        }
    }
    d.trailingZeros = extraZeros;
    // A negative value written as zero carries no sign.
    bool negative = std::signbit(value) && !allZero;
    // The precision is already used up in the fraction digits; passing it on would add zeros in
    // front.
    writeNumber(out, d, negative, flags, width, -1, realPlace);
}

// ---- input ----

bool endsNumber(char c, char nextFormat, bool parenthesis)
{
    // nextFormat is the format character after the conversion, so in "%d/%d" a slash may end the
    // first number. Other text directly behind the digits makes the number fail.
    return c == '\0' || zafIsSpace(static_cast<unsigned char>(c)) || c == nextFormat || (parenthesis && c == ')');
}

// Skips white space unless told not to, and an opening parenthesis.
bool startNumber(const char** input, uint32_t flags)
{
    if (!(flags & ZAF_SCAN_NO_SKIP))
        while (zafIsSpace(static_cast<unsigned char>(**input)))
            ++*input;
    // The parenthesis is consumed at once and isn't given back if the number then fails.
    if (**input == '(') {
        ++*input;
        return true;
    }
    return false;
}

// Where a number read ends: -1 when it may not end there (or has no digit),
// 0 when nothing is to be stored, 1 when the caller stores the value.
int endNumber(va_list* args, const char** input, const char* p, int digits, char nextFormat, bool parenthesis,
              uint32_t flags)
{
    // On failure the input stays where the number began, since it moves only after this test.
    if (digits == 0 || !endsNumber(*p, nextFormat, parenthesis))
        return -1;
    // The closing parenthesis is taken if present but not required: "(12" followed by a blank is
    // accepted.
    if (parenthesis && *p == ')')
        p++;
    *input = p;
    // A suppressed number is read past without taking an argument, so the arguments stay in step
    // with the conversions that store.
    if (flags & ZAF_SCAN_SUPPRESS)
        return 0;
    if (flags & ZAF_SCAN_OBJECT) {
        (void)va_arg(*args, ZafFormatData*);
        return -1;   // no data class of the framework holds a number
    }
    return 1;
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Larger than any base, so one comparison with the base rejects every other character.
    return 99;
}

// Gathers the accepted characters first and converts them only after endNumber has approved the
// end and asked for a value.
int integerInput(va_list* args, const char** input, char letter, uint32_t flags, int width, const char** format)
{
    if (letter == 'D' || letter == 'O' || letter == 'X')
        flags |= ZAF_SCAN_LONG;
    char lower = static_cast<char>(letter == 'D' ? 'd' : letter == 'O' ? 'o' : letter == 'X' ? 'x' : letter);
    int base = lower == 'o' ? 8 : lower == 'x' ? 16 : 10;
    bool automatic = lower == 'i';
    bool isSigned = lower == 'd' || lower == 'i';
    // Keeps the sign, prefix and digits within the 40 characters of text.
    if (width <= 0 || width >= 40)
        width = 39;
    bool parenthesis = startNumber(input, flags);
    const char* p = *input;
    char text[40];
    int n = 0, digits = 0;
    bool negative = false;
    if ((*p == '-' || *p == '+') && n < width) {
        negative = *p == '-';
        text[n++] = *p++;
    }
    // With "i" the prefix chooses the base: 0x1F is 31 and 017 is 15. A lone 0 is read in base 8
    // with the same result.
    if (automatic && *p == '0') {
        base = (p[1] == 'x' || p[1] == 'X') ? 16 : 8;
    }
    while (n < width && *p) {
        // An "x" is accepted only directly after a single 0. The digit count starts again, so "0x"
        // with nothing behind it is refused.
        if ((automatic || lower == 'x') && (*p == 'x' || *p == 'X') && digits == 1 && text[n - 1] == '0' && base == 16) {
            text[n++] = *p++;
            digits = 0;
            continue;
        }
        if (digitValue(*p) >= base)
            break;
        text[n++] = *p++;
        digits++;
    }
    if (int end = endNumber(args, input, p, digits, **format, parenthesis, flags); end <= 0)
        return end;
    // The digits after the sign and any "0x".
    unsigned long magnitude = 0;
    for (int i = 0; i < n; i++) {
        int v = digitValue(text[i]);
        // Signs and the "x" are passed over here; for -0x1F the magnitude goes 0, 1, 31.
        if (v < base && !(text[i] == 'x' || text[i] == 'X'))
            magnitude = magnitude * base + v;
        // The mask keeps the low bits exact, so a number too large wraps to its low 32 bits:
        // 99999999999 is stored as 1215752191.
        magnitude &= 0xffffffffffffUL;   // held below any overflow; stored as 32 bits
    }
    long value = static_cast<long>(magnitude);
    if (negative)
        value = -value;
    // Parentheses mean negative, and they reverse a sign inside: (5) is -5 and (-5) is 5.
    if (parenthesis)
        value = -value;
    if (!isSigned && negative)
        value = static_cast<long>(static_cast<uint32_t>(value));
    // The flags must match the type behind the caller's pointer, because they decide how many
    // bytes are written. A long still receives a 32-bit value, sign extended.
    if (flags & ZAF_SCAN_SHORT)
        *va_arg(*args, int16_t*) = static_cast<int16_t>(value);
    else if (flags & ZAF_SCAN_LONG)
        *va_arg(*args, long*) = static_cast<long>(static_cast<int32_t>(value));
    else
        *va_arg(*args, int32_t*) = static_cast<int32_t>(value);
    return 1;
}

// Rewrites the input into plain ASCII form, with "-" and "." in place of the locale's own texts,
// and lets from_chars convert that.
int realInput(va_list* args, const char** input, char letter, uint32_t flags, int width, const char** format)
{
    if (letter == 'E' || letter == 'F')
        flags |= ZAF_SCAN_LONG;
    // Leaves room for the terminator. The width counts characters stored in text, so a sign or
    // separator of several characters counts as one.
    if (width <= 0 || width >= 350)
        width = 349;
    const ZafLocaleStruct& loc = currentLocale();
    const char* decimal = flags & ZAF_SCAN_CURRENCY ? loc.monDecimalSeparator : loc.decimalSeparator;
    bool parenthesis = startNumber(input, flags);
    const char* p = *input;
    char text[352];
    int n = 0, digits = 0;
    bool point = false, exponent = false, signAllowed = true;
    // An absent or empty locale text matches nothing; without that test an empty sign would match
    // everywhere. p is captured by reference, so the test follows the reading position.
    auto starts = [&](const char* s) { return s && *s && strncmp(p, s, strlen(s)) == 0; };
    while (n < width && *p) {
        if (signAllowed && (starts(loc.positiveSign) || starts(loc.negativeSign) || *p == '+' || *p == '-')) {
            // The locale's signs are tried before the ASCII ones, the negative one first.
            bool minus = starts(loc.negativeSign) || (!starts(loc.positiveSign) && *p == '-');
            const char* s = starts(loc.negativeSign) ? loc.negativeSign : starts(loc.positiveSign) ? loc.positiveSign : nullptr;
            p += s ? strlen(s) : 1;
            text[n++] = minus ? '-' : '+';
        } else if (*p >= '0' && *p <= '9') {
            text[n++] = *p++;
            // Exponent digits don't count, so an exponent can't stand in for a missing number.
            if (!exponent)
                digits++;
        } else if (!point && !exponent && starts(decimal)) {
            p += strlen(decimal);
            text[n++] = '.';
            point = true;
        } else if (!exponent && digits && (*p == 'e' || *p == 'E')) {
            text[n++] = *p++;
            exponent = true;
            // One sign may follow the "e"; the continue skips the line below that forbids signs
            // again.
            signAllowed = true;
            continue;
        } else {
            // Thousands separators stop the reading: with the separator "," the text 1,234 ends
            // after the 1 and fails, unless the format expects a comma there.
            break;
        }
        signAllowed = false;
    }
    if (int end = endNumber(args, input, p, digits, **format, parenthesis, flags); end <= 0)
        return end;
    text[n] = '\0';
    double value = 0;
    // from_chars accepts a leading minus but not a plus.
    const char* begin = text[0] == '+' ? text + 1 : text;
    // Takes the longest valid start, so "1e" reads as 1. A result out of range leaves value at its
    // 0.
    std::from_chars(begin, text + n, value, std::chars_format::general);
    if (parenthesis)
        value = -value;
    // The long double flag is tested first, then long for a double; with neither, the argument is
    // a float. Capital E and F set the long flag above.
    if (flags & ZAF_SCAN_LONG_DOUBLE)
        *va_arg(*args, long double*) = value;
    else if (flags & ZAF_SCAN_LONG)
        *va_arg(*args, double*) = value;
    else
        *va_arg(*args, float*) = static_cast<float>(value);
    return 1;
}

}   // namespace

void RegisterIntegerConversions()
{
    static bool registered = false;
    if (!FirstRegistration(registered))
        return;
    for (char c : {'d', 'i', 'o', 'u', 'x', 'X'})
        RegisterOutputConversion(c, integerOutput);
    // D and O are input letters only; integerInput treats them as d and o with a long result.
    for (char c : {'d', 'D', 'i', 'o', 'O', 'u', 'x', 'X'})
        RegisterInputConversion(c, integerInput);
}

void RegisterRealConversions()
{
    static bool registered = false;
    if (!FirstRegistration(registered))
        return;
    for (char c : {'e', 'E', 'f', 'F', 'g', 'G'}) {
        RegisterOutputConversion(c, realOutput);
        RegisterInputConversion(c, realInput);
    }
}
