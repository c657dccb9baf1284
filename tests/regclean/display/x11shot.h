// x11shot.h - what the X tests share: a command's output, and the screen as
// ImageMagick's import saves it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "regclean/platform/draw.h"

// The command's standard output without its trailing blanks and newlines.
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

// Width, height and RGB bytes of the screen.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::vector<int> at(int x, int y) const
    {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    ColorRef color(int x, int y) const
    {
        std::vector<int> c = at(x, y);
        return makeRGB(c[0], c[1], c[2]);
    }
};

// The display's size, as its X server reports it.
inline OSPoint displaySize()
{
    OSPoint size{0, 0};
    if (sscanf(run("xdotool getdisplaygeometry").c_str(), "%d %d", &size.x, &size.y) != 2)
        size = OSPoint{0, 0};
    return size;
}

// Whether the screenshot holds the whole display.
inline bool wholeDisplay(const Screenshot& shot)
{
    OSPoint size = displaySize();
    return size.x > 0 && shot.width == size.x && shot.height == size.y
        && shot.rgb.size() == static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 3;
}

inline Screenshot screenshot()
{
    Screenshot shot;
    FILE* p = popen("import -window root -depth 8 ppm:-", "r");
    if (!p)
        return shot;
    int maximum = 0;
    if (fscanf(p, "P6 %d %d %d", &shot.width, &shot.height, &maximum) == 3 && maximum == 255 && fgetc(p) != EOF
        && shot.width > 0) {
        shot.rgb.resize(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height) * 3);
        if (fread(shot.rgb.data(), 1, shot.rgb.size(), p) != shot.rgb.size())
            shot.rgb.clear();
    }
    pclose(p);
    return shot;
}
