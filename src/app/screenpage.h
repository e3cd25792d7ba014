#pragma once

#include "browser/nodepage.h"

namespace quillmark {

// The Screen page, opened for the screenshot node: the picture, still to come.
class TScreenPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TScreenPage(QWidget *parent = nullptr) : TNodePage(epScreen, parent) {}
};

} // namespace quillmark
