#pragma once

// The Papyrus page: the bytes of one node of the script data in a read-only hex editor, and
// where in the block they stand. The script data is changed only through its entry's Data
// node; this page writes nothing.

#include "browser/nodepage.h"

class QLabel;

namespace quillmark {

class THexEditor;
class THexHeaderGrid;

class TPapyrusPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TPapyrusPage(QWidget *parent = nullptr);

    // Shows the node's bytes (both parts, one after the other, for an element with a data
    // record); false for a node that has none.
    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    void release() override;

    THexEditor *hexEditor() const { return hePapyrus; }

    // "Script data at offset 120, 26 bytes", for a second part "; its data record at offset
    // 5,678, 40 bytes (shown after it)", then that the page is read-only and what edits.
    static QString PlaceText(const TPapyrusBytes &bytes);

private:
    QLabel *lbPapyrusPlace = nullptr;
    THexHeaderGrid *sgPapyrusHeader = nullptr;
    THexEditor *hePapyrus = nullptr;
};

} // namespace quillmark
