#pragma once

// What fills a save: the bytes of each section, and the change forms' records grouped by type or
// by the plugin that owns them.

#include "model/save/fosfile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

struct TSizeRow
{
    std::string Name;      // 8-bit, as the save stores plugin names
    uint64_t Forms = 0;    // change forms in the group (0 for a section)
    uint64_t Stored = 0;   // bytes in the file: a section's, or the group's records'
    uint64_t Inflated = 0; // the group's records as an Uncompressed save writes them
    bool Plugin = false;   // a group of a plugin or light plugin, named as listed
};

// The sections in file order; their bytes add up to the size of the file the model was loaded
// from (its records' lengths counted in the widths that file used).
std::vector<TSizeRow> SectionSizes(const TFOSFile &f);

// The position among the structure tree's sections (TSection, model/structure/nodetable.h) of the section
// SectionSizes calls `name`; -1 for a name it does not give.
int SectionPosition(std::string_view name);

enum class TSizeGroup { Type, Plugin };

// The change forms grouped by type name or by owner (see OwnerText), largest stored bytes
// first, then by name.
std::vector<TSizeRow> ChangeFormSizes(const TFOSFile &f, TSizeGroup group);

// "12.3": `part` in percent of `whole`, one decimal, rounded half away from zero.
std::string SharePercent(uint64_t part, uint64_t whole);

// A size report as CSV lines without their line ends, fields separated by `separator`.
struct TSizeCsv
{
    std::string Header; // one caption per field
    std::vector<std::string> Rows;
};

// SectionSizes: "Section", "Bytes".
TSizeCsv SectionSizesCsv(const TFOSFile &f, const std::string &separator);
// ChangeFormSizes: "Type" or "Plugin", "Change forms", "Stored bytes", "Inflated bytes" and
// "Share of file (%)", the group's stored bytes in SharePercent of the sections' sum.
TSizeCsv ChangeFormSizesCsv(const TFOSFile &f, TSizeGroup group, const std::string &separator);

} // namespace quillmark
