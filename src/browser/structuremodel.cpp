/*
 * Answers a view's questions about the structure tree by deriving rows, captions and records from
 * the file held, at the moment they are asked for. An index carries its row and a pointer to the
 * node object of its parent, so paths and parents are found from that owner. Edits run the
 * caller's change between the begin and end notifications, then drop the remembered child count
 * and renumber the node objects before the views look again. Changes that may affect script data
 * queue a rereading, which replaces the branches concerned through the same emptying and filling
 * as a bulk edit.
 */
#include "browser/structuremodel.h"

#include "browser/nodetext.h"
#include "model/structure/treesearch.h"

#include <QFileInfo>

#include <cstdint>
#include <utility>

namespace quillmark {

namespace {

// A caption beyond ASCII upper-cased as QString::toUpper does, so that the pattern and the
// captions fold alike.
void UpperCaption(std::string_view caption, std::string &out)
{
    out = QString::fromUtf8(caption.data(), qsizetype(caption.size()))
              .toUpper()
              .toUtf8()
              .toStdString();
}

// TNodePath::child without the call: the views ask for paths once per row they lay out.
TNodePath ChildPath(const TNodePath &parent, int position)
{
    TNodePath p = parent;
    // At kMaxLevel the position is not stored, as there is no place for it, but the level still
    // rises.
    if (p.level < TNodePath::kMaxLevel)
        p.pos[size_t(p.level)] = position;
    ++p.level;
    return p;
}

} // namespace

TStructureModel::TStructureModel(QObject *parent)
    : QAbstractItemModel(parent), m_top(std::make_unique<TTreeNode>())
{
}

TStructureModel::~TStructureModel() = default;

void TStructureModel::BuildStructureTree(TFOSFile &f, const QString &fileName)
{
    beginResetModel();
    forgetCount();
    // Indexes hold raw pointers to these node objects, so they may go only inside the reset, which
    // makes the views drop their indexes. The top object itself stays.
    m_top->children.clear();
    m_papyrus.clear();
    m_file = &f;
    m_fileName = fileName;
    // The folder is cut off: "dir/a.bin" gives "a.bin". An empty name gives an empty caption.
    m_rootCaption =
        fileName.isEmpty() ? std::string() : QFileInfo(fileName).fileName().toUtf8().toStdString();
    endResetModel();
}

void TStructureModel::Clear()
{
    beginResetModel();
    forgetCount();
    m_top->children.clear();
    m_papyrus.clear();
    m_file = nullptr;
    m_fileName.clear();
    m_rootCaption.clear();
    endResetModel();
}

TStructureModel::TTreeNode *TStructureModel::childNode(TTreeNode *parent, int pos) const
{
    // The lookup adds an empty slot when there is none, filled just below. Each object is held by
    // pointer, so its address stays the same when the map grows, and indexes pointing to it remain
    // good.
    std::unique_ptr<TTreeNode> &slot = parent->children[pos];
    if (!slot) {
        slot = std::make_unique<TTreeNode>();
        slot->parent = parent;
        slot->pos = pos;
        // A child of the top object is the file's root, which keeps its default path of level 0.
        if (parent != m_top.get())
            slot->path = ChildPath(parent->path, pos);
    }
    return slot.get();
}

TStructureModel::TTreeNode *TStructureModel::nodeFor(const QModelIndex &index) const
{
    if (!index.isValid())
        return m_top.get();
    // The index points to its parent's object, so its own is looked up there by row, and created
    // if this is the first request for it.
    return childNode(static_cast<TTreeNode *>(index.internalPointer()), index.row());
}

TNodePath TStructureModel::pathOfNode(const TTreeNode *n) const
{
    return n->path;
}

void TStructureModel::movePath(TTreeNode &n, int pos)
{
    // The parent's path must be right before this runs, since the new path is built from it; hence
    // the node goes first and its children after. When position 7 becomes 6, a descendant at 4, 7,
    // 2 ends at 4, 6, 2.
    n.pos = pos;
    n.path = ChildPath(n.parent->path, pos);
    for (auto &[childPos, child] : n.children)
        movePath(*child, childPos);
}

TNodePath TStructureModel::pathOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    // Worked out from the owner (the parent's node object), so that merely looking at a node
    // creates no object for it.
    const auto *owner = static_cast<const TTreeNode *>(index.internalPointer());
    if (owner == m_top.get())
        return TNodePath::root();
    return ChildPath(owner->path, index.row());
}

