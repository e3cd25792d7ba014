// Linked into every Qt Test program: the window keeps what it remembers (folders, the code
// page, column widths) through QSettings, and no test may read or change the user's own. On
// Linux XDG_CONFIG_HOME, which CTest sets per program, already moves them; on Windows they
// live in the registry, so there they go to an INI file in that folder instead.
//
// On Windows, Qt's offscreen platform looks for fonts only in a folder beside Qt's libraries,
// which a static Qt has not: it would draw every text in boxes of one size, and no test of a
// width or a caption would measure real text. It is pointed at the system's fonts, which the
// Windows platform itself uses.

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {

void KeepSettingsInTestFolder()
{
#ifdef _WIN32
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (folder.isEmpty())
        qFatal("XDG_CONFIG_HOME must name the settings folder of this test program");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    // Read when the first font is asked for, after the application is made.
    if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR")) {
        const QString windows = qEnvironmentVariable("WINDIR");
        if (!windows.isEmpty())
            qputenv("QT_QPA_FONTDIR", QDir(windows).filePath("Fonts").toLocal8Bit());
    }
#endif
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(KeepSettingsInTestFolder)
