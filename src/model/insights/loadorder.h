#pragma once

// The game's load order beside a save's plugins: plugins.txt read as the game reads it, the
// masters the game loads before it, the index each plugin gets, and for each plugin of a save
// whether it is still loaded, and where. Names are 8-bit text as stored and compare in any case
// of ASCII letters, as file names do on the game's system.

#include "model/insights/sizereport.h"
#include "model/save/fosfile.h"
#include "model/save/refid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillmark {

// One plugin line of plugins.txt: "*Name.esp" is active, "Name.esp" is not.
struct TLoadOrderLine
{
    std::string Name;
    bool Active = false;
};

// The plugin lines of a plugins.txt, in order: blank lines and "#" comments skipped, lines
// ended by LF, CR LF or a CR alone, blanks around a name dropped; a name listed again keeps
// its first place. Linear in the text's length.
std::vector<TLoadOrderLine> ParsePluginsTxt(std::string_view text);

// Why `text` is no load order, completing "FILE is not a load order: ": it holds NUL bytes
// (a binary file), or it lists something yet no line names a plugin file (.esp, .esm or .esl
// in any case). Empty for a load order, and for a list of none (blank or comments only), which
// a game without mods keeps.
std::string LoadOrderTextProblem(std::string_view text);

// The names of a Fallout4.ccc (the Creation Club plugins the game loads before plugins.txt),
// one per line, in order.
std::vector<std::string> ParseCccList(std::string_view text);

// The official masters the game loads first, in its order, Fallout4.esm first.
const std::vector<std::string> &ImplicitMasters();

// Whether two plugin names are the same file: equal but for the case of ASCII letters.
bool SamePluginName(std::string_view a, std::string_view b);
// `name` with its ASCII letters in lower case: names are SamePluginName exactly when their
// keys are equal, so a hash of keys finds a name in any case.
std::string PluginNameKey(std::string_view name);

// What is known of the plugin files in the game's Data folder; with no folder, nothing: every
// file counts as present and only the extension tells a light plugin.
struct TPluginFiles
{
    // Whether a Data folder was read: only then does a missing file count as missing.
    bool Known = false;
    // Whether the file is there.
    std::function<bool(const std::string &name)> Exists;
    // Whether it loads as a light plugin: ".esl", or flagged light in its header.
    std::function<bool(const std::string &name)> Light;
    // Without a Data folder, the names taken for installed all the same: the official masters
    // and Creation Club plugins load only when installed, and a save that uses one says as
    // much as anything can.
    std::vector<std::string> Presumed;
};
// The files of the Data folder at `dataFolder` (a path in the system's encoding); a plugin is
// light when its name ends in ".esl" or its TES4 header carries the light flag (0x200).
TPluginFiles DataFolderFiles(const std::string &dataFolder);
// No Data folder: every file present but for the implicit masters and Creation Club plugins,
// which count only when Presumed; light by the ".esl" extension alone.
TPluginFiles UnknownPluginFiles();

// A slot of the load order: a regular index 00-FD, or a light index FE:000-FE:FFF.
struct TLoadSlot
{
    bool Light = false;
    uint32_t Index = 0;
    friend bool operator==(const TLoadSlot &, const TLoadSlot &) = default;
};
constexpr size_t kRegularSlots = 254; // 00-FD
constexpr size_t kLightSlots = 4096;  // FE:000-FE:FFF
// "0A" or "FE:00C".
std::string SlotText(const TLoadSlot &slot);

// The plugins the game loads, in order, with their slots: the implicit masters and the
// Creation Club plugins that are present, then the active lines of plugins.txt (those already
// placed keep their place). Plugins past the last slot of their kind get none and are not
// loaded. `Inactive` holds the lines without "*" that were not placed.
struct TLoadOrder
{
    struct TEntry
    {
        std::string Name;
        std::optional<TLoadSlot> Slot;
    };
    std::vector<TEntry> Loaded;
    std::vector<std::string> Inactive;
    size_t RegularUsed = 0;
    size_t LightUsed = 0;
    // By PluginNameKey: the position in Loaded, and the names of Inactive. BuildLoadOrder
    // keeps them with the lists, so that a lookup does not walk a list of many thousands.
    std::unordered_map<std::string, size_t> LoadedAt;
    std::unordered_set<std::string> InactiveKeys;

    // The loaded entry named `name`, or null.
    const TEntry *find(std::string_view name) const;
    bool isInactive(std::string_view name) const;
};
TLoadOrder BuildLoadOrder(const std::vector<TLoadOrderLine> &lines,
                          const std::vector<std::string> &ccc, const TPluginFiles &files);

// A plugin's state in the load order, as the plugins report says it.
enum class TPluginState {
    Active,   // loaded at the index it has in the save
    Moved,    // loaded, at another index
    Inactive, // listed, or present in the Data folder, but not active
    Missing,  // neither loaded nor, where the Data folder is known, a file there
    New,      // loaded, but the save does not know it
};
const char *PluginStateText(TPluginState state); // "active", "moved", ...

struct TPluginRow
{
    std::string Name;
    std::optional<TOwner> InSave; // its index in the save; none for a New plugin
    size_t Forms = 0;             // change forms it owns in the save
    // Script instances attached to its forms; none when the script data was not read.
    std::optional<size_t> ScriptInstances;
    TPluginState State = TPluginState::Missing;
    std::optional<TLoadSlot> Slot; // where it loads now
};

struct TPluginReport
{
    std::vector<TPluginRow> Rows; // the save's plugins in save order, then the New ones
    size_t RegularUsed = 0;
    size_t LightUsed = 0;

    // True when every plugin of the save loads (Active or Moved).
    bool allLoaded() const;
};
struct TPapyrusIndex;
// With `scripts`, the reading of the save's script data, each row counts its script instances.
TPluginReport ComparePlugins(const TFOSFile &f, const TLoadOrder &order, const TPluginFiles &files,
                             const TPapyrusIndex *scripts = nullptr);

// The report as CSV: "Index" (00-FD, FE:000-FE:FFF; empty for a New plugin), "Plugin" (8-bit,
// as stored), "Change forms", "Script instances" (empty when not counted), "State"
// (PluginStateText) and "Load index" (where it loads now; empty when it does not).
TSizeCsv PluginReportCsv(const TPluginReport &report, const std::string &separator);

// "Regular slots: 12 of 254" and "Light slots: 3 of 4096": what the load order uses.
std::vector<std::string> SlotUsageLines(const TPluginReport &report);

} // namespace quillmark