QModelIndex TStructureModel::indexOf(const TNodePath &path) const
{
    if (!m_file || !NodeExists(*m_file, path, &m_papyrus))
        return {};
    // Each step down creates the object of the node it leaves, so the ancestors get objects and
    // the target itself gets none.
    QModelIndex idx = index(0, 0);
    for (int i = 0; i < path.level; ++i)
        idx = index(path.pos[size_t(i)], 0, idx);
    return idx;
}

TMyRec TStructureModel::record(const QModelIndex &index) const
{
    if (!m_file || !index.isValid())
        return {};
    return InitNode(*m_file, m_fileName, pathOf(index), &m_papyrus);
}

TMyRec TStructureModel::record(const TNodePath &path) const
{
    if (!m_file || !NodeExists(*m_file, path, &m_papyrus))
        return {};
    return InitNode(*m_file, m_fileName, path, &m_papyrus);
}

void TStructureModel::captionOf(const TNodePath &path, std::string &out) const
{
    if (!m_file)
        out.clear();
    else if (path.level == 0)
        out = m_rootCaption;
    else
        out = std::move(NodeInfo(*m_file, path, &m_papyrus).Caption);
}

std::optional<TNodePath> TStructureModel::FindNode(const std::optional<TNodePath> &start,
                                                   std::string_view pattern) const
{
    const std::unique_ptr<TTreeSearch> search = startSearch(start, pattern);
    // The largest possible slice lets the search run to its end in one call.
    if (!search || search->run(SIZE_MAX) != TTreeSearch::TState::Found)
        return std::nullopt;
    return search->found();
}

std::unique_ptr<TTreeSearch> TStructureModel::startSearch(const std::optional<TNodePath> &start,
                                                          std::string_view pattern) const
{
    if (!m_file)
        return nullptr;
    // The search reads this model's file and script readings through pointers, so the model must
    // outlive it. The pattern is copied, so the caller's buffer may go.
    return std::make_unique<TTreeSearch>(*m_file, &m_papyrus, m_rootCaption, start,
                                         std::string(pattern), UpperCaption);
}

QModelIndex TStructureModel::FindChild(const QModelIndex &node, int position) const
{
    if (!node.isValid())
        return {};
    return index(position, 0, node);
}

QModelIndex TStructureModel::NeighbourNode(const QModelIndex &node) const
{
    if (!node.isValid())
        return {};
    const QModelIndex parentIndex = parent(node);
    if (node.row() > 0)
        return index(node.row() - 1, 0, parentIndex);
    // The first of three children yields the second; an only child yields its parent. For the root
    // the result is an invalid index.
    if (node.row() + 1 < rowCount(parentIndex))
        return index(node.row() + 1, 0, parentIndex);
    return parentIndex;
}

void TStructureModel::RefreshNode(const QModelIndex &node)
{
    if (!node.isValid())
        return;
    // This only queues the rereading, so the index is still good for the notification that
    // follows.
    noteChange(pathOf(node));
    emit dataChanged(node, node, {Qt::DisplayRole});
}

void TStructureModel::noteChange(const TNodePath &path)
{
    const bool entryData =
        path.level == 3 && path.section() == secGlobalData3 && path.pos[2] == gdData;
    const bool formVersion = path.level == 1 && path.section() == secFormVersion;
    // One pending rereading serves every change made before it runs, because it compares the bytes
    // held at that time.
    if ((!entryData && !formVersion) || m_rereadPending)
        return;
    m_rereadPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that a change noted during the rereading queues another one.
            m_rereadPending = false;
            rereadScriptData();
        },
        Qt::QueuedConnection);
}

