#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quillmark {

// An owned byte array of the model. A freshly loaded array usually views a slice of the
// buffer the whole file was read into, so a load does not copy every record; the first
// mutation copies the slice into storage of its own. Copies share storage until one of
// them is mutated. Single-threaded, like the model.
class TBytes
{
public:
    using Storage = std::shared_ptr<std::vector<uint8_t>>;

    TBytes() = default;
    explicit TBytes(std::vector<uint8_t> bytes) { assign(std::move(bytes)); }
    TBytes(const uint8_t *data, size_t size) { assign(data, size); }

    // A view of `size` bytes at `offset` of `storage`, which the view keeps alive.
    static TBytes view(const Storage &storage, size_t offset, size_t size);

    const uint8_t *data() const
    {
        return m_storage ? m_storage->data() + m_offset : nullptr;
    }
    size_t size() const
    {
        if (!m_storage)
            return 0;
        return m_view ? m_size : m_storage->size();
    }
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

    // True while the bytes are a slice of a larger shared buffer or shared with a copy.
    bool isShared() const;

    friend bool operator==(const TBytes &a, const TBytes &b);

private:
    Storage m_storage;
    size_t m_offset = 0;
    size_t m_size = 0;   // used only for a view
    bool m_view = false; // a slice of m_storage rather than all of it
};

} // namespace quillmark
