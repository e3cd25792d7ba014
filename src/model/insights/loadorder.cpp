/*
 * Builds the order in which the game loads its plugins and tells how a save's plugins stand
 * against it. The parsers turn plugins.txt and the Creation Club list into names, BuildLoadOrder
 * gives them slots with the help of a TPluginFiles that answers which files exist and which are
 * light, and ComparePlugins sets the save's lists beside the result. The last functions write that
 * report as text. Names are compared through SamePluginName throughout, so the case of ASCII
 * letters does not matter.
 */
#include "model/insights/loadorder.h"

#include "model/papyrus/papyrusblock.h"
#include "model/save/platformfile.h"
#include "model/text/csvfile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quillmark {

namespace {

// Changes A to Z only and takes no notice of the locale; bytes of other letters must match
// exactly.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           SamePluginName(text.substr(text.size() - suffix.size()), suffix);
}

// Removing '\r' matters for files with Windows line ends, as ForEachLine cuts at '\n' only.
std::string_view Trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Calls `line` with each line of `text`, without its line break.
template <class F> void ForEachLine(std::string_view text, F &&line)
{
    while (!text.empty()) {
        const size_t end = text.find('\n');
        line(text.substr(0, end));
        // A last line without a line break has been passed on by now. A text that ends in a line
        // break gives no empty line after it.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

template <class T, class Name>
bool Contains(const std::vector<T> &list, std::string_view name, Name nameOf)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const T &item) { return SamePluginName(nameOf(item), name); });
}

} // namespace

// The sizes are compared first, which also keeps std::equal from reading past the end of `b`.
bool SamePluginName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

std::vector<TLoadOrderLine> ParsePluginsTxt(std::string_view text)
{
    // A file saved again by an editor may start with a UTF-8 byte order mark, which would
    // otherwise become part of the first name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<TLoadOrderLine> lines;
    ForEachLine(text, [&](std::string_view line) {
        line = Trimmed(line);
        if (line.empty() || line.front() == '#')
            return;
        // The star marks an active plugin and is not part of the name; blanks after it are dropped
        // too, so "* Mod.esp" gives "Mod.esp".
        const bool active = line.front() == '*';
        if (active)
            line = Trimmed(line.substr(1));
        // The first line with a name wins: if "Mod.esp" is followed by "*mod.esp", one entry
        // remains and it is inactive.
        if (line.empty() || Contains(lines, line, [](const TLoadOrderLine &l) -> std::string_view {
                return l.Name;
            }))
            return;
        lines.push_back({std::string(line), active});
    });
    return lines;
}

// Uses the rules of plugins.txt for blanks, # lines and repeated names, and ignores the active
// mark.
std::vector<std::string> ParseCccList(std::string_view text)
{
    std::vector<std::string> names;
    for (const TLoadOrderLine &line : ParsePluginsTxt(text))
        names.push_back(line.Name);
    return names;
}

// The order here is load order, and the first name has a special part: BuildLoadOrder places it
// without looking for its file.
const std::vector<std::string> &ImplicitMasters()
{
    static const std::vector<std::string> masters = {
        "Fallout4.esm",      "DLCRobot.esm",      "DLCworkshop01.esm", "DLCCoast.esm",
        "DLCworkshop02.esm", "DLCworkshop03.esm", "DLCNukaWorld.esm",  "DLCUltraHighResolution.esm",
    };
    return masters;
}

