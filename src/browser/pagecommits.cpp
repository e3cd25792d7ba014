#include "browser/pagecommits.h"

#include "browser/nodetext.h"
#include "model/vocabulary.h"

#include <cfloat>
#include <cmath>

namespace quillmark {

wstring TextToWString(const QString &text)
{
    return StrToWString(QStringToAnsi(text));
}

TFloatInput ParseFloatInput(const QString &text, bool single, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    const std::optional<double> value = ParseFloatText(trimmed, locale);
    if (!value)
        return {std::nullopt, "Wrong float value: " + trimmed};
    if (single && std::isfinite(*value) && std::fabs(*value) > double(FLT_MAX))
        return {std::nullopt, "Floating point overflow"};
    return {value, {}};
}

uint32_t FlagsFromChecks(const std::vector<bool> &checked)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 32 && i < checked.size(); ++i)
        if (checked[i])
            value |= 1u << i;
    return value;
}

} // namespace quillmark
