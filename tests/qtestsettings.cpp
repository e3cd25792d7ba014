// Linked into every Qt Test program: the window keeps what it remembers (folders, the code
// page, column widths) through QSettings, and no test may read or change the user's own. On
// Linux XDG_CONFIG_HOME, which CTest sets per program, already moves them; on Windows they
// live in the registry, so there they go to an INI file in that folder instead.

#include <QCoreApplication>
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
#endif
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(KeepSettingsInTestFolder)
