// bmpfile.cpp - the reader of ".bmp" files (Windows device-independent
// bitmaps, uncompressed). Every number is little-endian.
//
//   file header, 14 bytes
//     0   2  "BM"
//     2   4  file size (not trusted: the file's own length counts)
//     6   4  reserved
//    10   4  offset of the pixel bits from the start of the file
//   information header, at 14
//     0   4  header size, at least 40
//     4   4  width in pixels, above 0
//     8   4  height in pixels; below 0 the rows run from the top
//    12   2  planes, 1
//    14   2  bits per pixel: 1, 4, 8 or 24
//    16   4  compression, 0 (none)
//    32   4  colours used; 0 means 2 to the power of the bits per pixel
//   colour table, after the information header, for 1, 4 and 8 bits:
//     the colours used, 4 bytes each (blue, green, red, 0)
//   pixel bits, at the offset: rows from the bottom (unless the height is
//   negative), each padded to 4 bytes; 1, 4 and 8 bits are indexes into the
//   colour table (most significant bits first), 24 bits blue, green, red.
//
// Nothing is used before the whole file has been checked: a header, count,
// size or offset that the file cannot hold refuses it.
#include "regclean/framework/bmpfile.h"

#include <algorithm>

#include "regclean/framework/files.h"

namespace {

constexpr size_t FILE_HEADER = 14;
constexpr size_t INFO_HEADER = 40;
// Larger files and images are refused rather than allocated.
constexpr long MAX_FILE = 64L * 1024 * 1024;
constexpr int64_t MAX_PIXELS = 16L * 1024 * 1024;

uint32_t u32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t u16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}   // namespace

ZafBmpResult zafDecodeBmp(const uint8_t* data, size_t size, ZafBmpImage& image)
{
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return ZAF_BMP_NOT_BMP;
    if (size < FILE_HEADER + INFO_HEADER)
        return ZAF_BMP_DAMAGED;
    const uint8_t* info = data + FILE_HEADER;
    uint32_t bitsOffset = u32(data + 10), infoSize = u32(info);
    int32_t width = static_cast<int32_t>(u32(info + 4)), height = static_cast<int32_t>(u32(info + 8));
    uint16_t planes = u16(info + 12), bits = u16(info + 14);
    uint32_t compression = u32(info + 16), used = u32(info + 32);
    if (infoSize < INFO_HEADER || infoSize > size - FILE_HEADER || planes != 1)
        return ZAF_BMP_DAMAGED;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return ZAF_BMP_DAMAGED;
    if (compression != 0)
        return ZAF_BMP_UNSUPPORTED;
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return ZAF_BMP_DAMAGED;
    bool topDown = height < 0;
    int64_t rows = topDown ? -static_cast<int64_t>(height) : height;
    if (static_cast<int64_t>(width) * rows > MAX_PIXELS)
        return ZAF_BMP_DAMAGED;
    uint32_t colours = 0;
    if (bits <= 8) {
        uint32_t most = 1u << bits;
        colours = used ? used : most;
        if (colours > most)
            return ZAF_BMP_DAMAGED;
    } else if (used > 256) {
        return ZAF_BMP_DAMAGED;
    }
    size_t tableStart = FILE_HEADER + infoSize;
    size_t tableEnd = tableStart + static_cast<size_t>(colours) * 4;
    int64_t stride = (static_cast<int64_t>(width) * bits + 31) / 32 * 4;
    if (tableEnd > size || bitsOffset < tableEnd || bitsOffset > size
        || stride * rows > static_cast<int64_t>(size - bitsOffset))
        return ZAF_BMP_DAMAGED;
    std::vector<ColorRef> table(colours);
    for (uint32_t i = 0; i < colours; i++) {
        const uint8_t* c = data + tableStart + i * 4;
        table[i] = makeRGB(c[2], c[1], c[0]);
    }
    std::vector<ColorRef> pixels(static_cast<size_t>(width) * static_cast<size_t>(rows));
    for (int64_t row = 0; row < rows; row++) {
        const uint8_t* line = data + bitsOffset + stride * (topDown ? row : rows - 1 - row);
        ColorRef* out = pixels.data() + row * width;
        for (int32_t x = 0; x < width; x++) {
            if (bits == 24) {
                const uint8_t* p = line + x * 3;
                out[x] = makeRGB(p[2], p[1], p[0]);
                continue;
            }
            int64_t bit = static_cast<int64_t>(x) * bits;
            unsigned byte = line[bit / 8];
            unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            if (index >= colours)
                return ZAF_BMP_DAMAGED;
            out[x] = table[index];
        }
    }
    image.width = width;
    image.height = static_cast<int32_t>(rows);
    image.pixels = std::move(pixels);
    return ZAF_BMP_OK;
}

ZafBmpResult zafReadBmpFile(const char* name, ZafBmpImage& image)
{
    if (!name || !*name)
        return ZAF_BMP_NO_FILE;
    ZafDiskFile file(name, ZAF_FILE_BINARY);
    if (file.Error())
        return ZAF_BMP_NO_FILE;
    long size = file.Size();
    if (size < 0 || size > MAX_FILE)
        return ZAF_BMP_DAMAGED;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    // The pixels come in pieces of at most 8192 bytes.
    for (size_t done = 0; done < data.size();) {
        int piece = static_cast<int>(std::min<size_t>(8192, data.size() - done));
        if (file.ReadData(data.data() + done, piece) != piece)
            return ZAF_BMP_DAMAGED;
        done += static_cast<size_t>(piece);
    }
    return zafDecodeBmp(data.data(), data.size(), image);
}
