#include "model/structure/treesearch.h"

#include "model/save/workpool.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

namespace quillmark {

std::optional<TNodePath> NextNode(const TFOSFile &f, const std::optional<TNodePath> &node,
                                  TPapyrusCache *papyrus)
{
    if (!node)
        return TNodePath::root();
    if (node->level < TNodePath::kMaxLevel && ChildCount(f, *node, papyrus) > 0)
        return node->child(0);
    for (TNodePath p = *node; p.level > 0; p = p.parent()) {
        const TNodePath parent = p.parent();
        if (p.position() + 1 < ChildCount(f, parent, papyrus))
            return parent.child(p.position() + 1);
    }
    return std::nullopt;
}

namespace {

// Every run of plain characters in the pattern must turn up somewhere in the text for the
// text to match. Checking that first lets a search that matches almost nothing skip the
// table below for almost every caption.
bool LiteralsOccur(std::string_view text, std::string_view pattern)
{
    size_t i = 0;
    while (i < pattern.size()) {
        const size_t end = pattern.find_first_of("*?", i);
        const size_t len = (end == std::string_view::npos ? pattern.size() : end) - i;
        if (len > 0 && text.find(pattern.substr(i, len)) == std::string_view::npos)
            return false;
        i += len + 1;
    }
    return true;
}

} // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern)
{
    if (!LiteralsOccur(text, pattern))
        return false;
    // match[j]: whether text[i..] matches pattern[j..], for the row i being computed; `below`
    // holds row i + 1. Rows run from the end of the text back to its start, so every answer a
    // star needs (star as nothing: same row, j + 1; star taking one more character: row
    // i + 1, same j) is there when it is asked for. A recursive matcher asks the same
    // questions, exponentially often.
    const size_t n = text.size();
    const size_t m = pattern.size();
    const auto onlyStar = [&](size_t j) { return j + 1 == m && pattern[j] == '*'; };
    // Typed patterns are short: two rows on the stack, so a caption costs no allocation.
    constexpr size_t kInline = 128;
    std::array<char, 2 * kInline> inlineRows{};
    std::vector<char> heapRows;
    char *rows = inlineRows.data();
    if (m + 1 > kInline) {
        heapRows.resize(2 * (m + 1));
        rows = heapRows.data();
    }
    char *below = rows;
    char *match = rows + (m + 1);
    for (size_t i = n + 1; i-- > 0;) {
        for (size_t j = m + 1; j-- > 0;) {
            bool r;
            if (j < m && onlyStar(j))
                r = true;
            else if (i == n)
                r = j == m; // the text is used up: only the end of the pattern matches
            else if (j == m)
                r = false;
            else if (pattern[j] == '*')
                r = match[j + 1] || below[j];
            else if (pattern[j] == '?' || pattern[j] == text[i])
                r = below[j + 1];
            else
                r = false;
            match[j] = r;
        }
        std::swap(below, match);
    }
    return below[0];
}

namespace {

// The ancestor of `path` at `level`.
TNodePath Prefix(const TNodePath &path, int level)
{
    TNodePath p;
    p.level = level;
    for (int i = 0; i < level; ++i)
        p.pos[size_t(i)] = path.pos[size_t(i)];
    return p;
}

int CountOf(const TFOSFile &f, const TNodePath &path, TPapyrusCache *papyrus)
{
    return path.level < TNodePath::kMaxLevel ? ChildCount(f, path, papyrus) : 0;
}

// The Papyrus node is a path's fourth position (level 3): what follows is a path in the
// reading.
constexpr int kPapyrusLevel = 3;

// Lists up to this long are counted child by child; longer ones from two of their elements.
constexpr int kCountedList = 32;

uint64_t Estimate(const TFOSFile &f, const TNodePath &path, TPapyrusCache *papyrus, int &budget)
{
    const int n = CountOf(f, path, papyrus);
    if (n == 0 || budget <= 0)
        return 1 + uint64_t(n);
    --budget;
    if (n <= kCountedList) {
        uint64_t sum = 1;
        for (int i = 0; i < n; ++i)
            sum += Estimate(f, path.child(i), papyrus, budget);
        return sum;
    }
    const uint64_t first = Estimate(f, path.child(0), papyrus, budget);
    const uint64_t last = Estimate(f, path.child(n - 1), papyrus, budget);
    return 1 + uint64_t(n) * (first + last) / 2;
}

} // namespace

uint64_t EstimateTreeSize(const TFOSFile &f, TPapyrusCache *papyrus)
{
    // Enough for every short list of a save's fixed part and a few levels of samples below
    // the long ones, and a bound on the time an estimate takes whatever the tree.
    int budget = 20000;
    return Estimate(f, TNodePath::root(), papyrus, budget);
}

TTreeSearch::TTreeSearch(TFOSFile &f, TPapyrusCache *papyrus, std::string rootCaption,
                         const std::optional<TNodePath> &start, std::string pattern,
                         TCaptionFold fold)
    : m_f(f), m_papyrus(papyrus), m_rootCaption(std::move(rootCaption)),
      m_pattern(std::move(pattern)), m_fold(std::move(fold))
{
    // A start that is gone would never come round again.
    if (start && NodeExists(f, *start, papyrus))
        m_start = start;
    for (size_t i = 0; i < m_pattern.size();) {
        const size_t end = std::min(m_pattern.find_first_of("*?", i), m_pattern.size());
        if (end - i > m_literal.size())
            m_literal = m_pattern.substr(i, end - i);
        i = end + 1;
    }
    if (!m_literal.empty())
        m_searcher.emplace(m_literal.cbegin(), m_literal.cend());
}

void TTreeSearch::enter(const TNodePath &path)
{
    m_path = path;
    m_counts.clear();
    for (int i = 0; i <= path.level; ++i)
        m_counts.push_back(countOf(Prefix(path, i)));
    m_atTop = false;
}

const TPapyrusTree *TTreeSearch::papyrusBelow(const TNodePath &path)
{
    if (path.level <= kPapyrusLevel)
        return nullptr;
    const int entry = PapyrusEntryOf(path);
    if (entry < 0)
        return nullptr;
    if (!m_tree || entry != m_treeEntry) {
        m_tree = PapyrusTreeOf(m_f, entry, m_papyrus);
        m_treeEntry = entry;
    }
    return m_tree.get();
}

int TTreeSearch::countOf(const TNodePath &path)
{
    if (path.level >= TNodePath::kMaxLevel)
        return 0;
    if (const TPapyrusTree *tree = papyrusBelow(path))
        return tree->childCount(std::span<const int>(path.pos).subspan(
            kPapyrusLevel, size_t(path.level - kPapyrusLevel)));
    return ChildCount(m_f, path, m_papyrus);
}

bool TTreeSearch::advance()
{
    if (m_atTop) {
        enter(TNodePath::root());
        return true;
    }
    if (m_counts.back() > 0) {
        m_path = m_path.child(0);
        m_counts.push_back(countOf(m_path));
        return true;
    }
    while (m_path.level > 0) {
        const int next = m_path.position() + 1;
        m_counts.pop_back();
        m_path = m_path.parent();
        if (next < m_counts.back()) {
            m_path = m_path.child(next);
            m_counts.push_back(countOf(m_path));
            return true;
        }
    }
    m_atTop = true;
    return false;
}

namespace {

// Lists shorter than this are walked node by node: starting threads costs more than they save.
constexpr int kThreadedList = 4096;

using TSearcher = std::boyer_moore_horspool_searcher<std::string::const_iterator>;

// Whether `caption` upper-cased (into `upper`) matches `pattern`, whose longest plain run
// `searcher` looks for. Safe on several threads with buffers of their own.
bool CaptionMatches(const std::string &caption, std::string &upper, const std::string &pattern,
                    const std::optional<TSearcher> &searcher, const TCaptionFold &fold)
{
    // A loop the compiler turns into vector instructions: most captions are folded and tested
    // in a few dozen cycles.
    upper.resize(caption.size());
    unsigned char seen = 0;
    for (size_t i = 0; i < caption.size(); ++i) {
        const auto c = static_cast<unsigned char>(caption[i]);
        seen |= c;
        upper[i] = char(unsigned(c - 'a') < 26u ? c - ('a' - 'A') : c);
    }
    if (seen >= 0x80 && fold)
        fold(caption, upper);
    if (searcher && std::search(upper.cbegin(), upper.cend(), *searcher) == upper.cend())
        return false;
    return WildcardMatch(upper, pattern);
}

// What the test of one element of a list found: the first match in its branch (0 the element,
// k its child k - 1), or -1, and the nodes tested.
struct TElementResult
{
    int match = -1;
    int nodes = 0;
};

} // namespace

struct TTreeSearch::TList
{
    TNodePath node; // of the list
    int count = 0;
    int next = 0; // the next element whose result is to be taken
    std::unique_ptr<TOrderedWork<TElementResult>> work;
};

TTreeSearch::~TTreeSearch() = default;

bool TTreeSearch::matches()
{
    if (m_path.level == 0)
        m_caption = m_rootCaption;
    else if (const TPapyrusTree *tree = papyrusBelow(m_path))
        tree->caption(m_f,
                      std::span<const int>(m_path.pos)
                          .subspan(kPapyrusLevel, size_t(m_path.level - kPapyrusLevel)),
                      m_caption);
    else
        m_caption = std::move(NodeInfo(m_f, m_path, m_papyrus).Caption);
    return CaptionMatches(m_caption, m_upper, m_pattern, m_searcher, m_fold);
}

void TTreeSearch::startList()
{
    // A group of the script data: the path's fifth position names it.
    const TPapyrusTree *tree = papyrusBelow(m_path);
    if (!tree || m_path.level != kPapyrusLevel + 1 || m_counts.back() < kThreadedList)
        return;
    const int group = m_path.pos[kPapyrusLevel];
    if (!TPapyrusTree::leafChildren(group))
        return;
    // A start inside the list is met node by node, where the walk can stop at it.
    if (m_start && m_start->level > m_path.level && Prefix(*m_start, m_path.level) == m_path)
        return;
    m_list = std::make_unique<TList>();
    m_list->node = m_path;
    m_list->count = m_counts.back();
    // The workers share the reading, the pattern and its searcher, which they only read.
    m_list->work = std::make_unique<TOrderedWork<TElementResult>>(
        size_t(m_list->count), WorkerThreads(),
        [this, tree, group](size_t element) {
            TElementResult r;
            std::string upper;
            tree->elementCaptions(m_f, group, int(element), [&](int k, const std::string &c) {
                ++r.nodes;
                if (!CaptionMatches(c, upper, m_pattern, m_searcher, m_fold))
                    return false;
                r.match = k;
                return true;
            });
            return r;
        },
        [](size_t) { return uint64_t(1); });
}

TTreeSearch::TState TTreeSearch::runList(size_t &nodes)
{
    TList &l = *m_list;
    while (nodes > 0 && l.next < l.count) {
        const TElementResult r = l.work->take(size_t(l.next));
        m_tested += uint64_t(r.nodes);
        nodes -= std::min(nodes, size_t(std::max(r.nodes, 1)));
        if (r.match >= 0) {
            m_path = l.node.child(l.next);
            if (r.match > 0)
                m_path = m_path.child(r.match - 1);
            m_list.reset();
            return m_state = TState::Found;
        }
        ++l.next;
    }
    if (l.next == l.count) {
        // On from the list's last node, as the walk would be after testing it.
        TNodePath last = l.node.child(l.count - 1);
        m_list.reset();
        const int children = countOf(last);
        if (children > 0)
            last = last.child(children - 1);
        enter(last);
    }
    return m_state;
}

TTreeSearch::TState TTreeSearch::run(size_t nodes)
{
    if (m_state != TState::Running)
        return m_state;
    if (!m_begun) {
        m_begun = true;
        if (m_start)
            enter(*m_start);
    }
    while (nodes > 0) {
        if (m_list) {
            if (runList(nodes) != TState::Running)
                return m_state;
            continue;
        }
        --nodes;
        const bool node = advance();
        ++m_tested;
        if (node && matches())
            return m_state = TState::Found;
        if (m_start ? node && m_path == *m_start : !node)
            return m_state = TState::Missed;
        if (node)
            startList();
    }
    return m_state;
}

int TTreeSearch::percent() const
{
    if (m_state != TState::Running)
        return 100;
    // Made when first asked for: a search that ends before anyone shows its progress
    // costs no estimate.
    if (m_estimate == 0)
        m_estimate = std::max<uint64_t>(1, EstimateTreeSize(m_f, m_papyrus));
    return int(std::min<uint64_t>(99, m_tested * 100 / m_estimate));
}

} // namespace quillmark
