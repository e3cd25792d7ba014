#pragma once

// What a save's script data holds and what in it is broken: the counts of every part, the
// instances attached to nothing and the scripts whose source the game no longer had.

#include "model/papyrus/papyrusblock.h"
#include "model/save/fosfile.h"

#include <string>
#include <vector>

namespace quillmark {

struct TPapyrusHealth
{
    // Instances whose form is none (RefID 0); the game keeps a few on purpose.
    size_t UnattachedInstances = 0;
    // Scripts without a parent that are not one of the engine's root scripts: the stub the
    // game writes when a script's file is gone, typically after a mod was removed.
    size_t UndefinedScripts = 0;
    // Scripts whose parent is neither among the block's scripts nor a root script: the mod
    // that defined the parent is gone.
    size_t MissingParentScripts = 0;
    // Script instances of a script the block defines to its root whose variables are not as
    // many as its members, its parents' included: damage, or a script a mod update changed.
    // Instances of undefined scripts, or of scripts with a missing parent, are not counted:
    // their members are not known.
    size_t MismatchedInstances = 0;
};

// For each string of the block, the members of the script it names with its parents'; -1 for
// a string that names no script, or a script whose members are not all known (undefined, a
// parent missing, or parents that extend each other in a loop). Names are compared as the
// game does, regardless of case.
std::vector<int64_t> ScriptMemberTotals(std::span<const uint8_t> block, const TPapyrusIndex &index);

// Whether the script named `name` may stand without a parent.
bool IsRootScript(std::string_view name);

// Whether `script` is such a stub: no parent, and not a root script.
bool IsUndefinedScript(std::span<const uint8_t> block, const TPapyrusIndex &index,
                       const TPapyrusScript &script);

// For each string of the block, whether it names an undefined script: instances name their
// script by that string.
std::vector<bool> UndefinedScriptNames(std::span<const uint8_t> block, const TPapyrusIndex &index);

TPapyrusHealth PapyrusHealth(std::span<const uint8_t> block, const TPapyrusIndex &index);

// The health of a save's script data, with what only the rest of the save can tell.
struct TPapyrusFileHealth : TPapyrusHealth
{
    // Script instances and references of undefined scripts.
    size_t UndefinedInstances = 0;
    // Instances attached to a form created in the save that is no longer among its change
    // forms.
    size_t MissingCreatedForms = 0;
    size_t ActiveScripts = 0;
    // Both lists.
    size_t SuspendedStacks = 0;
};

TPapyrusFileHealth PapyrusFileHealth(const TFOSFile &f, std::span<const uint8_t> block,
                                     const TPapyrusIndex &index);

// "Papyrus version: 2", "Strings: 7512", … "Size: 1557017 bytes": the lines quillmark-cli
// papyrus prints for a block that was read.
std::vector<std::string> PapyrusSummaryLines(std::span<const uint8_t> block,
                                             const TPapyrusIndex &index);

} // namespace quillmark
