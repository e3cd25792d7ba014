// The script engine's block: a whole save (its 1001 entry is read, so that whole saves seed
// the corpus), or any other bytes read as a block, the first byte choosing the form version.
#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrushealth.h"
#include "model/save/fosio.h"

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

void Check(std::span<const uint8_t> block, uint8_t formVersion)
{
    const TPapyrusRead r = ReadPapyrus(block, formVersion);
    if (!r.Understood) {
        if (r.Reason.empty() || r.StoppedAt > block.size())
            __builtin_trap();
        return;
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 12 && std::memcmp(data, "FO4_SAVEGAME", 12) == 0) {
        TFOSFile f;
        int io = 0;
        LoadFOSFileFromMemory(f, std::vector<uint8_t>(data, data + size), {}, &io);
        if (const TGlobalData *entry = FindPapyrusEntry(f))
            Check(entry->Data.span(), f.FormVersion);
        return 0;
    }
    if (size == 0)
        return 0;
    Check(std::span<const uint8_t>(data + 1, size - 1), data[0] & 1 ? 68 : 61);
    return 0;
}
