/*
 * Chooses where file dialogs start and remembers the folder of the last file chosen. The search
 * works only from the places handed to it, so a made-up home tree serves as well as the real one.
 * Reading Steam's library list is left to the model's functions, wrapped here in Qt types.
 */
#include "app/gamefolders.h"

#include "browser/filenames.h"
#include "model/insights/gameplaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace quillmark {

namespace {

constexpr char kLastFolderKey[] = "dialogs/lastFolder";
// Steam's number for the game; Proton keeps each game's Windows profile under it.
constexpr char kProtonSaves[] = "steamapps/compatdata/377160/pfx/drive_c/users/steamuser/"
                                "Documents/My Games/Fallout4/Saves";
constexpr char kWindowsSaves[] = "My Games/Fallout4/Saves";

} // namespace

TSaveFolderPlaces SystemSaveFolderPlaces()
{
    TSaveFolderPlaces places;
    places.Home = QDir::homePath();
    places.Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#ifdef Q_OS_WIN
    places.Windows = true;
#endif
    return places;
}

QStringList LibraryFoldersOf(const QByteArray &vdf)
{
    QStringList folders;
    // The string_view argument picks the model's overload of the same name, which returns standard
    // strings; this is not recursion.
    for (const std::string &folder :
         LibraryFoldersOf(std::string_view(vdf.data(), size_t(vdf.size()))))
        folders.append(QString::fromStdString(folder));
    return folders;
}

QStringList SteamLibraryRoots(const QString &home)
{
    QStringList roots;
    for (const std::filesystem::path &root : SteamLibraryRoots(ModelPath(home)))
        roots.append(PathText(root));
    return roots;
}

QString GameSaveFolder(const TSaveFolderPlaces &places)
{
    QStringList candidates;
    if (places.Windows) {
        if (!places.Documents.isEmpty())
            candidates.append(QDir(places.Documents).filePath(kWindowsSaves));
    } else if (!places.Home.isEmpty()) {
        for (const QString &root : SteamLibraryRoots(places.Home))
            candidates.append(QDir(root).filePath(kProtonSaves));
    }
    // The first folder that exists wins, so with several Steam libraries their order decides.
    for (const QString &folder : candidates) {
        if (QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    }
    return {};
}

QString DialogStartFolder(const TSaveFolderPlaces &places)
{
    const QString last = QSettings().value(kLastFolderKey).toString();
    // The remembered folder may have been deleted or its drive unmounted since, so it counts only
    // while it is still a directory.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString game = GameSaveFolder(places);
    return game.isEmpty() ? places.Home : game;
}

void RememberDialogFolder(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    // Only the folder is kept: "/saves/a.fos" stores "/saves". A relative name is resolved against
    // the current directory first, so the value holds in later runs.
    QSettings().setValue(kLastFolderKey, QFileInfo(fileName).absolutePath());
}

} // namespace quillmark
