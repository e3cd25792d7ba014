#include "model/text/wstring.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quillmark {
namespace {

std::string Text(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + i % 26);
    return s;
}

// Lengths around the point where the bytes leave the text's own storage, and the limit.
const size_t kLengths[] = {0, 1, 7, 8, 9, 100, 65535};

TEST(WString, HoldsItsBytesAtEveryLength)
{
    for (size_t n : kLengths) {
        const std::string bytes = Text(n);
        const wstring w(bytes);
        EXPECT_EQ(w.Length(), n);
        EXPECT_EQ(w.Data(), bytes) << n;
        EXPECT_EQ(w.empty(), n == 0);
    }
    const std::string withNul("a\0b\xFF", 4);
    EXPECT_EQ(wstring(withNul).Data(), withNul);
}

TEST(WString, LongerTextsAreCutToTheLengthField)
{
    const wstring w(Text(70000));
    EXPECT_EQ(w.Length(), 65535);
    EXPECT_EQ(w.Data(), Text(65535));
}

TEST(WString, CopiesAndMovesKeepTheBytes)
{
    for (size_t n : kLengths) {
        const std::string bytes = Text(n);
        wstring a(bytes);
        wstring b(a);
        EXPECT_EQ(b.Data(), bytes);
        wstring c(std::move(a));
        EXPECT_EQ(c.Data(), bytes);
        EXPECT_TRUE(a.empty()); // a moved-from text is empty, never shared
        wstring d(Text(20));
        d = c;
        EXPECT_EQ(d.Data(), bytes);
        d = std::move(b);
        EXPECT_EQ(d.Data(), bytes);
        d = d;
        EXPECT_EQ(d.Data(), bytes);
        EXPECT_TRUE(c == d);
    }
    // A list that grows moves its texts; every one keeps its bytes.
    std::vector<wstring> list;
    for (size_t i = 0; i < 1000; ++i)
        list.emplace_back(Text(i % 20));
    for (size_t i = 0; i < list.size(); ++i)
        ASSERT_EQ(list[i].Data(), Text(i % 20));
}

TEST(WString, AssignsFromItsOwnBytes)
{
    for (size_t n : kLengths) {
        if (n < 2)
            continue;
        wstring w(Text(n));
        w.assign(w.Data().substr(1));
        EXPECT_EQ(w.Data(), Text(n).substr(1)) << n;
    }
    wstring w(Text(30));
    w.assign(w.Data().substr(0, 4)); // from a block of its own into its storage
    EXPECT_EQ(w.Data(), "abcd");
    w.clear();
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(w, wstring());
}

} // namespace
} // namespace quillmark
