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
    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    void release() override;

    TImageView *imMain = nullptr;
    QLabel *lbMain = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeControls();

    TScreenshotCache m_shot;
};

} // namespace quillmark
