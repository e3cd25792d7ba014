#pragma once

// A sample save bloated with `instances` script instances, every other one (the first kept as
// it is) attached to no form: the save the script-data benchmarks clean. Stops the program when
// the sample's block does not read, since no figure made from it would mean anything.

#include "model/papyrus/papyrusblock.h"
#include "model/save/fossample.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quillmark::bench {

inline TFOSFile MakeHalfUnattachedSave(uint32_t instances)
{
    TFOSFile f = MakeSampleSave({2000, 1, 68, instances});
    TGlobalData *entry = nullptr;
    for (TGlobalData &g : f.GlobalDataTable3)
        if (g.Type == kPapyrusEntryType)
            entry = &g;
    const TPapyrusRead r = ReadPapyrus(entry->Data.span(), 68);
    if (!r.Understood) {
        std::fprintf(stderr, "the bloated block does not read: %s\n", r.Reason.c_str());
        std::exit(1);
    }
    // ID, a 4-byte string index, flags and a 16-bit value come before the RefID.
    std::vector<uint8_t> &block = entry->Data.edit();
    for (size_t i = 1; i < r.Index.Instances.size(); i += 2)
        std::memset(block.data() + r.Index.Instances[i].Where.Offset + 16, 0, 3);
    return f;
}

} // namespace quillmark::bench
