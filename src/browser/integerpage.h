#pragma once

#include "browser/nodepage.h"

namespace quillmark {

// The Integer page, opened for unsigned integer fields; its editors are still to come, so it
// shows and writes nothing yet.
class TIntegerPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TIntegerPage(QWidget *parent = nullptr) : TNodePage(epInteger, parent) {}
};

} // namespace quillmark
