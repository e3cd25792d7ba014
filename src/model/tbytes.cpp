#include "tbytes.h"

#include <algorithm>

namespace quillmark {

TBytes TBytes::view(const Storage &storage, size_t offset, size_t size)
{
    TBytes b;
    if (size == 0 || !storage)
        return b;
    b.m_storage = storage;
    b.m_offset = offset;
    b.m_size = size;
    b.m_view = true;
    return b;
}

void TBytes::assign(std::vector<uint8_t> bytes)
{
    if (bytes.empty()) {
        clear();
        return;
    }
    m_storage = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    m_offset = 0;
    m_size = 0;
    m_view = false;
}

void TBytes::assign(const uint8_t *data, size_t size)
{
    assign(std::vector<uint8_t>(data, data + size));
}

void TBytes::clear()
{
    m_storage.reset();
    m_offset = 0;
    m_size = 0;
    m_view = false;
}

bool TBytes::isShared() const
{
    return m_storage && (m_view || m_storage.use_count() > 1);
}

std::vector<uint8_t> &TBytes::edit()
{
    if (!m_storage)
        m_storage = std::make_shared<std::vector<uint8_t>>();
    else if (isShared())
        m_storage = std::make_shared<std::vector<uint8_t>>(begin(), end());
    m_offset = 0;
    m_size = 0;
    m_view = false;
    return *m_storage;
}

bool operator==(const TBytes &a, const TBytes &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace quillmark
