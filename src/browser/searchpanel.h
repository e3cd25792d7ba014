#pragma once

// The search box under the structure tree ("pnSearch"): F3 shows and hides it, and with a
// text searches from the selected node; Enter and the Search button search too. A hit is
// selected and shown like any node the program moves to; a miss shows "Not found" and sounds
// the error.

#include "model/structure/nodetable.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace quillmark {

class TDialogs;
class TEditorHost;
class TGlassButton;
class TLongWork;
class TStructureModel;
class TStructureView;

class TSearchPanel : public QWidget
{
    Q_OBJECT
public:
    // All given must outlive the panel; nothing is searched while `work` is busy.
    TSearchPanel(TStructureView &view, TStructureModel &tree, TEditorHost &host, TDialogs &dialogs,
                 const TLongWork &work, QWidget *parent = nullptr);

    // Puts the box and its button right after `previous` in the tab order.
    void followInTabOrder(QWidget *previous);

    // F3: a search with the text there is, else the panel shown or hidden (shown only beside
    // a shown tree).
    void f3Pressed(bool treeShown);
    // One search from the selected node (none: from the top) for the box's text.
    void search();
    // Selects the first node after `start` (none: the hidden root, so the file's root comes
    // first) whose caption matches `text` with "*" and "?", in any case; the walk wraps round
    // and tests `start` last. The edited node is committed once first; when its page refuses,
    // nothing is searched.
    bool searchTree(const std::optional<TNodePath> &start, const QString &text);

private:
    TStructureView &m_view;
    TStructureModel &m_tree;
    TEditorHost &m_host;
    TDialogs &m_dialogs;
    const TLongWork &m_work;
    QLabel *lbSearch = nullptr;
    QLineEdit *edSearch = nullptr;
    QLabel *stNotFound = nullptr;
    TGlassButton *btnSearch = nullptr;
};

} // namespace quillmark
