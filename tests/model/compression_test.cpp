#include "model/save/compression.h"
#include "model/save/fosio.h"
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
        // A stream longer than its length is damaged data: reading it all could cost without
        // bound (a small stream of zeros inflates to gigabytes).
        {"fewer bytes than it holds", stream, 100, false},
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

// A zlib stream of `n` zero bytes (n > 0), deflated a megabyte at a time.
std::vector<uint8_t> zeroStream(size_t n)
{
    const std::vector<uint8_t> chunk(size_t{1} << 20, 0);
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 1), Z_OK);
    std::vector<uint8_t> out(n / 64 + (size_t{1} << 16)); // zeros shrink more than 200 times
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    for (size_t left = n; left > 0;) {
        const size_t take = std::min(left, chunk.size());
        left -= take;
        z.next_in = const_cast<Bytef *>(chunk.data());
        z.avail_in = static_cast<uInt>(take);
        EXPECT_EQ(deflate(&z, left ? Z_NO_FLUSH : Z_FINISH), left ? Z_OK : Z_STREAM_END);
        EXPECT_EQ(z.avail_in, 0u);
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A stream must give exactly the wanted length: one byte more is as damaged as one byte less.
// Zeros are the kind of stream whose Length 2 can lie by far: one that a Length 2 of its own
// size and one lets through would inflate in full, however large, before being cut.
TEST(Compression, InflateRefusesAStreamThatGivesMoreOrLessThanWanted)
{
    const std::vector<uint8_t> text = test::pattern(5000);
    const std::vector<uint8_t> zeros(size_t{1} << 20, 0);
    const std::vector<uint8_t> textStream = zlibCompress(text, 6);
    const std::vector<uint8_t> zerosStream = zeroStream(zeros.size());
    struct Case
    {
        const char *what;
        const std::vector<uint8_t> &plain;
        const std::vector<uint8_t> &stream;
        uint64_t wanted;
        bool ok;
    };
    const Case cases[] = {
        {"text, exact", text, textStream, text.size(), true},
        {"text, one byte less", text, textStream, text.size() - 1, false},
        {"text, one byte more", text, textStream, text.size() + 1, false},
        {"zeros, exact", zeros, zerosStream, zeros.size(), true},
        {"zeros, one byte less", zeros, zerosStream, zeros.size() - 1, false},
        {"zeros, one byte more", zeros, zerosStream, zeros.size() + 1, false},
        {"zeros, the stream's size and one", zeros, zerosStream, zerosStream.size() + 1, false},
        {"zeros, one byte", zeros, zerosStream, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TBytes data(c.stream);
        EXPECT_EQ(DecompressData(data, static_cast<uint32_t>(c.wanted)), c.ok);
        if (c.ok)
            EXPECT_TRUE(data.toVector() == c.plain); // not printed: a megabyte
        else
            EXPECT_EQ(data.toVector(), c.stream); // left as it was
    }

    const std::vector<uint8_t> huge = zeroStream(size_t{64} << 20);
    ASSERT_LT(huge.size(), size_t{1} << 20);
    TBytes data(huge);
    EXPECT_FALSE(DecompressData(data, static_cast<uint32_t>(huge.size() + 1)));
    EXPECT_EQ(data.toVector(), huge);
}

// The writers that inflate treat a stream longer than its Length 2 like any damaged one: the
// save fails at that change form's Change flags, nothing is written, the form keeps its data.
TEST(Compression, InflatingSavesRefuseAStreamLongerThanItsLength2)
{
    test::TempDir dir;
    TFOSFile f = test::tinySave();
    ASSERT_TRUE(f.ChangeForms[1].isCompressed());
    f.ChangeForms[1].Length2 -= 1; // the stream gives one byte more than that
    const TBytes stored = f.ChangeForms[1].Data;
    // Steps: 27 + 2 per plugin name is the table; tables 1 and 2 take 11 (one entry is
    // empty); the first change form takes 7; the second's Change flags are its second step.
    const int flagsOfSecond = 27 + 4 + 5 + 6 + 7 + 2;
    for (const TSaveMode mode : {TSaveMode::Uncompressed, TSaveMode::MaxCompress}) {
        SCOPED_TRACE(static_cast<int>(mode));
        int io = -1;
        EXPECT_EQ(SaveFOSFileInMode(f, dir.file("t.fos"), mode, {}, &io), flagsOfSecond);
        EXPECT_EQ(io, 0);
        EXPECT_EQ(f.ChangeForms[1].Data, stored);
        EXPECT_EQ(f.ChangeForms[1].Length2, 599u);
        EXPECT_TRUE(dir.entries().empty());
    }
    EXPECT_EQ(SaveFOSFile(f, dir.file("t.fos")), 0); // Normal mode does not look inside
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
