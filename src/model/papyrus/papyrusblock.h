#pragma once

// The script engine's block of a save (global data table 3, entry type 1001), indexed without
// copying it: every element is its place in the block and the few numbers that name it. A
// block is understood only when it reads to its last byte with every check passed; anything
// else is "not understood", with the element and offset where reading stopped, and nothing may
// change it.

#include "model/save/fosfile.h"
#include "model/save/hugepages.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

// The global data entry type of the script engine's block.
constexpr uint32_t kPapyrusEntryType = 1001;

// Bytes [Offset, Offset + Size) of the block.
struct TPapyrusSpan
{
    uint32_t Offset = 0;
    uint32_t Size = 0;
};

struct TPapyrusScript
{
    TPapyrusSpan Where;
    uint32_t Name = 0;   // string index
    uint32_t Parent = 0; // string index; the empty string for none
    uint32_t Members = 0;
};

struct TPapyrusStruct
{
    TPapyrusSpan Where;
    uint32_t Name = 0;
    uint32_t Members = 0;
};

// A script instance (or a reference: then RefID and Flags are 0), with its data record.
struct TPapyrusInstance
{
    TPapyrusSpan Where;
    TPapyrusSpan Data;
    uint64_t ID = 0;
    uint32_t Script = 0; // string index
    uint16_t Flags = 0;
    uint32_t RefID = 0;  // the 3 bytes, big-endian, as one number; 0 = unattached
    uint32_t State = 0;  // string index of the data record's state
    uint32_t Variables = 0;
};

struct TPapyrusStructInstance
{
    TPapyrusSpan Where;
    TPapyrusSpan Data;
    uint64_t ID = 0;
    uint32_t Struct = 0; // string index
    uint32_t Variables = 0;
};

struct TPapyrusArray
{
    TPapyrusSpan Where;
    TPapyrusSpan Data;
    uint64_t ID = 0;
    uint8_t ElementType = 0;
    uint32_t ElementName = 0; // string index, for object and struct elements
    uint32_t Length = 0;
};

struct TPapyrusActiveScript
{
    TPapyrusSpan Where;
    TPapyrusSpan Data;
    uint32_t StackID = 0;
    uint8_t Type = 0;
    uint32_t Frames = 0;
};

// A list of the index: a bloated block holds millions of elements, filled once.
template <class T> using TPapyrusList = std::vector<T, TLargeAllocator<T>>;

// How the lists between the suspended stacks and the queued unbinds are laid out. Every save
// seen holds them empty, and two careful readers read them differently: after the one or two
// values, either a list of {u32, Variable} and a list of IDs, or one list of IDs only.
enum class TPapyrusListLayout : uint8_t {
    TwoLists,
    IDsOnly,
};

struct TPapyrusIndex
{
    uint16_t Version = 0;
    // Where the counts of scripts, script instances and references stand: an edit that takes
    // elements out rewrites them.
    uint32_t ScriptCountAt = 0;
    uint32_t InstanceCountAt = 0;
    uint32_t ReferenceCountAt = 0;
    // Where each string's length field stands; the text follows it.
    TPapyrusList<uint32_t> Strings;
    TPapyrusList<TPapyrusScript> Scripts;
    TPapyrusList<TPapyrusStruct> Structs;
    TPapyrusList<TPapyrusInstance> Instances;
    TPapyrusList<TPapyrusInstance> References;
    TPapyrusList<TPapyrusStructInstance> StructInstances;
    TPapyrusList<TPapyrusArray> Arrays;
    uint32_t NextStackID = 0;
    TPapyrusList<TPapyrusActiveScript> ActiveScripts;
    TPapyrusList<TPapyrusSpan> FunctionMessages;
    TPapyrusList<TPapyrusSpan> SuspendedStacks1;
    TPapyrusList<TPapyrusSpan> SuspendedStacks2;
    TPapyrusList<TPapyrusSpan> QueuedUnbinds;
    // The lists before the unbinds, element by element, read in the layout that fits the
    // block; the IDs-only layout has only List2 (the IDs).
    TPapyrusListLayout ListLayout = TPapyrusListLayout::TwoLists;
    TPapyrusList<TPapyrusSpan> List1;
    TPapyrusList<TPapyrusSpan> List2;
    // The rest of the block, kept as it is.
    TPapyrusSpan Other;
};

// The records of a block that hold names of other elements.
enum class TPapyrusRecord : uint8_t {
    InstanceData,
    ReferenceData,
    StructInstanceData,
    ArrayData,
    ActiveScriptData,
    FunctionMessage,
    SuspendedStack,
    ListEntry,
    QueuedUnbind,
};

// Whether a record belongs to a script that is running or waiting to run, which nothing may
// take away from under it.
constexpr bool IsRunningRecord(TPapyrusRecord r)
{
    return r == TPapyrusRecord::ActiveScriptData || r == TPapyrusRecord::FunctionMessage ||
           r == TPapyrusRecord::SuspendedStack;
}

// Told by the reader, as it reads, which elements each record names. Only the reading that is
// kept reports: the readings tried and dropped stay silent.
class TPapyrusNameSink
{
public:
    virtual ~TPapyrusNameSink() = default;
    // Record `number` (from 0) of `kind` starts; the names until the next call stand in it.
    virtual void record(TPapyrusRecord kind, size_t number) = 0;
    // An Object variable or an unbind names the script instance or reference `id`.
    virtual void object(uint64_t id) = 0;
    // A stack frame or message names the script whose name is string `name`.
    virtual void script(uint32_t name) = 0;
    // The record announced next starts `offset` bytes into the block: for a sink that reports
    // how far a long reading has got.
    virtual void at(size_t offset) { (void)offset; }
};

struct TPapyrusRead
{
    bool Understood = false;
    // Why not: the element and the offset in the block where reading stopped.
    std::string Reason;
    size_t StoppedAt = 0;
    TPapyrusIndex Index;
};

// Reads `block`, the data of a 1001 entry of a save of `formVersion` (which decides the width
// of string indexes and counts).
// With `names`, tells it the names every record holds (see TPapyrusNameSink); what it was told
// before a block turns out not understood is to be thrown away.
TPapyrusRead ReadPapyrus(std::span<const uint8_t> block, uint8_t formVersion,
                         TPapyrusNameSink *names = nullptr);

// The 1001 entry of global data table 3, or none.
const TGlobalData *FindPapyrusEntry(const TFOSFile &f);

// The text of string `index` of a block read into `index` (8-bit, as stored).
std::string PapyrusString(std::span<const uint8_t> block, const TPapyrusIndex &index,
                          uint32_t string);

} // namespace quillmark
