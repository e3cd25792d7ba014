/*
 * Runs ecFind and ecReplace on editors built from short hex strings, then checks the request's
 * Status, the resulting selection and the bytes. The request object is both input and output: a
 * search rewrites its text and options, so running the same object again continues the earlier
 * search instead of repeating it. The tables cover single searches and replacements on a fresh
 * editor. The other tests reuse one request or script the answers to the replace prompt.
 */
#include "hextestutil.h"

#include <gtest/gtest.h>

using namespace quillmark;
using test::Editor;

namespace {

// Takes the options by value because the command edits them inside the request, while the case
// tables stay const.
TSearchRequest request(const std::string &find, TSearchOptions options,
                       const std::string &replace = {})
{
    TSearchRequest r;
    r.FindText = find;
    r.ReplaceText = replace;
    r.Options = options;
    return r;
}

// One search on fresh data. A matchAt of -1 also means that caret and anchor must stay where they
// were placed.
struct FindCase
{
    const char *name;
    const char *data;
    TEditPosition caret;
    TEditPosition anchor;
    const char *find;
    TSearchOptions options;
    uint8_t status;
    int32_t matchAt; // anchor position of the match
};

// Caret positions lie between bytes, so in five the value 05 sits at 4 and caret 5 is the end of
// the data. In ranged the aa bytes sit at 0, 2 and 4. With 1 to 4 selected only the one at 2 fits,
// in either direction, because a match at 4 would end at 5.
TEST(Find, ForwardAndBackwardWithTheirBounds)
{
    const char *five = "01 02 03 04 05";
    const char *ranged = "aa 00 aa 00 aa";
    const FindCase cases[] = {
        {"forward finds the last bytes", five, {0, 0}, {0, 0}, "0405", {soHexText}, SearchFound,
         3},
        {"forward starts after the selection", "ab ab ab", {2, 0}, {0, 0}, "ab", {soHexText},
         SearchFound, 2},
        {"backward finds position 0", five, {5, 0}, {5, 0}, "01 02", {soHexText, soBackward},
         SearchFound, 0},
        {"backward starts before the selection", "ab ab ab", {3, 0}, {2, 0}, "ab",
         {soHexText, soBackward}, SearchFound, 1},
        {"forward from the edge on a new search", five, {5, 0}, {5, 0}, "01",
         {soHexText, soFromEdge, soNewSearch}, SearchFound, 0},
        {"backward from the edge", five, {0, 0}, {0, 0}, "05",
         {soHexText, soFromEdge, soNewSearch, soBackward}, SearchFound, 4},
        {"nothing after the caret", five, {5, 0}, {5, 0}, "01", {soHexText}, SearchNotFound, -1},
        {"longer than the data", "01", {0, 0}, {0, 0}, "0102", {soHexText}, SearchNotFound, -1},
        {"text ignores case by default", "48 65 6c 6c 6f", {0, 0}, {0, 0}, "hELLO", {},
         SearchFound, 0},
        {"match case", "48 65 6c 6c 6f", {0, 0}, {0, 0}, "hello", {soMatchCase}, SearchNotFound,
         -1},
        {"hex text compares exactly", "41", {0, 0}, {0, 0}, "61", {soHexText}, SearchNotFound,
         -1},
        {"a lone digit is that byte value", "00 0a", {0, 0}, {0, 0}, "a", {soHexText},
         SearchFound, 1},
        {"invalid hex", five, {0, 0}, {0, 0}, "0g", {soHexText}, SearchFindTextNotHex, -1},
        {"empty find text", five, {0, 0}, {0, 0}, "", {}, SearchNotFound, -1},
        {"in range: new search takes the selection", ranged, {4, 0}, {1, 0}, "aa",
         {soHexText, soInRange, soNewSearch}, SearchFound, 2},
        {"in range: a match must end inside", ranged, {3, 0}, {2, 0}, "aa 00 aa",
         {soHexText, soInRange, soNewSearch}, SearchNotFound, -1},
        {"in range backward", ranged, {4, 0}, {1, 0}, "aa",
         {soHexText, soInRange, soNewSearch, soBackward}, SearchFound, 2},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.data);
        e.place(c.caret, c.anchor);
        TSearchRequest r = request(c.find, c.options);
        // The command returns true even when nothing matches or the hex is invalid; the outcome is
        // told only by Status.
        EXPECT_TRUE(e.core.ExecuteCommand(ecFind, &r));
        EXPECT_EQ(r.Status, c.status);
        if (c.matchAt >= 0) {
            EXPECT_EQ(e.core.Anchor(), (TEditPosition{c.matchAt, 0}));
            // FindText has been packed into bytes by now, so its size is the match length: "0405"
            // has become two bytes, and a match at 3 puts the caret at 5.
            EXPECT_EQ(e.core.Caret().Pos, c.matchAt + int32_t(r.FindText.size()));
        } else {
            EXPECT_EQ(e.core.Caret(), c.caret);
            EXPECT_EQ(e.core.Anchor(), c.anchor);
        }
        // Find text that is not hex is exempt from this check. Every other outcome, not found and
        // empty text included, must clear soNewSearch so that the next run continues.
        if (r.Status != SearchFindTextNotHex) {
            EXPECT_FALSE(r.Options.has(soNewSearch));
        }
    }
}

