#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrushealth.h"
#include "model/papyrus/papyrussample.h"
#include "model/papyrus/papyrustext.h"

#include "../realsaves.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/save/refid.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace quillmark;

namespace {

// A script-engine block written field by field, string indexes as wide as `formVersion` makes
// them.
struct TBlock
{
    uint8_t formVersion = 61;
    std::vector<uint8_t> bytes;

    TBlock &u8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    TBlock &u16(uint16_t v) { return raw(&v, 2); }
    TBlock &u32(uint32_t v) { return raw(&v, 4); }
    TBlock &u64(uint64_t v) { return raw(&v, 8); }
    TBlock &raw(const void *p, size_t n)
    {
        const auto *b = static_cast<const uint8_t *>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    TBlock &str(uint32_t index)
    {
        if (formVersion > 61)
            return u32(index);
        if (index < 0xFFFF)
            return u16(uint16_t(index));
        return u16(0xFFFF).u32(index);
    }
    TBlock &text(const std::string &s) { return u16(uint16_t(s.size())).raw(s.data(), s.size()); }
    TBlock &refID(uint32_t v) { return u8(uint8_t(v >> 16)).u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
};

// A small block with one element of each kind the real saves hold: strings, a script with a
// member, a struct, an instance with variables of several types, a struct instance, an array,
// an active script without frames, and bytes after the lists.
// The lists after the suspended stacks as every save seen has them: a zero, three empty lists.
void EmptyLists(TBlock &b)
{
    b.u32(0);               // a (no b)
    b.u32(0).u32(0).u32(0); // the three lists
}

TBlock SmallBlock(uint8_t formVersion = 61, void (*lists)(TBlock &) = EmptyLists)
{
    TBlock b{formVersion, {}};
    b.u16(2);
    const std::vector<std::string> strings = {"", "MyScript", "ScriptObject", "count", "Int",
                                              "MyStruct", "Hello"};
    if (formVersion > 61)
        b.u32(uint32_t(strings.size()));
    else
        b.u16(uint16_t(strings.size()));
    for (const std::string &s : strings)
        b.text(s);
    b.u32(1).u32(1);                                   // scripts, structs
    b.str(1).str(2).u32(1).str(3).str(4);              // MyScript : ScriptObject { count Int }
    b.str(5).u32(1).str(3).str(4);                     // MyStruct { count Int }
    b.u32(2);                                          // script instances
    b.u64(0x10).str(1).u16(0).u16(0).refID(0x400014).u8(0);
    b.u64(0x11).str(1).u16(3).u16(0).refID(0).u8(0).u8(7); // flags & 3 == 3: one more byte
    b.u32(0);                                          // references
    b.u32(1).u64(0x20).str(5);                         // struct instances
    b.u32(1).u64(0x30).u8(3).u32(2);                   // an array of two Ints
    b.u32(99);                                         // next stack ID
    b.u32(1).u32(42).u8(0);                            // active scripts
    // instance data: Int 7, String "Hello", Object MyScript 0x10, Variant(Variant(Float))
    b.u64(0x10).u8(0).str(0).u32(0).u32(4);
    b.u8(3).u32(7).u8(2).str(6).u8(1).str(1).u64(0x10).u8(6).u8(6).u8(4).u32(0x3F000000);
    b.u64(0x11).u8(4).str(0).u32(0).u32(1).u32(0); // flag & 4: one more u32; no variables
    b.u64(0x20).u8(0).u32(1).u8(3).u32(5);             // struct instance data
    b.u64(0x30).u8(3).u32(1).u8(3).u32(2);             // array data
    // active script data: kind 0, no frames, no trailing byte
    b.u32(42).u8(3).u8(2).u8(0).u32(0).u8(0).u8(0).u8(0).u64(0).u32(0);
    b.u32(0).u32(0).u32(0);                            // function messages, suspended stacks
    lists(b);
    b.u16(14).u32(0).u32(0);                           // other VM data
    return b;
}

} // namespace

TEST(Papyrus, SmallBlockReadsToItsLastByte)
{
    for (uint8_t formVersion : {61, 68}) {
        SCOPED_TRACE(int(formVersion));
        const TBlock b = SmallBlock(formVersion);
        const TPapyrusRead r = ReadPapyrus(b.bytes, formVersion);
        ASSERT_TRUE(r.Understood) << r.Reason;
        const TPapyrusIndex &x = r.Index;
        EXPECT_EQ(x.Version, 2);
        EXPECT_EQ(x.Strings.size(), 7u);
        ASSERT_EQ(x.Scripts.size(), 1u);
        EXPECT_EQ(PapyrusString(b.bytes, x, x.Scripts[0].Name), "MyScript");
        EXPECT_EQ(PapyrusString(b.bytes, x, x.Scripts[0].Parent), "ScriptObject");
        EXPECT_EQ(x.Scripts[0].Members, 1u);
        EXPECT_EQ(x.Structs.size(), 1u);
        ASSERT_EQ(x.Instances.size(), 2u);
        EXPECT_EQ(x.Instances[0].RefID, 0x400014u);
        EXPECT_EQ(x.Instances[0].Variables, 4u);
        EXPECT_EQ(x.Instances[1].RefID, 0u);
        EXPECT_EQ(x.StructInstances.size(), 1u);
        ASSERT_EQ(x.Arrays.size(), 1u);
        EXPECT_EQ(x.Arrays[0].Length, 2u);
        EXPECT_EQ(x.NextStackID, 99u);
        ASSERT_EQ(x.ActiveScripts.size(), 1u);
        EXPECT_EQ(x.ActiveScripts[0].StackID, 42u);
        EXPECT_EQ(x.Other.Offset + x.Other.Size, b.bytes.size());
        EXPECT_EQ(x.Other.Size, 10u);
        // Each header and data record is where the block has it, back to back.
        EXPECT_EQ(x.Instances[0].Where.Offset + x.Instances[0].Where.Size,
                  x.Instances[1].Where.Offset);
        EXPECT_EQ(x.Instances[0].Data.Offset + x.Instances[0].Data.Size,
                  x.Instances[1].Data.Offset);
    }
}

// A string index of 0xFFFF or more is written as 0xFFFF and a 32-bit index in saves of form
// version 61 and below.
TEST(Papyrus, NarrowStringIndexesEscapeToWideOnes)
{
    TBlock b{61, {}};
    b.u16(2).u16(0xFFFF).u32(0x10001);
    for (uint32_t i = 0; i < 0x10001; ++i)
        b.text(i == 0x10000 ? "Far" : "");
    b.u32(1).u32(0).str(0x10000).str(0).u32(0);
    for (int list = 0; list < 4; ++list)
        b.u32(0);                  // instances, references, struct instances, arrays
    b.u32(0).u32(0);               // next stack ID, active scripts
    b.u32(0).u32(0).u32(0).u32(0); // messages, two suspended lists, a
    b.u32(0).u32(0).u32(0);
    const TPapyrusRead r = ReadPapyrus(b.bytes, 61);
    ASSERT_TRUE(r.Understood) << r.Reason;
    EXPECT_EQ(PapyrusString(b.bytes, r.Index, r.Index.Scripts[0].Name), "Far");
    // Read as a form 68 save, the same bytes make no sense.
    EXPECT_FALSE(ReadPapyrus(b.bytes, 68).Understood);
}

// Whatever the block holds, the reader either accounts for every byte or says where it
// stopped; it never reads past the end.
TEST(Papyrus, EveryCutOfTheBlockIsNotUnderstoodOrEndsInTheRest)
{
    const TBlock b = SmallBlock();
    const TPapyrusRead whole = ReadPapyrus(b.bytes, 61);
    ASSERT_TRUE(whole.Understood);
    for (size_t n = 0; n < b.bytes.size(); ++n) {
        const std::vector<uint8_t> cut(b.bytes.begin(), b.bytes.begin() + long(n));
        const TPapyrusRead r = ReadPapyrus(cut, 61);
        if (n < whole.Index.Other.Offset - 4) {
            EXPECT_FALSE(r.Understood) << n;
            EXPECT_LE(r.StoppedAt, n);
            EXPECT_FALSE(r.Reason.empty());
        } else if (n < whole.Index.Other.Offset) {
            // Without the last empty list's count, the lists read only as IDs and unbinds.
            EXPECT_TRUE(r.Understood) << n;
            EXPECT_EQ(r.Index.ListLayout, TPapyrusListLayout::IDsOnly) << n;
        } else {
            // Cut inside the raw rest: still a whole reading, with a shorter rest.
            EXPECT_TRUE(r.Understood) << n;
        }
    }
}

TEST(Papyrus, DamageIsNamedWithItsElement)
{
    const TBlock good = SmallBlock();
    const TPapyrusIndex x = ReadPapyrus(good.bytes, 61).Index;
    struct Case
    {
        const char *what;
        size_t offset; // where one byte is changed
        uint8_t value;
        const char *reason; // a part of the reason
    };
    const size_t firstData = x.Instances[0].Data.Offset;
    const Case cases[] = {
        {"a string index past the table", x.Scripts[0].Where.Offset, 0x50, "script 1"},
        {"an unknown variable type", firstData + 8 + 1 + 2 + 4 + 4, 9, "variable type 9"},
        {"a data record's ID", firstData, 0x12, "not the ID of its header"},
        {"a count larger than the block", x.Arrays[0].Where.Offset - 4 + 3, 0x7F,
         "more than the block holds"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good.bytes;
        bytes[c.offset] = c.value;
        const TPapyrusRead r = ReadPapyrus(bytes, 61);
        EXPECT_FALSE(r.Understood);
        EXPECT_NE(r.Reason.find(c.reason), std::string::npos) << r.Reason;
        EXPECT_TRUE(r.Index.Instances.empty());
    }
}

// A variant holding a variant holding … costs no stack however deep it goes.
TEST(Papyrus, DeepVariantNestingReads)
{
    TBlock b = SmallBlock();
    const TPapyrusIndex x = ReadPapyrus(b.bytes, 61).Index;
    // The first instance's first variable (Int 7) becomes a million variants deep.
    const size_t at = x.Instances[0].Data.Offset + 8 + 1 + 2 + 4 + 4;
    b.bytes.insert(b.bytes.begin() + long(at), 1'000'000, uint8_t(6));
    const TPapyrusRead r = ReadPapyrus(b.bytes, 61);
    EXPECT_TRUE(r.Understood) << r.Reason;
}

namespace {

std::string Folded(std::string s)
{
    for (char &ch : s)
        ch = char(std::tolower(uint8_t(ch)));
    return s;
}

// The variable type the game writes for a member of type `type`: a struct's name makes a
// Struct (one of the block's structs, or "Script#Struct" for one without instances), any other
// name an Object, "[]" its array. Names are compared regardless of case, `structs` holds them
// folded.
uint8_t VariableTypeOfMember(const std::string &type, const std::set<std::string> &structs)
{
    static const std::map<std::string, uint8_t> kBuiltIn = {
        {"int", 3}, {"float", 4}, {"string", 2}, {"bool", 5}, {"var", 6}};
    std::string base = type;
    const bool array = base.size() > 2 && base.ends_with("[]");
    if (array)
        base.resize(base.size() - 2);
    const std::string folded = Folded(base);
    uint8_t t = kBuiltIn.count(folded) ? kBuiltIn.at(folded) : structs.count(folded) || folded.find('#') != std::string::npos ? 7 : 1;
    if (array)
        t = t == 1 ? 11 : t == 7 ? 17 : t == 2 ? 12 : t == 6 ? 16 : uint8_t(t + 10);
    return t;
}

// Checks that every script instance whose script the block defines to its root carries a
// variable of each member's type, its parents' members first; returns the instances checked.
size_t ExpectInstancesCarryTheirMembers(std::span<const uint8_t> block, const TPapyrusIndex &x,
                                        uint8_t formVersion)
{
    const TPapyrusView v = MakePapyrusView(block, x, formVersion);
    std::map<uint32_t, const TPapyrusScript *> byName;
    for (const TPapyrusScript &s : x.Scripts)
        byName[s.Name] = &s;
    std::set<std::string> structs;
    for (const TPapyrusStruct &s : x.Structs)
        structs.insert(Folded(PapyrusString(block, x, s.Name)));
    const std::vector<int64_t> totals = ScriptMemberTotals(block, x);
    size_t checked = 0;
    for (const TPapyrusInstance &inst : x.Instances) {
        if (totals[inst.Script] < 0)
            continue;
        std::vector<const TPapyrusScript *> chain;
        for (auto it = byName.find(inst.Script); it != byName.end();
             it = byName.find(it->second->Parent))
            chain.insert(chain.begin(), it->second);
        // Each member's variable type and, for objects, structs and their arrays, the type
        // the variable names: the member's, without "[]".
        std::vector<std::pair<uint8_t, std::string>> expected;
        for (const TPapyrusScript *s : chain) {
            for (const TPapyrusPiece &m : MemberPieces(v, *s)) {
                std::string type = m.Text.substr(m.Text.find(" : ") + 3);
                const uint8_t variableType = VariableTypeOfMember(type, structs);
                if (type.ends_with("[]"))
                    type.resize(type.size() - 2);
                const bool named = variableType == 1 || variableType == 7 ||
                                   variableType == 11 || variableType == 17;
                expected.emplace_back(variableType, named ? Folded(type) : "");
            }
        }
        const TInstanceParts parts = InstanceParts(v, inst, true);
        std::vector<std::pair<uint8_t, std::string>> found;
        for (const TPapyrusPiece &p :
             VariablePieces(v, parts.VariablesAt, inst.Data.Offset + inst.Data.Size,
                            inst.Variables)) {
            const uint8_t type = block[p.Span.Offset];
            std::string named;
            if (type == 1 || type == 7 || type == 11 || type == 17) {
                uint32_t index = 0;
                std::memcpy(&index, block.data() + p.Span.Offset + 1, formVersion > 61 ? 4 : 2);
                if (formVersion <= 61 && index == 0xFFFF)
                    std::memcpy(&index, block.data() + p.Span.Offset + 3, 4);
                named = Folded(PapyrusString(block, x, index));
            }
            found.emplace_back(type, named);
        }
        EXPECT_EQ(found, expected) << "instance " << inst.ID << " of "
                                   << PapyrusString(block, x, inst.Script);
        if (found != expected)
            break;
        ++checked;
    }
    return checked;
}

} // namespace

TEST(Papyrus, RealSaveCountsMatchWhatIsKnownOfIt)
{
    const std::string path = realsaves::LaunchEraSample();
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << realsaves::NotFound(path);
    TFOSFile f;
    ASSERT_EQ(LoadFOSFile(f, path), 0);
    const TGlobalData *entry = FindPapyrusEntry(f);
    ASSERT_NE(entry, nullptr);
    const std::span<const uint8_t> block = entry->Data.span();
    const TPapyrusRead r = ReadPapyrus(block, f.FormVersion);
    ASSERT_TRUE(r.Understood) << r.Reason << " at " << r.StoppedAt;
    const TPapyrusIndex &x = r.Index;
    EXPECT_EQ(x.Version, 2);
    EXPECT_EQ(x.Strings.size(), 7512u);
    EXPECT_EQ(x.Scripts.size(), 1145u);
    EXPECT_EQ(x.Structs.size(), 50u);
    EXPECT_EQ(x.Instances.size(), 15955u);
    EXPECT_EQ(x.References.size(), 0u);
    EXPECT_EQ(x.StructInstances.size(), 1528u);
    EXPECT_EQ(x.Arrays.size(), 1093u);
    EXPECT_EQ(x.ActiveScripts.size(), 0u);
    EXPECT_EQ(x.FunctionMessages.size(), 0u);
    EXPECT_EQ(x.SuspendedStacks1.size() + x.SuspendedStacks2.size(), 0u);
    EXPECT_EQ(x.QueuedUnbinds.size(), 0u);
    size_t extraByte = 0, unattached = 0;
    for (const TPapyrusInstance &i : x.Instances) {
        extraByte += (i.Flags & 3) == 3;
        unattached += i.RefID == 0;
    }
    EXPECT_EQ(extraByte, 1u);
    EXPECT_EQ(unattached, 1u);
    // Every instance carries its script's members, parents' first, of their types; no parent
    // is missing; the lists are empty, read in the layout of two lists.
    const TPapyrusHealth h = PapyrusHealth(block, x);
    EXPECT_EQ(h.MismatchedInstances, 0u);
    EXPECT_EQ(h.MissingParentScripts, 0u);
    EXPECT_EQ(ExpectInstancesCarryTheirMembers(block, x, f.FormVersion), x.Instances.size());
    EXPECT_EQ(x.ListLayout, TPapyrusListLayout::TwoLists);
    EXPECT_EQ(x.List1.size() + x.List2.size(), 0u);
    // After the two values of #19: three empty lists' counts and the rest.
    EXPECT_EQ(x.Other.Offset + x.Other.Size, block.size());
    EXPECT_EQ(block.size() - x.Other.Offset + 12, 6625u);
}

// The lines quillmark-cli papyrus prints; a script without a parent counts as undefined unless
// it is one of the engine's roots, in any case.
TEST(Papyrus, SummaryCountsEveryPartAndWhatIsBroken)
{
    TBlock b = SmallBlock();
    TPapyrusRead r = ReadPapyrus(b.bytes, 61);
    ASSERT_TRUE(r.Understood);
    EXPECT_EQ(PapyrusSummaryLines(b.bytes, r.Index),
              (std::vector<std::string>{
                  "Papyrus version: 2", "Strings: 7", "Scripts: 1", "Structs: 1",
                  "Script instances: 2", "References: 0", "Struct instances: 1", "Arrays: 1",
                  "Active scripts: 1", "Function messages: 0", "Suspended stacks: 0 / 0",
                  "Queued unbinds: 0", "Unattached instances: 1", "Undefined scripts: 0",
                  "Instances with mismatched members: 2", "Scripts with a missing parent: 0",
                  "Size: " + std::to_string(b.bytes.size()) + " bytes"}));

    // MyScript's parent becomes the empty string: a stub.
    b.bytes[r.Index.Scripts[0].Where.Offset + 2] = 0;
    b.bytes[r.Index.Scripts[0].Where.Offset + 3] = 0;
    r = ReadPapyrus(b.bytes, 61);
    ASSERT_TRUE(r.Understood);
    EXPECT_EQ(PapyrusHealth(b.bytes, r.Index).UndefinedScripts, 1u);

    for (const char *root : {"ScriptObject", "scriptobject", "Form", "Alias", "ActiveMagicEffect"})
        EXPECT_TRUE(IsRootScript(root)) << root;
    for (const char *other : {"", "MyScript", "ScriptObjectX", "Quest"})
        EXPECT_FALSE(IsRootScript(other)) << other;
}

namespace {

// A block of scripts and script instances only: each script a name, a parent ("" for none)
// and its own members' count; each instance its script's name and its count of Int variables.
struct TScriptDef
{
    std::string name, parent;
    uint32_t members;
};
struct TInstanceDef
{
    std::string script;
    uint32_t variables;
};

TBlock ScriptsBlock(const std::vector<TScriptDef> &scripts,
                    const std::vector<TInstanceDef> &instances)
{
    std::vector<std::string> strings = {"", "Int", "m"};
    const auto index = [&](const std::string &text) {
        for (size_t i = 0; i < strings.size(); ++i)
            if (strings[i] == text)
                return uint32_t(i);
        strings.push_back(text);
        return uint32_t(strings.size() - 1);
    };
    for (const TScriptDef &d : scripts) {
        index(d.name);
        index(d.parent);
    }
    for (const TInstanceDef &i : instances)
        index(i.script);
    TBlock b{61, {}};
    b.u16(2).u16(uint16_t(strings.size()));
    for (const std::string &t : strings)
        b.text(t);
    b.u32(uint32_t(scripts.size())).u32(0);
    for (const TScriptDef &d : scripts) {
        b.str(index(d.name)).str(index(d.parent)).u32(d.members);
        for (uint32_t m = 0; m < d.members; ++m)
            b.str(2).str(1);
    }
    b.u32(uint32_t(instances.size()));
    for (size_t i = 0; i < instances.size(); ++i)
        b.u64(0x100 + i).str(index(instances[i].script)).u16(0).u16(0).refID(0x400001).u8(0);
    b.u32(0).u32(0).u32(0); // references, struct instances, arrays
    b.u32(1).u32(0);        // next stack ID, active scripts
    for (size_t i = 0; i < instances.size(); ++i) {
        b.u64(0x100 + i).u8(0).str(0).u32(0).u32(instances[i].variables);
        for (uint32_t v = 0; v < instances[i].variables; ++v)
            b.u8(3).u32(v);
    }
    b.u32(0).u32(0).u32(0);
    EmptyLists(b);
    return b;
}

} // namespace

// An instance carries a variable for each member of its script and its parents; a parent is
// a script of the block or a root script. Only scripts known to their root are checked.
TEST(PapyrusHealth, MismatchedMembersAndMissingParents)
{
    struct Case
    {
        const char *what;
        std::vector<TScriptDef> scripts;
        std::vector<TInstanceDef> instances;
        size_t mismatched, missingParents;
    };
    const std::vector<TScriptDef> chain = {
        {"Base", "ScriptObject", 2}, {"Mid", "Base", 1}, {"Leaf", "Mid", 3}};
    const Case cases[] = {
        {"the parents' members count", chain, {{"Base", 2}, {"Mid", 3}, {"Leaf", 6}}, 0, 0},
        {"own members only is short", chain, {{"Leaf", 3}, {"Mid", 1}, {"Base", 2}}, 2, 0},
        {"more than the members", chain, {{"Base", 3}}, 1, 0},
        {"parents named in another case", {{"base", "ScriptObject", 1}, {"Leaf", "BASE", 1}},
         {{"Leaf", 2}, {"Leaf", 1}}, 1, 0},
        {"a root script not in the block is a parent of none",
         {{"A", "Form", 1}, {"B", "ActiveMagicEffect", 0}}, {{"A", 1}, {"B", 1}}, 1, 0},
        {"a missing parent: its children are not known either",
         {{"A", "GoneMod:Base", 1}, {"B", "A", 1}, {"C", "Gone2", 0}},
         {{"A", 5}, {"B", 0}}, 0, 2},
        {"an undefined script's instances are not checked",
         {{"Stub", "", 0}, {"Child", "Stub", 1}}, {{"Stub", 3}, {"Child", 1}}, 0, 0},
        {"parents in a loop are not known", {{"A", "B", 1}, {"B", "A", 1}, {"C", "C", 0}},
         {{"A", 2}, {"B", 9}, {"C", 1}}, 0, 0},
        {"an instance of a script not in the block", chain, {{"Elsewhere", 4}}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TBlock b = ScriptsBlock(c.scripts, c.instances);
        const TPapyrusRead r = ReadPapyrus(b.bytes, 61);
        ASSERT_TRUE(r.Understood) << r.Reason;
        const TPapyrusHealth h = PapyrusHealth(b.bytes, r.Index);
        EXPECT_EQ(h.MismatchedInstances, c.mismatched);
        EXPECT_EQ(h.MissingParentScripts, c.missingParents);
    }
    // The totals themselves, by the string that names each script.
    const TBlock b = ScriptsBlock(chain, {});
    const TPapyrusRead r = ReadPapyrus(b.bytes, 61);
    ASSERT_TRUE(r.Understood) << r.Reason;
    const std::vector<int64_t> totals = ScriptMemberTotals(b.bytes, r.Index);
    std::vector<int64_t> ofScripts;
    for (const TPapyrusScript &script : r.Index.Scripts)
        ofScripts.push_back(totals[script.Name]);
    EXPECT_EQ(ofScripts, (std::vector<int64_t>{2, 3, 6}));
    EXPECT_EQ(totals[0], -1); // the empty string names no script
}

namespace {

// The two layouts of the lists after the suspended stacks, and what is in neither.
void TwoListsWithEntries(TBlock &b)
{
    b.u32(1).u32(5);                            // a, then b
    // {u32, Int}: the Int's last byte, read in the other layout, starts a count of unbinds
    // past the block's end.
    b.u32(1).u32(7).u8(3).u32(0xFF000000);
    b.u32(1).u64(0x10);                         // one ID
    b.u32(2).u64(0x11).u32(0).u64(0x11).u32(1); // two unbinds of one instance
}
void IDsOnlyWithEntries(TBlock &b)
{
    b.u32(0);
    b.u32(2).u64(0x000001FEC043FFFFull).u64(0x000001FA5644FFFFull); // IDs as handles look
    b.u32(1).u64(0x10).u32(3);
}
void UnbindAfterEmptyLists(TBlock &b)
{
    b.u32(0).u32(0).u32(0);
    b.u32(1).u64(0x10).u32(0);
}
void ListTooLong(TBlock &b)
{
    b.u32(0).u32(0x00FFFFFF);
}

} // namespace

// Every save seen holds these lists empty, and two careful readers lay them out differently:
// the layout after which the block reads is kept; when both read and either finds an element,
// or neither reads, the block is not understood.
TEST(Papyrus, ListsAfterTheSuspendedStacksReadInTheLayoutThatFits)
{
    struct Case
    {
        const char *what;
        void (*lists)(TBlock &);
        bool understood;
        TPapyrusListLayout layout;
        size_t list1, ids, unbinds;
        const char *reason;
    };
    const Case cases[] = {
        {"all empty", EmptyLists, true, TPapyrusListLayout::TwoLists, 0, 0, 0, ""},
        {"two lists", TwoListsWithEntries, true, TPapyrusListLayout::TwoLists, 1, 1, 2, ""},
        {"IDs only", IDsOnlyWithEntries, true, TPapyrusListLayout::IDsOnly, 0, 2, 1, ""},
        {"both read, one finds an unbind", UnbindAfterEmptyLists, false, {}, 0, 0, 0,
         "both layouts of them read"},
        // The active script before them is judged by what follows it, and fits no reading.
        {"neither reads", ListTooLong, false, {}, 0, 0, 0, "fits what follows"},
    };
    for (const Case &c : cases) {
        for (uint8_t formVersion : {61, 68}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(formVersion));
            const TBlock b = SmallBlock(formVersion, c.lists);
            const TPapyrusRead r = ReadPapyrus(b.bytes, formVersion);
            ASSERT_EQ(r.Understood, c.understood) << r.Reason;
            if (!c.understood) {
                EXPECT_NE(r.Reason.find(c.reason), std::string::npos) << r.Reason;
                continue;
            }
            const TPapyrusIndex &x = r.Index;
            EXPECT_EQ(x.ListLayout, c.layout);
            EXPECT_EQ(x.List1.size(), c.list1);
            EXPECT_EQ(x.List2.size(), c.ids);
            EXPECT_EQ(x.QueuedUnbinds.size(), c.unbinds);
            // What follows is the other VM data the block ends with.
            EXPECT_EQ(x.Other.Size, 10u);
            EXPECT_EQ(x.Other.Offset + x.Other.Size, b.bytes.size());
        }
    }
}

namespace {

// Tells the unbinds' IDs apart from the other names.
class TUnbindNames : public TPapyrusNameSink
{
public:
    void record(TPapyrusRecord kind, size_t) override { m_inUnbind = kind == TPapyrusRecord::QueuedUnbind; }
    void object(uint64_t id) override
    {
        if (m_inUnbind)
            ids.push_back(id);
    }
    void script(uint32_t) override {}
    std::vector<uint64_t> ids;

private:
    bool m_inUnbind = false;
};

} // namespace

// Only the layout that is kept tells its names: the one tried and dropped stays silent.
TEST(Papyrus, OnlyTheKeptListLayoutNamesItsUnbinds)
{
    for (void (*lists)(TBlock &) : {TwoListsWithEntries, IDsOnlyWithEntries}) {
        const TBlock b = SmallBlock(68, lists);
        TUnbindNames names;
        const TPapyrusRead r = ReadPapyrus(b.bytes, 68, &names);
        ASSERT_TRUE(r.Understood) << r.Reason;
        const std::vector<uint64_t> expected =
            lists == TwoListsWithEntries ? std::vector<uint64_t>{0x11, 0x11}
                                         : std::vector<uint64_t>{0x10};
        EXPECT_EQ(names.ids, expected);
    }
}

// The synthetic block carries every element kind of the format and reads exactly at both
// string widths, the disputed parts of its active scripts decided one way each.
TEST(Papyrus, SampleBlockReadsExactly)
{
    struct Case
    {
        uint8_t formVersion;
        uint32_t instances;
        bool lists;
        uint32_t strings; // asked for; the block holds at least its own
    };
    std::vector<Case> cases;
    for (uint8_t formVersion : {61, 68})
        for (uint32_t instances : {4u, 200u, 5000u})
            cases.push_back({formVersion, instances, false, 0});
    // The lists asked for; string tables of a real save's size and past 16-bit indexes.
    for (uint8_t formVersion : {61, 68}) {
        cases.push_back({formVersion, 200, true, 0});
        cases.push_back({formVersion, 300, false, 7512});
        cases.push_back({formVersion, 3000, true, 70'000});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.formVersion) + " " + std::to_string(c.instances) + " " +
                     std::to_string(c.lists) + " " + std::to_string(c.strings));
        const TPapyrusSampleOptions o{.Instances = c.instances,
                                      .Seed = 7,
                                      .FormVersion = c.formVersion,
                                      .Strings = c.strings,
                                      .Lists = c.lists};
        const std::vector<uint8_t> block = MakePapyrusBlock(o);
        EXPECT_EQ(MakePapyrusBlock(o), block);
        const TPapyrusRead r = ReadPapyrus(block, c.formVersion);
        ASSERT_TRUE(r.Understood) << r.Reason << " at " << r.StoppedAt;
        const TPapyrusIndex &x = r.Index;
        EXPECT_EQ(x.Version, c.formVersion > 61 ? 3 : 2);
        if (c.strings != 0) {
            EXPECT_EQ(x.Strings.size(), c.strings);
        }
        EXPECT_EQ(x.Scripts.size(), kSampleScripts);
        EXPECT_EQ(x.Structs.size(), kSampleStructs);
        EXPECT_EQ(x.Instances.size(), c.instances);
        EXPECT_EQ(x.References.size(), kSampleReferences);
        EXPECT_EQ(x.StructInstances.size(), 1 + c.instances / 10);
        EXPECT_EQ(x.Arrays.size(), kSampleArrays);
        ASSERT_EQ(x.ActiveScripts.size(), kSampleActiveScripts);
        for (const TPapyrusActiveScript &a : x.ActiveScripts)
            EXPECT_EQ(a.Frames, 1u);
        EXPECT_EQ(x.FunctionMessages.size(), 1u);
        EXPECT_EQ(x.SuspendedStacks1.size(), 1u);
        EXPECT_EQ(x.SuspendedStacks2.size(), 0u);
        EXPECT_EQ(x.ListLayout, TPapyrusListLayout::TwoLists);
        EXPECT_EQ(x.List1.size(), c.lists ? 1u : 0u);
        EXPECT_EQ(x.List2.size(), c.lists ? 1u : 0u);
        EXPECT_EQ(x.QueuedUnbinds.size(), c.lists ? 2u : 0u);
        EXPECT_EQ(x.Other.Size, 10u);
        const TPapyrusHealth h = PapyrusHealth(block, x);
        EXPECT_EQ(h.UnattachedInstances, 1u);
        EXPECT_EQ(h.UndefinedScripts, kSampleUndefinedScripts);
        EXPECT_EQ(h.MismatchedInstances, 0u);
        EXPECT_EQ(h.MissingParentScripts, 0u);
        // All but the two stubs' instances are of scripts known to their root, and carry
        // their members' types.
        EXPECT_EQ(ExpectInstancesCarryTheirMembers(block, x, c.formVersion), c.instances - 2);
        // The bound the block is reserved at and the CLI's limit rest on.
        EXPECT_LE(block.size(), MaxPapyrusBlockSize(c.instances, c.strings));
    }
}

// Past 0xFFFF strings, a narrow string index is 0xFFFF and the index in 32 bits; String
// variables name texts there.
TEST(Papyrus, SampleStringsPastSixteenBitsEscape)
{
    const std::vector<uint8_t> block = MakePapyrusBlock(
        {.Instances = 400, .Seed = 2, .FormVersion = 61, .Strings = 70'000});
    const TPapyrusRead r = ReadPapyrus(block, 61);
    ASSERT_TRUE(r.Understood) << r.Reason;
    const TPapyrusIndex &x = r.Index;
    const TPapyrusView v = MakePapyrusView(block, x, 61);
    std::set<std::string> farTexts;
    for (uint32_t i = 0xFFFF; i < x.Strings.size(); ++i)
        farTexts.insert("String \"" + PapyrusString(block, x, i) + "\"");
    size_t escaped = 0;
    for (const TPapyrusInstance &inst : x.Instances) {
        const TInstanceParts parts = InstanceParts(v, inst, true);
        for (const TPapyrusPiece &p : VariablePieces(
                 v, parts.VariablesAt, inst.Data.Offset + inst.Data.Size, inst.Variables)) {
            if (block[p.Span.Offset] != 2 || p.Span.Size != 7)
                continue;
            ++escaped;
            EXPECT_TRUE(farTexts.count(p.Text)) << p.Text;
        }
    }
    EXPECT_GT(escaped, 0u);
}

// A save's sample hands the block its forms; the first instance stays unattached whatever
// they are, the others take them in turn.
TEST(Papyrus, SampleBlockAttachesInstancesToTheGivenForms)
{
    const std::vector<uint32_t> refIDs = {0x000007, 0x41ED6B, 0x800001};
    const std::vector<uint8_t> block = MakePapyrusBlock({8, 3, 68, refIDs});
    const TPapyrusRead r = ReadPapyrus(block, 68);
    ASSERT_TRUE(r.Understood) << r.Reason;
    ASSERT_EQ(r.Index.Instances.size(), 8u);
    EXPECT_EQ(r.Index.Instances[0].RefID, 0u);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(r.Index.Instances[i].RefID, refIDs[(i - 1) % 3]) << i;
}

namespace {

// Where an instance's RefID leads in `f`, worked out from the save's lists alone.
struct TInstanceForm
{
    TOwner Owner;
    bool Exists = false; // created forms only: a change form has the RefID
};

TInstanceForm ResolveInstance(const TFOSFile &f, const std::set<uint32_t> &changeForms,
                              uint32_t refID)
{
    const uint32_t kind = refID >> 22, value = refID & 0x3FFFFF;
    switch (kind) {
    case 0:
        if (value == 0 || value > f.FormIDArray.size())
            return {{TOwnerKind::MissingFormIDEntry, value}};
        return {OwnerOfFormID(f, FormIDOfEntry(f.FormIDArray[value - 1]))};
    case 1:
        return {OwnerOfFormID(f, value)};
    case 2:
        return {{TOwnerKind::Created, 0}, changeForms.count(refID) != 0};
    default:
        return {{TOwnerKind::Unknown, 0}};
    }
}

uint32_t RefIDNumber(const TFormID &id)
{
    return uint32_t{id[0]} << 16 | uint32_t{id[1]} << 8 | id[2];
}

} // namespace

// The script block of a sample save reads exactly at both form versions, from the fewest
// instances to more than a 16-bit count holds, with what the options ask for.
TEST(PapyrusSampleSave, BlockReadsExactlyWithTheInstancesAsked)
{
    struct Case
    {
        uint8_t formVersion;
        uint32_t forms;
        uint32_t scripts;
        size_t instances;
        size_t strings; // 0: only the block's own
    };
    const Case cases[] = {
        {68, 2000, 0, 2000 * kSampleScriptsPerForm, 0}, // the default sample
        {61, 300, 0, 300 * kSampleScriptsPerForm, 577},
        {68, 0, 0, 4, 0}, // no change forms: the fewest a block holds
        {61, 1, 0, 4, 1}, // a table of a few strings holds the block's own
        {61, 10, 4, 4, 19},
        {68, 10, 5, 5, 0},
        {61, 50, 300'000, 300'000, 96},
        {68, 50, 300'000, 300'000, 0},
        // As many change forms as the real save of form version 61, and its string table.
        {61, 3902, 0, 3902 * kSampleScriptsPerForm, 7512},
        {68, 3902, 0, 3902 * kSampleScriptsPerForm, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.formVersion) + " " + std::to_string(c.forms) + " " +
                     std::to_string(c.scripts));
        const TSampleOptions o{
            .Forms = c.forms, .Seed = 4, .FormVersion = c.formVersion, .Scripts = c.scripts};
        EXPECT_EQ(SampleScripts(o), c.instances);
        const TFOSFile f = MakeSampleSave(o);
        const TGlobalData *entry = FindPapyrusEntry(f);
        ASSERT_NE(entry, nullptr);
        const std::span<const uint8_t> block = entry->Data.span();
        const TPapyrusRead r = ReadPapyrus(block, f.FormVersion);
        ASSERT_TRUE(r.Understood) << r.Reason << " at " << r.StoppedAt;
        const TPapyrusIndex &x = r.Index;
        EXPECT_EQ(x.Version, c.formVersion > 61 ? 3 : 2);
        EXPECT_EQ(x.Instances.size(), c.instances);
        EXPECT_EQ(SampleStrings(o), c.strings);
        if (c.strings > 100) {
            EXPECT_EQ(x.Strings.size(), c.strings);
        } else {
            EXPECT_LT(x.Strings.size(), 100u);
        }
        EXPECT_EQ(x.Scripts.size(), kSampleScripts);
        EXPECT_EQ(x.StructInstances.size(), 1 + c.instances / 10);
        EXPECT_EQ(x.Arrays.size(), kSampleArrays);
        std::set<uint8_t> elementTypes;
        for (const TPapyrusArray &a : x.Arrays)
            elementTypes.insert(a.ElementType);
        EXPECT_GE(elementTypes.size(), 5u);
        ASSERT_EQ(x.ActiveScripts.size(), kSampleActiveScripts);
        EXPECT_GT(x.ActiveScripts[0].Frames, 0u);
        EXPECT_EQ(x.FunctionMessages.size(), 1u);
        EXPECT_EQ(x.SuspendedStacks1.size() + x.SuspendedStacks2.size(), 1u);
        // As in every save seen, the lists before the unbinds and the unbinds are empty.
        EXPECT_EQ(x.List1.size() + x.List2.size() + x.QueuedUnbinds.size(), 0u);
        const TPapyrusHealth h = PapyrusHealth(block, x);
        EXPECT_EQ(h.UnattachedInstances, 1u);
        EXPECT_EQ(h.UndefinedScripts, kSampleUndefinedScripts);
        EXPECT_EQ(h.MismatchedInstances, 0u);
        EXPECT_EQ(h.MissingParentScripts, 0u);
        // The undefined scripts have instances of their own.
        std::set<uint32_t> undefined;
        for (const TPapyrusScript &s : x.Scripts) {
            if (PapyrusString(block, x, s.Parent).empty() &&
                !IsRootScript(PapyrusString(block, x, s.Name)))
                undefined.insert(s.Name);
        }
        std::set<uint32_t> undefinedUsed;
        for (const TPapyrusInstance &i : x.Instances) {
            if (undefined.count(i.Script))
                undefinedUsed.insert(i.Script);
        }
        EXPECT_EQ(undefinedUsed.size(), kSampleUndefinedScripts);
    }
    // Left to the options, the instances follow the change forms, within the bounds.
    EXPECT_EQ(SampleScripts({.Forms = 50'000'000}), kMaxSampleScripts);
    EXPECT_EQ(SampleScripts({.Forms = 7, .Scripts = kMaxSampleScripts + 1}), kMaxSampleScripts);
    EXPECT_LT(MaxPapyrusBlockSize(kMaxSampleScripts), uint64_t{1} << 31);
}

// Instances are attached to forms the save itself makes sense of: through its Form ID array to
// its plugins, regular and light, to the base game, and to forms created in the save, a few of
// which are gone.
TEST(PapyrusSampleSave, InstancesBelongToTheSamplesPlugins)
{
    for (uint8_t formVersion : {61, 68}) {
        SCOPED_TRACE(int(formVersion));
        const TFOSFile f = MakeSampleSave({.Forms = 500, .Seed = 3, .FormVersion = formVersion});
        const std::span<const uint8_t> block = FindPapyrusEntry(f)->Data.span();
        const TPapyrusRead r = ReadPapyrus(block, f.FormVersion);
        ASSERT_TRUE(r.Understood) << r.Reason;
        std::set<uint32_t> changeForms;
        for (const TChangeForm &cf : f.ChangeForms)
            changeForms.insert(RefIDNumber(cf.FormID));

        std::map<uint32_t, size_t> ofPlugin, ofLightPlugin;
        size_t unattached = 0, created = 0, gone = 0, onChangeForms = 0;
        for (const TPapyrusInstance &i : r.Index.Instances) {
            if (i.RefID == 0) {
                ++unattached;
                continue;
            }
            onChangeForms += changeForms.count(i.RefID);
            const TInstanceForm form = ResolveInstance(f, changeForms, i.RefID);
            switch (form.Owner.Kind) {
            case TOwnerKind::Plugin:
                ++ofPlugin[form.Owner.Index];
                break;
            case TOwnerKind::LightPlugin:
                ++ofLightPlugin[form.Owner.Index];
                break;
            case TOwnerKind::Created:
                ++created;
                gone += !form.Exists;
                break;
            default:
                ADD_FAILURE() << "instance " << i.ID << " of RefID " << i.RefID << " has "
                              << OwnerText(f, form.Owner);
            }
        }
        const size_t instances = r.Index.Instances.size();
        EXPECT_EQ(unattached, 1u);
        // Every plugin owns some of the attached instances, none all of them; light plugins
        // only when the save lists them.
        EXPECT_EQ(ofPlugin.size(), f.PluginInfo.Plugins.size());
        EXPECT_EQ(ofLightPlugin.size(), f.PluginInfo.LightPlugins.size());
        for (const auto *owners : {&ofPlugin, &ofLightPlugin}) {
            for (const auto &[index, count] : *owners) {
                EXPECT_GT(count, 0u) << index;
                EXPECT_LT(count, instances - unattached) << index;
            }
        }
        // The mods' own: reached through Form ID array entries, not as the base game's.
        const std::optional<TOwner> mod = FindPlugin(f, "Quillmark Test.esp");
        ASSERT_TRUE(mod.has_value());
        EXPECT_GT(ofPlugin[mod->Index], 1u);
        // Most instances are on forms the save changed; some on created forms that are gone.
        EXPECT_GT(onChangeForms, instances / 2);
        EXPECT_GT(created, gone);
        EXPECT_GT(gone, 0u);
    }
}

// The block changes nothing of how a sample saves: written in Normal mode and loaded, it is
// the sample's block and reads again, and the file saves again byte for byte.
TEST(PapyrusSampleSave, NormalSaveRoundTripsByteIdentical)
{
    for (uint8_t formVersion : {61, 68}) {
        SCOPED_TRACE(int(formVersion));
        test::TempDir dir;
        TFOSFile sample =
            MakeSampleSave({.Forms = 200, .Seed = 9, .FormVersion = formVersion, .Scripts = 3000});
        const std::vector<uint8_t> block = FindPapyrusEntry(sample)->Data.toVector();
        ASSERT_EQ(SaveFOSFile(sample, dir.file("a.fos")), 0);
        TFOSFile loaded;
        ASSERT_EQ(LoadFOSFile(loaded, dir.file("a.fos")), 0);
        const TGlobalData *entry = FindPapyrusEntry(loaded);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Data.toVector(), block);
        const TPapyrusRead r = ReadPapyrus(entry->Data.span(), loaded.FormVersion);
        ASSERT_TRUE(r.Understood) << r.Reason;
        EXPECT_EQ(r.Index.Instances.size(), 3000u);
        ASSERT_EQ(SaveFOSFile(loaded, dir.file("b.fos")), 0);
        EXPECT_EQ(test::readFile(dir.file("a.fos")), test::readFile(dir.file("b.fos")));
    }
}

// Global data 1002 holds a count, then that many pairs of forms with a byte each, as both real
// saves have it; the sample's forms are its change forms.
TEST(PapyrusSampleSave, GlobalData1002HoldsPairsOfTheSamplesForms)
{
    struct Case
    {
        uint8_t formVersion;
        uint32_t forms, scripts;
    };
    const Case cases[] = {{68, 2000, 0}, {61, 300, 0}, {68, 0, 0}, {61, 50, 1'000'000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.formVersion) + " " + std::to_string(c.forms) + " " +
                     std::to_string(c.scripts));
        const TFOSFile f = MakeSampleSave(
            {.Forms = c.forms, .Seed = 6, .FormVersion = c.formVersion, .Scripts = c.scripts});
        const TGlobalData *entry = nullptr;
        for (const TGlobalData &g : f.GlobalDataTable3)
            if (g.Type == 1002)
                entry = &g;
        ASSERT_NE(entry, nullptr);
        const std::vector<uint8_t> bytes = entry->Data.toVector();
        ASSERT_GE(bytes.size(), 4u);
        uint32_t count = 0;
        std::memcpy(&count, bytes.data(), 4);
        EXPECT_GE(count, 1u);
        EXPECT_LE(count, 4u);
        ASSERT_EQ(bytes.size(), 4 + size_t{count} * 7);
        std::set<uint32_t> changeForms;
        for (const TChangeForm &cf : f.ChangeForms)
            changeForms.insert(RefIDNumber(cf.FormID));
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t *pair = bytes.data() + 4 + 7 * i;
            for (const uint8_t *refID : {pair, pair + 3}) {
                const uint32_t n = uint32_t{refID[0]} << 16 | uint32_t{refID[1]} << 8 | refID[2];
                if (c.forms != 0)
                    EXPECT_TRUE(changeForms.count(n)) << std::hex << n;
                else
                    EXPECT_EQ(n >> 22, 1u) << std::hex << n; // the base game's
            }
            EXPECT_LE(pair[6], 1);
        }
    }
}
