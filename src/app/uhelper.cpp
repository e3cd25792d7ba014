/*
 * Stateless helpers that shorten paths, pick fonts, format the build constants and filter what a
 * drag carries. SummaryFont relies on InstalledFontOr; the others work alone.
 */
#include "app/uhelper.h"

#include "buildinfo.h"

#include <QApplication>
#include <QFontInfo>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QUrl>

namespace quillmark {

QString ElidePath(const QString &path, const QFont &font, int width)
{
    if (width <= 0)
        return path;
    const QString elided = QFontMetrics(font).elidedText(path, Qt::ElideMiddle, width);
    // Empty when not even the ellipsis fits; the whole path returned then is wider than `width`.
    return elided.isEmpty() ? path : elided;
}

QFont InstalledFontOr(const QString &family, const QFont &fallback)
{
    const QFont wanted(family);
    if (QFontInfo(wanted).family().compare(family, Qt::CaseInsensitive) == 0)
        return wanted;
    return fallback;
}

QFont SummaryFont()
{
    QFont font = InstalledFontOr("Comic Sans MS", QApplication::font());
    font.setBold(true);
    return font;
}

QDate BuildDate()
{
    // Division drops the part day: 172799 / 86400 gives 1, so 1970-01-02.
    return QDate(1970, 1, 1).addDays(kBuildTime / 86400);
}

QString AboutText()
{
    return QStringLiteral("Quillmark version %1.%2  build %3")
        .arg(kVersionMajor)
        .arg(kVersionMinor)
        .arg(kBuildNumber);
}

QString AboutHeading()
{
    return QStringLiteral("Quillmark %1.%2").arg(kVersionMajor).arg(kVersionMinor);
}

QString DroppedSave(const QMimeData *mime)
{
    // Several files are refused outright, not cut down to the first.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().front();
    // Only the last suffix counts, in either case: "a.b.FOS" passes. Whether the file exists is
    // not checked.
    if (!url.isLocalFile() ||
        QFileInfo(url.toLocalFile()).suffix().compare("fos", Qt::CaseInsensitive) != 0)
        return {};
    return url.toLocalFile();
}

} // namespace quillmark
