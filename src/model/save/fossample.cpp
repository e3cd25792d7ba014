#include "model/save/fossample.h"

#include "model/papyrus/papyrussample.h"
#include "model/save/compression.h"
#include "model/text/vocabulary.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

namespace {

// splitmix64: tiny, fast and the same on every platform, so a seed always gives the same save.
class TRandom
{
public:
    explicit TRandom(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    uint32_t range(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }
    uint8_t byte() { return static_cast<uint8_t>(next()); }

private:
    uint64_t m_state;
};

void putU32(std::vector<uint8_t> &v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

void putText(std::vector<uint8_t> &v, const std::string &s)
{
    v.push_back(static_cast<uint8_t>(s.size()));
    v.push_back(static_cast<uint8_t>(s.size() >> 8));
    v.insert(v.end(), s.begin(), s.end());
}

// Record-like bytes: form-ID references, small counters and flags repeat as in real change
// forms, so deflate shrinks them about as much as the game's data.
std::vector<uint8_t> recordBytes(TRandom &rnd, uint32_t size)
{
    std::vector<uint8_t> v;
    v.reserve(size);
    const uint8_t plugin = static_cast<uint8_t>(rnd.below(4));
    while (v.size() < size) {
        switch (rnd.below(4)) {
        case 0: // a reference
            v.push_back(static_cast<uint8_t>(0x40 | plugin));
            v.push_back(rnd.byte());
            v.push_back(rnd.byte());
            break;
        case 1: // a small number
            putU32(v, rnd.below(64));
            break;
        case 2: { // a float-looking position
            float f = static_cast<float>(rnd.range(0, 200000)) / 4.0f - 25000.0f;
            uint32_t u;
            std::memcpy(&u, &f, 4);
            putU32(v, u);
            break;
        }
        default:
            v.push_back(0);
            v.push_back(static_cast<uint8_t>(rnd.below(3)));
            break;
        }
    }
    v.resize(size);
    return v;
}

// Change-form bytes as the game writes them: each record refers to a few forms again and
// again, pads with zeros, counts in small integers, places things with float triples and
// names a few 8-bit texts. Deflate at the default level takes the whole set to about half its
// size, as it does the game's change forms, so compression costs what it costs on real saves.
std::vector<uint8_t> changeFormBytes(TRandom &rnd, uint32_t size)
{
    static const char *const kTexts[] = {"Sequence", "SitSleep", "Idle",      "Travel",
                                         "Patrol",   "Sandbox",  "Workshop",  "Guard",
                                         "Ambush",   "Follow",   "Dialogue",  "Combat"};
    std::vector<uint8_t> v;
    v.reserve(size + 64);
    uint8_t refs[6][3];
    const uint32_t refCount = rnd.range(2, 6);
    for (uint32_t k = 0; k < refCount; ++k) {
        refs[k][0] = static_cast<uint8_t>(0x40 | rnd.below(4));
        refs[k][1] = rnd.byte();
        refs[k][2] = rnd.byte();
    }
    while (v.size() < size) {
        const uint32_t r = rnd.below(100);
        if (r < 30) {
            const uint8_t *ref = refs[rnd.below(refCount)];
            v.insert(v.end(), ref, ref + 3);
        } else if (r < 55) {
            v.resize(v.size() + rnd.range(1, 16), 0);
        } else if (r < 75) {
            putU32(v, rnd.below(16));
        } else if (r < 80) {
            for (int k = 0; k < 3; ++k) {
                const float f = static_cast<float>(rnd.range(0, 400000)) / 8.0f - 25000.0f;
                uint32_t u;
                std::memcpy(&u, &f, 4);
                putU32(v, u);
            }
        } else if (r < 88) {
            putText(v, kTexts[rnd.below(std::size(kTexts))]);
        } else if (r < 95) {
            putU32(v, 0xFFFFFFFFu);
        } else {
            v.push_back(rnd.byte());
        }
    }
    v.resize(size);
    return v;
}

TBytes randomBlock(TRandom &rnd, uint32_t size)
{
    return TBytes(recordBytes(rnd, size));
}

std::vector<uint8_t> miscStatsPayload(TRandom &rnd)
{
    static const struct
    {
        const char *name;
        uint8_t category;
    } kStats[] = {
        {"Locations Discovered", 0}, {"Days Passed", 0},         {"Hours Slept", 0},
        {"Hours Waiting", 0},        {"Caps Found", 0},          {"Items Scrapped", 0},
        {"Quests Completed", 1},     {"Misc Objectives Completed", 1},
        {"Main Quests Completed", 1}, {"Side Quests Completed", 1},
        {"People Killed", 2},        {"Animals Killed", 2},      {"Creatures Killed", 2},
        {"Robots Killed", 2},        {"Synths Killed", 2},       {"Turrets Killed", 2},
        {"Sneak Attacks", 2},        {"Critical Strikes", 2},    {"Weapons Modded", 3},
        {"Armor Modded", 3},         {"Chems Crafted", 3},       {"Food Cooked", 3},
        {"Locks Picked", 4},         {"Pockets Picked", 4},      {"Items Stolen", 4},
        {"Trespasses", 4},           {"Assaults", 4},            {"Murders", 4},
        {"Settlements Founded", 5},  {"Settlers Assigned", 5},   {"Objects Built", 5},
        {"Supply Lines Created", 5}, {"Holotapes Found", 7},     {"Magazines Found", 7},
        {"Bobbleheads Collected", 7}, {"Terminals Hacked", 7},   {"Dogmeat Fetches", 7},
    };
    std::vector<uint8_t> v;
    putU32(v, static_cast<uint32_t>(std::size(kStats)));
    for (const auto &s : kStats) {
        putText(v, s.name);
        v.push_back(s.category);
        putU32(v, rnd.below(5) == 0 ? 0 : rnd.range(1, 500));
    }
    return v;
}

std::vector<uint8_t> globalVariablesPayload(TRandom &rnd, uint32_t count)
{
    std::vector<uint8_t> v;
    // Counts up to 16383 need the two-byte form of the variable-size integer.
    const uint32_t raw = count << 2 | 1;
    v.push_back(static_cast<uint8_t>(raw));
    v.push_back(static_cast<uint8_t>(raw >> 8));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = 0x000A00 + i * 7 + rnd.below(5);
        v.push_back(static_cast<uint8_t>(id >> 16));
        v.push_back(static_cast<uint8_t>(id >> 8));
        v.push_back(static_cast<uint8_t>(id));
        float value = rnd.below(3) == 0 ? static_cast<float>(rnd.below(100)) / 10.0f
                                        : static_cast<float>(rnd.below(4));
        uint32_t u;
        std::memcpy(&u, &value, 4);
        putU32(v, u);
    }
    return v;
}

uint8_t pickType(TRandom &rnd)
{
    const uint32_t r = rnd.below(1000);
    if (r < 520)
        return 0; // REFR
    if (r < 820)
        return 1; // ACHR
    if (r < 880)
        return 8; // QUST
    if (r < 920)
        return 7; // INFO
    if (r < 950)
        return 9; // NPC_
    if (r < 970)
        return 6; // CELL
    static const uint8_t kOthers[] = {30, 31, 35, 36, 37, 42, 2, 3, 14, 15};
    return kOthers[rnd.below(std::size(kOthers))];
}

uint32_t pickSize(TRandom &rnd)
{
    const uint32_t r = rnd.below(1000);
    if (r < 900)
        return rnd.range(4, 200);
    if (r < 999)
        return rnd.range(200, 2000);
    return rnd.range(8000, 40000);
}

// A change form's RefID. As in a save of a game with DLC and mods: most forms belong to the
// base game (kind 1), some were made in the save (kind 2), and about three in ten belong to
// another plugin, regular or light, and refer to it through a Form ID array entry of their own
// (kind 0).
TFormID sampleRefID(TFOSFile &f, TRandom &owners, uint32_t baseGameID)
{
    const auto refID = [](uint8_t kind, uint32_t value) {
        return TFormID{static_cast<uint8_t>((kind << 6) | ((value >> 16) & 0x3F)),
                       static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    };
    const uint32_t r = owners.below(100);
    if (r >= 35)
        return refID(1, baseGameID);
    if (r >= 30)
        return refID(2, baseGameID);
    const auto &lights = f.PluginInfo.LightPlugins;
    uint32_t formID;
    if (!lights.empty() && owners.below(4) == 0) {
        formID = 0xFE000000u | (owners.below(static_cast<uint32_t>(lights.size())) << 12) |
                 owners.below(0x1000);
    } else {
        const uint32_t plugin =
            1 + owners.below(static_cast<uint32_t>(f.PluginInfo.Plugins.size()) - 1);
        formID = (plugin << 24) | (0x000800 + owners.below(0x100000));
    }
    f.FormIDArray.push_back({{static_cast<uint8_t>(formID), static_cast<uint8_t>(formID >> 8),
                              static_cast<uint8_t>(formID >> 16)},
                             static_cast<uint8_t>(formID >> 24)});
    return refID(0, static_cast<uint32_t>(f.FormIDArray.size()));
}

uint32_t refIDNumber(const TFormID &id)
{
    return uint32_t{id[0]} << 16 | uint32_t{id[1]} << 8 | id[2];
}

// The forms the sample's script instances are attached to, as MakePapyrusBlock takes them.
// First a quest of every plugin but the base game's master, regular and light, each through a
// Form ID array entry of its own, so that every plugin owns instances even in a sample without
// change forms; then three quests of the base game, three forms created in the save that are
// gone (no change form has their RefID: the sample's created forms start at 0x800), and every
// change form.
std::vector<uint32_t> scriptRefIDs(TFOSFile &f)
{
    std::vector<uint32_t> refIDs;
    refIDs.reserve(f.PluginInfo.Plugins.size() + f.PluginInfo.LightPlugins.size() + 6 +
                   f.ChangeForms.size());
    const auto addEntry = [&](uint32_t formID) {
        f.FormIDArray.push_back({{static_cast<uint8_t>(formID), static_cast<uint8_t>(formID >> 8),
                                  static_cast<uint8_t>(formID >> 16)},
                                 static_cast<uint8_t>(formID >> 24)});
        refIDs.push_back(static_cast<uint32_t>(f.FormIDArray.size())); // kind 0
    };
    for (uint32_t p = 1; p < f.PluginInfo.Plugins.size(); ++p)
        addEntry(p << 24 | 0x000F99u);
    if (f.hasLightPlugins()) {
        for (uint32_t l = 0; l < f.PluginInfo.LightPlugins.size(); ++l)
            addEntry(0xFE000000u | l << 12 | 0x801u);
    }
    for (uint32_t quest : {0x0001ED6Bu, 0x000229C3u, 0x0004C50Du})
        refIDs.push_back(1u << 22 | quest);
    for (uint32_t gone = 1; gone <= 3; ++gone)
        refIDs.push_back(2u << 22 | gone);
    for (const TChangeForm &cf : f.ChangeForms)
        refIDs.push_back(refIDNumber(cf.FormID));
    return refIDs;
}

// Global data 1002 as both real saves have it: a count, then pairs of forms (RefIDs) with a
// byte each. The pairs are of the sample's change forms, or of the base game without any.
std::vector<uint8_t> formPairsPayload(TRandom &rnd, const TFOSFile &f)
{
    const uint32_t count = rnd.range(1, 4);
    std::vector<uint8_t> v;
    putU32(v, count);
    const auto putRefID = [&](const TFormID &id) { v.insert(v.end(), id.begin(), id.end()); };
    for (uint32_t i = 0; i < 2 * count; ++i) {
        if (f.ChangeForms.empty())
            putRefID({static_cast<uint8_t>(0x40 | rnd.below(0x10)), rnd.byte(), rnd.byte()});
        else
            putRefID(f.ChangeForms[rnd.below(static_cast<uint32_t>(f.ChangeForms.size()))].FormID);
        if (i % 2 == 1)
            v.push_back(static_cast<uint8_t>(rnd.below(2)));
    }
    return v;
}

} // namespace

uint32_t SampleStrings(const TSampleOptions &o)
{
    if (o.FormVersion > 61)
        return 0;
    return static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{o.Forms} * kRealSaveStrings / kRealSaveForms,
                           kMaxSampleStrings));
}

