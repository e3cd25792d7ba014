#pragma once

// Deterministic, realistic synthetic saves for tests, benchmarks and `quillmark-cli sample`.

#include "model/save/fosfile.h"

#include <cstdint>

namespace quillmark {

struct TSampleOptions
{
    uint32_t Forms = 2000;    // number of change forms
    uint32_t Seed = 1;        // the same options give the same bytes
    uint8_t FormVersion = 68; // 61 (no light plugins) or 68
};

// A model that holds a save, every derived field consistent with what a Normal save writes.
TFOSFile MakeSampleSave(const TSampleOptions &options);

} // namespace quillmark
