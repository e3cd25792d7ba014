/*
 * Formats counts through the default QLocale at the time of each call, so a changed default shows
 * in the next text.
 */
#include "browser/counttext.h"

#include <QLocale>

namespace quillmark {

QString CountNumber(uint64_t n)
{
    return QLocale().toString(static_cast<qulonglong>(n));
}

QString CountText(uint64_t n, const char *one, const char *many)
{
    return CountNumber(n) + ' ' + QString::fromLatin1(n == 1 ? one : many);
}

TNumberText WindowNumbers()
{
    return [](uint64_t n) { return CountNumber(n).toStdString(); };
}

} // namespace quillmark
