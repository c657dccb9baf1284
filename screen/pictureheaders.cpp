// pictureheaders.cpp - the headers of picture files checked against their
// bytes before a decoder sees them: the kind told by the content, the
// picture's size within the limits, and every length, count and offset the
// headers give inside the data. Numbers are little-endian (LE) or
// big-endian (BE) as each format has them.
//
// PNG (BE):  0 signature 89 50 4E 47 0D 0A 1A 0A (8)
//            then chunks: length (4), type (4), data (length), CRC (4);
//            the first is IHDR (13): width (4), height (4), ...; to IEND
// JPEG (BE): FF D8, then segments FF m; m D0..D9 and 01 stand alone, the
//            others have a length (2, counting itself); a frame header
//            SOFn (C0..CF but C4, C8, CC): precision (1), height (2),
//            width (2); the scan (DA) follows the frame header
// GIF (LE):  0 "GIF87a" or "GIF89a", 6 width (2), 8 height (2), 10 flags
//            (bit 7 a global colour table of 3 × 2^(low 3 bits + 1)),
//            13 the table; then blocks: 2C image (left, top, width,
//            height (2 each), flags as above, its table, code size (1),
//            sub-blocks), 21 extension (label (1), sub-blocks), 3B end;
//            sub-blocks: size (1), bytes, to a size of 0
// BMP (LE):  0 "BM", 2 file size (4), 10 offset of the pixels (4), 14 the
//            information header's size (4): 12: width (2), height (2),
//            planes (2), bits (2); 40 or more: width (4), height (4, below
//            0 top-down), planes (2), bits (2), compression (4), image size
//            (4), 2 resolutions (4 each), colours used (4), important (4);
//            the palette (4 bytes a colour, 3 after a 12-byte header)
//            follows the header; rows of ((width × bits + 31) / 32) × 4
//            bytes, or run-length codes for compression 1 (8 bits) and 2
//            (4 bits): count, value; or 0 and 0 end of line, 1 end of
//            picture, 2 dx dy move, n ≥ 3 n literal values padded to a word
// TIFF:      0 "II" (LE) or "MM" (BE), 2 42 (2), 4 first directory (4);
//            a directory: count (2), entries of 12: tag (2), type (2),
//            count (4), value or offset (4); tags 256 width, 257 height
// ICO (LE):  0 0 (2), 2 type 1 (2), 4 count (2), 6 entries of 16: width
//            (1), height (1), colours (1), 0 (1), planes (2), bits (2),
//            bytes (4), offset (4); each picture is a PNG, or a BMP's
//            information header of 40 (its height twice the picture's) with
//            its palette, rows of colour and rows of a 1-bit mask
#include "screen/pictureheaders.h"

#include <cstring>

