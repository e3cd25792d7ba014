// The promises of a save that rest on the system's file calls, on every system the model
// builds for: names beyond ASCII, and a target that another program holds open.

#include "model/insights/gameplaces.h"
#include "model/insights/survey.h"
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
        const std::vector<uint8_t> firstBytes = test::readFile(path);
        ASSERT_FALSE(firstBytes.empty());

        TFOSFile loaded;
        ASSERT_EQ(LoadFOSFile(loaded, path, {}, &io), 0) << IOResultText(io);
        TFOSFileInfo info;
        EXPECT_EQ(ReadFOSFileInfo(info, path, &io), 0) << IOResultText(io);
        EXPECT_EQ(info.PlayerName, std::string(first.Header.PlayerName.Data()));

        // Over the existing file, in another mode, so that the bytes must change.
        ASSERT_EQ(SaveFOSFileUncompressed(loaded, path, {}, &io), 0) << IOResultText(io);
        EXPECT_NE(test::readFile(path), firstBytes);
        TFOSFile again;
        EXPECT_EQ(LoadFOSFile(again, path, {}, &io), 0) << IOResultText(io);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
    }
}

// The folder survey and the load order go through std::filesystem, whose narrow strings are in
// the ANSI code page on Windows: the model's names must pass it whole both ways.
TEST(PlatformFile, SurveyAndLoadOrderKeepNamesBeyondAscii)
{
    TempDir dir;
    const std::vector<std::string> names = {"Café.fos", "Сохранение 1.fos"};
    for (const std::string &name : names) {
        TFOSFile f = MakeSampleSave({.Forms = 5});
        ASSERT_EQ(SaveFOSFile(f, dir.file(name)), 0);
    }
    const std::string list = dir.file("Ladereihenfolge ü.txt");
    const std::string lines = "*Ünïcode.esp\r\n";
    test::writeFile(list, std::vector<uint8_t>(lines.begin(), lines.end()));

    std::vector<std::string> found;
    for (const std::filesystem::path &file : SaveFilesIn(PathOf(dir.path()))) {
        found.push_back(FileNameOf(file.filename()));
        const TSurveyRow row = SurveySave(file, nullptr);
        EXPECT_EQ(row.Error, "") << found.back();
        EXPECT_EQ(row.ChangeForms, 5u) << found.back();
    }
    EXPECT_EQ(found, names);

    const TLoadOrderSource source = ReadLoadOrder(TGamePlaces{}, PathOf(list));
    ASSERT_TRUE(source.ok()) << source.Error;
    EXPECT_EQ(FileNameOf(source.PluginsTxt), list);
    ASSERT_EQ(source.Lines.size(), 1u);
    EXPECT_TRUE(source.Lines[0].Active);
}

// Writes that stop taking bytes after the first few kilobytes, as a full disk does.
constexpr uint64_t kRoomOnDisk = 4096;
uint64_t g_written = 0;

int64_t FillingWrite(int fd, const void *data, size_t n)
{
    const uint64_t room = g_written < kRoomOnDisk ? kRoomOnDisk - g_written : 0;
    const int64_t w = room == 0 ? 0 : WriteToFile(fd, data, std::min<uint64_t>(n, room));
    g_written += w > 0 ? uint64_t(w) : 0;
    return w;
}

int64_t FillingPWrite(int, const void *, size_t, uint64_t)
{
    return 0;
}

// A save that fails or is broken off leaves an existing target as it was and nothing beside
// it, in every mode, and a new one is not made.
TEST(PlatformFile, FailedAndBrokenSavesLeaveTheTargetAndNoTemporary)
{
    for (const TSaveMode mode :
         {TSaveMode::Normal, TSaveMode::Uncompressed, TSaveMode::MaxCompress}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TempDir dir;
        const std::string target = dir.file("Сохранение.fos");
        TFOSFile old = MakeSampleSave({.Forms = 10});
        ASSERT_EQ(SaveFOSFile(old, target), 0);
        const std::vector<uint8_t> before = test::readFile(target);
        TFOSFile next = MakeSampleSave({.Forms = 200});

        g_written = 0;
        const TWriteCalls saved = SetWriteCalls({&FillingWrite, &FillingPWrite});
        int io = 0;
        const int full = SaveFOSFileInMode(next, target, mode, {}, &io);
        const int fresh = SaveFOSFileInMode(next, dir.file("new.fos"), mode, {}, &io);
        SetWriteCalls(saved);
        EXPECT_GT(full, 0);
        EXPECT_GT(fresh, 0);

        const int broken = SaveFOSFileInMode(
            next, target, mode, [](int position, bool &stop) { stop = position >= 50; });
        EXPECT_EQ(broken, kResultBreak);
        EXPECT_EQ(test::readFile(target), before);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"Сохранение.fos"});
    }
}

TEST(PlatformFile, MissingFileAndFolderAreReportedAsWhatTheyAre)
{
    TempDir dir;
    TFOSFile f;
    int io = 0;
    EXPECT_EQ(LoadFOSFile(f, dir.file("Nicht da.fos"), {}, &io), 2);
    EXPECT_NE(io, 0);
    EXPECT_FALSE(IOResultText(io).empty());
    EXPECT_EQ(IOResultText(io), SystemErrorText(io));

    const std::string folder = dir.file("Ordner.fos");
    std::filesystem::create_directory(PathOf(folder));
    const int result = LoadFOSFile(f, folder, {}, &io);
    EXPECT_GT(result, 0);
    EXPECT_EQ(LoadResultMessage(folder, result, io, f.Magic).Text,
              folder + " is a folder, not a save file.");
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
        const std::vector<uint8_t> oldBytes = test::readFile(path);

        std::ifstream reader(PathOf(path), std::ios::binary);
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
            EXPECT_EQ(test::readFile(path), oldBytes);
            const TResultMessage m = SaveResultMessage(rc, io, TSaveTarget::Existing);
            EXPECT_EQ(m.Reason, SystemErrorText(io));
            EXPECT_FALSE(m.Reason.empty());
            EXPECT_EQ(m.Note, "The file on disk was left as it was.");
        }
#else
        EXPECT_EQ(rc, 0) << IOResultText(io);
#endif
        if (rc == 0) {
            EXPECT_NE(test::readFile(path), oldBytes);
            TFOSFile back;
            EXPECT_EQ(LoadFOSFile(back, path), 0);
            EXPECT_EQ(back.ChangeForms.size(), next.ChangeForms.size());
            // What was open stays the old file to its end.
            std::vector<uint8_t> seen{static_cast<uint8_t>(firstByte)};
            seen.insert(seen.end(), std::istreambuf_iterator<char>(reader),
                        std::istreambuf_iterator<char>());
            EXPECT_EQ(seen, oldBytes);
        }
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"held.fos"});
    }
}

} // namespace
} // namespace quillmark
