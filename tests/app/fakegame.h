#pragma once

// A game installed in a folder of the test's own, laid out where the window looks for it on
// this platform: in Steam's Proton prefix under the home folder on Linux; on Windows under
// Steam's folder in Program Files (x86), with plugins.txt in the user's local application data.
// The window finds these places through the environment, so the test points the variables it
// reads at its own folder, and puts them back when done.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace quillmark {

struct TFakeGamePlaces
{
    QString Steam; // Steam's own folder, which holds the game's folder
    QString Local; // the game's folder in local application data, where plugins.txt is read
    QString gameFolder() const { return Steam + "/steamapps/common/Fallout 4"; }
    QString pluginsTxt() const { return Local + "/plugins.txt"; }
};

class TFakeGameSearch
{
public:
    TFakeGameSearch()
    {
        for (const char *name : kVariables)
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    ~TFakeGameSearch()
    {
        for (const TSaved &saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    TFakeGameSearch(const TFakeGameSearch &) = delete;
    TFakeGameSearch &operator=(const TFakeGameSearch &) = delete;

    // From now on the window looks for the game under `root` only, which need not exist; the
    // places returned are where its files go there.
    TFakeGamePlaces pointAt(const QString &root)
    {
        TFakeGamePlaces places;
#ifdef Q_OS_WIN
        const QString programFiles = root + "/Program Files (x86)";
        const QString localAppData = root + "/AppData/Local";
        // As Windows writes them, so that what the window builds on them is what a player sees.
        qputenv("ProgramFiles(x86)", QDir::toNativeSeparators(programFiles).toLocal8Bit());
        qputenv("LOCALAPPDATA", QDir::toNativeSeparators(localAppData).toLocal8Bit());
        places.Steam = programFiles + "/Steam";
        places.Local = localAppData + "/Fallout4";
#else
        qputenv("HOME", QFile::encodeName(root));
        places.Steam = root + "/.local/share/Steam";
        places.Local = places.Steam + "/steamapps/compatdata/377160/pfx/drive_c/users/steamuser/"
                                      "AppData/Local/Fallout4";
#endif
        return places;
    }

private:
#ifdef Q_OS_WIN
    static constexpr const char *kVariables[] = {"ProgramFiles(x86)", "LOCALAPPDATA"};
#else
    static constexpr const char *kVariables[] = {"HOME"};
#endif
    struct TSaved
    {
        const char *name;
        bool set;
        QByteArray value;
    };
    QList<TSaved> m_saved;
};

} // namespace quillmark