namespace {

// The TES4 record's flags of a plugin file: its first 12 bytes are the record type, the data
// size and the flags, little-endian. None when the file cannot be read or is no plugin.
std::optional<uint32_t> HeaderFlags(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::array<char, 12> head{};
    // A file shorter than 12 bytes makes the read fail and so counts as no plugin.
    if (!in.read(head.data(), head.size()) || std::string_view(head.data(), 4) != "TES4")
        return std::nullopt;
    uint32_t flags = 0;
    // Goes from the highest byte, at 11, down to the lowest, at 8: the bytes 00 02 00 00 give
    // 0x200. The cast to uint8_t keeps a char above 127 from being sign-extended over the other
    // bits.
    for (int i = 3; i >= 0; --i)
        flags = flags << 8 | static_cast<uint8_t>(head[8 + size_t(i)]);
    return flags;
}

// A file with this flag is light whatever its extension.
constexpr uint32_t kLightFlag = 0x200;

bool LightByName(const std::string &name)
{
    return EndsWithIgnoringCase(name, ".esl");
}

} // namespace

// The functions in the result share the list of names through the shared_ptr, which keeps it alive
// after this call returns. The list shows the folder as it was at this moment; a file added later
// is not seen until the folder is read again.
TPluginFiles DataFolderFiles(const std::string &dataFolder)
{
    // The folder's names once, so that a lookup in any case costs no system call.
    auto names = std::make_shared<std::vector<std::string>>();
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(PathOf(dataFolder), error))
        if (entry.is_regular_file(error))
            names->push_back(FileNameOf(entry.path().filename()));
    const auto find = [names](const std::string &name) -> const std::string * {
        for (const std::string &n : *names)
            if (SamePluginName(n, name))
                return &n;
        return nullptr;
    };
    TPluginFiles files;
    files.Known = true;
    files.Exists = [find](const std::string &name) { return find(name) != nullptr; };
    files.Light = [find, dataFolder](const std::string &name) {
        if (LightByName(name))
            return true;
        // The stored spelling is needed to open the file, because the save or plugins.txt may
        // write the name in another case and the file system may tell them apart.
        const std::string *stored = find(name);
        if (!stored)
            return false;
        const std::optional<uint32_t> flags = HeaderFlags(PathOf(dataFolder) / PathOf(*stored));
        return flags && (*flags & kLightFlag) != 0;
    };
    return files;
}

// Without a Data folder only the .esl extension can mark a plugin as light, so one that is light
// by its header flag counts as regular. Known is false, which sends BuildLoadOrder to Presumed
// instead of Exists.
TPluginFiles UnknownPluginFiles()
{
    return {false, [](const std::string &) { return true; }, LightByName, {}};
}

std::string SlotText(const TLoadSlot &slot)
{
    // The masks keep the text at three digits for a light slot and two for a regular one: light 5
    // gives "FE:005", regular 10 gives "0A".
    char text[16];
    if (slot.Light)
        std::snprintf(text, sizeof text, "FE:%03X", slot.Index & 0xFFF);
    else
        std::snprintf(text, sizeof text, "%02X", slot.Index & 0xFF);
    return text;
}

// The pointer leads into Loaded and is no longer valid once an entry is added.
const TLoadOrder::TEntry *TLoadOrder::find(std::string_view name) const
{
    for (const TEntry &e : Loaded)
        if (SamePluginName(e.Name, name))
            return &e;
    return nullptr;
}

bool TLoadOrder::isInactive(std::string_view name) const
{
    return Contains(Inactive, name, [](const std::string &n) -> std::string_view { return n; });
}

