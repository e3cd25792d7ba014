#include "app/tfmain.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // Answered before Qt starts, so that it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillmark %s\n", QUILLMARK_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // Where QSettings keeps the user's choices (last folders, code page).
    QApplication::setOrganizationName("Quillmark");
    QApplication::setApplicationName("Quillmark");
    QApplication::setApplicationVersion(QUILLMARK_VERSION);
    quillmark::TfMain window;
    window.show();
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) {
        const QString file = args.at(1);
        // Once the loop runs, so the window is on screen while the progress bar moves.
        QTimer::singleShot(0, &window, [&window, file] { window.OpenFile(file); });
    }
    return app.exec();
}
