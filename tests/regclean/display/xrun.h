// xrun.h - runs a shell command (xdotool, ImageMagick) for the tests on an
// X server and answers what it printed, without the trailing line feed.
#pragma once

#include <cstdio>
#include <string>

inline std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}