// Places names in the order of the calls to `place`: base game, DLC, Creation Club, then the
// active lines. Regular and light plugins count separately. With Fallout4.esm at 00 and
// DLCRobot.esm at 01, a light Creation Club plugin takes FE:000 and the next regular plugin still
// takes 02.
TLoadOrder BuildLoadOrder(const std::vector<TLoadOrderLine> &lines,
                          const std::vector<std::string> &ccc, const TPluginFiles &files)
{
    TLoadOrder order;
    const auto place = [&](const std::string &name) {
        // A name placed earlier keeps its slot, so a DLC that plugins.txt lists again is not
        // counted twice.
        if (order.find(name))
            return;
        // Once its kind of slot is used up, a plugin still enters Loaded, but without a slot.
        // ComparePlugins depends on that difference.
        TLoadOrder::TEntry entry{name, std::nullopt};
        if (files.Light && files.Light(name)) {
            if (order.LightUsed < kLightSlots)
                entry.Slot = TLoadSlot{true, uint32_t(order.LightUsed++)};
        } else if (order.RegularUsed < kRegularSlots) {
            entry.Slot = TLoadSlot{false, uint32_t(order.RegularUsed++)};
        }
        order.Loaded.push_back(std::move(entry));
    };
    const auto present = [&](const std::string &name) {
        if (!files.Known)
            return Contains(files.Presumed, name,
                            [](const std::string &n) -> std::string_view { return n; });
        return !files.Exists || files.Exists(name);
    };
    // The base game loads whether or not its file is seen; its DLC and the Creation Club only
    // when present.
    place(ImplicitMasters().front());
    for (size_t i = 1; i < ImplicitMasters().size(); ++i)
        if (present(ImplicitMasters()[i]))
            place(ImplicitMasters()[i]);
    for (const std::string &name : ccc)
        if (present(name))
            place(name);
    // Active lines are placed without asking `present`.
    for (const TLoadOrderLine &line : lines)
        if (line.Active)
            place(line.Name);
    // This runs after all placing, so a DLC or Creation Club plugin that already loads is not
    // called inactive because its line has no star.
    for (const TLoadOrderLine &line : lines)
        if (!line.Active && !order.find(line.Name))
            order.Inactive.push_back(line.Name);
    return order;
}

const char *PluginStateText(TPluginState state)
{
    switch (state) {
    case TPluginState::Active:
        return "active";
    case TPluginState::Moved:
        return "moved";
    case TPluginState::Inactive:
        return "inactive";
    case TPluginState::Missing:
        return "missing";
    case TPluginState::New:
        return "new";
    }
    return "";
}

// New plugins count as loaded, since they come from the load order itself; only Inactive and
// Missing rows make this false. A report without rows gives true.
bool TPluginReport::allLoaded() const
{
    return std::all_of(Rows.begin(), Rows.end(), [](const TPluginRow &r) {
        return r.State == TPluginState::Active || r.State == TPluginState::Moved ||
               r.State == TPluginState::New;
    });
}

