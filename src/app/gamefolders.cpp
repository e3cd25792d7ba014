#include "app/gamefolders.h"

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
// libraryfolders.vdf is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxVdfSize = 4 << 20;

struct TToken
{
    enum Kind { Text, Open, Close } kind;
    QString text;
};

// Valve's key-value text: quoted or bare strings, braces, // comments.
QList<TToken> tokensOf(const QByteArray &vdf)
{
    QList<TToken> tokens;
    const QString s = QString::fromUtf8(vdf);
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n')
                ++i;
        } else if (c == '{' || c == '}') {
            tokens.append(TToken{c == '{' ? TToken::Open : TToken::Close, {}});
            ++i;
        } else if (c == '"') {
            QString text;
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    const QChar e = s[++i];
                    text += e == 'n' ? QChar('\n') : e == 't' ? QChar('\t') : e;
                } else {
                    text += s[i];
                }
            }
            ++i; // the closing quote
            tokens.append(TToken{TToken::Text, text});
        } else {
            QString text;
            while (i < s.size() && !s[i].isSpace() && s[i] != '{' && s[i] != '}' && s[i] != '"')
                text += s[i++];
            tokens.append(TToken{TToken::Text, text});
        }
    }
    return tokens;
}

bool isNumber(const QString &s)
{
    bool ok = false;
    s.toUInt(&ok);
    return ok;
}

void addExisting(QStringList &roots, const QString &folder)
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (!real.isEmpty() && QFileInfo(real).isDir() && !roots.contains(real))
        roots.append(real);
}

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
    const QList<TToken> tokens = tokensOf(vdf);
    int depth = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const TToken &t = tokens[i];
        if (t.kind == TToken::Open) {
            ++depth;
            continue;
        }
        if (t.kind == TToken::Close) {
            --depth;
            continue;
        }
        // A key followed by a string is a pair; followed by a brace it names a block.
        if (i + 1 >= tokens.size() || tokens[i + 1].kind != TToken::Text)
            continue;
        const QString &value = tokens[i + 1].text;
        const bool path = t.text.compare("path", Qt::CaseInsensitive) == 0;
        // The older file: "LibraryFolders" { "1" "D:\\Steam" }, next to keys like "contentstatsid".
        const bool oldLibrary = depth == 1 && isNumber(t.text);
        if ((path || oldLibrary) && !value.isEmpty())
            folders.append(value);
        ++i;
    }
    return folders;
}

QStringList SteamLibraryRoots(const QString &home)
{
    QStringList installs;
    for (const char *relative :
         {".local/share/Steam", ".steam/steam", ".steam/root",
          ".var/app/com.valvesoftware.Steam/.local/share/Steam",
          ".var/app/com.valvesoftware.Steam/data/Steam"})
        addExisting(installs, QDir(home).filePath(QString::fromLatin1(relative)));
    QStringList roots = installs;
    for (const QString &install : installs) {
        QFile vdf(QDir(install).filePath("steamapps/libraryfolders.vdf"));
        if (vdf.size() > kMaxVdfSize || !vdf.open(QIODevice::ReadOnly))
            continue;
        for (const QString &library : LibraryFoldersOf(vdf.readAll()))
            addExisting(roots, library);
    }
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
    for (const QString &folder : candidates) {
        if (QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    }
    return {};
}

QString DialogStartFolder(const TSaveFolderPlaces &places)
{
    const QString last = QSettings().value(kLastFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString game = GameSaveFolder(places);
    return game.isEmpty() ? places.Home : game;
}

void RememberDialogFolder(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    QSettings().setValue(kLastFolderKey, QFileInfo(fileName).absolutePath());
}

} // namespace quillmark
