#pragma once

// What a save's script data holds and what in it is broken: the counts of every part, the
// instances attached to nothing and the scripts whose source the game no longer had.

#include "model/papyrus/papyrusblock.h"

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
};

// Whether the script named `name` may stand without a parent.
bool IsRootScript(std::string_view name);

TPapyrusHealth PapyrusHealth(std::span<const uint8_t> block, const TPapyrusIndex &index);

// "Papyrus version: 2", "Strings: 7512", … "Size: 1557017 bytes": the lines quillmark-cli
// papyrus prints for a block that was read.
std::vector<std::string> PapyrusSummaryLines(std::span<const uint8_t> block,
                                             const TPapyrusIndex &index);

} // namespace quillmark
