#pragma once

// The search box under the structure tree ("pnSearch"): F3 shows it with the caret in its box
// and hides it, and with a text searches from the selected node; Enter and the Search button
// search too. A hit is selected and shown like any node the program moves to; a miss shows
// "Not found" and sounds the error. A search that takes longer than half a second goes on
// with the window's progress display, whose Break stops it with the selection as it was.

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
    // All given must outlive the panel; nothing is searched while `work` is busy, and a long
    // search runs as its work.
    TSearchPanel(TStructureView &view, TStructureModel &tree, TEditorHost &host, TDialogs &dialogs,
                 TLongWork &work, QWidget *parent = nullptr);

    // Puts the box and its button right after `previous` in the tab order.
    void followInTabOrder(QWidget *previous);

    // F3: a search with the text there is, else the panel shown, with the keyboard in its
    // box, or hidden (shown only beside a shown tree).
    void f3Pressed(bool treeShown);
    // One search from the selected node (none: from the top) for the box's text.
    void search();
    // Selects the first node after `start` (none: the hidden root, so the file's root comes
    // first) whose caption matches `text` with "*" and "?", in any case; the walk wraps round
    // and tests `start` last. The edited node is committed once first; when its page refuses,
    // nothing is searched. False as well when the user breaks a long search, or memory runs
    // out in it (which the window tells): nothing is selected or said then.
    bool searchTree(const std::optional<TNodePath> &start, const QString &text);

    // How long a search runs before the progress display shows, in milliseconds: half a
    // second unless a test wants otherwise.
    void setQuietTime(int ms) { m_quietMs = ms; }

private:
    TStructureView &m_view;
    TStructureModel &m_tree;
    TEditorHost &m_host;
    TDialogs &m_dialogs;
    TLongWork &m_work;
    int m_quietMs = 500;
    QLabel *lbSearch = nullptr;
    QLineEdit *edSearch = nullptr;
    QLabel *stNotFound = nullptr;
    TGlassButton *btnSearch = nullptr;
};

} // namespace quillmark
