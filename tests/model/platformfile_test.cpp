// The promises of a save that rest on the system's file calls, on every system the model
// builds for: names beyond ASCII, and a target that another program holds open.

#include "model/save/fileresult.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/save/platformfile.h"
#include "testutil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using test::TempDir;

// Paths are UTF-8 in the model; the standard library's narrow paths are not on Windows.
std::filesystem::path NativePath(const std::string &utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::vector<uint8_t> ReadBytes(const std::string &utf8)
{
    std::ifstream in(NativePath(utf8), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Entries(const TempDir &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(NativePath(dir.path()))) {
        const std::u8string name = e.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Saving under a name (new, then over itself), reading it back and seeing only that one file.
TEST(PlatformFile, SavesLoadsAndReplacesUnderNamesBeyondAscii)
{
    for (const std::string name : {"Сохранение 1.fos", "Café.fos"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string path = dir.file(name);
        TFOSFile first = MakeSampleSave({.Forms = 20});
        int io = -1;
        ASSERT_EQ(SaveFOSFile(first, path, {}, &io), 0) << IOResultText(io);
        const std::vector<uint8_t> firstBytes = ReadBytes(path);
        ASSERT_FALSE(firstBytes.empty());

        TFOSFile loaded;
        ASSERT_EQ(LoadFOSFile(loaded, path, {}, &io), 0) << IOResultText(io);
        TFOSFileInfo info;
        EXPECT_EQ(ReadFOSFileInfo(info, path, &io), 0) << IOResultText(io);
        EXPECT_EQ(info.PlayerName, std::string(first.Header.PlayerName.Data()));

        // Over the existing file, in another mode, so that the bytes must change.
        ASSERT_EQ(SaveFOSFileUncompressed(loaded, path, {}, &io), 0) << IOResultText(io);
        EXPECT_NE(ReadBytes(path), firstBytes);
        TFOSFile again;
        EXPECT_EQ(LoadFOSFile(again, path, {}, &io), 0) << IOResultText(io);
        EXPECT_EQ(Entries(dir), std::vector<std::string>{name});
    }
}

TEST(PlatformFile, MissingFileIsReportedWithTheSystemsText)
{
    TempDir dir;
    TFOSFile f;
    int io = 0;
    EXPECT_EQ(LoadFOSFile(f, dir.file("Nicht da.fos"), {}, &io), 2);
    EXPECT_NE(io, 0);
    EXPECT_FALSE(IOResultText(io).empty());
    EXPECT_EQ(IOResultText(io), SystemErrorText(io));
}

// Another program reading the save while it is written over. POSIX replaces the name and the
// reader goes on reading the old file; Windows may refuse to replace a file open without
// delete sharing, and then the save must fail as cleanly as any other.
TEST(PlatformFile, SaveOverATargetThatAnotherHandleReads)
{
    for (const TSaveMode mode : {TSaveMode::Normal, TSaveMode::MaxCompress}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TempDir dir;
        const std::string path = dir.file("held.fos");
        TFOSFile old = MakeSampleSave({.Forms = 10});
        ASSERT_EQ(SaveFOSFileUncompressed(old, path), 0);
        const std::vector<uint8_t> oldBytes = ReadBytes(path);

        std::ifstream reader(NativePath(path), std::ios::binary);
        ASSERT_TRUE(reader.is_open());
        char firstByte = 0;
        ASSERT_TRUE(reader.get(firstByte));

        TFOSFile next = MakeSampleSave({.Forms = 30});
        int io = 0;
        const int rc = SaveFOSFileInMode(next, path, mode, {}, &io);
#ifdef _WIN32
        if (rc != 0) {
            EXPECT_GT(rc, 0);
            EXPECT_NE(io, 0);
            EXPECT_EQ(ReadBytes(path), oldBytes);
            const TResultMessage m = SaveResultMessage(rc, io, TSaveTarget::Existing);
            EXPECT_EQ(m.Reason, SystemErrorText(io));
            EXPECT_FALSE(m.Reason.empty());
            EXPECT_EQ(m.Note, "The file on disk was left as it was.");
        }
#else
        EXPECT_EQ(rc, 0) << IOResultText(io);
#endif
        if (rc == 0) {
            EXPECT_NE(ReadBytes(path), oldBytes);
            TFOSFile back;
            EXPECT_EQ(LoadFOSFile(back, path), 0);
            EXPECT_EQ(back.ChangeForms.size(), next.ChangeForms.size());
            // What was open stays the old file to its end.
            std::vector<uint8_t> seen{static_cast<uint8_t>(firstByte)};
            seen.insert(seen.end(), std::istreambuf_iterator<char>(reader),
                        std::istreambuf_iterator<char>());
            EXPECT_EQ(seen, oldBytes);
        }
        EXPECT_EQ(Entries(dir), std::vector<std::string>{"held.fos"});
    }
}

} // namespace
} // namespace quillmark
