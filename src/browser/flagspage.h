#pragma once

#include "browser/nodepage.h"

class QTreeWidget;

namespace quillmark {

// The Flags page: the 32 change flags of a change form as a check list, bit 0 first; checked
// items are drawn in bold.
class TFlagsPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TFlagsPage(QWidget *parent = nullptr);

    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    std::vector<TNodePath> commit(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;

private:
    QTreeWidget *tvFlags = nullptr;
};

// The check box of the top-level item at `index`. An index outside the items reads as
// unchecked and is ignored when set.
bool GetFlagChecked(const QTreeWidget *tree, int index);
void SetFlagChecked(QTreeWidget *tree, int index, bool checked);

} // namespace quillmark
