#pragma once

#include "app/screenshot.h"
#include "browser/nodepage.h"

class QCheckBox;

namespace quillmark {

// The Screen page, opened for the screenshot node: the picture alone, with the three ways of
// fitting it to the page. The options belong to the picture and outlive visits and files.
class TScreenPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TScreenPage(QWidget *parent = nullptr);

    // Shows the model's screenshot (none when it cannot be made); a model that holds no save
    // keeps the picture it had. The boxes show the picture's options either way.
    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    void release() override;

    TImageView *imScreen = nullptr;
    QWidget *pnScreen = nullptr;
    QCheckBox *cbScreenCenter = nullptr;
    QCheckBox *cbScreenStrech = nullptr;
    QCheckBox *cbScreenProportional = nullptr;

private:
    // The user clicked `box`: its option follows its new state, the others stay.
    void cbScreenClick(QCheckBox *box);

    TScreenshotCache m_shot;
};

} // namespace quillmark
