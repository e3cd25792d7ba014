#include "model/insights/sizereport.h"

#include "model/save/refid.h"
#include "model/structure/nodetable.h"
#include "model/text/csvfile.h"
#include "model/text/vocabulary.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>

namespace quillmark {

namespace {

// The sections a size report and a comparison name, in file order, with their positions in the
// structure tree. The derived size and count fields are counted with the section they belong
// to.
struct TSectionName
{
    std::string_view name;
    int position;
};
constexpr TSectionName kSectionNames[] = {
    {"Header", secHeader},
    {"Screenshot", secScreenshot},
    {"Form version", secFormVersion},
    {"Program version", secProgramVersion},
    {"Plugin info", secPluginInfo},
    {"File location table", secFileLocationTable},
    {"Global data table 1", secGlobalData1},
    {"Global data table 2", secGlobalData2},
    {"Change forms", secChangeForms},
    {"Global data table 3", secGlobalData3},
    {"Form ID array", secFormIDArray},
    {"Visited worldspaces", secVisitedWorldspaces},
    {"Unknown 3 table", secUnknown3},
};

} // namespace

std::vector<TSizeRow> SectionSizes(const TFOSFile &f)
{
    const TSaveLayout l = ComputeSaveLayout(f, TLengthWidths::Stored);
    const uint64_t header = 12 + 4 + uint64_t{ComputeHeaderSize(f)};
    const uint64_t shot = f.Screenshot.size();
    const uint64_t program = 2 + uint64_t{f.ProgramVersion.Length()};
    const uint64_t table = 100;
    // What is left before the table once the fixed parts are counted is the plugin info with
    // its size field.
    const uint64_t plugins = l.GlobalDataTable1 - table - header - shot - 1 - program;
    const uint64_t formIDs = 4 + 4 * uint64_t{f.FormIDArray.size()};
    const uint64_t bytes[std::size(kSectionNames)] = {
        header,
        shot,
        1,
        program,
        plugins,
        table,
        l.GlobalDataTable2 - l.GlobalDataTable1,
        l.ChangeForms - l.GlobalDataTable2,
        l.GlobalDataTable3 - l.ChangeForms,
        l.FormIDArrayCount - l.GlobalDataTable3,
        formIDs,
        l.Unknown3Table - l.FormIDArrayCount - formIDs,
        l.End - l.Unknown3Table,
    };
    std::vector<TSizeRow> rows;
    rows.reserve(std::size(kSectionNames));
    for (size_t i = 0; i < std::size(kSectionNames); ++i)
        rows.push_back({std::string(kSectionNames[i].name), 0, bytes[i], 0});
    return rows;
}

int SectionPosition(std::string_view name)
{
    for (const TSectionName &s : kSectionNames)
        if (s.name == name)
            return s.position;
    return -1;
}

std::vector<TSizeRow> ChangeFormSizes(const TFOSFile &f, TSizeGroup group)
{
    // Counted by a small key per form, named once per group: a save has a few dozen types
    // and plugins but up to hundreds of thousands of forms.
    std::map<uint64_t, TSizeRow> groups;
    for (const TChangeForm &cf : f.ChangeForms) {
        uint64_t key;
        if (group == TSizeGroup::Type) {
            key = ChangeFormTypeNumber(cf.Type);
        } else {
            const TOwner owner = ResolveChangeForm(f, cf).Owner;
            key = (uint64_t{static_cast<uint8_t>(owner.Kind)} << 32) | owner.Index;
        }
        TSizeRow &row = groups[key];
        ++row.Forms;
        row.Stored += ChangeFormRecordSize(cf, TLengthWidths::Stored);
        row.Inflated += ChangeFormRecordSize(cf, TLengthWidths::Inflated);
    }
    // Groups that share a name (a plugin listed twice) are one row, as the user reads them.
    std::map<std::string, TSizeRow> rows;
    for (const auto &[key, counted] : groups) {
        const std::string name =
            group == TSizeGroup::Type
                ? ChangeFormTypeName(static_cast<uint8_t>(key))
                : OwnerText(f, {static_cast<TOwnerKind>(key >> 32), static_cast<uint32_t>(key)});
        TSizeRow &row = rows[name];
        row.Name = name;
        if (group == TSizeGroup::Plugin)
            row.Plugin = row.Plugin || TOwner{static_cast<TOwnerKind>(key >> 32), 0}.isPlugin();
        row.Forms += counted.Forms;
        row.Stored += counted.Stored;
        row.Inflated += counted.Inflated;
    }
    std::vector<TSizeRow> out;
    out.reserve(rows.size());
    for (auto &[name, row] : rows)
        out.push_back(std::move(row));
    // The map gave them by name; a stable sort keeps that order among equal sizes.
    std::stable_sort(out.begin(), out.end(),
                     [](const TSizeRow &a, const TSizeRow &b) { return a.Stored > b.Stored; });
    return out;
}

std::string SharePercent(uint64_t part, uint64_t whole)
{
    if (whole == 0)
        return "0.0";
    // Tenths of a percent in whole numbers, so that no float rounding shows; a save's sizes
    // are far below where part * 2000 would overflow.
    const uint64_t tenths = (part * 2000 + whole) / (2 * whole);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

TSizeCsv SectionSizesCsv(const TFOSFile &f, const std::string &separator)
{
    TSizeCsv csv{"Section" + separator + "Bytes", {}};
    for (const TSizeRow &row : SectionSizes(f))
        csv.Rows.push_back(row.Name + separator + std::to_string(row.Stored));
    return csv;
}

TSizeCsv ChangeFormSizesCsv(const TFOSFile &f, TSizeGroup group, const std::string &separator)
{
    const std::string &sep = separator;
    TSizeCsv csv{(group == TSizeGroup::Type ? "Type" : "Plugin") + sep + "Change forms" + sep +
                     "Stored bytes" + sep + "Inflated bytes" + sep + "Share of file (%)",
                 {}};
    uint64_t fileSize = 0;
    for (const TSizeRow &row : SectionSizes(f))
        fileSize += row.Stored;
    for (const TSizeRow &row : ChangeFormSizes(f, group))
        csv.Rows.push_back(CsvField(row.Name, sep) + sep + std::to_string(row.Forms) + sep +
                           std::to_string(row.Stored) + sep + std::to_string(row.Inflated) + sep +
                           SharePercent(row.Stored, fileSize));
    return csv;
}

} // namespace quillmark