uint32_t SampleScripts(const TSampleOptions &o)
{
    const uint64_t wanted = o.Scripts != 0 ? o.Scripts : uint64_t{o.Forms} * kSampleScriptsPerForm;
    return static_cast<uint32_t>(std::clamp<uint64_t>(wanted, 4, kMaxSampleScripts));
}

TFOSFile MakeSampleSave(const TSampleOptions &o)
{
    TRandom rnd(o.Seed);
    TFOSFile f;
    std::memcpy(f.Magic.data(), kFOSMagic, 12);
    THeaderF &h = f.Header;
    // Saves of form version 68 carry header version 15, older ones 11; tools that read the
    // light-plugin list look at the header version, not the form version.
    h.Version = o.FormVersion >= kLightPluginsFormVersion ? 15 : 11;
    h.SaveNumber = 1 + o.Seed % 500;
    h.PlayerName = StrToWString("Nora");
    h.PlayerLevel = 5 + o.Seed % 40;
    h.PlayerLocation = StrToWString("Sanctuary Hills");
    h.GameDate = StrToWString("12d.3h.40m.12 days.3 hours.40 minutes");
    h.PlayerRaceEditorID = StrToWString("HumanRace");
    h.PlayerSex = 1;
    h.PlayerCurrentExperience = 1234.5f;
    h.PlayerLevelUpExperience = 2000.0f;
    // 2026-12-15 10:30:00 UTC as FILETIME.
    const uint64_t fileTime = (1797330600ull + 11644473600ull) * 10000000ull;
    for (int i = 0; i < 8; ++i)
        h.FileTime[static_cast<size_t>(i)] = static_cast<uint8_t>(fileTime >> (8 * i));
    h.ShotWidth = 640;
    h.ShotHeight = 384;
    std::vector<uint8_t> shot(size_t{h.ShotWidth} * h.ShotHeight * 4);
    for (uint32_t y = 0; y < h.ShotHeight; ++y) {
        for (uint32_t x = 0; x < h.ShotWidth; ++x) {
            uint8_t *p = &shot[(size_t{y} * h.ShotWidth + x) * 4];
            p[0] = static_cast<uint8_t>(40 + x * 160 / h.ShotWidth);
            p[1] = static_cast<uint8_t>(60 + y * 140 / h.ShotHeight);
            p[2] = static_cast<uint8_t>(((x / 32 + y / 32) % 2) ? 90 : 130);
            p[3] = 255;
        }
    }
    f.Screenshot = TBytes(std::move(shot));

    f.FormVersion = o.FormVersion;
    f.ProgramVersion = StrToWString(o.FormVersion >= kLightPluginsFormVersion ? "1.10.984.0"
                                                                             : "1.1.29.0");
    for (const char *name : {"Fallout4.esm", "DLCRobot.esm", "DLCworkshop01.esm", "DLCCoast.esm",
                             "DLCworkshop02.esm", "DLCworkshop03.esm", "DLCNukaWorld.esm",
                             "ArmorKeywords.esm", "SettlementTools.esm", "BetterNights.esp",
                             "QuietWasteland.esp", "Quillmark Test.esp"})
        f.PluginInfo.Plugins.push_back(StrToWString(name));
    if (f.hasLightPlugins()) {
        for (const char *name : {"ccSample001-Backpack.esl", "ccSample002-PaintJob.esl",
                                 "ccSample003-Camp.esl", "TinyFixes.esl"})
            f.PluginInfo.LightPlugins.push_back(StrToWString(name));
    }

    for (uint32_t type = 0; type <= 11; ++type) {
        TGlobalData e;
        e.Type = type;
        if (type == 0)
            e.Data = TBytes(miscStatsPayload(rnd));
        else if (type == 3)
            e.Data = TBytes(globalVariablesPayload(rnd, 600));
        else
            e.Data = randomBlock(rnd, rnd.range(4, 400));
        f.GlobalDataTable1.push_back(std::move(e));
    }
    for (uint32_t type = 100; type <= 117; ++type) {
        TGlobalData e;
        e.Type = type;
        e.Data = type == 104 ? TBytes() : randomBlock(rnd, rnd.range(1, 300));
        f.GlobalDataTable2.push_back(std::move(e));
    }

    // Who owns each form comes from a stream of its own, so that the forms' types, sizes and
    // bytes stay those of the same seed without owners.
    TRandom owners(o.Seed ^ 0x0A11CE5u);
    for (uint32_t i = 0; i < 5; ++i)
        f.FormIDArray.push_back({{0x00, static_cast<uint8_t>(0x10 + i), owners.byte()},
                                 static_cast<uint8_t>(i)});
    f.ChangeForms.resize(o.Forms);
    for (uint32_t i = 0; i < o.Forms; ++i) {
        TChangeForm &cf = f.ChangeForms[i];
        const uint32_t id = 0x000800 + i * 3 + rnd.below(3);
        cf.FormID = sampleRefID(f, owners, id);
        cf.Type = pickType(rnd);
        cf.ChangeFlags = static_cast<uint32_t>(rnd.next()) & 0xBE0010FFu;
        cf.Version = o.FormVersion;
        std::vector<uint8_t> bytes = changeFormBytes(rnd, pickSize(rnd));
        const uint32_t rawSize = static_cast<uint32_t>(bytes.size());
        cf.Data = TBytes(std::move(bytes));
        // The game compresses the larger records at zlib's default level.
        if (rawSize > 135 && CompressData(cf.Data, 2))
            cf.Length2 = rawSize;
    }

    // The script engine's block names the change forms, so it comes after them.
    const std::vector<uint32_t> refIDs = scriptRefIDs(f);
    for (uint32_t type = 1000; type <= 1007; ++type) {
        TGlobalData e;
        e.Type = type;
        if (type == 1001)
            e.Data = TBytes(MakePapyrusBlock(
                {SampleScripts(o), o.Seed, o.FormVersion, refIDs, SampleStrings(o)}));
        else if (type == 1002)
            e.Data = TBytes(formPairsPayload(rnd, f));
        else if (type != 1005)
            e.Data = randomBlock(rnd, rnd.range(1, 600));
        f.GlobalDataTable3.push_back(std::move(e));
    }

    f.VisitedWorldspaces = {0x0000003C, 0x0001A26E, 0x00048AF3};
    for (const char *text : {"Fallout4.esm", "Commonwealth", "Sanctuary", "Vault111"})
        f.Unknown3Table.Entries.push_back(StrToWString(text));

    UpdateDerivedFields(f);
    return f;
}

} // namespace quillmark
