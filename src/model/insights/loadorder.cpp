/*
 * Turns the text of a plugin list into a load order with slots, then sets it beside the plugins of
 * a save and writes the result as CSV. Text goes through ParsePluginsTxt or ParseCccList to
 * BuildLoadOrder, which asks a TPluginFiles what is present and what is light. ComparePlugins
 * takes that order, counts the save's forms by owner and gives each row a state for
 * PluginReportCsv. Lookups share one rule: names are hashed by PluginNameKey, so case never splits
 * a plugin in two.
 */
#include "model/insights/loadorder.h"

#include "model/papyrus/papyrusblock.h"
#include "model/save/platformfile.h"
#include "model/text/csvfile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace quillmark {

namespace {

// Only A to Z change; bytes above 127 in an 8-bit name stay as they are, whatever the locale.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    // The size test must come first: with a shorter text the subtraction would wrap around.
    return text.size() >= suffix.size() &&
           SamePluginName(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view Trimmed(std::string_view s)
{
    // The result is a view into the same characters, so it lives only as long as the caller's
    // text.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Calls `line` with each line of `text`, without its line break: LF, CR LF, or a CR alone, as
// an editor of the old Mac line ends writes them.
template <class F> void ForEachLine(std::string_view text, F &&line)
{
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        // Called before the end test so that a last line without a break is delivered too; substr
        // cuts npos down to what is left. "a\r\n\nb" gives "a", "" and "b", while a break at the
        // very end adds no further line.
        line(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // CR LF has to go as one break, or its LF would give an extra empty line. The bounds test
        // covers a CR that is the last character.
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
}

// The name of a plugin line: without its blanks and its "*"; empty for a blank line or a
// comment.
std::string_view LineName(std::string_view line, bool &active)
{
    // Blanks go first, so an indented "#" or "*" is still seen, and again after the star: "  *
    // Foo.esp " gives "Foo.esp", active. A lone "*" sets `active` but returns an empty name, so
    // callers test the name first.
    line = Trimmed(line);
    active = false;
    if (line.empty() || line.front() == '#')
        return {};
    active = line.front() == '*';
    return active ? Trimmed(line.substr(1)) : line;
}

bool IsPluginFileName(std::string_view name)
{
    return EndsWithIgnoringCase(name, ".esp") || EndsWithIgnoringCase(name, ".esm") ||
           EndsWithIgnoringCase(name, ".esl");
}

using TNameSet = std::unordered_set<std::string>;

TNameSet KeysOf(const std::vector<std::string> &names)
{
    TNameSet keys;
    keys.reserve(names.size());
    for (const std::string &name : names)
        keys.insert(PluginNameKey(name));
    return keys;
}

} // namespace

std::string PluginNameKey(std::string_view name)
{
    // Folds letters with the same LowerAscii as SamePluginName. Change both together, or hashed
    // lookups and direct comparisons would disagree.
    std::string key(name);
    for (char &c : key)
        c = LowerAscii(c);
    return key;
}

bool SamePluginName(std::string_view a, std::string_view b)
{
    // Sizes are compared first because this form of std::equal reads as much of `b` as `a` is
    // long.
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
    TNameSet seen;
    ForEachLine(text, [&](std::string_view line) {
        bool active = false;
        const std::string_view name = LineName(line, active);
        // The first mention also decides the active mark: "Foo.esp" followed by "*foo.ESP" stays a
        // single inactive line.
        if (name.empty() || !seen.insert(PluginNameKey(name)).second)
            return;
        lines.push_back({std::string(name), active});
    });
    return lines;
}

std::string LoadOrderTextProblem(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return "it holds NUL bytes, which no text file does";
    bool listed = false;
    bool plugin = false;
    ForEachLine(text, [&](std::string_view line) {
        bool active = false;
        const std::string_view name = LineName(line, active);
        listed = listed || !name.empty();
        plugin = plugin || IsPluginFileName(name);
    });
    // One line with a plugin extension is enough to pass. `listed` tells a list of other things,
    // which is refused, from an empty one, which is not.
    if (listed && !plugin)
        return "none of its lines names a plugin (.esp, .esm or .esl)";
    return {};
}

std::vector<std::string> ParseCccList(std::string_view text)
{
    std::vector<std::string> names;
    // A star in front of a name is accepted and dropped, and repeated names are listed once, as
    // the plugins.txt parser does both.
    for (const TLoadOrderLine &line : ParsePluginsTxt(text))
        names.push_back(line.Name);
    return names;
}

const std::vector<std::string> &ImplicitMasters()
{
    // Position matters here: BuildLoadOrder places these in sequence, treats the first one as
    // unconditional, and so needs the list not to be empty.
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
    const int fd = OpenFileForRead(FileNameOf(file));
    if (fd < 0)
        return std::nullopt;
    std::array<char, 12> head{};
    size_t got = 0;
    // A read may return fewer bytes than asked, so the loop goes on from `got`. An interrupted
    // read is tried again; end of file or another error leaves `got` short, which is refused
    // below.
    while (got < head.size()) {
        const int64_t n = ReadFromFileAt(fd, head.data() + got, head.size() - got, got);
        if (n < 0 && WasInterrupted())
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    // Closed before the checks, so that neither way out below leaks the descriptor.
    CloseFile(fd);
    if (got < head.size() || std::string_view(head.data(), 4) != "TES4")
        return std::nullopt;
    // Built from the highest byte down: 00 02 00 00 in the file gives 0x200. The cast to uint8_t
    // matters where char is signed, as a byte of 0x80 or more would otherwise set all the bits
    // above it.
    uint32_t flags = 0;
    for (int i = 3; i >= 0; --i)
        flags = flags << 8 | static_cast<uint8_t>(head[8 + size_t(i)]);
    return flags;
}

constexpr uint32_t kLightFlag = 0x200;

bool LightByName(const std::string &name)
{
    return EndsWithIgnoringCase(name, ".esl");
}

} // namespace

TPluginFiles DataFolderFiles(const std::string &dataFolder)
{
    // The folder's names once, so that a lookup in any case costs no system call; by their
    // key, as a Data folder of mods may hold tens of thousands of files.
    auto names = std::make_shared<std::unordered_map<std::string, std::string>>();
    // With an error code, a folder that cannot be opened is walked as an empty one instead of
    // throwing. Known is still set below, so no file then counts as present.
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(PathOf(dataFolder), error))
        if (entry.is_regular_file(error)) {
            std::string name = FileNameOf(entry.path().filename());
            // The key is made before the call, and std::move only takes effect inside it. Of two
            // names that differ only in case, the first one met is kept.
            names->try_emplace(PluginNameKey(name), std::move(name));
        }
    // Holds the map by shared pointer, so the copies in Exists and Light use one listing that
    // lives as long as either. It returns the spelling on disk, which a case-sensitive file system
    // needs to open the file.
    const auto find = [names](const std::string &name) -> const std::string * {
        const auto it = names->find(PluginNameKey(name));
        return it == names->end() ? nullptr : &it->second;
    };
    TPluginFiles files;
    files.Known = true;
    files.Exists = [find](const std::string &name) { return find(name) != nullptr; };
    files.Light = [find, dataFolder](const std::string &name) {
        // Tested first to spare opening the file; an ".esl" name is therefore light even when the
        // folder lacks it.
        if (LightByName(name))
            return true;
        const std::string *stored = find(name);
        if (!stored)
            return false;
        // The header is read again on each call, with no cache. A file whose header cannot be read
        // counts as regular.
        const std::optional<uint32_t> flags = HeaderFlags(PathOf(dataFolder) / PathOf(*stored));
        return flags && (*flags & kLightFlag) != 0;
    };
    return files;
}

TPluginFiles UnknownPluginFiles()
{
    // The values follow the field order of TPluginFiles, with Presumed left empty. BuildLoadOrder
    // and ComparePlugins do not ask Exists while Known is false.
    return {false, [](const std::string &) { return true; }, LightByName, {}};
}

std::string SlotText(const TLoadSlot &slot)
{
    // The masks bound the digits, so the longest text is six characters and a NUL. Light index 300
    // gives "FE:12C".
    char text[16];
    if (slot.Light)
        std::snprintf(text, sizeof text, "FE:%03X", slot.Index & 0xFFF);
    else
        std::snprintf(text, sizeof text, "%02X", slot.Index & 0xFF);
    return text;
}

const TLoadOrder::TEntry *TLoadOrder::find(std::string_view name) const
{
    // The pointer leads into Loaded and is good only until that vector grows. An entry found here
    // may still have no slot.
    const auto it = LoadedAt.find(PluginNameKey(name));
    return it == LoadedAt.end() ? nullptr : &Loaded[it->second];
}

bool TLoadOrder::isInactive(std::string_view name) const
{
    return InactiveKeys.count(PluginNameKey(name)) != 0;
}

TLoadOrder BuildLoadOrder(const std::vector<TLoadOrderLine> &lines,
                          const std::vector<std::string> &ccc, const TPluginFiles &files)
{
    TLoadOrder order;
    const auto place = [&](const std::string &name) {
        // The insertion is also the duplicate test. It records the position the entry is about to
        // get, so every path after it must reach the push_back, or LoadedAt would point at the
        // wrong entries.
        if (!order.LoadedAt.try_emplace(PluginNameKey(name), order.Loaded.size()).second)
            return;
        TLoadOrder::TEntry entry{name, std::nullopt};
        if (files.Light && files.Light(name)) {
            // The two kinds do not spill over into each other. Regular indexes run from 0 to 253
            // (FD); the 255th regular plugin is still listed in Loaded, but without a slot, and
            // the counter stays at 254.
            if (order.LightUsed < kLightSlots)
                entry.Slot = TLoadSlot{true, uint32_t(order.LightUsed++)};
        } else if (order.RegularUsed < kRegularSlots) {
            entry.Slot = TLoadSlot{false, uint32_t(order.RegularUsed++)};
        }
        order.Loaded.push_back(std::move(entry));
    };
    const TNameSet presumed = files.Known ? TNameSet() : KeysOf(files.Presumed);
    const auto present = [&](const std::string &name) {
        if (!files.Known)
            return presumed.count(PluginNameKey(name)) != 0;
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
    for (const TLoadOrderLine &line : lines)
        if (line.Active)
            place(line.Name);
    // Needs a pass of its own after all placing, since a line without a star may name a master or
    // Creation Club plugin that is already loaded.
    for (const TLoadOrderLine &line : lines)
        if (!line.Active && !order.find(line.Name) &&
            order.InactiveKeys.insert(PluginNameKey(line.Name)).second)
            order.Inactive.push_back(line.Name);
    return order;
}

const char *PluginStateText(TPluginState state)
{
    // There is no default, so that compilers can warn when a new state has no text; the return at
    // the end serves values outside the enumeration.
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

bool TPluginReport::allLoaded() const
{
    // New rows are let through because they say nothing against the save's own plugins. A report
    // without rows counts as all loaded.
    return std::all_of(Rows.begin(), Rows.end(), [](const TPluginRow &r) {
        return r.State == TPluginState::Active || r.State == TPluginState::Moved ||
               r.State == TPluginState::New;
    });
}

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
        // An owner of another kind, or with an index past the save's plugin lists, is counted for
        // no row; the bounds tests also keep the writes inside the vectors.
        const TOwner owner = ResolveChangeForm(f, cf).Owner;
        if (owner.Kind == TOwnerKind::Plugin && owner.Index < regular.size())
            ++regular[owner.Index];
        else if (owner.Kind == TOwnerKind::LightPlugin && owner.Index < light.size())
            ++light[owner.Index];
    }
    // Script instances by the owner of their form, in one pass too.
    std::vector<size_t> regularScripts(regular.size()), lightScripts(light.size());
    if (scripts) {
        for (const TPapyrusInstance &i : scripts->Instances) {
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
        // Left unset without scripts, so that "not counted" stays distinct from a count of 0.
        if (scripts)
            row.ScriptInstances = instances;
        // An entry that got no slot is treated as not loaded and goes on to the tests below.
        if (const TLoadOrder::TEntry *loaded = order.find(row.Name); loaded && loaded->Slot) {
            row.Slot = loaded->Slot;
            // Kind and index must both agree: regular 05 in the save and FE:005 now is Moved,
            // though the number is the same.
            const TLoadSlot was{owner.Kind == TOwnerKind::LightPlugin, owner.Index};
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
    // Must be gathered before the next loop appends to Rows, so that it holds the save's names
    // alone.
    TNameSet inSave;
    inSave.reserve(report.Rows.size());
    for (const TPluginRow &row : report.Rows)
        inSave.insert(PluginNameKey(row.Name));
    for (const TLoadOrder::TEntry &entry : order.Loaded) {
        if (inSave.count(PluginNameKey(entry.Name)))
            continue;
        TPluginRow row;
        row.Name = entry.Name;
        row.State = TPluginState::New;
        row.Slot = entry.Slot;
        report.Rows.push_back(std::move(row));
    }
    return report;
}

TSizeCsv PluginReportCsv(const TPluginReport &report, const std::string &separator)
{
    const std::string &sep = separator;
    TSizeCsv csv{"Index" + sep + "Plugin" + sep + "Change forms" + sep + "Script instances" + sep +
                     "State" + sep + "Load index",
                 {}};
    for (const TPluginRow &row : report.Rows) {
        // Only New rows have no place in the save. Their index and counts stay empty rather than
        // 0, but the separators are still written, so that each row has six columns:
        // ";Foo.esp;;;new;0B".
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

std::vector<std::string> SlotUsageLines(const TPluginReport &report)
{
    // These count slots handed out, so neither passes its limit; plugins left without a slot are
    // not included.
    return {"Regular slots: " + std::to_string(report.RegularUsed) + " of " +
                std::to_string(kRegularSlots),
            "Light slots: " + std::to_string(report.LightUsed) + " of " +
                std::to_string(kLightSlots)};
}

} // namespace quillmark
