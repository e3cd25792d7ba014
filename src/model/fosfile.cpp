/*
 * Keeps the numbers a save stores about itself in step with its contents. UpdateDerivedFields
 * walks the contents in file order and sets counts, sizes and offsets from them, with the Compute
 * functions and LengthWidthSelector supplying the parts. It has to run after an edit to the lists
 * or texts and before those numbers are used. The location table can also be taken and set as 25
 * plain words.
 */
#include "model/fosfile.h"

#include <cstring>

namespace quillmark {

// The order of the ten named words is the table's layout and must match setWords; the unused words
// follow from index 10, so they survive a round trip.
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

// clear() alone keeps a vector's capacity, so shrink_to_fit follows to ask for the memory back.
// The header's numbers and the stored counts, sizes and offsets are not touched here.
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

// 46 is the part of the size that does not depend on the texts. Texts of 4, 9, 20 and 9 bytes give
// 46 + 42 = 88.
uint32_t ComputeHeaderSize(const TFOSFile &f)
{
    const THeaderF &h = f.Header;
    return 46u + h.PlayerName.Length + h.PlayerLocation.Length + h.GameDate.Length +
           h.PlayerRaceEditorID.Length;
}

namespace {
// Each text takes two bytes for its length and then its own bytes, so "Mod.esp" adds 2 + 7 = 9. At
// most `count` texts are added, and never more than the list holds.
uint32_t wstringsSize(const std::vector<wstring> &list, size_t count)
{
    uint32_t n = 0;
    for (size_t i = 0; i < count && i < list.size(); ++i)
        n += 2u + list[i].Length;
    return n;
}
} // namespace

uint32_t ComputePluginInfoSize(const TFOSFile &f)
{
    // The counts are one and two bytes wide; the writers write only the names they count.
    const auto count = static_cast<uint8_t>(f.PluginInfo.Plugins.size());
    uint32_t n = 1 + wstringsSize(f.PluginInfo.Plugins, count);
    if (f.hasLightPlugins()) {
        const auto lightCount = static_cast<uint16_t>(f.PluginInfo.LightPlugins.size());
        n += 2 + wstringsSize(f.PluginInfo.LightPlugins, lightCount);
    }
    return n;
}

uint32_t ComputeUnknown3TableSize(const TFOSFile &f)
{
    return 4 + wstringsSize(f.Unknown3Table.Entries, f.Unknown3Table.Entries.size());
}

// One width serves both lengths of a change form, so the larger decides: 0 means one byte, 1 two
// bytes and 2 four bytes. Lengths of 300 and 0 give 1.
uint8_t LengthWidthSelector(uint32_t length1, uint32_t length2)
{
    if (length1 > 65535 || length2 > 65535)
        return 2;
    if (length1 > 255 || length2 > 255)
        return 1;
    return 0;
}

void UpdateDerivedFields(TFOSFile &f)
{
    auto wsize = [](const wstring &w) -> uint64_t { return 2u + w.Length; };
    f.HeaderSize = ComputeHeaderSize(f);
    f.PluginInfo.Count = static_cast<uint8_t>(f.PluginInfo.Plugins.size());
    f.PluginInfo.LightCount = static_cast<uint16_t>(f.PluginInfo.LightPlugins.size());
    f.PluginInfoSize = ComputePluginInfoSize(f);
    // Needs HeaderSize and PluginInfoSize from the lines above. The last 100 bytes are the
    // location table itself, 25 words of four bytes, so pos now stands at the first global data
    // table.
    uint64_t pos = 12 + 4 + f.HeaderSize + f.Screenshot.size() + 1 + wsize(f.ProgramVersion) +
                   4 + f.PluginInfoSize + 100;
    TFileLocationTable &t = f.FileLocationTable;
    // Records where a table starts before moving pos past its entries, each of which takes 8 bytes
    // and its data. The calls must keep the file's order, because each offset is the sum of all
    // that comes before it.
    auto table = [&pos](std::vector<TGlobalData> &list, uint32_t &count, uint32_t &offset) {
        count = static_cast<uint32_t>(list.size());
        offset = static_cast<uint32_t>(pos);
        for (TGlobalData &e : list) {
            e.Length = static_cast<uint32_t>(e.Data.size());
            pos += 8 + e.Length;
        }
    };
    table(f.GlobalDataTable1, t.GlobalDataTable1Count, t.GlobalDataTable1Offset);
    table(f.GlobalDataTable2, t.GlobalDataTable2Count, t.GlobalDataTable2Offset);
    t.ChangeFormCount = static_cast<uint32_t>(f.ChangeForms.size());
    t.ChangeFormsOffset = static_cast<uint32_t>(pos);
    for (TChangeForm &cf : f.ChangeForms) {
        cf.Length1 = static_cast<uint32_t>(cf.Data.size());
        const uint8_t selector = LengthWidthSelector(cf.Length1, cf.Length2);
        // The selector goes into the top two bits and the low six keep the form's type. With 300
        // bytes of data and a Length2 of 0, the selector is 1, bit 6 is set and pos grows by 9 + 2
        // * 2 + 300 = 313.
        cf.Type = static_cast<uint8_t>((cf.Type & 63) | (selector << 6));
        pos += 9 + 2 * (selector == 0 ? 1 : selector == 1 ? 2 : 4) + cf.Length1;
    }
    table(f.GlobalDataTable3, t.GlobalDataTable3Count, t.GlobalDataTable3Offset);
    t.FormIDArrayCountOffset = static_cast<uint32_t>(pos);
    f.FormIDArrayCount = static_cast<uint32_t>(f.FormIDArray.size());
    pos += 4 + 4 * uint64_t{f.FormIDArrayCount};
    f.VisitedWorldspaceCount = static_cast<uint32_t>(f.VisitedWorldspaces.size());
    pos += 4 + 4 * uint64_t{f.VisitedWorldspaceCount};
    t.Unknown3TableOffset = static_cast<uint32_t>(pos);
    f.Unknown3TableSize = ComputeUnknown3TableSize(f);
    f.Unknown3Table.Count = static_cast<uint32_t>(f.Unknown3Table.Entries.size());
}

// The first differing byte decides, and the result is 1 when a's byte is the smaller: {0, 0, 1}
// against {0, 0, 2} gives 1, the opposite sign to memcmp.
int CompareFormIDs(const TFormID &a, const TFormID &b)
{
    for (size_t i = 0; i < 3; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? 1 : -1;
    }
    return 0;
}

} // namespace quillmark
