#pragma once

// The structure tree below a script-engine block (the 1001 entry of global data table 3): its
// "Papyrus" node and everything under it, computed from one reading of the block whenever it
// is asked for, so that a list of a million script instances costs nothing until a row of it
// is shown. A reading holds the bytes it was made from; every span it hands out is a span of
// those bytes, whatever has since been written into the model.

#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrustext.h"
#include "model/save/fosfile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillmark {

// The children of the Papyrus node when its block is understood, in this order. When it is
// not, the node's one child is the notice of why.
enum TPapyrusNodeGroup : int {
    pgStrings,
    pgScripts,
    pgStructs,
    pgInstances,
    pgReferences,
    pgStructInstances,
    pgArrays,
    pgActiveScripts,
    pgFunctionMessages,
    pgSuspendedStacks,
    pgQueuedUnbinds,
    pgOther,
    kPapyrusGroupCount,
};

// A node below the Papyrus node. Bytes: the parts of the block that are the node (an element
// and its data record are two); none for the group nodes and the notice.
struct TPapyrusNode
{
    std::string Caption; // UTF-8
    std::array<TPapyrusSpan, 2> Bytes{};
    int ByteParts = 0;
};

class TPapyrusTree
{
public:
    // Reads `block` of a save of `formVersion`. The reading keeps a copy of `block` that shares
    // its storage, so the model's next edit of the entry gets bytes of its own and these stay.
    TPapyrusTree(const TBytes &block, uint8_t formVersion);

    const TBytes &bytes() const { return m_bytes; }
    uint8_t formVersion() const { return m_formVersion; }
    const TPapyrusRead &read() const { return m_read; }
    TPapyrusView view() const;

    // Whether this reading is of exactly `block` at `formVersion` (the same bytes, wherever
    // they are held).
    bool readsAs(const TBytes &block, uint8_t formVersion) const;

    // `sub` is a path below the Papyrus node: empty for the node itself, then the group, the
    // element and so on. The number of children of that node, 0 when there is none.
    int childCount(std::span<const int> sub) const;
    bool exists(std::span<const int> sub) const;
    // The node at `sub` (not empty); forms are resolved against `f`. An empty caption when
    // there is no such node.
    TPapyrusNode node(const TFOSFile &f, std::span<const int> sub) const;
    // The caption of the node at `sub` (not empty) written over `out`, as node() would make it;
    // a walk over every node keeps one buffer for all of them. Empty when there is no such
    // node.
    void caption(const TFOSFile &f, std::span<const int> sub, std::string &out) const;

    // Whether the elements of `group` have children without children of their own: script
    // instances, references, struct instances and arrays, nearly all of a large block.
    static bool leafChildren(int group);
    // For such a group: visits the captions of its element `element` and of the element's
    // children in tree order, 0 for the element and k for child k - 1, until `visit` says true,
    // and then says true. Touches nothing the reading remembers, so several threads may call
    // it at once.
    bool elementCaptions(const TFOSFile &f, int group, int element,
                         const std::function<bool(int, const std::string &)> &visit) const;

private:
    // childCount for a `sub` that exists.
    int countOf(std::span<const int> sub) const;
    int elementChildren(int group, int element) const;
    TPapyrusNode element(int group, int element) const;
    TPapyrusNode elementChild(const TFOSFile &f, int group, int element, int child) const;
    TPapyrusNode frameChild(int active, int frame, int child) const;
    // The variables of an element's data record; the last list asked for is kept, so that a
    // view laying out a long array reads it once.
    const std::vector<TPapyrusPiece> &variables(int group, int element) const;
    const std::vector<TFrameParts> &frames(int active) const;
    // "Form: ..." of an instance's form; the owner's name in UTF-8 is made again only when
    // it differs from the last one's.
    std::string formText(const TFOSFile &f, uint32_t refID) const;

    TBytes m_bytes;
    uint8_t m_formVersion = 0;
    TPapyrusRead m_read;
    std::unordered_map<uint64_t, uint32_t> m_arrayByID;
    // The reading is used by one thread at a time (the window's); these only remember.
    mutable int64_t m_variablesOf = -1;
    mutable std::vector<TPapyrusPiece> m_variables;
    mutable int m_framesOf = -1;
    mutable std::vector<TFrameParts> m_frames;
    mutable std::string m_ownerAnsi, m_ownerUtf8;
};

// The readings of the blocks a tree shows, by the position of their entry in global data
// table 3. A reading is made when first asked for and kept until it is forgotten: whoever
// changes an entry's bytes or the form version says so, and the next question reads again.
class TPapyrusCache
{
public:
    // The reading of entry `position` of global data table 3 of `f`; none when that is no
    // 1001 entry.
    std::shared_ptr<const TPapyrusTree> tree(const TFOSFile &f, int position);
    // The reading held for `position`, none when none is.
    std::shared_ptr<const TPapyrusTree> held(int position) const;
    // The positions of the readings held.
    std::vector<int> heldPositions() const;
    void forget(int position) { m_trees.erase(position); }
    void clear() { m_trees.clear(); }

private:
    std::unordered_map<int, std::shared_ptr<const TPapyrusTree>> m_trees;
};

// A reading of entry `position` of global data table 3 of `f`: the cache's when there is one,
// else a reading of its own. None when that is no 1001 entry.
std::shared_ptr<const TPapyrusTree> PapyrusTreeOf(const TFOSFile &f, int position,
                                                  TPapyrusCache *cache);

} // namespace quillmark
