#include "model/structure/treesearch.h"

#include <array>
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

} // namespace quillmark