namespace {

// The largest picture taken: a side and the pixels in all.
constexpr uint32_t MAX_PICTURE_SIDE = 20000;
constexpr uint64_t MAX_PICTURE_PIXELS = 25000000;

class Bytes {
public:
    Bytes(const uint8_t* data, size_t length, bool bigEndian) : data(data), length(length), bigEndian(bigEndian) {}
    bool has(size_t offset, size_t count) const { return offset <= length && count <= length - offset; }
    uint32_t u8(size_t at) const { return data[at]; }
    uint32_t u16(size_t at) const { return bigEndian ? data[at] << 8 | data[at + 1] : data[at] | data[at + 1] << 8; }
    uint32_t u32(size_t at) const
    {
        return bigEndian ? u16(at) << 16 | u16(at + 2) : u16(at) | u16(at + 2) << 16;
    }
    const uint8_t* data;
    size_t length;
    bool bigEndian;
};

bool sizeAllowed(uint64_t width, uint64_t height)
{
    return width >= 1 && height >= 1 && width <= MAX_PICTURE_SIDE && height <= MAX_PICTURE_SIDE &&
           width * height <= MAX_PICTURE_PIXELS;
}

bool pngSound(const Bytes& b)
{
    size_t at = 8;
    bool first = true;
    while (b.has(at, 12)) {
        const uint32_t length = b.u32(at);
        if (length > 0x7FFFFFFF || !b.has(at + 8, length + size_t{4}))
            return false;
        if (first) {
            if (memcmp(b.data + at + 4, "IHDR", 4) != 0 || length != 13 || !sizeAllowed(b.u32(at + 8), b.u32(at + 12)))
                return false;
            first = false;
        }
        if (memcmp(b.data + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + size_t{length};
    }
    return false;
}

bool jpegSound(const Bytes& b)
{
    size_t at = 2;
    bool frame = false;
    for (;;) {
        if (!b.has(at, 2) || b.u8(at) != 0xFF)
            return false;
        const uint32_t marker = b.u8(at + 1);
        if (marker == 0xFF) {   // fill byte
            at++;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            at += 2;
            continue;
        }
        if (!b.has(at + 2, 2))
            return false;
        const uint32_t length = b.u16(at + 2);
        if (length < 2 || !b.has(at + 2, length))
            return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 8 || !sizeAllowed(b.u16(at + 7), b.u16(at + 5)))
                return false;
            frame = true;
        }
        if (marker == 0xDA)
            return frame;
        at += 2 + size_t{length};
    }
}

// Sub-blocks from at to their terminator; the offset after it, or 0.
size_t gifSubBlocksEnd(const Bytes& b, size_t at)
{
    while (b.has(at, 1)) {
        const uint32_t size = b.u8(at);
        if (size == 0)
            return at + 1;
        if (!b.has(at + 1, size))
            return 0;
        at += 1 + size_t{size};
    }
    return 0;
}

size_t gifColourTable(uint32_t flags)
{
    return (flags & 0x80) ? 3 * (size_t{2} << (flags & 7)) : 0;
}

bool gifSound(const Bytes& b)
{
    if (!b.has(0, 13) || !sizeAllowed(b.u16(6), b.u16(8)))
        return false;
    size_t at = 13 + gifColourTable(b.u8(10));
    bool image = false;
    // The decoder keeps every frame: all of them count against the limit.
    uint64_t pixels = 0;
    while (b.has(at, 1)) {
        const uint32_t block = b.u8(at);
        if (block == 0x3B)
            return image;
        if (block == 0x2C) {
            if (!b.has(at, 10) || !sizeAllowed(b.u16(at + 5), b.u16(at + 7)))
                return false;
            pixels += uint64_t{b.u16(at + 5)} * b.u16(at + 7);
            if (pixels > MAX_PICTURE_PIXELS)
                return false;
            at += 10 + gifColourTable(b.u8(at + 9));
            if (!b.has(at, 1) || b.u8(at) < 2 || b.u8(at) > 11)   // the LZW code size
                return false;
            image = true;
            at++;
        } else if (block == 0x21) {
            at += 2;
        } else {
            return false;
        }
        at = gifSubBlocksEnd(b, at);
        if (at == 0)
            return false;
    }
    // A file cut after its first picture still shows it.
    return image;
}

// Run-length codes of a BMP: every run inside the picture and the data.
bool bmpRunsSound(const Bytes& b, size_t at, uint32_t width, uint32_t height, uint32_t bits)
{
    uint32_t x = 0, y = 0;
    while (b.has(at, 2)) {
        const uint32_t count = b.u8(at), value = b.u8(at + 1);
        at += 2;
        if (count > 0) {
            if (x + count > width)
                return false;
            x += count;
            continue;
        }
        if (value == 0) {
            x = 0;
            if (++y > height)
                return false;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (!b.has(at, 2))
                return false;
            x += b.u8(at);
            y += b.u8(at + 1);
            at += 2;
            if (x > width || y >= height)
                return false;
        } else {
            const size_t bytes = bits == 8 ? value : (value + 1) / 2;
            if (x + value > width || !b.has(at, bytes))
                return false;
            x += value;
            at += (bytes + 1) & ~size_t{1};
        }
    }
    return false;
}

bool bmpSound(const Bytes& b)
{
    if (!b.has(0, 18))
        return false;
    const uint32_t pixels = b.u32(10), headerSize = b.u32(14);
    if (headerSize != 12 && (headerSize < 40 || headerSize > 124))
        return false;
    if (!b.has(14, headerSize))
        return false;
    int64_t width, height;
    uint32_t planes, bits, compression = 0, used = 0;
    if (headerSize == 12) {
        width = b.u16(18);
        height = b.u16(20);
        planes = b.u16(22);
        bits = b.u16(24);
    } else {
        width = static_cast<int32_t>(b.u32(18));
        height = static_cast<int32_t>(b.u32(22));
        planes = b.u16(26);
        bits = b.u16(28);
        compression = b.u32(30);
        used = b.u32(46);
    }
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    if (width < 1 || !sizeAllowed(static_cast<uint64_t>(width), rows) || planes != 1)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const uint32_t maxColours = bits <= 8 ? 1u << bits : 256;
    if (used > maxColours)
        return false;
    const size_t colours = used ? used : (bits <= 8 ? maxColours : 0);
    const size_t palette = 14 + size_t{headerSize} + (compression == 3 && headerSize == 40 ? 12 : 0);
    if (!b.has(palette, colours * (headerSize == 12 ? 3 : 4)) || pixels < palette || pixels >= b.length)
        return false;
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    switch (compression) {
    case 0:
        return b.has(pixels, rowBytes * rows);
    case 1:
        return bits == 8 && height > 0 && bmpRunsSound(b, pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(rows), bits);
    case 2:
        return bits == 4 && height > 0 && bmpRunsSound(b, pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(rows), bits);
    case 3:
        return (bits == 16 || bits == 32) && b.has(pixels, rowBytes * rows);
    default:
        return false;
    }
}

bool tiffSound(const Bytes& b)
{
    if (!b.has(0, 8) || b.u16(2) != 42)
        return false;
    const size_t directory = b.u32(4);
    if (directory < 8 || !b.has(directory, 2))
        return false;
    const size_t entries = b.u16(directory);
    if (entries == 0 || !b.has(directory + 2, entries * 12 + 4))
        return false;
    uint32_t width = 0, height = 0;
    for (size_t i = 0; i < entries; i++) {
        const size_t entry = directory + 2 + i * 12;
        const uint32_t tag = b.u16(entry), type = b.u16(entry + 2);
        if (tag != 256 && tag != 257)
            continue;
        // A short sits in the first two bytes of the value.
        const uint32_t value = type == 3 ? b.u16(entry + 8) : type == 4 ? b.u32(entry + 8) : 0;
        (tag == 256 ? width : height) = value;
    }
    return sizeAllowed(width, height);
}

// One picture of an icon: a PNG, or a BMP without its file header.
bool iconPictureSound(const Bytes& whole, size_t at, size_t length)
{
    const Bytes b(whole.data + at, length, false);
    static const uint8_t PNG[] = {0x89, 'P', 'N', 'G'};
    if (length >= 8 && memcmp(b.data, PNG, 4) == 0)
        return pngSound(Bytes(b.data, length, true));
    if (!b.has(0, 40) || b.u32(0) != 40 || b.u16(12) != 1 || b.u32(16) != 0)
        return false;
    const int64_t width = static_cast<int32_t>(b.u32(4)), height = static_cast<int32_t>(b.u32(8));
    const uint32_t bits = b.u16(14), used = b.u32(32);
    if (width < 1 || height < 2 || !sizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height / 2)))
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    const uint32_t maxColours = bits <= 8 ? 1u << bits : 256;
    if (used > maxColours)
        return false;
    const size_t colours = used ? used : (bits <= 8 ? maxColours : 0);
    const uint64_t rows = static_cast<uint64_t>(height / 2);
    const uint64_t colourRow = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t maskRow = (static_cast<uint64_t>(width) + 31) / 32 * 4;
    return b.has(40, colours * 4 + (colourRow + maskRow) * rows);
}

