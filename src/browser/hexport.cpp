/*
 * Passes bytes between the write-back and the hex editor, limiting each size to the range in use.
 */
#include "browser/hexport.h"

#include "controls/thexeditor.h"

#include <algorithm>

namespace quillmark {

void THexPort::SetData(const uint8_t *data, size_t size)
{
    // Limited before the cast, since 2147483648 would not fit an int32_t.
    m_editor->SetData(data, int32_t(std::min<size_t>(size, INT32_MAX)));
}

void THexPort::ClearData()
{
    m_editor->ClearData();
}

size_t THexPort::DataSize() const
{
    return size_t(std::max(m_editor->Size(), 0));
}

void THexPort::GetData(uint8_t *dest, size_t size) const
{
    const std::span<const uint8_t> bytes = m_editor->GetData();
    // Asking for 10 bytes when 6 are held copies 6 and leaves the rest of dest untouched.
    std::copy_n(bytes.begin(), std::min(size, bytes.size()), dest);
}

} // namespace quillmark
