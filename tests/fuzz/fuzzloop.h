// fuzzloop.h - what the fuzz tools of files share: a generator that gives
// the same inputs everywhere, mutations of bytes, and the loop that runs the
// seeds and then mutated inputs under --seed, --runs, --max-len and --last.
//
//   TOOL [--seed N] [--runs N] [--max-len N] [--last FILE] [SEED-FILE...]
//
// The seeds are the files named (each one input, as --last writes it) and,
// unless only files are run, the tool's built-in seeds; every seed runs once
// as it is, then --runs mutated inputs of at most --max-len bytes, drawn
// from --seed. --last writes each input to FILE before it runs, so the one a
// fault ends on is kept; --runs 0 with that file runs it alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

struct FuzzRandom {
    std::mt19937_64 engine;
    // 0 .. n-1; n > 0.
    size_t below(size_t n) { return static_cast<size_t>(engine() % n); }
};

// One to four changes from offset keep on (before it only bytes change):
// bytes changed or flipped, inserted, removed, a stretch repeated, a word
// inserted, a 32-bit number written over the bytes (sizes and offsets of
// headers), or another seed's bytes spliced in.
inline std::string mutateBytes(std::string input, size_t keep, const std::vector<std::string>& seeds,
                               const std::vector<std::string>& words, FuzzRandom& random, size_t maxLength)
{
    const int changes = 1 + static_cast<int>(random.below(4));
    for (int c = 0; c < changes; c++) {
        if (input.size() <= keep)
            input.resize(keep + 1, '\0');
        const size_t at = keep + random.below(input.size() - keep + 1);
        switch (random.below(8)) {
        case 0:
            input[random.below(input.size())] = static_cast<char>(random.below(256));
            break;
        case 1: {
            const size_t i = keep + random.below(input.size() - keep);
            input[i] = static_cast<char>(input[i] ^ (1 << random.below(8)));
            break;
        }
        case 2:
            input.insert(at, 1, static_cast<char>(random.below(256)));
            break;
        case 3:
            input.erase(at, std::min(input.size() - at, 1 + random.below(random.below(4) ? 16 : 4096)));
            break;
        case 4: {
            const std::string piece = input.substr(at, 1 + random.below(8));
            for (size_t k = 1 + random.below(random.below(4) ? 4 : 100); k > 0; k--)
                input.insert(at, piece);
            break;
        }
        case 5:
            if (!words.empty())
                input.insert(at, words[random.below(words.size())]);
            break;
        case 6: {
            static const uint32_t NUMBERS[] = {0, 1, 2, 0x7F, 0xFF, 0x100, 0x7FFF, 0xFFFF, 0x10000, 4000,
                                               20000, 20001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
            const uint32_t value = random.below(2) ? NUMBERS[random.below(sizeof NUMBERS / sizeof *NUMBERS)]
                                                   : static_cast<uint32_t>(random.engine());
            const bool bigEndian = random.below(2) != 0;
            for (int i = 0; i < 4 && at + i < input.size(); i++)
                input[at + i] = static_cast<char>(value >> (bigEndian ? 24 - 8 * i : 8 * i));
            break;
        }
        default: {
            const std::string& other = seeds[random.below(seeds.size())];
            if (other.size() > keep) {
                const size_t from = keep + random.below(other.size() - keep);
                input.insert(at, other.substr(from, 1 + random.below(64)));
            }
            break;
        }
        }
    }
    if (input.size() > maxLength)
        input.resize(maxLength);
    return input;
}

inline bool readFuzzInput(const char* path, std::string& input)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

struct FuzzOptions {
    uint64_t seed = 1;
    long runs;
    size_t maxLength;
    const char* last = nullptr;
    std::vector<std::string> files;   // the seed files' bytes
};

// The command line into options; false (with a message) for a seed file
// that cannot be read.
inline bool parseFuzzArguments(int argc, char** argv, const char* tool, FuzzOptions& options)
{
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            options.seed = strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--runs" && i + 1 < argc) {
            options.runs = strtol(argv[++i], nullptr, 10);
        } else if (arg == "--max-len" && i + 1 < argc) {
            options.maxLength = std::max<size_t>(8, strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--last" && i + 1 < argc) {
            options.last = argv[++i];
        } else {
            std::string bytes;
            if (!readFuzzInput(argv[i], bytes)) {
                fprintf(stderr, "%s: cannot read %s\n", tool, argv[i]);
                return false;
            }
            options.files.push_back(bytes);
        }
    }
    return true;
}

// Runs the seed files and, unless only files are run, the built-in seeds,
// then options.runs mutated inputs, each through run; mutate makes an input
// from a seed. Prints the figures.
inline void runFuzzInputs(const char* tool, const FuzzOptions& options, const std::vector<std::string>& builtIn,
                          const std::function<std::string(const std::string&, const std::vector<std::string>&,
                                                          FuzzRandom&)>& mutate,
                          const std::function<void(const std::string&)>& run)
{
    std::vector<std::string> seeds = options.files;
    if (seeds.empty() || options.runs > 0)
        seeds.insert(seeds.end(), builtIn.begin(), builtIn.end());
    auto runInput = [&](const std::string& input) {
        if (options.last) {
            std::ofstream out(options.last, std::ios::binary | std::ios::trunc);
            out << input;
        }
        run(input);
    };
    for (const std::string& s : seeds)
        runInput(s);
    FuzzRandom random{std::mt19937_64(options.seed)};
    for (long n = 0; n < options.runs; n++)
        runInput(mutate(seeds[random.below(seeds.size())], seeds, random));
    printf("%s: %zu seeds and %ld mutated inputs, no fault\n", tool, seeds.size(), options.runs);
}
