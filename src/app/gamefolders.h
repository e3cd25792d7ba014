#pragma once

// Where the open and save dialogs start: the folder the game keeps its saves in the first time,
// the folder the user last chose a file in after that, across runs.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillmark {

// What the search for the game's save folder looks at; the system's own by default, a fake
// home tree in tests.
struct TSaveFolderPlaces
{
    QString Home;
    QString Documents;    // the user's documents folder
    bool Windows = false; // the game runs natively; otherwise under Steam's Proton
};

TSaveFolderPlaces SystemSaveFolderPlaces();

// The library folders a Steam libraryfolders.vdf lists: the "path" of each library, and the
// bare values of the older format's numbered keys.
QStringList LibraryFoldersOf(const QByteArray &vdf);

// Steam's installation folders under `home` that exist (native, the ~/.steam link, Flatpak),
// followed by the libraries their libraryfolders.vdf list; each folder once, by its real path.
QStringList SteamLibraryRoots(const QString &home);

// The game's save folder when it exists, else empty.
QString GameSaveFolder(const TSaveFolderPlaces &places);

// Where a dialog starts: the folder remembered from the last file chosen when it still exists,
// else the game's save folder, else the home folder.
QString DialogStartFolder(const TSaveFolderPlaces &places = SystemSaveFolderPlaces());

// Remembers the folder of a file the user chose in either dialog.
void RememberDialogFolder(const QString &fileName);

} // namespace quillmark
