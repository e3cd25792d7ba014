#include "app/mainpage.h"

#include "app/uhelper.h"
#include "browser/nodetext.h"
#include "model/insights/summary.h"

#include <QLabel>

#include <algorithm>

namespace quillmark {

namespace {

// Room below the picture, so that the summary does not touch it.
constexpr int kPictureMargin = 16;
constexpr int kSummaryLines = 6;

} // namespace

TMainPage::TMainPage(QWidget *parent) : TNodePage(epMain, parent)
{
    imMain = new TImageView(this);
    imMain->setObjectName("imMain");
    imMain->setCenter(true);
    imMain->setProportional(true);
    m_pictureArea = 105;

    lbMain = new QLabel(this);
    lbMain->setObjectName("lbMain");
    lbMain->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbMain->setAttribute(Qt::WA_TranslucentBackground);
    lbMain->setAutoFillBackground(false);
    QFont font = SummaryFont();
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
    m_pictureArea = bitmap ? bitmap->height() + kPictureMargin : 0;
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

int TMainPage::summaryHeight() const
{
    // Six lines even before the first summary is shown, so that the layout does not jump.
    const QString text =
        lbMain->text().isEmpty() ? QString(kSummaryLines - 1, '\n') : lbMain->text();
    return QFontMetrics(lbMain->font()).size(0, text).height() + kPictureMargin / 2;
}

void TMainPage::placeControls()
{
    // A tall shot on a low page gives way to the summary: the picture is scaled down into
    // what the summary leaves, rather than pushing lines off the bottom.
    const int picture = std::clamp(height() - summaryHeight(), 0, m_pictureArea);
    imMain->setGeometry(0, 0, width(), picture);
    lbMain->setGeometry(0, picture, width(), std::max(0, height() - picture));
}

} // namespace quillmark
