/*
 * Keeps a text's bytes inline or in one heap block. m_length alone tells which, so it and the
 * store have to change together: release() must still see the old length, and assign() sets the
 * new one last.
 */
#include "model/text/wstring.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quillmark {

static_assert(sizeof(char *) <= sizeof(unsigned char[8]), "a block address fits the store");

char *wstring::heap() const
{
    char *p = nullptr;
    std::memcpy(&p, m_store, sizeof p);
    return p;
}

void wstring::setHeap(char *p)
{
    std::memcpy(m_store, &p, sizeof p);
}

const char *wstring::bytes() const
{
    return isInline() ? reinterpret_cast<const char *>(m_store) : heap();
}

void wstring::release()
{
    if (!isInline())
        delete[] heap();
    m_length = 0;
    std::memset(m_store, 0, sizeof m_store);
}

void wstring::assign(std::string_view text)
{
    const size_t n = std::min(text.size(), kMaxLength);
    if (n <= kInline) {
        // Copied first: `text` may be this text's own bytes.
        unsigned char copy[kInline]{};
        std::memcpy(copy, text.data(), n);
        release();
        std::memcpy(m_store, copy, sizeof copy);
    } else {
        // Allocated and filled before release(), because `text` may view the old block; if the
        // allocation throws, this text is unchanged.
        char *block = new char[n];
        std::memcpy(block, text.data(), n);
        release();
        setHeap(block);
    }
    m_length = static_cast<uint16_t>(n);
}

void wstring::clear()
{
    release();
}

wstring::wstring(wstring &&other) noexcept
{
    *this = std::move(other);
}

wstring &wstring::operator=(const wstring &other)
{
    if (this != &other)
        assign(other.Data());
    return *this;
}

wstring &wstring::operator=(wstring &&other) noexcept
{
    if (this != &other) {
        release();
        // The block changes owner: with length 0 the source counts as inline, so its destructor
        // frees nothing.
        m_length = std::exchange(other.m_length, 0);
        std::memcpy(m_store, other.m_store, sizeof m_store);
        std::memset(other.m_store, 0, sizeof other.m_store);
    }
    return *this;
}

} // namespace quillmark
