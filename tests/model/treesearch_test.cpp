#include "model/save/fossample.h"
#include "model/save/workpool.h"
#include "model/structure/papyrusnodes.h"
#include "model/structure/treesearch.h"
#include "model/text/vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// The matcher as first written: each star tried as nothing, then as one more character.
// Exponential on many stars; here only to hold the fast one to the same answers.
bool RecursiveMatch(std::string_view t, std::string_view p)
{
    if (p == "*")
        return true;
    if (t.empty())
        return p.empty();
    if (p.front() == '*')
        return RecursiveMatch(t, p.substr(1)) || RecursiveMatch(t.substr(1), p);
    if (p.front() == '?')
        return RecursiveMatch(t.substr(1), p.substr(1));
    return p.front() == t.front() && RecursiveMatch(t.substr(1), p.substr(1));
}

TEST(WildcardMatch, AgreesWithTheRecursiveMatcher)
{
    const struct
    {
        const char *text, *pattern;
        bool match;
    } cases[] = {
        {"HEADER SIZE: ", "*HEADER*", true},
        {"COUNT: ", "*COUNT *", false}, // a trailing blank is kept
        {"COUNT: ", "*COUNT:*", true},
        {"12 [0A 00 00] REFR", "*REFR*", true},
        {"12 [0A 00 00] REFR", "*[0A ?? 00]*", true},
        {"12 [0A 00 00] REFR", "*[0A ? 00]*", false},
        {"A", "*?*", true},
        {"", "*?*", false}, // an empty caption never matches
        {"", "*", true},
        {"", "**", false},
        {"", "", true},
        {"A", "", false},
        {"A", "A**", false}, // the text used up, only a lone star may follow
        {"AB", "A*", true},
        {"AB", "A*B*", true},
        {"MISC STATS", "*S*S*S*S*", false}, // three S in the caption, four asked for
        {"MISC STATS", "*S*S*S*", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
        EXPECT_EQ(RecursiveMatch(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
    }
    // Every short text and pattern over a small alphabet, to cover the corners a table misses.
    std::mt19937 rnd(7);
    const std::string letters = "AB*?";
    for (int k = 0; k < 20000; ++k) {
        std::string t(rnd() % 6, ' '), p(rnd() % 7, ' ');
        for (char &ch : t)
            ch = letters[rnd() % 2];
        for (char &ch : p)
            ch = letters[rnd() % 4];
        ASSERT_EQ(WildcardMatch(t, p), RecursiveMatch(t, p)) << t << " / " << p;
    }
}

TEST(WildcardMatch, ManyStarsOnALongCaption)
{
    // Exponential for the recursive matcher; text × pattern steps here.
    const std::string caption(4000, 'A');
    EXPECT_FALSE(WildcardMatch(caption, "*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*B*"));
    EXPECT_TRUE(WildcardMatch(caption + "B", "*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*B*"));
}

TEST(WildcardMatch, ManyStarsOverEveryCaptionOfASave)
{
    // Stars between plain letters: a text matches exactly when the letters occur in it in
    // that order, which a single left-to-right scan tells.
    const auto inOrder = [](const std::string &letters, const std::string &text) {
        size_t k = 0;
        for (char c : text)
            if (k < letters.size() && c == letters[k])
                ++k;
        return k == letters.size();
    };
    TFOSFile f = MakeSampleSave({3000, 2, 68});
    std::vector<std::string> captions;
    // With the script data read once: without a cache each of its nodes reads it again.
    TPapyrusCache papyrus;
    for (auto n = NextNode(f, std::nullopt, &papyrus); n; n = NextNode(f, n, &papyrus)) {
        captions.push_back(NodeInfo(f, *n, &papyrus).Caption);
        for (char &c : captions.back())
            c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    ASSERT_GT(captions.size(), 20000u);
    // The first matches no caption of the save; the second some but not all.
    for (const std::string letters : {"AAAAAAAAB", "AAE"}) {
        std::string pattern = "*";
        for (char c : letters)
            pattern += std::string(1, c) + "*";
        size_t matches = 0;
        for (size_t i = 0; i < captions.size(); ++i) {
            const bool expected = inOrder(letters, captions[i]);
            ASSERT_EQ(WildcardMatch(captions[i], pattern), expected) << captions[i];
            matches += expected ? 1 : 0;
            // The caption inside a long run of the first letter, once in a while.
            if (i % 500 == 0) {
                const std::string padded =
                    std::string(300, 'A') + captions[i] + std::string(300, 'A');
                ASSERT_EQ(WildcardMatch(padded, pattern), inOrder(letters, padded)) << captions[i];
            }
        }
        if (letters == "AAE") {
            EXPECT_GT(matches, 0u);
            EXPECT_LT(matches, captions.size());
        }
    }
}

TEST(WildcardMatch, PlainRunsMustOccurBeforeTheTableDecides)
{
    // Texts where every plain run of the pattern occurs, but not in an order or place that
    // matches: the quick refusal must not take these for matches, nor refuse real ones.
    const struct
    {
        const char *text, *pattern;
    } cases[] = {
        {"BA", "*A*B*"},
        {"AB", "A?B"},
        {"ABAB", "?B*A"},
        {"XAY", "*A"},
        {"XA", "A*"},
        {"ABC", "*C*B*"},
        {"SIZE HEADER", "*HEADER SIZE*"},
        {"HEADER SIZE: ", "*HEADER*SIZE*"},
        {"AAB", "*A?B*"},
        {"A", "A**"},
        {"XA", "*A**"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WildcardMatch(c.text, c.pattern), RecursiveMatch(c.text, c.pattern))
            << c.text << " / " << c.pattern;
}

TEST(NextNode, VisitsEveryNodeOnceInPreOrderAndWraps)
{
    const TFOSFile f = MakeSampleSave({40, 3, 68});
    // The order a recursive walk of the child counts gives.
    std::vector<TNodePath> expected;
    const auto walk = [&](const auto &self, const TNodePath &p) -> void {
        expected.push_back(p);
        for (int i = 0; i < ChildCount(f, p); ++i)
            self(self, p.child(i));
    };
    walk(walk, TNodePath::root());

    std::vector<TNodePath> visited;
    for (auto n = NextNode(f, std::nullopt); n; n = NextNode(f, n)) {
        visited.push_back(*n);
        ASSERT_LE(visited.size(), expected.size());
    }
    EXPECT_EQ(visited, expected);
    // Never-expanded branches are walked too: every change form's seven fields are there.
    EXPECT_EQ(NextNode(f, TNodePath::of({11, 39, cfData})), TNodePath::of({12}));
    EXPECT_EQ(NextNode(f, expected.back()), std::nullopt);
}

// Every node of the tree in pre-order with its upper-cased caption, by the plain walk: what a
// search must agree with.
struct TListedTree
{
    std::vector<TNodePath> paths;
    std::vector<std::string> captions;

    TListedTree(TFOSFile &f, const std::string &rootCaption)
    {
        TPapyrusCache papyrus;
        for (auto n = NextNode(f, std::nullopt, &papyrus); n; n = NextNode(f, n, &papyrus)) {
            paths.push_back(*n);
            std::string c = n->level == 0 ? rootCaption : NodeInfo(f, *n, &papyrus).Caption;
            for (char &ch : c)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            captions.push_back(c);
        }
    }
    // The first node after `start` (none: before the root) whose caption matches, wrapping
    // round and testing `start` last.
    std::optional<TNodePath> find(const std::optional<TNodePath> &start,
                                  const std::string &pattern) const
    {
        size_t from = paths.size() - 1; // before the root, as the last node is
        if (start)
            from = size_t(std::find(paths.begin(), paths.end(), *start) - paths.begin());
        for (size_t k = 1; k <= paths.size(); ++k) {
            const size_t i = (from + k) % paths.size();
            if (WildcardMatch(captions[i], pattern))
                return paths[i];
        }
        return std::nullopt;
    }
};

TEST(TreeSearch, FindsWhatTheWalkOverEveryCaptionFinds)
{
    TFOSFile f = MakeSampleSave({40, 3, 68});
    const TListedTree listed(f, "SAMPLE.FOS");
    ASSERT_GT(listed.paths.size(), 1000u);
    const TNodePath papyrusNode = [&] {
        for (const TNodePath &p : listed.paths)
            if (p.level == 3 && p.section() == secGlobalData3 && p.pos[2] == gdPapyrus)
                return p;
        return TNodePath::of({-1});
    }();
    ASSERT_EQ(papyrusNode.level, 3);
    const TNodePath lastNode = listed.paths.back();
    const TNodePath firstInstance = papyrusNode.child(pgInstances).child(0);
    const struct
    {
        std::optional<TNodePath> start;
        const char *pattern;
    } cases[] = {
        {std::nullopt, "*HEADER*"},
        {TNodePath::of({1}), "*HEADER*"},
        {TNodePath::of({2}), "*HEADER*"}, // wraps round to the first
        {std::nullopt, "SAMPLE.FOS"},     // the root's caption
        {TNodePath::of({0}), "MAGIC*"},   // only the start matches: tested last
        {std::nullopt, "*LENGTH 2*"},
        {TNodePath::of({11, 20}), "*LENGTH 2*"}, // inside a change form, on to the next
        {std::nullopt, "*SCRIPT INSTANCES*"},    // the script data's group nodes
        {firstInstance, "*STATE*"},              // an instance's child
        {firstInstance, "*?*"},                  // the very next node
        {lastNode, "*?*"},                       // after the last node comes the root
        {lastNode, "*HEADER SIZE*"},
        {std::nullopt, "*NO CAPTION HOLDS THIS*"}, // a miss
        {TNodePath::of({11, 20, cfData}), "*NO CAPTION HOLDS THIS*"},
        {TNodePath::of({11, 9999}), "*HEADER*"}, // a start that is gone counts as none
    };
    for (const auto &c : cases) {
        const std::optional<TNodePath> expected =
            listed.find(c.start && NodeExists(f, *c.start) ? c.start : std::nullopt, c.pattern);
        // In one go, and in slices of any size: a slice must resume where the last stopped.
        for (const size_t slice : {SIZE_MAX, size_t(1), size_t(7), size_t(1000)}) {
            TPapyrusCache papyrus;
            TTreeSearch search(f, &papyrus, "sample.fos", c.start, c.pattern);
            TTreeSearch::TState state;
            size_t runs = 0;
            while ((state = search.run(slice)) == TTreeSearch::TState::Running)
                ASSERT_LE(++runs, listed.paths.size() + 1) << c.pattern;
            EXPECT_EQ(state, expected ? TTreeSearch::TState::Found : TTreeSearch::TState::Missed)
                << c.pattern << " in slices of " << slice;
            if (expected && state == TTreeSearch::TState::Found) {
                EXPECT_EQ(search.found(), *expected) << c.pattern << " in slices of " << slice;
            }
            EXPECT_EQ(search.run(5), state); // over is over
        }
    }
}

TEST(TreeSearch, LongListsOfTheScriptDataOnAnyNumberOfThreads)
{
    // Enough instances for the search to test them in runs on worker threads.
    TSampleOptions o;
    o.Forms = 100;
    o.Scripts = 6000;
    TFOSFile f = MakeSampleSave(o);
    const TListedTree listed(f, "");
    TPapyrusCache papyrus;
    int entry = -1;
    for (size_t i = 0; i < f.GlobalDataTable3.size(); ++i)
        if (f.GlobalDataTable3[i].Type == kPapyrusEntryType)
            entry = int(i);
    ASSERT_GE(entry, 0);
    const TNodePath instances = TNodePath::of({secGlobalData3, entry, gdPapyrus, pgInstances});
    const int count = ChildCount(f, instances, &papyrus);
    ASSERT_EQ(count, 6000);
    const auto upper = [](std::string c) {
        for (char &ch : c)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return "*" + c + "*";
    };
    const auto captionOf = [&](const TNodePath &p) { return NodeInfo(f, p, &papyrus).Caption; };
    const TNodePath late = instances.child(count - 3);
    const TNodePath middle = instances.child(count / 2);
    ASSERT_GE(ChildCount(f, late, &papyrus), 3);
    const struct
    {
        std::optional<TNodePath> start;
        std::string pattern;
    } cases[] = {
        {std::nullopt, upper(captionOf(late))},          // an element
        {std::nullopt, upper(captionOf(late.child(0)))}, // its form
        {std::nullopt, upper(captionOf(late.child(2)))}, // a variable: "[0] ..."
        {middle, upper(captionOf(late))},                // from inside the list
        {late.child(1), upper(captionOf(late))},         // wraps round to it
        {instances, "*?*"},                              // the first element
        {std::nullopt, "*NO CAPTION HOLDS THIS*"},       // a miss
        {instances.child(10).child(0), "*NO CAPTION HOLDS THIS*"},
        {TNodePath::of({secGlobalData3, entry}), "*ARRAYS (*"}, // past the list
    };
    for (const unsigned threads : {1u, 4u}) {
        SetWorkerThreads(threads);
        for (const auto &c : cases) {
            const std::optional<TNodePath> expected = listed.find(c.start, c.pattern);
            for (const size_t slice : {SIZE_MAX, size_t(1000)}) {
                TTreeSearch search(f, &papyrus, "", c.start, c.pattern);
                TTreeSearch::TState state;
                while ((state = search.run(slice)) == TTreeSearch::TState::Running) {
                }
                ASSERT_EQ(state,
                          expected ? TTreeSearch::TState::Found : TTreeSearch::TState::Missed)
                    << c.pattern << " on " << threads << " threads";
                if (expected) {
                    EXPECT_EQ(search.found(), *expected)
                        << c.pattern << " on " << threads << " threads";
                }
            }
        }
        // Stopped in the middle of the list: the workers go with the search.
        TTreeSearch stopped(f, &papyrus, "", std::nullopt, "*NO CAPTION HOLDS THIS*");
        EXPECT_EQ(stopped.run(listed.paths.size() / 2), TTreeSearch::TState::Running);
    }
    SetWorkerThreads(0);
}

TEST(TreeSearch, CaptionsBeyondAsciiAreFoldedByTheCallerOnly)
{
    TFOSFile f = MakeSampleSave({40, 3, 68});
    ASSERT_GE(f.PluginInfo.Plugins.size(), 2u);
    f.PluginInfo.Plugins[1] = StrToWString("Caf\xE9 Plus.esp"); // é in Windows-1252
    std::vector<std::string> folded;
    // é to É in UTF-8, and nothing else: enough to tell a folded caption.
    const TCaptionFold fold = [&](std::string_view caption, std::string &out) {
        folded.emplace_back(caption);
        out = std::string(caption);
        for (size_t i = 0; i + 1 < out.size(); ++i)
            if (out[i] == '\xC3' && out[i + 1] == '\xA9')
                out[i + 1] = '\x89';
        for (char &ch : out)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
    };
    const std::string pattern = "*CAF\xC3\x89 PLUS*";
    TTreeSearch withFold(f, nullptr, "sample.fos", std::nullopt, pattern, fold);
    ASSERT_EQ(withFold.run(SIZE_MAX), TTreeSearch::TState::Found);
    // The plugin's name is a value; captions name it where a script instance's form comes
    // from that plugin. The first of those is found.
    const std::string name = "Caf\xC3\xA9 Plus.esp";
    TPapyrusCache papyrus;
    auto n = NextNode(f, std::nullopt, &papyrus);
    for (; n && *n != withFold.found(); n = NextNode(f, n, &papyrus))
        ASSERT_EQ(NodeInfo(f, *n, &papyrus).Caption.find(name), std::string::npos);
    ASSERT_TRUE(n);
    EXPECT_NE(NodeInfo(f, *n, &papyrus).Caption.find(name), std::string::npos);
    ASSERT_FALSE(folded.empty());
    for (const std::string &caption : folded)
        EXPECT_NE(caption.find('\xC3'), std::string::npos) << caption;
    // Left as they are without one: the lower-case letter does not match the upper.
    TTreeSearch without(f, nullptr, "sample.fos", std::nullopt, pattern);
    EXPECT_EQ(without.run(SIZE_MAX), TTreeSearch::TState::Missed);
}

TEST(TreeSearch, ProgressRisesToTheEndAndEstimateIsNearTheTruth)
{
    for (const uint32_t scripts : {0u, 5000u}) {
        TSampleOptions o;
        o.Forms = 300;
        o.Scripts = scripts;
        TFOSFile f = MakeSampleSave(o);
        TPapyrusCache papyrus;
        uint64_t nodes = 0;
        for (auto n = NextNode(f, std::nullopt, &papyrus); n; n = NextNode(f, n, &papyrus))
            ++nodes;
        const uint64_t estimate = EstimateTreeSize(f, &papyrus);
        EXPECT_GT(estimate, nodes / 2) << scripts;
        EXPECT_LT(estimate, nodes * 2) << scripts;

        TTreeSearch search(f, &papyrus, "", std::nullopt, "*NO CAPTION HOLDS THIS*");
        int last = search.percent();
        EXPECT_EQ(last, 0);
        bool rose = false;
        while (search.run(nodes / 50 + 1) == TTreeSearch::TState::Running) {
            const int now = search.percent();
            EXPECT_GE(now, last);
            EXPECT_LE(now, 99);
            rose = rose || now > last;
            last = now;
        }
        EXPECT_TRUE(rose);
        EXPECT_GT(last, 50);
        EXPECT_EQ(search.state(), TTreeSearch::TState::Missed);
        EXPECT_EQ(search.percent(), 100);
    }
}

TEST(TreeSearch, ScriptDataCaptionsAreTheNodesCaptions)
{
    // The search writes the captions below a Papyrus node itself; they must be the ones the
    // tree shows, whatever plugin owns an instance's form, renamed in between or not.
    TFOSFile f = MakeSampleSave({40, 3, 68});
    TPapyrusCache papyrus;
    int entry = -1;
    for (size_t i = 0; i < f.GlobalDataTable3.size(); ++i)
        if (f.GlobalDataTable3[i].Type == kPapyrusEntryType)
            entry = int(i);
    ASSERT_GE(entry, 0);
    const TNodePath top = TNodePath::of({secGlobalData3, entry, gdPapyrus});
    for (const char *rename : {"", "Renamed.esp"}) {
        if (*rename)
            f.PluginInfo.Plugins.at(1) = StrToWString(rename);
        const std::shared_ptr<const TPapyrusTree> tree = papyrus.tree(f, entry);
        int walked = 0;
        bool renamedShown = false;
        std::string caption;
        for (auto n = NextNode(f, top, &papyrus); n && n->level > 3; n = NextNode(f, n, &papyrus)) {
            const std::span<const int> sub =
                std::span<const int>(n->pos).subspan(3, size_t(n->level - 3));
            tree->caption(f, sub, caption);
            ASSERT_EQ(caption, NodeInfo(f, *n, &papyrus).Caption);
            renamedShown = renamedShown || (*rename && caption.find(rename) != std::string::npos);
            ++walked;
        }
        EXPECT_GT(walked, 500);
        EXPECT_EQ(renamedShown, *rename != 0);
        // The same captions element by element, as threads of a search make them.
        int elements = 0;
        for (const int group : {pgInstances, pgReferences, pgStructInstances, pgArrays}) {
            ASSERT_TRUE(TPapyrusTree::leafChildren(group));
            const TNodePath list = top.child(group);
            for (int e = 0; e < ChildCount(f, list, &papyrus); ++e) {
                const TNodePath element = list.child(e);
                std::vector<std::string> seen;
                EXPECT_FALSE(tree->elementCaptions(f, group, e, [&](int k, const std::string &c) {
                    EXPECT_EQ(k, int(seen.size()));
                    seen.push_back(c);
                    return false;
                }));
                ASSERT_EQ(int(seen.size()), 1 + ChildCount(f, element, &papyrus));
                EXPECT_EQ(seen[0], NodeInfo(f, element, &papyrus).Caption);
                for (size_t c = 1; c < seen.size(); ++c)
                    EXPECT_EQ(seen[c], NodeInfo(f, element.child(int(c - 1)), &papyrus).Caption);
                ++elements;
            }
        }
        EXPECT_GT(elements, 100);
    }
}

} // namespace
} // namespace quillmark
