#include "controls/hexcore/hexsettings.h"

#include <algorithm>
#include <cstdio>

namespace quillmark {

namespace {

// Stores `value` unless it is already there; true when it was not.
template <typename T>
bool assignChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

TEditCharMapping defaultCharMapping()
{
    TEditCharMapping m{};
    for (int i = 0; i < 256; ++i)
        m[static_cast<size_t>(i)] = (i >= 32 && i <= 127) ? char16_t(i) : u'.';
    return m;
}

bool THexSettings::SetLineSize(int lineSize)
{
    if (!assignChanged(m_lineSize, std::clamp(lineSize, 1, 128)))
        return false;
    // A grouping wider than the line would leave the line without its last gap rule.
    m_digitGrouping = std::min(m_digitGrouping, std::min(m_lineSize, 8));
    return true;
}

bool THexSettings::SetDigitGrouping(int grouping)
{
    return assignChanged(m_digitGrouping, std::clamp(grouping, 1, std::min(m_lineSize, 8)));
}

bool THexSettings::SetAddressSize(int digits)
{
    return assignChanged(m_addressSize, std::clamp(digits, 2, 10));
}

bool THexSettings::SetAddressOffset(int32_t offset)
{
    return assignChanged(m_addressOffset, offset);
}

bool THexSettings::SetAddressPrefix(const std::string &prefix)
{
    return assignChanged(m_addressPrefix, prefix);
}

bool THexSettings::SetCharMapping(const TEditCharMapping &mapping)
{
    return assignChanged(m_charMapping, mapping);
}

std::string THexSettings::addressText(int32_t line) const
{
    // Addresses wrap at 16^AddressSize computed in 32 bits: 8 digits and more never wrap.
    uint32_t address = uint32_t(int64_t(line) * m_lineSize) + uint32_t(m_addressOffset);
    if (m_addressSize < 8)
        address %= uint32_t(1) << (4 * m_addressSize);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.*x", m_addressSize, address);
    return m_addressPrefix + digits;
}

THexLayoutParams THexSettings::layoutParams(int32_t size) const
{
    THexLayoutParams p;
    p.drawStyles = m_drawStyles;
    p.lineSize = m_lineSize;
    p.digitGrouping = m_digitGrouping;
    p.prefixLength = static_cast<int>(m_addressPrefix.size());
    p.addressSize = m_addressSize;
    p.size = size;
    return p;
}

} // namespace quillmark
