/*
 * Shared helpers for the model tests: a temporary folder that lives as long as its object,
 * whole-file reading and writing, and builders for saves and raw byte records. tinySave assembles
 * a small but complete save out of changeForm, pattern and compressible, and saveBytes turns a
 * save into the bytes written to disk. Test data is deterministic, so runs can be compared byte
 * for byte; only temporary folder names vary.
 */
#include "testutil.h"

#include "model/save/compression.h"
#include "model/save/fosio.h"
#include "model/save/platformfile.h"
#include "model/text/vocabulary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

namespace quillmark::test {

#ifdef _WIN32
// Windows answers a missing folder and a file used as a folder with the same code, where POSIX
// tells them apart.
const int kNoFolderError = 3;   // ERROR_PATH_NOT_FOUND
const int kNotAFolderError = 3; // ERROR_PATH_NOT_FOUND
const int kIsAFolderError = 5;  // ERROR_ACCESS_DENIED
#else
const int kNoFolderError = ENOENT;
const int kNotAFolderError = ENOTDIR;
const int kIsAFolderError = EISDIR;
#endif

// Throws if no folder can be made, so a constructed object always has one.
TempDir::TempDir()
{
#ifdef _WIN32
    // No mkdtemp here: a random name, made anew until one is free.
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("qmtest-" + std::to_string(seed() % 1000000000u));
        // create_directory returns false for a folder that already exists, so m_path stays empty
        // and the loop tries another name instead of sharing it.
        std::error_code ec;
        if (std::filesystem::create_directory(dir, ec))
            m_path = FileNameOf(dir);
    }
    if (m_path.empty())
        throw std::runtime_error("no temporary folder could be made");
#else
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer, and tmpl holds
    // the real path afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qmtest-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
#endif
}

TempDir::~TempDir()
{
    // The error_code overload reports failure without throwing filesystem errors out of the
    // destructor; a folder that cannot be removed is left behind.
    std::error_code ec;
    std::filesystem::remove_all(PathOf(m_path), ec);
}

