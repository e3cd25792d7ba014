#pragma once

#include "browser/nodepage.h"

namespace quillmark {

// The ReadCalc page, opened for read-only and calculated values; its display is still to
// come. Such values are never written back.
class TReadCalcPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TReadCalcPage(QWidget *parent = nullptr) : TNodePage(epReadCalc, parent) {}
};

} // namespace quillmark
