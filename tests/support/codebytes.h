// codebytes.h - object-code images written out in tests: bytes as ints, so
// that a table of them reads as numbers and compares with a clear message.
#pragma once

#include <initializer_list>
#include <vector>

using Bytes = std::vector<int>;

// A word as its two bytes, low first.
inline Bytes w(int word) { return {word & 0xFF, (word >> 8) & 0xFF}; }

// Joins byte groups into one image.
inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