// Lists the top level only, by bare name. Sorting is needed because directory iteration has no set
// order.
std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(PathOf(m_path)))
        names.push_back(FileNameOf(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as empty. The stream buffer iterators take every byte as it
// is, whitespace included.
std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const std::string &path)
{
    const std::vector<uint8_t> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// FormID is left for the caller to set.
TChangeForm changeForm(uint8_t type, std::vector<uint8_t> data, uint32_t length2)
{
    TChangeForm cf;
    cf.Type = type;
    cf.Version = 61;
    cf.ChangeFlags = 0x80000002u;
    // Has to be read before data is moved from below.
    cf.Length1 = static_cast<uint32_t>(data.size());
    cf.Length2 = length2;
    cf.Data = TBytes(std::move(data));
    return cf;
}

// A xorshift generator: the same length and seed give the same bytes on every platform. Seed 0
// starts at x = 1 and yields 0x21 first.
std::vector<uint8_t> pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    // Without the + 1, seed 0 would start at zero, and xorshift never leaves zero.
    uint32_t x = seed * 2654435761u + 1;
    for (auto &b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return v;
}

std::vector<uint8_t> compressible(size_t n, uint8_t fill)
{
    return std::vector<uint8_t>(n, fill);
}

TFOSFile tinySave(const TinyOptions &o)
{
    TFOSFile f;
    f.Magic = StrToMagic(kFOSMagic);
    THeaderF &h = f.Header;
    h.Version = 11;
    h.SaveNumber = 7;
    // Blanks the header texts and the program version only; plugin names and the table entries
    // below keep theirs.
    auto text = [&](const char *s) { return o.emptyTexts ? wstring{} : StrToWString(s); };
    h.PlayerName = text("Nate");
    h.PlayerLevel = 3;
    h.PlayerLocation = text("Vault 111");
    h.GameDate = text("0d.1h.2m");
    h.PlayerRaceEditorID = text("HumanRace");
    h.PlayerSex = 0;
    h.PlayerCurrentExperience = 10.5f;
    h.PlayerLevelUpExperience = 200.0f;
    h.FileTime = {0x00, 0x80, 0x3E, 0xD5, 0xDE, 0xB1, 0x9D, 0x01};
    h.ShotWidth = o.shotWidth;
    h.ShotHeight = o.shotHeight;
    // The screenshot has to hold width times height times 4 bytes: 2 by 3 pixels need 24.
    f.Screenshot = TBytes(pattern(size_t{o.shotWidth} * o.shotHeight * 4, 9));
    f.FormVersion = o.formVersion;
    f.ProgramVersion = text("1.10.163.0");
    for (int i = 0; i < o.plugins; ++i)
        f.PluginInfo.Plugins.push_back(StrToWString("Plugin" + std::to_string(i) + ".esm"));
    for (int i = 0; i < o.lightPlugins; ++i)
        f.PluginInfo.LightPlugins.push_back(StrToWString("Light" + std::to_string(i) + ".esl"));
    f.FileLocationTable.Unused[0] = 0xDEADBEEF; // unused words must survive a save
    f.FileLocationTable.Unused[14] = 42;

    // The second entry has no data, so a zero-length block is covered too.
    f.GlobalDataTable1 = {{0, 0, TBytes(pattern(6, 2))}, {3, 0, TBytes()}};
    f.GlobalDataTable2 = {{100, 0, TBytes(pattern(3, 3))}, {101, 0, TBytes(pattern(2, 4))}};
    f.GlobalDataTable3 = {{1000, 0, TBytes(pattern(5, 5))}, {1001, 0, TBytes(pattern(1, 6))}};

    // Three kinds of form: plain data, compressed data and no data at all.
    f.ChangeForms.push_back(changeForm(0, pattern(20, 7)));
    TChangeForm packed = changeForm(1, compressible(600));
    // Packs the data in place, so the original size of 600 has to be recorded separately in
    // Length2.
    EXPECT_TRUE(CompressData(packed.Data, kMaxCompression));
    packed.Length2 = 600;
    f.ChangeForms.push_back(std::move(packed));
    f.ChangeForms.push_back(changeForm(8, {}));
    f.ChangeForms[0].FormID = {0x00, 0x00, 0x14};
    f.ChangeForms[1].FormID = {0x01, 0xC2, 0x1C};
    f.ChangeForms[2].FormID = {0xFF, 0x00, 0x01};

    f.FormIDArray = {{{0x00, 0x10, 0x01}, 1}, {{0x00, 0x10, 0x02}, 2}};
    f.VisitedWorldspaces = {0x3C, 0x1A26E};
    f.Unknown3Table.Entries = {StrToWString("alpha"), StrToWString("")};
    // Comes last because the derived fields depend on the contents filled in above.
    UpdateDerivedFields(f);
    return f;
}

// The bytes are read into the returned vector before dir is destroyed and takes the file with it.
std::vector<uint8_t> saveBytes(TFOSFile &f)
{
    TempDir dir;
    const std::string path = dir.file("out.fos");
    int io = -1;
    // EXPECT rather than ASSERT, since ASSERT can only return from a void function.
    EXPECT_EQ(SaveFOSFile(f, path, {}, &io), 0) << IOResultText(io);
    return readFile(path);
}

// Copies in the machine's own byte order; on a little-endian one, 1 becomes 01 00 00 00.
std::vector<uint8_t> u32(uint32_t v)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t> &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The length takes two bytes with the high one fixed at 0, so a name may have at most 255 bytes.
// "Ab" with category 2 and value 5 gives 02 00 41 62 02 and then the four bytes of 5, nine in all.
std::vector<uint8_t> statRecord(const std::string &name, uint8_t category, uint32_t value)
{
    std::vector<uint8_t> b = {static_cast<uint8_t>(name.size()), 0};
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(category);
    return cat({b, u32(value)});
}

} // namespace quillmark::test
