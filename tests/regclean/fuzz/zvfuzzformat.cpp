// zvfuzzformat - runs the framework's format and scan engines on random
// formats, values and inputs: each run builds one conversion specification
// (flags, width, precision, letter, any of them malformed or cut off) between
// random literal text, passes the arguments that specification takes, and
// writes into a buffer of random capacity; then scans random input with a
// random specification into destinations of the right type. A fault ends the
// process with the sanitizers' report.
//   zvfuzzformat [--seed N] [--runs N] [--locale NAME]
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "regclean/framework/codeset.h"
#include "regclean/framework/data.h"
#include "regclean/framework/format.h"
#include "regclean/framework/stringdata.h"

namespace {

// Every random choice draws from this one generator, so a seed reproduces a run sequence only as
// long as the number and order of draws stay the same. Adding a draw anywhere changes everything
// after it.
std::mt19937_64 rng;

// The result lies in 0 to n - 1, and n must be positive, since zero would divide by zero.
int below(int n)
{
    return static_cast<int>(rng() % static_cast<uint64_t>(n));
}

bool chance(int percent)
{
    return below(100) < percent;
}

// This gives up to three bytes from 1 to 255. Zero is left out because it would end the format
// early, and a percent sign is dropped because it would start a second specification for which no
// argument is passed.
std::string literal(bool forScan)
{
    std::string text;
    for (int n = below(4); n > 0; n--) {
        char c = static_cast<char>(1 + below(255));
        if (c == '%')
            continue;
        if (forScan && chance(30))
            c = ' ';
        text += c;
    }
    return text;
}

std::string number()
{
    // The last entry does not fit into 32 bits, so the engines' parsing of widths and precisions
    // also meets an overflow.
    static const char* const numbers[] = {"0", "1", "5", "12", "24", "25", "63", "99", "300", "1000000", "99999999999"};
    return numbers[below(sizeof numbers / sizeof numbers[0])];
}

// The flags and the letter are kept beside the finished text because they decide which argument
// types go with it. A letter of 0 means the specification was cut off, and stars counts the int
// arguments that must come before the value.
struct Spec {
    std::string text;
    std::string flags;
    char letter = 0;
    int stars = 0;
    bool has(char flag) const { return flags.find(flag) != std::string::npos; }
};

Spec outputSpec()
{
    Spec s;
    static const char flagChars[] = "#-0+ ,$@aZhlLq";
    static const char letters[] = "diouxXeEfFgGcsn%kZ";
    for (int n = below(4); n > 0; n--)
        s.flags += flagChars[below(sizeof flagChars - 1)];
    s.text = "%" + s.flags;
    // A fifth of the specifications take their width from an argument; half of the rest, 40 in
    // 100, have it as digits, and the others have none.
    if (chance(20)) {
        s.text += "*";
        s.stars++;
    } else if (chance(50)) {
        s.text += number();
    }
    if (chance(40)) {
        s.text += ".";
        if (chance(25)) {
            s.text += "*";
            s.stars++;
        } else if (chance(80)) {
            s.text += number();
        }
    }
    // Three in 100 stay without a letter and end in the middle of the specification.
    if (chance(97)) {
        s.letter = letters[below(sizeof letters - 1)];
        s.text += s.letter;
    }
    return s;
}

// The pointer returned belongs to holder, so the caller must keep that string alive and unchanged
// until the format call is done. One in ten is null.
const char* randomText(std::string& holder)
{
    if (chance(10))
        return nullptr;
    holder.clear();
    for (int n = below(40); n > 0; n--)
        holder += static_cast<char>(1 + below(255));
    return holder.c_str();
}

double randomReal()
{
    static const double specials[] = {0.0, -0.0, 1.5, -2.5, 0.125, 9.999, 1e-300, 5e-324, 1e308, -1e21,
                                      0.1, 123456789.0, 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0};
    if (chance(40))
        return specials[below(sizeof specials / sizeof specials[0])];
    // Random bits reach every kind of double, with denormals and NaNs among them, and spread over
    // all exponents. The copy through memcpy keeps within the aliasing rules.
    uint64_t bits = rng();
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

template <typename... Args>
void format(std::vector<char>& buffer, const std::string& text, const Spec& spec, Args... args)
{
    // A starred width or precision is an int that comes before the value, so leaving one out would
    // shift all later arguments. The width passed lies within -2999 to 2999 and the precision
    // within -1000 to 999. Both are drawn even when no star needs them.
    int width = static_cast<int>(rng()), precision = static_cast<int>(rng() % 2000) - 1000;
    if (spec.stars == 0)
        zafSprintf(buffer.data(), static_cast<int>(buffer.size()), text.c_str(), args...);
    else if (spec.stars == 1)
        zafSprintf(buffer.data(), static_cast<int>(buffer.size()), text.c_str(), width % 3000, args...);
    else
        zafSprintf(buffer.data(), static_cast<int>(buffer.size()), text.c_str(), width % 3000, precision, args...);
}

void outputRun(ZafStringData& object)
{
    Spec spec = outputSpec();
    // Text after a specification without its letter would complete it.
    bool complete = spec.letter && spec.letter != 'Z';
    std::string text = literal(false) + spec.text + (complete ? literal(false) : "");
    // The capacity runs from 1 to 300, so there is room for at least the terminator.
    std::vector<char> buffer(1 + below(300));
    std::string holder;
    bool longValue = spec.has('l') || spec.has('q');
    // With the Z flag the value comes from an object. The cast matters because a variadic call
    // does not convert to the base class. The test of the letter comes first because strchr would
    // find the string's own terminator for a letter of 0.
    if (spec.has('Z') && spec.letter && strchr("diouxXeEfFgGcs", spec.letter)) {
        format(buffer, text, spec, static_cast<ZafFormatData*>(&object));
        return;
    }
    switch (spec.letter) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        // The l and q flags widen the argument to a long; passing an int there would leave the
        // engine reading bytes that were never given.
        if (longValue)
            format(buffer, text, spec, static_cast<long>(rng()));
        else
            format(buffer, text, spec, static_cast<int>(rng()));
        break;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
        format(buffer, text, spec, randomReal());
        break;
    case 'c':
        format(buffer, text, spec, static_cast<int>(rng()));
        break;
    case 's':
        format(buffer, text, spec, randomText(holder));
        break;
    case 'n': {
        int32_t n32 = 0;
        int16_t n16 = 0;
        // The l and q flags outweigh h, so the 16-bit destination is used only when h stands
        // without them.
        if (spec.has('h') && !longValue)
            format(buffer, text, spec, &n16);
        else
            format(buffer, text, spec, &n32);
        break;
    }
    // A percent sign, an unregistered letter, Z or a missing letter takes no value, only the
    // starred ints.
    default:
        format(buffer, text, spec);
    }
    // A text that fits has its zero inside the buffer. Without one, strlen runs past the vector,
    // which the address sanitizer reports; otherwise the length test ends the process and names
    // the format.
    if (strlen(buffer.data()) >= buffer.size()) {
        fprintf(stderr, "output past its capacity for format %s\n", text.c_str());
        abort();
    }
}

Spec scanSpec()
{
    Spec s;
    // In a scan the star suppresses the assignment and takes no int argument, so it is an ordinary
    // flag here and stars stays 0.
    static const char flagChars[] = "$*,@LZhl+-";
    static const char letters[] = "dDioOuxXeEfFgGsc[n%kZ";
    for (int n = below(3); n > 0; n--)
        s.flags += flagChars[below(sizeof flagChars - 1)];
    s.text = "%" + s.flags;
    if (chance(40))
        s.text += number();
    if (chance(10))
        s.text += "." + number();
    if (chance(97)) {
        s.letter = letters[below(sizeof letters - 1)];
        s.text += s.letter;
        if (s.letter == '[') {
            // Three of these sets have no closing bracket, so the scan set runs on into the
            // following literal or to the end of the format. The others cover a leading bracket, a
            // reversed range and a minus at the edge.
            static const char* const sets[] = {"0-9]", "^ ]", "]a-c]", "z-a]", "^", "", "a-", "-]"};
            s.text += sets[below(sizeof sets / sizeof sets[0])];
        }
    }
    return s;
}

std::string scanInput()
{
    static const char* const pieces[] = {"12", "-7", "(42)", "0x1f", "017", "1.5e3", "1,5", "-0", " ", "  ",
                                         "abc", "%", ")", "(", "e", "+", "9999999999999999999999", "\xA0", "."};
    std::string input;
    for (int n = below(5); n > 0; n--) {
        if (chance(70))
            input += pieces[below(sizeof pieces / sizeof pieces[0])];
        else
            input += static_cast<char>(1 + below(255));
    }
    return input;
}

void scanRun(ZafStringData& object)
{
    Spec spec = scanSpec();
    bool complete = spec.letter && spec.letter != 'Z';
    std::string format = literal(true) + spec.text + (complete ? literal(true) : "");
    std::string input = scanInput();
    // The room is exactly the whole input and a terminator, so a text conversion that stores more
    // is reported at its first extra byte.
    std::vector<char> text(input.size() + 1);
    int32_t i32;
    int16_t i16;
    long l;
    float f;
    double d;
    long double ld;
    const char* in = input.c_str();
    const char* fmt = format.c_str();
    bool object_ = spec.has('Z');
    // The destination must have the width the engine will write. D, O and X take a long, and E and
    // F a double, without an l flag; h is tested before l, and L before l.
    switch (spec.letter) {
    case 'd': case 'D': case 'i': case 'o': case 'O': case 'u': case 'x': case 'X':
        if (object_)
            zafScan(in, fmt, static_cast<ZafFormatData*>(&object));
        else if (spec.has('h'))
            zafScan(in, fmt, &i16);
        else if (spec.has('l') || spec.letter == 'D' || spec.letter == 'O' || spec.letter == 'X')
            zafScan(in, fmt, &l);
        else
            zafScan(in, fmt, &i32);
        break;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
        if (object_)
            zafScan(in, fmt, static_cast<ZafFormatData*>(&object));
        else if (spec.has('L'))
            zafScan(in, fmt, &ld);
        else if (spec.has('l') || spec.letter == 'E' || spec.letter == 'F')
            zafScan(in, fmt, &d);
        else
            zafScan(in, fmt, &f);
        break;
    case 's': case 'c': case '[':
        if (object_)
            zafScan(in, fmt, static_cast<ZafFormatData*>(&object));
        else
            zafScan(in, fmt, text.data());
        break;
    case 'n':
        if (spec.has('h'))
            zafScan(in, fmt, &i16);
        else
            zafScan(in, fmt, &i32);
        break;
    default:
        zafScan(in, fmt);
    }
}

}   // namespace

