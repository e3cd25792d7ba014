#pragma once

// The model side of the tree search: the walk over every node of the tree, expanded in a view
// or not, and the wildcard test of a caption. No view is touched, so a search over a save with
// hundreds of thousands of nodes materialises none of them.

#include "model/structure/nodetable.h"

#include <optional>
#include <string_view>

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

} // namespace quillmark
