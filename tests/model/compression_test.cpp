#include "model/compression.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace quillmark {
namespace {

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t> &plain, int level)
{
    uLongf n = compressBound(plain.size());
    std::vector<uint8_t> out(n);
    EXPECT_EQ(compress2(out.data(), &n, plain.data(), plain.size(), level), Z_OK);
    out.resize(n);
    return out;
}

TEST(Compression, InflateTakesExactlyTheWantedBytes)
{
    const std::vector<uint8_t> plain = test::pattern(5000);
    const std::vector<uint8_t> stream = zlibCompress(plain, 6);
    std::vector<uint8_t> truncated(stream.begin(), stream.end() - 6);
    std::vector<uint8_t> badChecksum = stream;
    badChecksum.back() ^= 1;
    struct Case
    {
        const char *what;
        std::vector<uint8_t> input;
        uint32_t wanted;
        bool ok;
    };
    const Case cases[] = {
        {"all of it", stream, 5000, true},
        {"the first bytes", stream, 100, true},
        {"more than it holds", stream, 5001, false},
        {"wanted 0", stream, 0, false},
        {"cut short", truncated, 5000, false},
        {"bad checksum, even for a prefix", badChecksum, 100, false},
        {"not a stream", test::pattern(64), 10, false},
        {"empty input", {}, 10, false},
        {"a length no stream of this size can reach", stream, 0xFFFFFFF0u, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TBytes data(c.input);
        EXPECT_EQ(DecompressData(data, c.wanted), c.ok);
        if (c.ok) {
            EXPECT_EQ(data.toVector(),
                      std::vector<uint8_t>(plain.begin(), plain.begin() + c.wanted));
        } else {
            EXPECT_EQ(data.toVector(), c.input); // left as it was
        }
    }
}

TEST(Compression, DeflateKeepsOnlyAShorterStreamAtTheMappedLevel)
{
    const std::vector<uint8_t> text = test::compressible(3000, 'z');
    for (int level : {0, 1, 2, 3}) {
        SCOPED_TRACE(level);
        TBytes data(text);
        const bool shrank = CompressData(data, level);
        const std::vector<uint8_t> expected = zlibCompress(text, ZlibLevel(level));
        EXPECT_EQ(shrank, expected.size() < text.size());
        if (shrank) {
            EXPECT_EQ(data.toVector(), expected); // window 15, memory level 8, as compress2
        }
    }
    EXPECT_EQ(ZlibLevel(3), 9);
    EXPECT_EQ(ZlibLevel(2), Z_DEFAULT_COMPRESSION);

    TBytes empty;
    EXPECT_FALSE(CompressData(empty, 3));
    const std::vector<uint8_t> noise = test::pattern(10);
    TBytes small(noise);
    EXPECT_FALSE(CompressData(small, 3));
    EXPECT_EQ(small.toVector(), noise);
    TBytes one(std::vector<uint8_t>{7});
    EXPECT_FALSE(CompressData(one, 3));

    TBytes round(text);
    ASSERT_TRUE(CompressData(round, 3));
    ASSERT_TRUE(DecompressData(round, 3000));
    EXPECT_EQ(round.toVector(), text);
}

TEST(Bytes, ViewsAreCopiedOnFirstEdit)
{
    auto storage = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4, 5});
    TBytes a = TBytes::view(storage, storage->data() + 1, 3);
    TBytes b = a;
    EXPECT_TRUE(a.isShared());
    a.edit()[0] = 9;
    a.edit().push_back(6);
    EXPECT_EQ(a.toVector(), (std::vector<uint8_t>{9, 3, 4, 6}));
    EXPECT_EQ(b.toVector(), (std::vector<uint8_t>{2, 3, 4}));
    EXPECT_EQ((*storage)[1], 2);
    TBytes c = a;
    c.edit()[0] = 1; // copies share until one of them changes
    EXPECT_EQ(a[0], 9);
    EXPECT_EQ(c[0], 1);

    TBytes d = std::move(c);
    EXPECT_EQ(d[0], 1);
    EXPECT_TRUE(c.empty()); // NOLINT(bugprone-use-after-move): moved-from must be empty
    c = TBytes(std::vector<uint8_t>{4});
    EXPECT_EQ(d.size(), 4u);
    std::vector<TBytes> list;
    for (int i = 0; i < 100; ++i) // growing moves the arrays; each keeps its bytes
        list.emplace_back(std::vector<uint8_t>(static_cast<size_t>(i) + 1, static_cast<uint8_t>(i)));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(list[static_cast<size_t>(i)].size(), static_cast<size_t>(i) + 1);
}

} // namespace
} // namespace quillmark
