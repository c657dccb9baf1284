// fieldformat.h - conversions between numbers and the bytes of FORM fields.
//
// Every number a program prints, writes to a record or reads from text goes
// through numberToFieldText and fieldTextToNumber. The format is the code the
// FORM compiler stores for each format word:
//
//   code  word  field                                            width
//    6    PIC(  edited by a picture of exactly width characters  picture
//   14    GF    decimal text, floating decimals                  given
//   15    GZ    as NZ                                            given
//   16    NZ    decimal text, fixed decimals, blank when zero    given
//   17    N     decimal text, fixed decimals                     given
//   18    G     as N                                             given
//   19    PD    packed decimal, sign in the last half-byte       given
//   20    ZD    zoned decimal, sign overpunched on the last byte given
//   21    B     two's complement, low byte first (swap: high)    1..4
//   22    BL    two's complement, low byte first                 1..4
//   23    BH    two's complement, high byte first                1..4
//   24    L     IEEE double and one zero byte                    9
//   25    D     IEEE double                                      8
//   26    S     IEEE single (and a zero byte in S36MODE)         4 or 5
//   28    DT    day number, low byte first                       1..4
//   29    DH    day number, high byte first                      1..4
//   30    DL    day number, low byte first                       1..4
//   32    -     as GF, never in exponent form                    given
//
// The conversions keep their reading state in statics: main thread only.
#pragma once

#include <cstdint>

struct FieldsConfig;
struct inputstate;
struct ufcb;

// The file of the I/O statement the program side is executing, none
// between statements; its fill character replaces a decimal field a value
// does not fit.
extern ufcb* currentIoUnit;

enum : int {
    FMT_PIC = 6, FMT_GF = 14, FMT_GZ = 15, FMT_NZ = 16, FMT_N = 17, FMT_G = 18, FMT_PD = 19, FMT_ZD = 20,
    FMT_B = 21, FMT_BL = 22, FMT_BH = 23, FMT_L = 24, FMT_D = 25, FMT_S = 26, FMT_DT = 28, FMT_DH = 29,
    FMT_DL = 30, FMT_GF_FIXED = 32,
};

// Writes the field for *value. The bytes written (the width; 9, 8, 4 or 5
// for L, D and S), or 0 when the value does not fit and no fill applies.
// The fill character of the file of the I/O statement being executed
// (currentIoUnit) replaces a decimal field the value does not fit.
// N and G with decimals -1 write the free format (as GF). For PIC, decimals counts the digit positions after the point; when bit
// 0x80 of width is set (a picture with an exponent) its high four bits are
// the integer and its low four the fraction digit positions, and the width
// is the low seven bits.
int numberToFieldText(int code, uint8_t* field, const double* value, int decimals, int width, const char* picture,
                      const FieldsConfig* settings, const inputstate* state, int byteSwap);
// Reads the field into *value. The width (9, 8, 4 or 5 for L, D and S) on
// success; for decimal text minus the 1-based position of the first
// character not allowed; 0 for any other invalid field.
int fieldTextToNumber(int code, const uint8_t* field, double* value, int decimals, int width, const char* picture,
                      const FieldsConfig* settings, const inputstate* state, int byteSwap);

// A PIC width with bit 0x80 set: a picture with an exponent when the
// characters its low seven bits count hold a "^" (such a picture always
// does, and a picture without an exponent never holds one); otherwise the
// whole value is the width of a picture of 128 characters or more.
bool pictureHasExponent(int width, const char* picture);
// The number of characters of the picture a PIC width describes.
int pictureWidth(int width, const char* picture);

// The decimal digits of |value| rounded to count significant digits (at
// most 60), NUL-ended; *dec makes the value 0.d1d2... x 10^dec. Zero gives
// "0" digits and dec 0.
void toDecimalDigits(double value, int count, char* digits, int* dec, bool* negative);
// Rounds the digit string at a 0-based position (limited to 15; negative
// changes nothing). 1 when the carry ran out of the first digit (the string
// is then "1" and zeros, and the caller counts one digit more), else 0.
int roundDigitString(char* digits, int position);
