#pragma once

// The Save button's menu ("pmSave"): the three ways of writing the save.

#include "model/save/fosio.h"

#include <QMenu>

namespace quillmark {

class TSaveMenu : public QMenu
{
    Q_OBJECT
public:
    // "&Normal" (pmiNormal), "&Uncompressed" (pmiUncompress), "Max &compress" (pmiCompress).
    explicit TSaveMenu(QWidget *parent);

signals:
    void modeChosen(TSaveMode mode);
};

} // namespace quillmark
