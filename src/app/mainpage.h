#pragma once

#include "browser/nodepage.h"

namespace quillmark {

// The Main page, opened for the root: the save's summary, still to come.
class TMainPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TMainPage(QWidget *parent = nullptr) : TNodePage(epMain, parent) {}
};

} // namespace quillmark
