#pragma once

#include "browser/nodepage.h"

namespace quillmark {

// The Forms page, opened for the "Change forms" section; its list is still to come.
class TFormsPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TFormsPage(QWidget *parent = nullptr) : TNodePage(epForms, parent) {}
};

} // namespace quillmark
