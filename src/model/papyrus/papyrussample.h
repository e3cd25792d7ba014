#pragma once

// A synthetic script-engine block with every element kind the format knows: scripts of the
// base game and of mods (two of them stubs of a removed mod), structs, script instances (one
// attached to nothing, one with the flags that add a byte), references, struct instances,
// arrays of every element type, variables of every type, active scripts with stack frames and
// opcodes, a function message, a suspended stack, the three lists and other VM data.

#include <cstdint>
#include <vector>

namespace quillmark {

struct TPapyrusSampleOptions
{
    uint32_t Instances = 200; // script instances, at least 4
    uint32_t Seed = 1;        // the same options give the same bytes
    uint8_t FormVersion = 68; // 61 or 68: the width of string indexes
};

std::vector<uint8_t> MakePapyrusBlock(const TPapyrusSampleOptions &options);

// What MakePapyrusBlock writes besides the instances, for whoever checks a reading of it.
constexpr uint32_t kSampleScripts = 22;
constexpr uint32_t kSampleUndefinedScripts = 2;
constexpr uint32_t kSampleStructs = 2;
constexpr uint32_t kSampleReferences = 3;
constexpr uint32_t kSampleArrays = 9;
constexpr uint32_t kSampleActiveScripts = 2;

} // namespace quillmark
