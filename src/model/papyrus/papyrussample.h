#pragma once

// A synthetic script-engine block with every element kind the format knows: scripts of the
// base game and of mods (two of them stubs of a removed mod), structs, script instances (one
// attached to nothing, one with the flags that add a byte), references, struct instances,
// arrays of every element type, variables of every type, active scripts with stack frames and
// opcodes, a function message, a suspended stack, and other VM data. Every instance and
// reference carries a variable for each member of its script, its parents' first, of the
// member's type, as the game writes them; the lists before the queued unbinds are empty, as
// in every save seen, unless asked for.

#include <cstdint>
#include <span>
#include <vector>

namespace quillmark {

struct TPapyrusSampleOptions
{
    uint32_t Instances = 200; // script instances, at least 4
    uint32_t Seed = 1;        // the same options give the same bytes
    uint8_t FormVersion = 68; // 61 or 68: the width of string indexes
    // The forms the attached instances belong to, as RefIDs (the three bytes, big-endian, as
    // one number; none of them 0), taken in turn from the second instance on: a save's sample
    // passes forms its Form ID array, plugins and change forms make sense of. Empty: made-up
    // ones of the base game and of the first Form ID array entries. The span is read only
    // while the block is made.
    std::span<const uint32_t> RefIDs = {};
    // The strings of the table: at least the ones the block names (below that, just those),
    // at most kMaxSampleStrings; the rest are texts of the kind a game's table holds, some of
    // them values of String variables.
    uint32_t Strings = 0;
    // Entries in the lists after the suspended stacks and in the queued unbinds, laid out as
    // two lists before the unbinds.
    bool Lists = false;
};

// The most strings a sample block's table holds.
constexpr uint32_t kMaxSampleStrings = 1'000'000;

// The block, in one allocation of at most MaxPapyrusBlockSize(options.Instances,
// options.Strings) bytes. The first instance is the only one attached to nothing.
std::vector<uint8_t> MakePapyrusBlock(const TPapyrusSampleOptions &options);

// The most bytes MakePapyrusBlock writes for `instances` script instances and `strings`
// strings at either form version: no choice of seed, RefIDs or lists writes more.
uint64_t MaxPapyrusBlockSize(uint32_t instances, uint32_t strings = 0);

// The most instances a sample block holds: at this many its size stays below 2 GiB, so the
// 32-bit lengths and offsets of a save still reach past it.
constexpr uint32_t kMaxSampleInstances = 10'000'000;

// What MakePapyrusBlock writes besides the instances, for whoever checks a reading of it.
constexpr uint32_t kSampleScripts = 22;
constexpr uint32_t kSampleUndefinedScripts = 2;
constexpr uint32_t kSampleStructs = 2;
constexpr uint32_t kSampleReferences = 3;
constexpr uint32_t kSampleArrays = 9;
constexpr uint32_t kSampleActiveScripts = 2;

} // namespace quillmark
