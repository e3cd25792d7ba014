/*
 * Builds the menu from a table, one action per row, and turns a click on an action into modeChosen
 * with that row's mode.
 */
#include "app/savemenu.h"

#include "controls/styled/glassimages.h"

namespace quillmark {

TSaveMenu::TSaveMenu(QWidget *parent) : QMenu(parent)
{
    setObjectName("pmSave");
    struct Item
    {
        const char *name;
        const char *caption;
        int image;
        TSaveMode mode;
    };
    const Item items[] = {
        {"pmiNormal", "&Normal", giSave, TSaveMode::Normal},
        {"pmiUncompress", "&Uncompressed", giUncompress, TSaveMode::Uncompressed},
        {"pmiCompress", "Max &compress", giCompress, TSaveMode::MaxCompress},
    };
    for (const Item &item : items) {
        QAction *a = addAction(GlassImage(item.image), item.caption);
        a->setObjectName(item.name);
        // The mode is captured by value, because item and the table are gone once the constructor
        // returns.
        connect(a, &QAction::triggered, this, [this, mode = item.mode] { emit modeChosen(mode); });
    }
}

} // namespace quillmark
