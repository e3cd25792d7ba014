#pragma once

// File names between Qt and the model. The model takes a name as the system's bytes on POSIX
// (QFile::encodeName keeps whatever bytes a name holds there) and as UTF-8 on Windows, where its
// file layer widens it again; QFile::encodeName would give the ANSI code page there, which
// cannot hold most names.

#include <QString>

#include <filesystem>
#include <string>

namespace quillmark {

std::string ModelFileName(const QString &name);

std::filesystem::path ModelPath(const QString &name);
QString PathText(const std::filesystem::path &path);

} // namespace quillmark
