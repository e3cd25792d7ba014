/*
 * Works out the numbers in a save that follow from its contents: sizes, counts, offsets and the
 * width of each change form's lengths. One pass adds up the parts in file order in 64 bits, and
 * the location table, the total size and the format's size check come from it. Table offsets are
 * then cut to 32 bits, so they hold only for a model that passes that check. After an edit the
 * derived fields are refreshed together, change forms before the location table.
 */
#include "model/save/fosfile.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace quillmark {

// Must stay the inverse of setWords: a field moved in one has to move in the other.
std::array<uint32_t, 25> TFileLocationTable::words() const
{
    std::array<uint32_t, 25> w{FormIDArrayCountOffset, Unknown3TableOffset,
                               GlobalDataTable1Offset, GlobalDataTable2Offset,
                               ChangeFormsOffset,      GlobalDataTable3Offset,
                               GlobalDataTable1Count,  GlobalDataTable2Count,
                               GlobalDataTable3Count,  ChangeFormCount};
    for (size_t i = 0; i < Unused.size(); ++i)
        w[10 + i] = Unused[i];
    return w;
}

void TFileLocationTable::setWords(const std::array<uint32_t, 25> &w)
{
    FormIDArrayCountOffset = w[0];
    Unknown3TableOffset = w[1];
    GlobalDataTable1Offset = w[2];
    GlobalDataTable2Offset = w[3];
    ChangeFormsOffset = w[4];
    GlobalDataTable3Offset = w[5];
    GlobalDataTable1Count = w[6];
    GlobalDataTable2Count = w[7];
    GlobalDataTable3Count = w[8];
    ChangeFormCount = w[9];
    for (size_t i = 0; i < Unused.size(); ++i)
        Unused[i] = w[10 + i];
}

// The zeroed magic makes HoldsSave false. Stored counts, sizes and the location table keep their
// old values, so they do not describe the emptied model until UpdateDerivedFields runs.
void ClearFOSFile(TFOSFile &f)
{
    f.Magic.fill(0);
    f.Header.PlayerName = {};
    f.Header.PlayerLocation = {};
    f.Header.GameDate = {};
    f.Header.PlayerRaceEditorID = {};
    f.Screenshot.clear();
    f.ProgramVersion = {};
    f.PluginInfo.Plugins.clear();
    f.PluginInfo.Plugins.shrink_to_fit();
    f.PluginInfo.LightPlugins.clear();
    f.PluginInfo.LightPlugins.shrink_to_fit();
    f.GlobalDataTable1.clear();
    f.GlobalDataTable1.shrink_to_fit();
    f.GlobalDataTable2.clear();
    f.GlobalDataTable2.shrink_to_fit();
    f.ChangeForms.clear();
    f.ChangeForms.shrink_to_fit();
    f.GlobalDataTable3.clear();
    f.GlobalDataTable3.shrink_to_fit();
    f.FormIDArray.clear();
    f.FormIDArray.shrink_to_fit();
    f.VisitedWorldspaces.clear();
    f.VisitedWorldspaces.shrink_to_fit();
    f.Unknown3Table.Entries.clear();
    f.Unknown3Table.Entries.shrink_to_fit();
}

bool HoldsSave(const TFOSFile &f)
{
    return std::memcmp(f.Magic.data(), kFOSMagic, 12) == 0;
}

uint32_t ComputeHeaderSize(const TFOSFile &f)
{
    const THeaderF &h = f.Header;
    // 46 is the part that does not vary with the four texts; lengths of 5, 10, 8 and 9 give 46 +
    // 32 = 78.
    return 46u + h.PlayerName.Length() + h.PlayerLocation.Length() + h.GameDate.Length() +
           h.PlayerRaceEditorID.Length();
}

