// format.h - the framework's printf-like and scanf-like engines. They parse
// the conversion specifications only; every conversion letter is served by a
// function registered in a table, so that conversions follow the current
// locale. Format data objects are written and read through such formats.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "regclean/framework/data.h"

// Output flags.
enum : uint32_t {
    ZAF_FORMAT_ALTERNATE = 0x1, ZAF_FORMAT_LEFT = 0x4, ZAF_FORMAT_LONG_DOUBLE = 0x8, ZAF_FORMAT_LONG = 0x10,
    ZAF_FORMAT_QUAD = 0x20, ZAF_FORMAT_SHORT = 0x40, ZAF_FORMAT_ZERO = 0x80, ZAF_FORMAT_ALT_DIGITS = 0x100,
    ZAF_FORMAT_CURRENCY = 0x200, ZAF_FORMAT_PARENTHESES = 0x400, ZAF_FORMAT_GROUPING = 0x800,
    ZAF_FORMAT_SPACE = 0x1000, ZAF_FORMAT_PLUS = 0x2000, ZAF_FORMAT_OBJECT = 0x4000,
};
// Input flags.
enum : uint32_t {
    ZAF_SCAN_LONG = 0x1, ZAF_SCAN_SHORT = 0x2, ZAF_SCAN_SUPPRESS = 0x4, ZAF_SCAN_LONG_DOUBLE = 0x8,
    ZAF_SCAN_NO_SKIP = 0x20, ZAF_SCAN_CURRENCY = 0x200, ZAF_SCAN_PARENTHESES = 0x400,
    ZAF_SCAN_GROUPING = 0x800, ZAF_SCAN_OBJECT = 0x4000,
};

// The output cursor with the capacity of the buffer it writes: at + 1 never
// passes end, which is kept for the terminator. cut records that text was lost.
struct ZafFormatOutput {
    char* at;
    char* end;
    bool cut = false;

    void Put(const char* text, long length);
    void Put(const char* text);
    void Fill(char c, long count);
    void Terminate() { *at = '\0'; }

private:
    long Room(long count);
};

// An output function takes its arguments from args, writes its text at out.
using ZafOutputFunction = void (*)(va_list* args, ZafFormatOutput& out, char letter, uint32_t flags, int width,
                                   int precision);
// An input function reads at *input, takes its destination from args unless
// suppressed, may consume more of *format, and answers the assignments made
// (0 or 1) or a negative value that ends the scan.
using ZafInputFunction = int (*)(va_list* args, const char** input, char letter, uint32_t flags, int width,
                                 const char** format);

enum { ZAF_CONVERSION_CAPACITY = 40 };

// False when the table holds its 40 entries already.
bool RegisterOutputConversion(char letter, ZafOutputFunction function);
bool RegisterInputConversion(char letter, ZafInputFunction function);
// True the first time for one set of conversions, after making sure the
// internationalisation is set up (its conversions follow the current locale).
bool FirstRegistration(bool& registered);
void RegisterIntegerConversions();
void RegisterRealConversions();
void RegisterStringConversions();

// Answers the characters written into buffer, at most bufferSize - 1; a
// terminator always follows them.
int zafFormat(ZafFormatOutput& out, const char* format, va_list* args);
int zafVsprintf(char* buffer, int bufferSize, const char* format, va_list args);
int zafSprintf(char* buffer, int bufferSize, const char* format, ...);
// Answers the assignments made, or -1 when the format ends right after a "%".
int zafVScan(const char* input, const char* format, va_list args);
int zafScan(const char* input, const char* format, ...);

// The first line of text (at most 63 characters) into out, which holds 64
// bytes; answers the text after the newline, null when there is none.
const char* FormatLine(char* out, const char* text);
enum { ZAF_FORMAT_LINE_SIZE = 64 };

// Values written and read through format texts; "Z" passes the object itself.
class ZafFormatData : public ZafData {
public:
    ZafFormatData() = default;
    ZafFormatData(const ZafFormatData& source) = default;
    ZAF_CLASS_IDENTITY;

    // The length written, 0 when the text does not fit bufferLength bytes.
    virtual int FormattedText(char* buffer, int bufferLength, const char* format) = 0;

protected:
    int FormatSelf(char* buffer, int bufferLength, const char* format);
    int ScanSelf(const char* text, const char* format);
};
