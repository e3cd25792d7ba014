#pragma once

// What fills a save's script data: its script instances and references grouped by script, or
// the script instances grouped by the plugin that owns their form.

#include "model/insights/sizereport.h"
#include "model/papyrus/papyrusblock.h"
#include "model/save/fosfile.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

struct TPapyrusSizeRow
{
    std::string Name;       // the script's name, or the owner's text (8-bit, as stored)
    uint64_t Instances = 0; // script instances (and references, by script)
    uint64_t Bytes = 0;     // their header entries and data records
    bool Undefined = false; // by script: a stub whose source is gone
};

enum class TPapyrusGroup { Script, Plugin };

// Largest bytes first, then by name. By plugin, an instance attached to no form counts under
// "Attached to no form" and any other under OwnerText of its form's owner.
std::vector<TPapyrusSizeRow> PapyrusSizes(const TFOSFile &f, std::span<const uint8_t> block,
                                          const TPapyrusIndex &index, TPapyrusGroup group);

// The group's name for instances attached to no form.
constexpr char kUnattachedGroup[] = "Attached to no form";

// "Script" or "Plugin", "Instances", "Bytes", "Share of script data (%)" (SharePercent of the
// block's size).
TSizeCsv PapyrusSizesCsv(const std::vector<TPapyrusSizeRow> &rows, TPapyrusGroup group,
                         uint64_t blockSize, const std::string &separator);

} // namespace quillmark
