// fieldspecfuzz.cpp - zvfuzzfields: field specifications, however malformed,
// end in a block or an error number. Each input is one run: its first three
// bytes choose the options (relaxed specifications, a window on a longer
// field, S36 mode, the BUTTONS form), the window's rows and its columns; the
// rest, cut at newlines, is a string array of specifications. The array is
// parsed into blocks, as highlight attributes and, string by string, as
// cells of a multi-value control, and every string is read as a key part.
// A block that was accepted must lie inside the window; a block of the
// allocator still live after the run is a leak: both abort, as does any
// report of the sanitizers.
//
//   zvfuzzfields [--seed N] [--runs N] [--max-len N] [--last FILE] [SEED-FILE...]
//
// The seeds are the files named (each one input, as --last writes it) and,
// unless only files are run, the built-in specifications; every seed runs
// once as it is, then --runs mutated inputs (default 10000) of at most
// --max-len bytes (default 600), drawn from --seed. --last writes each input
// to FILE before it runs, so the one a fault ends on is kept; --runs 0 with
// that file runs it alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "gui/models/fieldspec.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "screen/keyspec.h"

namespace {

enum : uint8_t { RELAXED = 1, WINDOW_ON_FIELD = 2, S36 = 4, BUTTONS = 8 };

// Specifications that reach every part; a seed is options, rows, columns
// and the text.
const char* const SPECS[] = {
    "5,10,C 20", "1,81,C 1", "24,81,C 1", "1,1,N 10.10", "1,1,N 10.9", "1,1,C 10/20", "1,1,10/C 20",
    "1,1,GRID 10/40", "1,1,GRID 10", "1,1,P 5/20", "1,1,PIC(###.##-)", "1,1,PIC((((#.##))", "1,1,PIC(##.##))",
    "1,1,FMT(999-99)", "1,1,FMT(PP)", "1,1,FMT(R-99)", "1,1,FMT(99R)", "1,1,C 5;2,1,C 5", "1,1,C 5,,,X",
    "1,1,LIST 5/10,=CL", "1,1,C 5,P,F1", "1,1,DATE(MONTH DD, CCYY)", "1,1,SEARCH 10,,5,7,F2,NOWAIT",
    "1,1,LIST 5/10,HEADERS,[name]/#FF0000:B,SELONE,X1B41", "1,1,COMBO 10,ROWSUB,CHG,NOWAIT",
    "2,3,CR 10,HUC3^CURSOR,BF5", "1,1,GZ 8.2,/RGB:W,T-1", "1,1,RADIOU 4,^TAB^LABEL,N,NOWAIT",
};

// Pieces the byte mutations alone seldom spell.
const char* const WORDS[] = {
    "GRID", "LIST", "COMBO", "RADIO", "CHECK", "SEARCH", "PIC(", "FMT(", "DATE(", "P ", ")", "))", "(", "^NOWAIT",
    "^CURSOR", "^PROTECT", "[", "]", "/", ":", "#", ",", ";", ".", "X1B41", "X0D", "F", "-1", "NOWAIT", "HEADERS",
    "=CL", "+", "-", "SELONE", "ALLC", "CUR", "65537", "4294967297", "99999999999999999999", " ", "\n", "0", "9",
    "MONTH", "DAY", "CCYY",
};

// The same seed gives the same inputs everywhere.
struct Random {
    std::mt19937_64 engine;
    size_t below(size_t n) { return static_cast<size_t>(engine() % n); }
};

std::string seedOf(const std::string& text, uint8_t options, uint8_t rows, uint8_t columns)
{
    return std::string{static_cast<char>(options), static_cast<char>(rows), static_cast<char>(columns)} + text;
}

std::string mutate(std::string input, const std::vector<std::string>& seeds, Random& random, size_t maxLength)
{
    int changes = 1 + static_cast<int>(random.below(4));
    for (int c = 0; c < changes; c++) {
        size_t at = 3 + random.below(input.size() - 2);
        switch (random.below(6)) {
        case 0:   // a byte changed, the option bytes too
            input[random.below(input.size())] = static_cast<char>(random.below(256));
            break;
        case 1:   // a byte inserted, mostly printable
            input.insert(at, 1, static_cast<char>(random.below(4) ? 32 + random.below(95) : random.below(256)));
            break;
        case 2:   // a stretch removed
            input.erase(at, std::min(input.size() - at, 1 + random.below(12)));
            break;
        case 3: {   // a stretch repeated
            std::string piece = input.substr(at, 1 + random.below(8));
            for (size_t k = 1 + random.below(random.below(4) ? 4 : 100); k > 0; k--)
                input.insert(at, piece);
            break;
        }
        case 4:
            input.insert(at, WORDS[random.below(sizeof WORDS / sizeof *WORDS)]);
            break;
        case 5: {   // another seed's text, as a string of its own or spliced in
            const std::string& other = seeds[random.below(seeds.size())];
            input.insert(at, (random.below(2) ? "\n" : ";") + other.substr(3));
            break;
        }
        }
    }
    if (input.size() > maxLength)
        input.resize(maxLength);
    return input;
}

[[noreturn]] void fail(const char* what, const std::string& input)
{
    fprintf(stderr, "zvfuzzfields: %s\n", what);
    fwrite(input.data(), 1, input.size(), stderr);
    fputc('\n', stderr);
    abort();
}

// What an accepted block must hold: a place inside the window, a mask as
// long as the field.
void checkBlock(const cfld& block, const ufcb& window, bool buttons, const std::string& input)
{
    int64_t rows = window.ufwinsize.row, columns = window.ufwinsize.column;
    if (block.row < 0 || block.column < 0 || (!buttons && (block.row >= rows || block.column > columns)))
        fail("a block outside the window", input);
    if (block.row * columns + block.column + block.width > rows * columns)
        fail("a block past the window's last cell", input);
    if (block.width < 0 || block.datalen < 0 || block.startCursorPos < -1 || block.startCursorPos >= block.datalen)
        fail("a block with a negative size or its cursor outside it", input);
    // The "/" form under OPTION 45 is bounded where FIELDS allocates.
    if (block.datalen > FIELD_LENGTH_LIMIT && !Clientfieldsconfig.windowOnField)
        fail("a block longer than any text", input);
    if ((block.formatFlags & (FORMAT_GRID | FORMAT_LIST | FORMAT_PICTURE)) &&
        (block.row + block.areaRows > rows || block.column + block.areaColumns > columns))
        fail("an area outside the window", input);
    bool masked = block.formatLetter == 'P' || block.formatLetter == 'F' || block.formatLetter == 'D';
    if (masked != (block.mask != nullptr))
        fail("a mask where none belongs, or none where one does", input);
    // A PIC or FMT mask holds the field's length of bytes (a NUL among them
    // is a literal) and its terminator: reading that far stays inside it.
    if (block.mask && block.formatLetter != 'D' && block.mask[block.datalen] != 0)
        fail("a mask whose length is not the field's", input);
}

void runOne(const std::string& input)
{
    if (input.size() < 3)
        return;
    uint8_t options = static_cast<uint8_t>(input[0]);
    Clientfieldsconfig.relaxedFieldSpecs = (options & RELAXED) != 0;
    Clientfieldsconfig.windowOnField = (options & WINDOW_ON_FIELD) != 0;
    Clientfieldsconfig.s36Mode = (options & S36) != 0;
    Clientinputstate.inputKind = options & BUTTONS ? INPUT_KIND_BUTTONS : 0;
    int maxFields = (options >> 4) & 0x0F;
    ufcb window;
    window.ufwinsize.set(static_cast<uint8_t>(input[1]) % 40, static_cast<uint8_t>(input[2]) % 160);

    std::vector<std::string> strings;
    std::stringstream in(input.substr(3));
    std::string line;
    while (std::getline(in, line))
        strings.push_back(line.substr(0, 32767));
    size_t longest = 0;
    for (const std::string& s : strings)
        longest = std::max(longest, s.size());
    int stride = static_cast<int>(longest) + 2 + (options & 0x03);
    // Exactly the strings' room: a read past a string is a read past the array.
    std::vector<char> specs(strings.size() * stride);
    for (size_t i = 0; i < strings.size(); i++) {
        int16_t length = static_cast<int16_t>(strings[i].size());
        memcpy(&specs[i * stride], &length, 2);
        memcpy(&specs[i * stride + 2], strings[i].data(), strings[i].size());
    }

    size_t blocksBefore = zvAllocatedBlockCount();
    {
        cfld* blocks = new cfld[maxFields + 1];
        int32_t parsed = 0, protectedCount = 0, startField = 0;
        int error = parseFieldSpec(&window, blocks, nullptr, specs.data(), static_cast<int>(strings.size()), stride,
                                   maxFields, &parsed, &protectedCount, &startField, 0);
        if (parsed < 0 || parsed > maxFields)
            fail("cnt outside the fields", input);
        if (!error)
            for (int i = 0; i < parsed; i++)
                checkBlock(blocks[i], window, options & BUTTONS, input);
        delete[] blocks;

        Attribute* highlights = new Attribute[maxFields + 1];
        parseHighlightAttributes(highlights, specs.data(), static_cast<int>(strings.size()), stride, maxFields);
        delete[] highlights;

        for (const std::string& s : strings) {
            cfld cell;
            parseControlFieldSpec(&window, &cell, s.c_str());
            int32_t code;
            int used;
            if (parseKeySpec(s.data(), static_cast<int>(s.size()), &code, &used) == 0) {
                char text[16];
                formatKeySpec(text, sizeof text, code);
            }
        }
    }
    size_t blocksAfter = zvAllocatedBlockCount();
    if (blocksAfter != blocksBefore) {
        fprintf(stderr, "zvfuzzfields: %zu blocks live after the run, %zu before it\n", blocksAfter, blocksBefore);
        writeLeakReport();
        fail("a leak (zv-electric-fence-leaks.txt lists the blocks)", input);
    }
}

bool readInput(const char* path, std::string& input)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        input.append(buffer, n);
    fclose(f);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    uint64_t seed = 1;
    long runs = 10000;
    size_t maxLength = 600;
    const char* last = nullptr;
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            seed = strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = strtol(argv[++i], nullptr, 10);
        } else if (arg == "--max-len" && i + 1 < argc) {
            maxLength = std::max<size_t>(4, strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--last" && i + 1 < argc) {
            last = argv[++i];
        } else {
            std::string text;
            if (!readInput(argv[i], text)) {
                fprintf(stderr, "zvfuzzfields: cannot read %s\n", argv[i]);
                return 2;
            }
            seeds.push_back(text);
        }
    }
    programSide = false;
    Clientfieldsconfig.attributeVariant = 'Y';
    if (seeds.empty() || runs > 0)
        for (const char* spec : SPECS)
            seeds.push_back(seedOf(spec, 0x40 | (seeds.size() % 8), 24, 80));
    Random random{std::mt19937_64(seed)};
    auto runInput = [&](const std::string& input) {
        if (last) {
            std::ofstream out(last, std::ios::binary | std::ios::trunc);
            out << input;
        }
        runOne(input);
    };
    for (const std::string& s : seeds)
        runInput(s);
    for (long n = 0; n < runs; n++) {
        const std::string& from = seeds[random.below(seeds.size())];
        runInput(mutate(from.size() >= 3 ? from : seedOf(from, 0x40, 24, 80), seeds, random, maxLength));
    }
    printf("zvfuzzfields: %zu seeds and %ld mutated inputs, no fault\n", seeds.size(), runs);
    return 0;
}
