#pragma once

// Renaming a plugin in a save's lists, for a mod whose file was renamed: the save must name the
// new file, or the game drops the plugin's forms when it loads the save. Only the name changes;
// the plugin keeps its place, so no form changes its owner.

#include "model/save/fosfile.h"
#include "model/save/refid.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark {

enum class TRenameStatus : uint8_t {
    Renamed,
    Unchanged, // the new name is the old one, byte for byte: nothing to do
    NotFound,  // neither list holds the old name
    Empty,     // the new name is empty once trimmed
    TooLong,   // the new name does not fit the 16-bit length before a text
    Taken,     // a list holds the new name already
};

struct TRenameResult
{
    TRenameStatus Status = TRenameStatus::NotFound;
    // Renamed and Unchanged: the element the old name was found at (the plugin list's first,
    // else the light-plugin list's). Taken: the element that holds the new name.
    TOwner Plugin;
    // Renamed: the name now stored. Taken: the name as that element stores it.
    std::string Name;
};

// Gives the plugin listed as `oldName` (8-bit, exact bytes, as FindPlugin finds it) the name
// `newName` (8-bit, in the save's code page) without the blanks and control characters at its
// ends. Refused, with nothing changed, when no list holds the old name, when the new name is
// empty or longer than wstring::kMaxLength bytes, or when another element of either list has
// the new name as plugin names compare (SamePluginName: ASCII letters in any case); the element
// itself may take another case of its own name. As after a name typed on its String page, the
// counters stay and the size of the plugin info and the file location table's offsets are the
// writers' to set.
TRenameResult RenamePlugin(TFOSFile &f, std::string_view oldName, std::string_view newName);

// Why a rename was refused, for the user (8-bit, with the names): "Mod.esp is not in the
// plugin lists", "A plugin's name cannot be empty", "The name is 70000 bytes long: a plugin's
// name holds at most 65535", "Other.esp already exists on plugins list" (or on the light
// plugins list). Empty for Renamed and Unchanged.
std::string RenameRefusalText(const TRenameResult &result, std::string_view oldName,
                              std::string_view newName);

} // namespace quillmark
