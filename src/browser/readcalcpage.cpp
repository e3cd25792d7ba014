/*
 * Shows a value that cannot be edited as decimal, hexadecimal and binary text, with a notice
 * giving the reason. The constructor builds all widgets once, and showNode then only fills them
 * and switches their visibility by the record's kind and whether it has data. The texts come from
 * UnsignedFieldValue and IntegerTexts.
 */
#include "browser/readcalcpage.h"

#include "browser/pagecommits.h"

#include <QLabel>
#include <QLineEdit>

namespace quillmark {

namespace {

// Both notices take the same spot and start hidden; showNode makes one of them visible at a time.
QLabel *AddNotice(QWidget *page, const char *name, const char *caption)
{
    auto *label = new QLabel(caption, page);
    label->setObjectName(name);
    QFont font("Tahoma");
    font.setPixelSize(19);
    font.setBold(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
    label->setPalette(pal);
    label->move(16, 72);
    // Done after the font is set, so that the size fits the bold caption.
    label->adjustSize();
    label->hide();
    return label;
}

} // namespace

TReadCalcPage::TReadCalcPage(QWidget *parent) : TNodePage(epReadCalc, parent)
{
    QPalette grey = palette();
    grey.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    const struct
    {
        const char *name;
        const char *caption;
        int left;
        int width;
    } boxes[] = {
        {"edRODec", "&Dec", 16, 128}, {"edROHex", "&Hex", 146, 128}, {"edROBin", "&Bin", 276, 258}};
    QLineEdit *made[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(boxes[i].name);
        edit->setGeometry(boxes[i].left, 24, boxes[i].width, 21);
        edit->setReadOnly(true);
        edit->setPalette(grey);
        auto *label = new QLabel(boxes[i].caption, this);
        label->setGeometry(boxes[i].left, 8, boxes[i].width, 15);
        label->setBuddy(edit);
        // The list serves only to switch visibility; the page, as Qt parent, owns the widgets.
        m_boxWidgets.push_back(edit);
        m_boxWidgets.push_back(label);
        made[i] = edit;
    }
    edRODec = made[0];
    edROHex = made[1];
    edROBin = made[2];
    lbReadOnly = AddNotice(this, "lbReadOnly", "Value is read only and can't be changed.");
    lbCalc = AddNotice(this, "lbCalc", "Value is calculated durring save and can't set manualy.");
}

bool TReadCalcPage::showNode(TFOSFile &, const TNodePath &, const TMyRec &rec)
{
    // Another kind leaves the widgets as they are, and the result is still true.
    if (rec.Kind != nkReadOnly && rec.Kind != nkCalculated)
        return true;
    for (QLineEdit *box : {edRODec, edROHex, edROBin})
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const bool data = rec.hasData();
    for (QWidget *w : m_boxWidgets)
        w->setVisible(data);
    if (data) {
        // Any size but 2 or 4 is formatted as one byte, with at most two hexadecimal and eight
        // binary digits.
        const int size = rec.Size == 2 || rec.Size == 4 ? rec.Size : 1;
        const TIntegerTexts texts = IntegerTexts(UnsignedFieldValue(rec.Data), size);
        edRODec->setText(texts.dec);
        edROHex->setText(texts.hex);
        edROBin->setText(texts.bin);
    }
    lbReadOnly->setVisible(rec.Kind == nkReadOnly);
    lbCalc->setVisible(rec.Kind == nkCalculated);
    return true;
}

} // namespace quillmark
