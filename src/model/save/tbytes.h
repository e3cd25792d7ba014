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
// them is mutated. Single-threaded, like the model. An array takes 32 bytes: a save can hold
// millions of change forms and global data entries with no data, and each has one.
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
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }

    // A view of `size` bytes at `data`, which `keepAlive` owns and the view keeps alive.
    static TBytes view(std::shared_ptr<const void> keepAlive, const uint8_t *data, size_t size);

    const uint8_t *data() const { return isOwn() ? own()->data() : m_data; }
    size_t size() const { return isOwn() ? own()->size() : m_size; }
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
    // A view always has bytes (an empty one is no view), so bytes of no view with an owner
    // are a vector of our own, which m_keep holds.
    bool isOwn() const { return !m_data && m_keep; }
    std::vector<uint8_t> *own() const
    {
        return static_cast<std::vector<uint8_t> *>(const_cast<void *>(m_keep.get()));
    }

    std::shared_ptr<const void> m_keep; // owner of the bytes: a load buffer or our own vector
    const uint8_t *m_data = nullptr;    // a view's bytes; null for a vector of our own
    size_t m_size = 0;                  // a view's size
};

static_assert(sizeof(TBytes) == 32, "a byte array is 32 bytes in the model's records");

} // namespace quillmark
