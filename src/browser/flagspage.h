#pragma once

#include "browser/nodepage.h"

class QTreeWidget;

namespace quillmark {

// The Flags page: the 32 change flags of a change form as a check list, bit 0 first.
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

} // namespace quillmark
