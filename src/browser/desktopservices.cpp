/*
 * Provides the fallback desktop services: a progress object that does nothing and Qt's beep.
 */
#include "browser/desktopservices.h"

#include <QApplication>

namespace quillmark {

std::unique_ptr<TTaskbarProgress> CreateTaskbarProgress(QWidget *)
{
    return std::make_unique<TTaskbarProgress>();
}

void PlayErrorSound()
{
    QApplication::beep();
}

} // namespace quillmark
