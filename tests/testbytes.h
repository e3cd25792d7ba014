#pragma once

// Byte fixtures the test suites share: bytes that do not compress, and the stream zlib itself
// makes at level 9 (what the program must store for data it compresses at its strongest).

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmark::testbytes {

// Bytes from a small linear congruential generator: no run or repeat zlib could use.
inline std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    uint32_t x = seed;
    for (auto &b : v) {
        x = x * 1103515245 + 12345;
        b = uint8_t(x >> 16);
    }
    return v;
}

inline std::vector<uint8_t> ZlibLevel9(const std::vector<uint8_t> &bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), 9);
    out.resize(size);
    return out;
}

} // namespace quillmark::testbytes