void TStructureModel::rereadScriptData()
{
    if (!m_file)
        return;
    const auto &table = m_file->GlobalDataTable3;
    for (const int position : m_papyrus.heldPositions()) {
        const std::shared_ptr<const TPapyrusTree> held = m_papyrus.held(position);
        // After an edit the position may lie past the table's end or hold an entry of another
        // type; its reading is then simply forgotten.
        const bool present =
            size_t(position) < table.size() && table[size_t(position)].Type == kPapyrusEntryType;
        // An unchanged block keeps its reading, and with it whatever the user has opened below.
        if (present && held->readsAs(table[size_t(position)].Data, m_file->FormVersion))
            continue;
        // The held reading answers for the rows the views know until they are gone.
        const QModelIndex node =
            present ? indexOf(TNodePath::of({secGlobalData3, position, gdPapyrus})) : QModelIndex();
        if (node.isValid())
            DeleteChildNodes(node, [this, position] { m_papyrus.forget(position); });
        else
            m_papyrus.forget(position);
    }
}

void TStructureModel::AddChildNode(const QModelIndex &parent, const std::function<void()> &change)
{
    // Counted before the change, this is the row the appended element will take.
    const int row = rowCount(parent);
    beginInsertRows(parent, row, row);
    change();
    // Must come before the end notification, during which the views already ask for rows under the
    // new length.
    forgetCount();
    endInsertRows();
}

void TStructureModel::DeleteNode(const QModelIndex &node, const std::function<void()> &change)
{
    if (!node.isValid())
        return;
    const QModelIndex parentIndex = parent(node);
    TTreeNode *owner = static_cast<TTreeNode *>(node.internalPointer());
    const int row = node.row();
    beginRemoveRows(parentIndex, row, row);
    change();
    forgetCount();
    owner->children.erase(row);
    // The followers move up one place; their node objects keep their subtrees.
    std::unordered_map<int, std::unique_ptr<TTreeNode>> moved;
    for (auto &[pos, child] : owner->children) {
        // With row 2 removed, 0 and 1 stay, 3 becomes 2 and 4 becomes 3. A second map is filled
        // because a new key could meet one not yet moved.
        const int newPos = pos > row ? pos - 1 : pos;
        movePath(*child, newPos);
        moved.emplace(newPos, std::move(child));
    }
    owner->children = std::move(moved);
    endRemoveRows();
    // Entry numbers are part of the followers' captions.
    const int count = rowCount(parentIndex);
    // When the last row went, row equals count and no follower needs repainting.
    if (row < count)
        emit dataChanged(index(row, 0, parentIndex), index(count - 1, 0, parentIndex),
                         {Qt::DisplayRole});
}

void TStructureModel::InsertNode(const QModelIndex &parent, int row,
                                 const std::function<void()> &change)
{
    TTreeNode *owner = nodeFor(parent);
    // A row equal to the count is allowed and appends.
    if (!owner || row < 0 || row > rowCount(parent))
        return;
    beginInsertRows(parent, row, row);
    change();
    forgetCount();
    // The followers move down one place; their node objects keep their subtrees.
    std::unordered_map<int, std::unique_ptr<TTreeNode>> moved;
    for (auto &[pos, child] : owner->children) {
        // With an insert at 2, 1 stays and 2 becomes 3, which leaves no object at 2 for the new
        // node.
        const int newPos = pos >= row ? pos + 1 : pos;
        movePath(*child, newPos);
        moved.emplace(newPos, std::move(child));
    }
    owner->children = std::move(moved);
    endInsertRows();
    // Entry numbers are part of the followers' captions.
    const int count = rowCount(parent);
    // Starts after the new row, which the views learn of from the insert itself.
    if (row + 1 < count)
        emit dataChanged(index(row + 1, 0, parent), index(count - 1, 0, parent),
                         {Qt::DisplayRole});
}

