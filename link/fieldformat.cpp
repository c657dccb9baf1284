// fieldformat.cpp - field-format conversions: decimal text, pictures, packed
// and zoned decimal, binary, dates and IEEE fields.
#include "core/daynumber.h"
#include "link/fieldformat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/basic.h"
#include "core/byteorder.h"
#include "core/config.h"
#include "core/scanning.h"
#include "files/ufcb.h"
#include "link/fieldsconfig.h"

// Converts numbers to the bytes of a record or screen field and back. numberToFieldText and
// fieldTextToNumber pick a reader or writer by format code and return the bytes used; a result of
// 0 or below means the conversion failed. The decimal writers share one path: toDecimalDigits
// turns the double into digits and a point position, a rounding step cuts them, and the writer
// lays them out from the right. Text reading gathers digits in file-wide accumulator variables, so
// one read must finish before another starts. This pointer must be set before a write whose
// overflow is to use the file's fill character.
ufcb* currentIoUnit = nullptr;

enum { MAX_DIGITS = 60 };

static const double POWERS_OF_TEN[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// value × 10^n for n >= 0, or value / 10^-n.
static double scaleByPowerOfTen(double value, int n)
{
    // Negative powers divide by the positive power, since 10^-n has no exact binary form: 1234
    // with n = -2 becomes 1234 / 100, one rounding, where multiplying by 0.01 would add a second
    // error. Steps of 10^9 keep the last index inside the ten-entry table.
    bool divide = n < 0;
    if (divide)
        n = -n;
    while (n > 9) {
        value = divide ? value / 1e9 : value * 1e9;
        n -= 9;
    }
    return divide ? value / POWERS_OF_TEN[n] : value * POWERS_OF_TEN[n];
}

// An exponent read from text: steps of 10^100, then 10^10, then the table.
static double applyExponent(double value, int n)
{
    bool divide = n < 0;
    if (divide)
        n = -n;
    // The big steps keep the number of roundings low: 10^123 takes one step of 10^100, two of
    // 10^10 and the table entry for 3. The loops leave n at 0 to 9, the range of the table.
    for (; n >= 100; n -= 100)
        value = divide ? value / 1e100 : value * 1e100;
    for (; n >= 10; n -= 10)
        value = divide ? value / 1e10 : value * 1e10;
    return divide ? value / POWERS_OF_TEN[n] : value * POWERS_OF_TEN[n];
}

// Gives count significant digits and the place of the point, so that the value is 0.DIGITS times
// 10^dec: 123.45 with count 5 gives "12345" and dec 3, while 0.05 gives a dec of -1. The sign
// comes back separately. The buffer needs room for count digits and a NUL.
void toDecimalDigits(double value, int count, char* digits, int* dec, bool* negative)
{
    count = clampBetween(1, MAX_DIGITS, count);
    *negative = std::signbit(value) && value != 0;
    // Zero and non-finite values share the all-zero answer, so callers must tell infinity and NaN
    // apart beforehand; numberToFieldText does this for the decimal formats.
    if (value == 0 || !std::isfinite(value)) {
        memset(digits, '0', count);
        digits[count] = 0;
        *dec = 0;
        return;
    }
    char text[MAX_DIGITS + 16];
    snprintf(text, sizeof text, "%.*e", count - 1, fabs(value));
    int n = 0;
    const char* p = text;
    // Copying stops at the "e", which keeps the exponent's digits out of the string, and skips the
    // point whatever character the locale gives it. The exponent printed counts from the first
    // digit, hence the 1 added to get dec.
    for (; *p && *p != 'e'; p++)
        if (*p >= '0' && *p <= '9')
            digits[n++] = *p;
    digits[n] = 0;
    *dec = atoi(p + 1) + 1;
}

// Rounds the digit string at a 0-based position, without the limit the
// decimal texts keep: 1 when the carry ran out of the first digit.
static int roundDigitsAt(char* digits, int position)
{
    // The position is that of the first digit to be cut. A negative one means that the value lies
    // below a tenth of the last kept place, so nothing can round up.
    if (position < 0)
        return 0;
    int length = (int)strlen(digits);
    if (position >= length || digits[position] < '5')
        return 0;
    // Only the digits before the position are meaningful afterwards; the ones behind it keep their
    // old values and the caller must cut them off.
    digits[position] = '0';
    for (int k = position - 1; k >= 0; k--) {
        if (digits[k] < '9') {
            digits[k]++;
            return 0;
        }
        digits[k] = '0';
    }
    // Every digit before the position was a 9, or the position was 0. "996" cut at 2 becomes "100"
    // and returns 1, so the caller counts three digits where it had two. For 0.7 without decimals
    // the position is 0 and the result is a single "1".
    digits[0] = '1';
    for (int k = 1; k < length; k++)
        digits[k] = '0';
    return 1;
}

// The position is held to 15, so a longer number is rounded into its first 15 digits. The decimal
// and picture writers print "0" for any digit from index 15 on, which matches this cut.
int roundDigitString(char* digits, int position)
{
    return position < 0 ? 0 : roundDigitsAt(digits, minOf(position, 15));
}

// ---- reading decimal text -----------------------------------------------------

static uint32_t smallValue;     // exact while below 100000000
static double largeValue;       // after that
static bool usingLarge;
// Counted from 1, since 0 stands for none.
static int badCharacterPosition;       // first character that is not a digit, 0 none
static int currentPosition;

// Called at the start of a text and again at its "E", because mantissa and exponent are gathered
// in the same variables. The bad character position is left alone here: one found in the mantissa
// must still be reported after the exponent was read.
static void resetAccumulator()
{
    smallValue = 0;
    largeValue = 0;
    usingLarge = false;
}

static double accumulatedValue() { return usingLarge ? largeValue : (double)smallValue; }

static void accumulateDigit(int digit)
{
    if (digit < 0 || digit > 9) {
        if (badCharacterPosition == 0)
            badCharacterPosition = currentPosition;
        return;
    }
    // The test comes before the multiplication, so the integer can reach 999999999, which still
    // fits 32 bits. The tenth digit moves the sum into the double.
    if (!usingLarge && smallValue < 100000000) {
        smallValue = smallValue * 10 + digit;
        return;
    }
    if (!usingLarge) {
        largeValue = smallValue;
        usingLarge = true;
    }
    largeValue = largeValue * 10 + digit;
}

// Returns the width when the text is a number, 0 when its form is wrong, and minus the 1-based
// position of the first foreign character otherwise: "12x4" gives -3. Blanks are skipped wherever
// they stand. The decimals passed in apply only when the text has no point: "1234" with 2 decimals
// reads as 12.34.
static int readDecimalText(int code, const uint8_t* field, double* value, int decimals, int width,
                           const char* picture, const FieldsConfig* settings)
{
    char point = settings->decimalPoint ? settings->decimalPoint : '.';
    char other = point == ',' ? '.' : ',';
    // With this setting a text without a point is a whole number, so "1234" stays 1234 whatever
    // decimals the format names.
    if (settings->decimalRequired)
        decimals = 0;
    int sign = 0;                   // 0 none, -1 minus, 1 plus
    bool pointSeen = false, exponentSeen = false;
    // A digit sets this to 1 and a sign adds 1, so it reaches 2 only for a sign behind digits.
    // "-5" and "5-" are both accepted, "5-3" is refused at the 3.
    int events = 0;                 // sign and digit events: 2 is a digit after a trailing sign
    bool afterStartOrSign = true;
    double mantissa = 0;
    int mantissaDigits = 0;         // significant digits of the mantissa
    int digitsSoFar = 0;
    badCharacterPosition = 0;
    resetAccumulator();
    for (int k = 0; k < width; k++) {
        uint8_t c = field[k];
        currentPosition = k + 1;
        if (c == ' ')
            continue;
        if (c == (uint8_t)point) {
            if (pointSeen)
                return 0;
            pointSeen = true;
            // A written point overrides the implied decimals; from here on each digit is counted
            // instead. "12.5" gathers 125 with one decimal and ends as 12.5.
            decimals = 0;
            afterStartOrSign = false;
        } else if (c == (uint8_t)other) {
            afterStartOrSign = false;
        } else if (c == '+' || c == '-') {
            if (sign != 0)
                return 0;
            // A "D" in a picture prints a literal "-", so a "-" read at such a position is skipped
            // and not taken for the sign, provided no sign came before it.
            if (code == FMT_PIC && c == '-' && picture && (picture[k] == 'D' || picture[k] == 'd'))
                continue;
            sign = c == '-' ? -1 : 1;
            events++;
            afterStartOrSign = true;
        } else if (c == 'E' || c == 'e') {
            // An "E" needs something other than a sign in front of it: "E5" and "-E5" are refused,
            // and so is a second "E".
            if (exponentSeen || afterStartOrSign)
                return 0;
            exponentSeen = true;
            // The mantissa is put aside with its sign applied, and the sign and event state start
            // afresh for the exponent. The count of decimals is kept: "1.5E3" is 15 times 1000,
            // divided by 10 at the end.
            mantissa = accumulatedValue() * (sign < 0 ? -1 : 1);
            mantissaDigits = digitsSoFar;
            resetAccumulator();
            sign = 0;
            events = 0;
            afterStartOrSign = true;
        } else {
            if (events == 2)
                return 0;
            accumulateDigit(c - '0');
            events = 1;
            afterStartOrSign = false;
            if (c >= '0' && c <= '9') {
                if (!exponentSeen) {
                    // Leading zeros are not significant but do count as decimals after the point:
                    // "0.05" has one significant digit and two decimals.
                    if (digitsSoFar > 0 || c != '0')
                        digitsSoFar++;
                    if (pointSeen)
                        decimals++;
                }
            }
        }
    }
    // Characters that a picture inserts, such as a currency sign, are no error when the field is
    // read back, so the position is dropped for this format only.
    if (code == FMT_PIC)
        badCharacterPosition = 0;
    else if (badCharacterPosition)
        return -badCharacterPosition;
    double result;
    if (exponentSeen) {
        // The exponent must reach the last column, so a trailing blank or sign makes the text
        // invalid. At least the "E" was read by now, so the width is not 0.
        if (field[width - 1] < '0' || field[width - 1] > '9')
            return 0;
        double exponent = accumulatedValue();
        // Keeps the result within a double's range and the cast to int defined. The limit looks at
        // the size of the exponent, not its sign: "15E306" passes with 306 + 2 - 1 = 307, while
        // "1E308" and "1E-308" are both refused.
        if (exponent >= 10000 || exponent + mantissaDigits - 1 > 307)
            return 0;
        result = applyExponent(mantissa, (int)exponent * (sign < 0 ? -1 : 1));
    } else {
        result = accumulatedValue();
        if (sign < 0)
            result = -result;
    }
    *value = decimals ? scaleByPowerOfTen(result, -decimals) : result;
    return width;
}

// ---- writing decimal text ------------------------------------------------------

// The fill character of the current I/O statement's file, 0 none.
static int fillCharacter() { return currentIoUnit ? currentIoUnit->uffill : 0; }

// Without a fill character an overflow is a failed conversion, returned as 0. With one it counts
// as success: the field is filled and its first column blanked, so "*" in five columns gives "
// ****".
static int overflowFill(uint8_t* field, int width)
{
    int fill = fillCharacter();
    if (!fill)
        return 0;
    memset(field, fill, width);
    if (width > 1)
        field[0] = ' ';
    return width;
}

// N, G, NZ, GZ: n digits of the digit string, d of them decimals, right-aligned.
static int writeFixedDigits(uint8_t* field, int width, const char* digits, int n, int d, bool negative,
                            const FieldsConfig* settings)
{
    char point = settings->decimalPoint ? settings->decimalPoint : '.';
    // The point and a minus each take a column: 12.34 has n = 4 and d = 2 and needs five columns,
    // or six when negative. The decimals are tested on their own, since a small value has fewer
    // digits than decimals.
    if (n > (d > 0 ? width - 1 : width) - (negative ? 1 : 0) || d > (d > 0 ? width - 1 : width))
        return overflowFill(field, width);
    int p = width - 1;
    // An index below 0 is a zero between the point and the first digit: 0.05 has n = 1 and d = 2,
    // so the second decimal printed has index -1. Digits from index 15 on are beyond the rounding
    // limit and print as zeros.
    auto digitAt = [&](int index) { return index < 0 || index >= 15 ? '0' : digits[index]; };
    int index = n - 1;
    for (int k = 0; k < d; k++, index--)
        field[p--] = digitAt(index);
    if (d > 0)
        field[p--] = point;
    bool integerDigit = false;
    for (; index >= 0; index--) {
        field[p--] = digitAt(index);
        integerDigit = true;
    }
    // The zero before the point is optional and appears only if a column is left: 0.05 prints as
    // "0.05" in four columns and as ".05" in three. A negative value goes without it, as "-.05".
    if (!integerDigit && !negative && p >= 0)
        field[p--] = '0';
    // The first width test cannot see this case: -0.05 in three columns passes it, with one digit
    // and two decimals, but ".05" has used every column when the minus is due.
    if (negative) {
        if (p < 0)
            return overflowFill(field, width);
        field[p--] = '-';
    }
    for (; p >= 0; p--)
        field[p] = ' ';
    return width;
}

// The value's digits rounded to the decimals (at most width + 1 of them);
// the count of digits before the cut, 0 for a zero value.
static int roundedDigits(double value, int decimals, int width, char* digits, bool* negative)
{
    int dec;
    // Rounding works on the decimal digits, not on the binary value. 1.005 is stored slightly
    // below itself, but nine digits of it, for a width of 8, read "100500000", and two decimals
    // then give 1.01.
    toDecimalDigits(value, width + 1, digits, &dec, negative);
    if (value == 0)
        return 0;
    int n = dec + decimals;
    return n + roundDigitString(digits, n);
}

static int writeFixed(int code, uint8_t* field, double value, int d, int width, const FieldsConfig* settings)
{
    char digits[MAX_DIGITS + 2];
    bool negative;
    int n = roundedDigits(value, d, width, digits, &negative);
    // Nothing is left after rounding. NZ and GZ show blanks; the other codes show a zero without
    // its sign, so -0.004 with two decimals becomes "0.00".
    if (n < 1) {
        if (code == FMT_NZ || code == FMT_GZ) {
            memset(field, ' ', width);
            return width;
        }
        negative = false;
        n = 0;
    }
    return writeFixedDigits(field, width, digits, n, d, negative, settings);
}

// Prints as many decimals as the value needs, at most rd of them, and changes to exponent form for
// very large or small values. The text is never shortened to fit: what exceeds the width goes to
// overflowFill.
static int writeFloating(int code, uint8_t* field, double value, int width, const FieldsConfig* settings)
{
    if (value == 0) {
        memset(field, ' ', width);
        field[width - 1] = '0';
        return width;
    }
    char digits[MAX_DIGITS + 2];
    int dec;
    bool negative;
    toDecimalDigits(value, minOf(width + 1, 15), digits, &dec, &negative);
    int rd = settings->rd;
    int significant = (int)strlen(digits);
    while (significant > 1 && digits[significant - 1] == '0')
        significant--;
    // Fixed form is used while the value has at most ten integer digits and its first digit is not
    // too far behind the point for rd. With rd = 2, 0.00012 has dec = -3 and takes the exponent
    // form. FMT_GF_FIXED stays in fixed form at any size.
    if (code == FMT_GF_FIXED || (-rd < dec && dec <= 10)) {
        int decimals = maxOf(0, significant - dec);
        if (decimals > rd) {
            // The digits are rounded here only to learn how many decimals remain; writeFixed then
            // rounds the value itself again. With rd = 2, 1.999 becomes "2000", its trailing zeros
            // go, no decimals remain and the field shows 2, not 2.00.
            decimals = rd;
            int at = dec + rd;
            if (roundDigitString(digits, at))
                dec++;
            int keep = minOf(maxOf(dec + rd, 0), (int)strlen(digits));
            while (keep > 0 && digits[keep - 1] == '0')
                keep--;
            decimals = maxOf(0, minOf(rd, keep - dec));
        }
        return writeFixed(FMT_N, field, value, decimals, width, settings);
    }
    char exponent[16];
    // dec counts from a point in front of the first digit, while the text has one digit before the
    // point, hence the difference of one: dec 13 prints as "E+12" and dec -3 as "E-4".
    snprintf(exponent, sizeof exponent, dec > 0 ? "E+%d" : "E-%d", dec > 0 ? dec - 1 : 1 - dec);
    char text[MAX_DIGITS + 24];
    int t = 0;
    if (negative)
        text[t++] = '-';
    text[t++] = digits[0];
    if (significant > 1) {
        text[t++] = settings->decimalPoint ? settings->decimalPoint : '.';
        memcpy(text + t, digits + 1, significant - 1);
        t += significant - 1;
    }
    t += snprintf(text + t, sizeof text - t, "%s", exponent);
    if (t > width)
        return overflowFill(field, width);
    memset(field, ' ', width - t);
    memcpy(field + width - t, text, t);
    return width;
}

// ---- pictures -------------------------------------------------------------------

struct PictureWriter {
    uint8_t* field;
    int width;
    const char* picture;
    const FieldsConfig* settings;
    char currency;
    char separator, point;
    bool negative;
    // What an empty leading position prints at the moment. It is "0" while decimals are still
    // owed, a blank once the point is passed, and "*" after a star position, so it changes as the
    // picture is walked to the left.
    char fill = ' ';

    char leftOf(int pi) const { return pi > 0 ? picture[pi - 1] : 0; }
    // The output of an insertion character: its own when a "#" stands left of it.
    char insertion(int pi) const
    {
        if (leftOf(pi) != '#')
            return fill;
        char c = picture[pi];
        if (c == ')' || c == 'B' || c == 'b')
            return ' ';
        if (c == 'D' || c == 'd')
            return '-';
        return c;
    }
};

// The field filled after an overflow, its trailing sign positions cleared.
static int pictureOverflowFill(uint8_t* field, int width, const char* picture)
{
    if (!overflowFill(field, width))
        return 0;
    // Only a true trailing sign is cleared. A sign next to the same character, or right after the
    // point, belongs to a floating run that serves as digit positions, and keeps the fill.
    char last = picture[width - 1];
    char before = width > 1 ? picture[width - 2] : 0;
    if (last == ')')
        field[width - 1] = ' ';
    else if ((last == '+' || last == '-') && before != '.' && before != last)
        field[width - 1] = ' ';
    else if (width > 1 && strchr("CcDd", before) && strchr("RrBb", last))
        field[width - 1] = field[width - 2] = ' ';
    return width;
}

// Bit 0x80 of the width marks an exponent picture, with the real width in the low seven bits.
// Since a plain width may have that bit too, a "^" must confirm it: 0x8A means 10 columns if one
// stands among the first 10 characters, else 138. Without a picture the bit alone decides.
bool pictureHasExponent(int width, const char* picture)
{
    if (!(width & 0x80) || width > 0xFF)
        return false;
    if (!picture)
        return true;
    return memchr(picture, '^', width & 0x7F) != nullptr;
}

int pictureWidth(int width, const char* picture)
{
    return pictureHasExponent(width, picture) ? (width & 0x7F) : width;
}

// Fills the field from right to left, with pi walking the picture and fo the field. A first phase
// places the digits, a second fills the positions left of them, and an overflow may free a column
// and repeat both. Returns the real width, or 0 when the value does not fit and there is no fill
// character. The picture must hold at least width characters.
static int formatPicture(uint8_t* field, double value, int decimals, int width, const char* picture,
                         const FieldsConfig* settings, const inputstate* state)
{
    bool hasExponent = pictureHasExponent(width, picture);
    width = pictureWidth(width, picture);
    if (width < 1)
        return 0;
    PictureWriter w{field, width, picture, settings, state && state->currencySymbol ? state->currencySymbol : '$',
                    settings->thousandsSeparator ? settings->thousandsSeparator : ',',
                    settings->decimalPoint ? settings->decimalPoint : '.', false};
    char digits[MAX_DIGITS + 2];
    int dec;
    toDecimalDigits(value, width + 1, digits, &dec, &w.negative);
    int n, exponent = 0;
    bool pointReached;
    if (!hasExponent) {
        // Digits to print, decimals included. It can come out negative for a value far below the
        // last decimal, and is then raised to 0.
        n = value == 0 ? 0 : dec + decimals;
        if (value != 0)
            n += roundDigitString(digits, n);
        pointReached = decimals == 0;
    } else {
        // For an exponent picture the decimals argument packs two counts: 0x12 means one integer
        // digit and two fractions. 1234 then prints the digits 123 with exponent 4 - 1 = 3. 9996
        // rounds to 100 with a carry, so dec rises to 5 and the exponent becomes 4.
        int integers = decimals >> 4, fractions = decimals & 15;
        if (value != 0 && roundDigitString(digits, integers + fractions))
            dec++;
        exponent = value == 0 ? 0 : dec - integers;
        n = integers + fractions;
        pointReached = fractions == 0;
    }
    if (digits[0] == '0')
        w.negative = false;
    if (n < 0)
        n = 0;

    int pi = width - 1, fo = width - 1;
    bool signPlaced = false;
    char last = picture[width - 1], before = width > 1 ? picture[width - 2] : 0;
    // A CR or DB pair at the end prints only for a negative value, and with it the sign is
    // settled. Both columns are consumed here, so the phases below start to the left of them.
    if (width > 1 && strchr("CcDd", before) && strchr("RrBb", last)) {
        if (w.negative) {
            field[fo--] = last;
            field[fo--] = before;
            signPlaced = true;
        } else {
            // A picture that starts with "*" fills its sign positions too.
            char c = (picture[0] == '*' || picture[1] == '*') ? '*' : ' ';
            field[fo--] = c;
            field[fo--] = c;
        }
        pi -= 2;
    }
    // A zero is shown only if a "#" or "*" stands right of the point, or anywhere in a picture
    // without a point. "ZZ#" gives "  0", while "ZZZ" leaves the field blank.
    if (value == 0) {
        bool shows = false;
        for (int k = pi; k >= 0 && picture[k] != '.'; k--)
            shows |= picture[k] == '#' || picture[k] == '*';
        if (!shows) {
            memset(field, ' ', width);
            return width;
        }
    }

    int left = n;                   // digits still to print
    bool anyDigit = false, wroteAny = fo < width - 1;
    // Digits past those converted (width + 1 of them) are zeros: the
    // digit string ends there.
    int converted = minOf(static_cast<int>(strlen(digits)), 15);
    auto nextDigit = [&]() {
        int index = --left;
        anyDigit = true;
        return index >= converted ? '0' : digits[index];
    };
    // For 1234.5 with two decimals in "$$,$$#.##" the digits phase writes "1,234.50" from the
    // right, using the "$" positions as digit positions. The one "$" left over is reached by the
    // leading phase, which prints the currency sign: "$1,234.50".
    for (;;) {
        bool overflow = false;
        // Digits phase.
        while (left > 0 && !overflow) {
            if (pi < 0 || fo < 0) {
                overflow = true;
                break;
            }
            char c = picture[pi];
            char out;
            switch (c) {
            case '#': case '$': case '(': case '*': case 'Z': case 'z':
                out = nextDigit();
                break;
            case '+': case '-':
                // Before any digit is placed, a sign with a different neighbour is a trailing
                // sign, as in "###-". In a run such as "---", or right after the point, it is a
                // digit position.
                if (!anyDigit && w.leftOf(pi) != c && w.leftOf(pi) != '.') {
                    if (w.negative) {
                        out = '-';
                        signPlaced = true;
                    } else {
                        out = c == '+' ? '+' : ' ';
                    }
                } else {
                    out = nextDigit();
                }
                break;
            case ')': out = w.negative ? ')' : ' '; break;
            case ',': out = w.separator; break;
            case '.': out = w.point; pointReached = true; break;
            case 'B': case 'b': out = ' '; break;
            case 'D': case 'd': out = '-'; break;
            case '^': {
                // The run of "^" is handled as one piece: up to three print the exponent without
                // padding, four with at least two digits, more with at least three, so exponent 3
                // in "^^^^" is "E+03". An exponent longer than its run is an overflow that
                // dropping a separator cannot cure.
                int k = 0;
                while (pi - k >= 0 && picture[pi - k] == '^')
                    k++;
                char text[16];
                const char* form = k <= 3 ? "E%c%d" : k == 4 ? "E%c%02d" : "E%c%03d";
                int t = snprintf(text, sizeof text, form, exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
                if (t > k || fo - k + 1 < 0)
                    return pictureOverflowFill(field, width, picture);
                for (int j = 0; j < k; j++)
                    field[fo - j] = j < t ? text[t - 1 - j] : ' ';
                pi -= k;
                fo -= k;
                wroteAny = true;
                continue;
            }
            default: out = c;
            }
            field[fo--] = out;
            pi--;
            wroteAny = true;
        }
        // Leading phase.
        if (!overflow) {
            bool currencyPending, signPending;
            // The digits ran out before the point, so the decimals between are zeros: 0.05 in
            // "ZZ.ZZ" prints "  .05". The currency sign and the minus have to wait until the point
            // is passed, or they would land among the decimals.
            if (!pointReached) {
                w.fill = '0';
                currencyPending = signPending = false;
            } else {
                w.fill = ' ';
                currencyPending = signPending = true;
            }
            // No digit was placed, so the value shows as zero and must not carry a minus.
            if (!anyDigit) {
                w.negative = false;
                signPending = false;
            }
            // In this mode a minus may take a free "$", "*" or "Z" position beside the digits,
            // though the picture has no sign character. -12 in "ZZZZ" prints " -12"; without the
            // mode the same picture overflows.
            bool s36 = settings->s36Mode != 0;
            for (; pi >= 0 && fo >= 0; pi--, fo--) {
                char c = picture[pi];
                char left = w.leftOf(pi);
                char out;
                switch (c) {
                case '#':
                    if (s36 && pi == 0 && w.negative && !signPlaced) {
                        out = '-';
                        signPlaced = true;
                    } else {
                        out = '0';
                    }
                    break;
                case '$':
                    if (s36 && !currencyPending) {
                        out = w.fill;
                    } else if (s36 && signPending && w.negative && !signPlaced) {
                        out = '-';
                        signPlaced = true;
                        signPending = false;
                    } else {
                        w.fill = ' ';
                        if (currencyPending) {
                            out = w.currency;
                            currencyPending = false;
                        } else {
                            out = w.insertion(pi);
                        }
                    }
                    break;
                case '(': case '+': case '-':
                    // The first sign position left of the digits takes the sign and the rest of
                    // the run prints the fill: -5 in "----#" gives "   -5". The second condition
                    // serves a trailing sign when nothing has been written yet.
                    if (signPending || (!wroteAny && left != c)) {
                        if (w.negative) {
                            out = c == '(' ? '(' : '-';
                            signPlaced = true;
                        } else {
                            out = c == '+' ? '+' : (s36 && wroteAny ? '0' : ' ');
                        }
                        signPending = false;
                    } else {
                        out = w.fill;
                    }
                    break;
                case '*':
                    if (s36 && !currencyPending) {
                        out = '0';
                    } else if (s36 && signPending && w.negative && !signPlaced) {
                        out = '-';
                        signPlaced = true;
                        signPending = false;
                    } else if (s36 && signPending && !w.negative && !pointReached) {
                        out = '0';
                    } else {
                        w.fill = '*';
                        out = '*';
                    }
                    break;
                case ',':
                    if (s36 && left == '$' && currencyPending && signPending && w.negative && !signPlaced) {
                        out = '-';
                        signPlaced = true;
                        signPending = false;
                    } else if (left == '#') {
                        out = w.separator;
                    } else if (left == '*') {
                        out = '*';
                    } else if (left == '$' && currencyPending) {
                        out = w.currency;
                        currencyPending = false;
                    } else {
                        out = w.fill;
                    }
                    break;
                case '.':
                    out = w.point;
                    w.fill = ' ';
                    // Left of the point the currency sign and the minus become due, and unused
                    // positions turn blank.
                    currencyPending = signPending = true;
                    pointReached = true;
                    break;
                case 'Z': case 'z':
                    if (s36 && signPending && w.negative && !signPlaced) {
                        out = '-';
                        signPlaced = true;
                        signPending = false;
                    } else {
                        out = w.fill;
                    }
                    break;
                default:
                    out = w.insertion(pi);
                }
                field[fo] = out;
                wroteAny = true;
            }
            // A negative value whose minus found no place counts as an overflow, since the field
            // would otherwise read as positive.
            if (!w.negative || signPlaced)
                return width;
            overflow = true;
        }
        // Overflow: with a fill character, drop the leftmost separator and
        // go on with the leftmost picture character once more.
        if (!fillCharacter())
            return 0;
        int q = fo + 1;
        while (q < width && field[q] != (uint8_t)w.separator)
            q++;
        if (q >= width)
            return pictureOverflowFill(field, width, picture);
        // Moves the text left of the separator one column right, over the separator, which frees a
        // column at the left. 12345 in "#,###" first gives "2,345" with the 1 left over; the field
        // becomes "22345", and using the leftmost "#" again writes the 1: "12345".
        memmove(field + fo + 2, field + fo + 1, q - (fo + 1));
        fo++;
        pi = 0;
    }
}

// ---- packed and zoned decimal --------------------------------------------------

// The significant digits of a packed or zoned field as they are read.
// Digits past the room, which no double tells apart, count as a power of
// ten.
struct FieldDigits {
    enum { ROOM = 400 };
    char text[ROOM];
    int count = 0;
    int dropped = 0;

    void add(int digit)
    {
        // Leading zeros are not stored, so count is the number of significant digits, and stays 0
        // for a field of zeros.
        if (count == 0 && digit == 0)
            return;
        if (count < ROOM)
            text[count++] = static_cast<char>('0' + digit);
        else
            dropped++;
    }
    // The number the digits make with decimals of them after the point,
    // rounded once to the nearest double: a field reads as the value it
    // was written from, whatever the number of its digits.
    double value(int decimals, bool negative) const
    {
        static const double EXACT_POWERS[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // Every dropped digit makes the kept ones worth ten times more, which is the same as one
        // decimal less.
        decimals -= dropped;
        uint64_t whole = 0;
        for (int k = 0; k < count && k < 19; k++)
            whole = whole * 10 + static_cast<uint64_t>(text[k] - '0');
        double result;
        // Integers up to 2^53 and powers of ten up to 10^22 are exact doubles, so 12345 with two
        // decimals is one correctly rounded division by 100. Anything else goes through strtod as
        // text such as "12345e-30".
        if (count < 19 && whole <= (uint64_t{1} << 53) && BETWEEN(0, 22, decimals)) {
            // Both exact, so the one division rounds once.
            result = static_cast<double>(whole) / EXACT_POWERS[decimals];
        } else {
            char number[ROOM + 24];
            snprintf(number, sizeof number, "%.*se%d", count, text, -decimals);
            result = strtod(number, nullptr);
        }
        return negative ? -result : result;
    }
};

// Each byte holds two digits, except that the low half of the last one is the sign: 12 34 5D with
// two decimals is -123.45. Returns -1 for a half-byte above 9 in a digit place, and 0 for an
// unknown sign.
static int readPacked(const uint8_t* field, double* value, int decimals, int width, const FieldsConfig* settings)
{
    int k = 0;
    // Leading zero bytes add nothing. A field of zero bytes alone has no sign half-byte and is
    // refused, with the value left untouched.
    while (k < width && field[k] == 0)
        k++;
    if (k == width)
        return 0;
    FieldDigits digits;
    bool negative = false;
    for (; k < width; k++) {
        int high = field[k] >> 4, low = field[k] & 15;
        if (high > 9)
            return -1;
        digits.add(high);
        if (k < width - 1) {
            if (low > 9)
                return -1;
            // A sign of D means negative, and so does 0 outside the s36 mode; C and F are
            // positive.
            digits.add(low);
        } else if (low == 0xD || (low == 0 && !settings->s36Mode)) {
            negative = true;
        } else if (low != 0xC && low != 0xF) {
            return 0;
        }
    }
    *value = digits.value(decimals, negative);
    return width;
}

// PD keeps every digit the field has room for (2w - 1 of them), each as
// the value has it.
static int writePacked(uint8_t* field, double value, int decimals, int width)
{
    char digits[MAX_DIGITS + 2];
    int dec;
    bool negative;
    toDecimalDigits(value, 2 * width, digits, &dec, &negative);
    int converted = static_cast<int>(strlen(digits));
    int n = 0;
    if (value != 0) {
        n = dec + decimals;
        n += roundDigitsAt(digits, n);
        n = maxOf(n, 0);
    }
    // One half-byte belongs to the sign, so three bytes hold five digits. The field is not touched
    // when the value does not fit.
    if (n > 2 * width - 1)
        return 0;
    // Half-bytes from the right: the sign, then the n digits, then zeros.
    memset(field, 0, width);
    int halves = 2 * width;
    auto setHalf = [&](int h, int v) {
        uint8_t& b = field[h / 2];
        b = (h & 1) ? (uint8_t)((b & 0xF0) | v) : (uint8_t)((b & 0x0F) | (v << 4));
    };
    // A written zero ends in the half-byte F, so readPacked does not mistake it for a field of
    // zero bytes.
    setHalf(halves - 1, negative ? 0xD : 0xF);
    for (int k = 0; k < n; k++) {
        int index = n - 1 - k;
        setHalf(halves - 2 - k, index >= converted ? 0 : digits[index] - '0');
    }
    return width;
}

static int readZoned(const uint8_t* field, double* value, int decimals, int width)
{
    FieldDigits digits;
    bool negative = false;
    for (int k = 0; k < width; k++) {
        uint8_t c = field[k];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c == ' ' && digits.count == 0)
            digit = 0;
        else if (k == width - 1 && c == '{')
            digit = 0;
        else if (k == width - 1 && c >= 'A' && c <= 'I')
            digit = c - 'A' + 1;
        else if (k == width - 1 && c == '}')
            digit = 0, negative = true;
        else if (k == width - 1 && c >= 'J' && c <= 'R')
            digit = c - 'J' + 1, negative = true;
        else
            return 0;
        digits.add(digit);
    }
    *value = digits.value(decimals, negative);
    return width;
}

// ZD keeps 16 significant digits as the value has them; digits past the
// 16th are "0".
static int writeZoned(uint8_t* field, double value, int decimals, int width)
{
    enum { ZONED_DIGITS = 16 };
    char digits[MAX_DIGITS + 2];
    int dec;
    bool negative;
    toDecimalDigits(value, width + 1, digits, &dec, &negative);
    int n = 0;
    if (value != 0) {
        n = dec + decimals;
        n += roundDigitsAt(digits, minOf(n, ZONED_DIGITS));
    }
    // The value rounded away to nothing: the field becomes all zeros, without a negative mark.
    if (n < 1) {
        n = 0;
        negative = false;
    }
    if (n > width)
        return 0;
    memset(field, '0', width);
    for (int k = 0; k < n; k++) {
        int index = n - 1 - k;
        field[width - 1 - k] = index >= ZONED_DIGITS ? '0' : digits[index];
    }
    if (negative) {
        uint8_t& c = field[width - 1];
        // The last digit takes the negative mark that readZoned expects: "5" becomes "N" and "0"
        // becomes "}".
        c = c == '0' ? '}' : (uint8_t)('J' + c - '1');
    }
    return width;
}

// ---- binary, dates and IEEE fields ----------------------------------------------

static int32_t readBinary(const uint8_t* field, int width, bool highFirst)
{
    uint8_t top = highFirst ? field[0] : field[width - 1];
    // Starting from all ones extends the sign of a short negative field: the bytes FF FE, high
    // byte first, give -2 rather than 65534. The width must be 1 to 4, which the callers check.
    uint32_t v = (top & 0x80) ? 0xFFFFFFFFu : 0;
    for (int k = 0; k < width; k++) {
        uint8_t b = highFirst ? field[k] : field[width - 1 - k];
        v = (v << 8) | b;
    }
    return (int32_t)v;
}

static void writeBinary(uint8_t* field, int width, int32_t v, bool highFirst)
{
    uint32_t u = (uint32_t)v;
    // Writes the low bytes of the number: 258 in two bytes is 01 02 with the high byte first and
    // 02 01 otherwise. Whether the value fits is for the caller to test.
    for (int k = 0; k < width; k++)
        field[highFirst ? width - 1 - k : k] = (uint8_t)(u >> (8 * k));
}

static const char* dateMask(const FieldsConfig* settings)
{
    return settings->dateFormat[0] ? settings->dateFormat : "Y/M/D";
}

// B, BL, BH: a negative scaled value must lie above the lowest value of w
// bytes (the lowest itself is refused, a value just above it rounds to it);
// any other must round half up to below the highest plus one.
static int writeInteger(uint8_t* field, double value, int decimals, int width, bool highFirst)
{
    double v = scaleByPowerOfTen(value, decimals);
    double limit = std::ldexp(1.0, 8 * width - 1);
    double rounded = v < 0 ? std::trunc(v - 0.5) : std::trunc(v + 0.5);
    // For two bytes the limit is 32768: -32767.6 rounds to -32768 and is stored, while 32767.5
    // would round to 32768 and is refused. The test is written as a negated condition so that NaN,
    // for which every comparison is false, is refused too.
    if (!(v < 0 ? v > -limit : rounded < limit))
        return 0;
    writeBinary(field, width, (int32_t)rounded, highFirst);
    return width;
}

// Returns the number of bytes written, or 0 when the value does not fit or the code or width is
// not usable. The IEEE formats ignore the width and write their fixed length, so the field must
// have room for up to nine bytes.
int numberToFieldText(int code, uint8_t* field, const double* value, int decimals, int width, const char* picture,
                      const FieldsConfig* settings, const inputstate* state, int byteSwap)
{
    double v = *value;
    // An infinite or undefined value has no digits: it fits no decimal,
    // picture, packed or zoned field (it would otherwise read as 0).
    if (!std::isfinite(v)) {
        // The codes not listed go on to the main switch: the IEEE formats can store such a value,
        // and the binary ones refuse it by their range test.
        switch (code) {
        case FMT_PIC: {
            int w = pictureWidth(width, picture);
            return w > 0 && picture ? pictureOverflowFill(field, w, picture) : 0;
        }
        case FMT_GF: case FMT_GF_FIXED: case FMT_GZ: case FMT_NZ: case FMT_N: case FMT_G:
            return width > 0 ? overflowFill(field, width) : 0;
        case FMT_PD: case FMT_ZD:
            return 0;
        default:
            break;
        }
    }
    switch (code) {
    case FMT_PIC:
        return formatPicture(field, v, decimals, width, picture, settings, state);
    case FMT_GF:
    case FMT_GF_FIXED:
        return width > 0 ? writeFloating(code, field, v, width, settings) : 0;
    case FMT_GZ:
    case FMT_NZ:
    case FMT_N:
    case FMT_G:
        if (width < 1)
            return 0;
        // Decimals -1: the free format that PRINT shows numbers in.
        if (decimals < 0 && (code == FMT_N || code == FMT_G))
            return writeFloating(FMT_GF, field, v, width, settings);
        return writeFixed(code, field, v, decimals, width, settings);
    case FMT_PD:
        return width > 0 ? writePacked(field, v, decimals, width) : 0;
    case FMT_ZD:
        return width > 0 ? writeZoned(field, v, decimals, width) : 0;
    case FMT_B:
    case FMT_BL:
    case FMT_BH:
        if (!BETWEEN(1, 4, width))
            return 0;
        return writeInteger(field, v, decimals, width, code == FMT_BH || (code == FMT_B && byteSwap));
    case FMT_DT:
    case FMT_DH:
    case FMT_DL: {
        if (!BETWEEN(1, 4, width))
            return 0;
        double r = v < 0 ? std::trunc(v - 0.5) : std::trunc(v + 0.5);
        // A value outside the 32-bit range, NaN included, becomes -1 before the conversion to a
        // day number, since casting it would be undefined.
        int32_t number = (r >= INT32_MIN && r <= INT32_MAX) ? (int32_t)r : -1;
        writeBinary(field, width, dayNumberFromValue(number, dateMask(settings)), code == FMT_DH);
        return width;
    }
    case FMT_L:
    case FMT_D:
        memcpy(field, &v, 8);
        if (byteSwap)
            reverseBytes8(field);
        if (code == FMT_L) {
            field[8] = 0;
            return 9;
        }
        return 8;
    case FMT_S: {
        float f = (float)v;
        memcpy(field, &f, 4);
        if (byteSwap)
            reverseBytes4(field);
        if (settings->s36Mode) {
            field[4] = 0;
            return 5;
        }
        return 4;
    }
    default:
        return 0;
    }
}

// Returns the bytes consumed when the field was read, else 0 or a negative number. The value is
// only meaningful after a positive result; some failures leave it as it was.
int fieldTextToNumber(int code, const uint8_t* field, double* value, int decimals, int width, const char* picture,
                      const FieldsConfig* settings, const inputstate* state, int byteSwap)
{
    switch (code) {
    case FMT_PIC:
        // An exponent picture keeps its count of fraction digits in the low four bits of decimals,
        // as formatPicture packs them, and only that part applies to reading.
        return readDecimalText(code, field, value, pictureHasExponent(width, picture) ? (decimals & 0x0F) : decimals,
                               pictureWidth(width, picture), picture,
                               settings);
    case FMT_GF:
    case FMT_GF_FIXED:
    case FMT_GZ:
    case FMT_NZ:
    case FMT_N:
    case FMT_G: {
        int read = readDecimalText(code, field, value, decimals, width, picture, settings);
        // More digits than a double holds: no number, not infinity.
        return read > 0 && !std::isfinite(*value) ? 0 : read;
    }
    case FMT_PD:
        return readPacked(field, value, decimals, width, settings);
    case FMT_ZD:
        return readZoned(field, value, decimals, width);
    case FMT_B:
    case FMT_BL:
    case FMT_BH:
    case FMT_DT:
    case FMT_DH:
    case FMT_DL: {
        if (!BETWEEN(1, 4, width))
            return 0;
        bool highFirst = code == FMT_BH || code == FMT_DH || ((code == FMT_B || code == FMT_DT) && byteSwap);
        double result = readBinary(field, width, highFirst);
        if (code == FMT_DL || code == FMT_DH || (code == FMT_DT && !byteSwap))
            result = formatDayNumber((int32_t)result, dateMask(settings), nullptr, 0);
        *value = scaleByPowerOfTen(result, -decimals);
        return width;
    }
    case FMT_L:
    case FMT_D: {
        uint8_t bytes[8];
        // The bytes are swapped in a copy, so the caller's field stays unchanged. The ninth byte
        // of an L field is counted but not looked at.
        memcpy(bytes, field, 8);
        if (byteSwap)
            reverseBytes8(bytes);
        memcpy(value, bytes, 8);
        return code == FMT_L ? 9 : 8;
    }
    case FMT_S: {
        uint8_t bytes[4];
        memcpy(bytes, field, 4);
        if (byteSwap)
            reverseBytes4(bytes);
        float f;
        memcpy(&f, bytes, 4);
        *value = f;
        return settings->s36Mode ? 5 : 4;
    }
    default:
        *value = 0;
        return 0;
    }
}
