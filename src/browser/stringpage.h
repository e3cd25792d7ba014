#pragma once

#include "browser/nodepage.h"

class QLineEdit;

namespace quillmark {

// The String page: one edit box for a wstring field, in the window's characters.
class TStringPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TStringPage(QWidget *parent = nullptr);

    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    // A text with a character that the current code page cannot hold is refused with a
    // message naming it and the page; the model keeps its value and the page its text.
    std::vector<TNodePath> commit(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    bool keepsRefusedInput() const override { return true; }

private:
    QLineEdit *edWString = nullptr;
    // The text as filled: an untouched box writes nothing back, so bytes without a character
    // of their own survive.
    QString m_filledText;
};

} // namespace quillmark