void TStructureModel::DeleteChildNodes(const QModelIndex &parent,
                                       const std::function<void()> &change)
{
    const int before = parent.isValid() ? rowCount(parent) : 0;
    if (before == 0) {
        change(); // nothing shown that could go
        forgetCount();
        return;
    }
    // If 500 children become 480, the views see rows 0 to 499 removed, then 0 to 479 inserted.
    beginRemoveRows(parent, 0, before - 1);
    // From here the branch counts as empty although the file still holds its elements, so the
    // views find no rows when the removal ends.
    m_emptiedOwner = parent.internalPointer();
    m_emptiedRow = parent.row();
    nodeFor(parent)->children.clear();
    endRemoveRows();
    change();
    forgetCount();
    // The views ask for the branch's count only after the insert: until then it is empty.
    m_emptiedOwner = nullptr;
    const int after = rowCount(parent);
    // The mark was lifted just to take the new count; it is set again so that the branch still
    // looks empty while the insert is announced, and lifted before the insert ends.
    m_emptiedOwner = parent.internalPointer();
    if (after > 0)
        beginInsertRows(parent, 0, after - 1);
    m_emptiedOwner = nullptr;
    m_emptiedRow = -1;
    if (after > 0)
        endInsertRows();
}

size_t TStructureModel::countNodes(const TTreeNode &n)
{
    size_t total = 1;
    for (const auto &[pos, child] : n.children)
        total += countNodes(*child);
    return total;
}

size_t TStructureModel::nodeObjectCount() const
{
    // The object above the root is not counted.
    return countNodes(*m_top) - 1;
}

QModelIndex TStructureModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0 || row >= parentRowCount(parent))
        return {};
    // Making an index creates the parent's node object, so listing children is what makes objects
    // grow.
    return createIndex(row, 0, nodeFor(parent));
}

QModelIndex TStructureModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    TTreeNode *owner = static_cast<TTreeNode *>(child.internalPointer());
    if (owner == m_top.get())
        return {};
    // The owner is the parent's own object, so its position and its owner form the parent's index.
    // For the node at 4, 2 that is row 4 under the root's object.
    return createIndex(owner->pos, 0, owner->parent);
}

int TStructureModel::parentRowCount(const QModelIndex &parent) const
{
    // The root's level and an emptied branch bypass the remembered count, so a passing zero is not
    // kept.
    if (!m_file || !parent.isValid() || parent.column() != 0 ||
        (parent.row() == m_emptiedRow && parent.internalPointer() == m_emptiedOwner))
        return rowCount(parent);
    // Siblings share an owner, so the row is compared too. A forgotten count has a null owner,
    // which matches no valid index.
    if (parent.internalPointer() != m_countOwner || parent.row() != m_countRow) {
        m_count = rowCount(parent);
        m_countOwner = parent.internalPointer();
        m_countRow = parent.row();
    }
    return m_count;
}

int TStructureModel::rowCount(const QModelIndex &parent) const
{
    if (!m_file)
        return 0;
    if (!parent.isValid())
        return 1;
    if (parent.column() != 0)
        return 0;
    // Outside a bulk change the marked row is -1, which no valid index has.
    if (parent.row() == m_emptiedRow && parent.internalPointer() == m_emptiedOwner)
        return 0;
    return ChildCount(*m_file, pathOf(parent), &m_papyrus);
}

int TStructureModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TStructureModel::hasChildren(const QModelIndex &parent) const
{
    // Asks for the real count, so a node without children shows no expander.
    return rowCount(parent) > 0;
}

QVariant TStructureModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || !m_file)
        return {};
    return GetNodeText(record(index));
}

Qt::ItemFlags TStructureModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace quillmark
