#include "model/papyrus/papyrussample.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace quillmark {

namespace {

// Little-endian fields, string indexes as wide as the form version makes them.
class TBlockWriter
{
public:
    TBlockWriter(uint8_t formVersion, uint64_t capacity, uint32_t strings)
        : m_wide(formVersion > 61), m_strings(strings)
    {
        m_bytes.reserve(size_t(capacity));
    }

    TBlockWriter &u8(uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    TBlockWriter &u16(uint16_t v) { return le(v, 2); }
    TBlockWriter &u32(uint32_t v) { return le(v, 4); }
    TBlockWriter &u64(uint64_t v) { return le(v, 8); }
    // A string index, or the string count: narrow ones from 0xFFFF on escape to 32 bits.
    TBlockWriter &str(uint32_t index)
    {
        if (m_wide)
            return u32(index);
        if (index < 0xFFFF)
            return u16(uint16_t(index));
        return u16(0xFFFF).u32(index);
    }
    TBlockWriter &text(const std::string &s)
    {
        u16(uint16_t(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    TBlockWriter &refID(uint32_t v)
    {
        return u8(uint8_t(v >> 16)).u8(uint8_t(v >> 8)).u8(uint8_t(v));
    }
    bool wide() const { return m_wide; }
    uint32_t strings() const { return m_strings; }
    std::vector<uint8_t> take() { return std::move(m_bytes); }

private:
    TBlockWriter &le(uint64_t v, int n)
    {
        uint8_t b[8];
        for (int i = 0; i < n; ++i)
            b[i] = uint8_t(v >> (8 * i));
        m_bytes.insert(m_bytes.end(), b, b + n);
        return *this;
    }

    bool m_wide;
    uint32_t m_strings;
    std::vector<uint8_t> m_bytes;
};

// The same small generator as the save samples use.
class TRandom
{
public:
    explicit TRandom(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    uint32_t range(uint32_t n) { return next() % n; }

private:
    uint32_t m_state;
};

// The strings of the sample, by the role they play.
enum : uint32_t {
    sEmpty,
    sScriptObject,
    sForm,
    sObjectReference,
    sActor,
    sQuest,
    sFirstModScript, // 15 of them
    sFirstStub = sFirstModScript + 15, // 2 of them
    sStruct1 = sFirstStub + 2,
    sStruct2,
    sInt,
    sFloat,
    sString,
    sBool,
    sVar,
    sCount,
    sName,
    sOnInit,
    sOnUpdate,
    sWaiting,
    sHello,
    sIntArray,
    sFloatArray,
    sStringArray,
    sBoolArray,
    sVarArray,
    sScriptArray,
    sStructArray,
    sFirstMemberName, // kMemberKinds of them
    sStringCount = sFirstMemberName + 14,
};

// The kinds of members the mod's scripts declare, an Object first, so that the references and
// a third of the instances name other instances: the type a member names and the type of
// the variable an instance holds for it, as the game writes them (an Object member's variable
// is an Object even when it holds none).
struct TMemberKind
{
    uint32_t typeName;
    uint8_t variableType;
    const char *name;
};
constexpr TMemberKind kMemberKinds[] = {
    {sFirstModScript, 1, "owner"}, {sInt, 3, "level"},         {sFloat, 4, "speed"},
    {sString, 2, "label"},       {sBool, 5, "enabled"},        {sVar, 6, "payload"},
    {sStruct1, 7, "settings"},   {sIntArray, 13, "levels"},    {sFloatArray, 14, "speeds"},
    {sStringArray, 12, "labels"}, {sBoolArray, 15, "switches"}, {sVarArray, 16, "payloads"},
    {sScriptArray, 11, "owners"}, {sStructArray, 17, "allSettings"},
};
static_assert(std::size(kMemberKinds) == sStringCount - sFirstMemberName);

// Texts after the ones the block names: a game's table holds thousands (form, event and
// property names, texts of String variables); String variables take some of them.
std::string FillerText(uint32_t i)
{
    return "SampleMod_Dialogue_" + std::to_string(i - sStringCount);
}
constexpr uint64_t kMaxFillerText = 19 + 10;

std::string StringText(uint32_t i)
{
    static const char *const kFixed[] = {"",      "ScriptObject", "Form",   "ObjectReference",
                                         "Actor", "Quest"};
    if (i < sFirstModScript)
        return kFixed[i];
    if (i < sFirstStub)
        return "SampleMod:Script" + std::to_string(i - sFirstModScript + 1);
    if (i < sStruct1)
        return "RemovedMod:Stub" + std::to_string(i - sFirstStub + 1);
    static const char *const kRest[] = {
        "SampleStructA", "SampleStructB", "Int",      "Float",    "String",  "Bool",
        "Var",           "count",         "name",     "OnInit",   "OnUpdate", "waiting",
        "Hello",         "Int[]",         "Float[]",  "String[]", "Bool[]",  "Var[]",
        "SampleMod:Script1[]", "SampleStructA[]"};
    if (i >= sStringCount)
        return FillerText(i);
    if (i >= sFirstMemberName)
        return kMemberKinds[i - sFirstMemberName].name;
    return kRest[i - sStruct1];
}

// The element type of array `n` and the struct or script its elements are.
struct TArrayKind
{
    uint8_t type;
    uint32_t name;
};
constexpr TArrayKind kArrays[kSampleArrays] = {
    {1, sFirstModScript}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, sStruct1},
    {3, 0},               {2, 0},
};
constexpr uint64_t kFirstArrayID = 0x3000;
constexpr uint64_t kFirstInstanceID = 0x1000;
constexpr uint64_t kFirstStructID = 0x2000;

// A variable of `type` (0 to 17 but 8 to 10), its value made from `n`.
void Variable(TBlockWriter &w, uint8_t type, uint32_t n)
{
    w.u8(type);
    switch (type) {
    case 0:
        w.u32(0);
        break;
    case 1:
        // The game names the type the variable is declared with, not the object's script.
        w.str(sFirstModScript).u64(kFirstInstanceID + n % 4);
        break;
    case 2:
        // Texts of the table's far end too, where narrow indexes escape.
        if (n % 2 == 0)
            w.str(sEmpty);
        else if (w.strings() > sStringCount && n % 4 == 1)
            w.str(w.strings() - 1 - n / 4 % (w.strings() - sStringCount));
        else
            w.str(sHello);
        break;
    case 3:
        w.u32(n * 7);
        break;
    case 4:
        w.u32(0x3F000000 + n); // about 0.5
        break;
    case 5:
        w.u32(n & 1);
        break;
    case 6:
        Variable(w, n % 3 == 0 ? 0 : 3, n); // a variant holding None or an Int
        break;
    case 7:
        w.str(sStruct1).u64(kFirstStructID);
        break;
    case 11:
        w.str(sFirstModScript).u64(kFirstArrayID);
        break;
    case 17:
        w.str(sStruct1).u64(kFirstArrayID + 6);
        break;
    default: // 12 to 16: an array of that kind
        w.u64(kFirstArrayID + (type - 11));
        break;
    }
}

// The mod's scripts: script s extends a script of the base game (the first four) or the mod's
// script four before it, and declares s % 3 members of its own, the kinds in turn, so that
// every kind is declared and chains of up to five scripts carry members.
constexpr uint32_t kModScripts = 15;
constexpr uint32_t ModParent(uint32_t s)
{
    return s < 4 ? sForm + s : sFirstModScript + s - 4;
}
constexpr uint32_t OwnMembers(uint32_t s)
{
    return s % 3;
}
constexpr uint32_t FirstOwnKind(uint32_t s)
{
    uint32_t k = 0;
    for (uint32_t t = 0; t < s; ++t)
        k += OwnMembers(t);
    return k;
}

// The kinds of the members of mod script s, its parents' first: what its instances carry.
std::vector<uint8_t> MemberKinds(uint32_t s)
{
    std::vector<uint8_t> kinds;
    if (s >= 4)
        kinds = MemberKinds(s - 4);
    for (uint32_t m = 0; m < OwnMembers(s); ++m)
        kinds.push_back(uint8_t((FirstOwnKind(s) + m) % std::size(kMemberKinds)));
    return kinds;
}

// The most bytes of what grows with the instances: a variable (a variant's type, its
// variable's type, an escaped string index, an ID), an instance with its header and its data
// record of up to five variables (the longest chain's members), a struct instance (one for
// every ten instances and one more) with its two, and a filler string.
constexpr uint64_t kMaxVariableSize = 2 + 6 + 8;
constexpr uint32_t kMaxInstanceVariables = 5;
constexpr uint64_t kMaxInstanceSize = (8 + 6 + 2 + 2 + 3 + 1) + (8 + 1 + 6 + 4 + 4 + 4) +
                                      kMaxInstanceVariables * kMaxVariableSize;
constexpr uint64_t kMaxStructInstanceSize = (8 + 6) + (8 + 1 + 4) + 2 * kMaxVariableSize;
constexpr uint64_t kMaxStringSize = 2 + kMaxFillerText;
// Everything else: the named strings, scripts, structs, arrays, stacks and lists, with room to
// spare, and the one byte of the instance whose flags add one.
constexpr uint64_t kMaxFixedSize = 16 * 1024;

constexpr uint64_t MaxBlockSize(uint32_t instances, uint32_t strings)
{
    const uint64_t n = instances < 4 ? 4 : instances;
    return kMaxFixedSize + n * kMaxInstanceSize + (1 + n / 10) * kMaxStructInstanceSize +
           uint64_t{strings} * kMaxStringSize;
}
static_assert(MaxBlockSize(kMaxSampleInstances, kMaxSampleStrings) < (uint64_t{1} << 31));

// What an instance or reference of mod script s carries, its values made from `n`.
void MemberVariables(TBlockWriter &w, const std::vector<uint8_t> &kinds, uint32_t n)
{
    w.u32(uint32_t(kinds.size()));
    for (size_t v = 0; v < kinds.size(); ++v)
        Variable(w, kMemberKinds[kinds[v]].variableType, n + uint32_t(v));
}

void Message(TBlockWriter &w)
{
    w.u8(0).str(sFirstModScript).str(sOnUpdate);
    Variable(w, 1, 0);
    w.u32(2);
    Variable(w, 3, 1);
    Variable(w, 2, 1);
}

// One stack frame of a script function with parameters, locals and opcodes, a call among
// them with two extra parameters.
void StackFrame(TBlockWriter &w)
{
    w.u32(2).u8(0).u8(0);                              // variables, flags, function type
    w.str(sFirstModScript).str(sQuest).str(sOnUpdate); // script, base, event
    w.str(sWaiting);                                   // status: flags & 1 clear, type 0
    w.u8(0).u8(0).str(sInt).str(sEmpty).u32(0).u8(0);
    w.u16(1).str(sCount).str(sInt);  // parameters
    w.u16(1).str(sName).str(sString); // locals
    w.u16(4);
    w.u8(13).u8(1).str(sName).u8(2).str(sHello);               // assign name "Hello"
    w.u8(1).u8(1).str(sCount).u8(1).str(sCount).u8(3).u32(1);  // iadd count count 1
    w.u8(23).u8(1).str(sOnInit).u8(1).str(sName).u8(0)        // callmethod OnInit name none
        .u8(3).u32(2).u8(4).u32(0x3F800000).u8(5).u8(1);        // 2 more: 1.0, true
    w.u8(26).u8(1).str(sCount);                                 // return count
    w.u32(2);                       // instruction pointer
    Variable(w, 1, 0);              // owner
    Variable(w, 3, 5);
    Variable(w, 2, 1);
}

} // namespace

uint64_t MaxPapyrusBlockSize(uint32_t instances, uint32_t strings)
{
    return MaxBlockSize(instances, std::min(strings, kMaxSampleStrings));
}

std::vector<uint8_t> MakePapyrusBlock(const TPapyrusSampleOptions &o)
{
    TRandom rnd(o.Seed);
    const uint32_t instances = o.Instances < 4 ? 4 : o.Instances;
    // Reserved at the most it can take, so that a block of millions of instances is written
    // without moving; the pages never written are never touched.
    const uint32_t strings = std::clamp<uint32_t>(o.Strings, sStringCount, kMaxSampleStrings);
    TBlockWriter w(o.FormVersion, MaxBlockSize(instances, strings), strings);
    const uint32_t structInstances = 1 + instances / 10;
    std::vector<uint8_t> members[kModScripts];
    for (uint32_t s = 0; s < kModScripts; ++s)
        members[s] = MemberKinds(s);

    w.u16(w.wide() ? 3 : 2);
    w.str(strings);
    for (uint32_t i = 0; i < strings; ++i)
        w.text(StringText(i));

    w.u32(kSampleScripts).u32(kSampleStructs);
    // The base game's chain, then the mod's scripts, then the stubs of a removed mod.
    w.str(sScriptObject).str(sEmpty).u32(0);
    w.str(sForm).str(sScriptObject).u32(0);
    w.str(sObjectReference).str(sForm).u32(0);
    w.str(sActor).str(sObjectReference).u32(0);
    w.str(sQuest).str(sForm).u32(0);
    for (uint32_t s = 0; s < kModScripts; ++s) {
        w.str(sFirstModScript + s).str(ModParent(s)).u32(OwnMembers(s));
        for (uint32_t m = 0; m < OwnMembers(s); ++m) {
            const TMemberKind &kind =
                kMemberKinds[(FirstOwnKind(s) + m) % std::size(kMemberKinds)];
            w.str(sFirstMemberName + uint32_t(&kind - kMemberKinds)).str(kind.typeName);
        }
    }
    for (uint32_t s = 0; s < kSampleUndefinedScripts; ++s)
        w.str(sFirstStub + s).str(sEmpty).u32(0);
    w.str(sStruct1).u32(2).str(sCount).str(sInt).str(sName).str(sString);
    w.str(sStruct2).u32(1).str(sCount).str(sFloat);

    // Instance 1 is attached to nothing, instance 2 has the flags that add a byte, the last two
    // are of the stubs. Without RefIDs given, a third of the rest belong to forms of other
    // plugins (kind 0).
    w.u32(instances);
    const size_t given = o.RefIDs.size();
    // Each instance's script, by its place among the mod's, for its data record; the stubs'
    // as kModScripts.
    std::vector<uint8_t> scriptOf(instances);
    for (uint32_t i = 0; i < instances; ++i) {
        const bool stub = i + 2 >= instances;
        const uint16_t flags = i == 1 ? 3 : 0;
        uint32_t refID = 0x400000 | (0x100 + rnd.range(0x3F0000));
        if (i == 0)
            refID = 0;
        else if (given != 0)
            refID = o.RefIDs[(i - 1) % given] & 0xFFFFFF;
        else if (i % 3 == 0)
            refID = 1 + rnd.range(30);
        scriptOf[i] = uint8_t(stub ? kModScripts : rnd.range(kModScripts));
        w.u64(kFirstInstanceID + i)
            .str(stub ? sFirstStub + i % 2 : sFirstModScript + scriptOf[i])
            .u16(flags)
            .u16(uint16_t(rnd.range(3)))
            .refID(refID)
            .u8(0);
        if ((flags & 3) == 3)
            w.u8(1);
    }
    w.u32(kSampleReferences);
    for (uint32_t r = 0; r < kSampleReferences; ++r)
        w.u64(0x9000 + r).str(sFirstModScript + r);
    w.u32(structInstances);
    for (uint32_t s = 0; s < structInstances; ++s)
        w.u64(kFirstStructID + s).str(s % 2 ? sStruct2 : sStruct1);
    w.u32(kSampleArrays);
    for (uint32_t a = 0; a < kSampleArrays; ++a) {
        w.u64(kFirstArrayID + a).u8(kArrays[a].type);
        if (kArrays[a].type == 1 || kArrays[a].type == 7)
            w.str(kArrays[a].name);
        w.u32(a % 4 + (a == 0 ? 0 : 1));
    }
    w.u32(3); // the next stack ID
    w.u32(kSampleActiveScripts).u32(1).u8(0).u32(2).u8(0);

    // Data records, in the order of their headers.
    for (uint32_t i = 0; i < instances; ++i) {
        const uint8_t flag = i % 5 == 0 ? 4 : 0;
        w.u64(kFirstInstanceID + i).u8(flag).str(i % 7 == 0 ? sWaiting : sEmpty).u32(0);
        if (flag & 4)
            w.u32(1);
        // A variable for each member, of its type; a stub declares none.
        if (scriptOf[i] == kModScripts)
            w.u32(0);
        else
            MemberVariables(w, members[scriptOf[i]], i);
    }
    for (uint32_t r = 0; r < kSampleReferences; ++r) {
        w.u64(0x9000 + r).u8(0).str(sEmpty).u32(0);
        MemberVariables(w, members[r], r);
    }
    for (uint32_t s = 0; s < structInstances; ++s) {
        // SampleStructA { count Int, name String }, SampleStructB { count Float }
        if (s % 2) {
            w.u64(kFirstStructID + s).u8(0).u32(1);
            Variable(w, 4, s);
        } else {
            w.u64(kFirstStructID + s).u8(0).u32(2);
            Variable(w, 3, s);
            Variable(w, 2, s);
        }
    }
    for (uint32_t a = 0; a < kSampleArrays; ++a) {
        w.u64(kFirstArrayID + a);
        const uint32_t length = a % 4 + (a == 0 ? 0 : 1);
        for (uint32_t e = 0; e < length; ++e)
            Variable(w, kArrays[a].type, e);
    }

    // Stack 1: kind 0 (a plain call), flag 0: no trailing byte by either source.
    w.u32(1).u8(3).u8(2);
    Variable(w, 1, 0);
    w.u8(0).u8(0).u8(0).u64(kFirstInstanceID + 2).u32(1);
    StackFrame(w);
    // Stack 2: a quest stage fragment, flag 2 and a frame: both sources add the trailing byte.
    w.u32(2).u8(3).u8(2);
    Variable(w, 0, 0);
    w.u8(2).u8(0).u8(1);
    const std::string stage = "QuestStage";
    w.u32(uint32_t(stage.size()));
    for (char c : stage)
        w.u8(uint8_t(c));
    w.refID(0x400321).u16(10).u8(0).u32(0);
    w.u64(kFirstInstanceID + 3).u32(1);
    StackFrame(w);
    w.u8(0);

    w.u32(1).u8(1).u32(1).u8(1); // a function message for stack 1, with its message
    Message(w);
    w.u32(1).u32(2).u8(1); // the first list of suspended stacks
    Message(w);
    w.u32(0); // the second
    if (o.Lists) {
        w.u32(1).u32(5); // a, then b
        // The first list: one entry, an Int whose last byte would make the next count, were
        // the lists read as IDs only, one past the block: the layout is not in doubt.
        w.u32(1).u32(7).u8(3).u32(0xFF000000);
        w.u32(1).u64(kFirstInstanceID + 3);
        w.u32(2).u64(kFirstInstanceID + 4).u32(0).u64(kFirstInstanceID + 4).u32(1); // repeats
    } else {
        // As every save seen has them: a zero, and the three lists empty.
        w.u32(0).u32(0).u32(0).u32(0);
    }
    // Other VM data: the save-file version and a table the reader keeps as it is.
    w.u16(w.wide() ? 17 : 14).u32(0).u32(0);
    return w.take();
}

} // namespace quillmark
