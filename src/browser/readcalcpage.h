#pragma once

#include "browser/nodepage.h"

class QLabel;
class QLineEdit;

namespace quillmark {

// The ReadCalc page, for read-only values and for those the writer calculates on save: the
// value in three read-only boxes (when the node has one; the magic and the file time carry
// their text in the caption) and a notice of why it cannot be changed. Nothing is ever
// written back.
class TReadCalcPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TReadCalcPage(QWidget *parent = nullptr);

    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;

private:
    QLineEdit *edRODec = nullptr;
    QLineEdit *edROHex = nullptr;
    QLineEdit *edROBin = nullptr;
    QLabel *lbReadOnly = nullptr;
    QLabel *lbCalc = nullptr;
    // The three boxes and their labels, shown together.
    std::vector<QWidget *> m_boxWidgets;
};

} // namespace quillmark
