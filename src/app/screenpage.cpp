/*
 * Lays a picture view above a strip of three check boxes and keeps the two in step. The view holds
 * the options: showNode copies them into the boxes, and a click on a box writes its state back to
 * the view. The converted screenshot comes from a cache, which release() empties.
 */
#include "app/screenpage.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillmark {

TScreenPage::TScreenPage(QWidget *parent) : TNodePage(epScreen, parent)
{
    imScreen = new TImageView;
    imScreen->setObjectName("imScreen");
    imScreen->setCenter(true);
    imScreen->setStretch(true);
    imScreen->setProportional(true);

    pnScreen = new QWidget;
    pnScreen->setObjectName("pnScreen");
    pnScreen->setFixedHeight(18);
    const auto addBox = [this](const char *name, const QString &caption, int left) {
        auto *box = new QCheckBox(caption, pnScreen);
        box->setObjectName(name);
        // Fixed places: the boxes are 97 wide and start 103 apart, which leaves 6 pixels between
        // them (1 + 97 = 98, the next at 104).
        box->setGeometry(left, 0, 97, 17);
        // clicked, not toggled: filling the boxes from the picture must not set it back.
        connect(box, &QCheckBox::clicked, this, [this, box] { cbScreenClick(box); });
        return box;
    };
    cbScreenCenter = addBox("cbScreenCenter", "Center", 1);
    cbScreenStrech = addBox("cbScreenStrech", "Strech", 104);
    cbScreenProportional = addBox("cbScreenProportional", "Proportional", 207);
    setTabOrder(cbScreenCenter, cbScreenStrech);
    setTabOrder(cbScreenStrech, cbScreenProportional);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With the only stretch factor, the picture takes all the height beyond the strip's 18 pixels.
    layout->addWidget(imScreen, 1);
    layout->addWidget(pnScreen);
}

bool TScreenPage::showNode(TFOSFile &f, const TNodePath &, const TMyRec &)
{
    if (HoldsSave(f)) {
        const std::optional<QImage> &bitmap = m_shot.bitmap(f);
        imScreen->setPicture(bitmap ? *bitmap : QImage());
    }
    const QSignalBlocker b1(cbScreenCenter), b2(cbScreenStrech), b3(cbScreenProportional);
    cbScreenCenter->setChecked(imScreen->center());
    cbScreenStrech->setChecked(imScreen->stretch());
    cbScreenProportional->setChecked(imScreen->proportional());
    return true;
}

void TScreenPage::release()
{
    // Only the cache lets go; the view goes on showing the picture it has.
    m_shot.clear();
}

void TScreenPage::cbScreenClick(QCheckBox *box)
{
    const bool on = box->isChecked();
    if (box == cbScreenCenter)
        imScreen->setCenter(on);
    else if (box == cbScreenStrech)
        imScreen->setStretch(on);
    else
        imScreen->setProportional(on);
}

} // namespace quillmark
