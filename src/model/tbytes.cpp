/*
 * Implements byte storage that copies share: m_keep owns the bytes, m_own is set only when they
 * are a vector that can be changed in place, and edit() makes such a vector when there is none or
 * it is shared.
 */
#include "model/tbytes.h"

#include <algorithm>

namespace quillmark {

TBytes TBytes::view(std::shared_ptr<const void> keepAlive, const uint8_t *data, size_t size)
{
    TBytes b;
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
    auto own = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    m_own = own.get();
    m_keep = std::move(own);
}

void TBytes::assign(const uint8_t *data, size_t size)
{
    // The bytes are copied before the other overload clears, so `data` may point into this array.
    assign(std::vector<uint8_t>(data, data + size));
}

void TBytes::clear()
{
    m_keep.reset();
    m_own = nullptr;
    m_data = nullptr;
    m_size = 0;
}

bool TBytes::isShared() const
{
    return m_keep && (!m_own || m_keep.use_count() > 1);
}

std::vector<uint8_t> &TBytes::edit()
{
    if (!m_keep || isShared()) {
        // Copies first, because replacing m_keep may free the old bytes.
        auto own = std::make_shared<std::vector<uint8_t>>(begin(), end());
        m_own = own.get();
        m_keep = std::move(own);
        m_data = nullptr;
        m_size = 0;
    }
    return *m_own;
}

bool operator==(const TBytes &a, const TBytes &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace quillmark
