#pragma once

#include "browser/nodepage.h"

#include <QPalette>

#include <array>

class QLabel;
class QLineEdit;
class QToolButton;

namespace quillmark {

// The Integer page, for unsigned fields of 1, 2 or 4 bytes: the value in decimal,
// hexadecimal and binary boxes and one button per bit, all kept in step. Every change is
// written into the model at once, so leaving the page commits nothing.
class TIntegerPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TIntegerPage(QWidget *parent = nullptr);

    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    void release() override;

private:
    // A box's text changed or a bit button was clicked; `sender` is the one that did it.
    void edChange(QObject *sender);
    void setBoxesConnected(bool connected);
    int fieldSize() const; // 1, 2 or 4; 0 while there is no integer node to edit

    QLineEdit *edIntDec = nullptr;
    QLineEdit *edIntHex = nullptr;
    QLineEdit *edIntBin = nullptr;
    QLabel *lbRange = nullptr;
    // sbNN at index NN.
    std::array<QToolButton *, 32> m_bitButtons{};
    // The bit a button stands for, or -1 while the field is too narrow for it.
    std::array<int, 32> m_bitTags{};
    std::array<QMetaObject::Connection, 3> m_boxConnections;
    QPalette m_normalPalette;
    QPalette m_redPalette;
    // The node being edited; re-read on every change so nothing held can go stale.
    TFOSFile *m_file = nullptr;
    TNodePath m_path;
};

} // namespace quillmark
