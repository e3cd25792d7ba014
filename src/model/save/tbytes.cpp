/*
 * Moves an array between three states: empty, a view into a buffer it keeps alive, and a vector of
 * its own. A null m_data beside a set m_keep marks the last, so the members must change together.
 */
#include "model/save/tbytes.h"

#include <algorithm>

namespace quillmark {

TBytes TBytes::view(std::shared_ptr<const void> keepAlive, const uint8_t *data, size_t size)
{
    TBytes b;
    // Drops keepAlive, so an empty array never holds a buffer.
    if (size == 0)
        return b;
    b.m_keep = std::move(keepAlive);
    b.m_data = data;
    b.m_size = size;
    return b;
}

void TBytes::assign(std::vector<uint8_t> bytes)
{
    clear();
    if (bytes.empty())
        return;
    m_keep = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
}

void TBytes::assign(const uint8_t *data, size_t size)
{
    assign(std::vector<uint8_t>(data, data + size));
}

void TBytes::clear()
{
    m_keep.reset();
    m_data = nullptr;
    m_size = 0;
}

bool TBytes::isShared() const
{
    return m_keep && (!isOwn() || m_keep.use_count() > 1);
}

std::vector<uint8_t> &TBytes::edit()
{
    if (!m_keep || isShared()) {
        // The copy is complete before the old owner is released.
        m_keep = std::make_shared<std::vector<uint8_t>>(begin(), end());
        m_data = nullptr;
        m_size = 0;
    }
    return *own();
}

bool operator==(const TBytes &a, const TBytes &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace quillmark
