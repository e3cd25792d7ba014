/*
 * Renames one plugin in a save's lists and words a refusal for the user. RenamePlugin finds the
 * element, tests the trimmed name and writes only once the tests have passed. RenameRefusalText
 * works from the returned status and needs the same two names again, since the result does not
 * carry them for each refusal.
 */
#include "model/edits/pluginrename.h"

#include "model/edits/fosedits.h"
#include "model/insights/loadorder.h"

#include <optional>
#include <vector>

namespace quillmark {

namespace {

// Returns a reference, so RenamePlugin can write through it. A kind other than LightPlugin gives
// the regular list.
std::vector<wstring> &ListOf(TFOSFile &f, TOwnerKind kind)
{
    return kind == TOwnerKind::LightPlugin ? f.PluginInfo.LightPlugins : f.PluginInfo.Plugins;
}

} // namespace

TRenameResult RenamePlugin(TFOSFile &f, std::string_view oldName, std::string_view newName)
{
    TRenameResult result;
    const std::optional<TOwner> found = FindPlugin(f, std::string(oldName));
    if (!found)
        return result;
    // Set before the name is tested, so Empty and TooLong results also tell which element was
    // meant.
    result.Plugin = *found;
    const std::string_view name = TrimText(newName);
    if (name.empty()) {
        result.Status = TRenameStatus::Empty;
        return result;
    }
    if (name.size() > wstring::kMaxLength) {
        result.Status = TRenameStatus::TooLong;
        return result;
    }
    if (name == oldName) {
        result.Status = TRenameStatus::Unchanged;
        return result;
    }
    // Both lists are searched, whichever one holds the plugin. The element itself is skipped, or
    // changing "mod.esp" to "Mod.esp" would be refused: the byte comparison above sees two names,
    // while SamePluginName sees one.
    for (const TOwnerKind kind : {TOwnerKind::Plugin, TOwnerKind::LightPlugin}) {
        const std::vector<wstring> &list = ListOf(f, kind);
        for (size_t i = 0; i < list.size(); ++i) {
            const TOwner other{kind, static_cast<uint32_t>(i)};
            if (other != *found && SamePluginName(list[i].Data(), name)) {
                result.Status = TRenameStatus::Taken;
                result.Plugin = other;
                result.Name = std::string(list[i].Data());
                return result;
            }
        }
    }
    ListOf(f, found->Kind)[found->Index].assign(name);
    result.Status = TRenameStatus::Renamed;
    result.Name = std::string(name);
    return result;
}

std::string RenameRefusalText(const TRenameResult &result, std::string_view oldName,
                              std::string_view newName)
{
    switch (result.Status) {
    case TRenameStatus::Renamed:
    case TRenameStatus::Unchanged:
        break;
    case TRenameStatus::NotFound:
        return std::string(oldName) + " is not in the plugin lists";
    case TRenameStatus::Empty:
        return "A plugin's name cannot be empty";
    case TRenameStatus::TooLong:
        // Trimmed again, so that the number shown is the one RenamePlugin held against the limit.
        return "The name is " + std::to_string(TrimText(newName).size()) +
               " bytes long: a plugin's name holds at most " + std::to_string(wstring::kMaxLength);
    case TRenameStatus::Taken:
        return result.Name + (result.Plugin.Kind == TOwnerKind::LightPlugin
                                  ? " already exists on light plugins list"
                                  : " already exists on plugins list");
    }
    return {};
}

} // namespace quillmark
