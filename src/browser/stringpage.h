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
    std::vector<TNodePath> commit(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;

private:
    QLineEdit *edWString = nullptr;
    // The text as filled: an untouched box writes nothing back, so bytes without a character
    // of their own survive.
    QString m_filledText;
};

} // namespace quillmark