namespace {
// Sizes are summed in 64 bits: millions of Unknown 3 texts or 65535 long light-plugin names
// pass 4 GiB, and FitsFormat must see that rather than a wrapped sum.
uint64_t wstringsSize(std::span<const wstring> list, size_t count)
{
    uint64_t n = 0;
    for (size_t i = 0; i < count && i < list.size(); ++i)
        n += 2u + list[i].Length();
    return n;
}

uint64_t pluginInfoSize(const TFOSFile &f)
{
    // The counts are one and two bytes wide; the writers write only the names they count.
    const auto count = static_cast<uint8_t>(f.PluginInfo.Plugins.size());
    uint64_t n = 1 + wstringsSize(f.PluginInfo.Plugins, count);
    if (f.hasLightPlugins()) {
        const auto lightCount = static_cast<uint16_t>(f.PluginInfo.LightPlugins.size());
        n += 2 + wstringsSize(f.PluginInfo.LightPlugins, lightCount);
    }
    return n;
}

uint64_t unknown3TableSize(const TFOSFile &f)
{
    return 4 + wstringsSize(f.Unknown3Table.Entries, f.Unknown3Table.Entries.size());
}

// Bytes of a change form's lengths in the file, both of them.
uint64_t lengthFieldsSize(uint8_t selector)
{
    // Type >> 6 can also give 3, which counts as four-byte lengths, like 2.
    return 2 * (selector == 0 ? 1 : selector == 1 ? 2 : 4);
}
} // namespace

uint32_t ComputePluginInfoSize(const TFOSFile &f)
{
    return static_cast<uint32_t>(pluginInfoSize(f));
}

uint32_t ComputeUnknown3TableSize(const TFOSFile &f)
{
    return static_cast<uint32_t>(unknown3TableSize(f));
}

// With 300 bytes of data, Length1 300 and Length2 1000, the smallest widths give 9 + 4 + 300 =
// 313. Inflated, the lengths become 1000 and 0, and the record takes 9 + 4 + 1000 = 1013.
uint64_t ChangeFormRecordSize(const TChangeForm &cf, TLengthWidths widths)
{
    uint64_t length1 = cf.Data.size();
    uint32_t length2 = cf.Length2;
    // The Uncompressed writer's test, on the stored lengths, and its result.
    if (widths == TLengthWidths::Inflated && cf.Length1 < cf.Length2) {
        length1 = cf.Length2;
        length2 = 0;
    }
    // Clamped before the cast: data of 2^32 + 10 bytes would otherwise look like 10 and get
    // one-byte lengths. The returned size still uses the full length.
    const auto width1 = static_cast<uint32_t>(std::min<uint64_t>(length1, UINT32_MAX));
    const uint8_t selector = widths == TLengthWidths::Stored ? static_cast<uint8_t>(cf.Type >> 6)
                                                             : LengthWidthSelector(width1, length2);
    return 9 + lengthFieldsSize(selector) + length1;
}

TSaveLayout ComputeSaveLayout(const TFOSFile &f, TLengthWidths widths)
{
    TSaveLayout l;
    // The 100 is the location table itself, 25 words of 4 bytes, so the first global data table
    // starts right after it.
    uint64_t pos = 12 + 4 + uint64_t{ComputeHeaderSize(f)} + f.Screenshot.size() + 1 +
                   wstringsSize({&f.ProgramVersion, 1}, 1) + 4 + pluginInfoSize(f) + 100;
    // The start is noted before the entries are added, so an empty table gets the offset of
    // whatever follows it.
    auto table = [&pos](const std::vector<TGlobalData> &list, uint64_t &start) {
        start = pos;
        for (const TGlobalData &e : list)
            pos += 8 + e.Data.size();
    };
    table(f.GlobalDataTable1, l.GlobalDataTable1);
    table(f.GlobalDataTable2, l.GlobalDataTable2);
    l.ChangeForms = pos;
    for (const TChangeForm &cf : f.ChangeForms)
        pos += ChangeFormRecordSize(cf, widths);
    table(f.GlobalDataTable3, l.GlobalDataTable3);
    l.FormIDArrayCount = pos;
    pos += 4 + 4 * uint64_t{f.FormIDArray.size()};
    pos += 4 + 4 * uint64_t{f.VisitedWorldspaces.size()};
    l.Unknown3Table = pos;
    // This 4 is the size field before the table; unknown3TableSize counts only the entry count and
    // the texts.
    l.End = pos + 4 + unknown3TableSize(f);
    return l;
}

