// fuzzdriver.cpp - zvfuzz's own driver: runs the seed programs, then mutated
// copies of them drawn from a fixed seed, each through the fuzz target.
//
//   zvfuzz [--seed N] [--runs N] [--max-len N] [--clauses N] [--last FILE] [--program-files | --round-trip] SEED...
//
// SEED: program files, or folders of them. Every seed runs once as it is,
// then --runs mutated inputs (default 1000) of at most --max-len bytes
// (default 2000), each built from a seed or from the input before it by one
// to four changes: bytes changed, inserted or removed, a stretch repeated,
// a word of the language inserted, a line of another seed spliced in, a line
// renumbered, a stretch wrapped in nested function calls. The same seed and
// seed files give the same inputs in the same order. --last: each input is
// written to FILE before it runs, so the one a crash ends on is kept.
// --clauses: clauses a run may execute (default 20000).
// --program-files: the inputs are program files, LOADed and then RUN: each
// seed (a program text, saved as SAVE writes it, or a program file as it
// stands) loads once as it is, and must load when it was saved here; then
// --runs damaged copies, each a seed's file (or the file of a mutated seed
// text) with one to three of its bytes changed.
// --round-trip: each input (the seeds, then --runs mutated texts) is entered,
// written as SAVE SOURCE writes it and read back as LOAD SOURCE reads it;
// every line must compile back to the object code it had. The first input
// that does not ends the process with status 1, its text and listing on
// standard error.
// Exit status 0 when every input ran; a fault ends the process (the test build
// has the sanitizers, which report it). A program text whose lines compiled
// and whose run stops with system error 920, 9301 or 9302 is a fault too:
// only damaged object code may reach them, so the --program-files inputs
// may and the others may not.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/platform/platform.h"
#include "core/process.h"
#include "fuzz/zvfuzz.h"

