// benchsupport.h - what the sorting benchmarks share: a clock, OPEN of a
// file number through OPEN's own routine, and GNU sort run on a text file.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "interp/openfile.h"

inline double nowSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline int openUnit(int n, const std::string& text, std::vector<uint8_t> units)
{
    std::vector<uint8_t> counted(2 + text.size());
    counted[0] = static_cast<uint8_t>(text.size());
    counted[1] = static_cast<uint8_t>(text.size() >> 8);
    memcpy(counted.data() + 2, text.data(), text.size());
    units.back() |= 0x40;
    return openUserFile(counted.data(), units.data(), n);
}

inline double runGnuSort(const std::string& input, const std::string& output)
{
    double start = nowSeconds();
    pid_t child = fork();
    if (child == 0) {
        setenv("LC_ALL", "C", 1);
        execlp("sort", "sort", "-s", "-k1.1,1.10", "--parallel=1", "-o", output.c_str(), input.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "GNU sort failed\n");
        exit(1);
    }
    return nowSeconds() - start;
}
