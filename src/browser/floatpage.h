#pragma once

#include "browser/nodepage.h"

class QLineEdit;

namespace quillmark {

// The Float page: one edit box for a 4- or 8-byte float, in the locale's number format.
class TFloatPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TFloatPage(QWidget *parent = nullptr);

    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    // A text that does not convert or does not fit is refused with a message and the model
    // keeps its value.
    std::vector<TNodePath> commit(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;

private:
    QLineEdit *edFloat = nullptr;
    // The text as filled: an untouched box keeps the stored bits exactly, NaN payloads
    // included.
    QString m_filledText;
};

} // namespace quillmark
