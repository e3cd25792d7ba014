#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace quillmark {

static_assert(std::endian::native == std::endian::little,
              "the save format is little-endian and is read by copying");

// The one place where raw bytes are read: every read checks the bounds first and consumes
// nothing when too few bytes remain.
class TByteReader
{
public:
    explicit TByteReader(std::span<const uint8_t> data) : m_data(data) {}

    size_t pos() const { return m_pos; }
    size_t size() const { return m_data.size(); }
    size_t remaining() const { return m_data.size() - m_pos; }
    bool has(size_t n) const { return n <= remaining(); }

    bool read(void *dst, size_t n)
    {
        if (!fits(n))
            return false;
        if (n)
            std::memcpy(dst, m_data.data() + m_pos, n);
        m_pos += n;
        return true;
    }

    template <class T> bool readLE(T &value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return read(&value, sizeof(T));
    }

    // Consumes n bytes and returns where they start.
    bool take(uint64_t n, size_t &offset)
    {
        if (!fits(n))
            return false;
        offset = m_pos;
        m_pos += static_cast<size_t>(n);
        return true;
    }

    bool seek(size_t pos)
    {
        if (pos > m_data.size())
            return false;
        m_pos = pos;
        return true;
    }

    const uint8_t *at(size_t offset) const { return m_data.data() + offset; }

    // Where the last read or take that ran past the end would have ended (0 before one did):
    // a caller that holds only the start of a file learns how much more it needs.
    uint64_t shortfallEnd() const { return m_shortfallEnd; }

private:
    bool fits(uint64_t n)
    {
        if (n <= remaining())
            return true;
        m_shortfallEnd = m_pos + n;
        return false;
    }

    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
    uint64_t m_shortfallEnd = 0;
};

} // namespace quillmark
