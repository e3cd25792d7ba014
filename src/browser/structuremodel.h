#pragma once

// The structure tree's item model: a lazy tree over one TFOSFile. Nothing is copied out of
// the model. A node's identity is its path of positions; small node objects are created only
// for nodes whose children have been asked for, so memory follows what the user opened, not
// the size of the file. Texts are made when the view asks for them.

#include "browser/tmyrec.h"
#include "model/structure/papyrusnodes.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillmark {

class TTreeSearch;

class TStructureModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TStructureModel(QObject *parent = nullptr);
    ~TStructureModel() override;

    // Rebuilds the whole tree over `f`, whose root is captioned with `fileName` without its
    // folder. `f` must outlive the model or the next Clear.
    void BuildStructureTree(TFOSFile &f, const QString &fileName);
    // Removes every node and lets go of the file: nothing reads it until the next build.
    void Clear();
    bool isBuilt() const { return m_file != nullptr; }

    TNodePath pathOf(const QModelIndex &index) const;
    QModelIndex indexOf(const TNodePath &path) const;
    // The record of the node, derived now; an empty record for an invalid index.
    TMyRec record(const QModelIndex &index) const;
    TMyRec record(const TNodePath &path) const;

    // The child at `position`, or an invalid index when there is none.
    QModelIndex FindChild(const QModelIndex &node, int position) const;
    // Previous sibling, else next sibling, else parent: who takes the selection when `node`
    // goes away.
    QModelIndex NeighbourNode(const QModelIndex &node) const;
    // Tells the views that the node's text changed. When the node is a global data entry's
    // Data or the form version, the script data below the Papyrus nodes is read again from
    // the bytes the model holds then, once the event loop runs on (so that a commit made
    // while the selection moves never pulls the moving node from under the view); until
    // then the tree shows the reading it has, of the bytes it was made from.
    void RefreshNode(const QModelIndex &node);
    void RefreshNode(const TNodePath &path) { RefreshNode(indexOf(path)); }
    // RefreshNode for a node whose row the caller has the view repaint anyway (it selects the
    // node): only the script data is read again where it follows the node. A refresh costs a
    // view with a long open list a search for the row.
    void NoteChanged(const TNodePath &path) { noteChange(path); }

    // Structure edits: `change` alters the model's list under `parent` (append one element,
    // or remove the element at `node`'s position) between the notifications the views need.
    void AddChildNode(const QModelIndex &parent, const std::function<void()> &change);
    void DeleteNode(const QModelIndex &node, const std::function<void()> &change);
    // `change` inserts an element into the model's list under `parent` at `row` (at most the
    // number of children); the nodes from `row` on move down one place with what was opened
    // below them.
    void InsertNode(const QModelIndex &parent, int row, const std::function<void()> &change);
    // Many elements of the list under `parent` at once: `change` removes them from the model,
    // or puts removed ones back. The views see the branch emptied and filled again, two notifications whatever the
    // number removed, where one per element would cost the views a pass over the list each.
    // What was opened below the children goes with them.
    void DeleteChildNodes(const QModelIndex &parent, const std::function<void()> &change);

    // The node's caption in UTF-8 (the root's is the file name), written over `out` so that a
    // walk over every node reuses one buffer; empty when there is no such node. Creates no
    // node object.
    void captionOf(const TNodePath &path, std::string &out) const;
    // The first node after `start` in pre-order over the whole tree, expanded or not, whose
    // upper-cased caption matches `pattern` (upper case, UTF-8, "*" and "?" as wildcards).
    // None for `start` stands for the hidden root above the file's root, so the root is
    // tested first. The walk wraps round after the last node and tests `start` last. None
    // when nothing matches or no file is held. Creates no node object, so a search over a
    // large save costs no memory.
    std::optional<TNodePath> FindNode(const std::optional<TNodePath> &start,
                                      std::string_view pattern) const;
    // The same search, to be run in slices (see TTreeSearch); none when no file is held. The
    // model must not change while it runs.
    std::unique_ptr<TTreeSearch> startSearch(const std::optional<TNodePath> &start,
                                             std::string_view pattern) const;

    // Number of node objects alive; grows with the nodes whose children were listed.
    size_t nodeObjectCount() const;

    // The readings of the script data the tree shows.
    TPapyrusCache &papyrusCache() const { return m_papyrus; }
    // Reads again every script-engine block whose bytes or form version differ from those
    // its reading was made from; the views see each such Papyrus node emptied and filled
    // again. RefreshNode calls this itself, later.
    void rereadScriptData();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct TTreeNode
    {
        TTreeNode *parent = nullptr;
        int pos = 0;
        // Its own path, kept so that a view walking a long list pays nothing for it; none
        // (level 0) for the object above the root and the root itself.
        TNodePath path;
        std::unordered_map<int, std::unique_ptr<TTreeNode>> children;
    };

    TTreeNode *nodeFor(const QModelIndex &index) const; // the node object of index itself
    TTreeNode *childNode(TTreeNode *parent, int pos) const;
    TNodePath pathOfNode(const TTreeNode *n) const;
    static size_t countNodes(const TTreeNode &n);
    // `n` now stands at `pos` under its parent: its path and those below it follow.
    static void movePath(TTreeNode &n, int pos);

    // A change that may alter the script data: its reading is made again later.
    void noteChange(const TNodePath &path);

    TFOSFile *m_file = nullptr;
    mutable TPapyrusCache m_papyrus;
    bool m_rereadPending = false;
    QString m_fileName;
    std::string m_rootCaption; // UTF-8, for the search
    // Above the root: index() of the root points here; its path is never used.
    std::unique_ptr<TTreeNode> m_top;
    // While DeleteChildNodes has the branch emptied, the owner and row of its node: it shows
    // no children then, whatever the model's list holds.
    const void *m_emptiedOwner = nullptr;
    int m_emptiedRow = -1;
    // The child count index() last checked a row against, by the owner and row of its node:
    // a view laying out a long open list asks for one child after the other. Forgotten on
    // every change of a list's length, all of which pass through this class.
    mutable const void *m_countOwner = nullptr;
    mutable int m_countRow = -1;
    mutable int m_count = 0;
    void forgetCount() const { m_countOwner = nullptr; }
    int parentRowCount(const QModelIndex &parent) const;
};

} // namespace quillmark
