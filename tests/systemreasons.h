#pragma once

// What the system itself says when a file cannot be opened or created: errno's texts on Linux
// ("No such file or directory"), GetLastError()'s on Windows ("The system cannot find the path
// specified"; Wine says "Path not found"). A test of a message that quotes the system's reason
// compares it with these, so each platform is checked in its own words.

#include "browser/filenames.h"
#include "model/save/platformfile.h"

#include <QString>

// The reason opening `path` for reading fails; empty when it opens.
inline QString SystemReasonOpening(const QString &path)
{
    const int fd = quillmark::OpenFileForRead(quillmark::ModelFileName(path));
    if (fd >= 0) {
        quillmark::CloseFile(fd);
        return {};
    }
    return QString::fromStdString(quillmark::SystemErrorText(quillmark::LastFileError()));
}

// The reason creating `path` fails; empty (and the file made and removed again) when it can be.
inline QString SystemReasonCreating(const QString &path)
{
    const int fd = quillmark::CreateFileForWrite(quillmark::ModelFileName(path));
    if (fd >= 0) {
        quillmark::CloseFile(fd);
        std::error_code ignored;
        std::filesystem::remove(quillmark::ModelPath(path), ignored);
        return {};
    }
    return QString::fromStdString(quillmark::SystemErrorText(quillmark::LastFileError()));
}
