// quillmark-make-icons: writes the application's icon as PNG files for the desktop's icon
// theme, painted by the same code that draws the window's icon, so the two never drift apart.
//
// Usage: quillmark-make-icons OUTDIR SIZE...
// Writes OUTDIR/<SIZE>x<SIZE>/apps/quillmark.png for every SIZE (pixels). Exit status 0 when
// every file was written, 1 when one could not be, 2 on bad arguments. The build runs it with
// QT_QPA_PLATFORM=offscreen, as no display need be there.

#include "app/appimages.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "Usage: quillmark-make-icons OUTDIR SIZE...\n");
        return 2;
    }
    QList<int> sizes;
    for (qsizetype i = 2; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "quillmark-make-icons: bad size '%s'\n", qPrintable(args.at(i)));
            return 2;
        }
        sizes.append(size);
    }
    const QDir out(args.at(1));
    for (const int size : sizes) {
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = out.filePath(dir + QStringLiteral("/quillmark.png"));
        if (!out.mkpath(dir) || !quillmark::RenderAppIcon(size).save(path, "PNG")) {
            std::fprintf(stderr, "quillmark-make-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
