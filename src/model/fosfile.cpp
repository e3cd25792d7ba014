#include "fosfile.h"

#include <cstring>

namespace quillmark {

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
    return 46u + h.PlayerName.Length + h.PlayerLocation.Length + h.GameDate.Length +
           h.PlayerRaceEditorID.Length;
}

namespace {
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
    const size_t count = std::min<size_t>(f.PluginInfo.Plugins.size(), 255);
    uint32_t n = 1 + wstringsSize(f.PluginInfo.Plugins, count);
    if (f.hasLightPlugins())
        n += 2 + wstringsSize(f.PluginInfo.LightPlugins, std::min<size_t>(
                                                             f.PluginInfo.LightPlugins.size(),
                                                             65535));
    return n;
}

uint32_t ComputeUnknown3TableSize(const TFOSFile &f)
{
    return 4 + wstringsSize(f.Unknown3Table.Entries, f.Unknown3Table.Entries.size());
}

int CompareFormIDs(const TFormID &a, const TFormID &b)
{
    for (size_t i = 0; i < 3; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? 1 : -1;
    }
    return 0;
}

} // namespace quillmark
