// colors.h - the colours the drawing tests look for at sampled pixels.
#pragma once

#include "regclean/platform/draw.h"

constexpr ColorRef WHITE = makeRGB(255, 255, 255);
constexpr ColorRef BLACK = makeRGB(0, 0, 0);
constexpr ColorRef RED = makeRGB(255, 0, 0);
constexpr ColorRef BLUE = makeRGB(0, 0, 255);
constexpr ColorRef DARK_GREEN = makeRGB(0, 128, 0);
constexpr ColorRef YELLOW = makeRGB(255, 255, 0);
