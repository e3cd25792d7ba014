// The statistics and global-variables payloads, and inflating damaged change-form data.
#include "model/save/compression.h"
#include "model/save/payloads.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace quillmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const uint8_t> payload(data, size);
    std::vector<TMiscStat> stats;
    ParseMiscStats(payload, stats);
    for (const TMiscStat &s : stats) {
        if (s.ValueOffset + 4 > size)
            __builtin_trap(); // a row must point at its value inside the payload
    }
    std::vector<TGlobalVariable> globals;
    ParseGlobalVariables(payload, globals);
    for (const TGlobalVariable &g : globals) {
        if (g.ValueOffset + 4 > size)
            __builtin_trap();
    }
    if (size >= 4) {
        uint32_t wanted;
        std::memcpy(&wanted, data, 4);
        TBytes stream(data + 4, size - 4);
        DecompressData(stream, wanted % (1u << 20));
        TBytes plain(data, size);
        CompressData(plain, data[0] & 3);
    }
    return 0;
}
