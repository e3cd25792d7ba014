// Loads arbitrary bytes as a save, then runs what a user's next clicks would run on the result.
#include "model/save/compression.h"
#include "model/save/fosio.h"
#include "model/save/payloads.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace quillmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TFOSFile f;
    int io = 0;
    LoadFOSFileFromMemory(f, std::vector<uint8_t>(data, data + size), {}, &io);
    // A half-read model must still be usable.
    for (TGlobalData &e : f.GlobalDataTable1) {
        std::vector<TMiscStat> stats;
        ParseMiscStats(e.Data.span(), stats);
        std::vector<TGlobalVariable> globals;
        ParseGlobalVariables(e.Data.span(), globals);
    }
    size_t inflated = 0;
    for (const TChangeForm &cf : f.ChangeForms) {
        if (inflated > 64)
            break;
        TBytes copy = cf.Data;
        if (cf.Length2 && DecompressData(copy, cf.Length2))
            ++inflated;
    }
    UpdateDerivedFields(f);
    ClearFOSFile(f);
    return 0;
}
