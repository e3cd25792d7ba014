#include "app/mainpage.h"

#include "browser/nodetext.h"
#include "model/summary.h"

#include <QLabel>

namespace quillmark {

namespace {

// Room below the picture, so that the summary does not touch it.
constexpr int kPictureMargin = 16;

} // namespace

TMainPage::TMainPage(QWidget *parent) : TNodePage(epMain, parent)
{
    imMain = new TImageView(this);
    imMain->setObjectName("imMain");
    imMain->setCenter(true);
    imMain->setProportional(true);
    imMain->setGeometry(0, 0, width(), 105);

    lbMain = new QLabel(this);
    lbMain->setObjectName("lbMain");
    lbMain->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbMain->setAttribute(Qt::WA_TranslucentBackground);
    lbMain->setAutoFillBackground(false);
    // Where the font is missing, the font matcher picks what the system has.
    QFont font("Comic Sans MS");
    font.setBold(true);
    font.setPixelSize(16);
    lbMain->setFont(font);
    placeControls();
}

bool TMainPage::showNode(TFOSFile &f, const TNodePath &, const TMyRec &)
{
    if (!HoldsSave(f))
        return true;
    const std::optional<QImage> &bitmap = m_shot.bitmap(f);
    imMain->setPicture(bitmap ? *bitmap : QImage());
    imMain->resize(width(), bitmap ? bitmap->height() + kPictureMargin : 0);
    lbMain->setText(AnsiToQString(SummaryText(f.Header)));
    placeControls();
    return true;
}

void TMainPage::release()
{
    m_shot.clear();
}

void TMainPage::resizeEvent(QResizeEvent *)
{
    placeControls();
}

void TMainPage::placeControls()
{
    imMain->setGeometry(0, 0, width(), imMain->height());
    lbMain->setGeometry(0, imMain->height(), width(), std::max(0, height() - imMain->height()));
}

} // namespace quillmark
