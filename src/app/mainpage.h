#pragma once

#include "app/screenshot.h"
#include "browser/nodepage.h"

class QLabel;

namespace quillmark {

// The Main page, opened for the root: the screenshot above the save's summary.
class TMainPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TMainPage(QWidget *parent = nullptr);

    // Shows the model's screenshot and summary; a model that holds no save changes nothing.
    // The picture's area is the shot's height + 16 where the page leaves room for the six
    // summary lines below it, else what they leave (the shot scaled down to fit).
    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    void release() override;

    TImageView *imMain = nullptr;
    QLabel *lbMain = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeControls();
    // Pixels the summary needs below the picture.
    int summaryHeight() const;

    TScreenshotCache m_shot;
    // The picture's area when the page is high enough: the shot's height + 16.
    int m_pictureArea = 0;
};

} // namespace quillmark
