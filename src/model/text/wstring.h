#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark {

// The format's text: a 16-bit byte count and that many bytes of 8-bit text, no terminator.
// Length() is always the number of bytes Data() holds. A save can hold millions of texts (the
// Unknown 3 table has no limit), so a text takes 10 bytes: up to 8 bytes sit inline, longer
// ones in one block of their own. Texts longer than 65535 bytes are cut to that length.
class wstring
{
public:
    static constexpr size_t kMaxLength = 65535;

    wstring() = default;
    explicit wstring(std::string_view bytes) { assign(bytes); }
    wstring(const wstring &other) { assign(other.Data()); }
    wstring(wstring &&other) noexcept;
    wstring &operator=(const wstring &other);
    wstring &operator=(wstring &&other) noexcept;
    ~wstring() { release(); }

    uint16_t Length() const { return m_length; }
    // The bytes; valid until the text is changed or destroyed.
    std::string_view Data() const { return {bytes(), m_length}; }
    bool empty() const { return m_length == 0; }

    void assign(std::string_view bytes);
    void clear();

    friend bool operator==(const wstring &a, const wstring &b) { return a.Data() == b.Data(); }

private:
    static constexpr size_t kInline = 8;

    bool isInline() const { return m_length <= kInline; }
    const char *bytes() const;
    char *heap() const;
    void setHeap(char *p);
    void release();

    uint16_t m_length = 0;
    // The bytes themselves while they fit, else the address of their block; kept as bytes so
    // that the text needs no 8-byte alignment.
    unsigned char m_store[kInline]{};
};

static_assert(sizeof(wstring) == 10, "a text is 10 bytes in the model's lists");

} // namespace quillmark
