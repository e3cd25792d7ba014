/*
 * Adds up how much of the script data each script or each plugin takes, and turns the totals into
 * CSV lines. PapyrusSizes picks one of two groupings and sorts what it returns; both groupings
 * count an instance as its header entry plus its data record. PapyrusSizesCsv keeps the rows in
 * the order it is given, so sorting has to come first.
 */
#include "model/papyrus/papyrussizes.h"

#include "model/papyrus/papyrushealth.h"
#include "model/save/refid.h"
#include "model/text/csvfile.h"

#include <algorithm>
#include <map>

namespace quillmark {

namespace {

uint64_t BytesOf(const TPapyrusInstance &i)
{
    // The first size is widened before the addition, so the sum is made in 64 bits.
    return uint64_t(i.Where.Size) + i.Data.Size;
}

std::vector<TPapyrusSizeRow> Sorted(std::vector<TPapyrusSizeRow> rows)
{
    std::sort(rows.begin(), rows.end(), [](const TPapyrusSizeRow &a, const TPapyrusSizeRow &b) {
        // Two rows with the same bytes and the same name may come out in either order, because
        // std::sort is not stable.
        return a.Bytes != b.Bytes ? a.Bytes > b.Bytes : a.Name < b.Name;
    });
    return rows;
}

std::vector<TPapyrusSizeRow> ByScript(std::span<const uint8_t> block, const TPapyrusIndex &index)
{
    // Grouped by the string of the script's name, which is what instances hold; two strings of
    // the same text stay apart, as they do in the block.
    std::vector<TPapyrusSizeRow> byName(index.Strings.size());
    std::vector<bool> used(index.Strings.size());
    for (const auto *list : {&index.Instances, &index.References})
        for (const TPapyrusInstance &i : *list) {
            // The script's string index is used directly as the row number, so it must be below
            // the string count.
            byName[i.Script].Instances += 1;
            byName[i.Script].Bytes += BytesOf(i);
            used[i.Script] = true;
        }
    const std::vector<bool> undefined = UndefinedScriptNames(block, index);
    std::vector<TPapyrusSizeRow> rows;
    for (uint32_t s = 0; s < byName.size(); ++s) {
        // Most strings need not be script names; a row is made only for those that an instance or
        // reference named.
        if (!used[s])
            continue;
        TPapyrusSizeRow row = byName[s];
        row.Name = PapyrusString(block, index, s);
        row.Undefined = undefined[s];
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TPapyrusSizeRow> ByPlugin(const TFOSFile &f, const TPapyrusIndex &index)
{
    // Owners are few; the instances, many: each is resolved once and added under its owner.
    std::map<std::pair<TOwnerKind, uint32_t>, TPapyrusSizeRow> owners;
    TPapyrusSizeRow unattached{kUnattachedGroup};
    for (const TPapyrusInstance &i : index.Instances) {
        TPapyrusSizeRow *row = &unattached;
        if (i.RefID != 0) {
            const TOwner owner = ResolveRefID(f, i.RefID).Owner;
            // The first instance of an owner creates its row with zero counts; later ones add to
            // the same row.
            row = &owners[{owner.Kind, owner.Index}];
        }
        row->Instances += 1;
        row->Bytes += BytesOf(i);
    }
    std::vector<TPapyrusSizeRow> rows;
    for (auto &[key, row] : owners) {
        // Names are filled in after the counting, so OwnerText runs once per owner and not once
        // per instance.
        row.Name = OwnerText(f, TOwner{key.first, key.second});
        rows.push_back(std::move(row));
    }
    // The group for unattached instances appears only when it counted something.
    if (unattached.Instances != 0)
        rows.push_back(std::move(unattached));
    return rows;
}

} // namespace

std::vector<TPapyrusSizeRow> PapyrusSizes(const TFOSFile &f, std::span<const uint8_t> block,
                                          const TPapyrusIndex &index, TPapyrusGroup group)
{
    return Sorted(group == TPapyrusGroup::Script ? ByScript(block, index) : ByPlugin(f, index));
}

TSizeCsv PapyrusSizesCsv(const std::vector<TPapyrusSizeRow> &rows, TPapyrusGroup group,
                         uint64_t blockSize, const std::string &separator)
{
    const std::string &sep = separator;
    TSizeCsv csv{(group == TPapyrusGroup::Script ? "Script" : "Plugin") + sep + "Instances" +
                     sep + "Bytes" + sep + "Share of script data (%)",
                 {}};
    csv.Rows.reserve(rows.size());
    for (const TPapyrusSizeRow &row : rows)
        csv.Rows.push_back(CsvField(row.Name, sep) + sep + std::to_string(row.Instances) + sep +
                           std::to_string(row.Bytes) + sep + SharePercent(row.Bytes, blockSize));
    return csv;
}

} // namespace quillmark