TFileLocationTable ComputeFileLocationTable(const TFOSFile &f, TLengthWidths widths)
{
    const TSaveLayout l = ComputeSaveLayout(f, widths);
    // Starts from the stored table so that the Unused words carry over unchanged.
    TFileLocationTable t = f.FileLocationTable;
    t.FormIDArrayCountOffset = static_cast<uint32_t>(l.FormIDArrayCount);
    t.Unknown3TableOffset = static_cast<uint32_t>(l.Unknown3Table);
    t.GlobalDataTable1Offset = static_cast<uint32_t>(l.GlobalDataTable1);
    t.GlobalDataTable2Offset = static_cast<uint32_t>(l.GlobalDataTable2);
    t.ChangeFormsOffset = static_cast<uint32_t>(l.ChangeForms);
    t.GlobalDataTable3Offset = static_cast<uint32_t>(l.GlobalDataTable3);
    t.GlobalDataTable1Count = static_cast<uint32_t>(f.GlobalDataTable1.size());
    t.GlobalDataTable2Count = static_cast<uint32_t>(f.GlobalDataTable2.size());
    t.GlobalDataTable3Count = static_cast<uint32_t>(f.GlobalDataTable3.size());
    t.ChangeFormCount = static_cast<uint32_t>(f.ChangeForms.size());
    return t;
}

uint64_t ComputeSaveSize(const TFOSFile &f, bool inflated)
{
    return ComputeSaveLayout(f, inflated ? TLengthWidths::Inflated : TLengthWidths::Smallest).End;
}

bool FitsFormat(const TFOSFile &f, bool inflated)
{
    return ComputeSaveSize(f, inflated) <= kMaxSaveSize;
}

uint8_t LengthWidthSelector(uint32_t length1, uint32_t length2)
{
    // Both lengths share one width, so the larger decides: 200 and 70000 give 2, 255 and 256 give
    // 1.
    if (length1 > 65535 || length2 > 65535)
        return 2;
    if (length1 > 255 || length2 > 255)
        return 1;
    return 0;
}

void UpdateDerivedFields(TFOSFile &f)
{
    f.HeaderSize = ComputeHeaderSize(f);
    // Narrowed just as pluginInfoSize narrows it, so count and size agree: 300 names count as 44
    // in both.
    f.PluginInfo.Count = static_cast<uint8_t>(f.PluginInfo.Plugins.size());
    f.PluginInfo.LightCount = static_cast<uint16_t>(f.PluginInfo.LightPlugins.size());
    f.PluginInfoSize = ComputePluginInfoSize(f);
    for (auto *list : {&f.GlobalDataTable1, &f.GlobalDataTable2, &f.GlobalDataTable3})
        for (TGlobalData &e : *list)
            e.Length = static_cast<uint32_t>(e.Data.size());
    // Has to come before ComputeFileLocationTable: ChangeFormRecordSize can take the width from
    // Type and the inflation test from Length1, and stale values would shift the offsets after the
    // change forms.
    for (TChangeForm &cf : f.ChangeForms) {
        cf.Length1 = static_cast<uint32_t>(cf.Data.size());
        const uint8_t selector = LengthWidthSelector(cf.Length1, cf.Length2);
        // The low six bits stay and only the width is replaced: 0x45 with selector 2 becomes 0x85.
        cf.Type = static_cast<uint8_t>((cf.Type & 63) | (selector << 6));
    }
    f.FileLocationTable = ComputeFileLocationTable(f);
    f.FormIDArrayCount = static_cast<uint32_t>(f.FormIDArray.size());
    f.VisitedWorldspaceCount = static_cast<uint32_t>(f.VisitedWorldspaces.size());
    f.Unknown3TableSize = ComputeUnknown3TableSize(f);
    f.Unknown3Table.Count = static_cast<uint32_t>(f.Unknown3Table.Entries.size());
}

// The first differing byte decides, and the sign is the reverse of memcmp's: {0, 0, 1} against {0,
// 0, 2} gives 1.
int CompareFormIDs(const TFormID &a, const TFormID &b)
{
    for (size_t i = 0; i < 3; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? 1 : -1;
    }
    return 0;
}

} // namespace quillmark
