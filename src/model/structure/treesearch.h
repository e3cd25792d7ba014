#pragma once

// The model side of the tree search: the walk over every node of the tree, expanded in a view
// or not, and the wildcard test of a caption. No view is touched, so a search over a save with
// hundreds of thousands of nodes materialises none of them.

#include "model/structure/nodetable.h"
#include "model/structure/papyrusnodes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The node after `node` in depth-first pre-order over the whole tree. None stands for the
// hidden root above the file's root: the walk starts there (the next node is the root) and
// returns there after the last node. The script data's nodes come from `papyrus`'s readings
// (see NodeInfo).
std::optional<TNodePath> NextNode(const TFOSFile &f, const std::optional<TNodePath> &node,
                                  TPapyrusCache *papyrus = nullptr);

// Whether `text` matches `pattern`, where "*" stands for any run of characters and "?" for
// exactly one; every other byte must be equal (fold the case first). An empty text matches
// only an empty pattern or exactly "*". Time and memory are bounded by text × pattern and
// pattern length, whatever the stars.
bool WildcardMatch(std::string_view text, std::string_view pattern);

// Upper-cases a caption that holds bytes beyond ASCII (UTF-8) into `out`, the way the pattern
// was folded. Captions of plain ASCII never reach it: their letters are folded in place.
using TCaptionFold = std::function<void(std::string_view caption, std::string &out)>;

// One search over the tree, run in slices so that its caller can show progress and stop it:
// the first node after `start` in depth-first pre-order over the whole tree, expanded in a
// view or not, whose upper-cased caption matches `pattern` (upper case, UTF-8, "*" and "?").
// None for `start` stands for the hidden root above the file's root, so the root (captioned
// `rootCaption`) is tested first; a start that is no node of `f` counts as none. The walk
// wraps round after the last node and tests `start` last. Creates no node of a view and keeps
// one caption buffer, so its memory does not grow with the tree. `f` and `papyrus` must
// outlive the search and stay unchanged while it runs. The long lists of the script data are
// tested on the model's worker threads (WorkerThreads), in the same order and with the same
// result as one thread would.
class TTreeSearch
{
public:
    TTreeSearch(TFOSFile &f, TPapyrusCache *papyrus, std::string rootCaption,
                const std::optional<TNodePath> &start, std::string pattern, TCaptionFold fold = {});
    ~TTreeSearch();
    TTreeSearch(const TTreeSearch &) = delete; // the searcher below points into m_literal
    TTreeSearch &operator=(const TTreeSearch &) = delete;

    enum class TState { Running, Found, Missed };

    // Tests up to `nodes` more nodes; Running while some remain untested.
    TState run(size_t nodes);
    TState state() const { return m_state; }
    // The node found; valid once run has said Found.
    const TNodePath &found() const { return m_path; }
    // How far the walk has come, 0 to 100, from the nodes tested so far and an estimate of
    // the tree's size made from a few of its branches.
    int percent() const;

private:
    bool matches();
    // Whether the node just tested holds a long list whose elements the search tests in
    // runs, on worker threads, and then starts that.
    void startList();
    // Takes the results of the list's elements in order while `nodes` allows; moves past the
    // list when all are taken.
    TState runList(size_t &nodes);
    bool advance(); // to the next node in pre-order; false after the last
    void enter(const TNodePath &path);
    int countOf(const TNodePath &path);
    // The reading of the script data that `path` lies below, none above its Papyrus node.
    const TPapyrusTree *papyrusBelow(const TNodePath &path);

    TFOSFile &m_f;
    TPapyrusCache *m_papyrus;
    std::string m_rootCaption;
    std::string m_pattern;
    TCaptionFold m_fold;
    // The pattern's longest run of plain characters, which every match holds: looked for
    // first, with a search that skips ahead by its length, so that a caption without it
    // costs a few comparisons.
    std::string m_literal;
    std::optional<std::boyer_moore_horspool_searcher<std::string::const_iterator>> m_searcher;
    TState m_state = TState::Running;
    // The walk: the node under test, the child counts of it and of each of its ancestors
    // (counts[i] belongs to the node at level i on the path), and none for the hidden root.
    TNodePath m_path;
    std::vector<int> m_counts;
    bool m_atTop = true;
    std::optional<TNodePath> m_start;
    bool m_begun = false;
    uint64_t m_tested = 0;
    mutable uint64_t m_estimate = 0;
    std::string m_caption, m_upper;
    // Below a Papyrus node, its reading is asked directly: looking a path up from the root
    // at every node costs more than making most of their captions.
    std::shared_ptr<const TPapyrusTree> m_tree;
    int m_treeEntry = -1;
    // A list whose elements are being tested in runs. Last, so that its workers stop before
    // anything they read goes.
    struct TList;
    std::unique_ptr<TList> m_list;
};

// The number of nodes of the tree over `f`, estimated from a bounded number of branches:
// a short list is counted child by child, a long one from its first and last elements, as
// long lists hold elements of alike shape.
uint64_t EstimateTreeSize(const TFOSFile &f, TPapyrusCache *papyrus = nullptr);

} // namespace quillmark