namespace {

// Words that reach the statements and functions the mutations of bytes
// alone seldom spell.
const char* const WORDS[] = {
    "PRINT ", "LET ", "DIM ", "MAT ", "FOR I = 1 TO 3", "NEXT I", "GOSUB 10", "RETURN", "GOTO 10", "ON ERROR GOTO 10",
    "IF X THEN ", " ELSE ", "DO", "LOOP", "WHILE ", "UNTIL ", "EXIT DO", "DEF FNA(X) = ", "FNA(1)", "FNEND", "READ ",
    "DATA 1, \"A\"", "RESTORE", "INPUT ", "LINPUT ", "OPEN #1: \"NAME=f.dat, RECL=20, REPLACE\", INTERNAL, OUTIN",
    "CLOSE #1:", "WRITE #1: ", "READ #1: ", "REWRITE #1: ", "PRINT #255: ", "CHAIN \"X\"", "STOP", "END", "RETRY",
    "CONTINUE", "STR$(", "RPT$(\"A\", 300)", "CHR$(", "LEN(", "VAL(", "POS(", "SUM(", "UDIM(", "A$(1:3)", "B(2, 3)",
    "X$*300", "(", ")", ",", ":", ";", "\"", "&", "-", "^", "**", "1E308", "-1E-308", "65536", "0", "32767", "A$",
    "B$", "X", "#", "\r", "\n", "PRINT FIELDS \"1,1,C 8;2,1,N 3\": ", "INPUT FIELDS \"1,1,C 8\": ", "RINPUT FIELDS ",
    "LINPUT ", "RINPUT ", "A$(2)", "N(I)", "M(I, 2)", "MAT A$", "(MAT A$, MAT N)", "N(2:3)",
};

// A generator whose sequence is the same everywhere: splitmix64.
struct Random {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1; n > 0.
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
};

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string mutate(std::string text, const std::vector<std::string>& seeds, Random& random, size_t maxLength)
{
    int changes = 1 + static_cast<int>(random.below(4));
    for (int c = 0; c < changes; c++) {
        size_t at = random.below(text.size() + 1);
        switch (random.below(8)) {
        case 0:   // a byte changed
            if (!text.empty())
                text[random.below(text.size())] = static_cast<char>(random.below(256));
            break;
        case 1:   // a byte inserted, mostly printable
            text.insert(at, 1, static_cast<char>(random.below(4) ? 32 + random.below(95) : random.below(256)));
            break;
        case 2: {   // a stretch removed
            size_t n = std::min(text.size() - at, 1 + random.below(16));
            text.erase(at, n);
            break;
        }
        case 3: {   // a stretch repeated, for long operands and lines
            size_t n = std::min(text.size() - at, 1 + random.below(8));
            std::string piece = text.substr(at, n);
            size_t times = 1 + random.below(random.below(4) ? 4 : 300);
            for (size_t k = 0; k < times; k++)
                text.insert(at, piece);
            break;
        }
        case 4:   // a word of the language
            text.insert(at, WORDS[random.below(sizeof WORDS / sizeof *WORDS)]);
            break;
        case 5: {   // a line of another seed
            std::vector<std::string> lines = splitLines(seeds[random.below(seeds.size())]);
            if (!lines.empty()) {
                size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
                lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
                text.insert(std::min(lineStart, text.size()), lines[random.below(lines.size())] + "\n");
            }
            break;
        }
        case 6: {   // a line renumbered, so lines come out of order
            size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
            lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
            size_t digits = lineStart;
            while (digits < text.size() && isdigit(static_cast<unsigned char>(text[digits])))
                digits++;
            text.replace(lineStart, digits - lineStart, std::to_string(random.below(random.below(2) ? 100 : 99999)));
            break;
        }
        case 7: {   // a stretch inside nested calls
            static const char* const calls[] = {"STR$(", "VAL(", "(", "LEN(", "RPT$(\"A\", "};
            const char* call = calls[random.below(sizeof calls / sizeof *calls)];
            size_t depth = 1 + random.below(random.below(4) ? 3 : 200);
            size_t n = std::min(text.size() - at, random.below(8));
            std::string inner = text.substr(at, n);
            std::string wrapped;
            for (size_t k = 0; k < depth; k++)
                wrapped += call;
            wrapped += inner;
            wrapped.append(depth, ')');
            text.replace(at, n, wrapped);
            break;
        }
        }
    }
    if (text.size() > maxLength)
        text.resize(maxLength);
    return text;
}

bool readWhole(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// The seed files named, a folder's files in name order.
bool collectSeeds(const std::string& path, std::vector<std::string>& seeds)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        std::string text;
        if (!readWhole(path, text))
            return false;
        seeds.push_back(text);
        return true;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.push_back(path + "/" + entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (!collectSeeds(name, seeds))
            return false;
    return true;
}

int usage()
{
    fprintf(stderr, "usage: zvfuzz [--seed N] [--runs N] [--max-len N] [--clauses N] [--last FILE] [--program-files | --round-trip] SEED...\n");
    return 2;
}

void keepLast(const std::string& bytes, const std::string& lastPath)
{
    if (!lastPath.empty()) {
        std::ofstream out(lastPath, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
}

void runOne(const std::string& text, const std::string& lastPath)
{
    keepLast(text, lastPath);
    zvfuzzRun(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

int runProgramFile(const std::string& bytes, const std::string& lastPath)
{
    keepLast(bytes, lastPath);
    return zvfuzzRunProgramFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A program file's header: the mark 10 at byte 8 and the header size 32.
bool isProgramFile(const std::string& bytes)
{
    return bytes.size() >= 32 && bytes[8] == 10 && ((bytes[20] == 32 && bytes[21] == 0) || (bytes[20] == 0 && bytes[21] == 32));
}

std::string programFileOf(const std::string& text)
{
    return zvfuzzProgramFile(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// One to three bytes changed: to any value, to one of the values that mean
// most in object code and headers, or by one bit.
std::string damage(std::string bytes, Random& random)
{
    static const uint8_t telling[] = {0x00, 0x01, 0x02, 0x0A, 0x20, 0x3F, 0x40, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xFE, 0xFF};
    int changes = 1 + static_cast<int>(random.below(random.below(4) ? 2 : 3));
    for (int c = 0; c < changes && !bytes.empty(); c++) {
        size_t at = random.below(bytes.size());
        switch (random.below(3)) {
        case 0: bytes[at] = static_cast<char>(random.below(256)); break;
        case 1: bytes[at] = static_cast<char>(telling[random.below(sizeof telling)]); break;
        default: bytes[at] = static_cast<char>(bytes[at] ^ (1 << random.below(8))); break;
        }
    }
    return bytes;
}

// The round-trip mode: 0 when every input's lines compile back from their
// listing, else 1 after the first that does not.
int roundTrips(const std::vector<std::string>& seeds, uint64_t seed, long runs, size_t maxLength,
               const std::string& lastPath)
{
    Random random{seed};
    for (long n = -static_cast<long>(seeds.size()); n < runs; n++) {
        std::string text = n < 0 ? seeds[static_cast<size_t>(n + static_cast<long>(seeds.size()))]
                                 : mutate(seeds[random.below(seeds.size())], seeds, random, maxLength);
        keepLast(text, lastPath);
        std::string fault = zvfuzzRoundTrip(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (!fault.empty()) {
            fprintf(stderr, "zvfuzz: %s\nzvfuzz: the input:\n%s\n", fault.c_str(), text.c_str());
            return 1;
        }
    }
    printf("zvfuzz: %zu seeds and %ld mutated inputs list back to the same object code (seed %llu)\n", seeds.size(),
           runs, static_cast<unsigned long long>(seed));
    return 0;
}

// The program-file mode: every seed's file loads (when saved here), then
// damaged copies load and run.
int runProgramFiles(const std::vector<std::string>& seeds, uint64_t seed, long runs, size_t maxLength,
                    const std::string& lastPath)
{
    std::vector<std::string> files;
    for (const std::string& text : seeds) {
        bool saved = !isProgramFile(text);
        std::string bytes = saved ? programFileOf(text) : text;
        if (bytes.empty())
            continue;
        int error = runProgramFile(bytes, lastPath);
        if (saved && error != 0) {
            fprintf(stderr, "zvfuzz: a program file saved here does not load (%d)\n", error);
            abort();
        }
        files.push_back(bytes);
    }
    if (files.empty())
        return usage();
    Random random{seed};
    long refused = 0;
    for (long n = 0; n < runs; n++) {
        std::string bytes;
        if (random.below(2) == 0) {
            // A mutated text's file: it too must load before it is damaged.
            bytes = programFileOf(mutate(seeds[random.below(seeds.size())], seeds, random, maxLength));
            if (!bytes.empty() && runProgramFile(bytes, lastPath) != 0) {
                fprintf(stderr, "zvfuzz: a program file saved here does not load\n");
                abort();
            }
        }
        if (bytes.empty())
            bytes = files[random.below(files.size())];
        if (runProgramFile(damage(bytes, random), lastPath) != 0)
            refused++;
    }
    printf("zvfuzz: %zu program files and %ld damaged copies ran, %ld of them refused by LOAD (seed %llu)\n",
           files.size(), runs, refused, static_cast<unsigned long long>(seed));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A failed internal check starts this executable again as the crash
    // uploader; it ends the crashed run instead of leaving it waiting.
    if (argc == 7 && strcasecmp(argv[1], "CRASH_DUMP_UPLOADER") == 0) {
        processArgc = argc;
        processArgv = argv;
        fprintf(stderr, "zvfuzz: %s\n", argv[2]);
        return osTerminateProcess(static_cast<int>(strtoul(argv[3], nullptr, 16)), 99) == 0 ? 0 : 1;
    }
    uint64_t seed = 1;
    long runs = 1000, maxLength = 2000, clauses = 20000;
    std::string lastPath;
    bool programFiles = false, roundTrip = false;
    std::vector<std::string> seeds;
    for (int k = 1; k < argc; k++) {
        std::string a = argv[k];
        if (a == "--seed" && k + 1 < argc)
            seed = strtoull(argv[++k], nullptr, 10);
        else if (a == "--runs" && k + 1 < argc)
            runs = atol(argv[++k]);
        else if (a == "--max-len" && k + 1 < argc)
            maxLength = atol(argv[++k]);
        else if (a == "--clauses" && k + 1 < argc)
            clauses = atol(argv[++k]);
        else if (a == "--last" && k + 1 < argc)
            lastPath = argv[++k];
        else if (a == "--program-files")
            programFiles = true;
        else if (a == "--round-trip")
            roundTrip = true;
        else if (a.rfind("--", 0) == 0)
            return usage();
        else if (!collectSeeds(a, seeds)) {
            fprintf(stderr, "zvfuzz: cannot read %s\n", a.c_str());
            return 2;
        }
    }
    if (seeds.empty() || runs < 0 || maxLength < 1 || clauses < 0)
        return usage();
    if (!lastPath.empty() && lastPath[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            lastPath = std::string(cwd) + "/" + lastPath;
    }

    std::string folder = zvfuzzMakeFolder();
    zvfuzzStart(folder.c_str(), clauses);
    if (programFiles || roundTrip) {
        int status = programFiles ? runProgramFiles(seeds, seed, runs, static_cast<size_t>(maxLength), lastPath)
                                  : roundTrips(seeds, seed, runs, static_cast<size_t>(maxLength), lastPath);
        rmdir(folder.c_str());
        return status;
    }
    for (const std::string& text : seeds)
        runOne(text, lastPath);
    Random random{seed};
    std::string previous;
    for (long n = 0; n < runs; n++) {
        // Mostly a fresh seed; now and then the last input again, so changes pile up.
        const std::string& base = !previous.empty() && random.below(4) == 0 ? previous : seeds[random.below(seeds.size())];
        previous = mutate(base, seeds, random, static_cast<size_t>(maxLength));
        runOne(previous, lastPath);
    }
    rmdir(folder.c_str());
    printf("zvfuzz: %zu seeds and %ld mutated inputs ran (seed %llu)\n", seeds.size(), runs,
           static_cast<unsigned long long>(seed));
    return 0;
}
