#include "model/save/fossample.h"
#include "model/structure/treesearch.h"

#include <gtest/gtest.h>

#include <cctype>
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
    for (auto n = NextNode(f, std::nullopt); n; n = NextNode(f, n)) {
        captions.push_back(NodeInfo(f, *n).Caption);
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

} // namespace
} // namespace quillmark
