// Every reader of the model refuses what is not a regular file before it reads: a FIFO that no
// one writes would hold it in open() for good, and a device may never end.

#include "model/insights/gameplaces.h"
#include "model/insights/survey.h"

#include "model/save/fileresult.h"
#include "model/save/fosio.h"
#include "model/save/platformfile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quillmark;
namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    test::writeFile(FileNameOf(file), std::vector<uint8_t>(text.begin(), text.end()));
}

void MakeFifo(const fs::path &file)
{
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(FileNameOf(file).c_str(), 0600), 0) << FileNameOf(file);
}

// A FIFO, and what a reader that opens it is given.
struct TFifo
{
    fs::path Path;
    std::string Text;
};

// Opens the writing end of each FIFO now and then, writes its text and closes it, which lets
// a reader that waits in open() go on to that text and an end of file: a reader that does not
// refuse the FIFO then fails its test rather than hanging the run.
class TFifoRelease
{
public:
    explicit TFifoRelease(std::vector<TFifo> fifos)
        : m_thread([this, fifos = std::move(fifos)] {
              while (!m_stop) {
                  for (const TFifo &fifo : fifos) {
                      const int fd = ::open(FileNameOf(fifo.Path).c_str(), O_WRONLY | O_NONBLOCK);
                      if (fd < 0)
                          continue;
                      if (::write(fd, fifo.Text.data(), fifo.Text.size()) < 0)
                          ADD_FAILURE() << "could not write to " << FileNameOf(fifo.Path);
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {}
    ~TFifoRelease()
    {
        m_stop = true;
        m_thread.join();
    }
    TFifoRelease(const TFifoRelease &) = delete;
    TFifoRelease &operator=(const TFifoRelease &) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TGamePlaces EmptyHome(const test::TempDir &dir)
{
    TGamePlaces places;
    places.Home = fs::path(dir.path()) / "home";
    fs::create_directories(places.Home);
    return places;
}

// The game in Steam's own library of `places`, with a Data folder holding `plugins`.
fs::path InstallGame(const TGamePlaces &places, const std::vector<std::string> &plugins)
{
    const fs::path game = places.Home / ".local/share/Steam/steamapps/common/Fallout 4";
    fs::create_directories(game / "Data");
    for (const std::string &name : plugins)
        WriteText(game / "Data" / name, "TES4");
    return game;
}

TEST(NonRegularFiles, EveryReaderRefusesAFifoByName)
{
    struct TCase
    {
        const char *name;
        // Makes the FIFO (and what goes with it) under the folder and reads through it; says
        // what the reader made of it.
        std::function<void(const test::TempDir &, std::vector<TFifo> &fifos)> run;
    };
    const TCase cases[] = {
        {"a save loaded",
         [](const test::TempDir &dir, std::vector<TFifo> &fifos) {
             const std::string path = dir.file("x.fos");
             MakeFifo(path);
             fifos.push_back({path, {}});
             const TFifoRelease release(fifos);
             TFOSFile f;
             int io = 0;
             const int result = LoadFOSFile(f, path, {}, &io);
             EXPECT_EQ(result, 2);
             EXPECT_EQ(io, kErrorNotRegular) << IOResultText(io);
             EXPECT_EQ(LoadResultMessage(path, result, io, f.Magic).Text,
                       path + " is not a regular file.");
         }},
        {"a save's summary for the preview",
         [](const test::TempDir &dir, std::vector<TFifo> &fifos) {
             const std::string path = dir.file("preview.fos");
             MakeFifo(path);
             fifos.push_back({path, {}});
             const TFifoRelease release(fifos);
             TFOSFileInfo info;
             int io = 0;
             EXPECT_EQ(ReadFOSFileInfo(info, path, &io), 2);
             EXPECT_EQ(io, kErrorNotRegular) << IOResultText(io);
         }},
        {"a chosen load order",
         [](const test::TempDir &dir, std::vector<TFifo> &fifos) {
             const fs::path lo = fs::path(dir.path()) / "lo.txt";
             MakeFifo(lo);
             fifos.push_back({lo, "*Mod.esp\r\n"});
             const TFifoRelease release(fifos);
             const TLoadOrderSource source = ReadLoadOrder(EmptyHome(dir), lo);
             EXPECT_EQ(source.Error, FileNameOf(lo) + " is not a regular file.");
         }},
        {"the plugins.txt the game reads",
         [](const test::TempDir &dir, std::vector<TFifo> &fifos) {
             TGamePlaces places = EmptyHome(dir);
             places.Windows = true;
             places.LocalAppData = fs::path(dir.path()) / "Local";
             const fs::path txt = places.LocalAppData / "Fallout4/plugins.txt";
             MakeFifo(txt);
             fifos.push_back({txt, "*Mod.esp\r\n"});
             const TFifoRelease release(fifos);
             const TLoadOrderSource source = ReadLoadOrder(places);
             EXPECT_EQ(source.PluginsTxt, txt);
             EXPECT_EQ(source.Error, FileNameOf(txt) + " is not a regular file.");
         }},
        {"Steam's list of libraries and the Creation Club list",
         [](const test::TempDir &dir, std::vector<TFifo> &fifos) {
             const TGamePlaces places = EmptyHome(dir);
             const fs::path game = InstallGame(places, {"Mod.esp"});
             const fs::path vdf = places.Home / ".local/share/Steam/steamapps/libraryfolders.vdf";
             const fs::path other = fs::path(dir.path()) / "other library";
             fs::create_directories(other);
             MakeFifo(vdf);
             MakeFifo(game / "Fallout4.ccc");
             fifos = {
                 {vdf, "\"libraryfolders\" { \"1\" { \"path\" \"" + FileNameOf(other) + "\" } }"},
                 {game / "Fallout4.ccc", "ccFromThePipe.esl\r\n"}};
             const fs::path lo = fs::path(dir.path()) / "lo.txt";
             WriteText(lo, "*Mod.esp\r\n");
             const TFifoRelease release(fifos);
             EXPECT_EQ(SteamLibraryRoots(places.Home).size(), 1u);
             const TLoadOrderSource source = ReadLoadOrder(places, lo);
             // What could be read still is: the game and the chosen order.
             EXPECT_TRUE(source.ok()) << source.Error;
             EXPECT_EQ(source.GameFolder, fs::canonical(game));
             EXPECT_TRUE(source.Ccc.empty());
             ASSERT_EQ(source.Lines.size(), 1u);
         }},
        {"a plugin's header in the Data folder",
         [](const test::TempDir &dir, std::vector<TFifo> &fifos) {
             const TGamePlaces places = EmptyHome(dir);
             const fs::path game = InstallGame(places, {"Mod.esp"});
             const TPluginFiles files = DataFolderFiles(FileNameOf(game / "Data"));
             // Listed as a file, then a FIFO by the time its header is looked at.
             fs::remove(game / "Data/Mod.esp");
             MakeFifo(game / "Data/Mod.esp");
             // A header flagged light, for a reader that reads the FIFO.
             fifos.push_back({game / "Data/Mod.esp", std::string("TES4\x18\0\0\0\0\x02\0\0", 12)});
             const TFifoRelease release(fifos);
             EXPECT_TRUE(files.Exists("mod.esp"));
             EXPECT_FALSE(files.Light("Mod.esp"));
         }},
        {"a survey of a folder",
         [](const test::TempDir &dir, std::vector<TFifo> &fifos) {
             const fs::path folder = fs::path(dir.path()) / "saves";
             MakeFifo(folder / "Pipe.fos");
             fifos.push_back({folder / "Pipe.fos", {}});
             const TFifoRelease release(fifos);
             const std::vector<fs::path> saves = SaveFilesIn(folder);
             ASSERT_EQ(saves.size(), 1u);
             const std::vector<TSurveyRow> rows = SurveySaves(saves, nullptr);
             ASSERT_EQ(rows.size(), 1u);
             EXPECT_EQ(rows[0].Error, FileNameOf(saves[0]) + " is not a regular file.");
             EXPECT_NE(SurveyCsv(rows, ",").Rows[0].find("is not a regular file"),
                       std::string::npos);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::vector<TFifo> fifos;
        c.run(dir, fifos);
    }
}

TEST(NonRegularFiles, DevicesAreRefusedAndFoldersStillSayWhatTheyAre)
{
    for (const char *device : {"/dev/zero", "/dev/null"}) {
        SCOPED_TRACE(device);
        if (!fs::exists(device))
            GTEST_SKIP() << "no " << device;
        EXPECT_LT(OpenFileForRead(device), 0);
        EXPECT_EQ(LastFileError(), kErrorNotRegular);
    }
    EXPECT_EQ(SystemErrorText(kErrorNotRegular), "Not a regular file");

    // Regular files open as before, and a folder still fails at its first read, as "a folder".
    test::TempDir dir;
    WriteText(dir.file("plain.txt"), "text");
    const int fd = OpenFileForRead(dir.file("plain.txt"));
    ASSERT_GE(fd, 0);
    char buffer[8] = {};
    EXPECT_EQ(ReadFromFile(fd, buffer, sizeof buffer), 4);
    // Reads wait as they always did: the open's O_NONBLOCK is not left behind.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    CloseFile(fd);
    TFOSFile f;
    int io = 0;
    const int result = LoadFOSFile(f, dir.path(), {}, &io);
    EXPECT_EQ(LoadResultMessage(dir.path(), result, io, f.Magic).Text,
              dir.path() + " is a folder, not a save file.");
}

} // namespace
