// bmpfile.h - the reader of ".bmp" files, which buttons load their images
// from: the file's pixels as RGB values, rows from the top.
#pragma once

#include <cstdint>
#include <vector>

#include "regclean/platform/draw.h"

// Why a file was refused.
enum ZafBmpResult {
    ZAF_BMP_OK = 0,
    ZAF_BMP_NO_FILE = 1,        // no name, or the file cannot be opened
    ZAF_BMP_NOT_BMP = 2,        // the first two bytes are not "BM"
    ZAF_BMP_DAMAGED = 3,        // a header, count, size or offset that the file cannot hold
    ZAF_BMP_UNSUPPORTED = 4,    // compressed pixels
};

struct ZafBmpImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<ColorRef> pixels;   // width * height, rows from the top
};

// Reads and checks the whole file before anything of it is used.
ZafBmpResult zafReadBmpFile(const char* name, ZafBmpImage& image);
// The same for a file already in memory.
ZafBmpResult zafDecodeBmp(const uint8_t* data, size_t size, ZafBmpImage& image);