bool icoSound(const Bytes& b)
{
    if (!b.has(0, 6) || b.u16(0) != 0 || b.u16(2) != 1)
        return false;
    const size_t count = b.u16(4);
    if (count == 0 || !b.has(6, count * 16))
        return false;
    for (size_t i = 0; i < count; i++) {
        const size_t entry = 6 + i * 16, length = b.u32(entry + 8), offset = b.u32(entry + 12);
        if (offset < 6 + count * 16 || !b.has(offset, length) || !iconPictureSound(b, offset, length))
            return false;
    }
    return true;
}

}  // namespace

PictureKind pictureKindOf(const uint8_t* bytes, size_t length)
{
    static const uint8_t PNG[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!bytes)
        return PICTURE_UNKNOWN;
    if (length >= 8 && memcmp(bytes, PNG, 8) == 0)
        return PICTURE_PNG;
    if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return PICTURE_JPEG;
    if (length >= 6 && (memcmp(bytes, "GIF87a", 6) == 0 || memcmp(bytes, "GIF89a", 6) == 0))
        return PICTURE_GIF;
    if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return PICTURE_BMP;
    if (length >= 4 && (memcmp(bytes, "II*\0", 4) == 0 || memcmp(bytes, "MM\0*", 4) == 0))
        return PICTURE_TIFF;
    if (length >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0)
        return PICTURE_ICO;
    return PICTURE_UNKNOWN;
}

bool pictureHeadersSound(const uint8_t* bytes, size_t length)
{
    switch (pictureKindOf(bytes, length)) {
    case PICTURE_PNG: return pngSound(Bytes(bytes, length, true));
    case PICTURE_JPEG: return jpegSound(Bytes(bytes, length, true));
    case PICTURE_GIF: return gifSound(Bytes(bytes, length, false));
    case PICTURE_BMP: return bmpSound(Bytes(bytes, length, false));
    case PICTURE_TIFF: return tiffSound(Bytes(bytes, length, bytes[0] == 'M'));
    case PICTURE_ICO: return icoSound(Bytes(bytes, length, false));
    default: return false;
    }
}
