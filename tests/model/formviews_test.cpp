#include "model/structure/formviews.h"
#include "model/text/vocabulary.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#if defined(__unix__)
#include <pthread.h>
#endif

namespace quillmark {
namespace {

// The list's quicksort written out plainly, recursion on both parts, with the comparison
// spelled for each direction: the order every list sort must reproduce.
int KeyCompare(const TFormView &a, const TFormView &b, int column)
{
    const auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case 0:
        return cmp(a.Index, b.Index);
    case 1:
        return -CompareFormIDs(a.FormID, b.FormID);
    case 2:
    case 3:
        return cmp(a.ChangeFlags, b.ChangeFlags);
    case 4:
    case 5:
        return cmp(a.Type & 63, b.Type & 63);
    case 6:
        return cmp(a.Version, b.Version);
    case 7:
        return cmp(a.Length, b.Length);
    case 8:
        return cmp(a.UncompressedLength, b.UncompressedLength);
    default:
        return cmp(a.OwnerRank, b.OwnerRank);
    }
}

void ReferenceSort(std::vector<TFormView> &a, int l, int r, int column, bool ascending)
{
    const TFormView pivot = a[static_cast<size_t>((l + r) / 2)];
    int i = l;
    int j = r;
    do {
        if (ascending) {
            while (KeyCompare(a[static_cast<size_t>(i)], pivot, column) < 0)
                ++i;
            while (KeyCompare(a[static_cast<size_t>(j)], pivot, column) > 0)
                --j;
        } else {
            while (KeyCompare(a[static_cast<size_t>(i)], pivot, column) > 0)
                ++i;
            while (KeyCompare(a[static_cast<size_t>(j)], pivot, column) < 0)
                --j;
        }
        if (i <= j) {
            std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (l < j)
        ReferenceSort(a, l, j, column, ascending);
    if (i < r)
        ReferenceSort(a, i, r, column, ascending);
}

std::vector<int32_t> Indexes(const std::vector<TFormView> &rows)
{
    std::vector<int32_t> out;
    for (const TFormView &r : rows)
        out.push_back(r.Index);
    return out;
}

// Rows whose keys repeat a lot in every column, Index 1..n in file order.
std::vector<TFormView> TiedRows(int n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::mt19937 owners(seed + 1);
    std::vector<TFormView> rows(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        TFormView &r = rows[static_cast<size_t>(k)];
        r.Index = k + 1;
        r.FormID = {static_cast<uint8_t>(rng() % 3), static_cast<uint8_t>(rng() % 2 ? 0x80 : 0x7F),
                    static_cast<uint8_t>(rng() % 2)};
        r.ChangeFlags = rng() % 2 ? 0x80000000u : 5u;
        r.Type = static_cast<uint8_t>(rng() % 4 * 64 + rng() % 3);
        r.Version = static_cast<uint8_t>(60 + rng() % 3);
        r.Length = rng() % 2 ? 0xFFFFFFFFu : 10u;
        r.UncompressedLength = rng() % 3 == 0 ? 0u : 0x90000000u + rng() % 2;
        r.OwnerRank = owners() % 3;
    }
    return rows;
}

// Rows on which the middle-pivot quicksort takes off one row per partition (the middle row
// of every range it meets is the range's smallest key), sorting by Length.
std::vector<TFormView> DegenerateRows(int n, bool ascending)
{
    // Which original row sits at each position while the sort would run.
    std::vector<int> slot(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        slot[static_cast<size_t>(k)] = k;
    std::vector<uint32_t> length(static_cast<size_t>(n));
    for (int left = 0; left < n; ++left) {
        const int middle = (left + n - 1) / 2;
        length[static_cast<size_t>(slot[static_cast<size_t>(middle)])] =
            ascending ? static_cast<uint32_t>(left) : static_cast<uint32_t>(n - left);
        std::swap(slot[static_cast<size_t>(left)], slot[static_cast<size_t>(middle)]);
    }
    std::vector<TFormView> rows(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        rows[static_cast<size_t>(k)].Index = k + 1;
        rows[static_cast<size_t>(k)].Length = length[static_cast<size_t>(k)];
    }
    return rows;
}

TEST(SortFormViews, TiesComeOutInTheQuicksortsOrder)
{
    // Index k has the keys of column `column` given in `keys`; worked through by hand.
    struct Case
    {
        int column;
        bool ascending;
        std::vector<uint32_t> keys;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {4, true, {2, 1, 2, 1, 2}, {4, 2, 5, 1, 3}},  {5, true, {2, 1, 2, 1, 2}, {4, 2, 5, 1, 3}},
        {4, false, {2, 1, 2, 1, 2}, {3, 5, 1, 4, 2}}, {2, true, {2, 1, 2, 1, 2}, {4, 2, 5, 1, 3}},
        {3, false, {2, 1, 2, 1, 2}, {3, 5, 1, 4, 2}}, {7, true, {7, 7, 7, 7}, {3, 4, 1, 2}},
        {6, false, {7, 7, 7, 7}, {3, 4, 1, 2}},       {8, true, {0, 0, 0}, {3, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << " ascending " << c.ascending);
        std::vector<TFormView> rows(c.keys.size());
        for (size_t k = 0; k < rows.size(); ++k) {
            TFormView &r = rows[k];
            r.Index = static_cast<int32_t>(k + 1);
            r.ChangeFlags = c.keys[k];
            r.Type = static_cast<uint8_t>(c.keys[k]);
            r.Version = static_cast<uint8_t>(c.keys[k]);
            r.Length = c.keys[k];
            r.UncompressedLength = c.keys[k];
        }
        SortFormViews(rows, 0, static_cast<int>(rows.size()) - 1, c.column, c.ascending);
        EXPECT_EQ(Indexes(rows), c.expected);
    }
}

TEST(SortFormViews, EveryColumnAndDirectionMatchesThePlainQuicksort)
{
    for (int column = 0; column <= 9; ++column) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "column " << column << " ascending " << ascending);
            // Sorted from file order, then again from the order another column left.
            std::vector<TFormView> rows = TiedRows(3000, 7);
            SortFormViews(rows, 0, 2999, (column + 3) % 10, !ascending);
            std::vector<TFormView> expected = rows;
            SortFormViews(rows, 0, 2999, column, ascending);
            ReferenceSort(expected, 0, 2999, column, ascending);
            EXPECT_EQ(Indexes(rows), Indexes(expected));
            // The reference itself must sort.
            EXPECT_TRUE(std::is_sorted(expected.begin(), expected.end(),
                                       [&](const TFormView &a, const TFormView &b) {
                                           const int c = KeyCompare(a, b, column);
                                           return ascending ? c < 0 : c > 0;
                                       }));
        }
    }
}

TEST(SortFormViews, KeysOfTheirColumn)
{
    // Type sorts by the number the list shows (Type & 63): neither by the whole byte, whose top
    // bits would put 65 after 2, nor by the name, which would put ACHR first; form IDs compare
    // their first stored byte first; Index is signed.
    std::vector<TFormView> rows(4);
    const uint8_t types[] = {65, 2, 0, 131};
    const TFormID ids[] = {
        {0x00, 0xFF, 0xFF}, {0x01, 0x00, 0x00}, {0x00, 0x00, 0x14}, {0xFF, 0x00, 0x00}};
    const int32_t indexes[] = {3, -1, 2, 1};
    for (size_t k = 0; k < 4; ++k) {
        rows[k].Index = indexes[k];
        rows[k].Type = types[k];
        rows[k].FormID = ids[k];
    }
    SortFormViews(rows, 0, 3, 5, true);
    EXPECT_EQ(Indexes(rows), (std::vector<int32_t>{2, 3, -1, 1}));
    SortFormViews(rows, 0, 3, 0, true);
    SortFormViews(rows, 0, 3, 1, true);
    EXPECT_EQ(Indexes(rows), (std::vector<int32_t>{2, 3, -1, 1}));
    SortFormViews(rows, 0, 3, 0, false);
    EXPECT_EQ(Indexes(rows), (std::vector<int32_t>{3, 2, 1, -1}));
}

// One change form of each kind of owner, in this order: a regular plugin and a light plugin
// through the Form ID array, the base game, a form made in the save, a plugin index past the
// list, a light-plugin index past its list, an index past the Form ID array, a RefID of the
// unknown kind. The last plugin's name is in lower case and the first in mixed case, so that
// their order tells a sort that folds ASCII case from one by bytes.
TFOSFile OwnersSave()
{
    TFOSFile f = test::tinySave({.formVersion = 68, .plugins = 0});
    f.PluginInfo.Plugins = {StrToWString("Fallout4.esm"), StrToWString("DLCRobot.esm"),
                            StrToWString("mod.esp")};
    f.PluginInfo.LightPlugins = {StrToWString("ccA.esl"), StrToWString("Tiny.esl")};
    // 0x02001234, 0xFE001ABC (light plugin 1), 0x07000001, 0xFE00A001 (light plugin 10),
    // stored little-endian with the top byte as the count.
    f.FormIDArray = {{{0x34, 0x12, 0x00}, 0x02},
                     {{0xBC, 0x1A, 0x00}, 0xFE},
                     {{0x01, 0x00, 0x00}, 0x07},
                     {{0x01, 0xA0, 0x00}, 0xFE}};
    const TFormID ids[] = {{0x00, 0x00, 0x01}, {0x00, 0x00, 0x02}, {0x40, 0x12, 0x34},
                           {0x80, 0x00, 0x05}, {0x00, 0x00, 0x03}, {0x00, 0x00, 0x04},
                           {0x00, 0x00, 0x09}, {0xC0, 0x00, 0x01}};
    f.ChangeForms.clear();
    for (const TFormID &id : ids) {
        f.ChangeForms.push_back(test::changeForm(0, test::pattern(4)));
        f.ChangeForms.back().FormID = id;
    }
    UpdateDerivedFields(f);
    return f;
}

std::vector<std::string> OwnerTexts(const TFOSFile &f, const std::vector<TFormView> &rows)
{
    std::vector<std::string> texts;
    for (const TFormView &row : rows)
        texts.push_back(OwnerText(f, row.Owner));
    return texts;
}

TEST(FormViews, EachRowKnowsItsOwner)
{
    const TFOSFile f = OwnersSave();
    const std::vector<TFormView> rows = MakeFormViews(f);
    EXPECT_EQ(OwnerTexts(f, rows), (std::vector<std::string>{
                                       "mod.esp",
                                       "Tiny.esl",
                                       "Fallout4.esm",
                                       "Created in the save",
                                       "missing plugin 7",
                                       "missing light plugin 10",
                                       "missing Form ID array entry 9",
                                       "Unknown",
                                   }));
}

TEST(SortFormViews, PluginColumnSortsByTheOwnersTextInAnyCase)
{
    const TFOSFile f = OwnersSave();
    const std::vector<std::string> ascending = {
        "Created in the save",
        "Fallout4.esm",
        "missing Form ID array entry 9",
        "missing light plugin 10",
        "missing plugin 7",
        "mod.esp",
        "Tiny.esl",
        "Unknown",
    };
    std::vector<TFormView> rows = MakeFormViews(f);
    SortFormViews(rows, 0, static_cast<int>(rows.size()) - 1, 9, true);
    EXPECT_EQ(OwnerTexts(f, rows), ascending);
    SortFormViews(rows, 0, static_cast<int>(rows.size()) - 1, 9, false);
    EXPECT_EQ(OwnerTexts(f, rows), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
}

TEST(SortFormViews, OwnersOfTheSameTextTie)
{
    // The same name in both lists is one rank; a name that differs only in case comes right
    // before it, by its bytes.
    TFOSFile f = OwnersSave();
    f.PluginInfo.LightPlugins[1] = StrToWString("mod.esp");
    f.PluginInfo.Plugins[1] = StrToWString("Mod.esp");
    f.FormIDArray.push_back({{0x01, 0x00, 0x00}, 0x01}); // 0x01000001
    f.ChangeForms[4].FormID = {0x00, 0x00, 0x05};
    std::vector<TFormView> rows = MakeFormViews(f);
    EXPECT_EQ(OwnerText(f, rows[4].Owner), "Mod.esp");
    EXPECT_EQ(rows[0].OwnerRank, rows[1].OwnerRank);
    EXPECT_EQ(rows[4].OwnerRank + 1, rows[0].OwnerRank);
    SortFormViews(rows, 0, static_cast<int>(rows.size()) - 1, 9, true);
    const std::vector<std::string> texts = OwnerTexts(f, rows);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 4, texts.begin() + 7),
              (std::vector<std::string>{"Mod.esp", "mod.esp", "mod.esp"}));
}

TEST(SortFormViews, OnlyTheRangeAndOnlyValidRequestsMove)
{
    const std::vector<TFormView> original = TiedRows(10, 3);
    std::vector<TFormView> rows = original;
    SortFormViews(rows, 2, 6, 0, false);
    EXPECT_EQ(Indexes(rows), (std::vector<int32_t>{1, 2, 7, 6, 5, 4, 3, 8, 9, 10}));
    for (auto [first, last, column] :
         {std::tuple{0, 10, 0}, std::tuple{-1, 5, 0}, std::tuple{0, 9, 10}, std::tuple{0, 9, -1}}) {
        rows = original;
        SortFormViews(rows, first, last, column, false);
        EXPECT_EQ(Indexes(rows), Indexes(original)) << first << ".." << last << " by " << column;
    }
    std::vector<TFormView> none;
    SortFormViews(none, 0, -1, 0, true);
    EXPECT_TRUE(none.empty());
}

TEST(SortFormViews, DegenerateInputKeepsTheOrderWithoutDeepRecursion)
{
    for (bool ascending : {true, false}) {
        std::vector<TFormView> rows = DegenerateRows(4000, ascending);
        std::vector<TFormView> expected = rows;
        ReferenceSort(expected, 0, 3999, 7, ascending);
        SortFormViews(rows, 0, 3999, 7, ascending);
        EXPECT_EQ(Indexes(rows), Indexes(expected));
    }

#if defined(__unix__)
    // One row off per partition on 20,000 rows would nest 20,000 calls; on a 64 KiB stack that
    // only fits when the recursion follows the smaller part.
    struct Job
    {
        std::vector<TFormView> rows = DegenerateRows(20000, true);
    } job;
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 64 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void *p) -> void * {
                      auto &rows = static_cast<Job *>(p)->rows;
                      SortFormViews(rows, 0, static_cast<int>(rows.size()) - 1, 7, true);
                      return nullptr;
                  },
                  &job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(
        std::is_sorted(job.rows.begin(), job.rows.end(),
                       [](const TFormView &a, const TFormView &b) { return a.Length < b.Length; }));
#endif
}

} // namespace
} // namespace quillmark
