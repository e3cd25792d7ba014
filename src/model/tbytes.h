#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace quillmark {

// An owned byte array of the model. A freshly loaded array usually views a slice of the
// buffer the whole file was read into, so a load does not copy every record; the first
// mutation copies the slice into storage of its own. Copies share storage until one of
// them is mutated. Single-threaded, like the model.
class TBytes
{
public:
    TBytes() = default;
    explicit TBytes(std::vector<uint8_t> bytes) { assign(std::move(bytes)); }
    TBytes(const uint8_t *data, size_t size) { assign(data, size); }
    TBytes(const TBytes &) = default;
    TBytes &operator=(const TBytes &) = default;
    // A moved-from array is empty; it must not keep pointing into the bytes it gave away.
    TBytes(TBytes &&other) noexcept { *this = std::move(other); }
    TBytes &operator=(TBytes &&other) noexcept
    {
        if (this != &other) {
            m_keep = std::move(other.m_keep);
            m_own = std::exchange(other.m_own, nullptr);
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }

    // A view of `size` bytes at `data`, which `keepAlive` owns and the view keeps alive.
    static TBytes view(std::shared_ptr<const void> keepAlive, const uint8_t *data, size_t size);

    const uint8_t *data() const { return m_own ? m_own->data() : m_data; }
    size_t size() const { return m_own ? m_own->size() : m_size; }
    bool empty() const { return size() == 0; }
    const uint8_t *begin() const { return data(); }
    const uint8_t *end() const { return data() + size(); }
    uint8_t operator[](size_t i) const { return data()[i]; }
    std::span<const uint8_t> span() const { return {data(), size()}; }
    std::vector<uint8_t> toVector() const { return {begin(), end()}; }

    void assign(std::vector<uint8_t> bytes);
    void assign(const uint8_t *data, size_t size);
    void clear();

    // Mutable access; copies the bytes first when they are shared or a view. The vector
    // may be resized freely: size() and data() always follow it.
    std::vector<uint8_t> &edit();

    // True while the bytes are a view or shared with a copy, so edit() would copy them.
    bool isShared() const;

    friend bool operator==(const TBytes &a, const TBytes &b);

private:
    std::shared_ptr<const void> m_keep; // owner of the bytes: a load buffer or *m_own
    std::vector<uint8_t> *m_own = nullptr; // set when the bytes are a vector of our own
    const uint8_t *m_data = nullptr;       // a view's bytes
    size_t m_size = 0;                     // a view's size
};

} // namespace quillmark