// The aa bytes sit at 0, 2, 4 and 6, and the selection 1 to 5 becomes the search range. Each match
// replaces that selection, so later runs can keep to the range only if it was stored by the first
// one.
TEST(Find, RepeatedSearchUsesPackedBytesAndStoredRange)
{
    Editor e("aa 00 aa 00 aa 00 aa");
    e.place({5, 0}, {1, 0});
    TSearchRequest r = request("a a", {soHexText, soInRange, soNewSearch});
    ASSERT_TRUE(e.core.ExecuteCommand(ecFind, &r));
    EXPECT_EQ(r.FindText, std::string("\xaa", 1));
    // The option has to change together with the text: the packed byte would not parse as hex
    // digits on the next run.
    EXPECT_TRUE(r.Options.has(soBinaryText));
    EXPECT_FALSE(r.Options.has(soHexText));
    EXPECT_EQ(e.core.Anchor().Pos, 2);
    // With soNewSearch cleared, this run does not take the one-byte match at 2 as its new range.
    // It goes on from 3 within 1 to 5 and finds 4.
    ASSERT_TRUE(e.core.ExecuteCommand(ecFind, &r));
    EXPECT_EQ(e.core.Anchor().Pos, 4);
    ASSERT_TRUE(e.core.ExecuteCommand(ecFind, &r));
    EXPECT_EQ(r.Status, SearchNotFound) << "position 6 lies outside 1 … 5";
    EXPECT_FALSE(e.core.ExecuteCommand(ecFind, static_cast<TSearchRequest *>(nullptr)));
}

struct ReplaceCase
{
    const char *name;
    const char *data;
    TEditPosition caret;
    const char *find;
    const char *replace;
    TSearchOptions options;
    const char *expected;
};

// Replace-all goes on behind the bytes it has just inserted. That is why "aa aa" with aa replaced
// by aaaa ends at four bytes instead of matching its own output forever. Status stays SearchFound
// although the scan ends by running out of matches.
TEST(Replace, OnceAndAll)
{
    const ReplaceCase cases[] = {
        {"first match only", "01 02 03 01 02", {0, 0}, "0102", "ff", {soHexText},
         "ff 03 01 02"},
        {"all, growing", "aa aa aa", {0, 0}, "aa", "bbcc", {soHexText, soReplaceAll},
         "bb cc bb cc bb cc"},
        {"all, replacement contains the find text", "aa aa", {0, 0}, "aa", "aaaa",
         {soHexText, soReplaceAll}, "aa aa aa aa"},
        {"all, deleting", "aa aa aa 01", {0, 0}, "aa", "", {soHexText, soReplaceAll}, "01"},
        {"all, shrinking", "01 02 01 02 01 02", {0, 0}, "0102", "03", {soHexText, soReplaceAll},
         "03 03 03"},
        {"all, backward", "01 aa 01 aa", {4, 0}, "aa", "bb",
         {soHexText, soReplaceAll, soBackward}, "01 bb 01 bb"},
        {"all from the caret on", "aa aa aa", {1, 0}, "aa", "bb", {soHexText, soReplaceAll},
         "aa bb bb"},
    };
    for (const ReplaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.data);
        e.place(c.caret);
        TSearchRequest r = request(c.find, c.options, c.replace);
        ASSERT_TRUE(e.core.ExecuteCommand(ecReplace, &r));
        EXPECT_EQ(r.Status, SearchFound);
        EXPECT_EQ(e.data(), c.expected);
        // Undoes until nothing is left, so the check does not depend on how many undo steps a
        // replace-all takes.
        while (e.core.ExecuteCommand(ecUndo)) {
        }
        EXPECT_EQ(e.data(), c.data) << "undo takes every replacement back";
    }
}

// Answers are used up in list order, one for each match offered. A 'no' skips the match and goes
// on only while replace-all is on; otherwise it ends the command.
TEST(Replace, PromptAnswersSteerTheScan)
{
    Editor e("aa 00 aa 00 aa 00 aa");
    e.view.hasPromptHandler = true;
    e.view.answers = {eraNo, eraAll, eraNo, eraYes};
    TSearchRequest r = request("aa", {soHexText, soPromptReplace}, "bb");
    ASSERT_TRUE(e.core.ExecuteCommand(ecReplace, &r));
    EXPECT_EQ(e.data(), "aa 00 aa 00 aa 00 aa") << "'no' without replace-all ends the scan";
    EXPECT_EQ(e.view.prompts, 1);
    // The same request runs again, so the caret returns to the start and soNewSearch is added to
    // make it a fresh search.
    e.place({0, 0});
    e.view.answers = {eraAll, eraNo, eraYes};
    r.Options.include(soNewSearch);
    ASSERT_TRUE(e.core.ExecuteCommand(ecReplace, &r));
    // Position 0 gets 'all', 2 gets 'no' and 4 gets 'yes'. The match at 6 comes after the list has
    // run out and is replaced too. 'All' does not silence the prompt, hence four more prompts.
    EXPECT_EQ(e.data(), "bb 00 aa 00 bb 00 bb") << "'all' turns replace-all on";
    EXPECT_TRUE(r.Options.has(soReplaceAll));
    EXPECT_EQ(e.view.prompts, 1 + 4);

    Editor f("aa aa");
    f.view.hasPromptHandler = true;
    // Cancel ends the scan at the first match even with soReplaceAll set.
    f.view.answers = {eraCancel};
    TSearchRequest q = request("aa", {soHexText, soPromptReplace, soReplaceAll}, "bb");
    ASSERT_TRUE(f.core.ExecuteCommand(ecReplace, &q));
    EXPECT_EQ(f.data(), "aa aa");
    EXPECT_EQ(q.Status, SearchFound) << "a match was found, though not replaced";

    Editor g("aa");
    // The find text is valid and would match, so the unchanged data shows that a bad replacement
    // text stops the command before it edits anything.
    TSearchRequest bad = request("aa", {soHexText}, "zz");
    ASSERT_TRUE(g.core.ExecuteCommand(ecReplace, &bad));
    EXPECT_EQ(bad.Status, SearchReplaceTextNotHex);
    EXPECT_EQ(g.data(), "aa");
}

} // namespace
