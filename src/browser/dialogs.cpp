/*
 * Builds one message box from a file operation's result, putting the reason and the note on lines
 * of their own when present.
 */
#include "browser/dialogs.h"

namespace quillmark {

std::optional<TResultBox> ResultBox(const TResultMessage &m)
{
    if (m.Severity == TResultSeverity::None)
        return std::nullopt;
    QString text = QString::fromStdString(m.Text);
    // Decoded from the system's 8-bit encoding, unlike the UTF-8 text and note.
    if (!m.Reason.empty())
        text += "\n" + QString::fromLocal8Bit(m.Reason);
    if (!m.Note.empty())
        text += "\n" + QString::fromStdString(m.Note);
    if (m.Severity == TResultSeverity::Information)
        return TResultBox{QMessageBox::Information, "Information", text};
    return TResultBox{QMessageBox::Critical, "Error", text};
}

} // namespace quillmark
