#pragma once

// Deterministic, realistic synthetic saves for tests, benchmarks and `quillmark-cli sample`.

#include "model/papyrus/papyrussample.h"
#include "model/save/fosfile.h"

#include <cstdint>

namespace quillmark {

struct TSampleOptions
{
    uint32_t Forms = 2000;    // number of change forms
    uint32_t Seed = 1;        // the same options give the same bytes
    uint8_t FormVersion = 68; // 61 (no light plugins) or 68
    // Script instances in the script engine's block (at least 4, at most kMaxSampleScripts);
    // 0: kSampleScriptsPerForm for each change form.
    uint32_t Scripts = 0;
};

constexpr uint32_t kMaxSampleScripts = kMaxSampleInstances;

// About as many script instances for each change form as a real save of a few thousand change
// forms holds, so that the default sample's script block is about half a megabyte.
constexpr uint32_t kSampleScriptsPerForm = 4;

// The script instances a sample of `options` holds: its Scripts, or as many as its change
// forms call for, within the bounds above.
uint32_t SampleScripts(const TSampleOptions &options);

// A save of form version 61 holds about as many script strings for each change form as the
// real one of that version: 7,512 for 3,902 change forms. (Later saves' tables are left to
// the block's own strings.)
constexpr uint32_t kRealSaveStrings = 7512;
constexpr uint32_t kRealSaveForms = 3902;

// The size of the script string table a sample of `options` asks for; 0: only the strings
// its script block names.
uint32_t SampleStrings(const TSampleOptions &options);

// A model that holds a save, every derived field consistent with what a Normal save writes.
TFOSFile MakeSampleSave(const TSampleOptions &options);

} // namespace quillmark
