/*
 * Converts names in both directions with matching platform branches; the path functions add only
 * the step between a string and a path.
 */
#include "browser/filenames.h"

#include "model/save/platformfile.h"

#include <QFile>

namespace quillmark {

std::string ModelFileName(const QString &name)
{
#ifdef _WIN32
    return name.toStdString();
#else
    return QFile::encodeName(name).toStdString();
#endif
}

namespace {

// Must stay the inverse of ModelFileName, or names outside ASCII come back garbled.
QString FileNameText(const std::string &name)
{
#ifdef _WIN32
    return QString::fromStdString(name);
#else
    return QFile::decodeName(QByteArray::fromStdString(name));
#endif
}

} // namespace

std::filesystem::path ModelPath(const QString &name)
{
    return PathOf(ModelFileName(name));
}

QString PathText(const std::filesystem::path &path)
{
    return FileNameText(FileNameOf(path));
}

} // namespace quillmark
