// The script engine's block: a whole save (its 1001 entry is read, so that whole saves seed
// the corpus), or any other bytes read as a block, the first byte choosing the form version.
#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrusclean.h"
#include "model/papyrus/papyrushealth.h"
#include "model/save/fosio.h"
#include "model/text/vocabulary.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace quillmark;

namespace {

bool Inside(const TPapyrusSpan &s, size_t size)
{
    return uint64_t(s.Offset) + s.Size <= size;
}

// Whatever reads exactly cleans into a block that reads exactly, with its counts where they
// were said to go.
void CheckClean(const TFOSFile &f)
{
    std::vector<std::string> plugins;
    for (const wstring &p : f.PluginInfo.Plugins)
        plugins.push_back(WStringToStr(p));
    const TPapyrusCleanResult r = CleanPapyrus(f, {true, true, plugins}, true);
    if (!r.Understood)
        __builtin_trap();
    if (r.removed() != 0 && ReadPapyrus(r.Block.span(), f.FormVersion).Index.Instances.size() +
                                    r.Instances !=
                                ReadPapyrus(FindPapyrusEntry(f)->Data.span(), f.FormVersion)
                                    .Index.Instances.size())
        __builtin_trap();
}

bool Check(std::span<const uint8_t> block, uint8_t formVersion)
{
    const TPapyrusRead r = ReadPapyrus(block, formVersion);
    if (!r.Understood) {
        if (r.Reason.empty() || r.StoppedAt > block.size())
            __builtin_trap();
        return false;
    }
    const TPapyrusIndex &x = r.Index;
    // A block that was understood is accounted for to its last byte, every element inside it.
    if (uint64_t(x.Other.Offset) + x.Other.Size != block.size())
        __builtin_trap();
    for (const TPapyrusInstance &i : x.Instances)
        if (!Inside(i.Where, block.size()) || !Inside(i.Data, block.size()) ||
            i.Script >= x.Strings.size())
            __builtin_trap();
    for (const TPapyrusArray &a : x.Arrays)
        if (!Inside(a.Where, block.size()) || !Inside(a.Data, block.size()))
            __builtin_trap();
    PapyrusSummaryLines(block, x);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 12 && std::memcmp(data, "FO4_SAVEGAME", 12) == 0) {
        TFOSFile f;
        int io = 0;
        LoadFOSFileFromMemory(f, std::vector<uint8_t>(data, data + size), {}, &io);
        if (const TGlobalData *entry = FindPapyrusEntry(f))
            if (Check(entry->Data.span(), f.FormVersion))
                CheckClean(f);
        return 0;
    }
    if (size == 0)
        return 0;
    TFOSFile f;
    f.FormVersion = data[0] & 1 ? 68 : 61;
    f.GlobalDataTable3.push_back({kPapyrusEntryType, 0, TBytes(data + 1, size - 1)});
    if (Check(f.GlobalDataTable3.back().Data.span(), f.FormVersion))
        CheckClean(f);
    return 0;
}