int main(int argc, char** argv)
{
    unsigned long seed = 1, runs = 20000;
    const char* locale = "C";
    // Options come in pairs of name and value; a last name without a value is ignored, and so are
    // unknown names.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--seed") == 0)
            seed = strtoul(argv[i + 1], nullptr, 10);
        else if (strcmp(argv[i], "--runs") == 0)
            runs = strtoul(argv[i + 1], nullptr, 10);
        else if (strcmp(argv[i], "--locale") == 0)
            locale = argv[i + 1];
    }
    // The locale must be set before I18nInitialize reads the conventions from it.
    if (!setlocale(LC_ALL, locale)) {
        fprintf(stderr, "zvfuzzformat: no locale %s\n", locale);
        return 2;
    }
    rng.seed(seed);
    zafDataManager = new ZafDataManager;
    I18nInitialize(nullptr);
    {
        // The inner block destroys the object before the international data and the data manager
        // go.
        ZafStringData object("object text");
        for (unsigned long run = 0; run < runs; run++) {
            outputRun(object);
            scanRun(object);
            // Scans with the Z flag can change the object's text, so it is reset once it grows
            // past 1000 characters to keep later runs short.
            if (object.Length() > 1000)
                object.SetText("object text");
        }
    }
    // The registered users of international data are told to release it while the data manager
    // still exists.
    NotifyI18n(true);
    delete zafDataManager;
    printf("zvfuzzformat: %lu runs from seed %lu under %s\n", runs, seed, locale);
    return 0;
}