// Counts forms and script instances per plugin first, then writes one row for each plugin of the
// save, regular before light, and last the loaded plugins the save does not name. Without
// `scripts` the instance counts stay unset, which is not the same as zero.
TPluginReport ComparePlugins(const TFOSFile &f, const TLoadOrder &order, const TPluginFiles &files,
                             const TPapyrusIndex *scripts)
{
    TPluginReport report;
    report.RegularUsed = order.RegularUsed;
    report.LightUsed = order.LightUsed;
    // Change forms by owner, in one pass.
    std::vector<size_t> regular(f.PluginInfo.Plugins.size());
    std::vector<size_t> light(f.PluginInfo.LightPlugins.size());
    for (const TChangeForm &cf : f.ChangeForms) {
        const TOwner owner = ResolveChangeForm(f, cf).Owner;
        // An owner that is neither kind of plugin, or whose index lies past the save's list, is
        // counted nowhere.
        if (owner.Kind == TOwnerKind::Plugin && owner.Index < regular.size())
            ++regular[owner.Index];
        else if (owner.Kind == TOwnerKind::LightPlugin && owner.Index < light.size())
            ++light[owner.Index];
    }
    // Script instances by the owner of their form, in one pass too.
    std::vector<size_t> regularScripts(regular.size()), lightScripts(light.size());
    if (scripts) {
        for (const TPapyrusInstance &i : scripts->Instances) {
            // An instance with RefID 0 belongs to no form and so to no plugin.
            if (i.RefID == 0)
                continue;
            const TOwner owner = ResolveRefID(f, i.RefID).Owner;
            if (owner.Kind == TOwnerKind::Plugin && owner.Index < regular.size())
                ++regularScripts[owner.Index];
            else if (owner.Kind == TOwnerKind::LightPlugin && owner.Index < light.size())
                ++lightScripts[owner.Index];
        }
    }
    const auto add = [&](const wstring &stored, TOwner owner, size_t forms, size_t instances) {
        TPluginRow row;
        row.Name = std::string(stored.Data());
        row.InSave = owner;
        row.Forms = forms;
        if (scripts)
            row.ScriptInstances = instances;
        // A loaded plugin without a slot fails this test and goes on to the ones below, so it ends
        // as Inactive or Missing.
        if (const TLoadOrder::TEntry *loaded = order.find(row.Name); loaded && loaded->Slot) {
            row.Slot = loaded->Slot;
            const TLoadSlot was{owner.Kind == TOwnerKind::LightPlugin, owner.Index};
            // The save's place is compared as kind and index together. A plugin at regular index 5
            // that now has slot 04 has moved, and so has one that went from regular to light.
            row.State = *loaded->Slot == was ? TPluginState::Active : TPluginState::Moved;
        } else if (order.isInactive(row.Name) ||
                   (files.Known && files.Exists && files.Exists(row.Name))) {
            row.State = TPluginState::Inactive;
        } else {
            row.State = TPluginState::Missing;
        }
        report.Rows.push_back(std::move(row));
    };
    for (size_t i = 0; i < f.PluginInfo.Plugins.size(); ++i)
        add(f.PluginInfo.Plugins[i], {TOwnerKind::Plugin, uint32_t(i)}, regular[i],
            regularScripts[i]);
    for (size_t i = 0; i < f.PluginInfo.LightPlugins.size(); ++i)
        add(f.PluginInfo.LightPlugins[i], {TOwnerKind::LightPlugin, uint32_t(i)}, light[i],
            lightScripts[i]);
    // What is left after the save's rows is new to this save. Such a row has no InSave, and its
    // slot may be empty if none was free.
    for (const TLoadOrder::TEntry &entry : order.Loaded) {
        const bool known =
            std::any_of(report.Rows.begin(), report.Rows.end(), [&](const TPluginRow &r) {
                return r.InSave && SamePluginName(r.Name, entry.Name);
            });
        if (known)
            continue;
        TPluginRow row;
        row.Name = entry.Name;
        row.State = TPluginState::New;
        row.Slot = entry.Slot;
        report.Rows.push_back(std::move(row));
    }
    return report;
}

// Each row has five separators like the heading, so cells without a value stay empty and the
// columns keep their places. A new plugin has no index or counts, while a plugin of the save that
// owns no forms shows 0. Only the name goes through CsvField.
TSizeCsv PluginReportCsv(const TPluginReport &report, const std::string &separator)
{
    const std::string &sep = separator;
    TSizeCsv csv{"Index" + sep + "Plugin" + sep + "Change forms" + sep + "Script instances" + sep +
                     "State" + sep + "Load index",
                 {}};
    for (const TPluginRow &row : report.Rows) {
        const bool known = row.InSave.has_value();
        std::string line = known ? LoadIndexText(*row.InSave) : std::string();
        line += sep + CsvField(row.Name, sep) + sep;
        line += known ? std::to_string(row.Forms) : std::string();
        line += sep;
        if (known && row.ScriptInstances)
            line += std::to_string(*row.ScriptInstances);
        line += sep + PluginStateText(row.State) + sep;
        if (row.Slot)
            line += SlotText(*row.Slot);
        csv.Rows.push_back(std::move(line));
    }
    return csv;
}

// Plugins that found no free slot are not in these numbers, since BuildLoadOrder counts a slot
// only when it gives one out.
std::vector<std::string> SlotUsageLines(const TPluginReport &report)
{
    return {"Regular slots: " + std::to_string(report.RegularUsed) + " of " +
                std::to_string(kRegularSlots),
            "Light slots: " + std::to_string(report.LightUsed) + " of " +
                std::to_string(kLightSlots)};
}

} // namespace quillmark
