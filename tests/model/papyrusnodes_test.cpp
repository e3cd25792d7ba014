/*
 * Checks the nodes that the save tree shows below the script-engine entry of global data table 3:
 * which exist, their captions, their bytes, and how the reading behind them is cached. Tests build
 * a TScriptSave, a sample save with a generated block in that entry, and ask ChildCount, NodeInfo
 * and NodeExists about paths made by its helpers. Those calls share a TPapyrusCache, which keeps
 * one reading per entry until it is told to forget it. A change to the entry's bytes therefore has
 * to come before the first query, or be followed by forget().
 */
#include "model/papyrus/papyrussample.h"
#include "model/save/fossample.h"
#include "model/structure/nodetable.h"
#include "model/structure/papyrusnodes.h"
#include "model/structure/treesearch.h"
#include "model/text/vocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

const auto P = TNodePath::of;

// A sample save whose script-engine entry holds the synthetic block of `instances` instances
// (whatever the save sample itself puts there), with its position in table 3.
struct TScriptSave
{
    TFOSFile f;
    // Stays -1 when the sample has no entry of the script-engine type; setBlock() indexes with it,
    // so the constructor's search has to run first.
    int entry = -1;

    // The form version goes both to the save and to the block, because the block is read at the
    // width that the save's version selects.
    explicit TScriptSave(uint32_t instances = 20, uint8_t formVersion = 68)
        : f(MakeSampleSave({10, 1, formVersion}))
    {
        for (size_t i = 0; i < f.GlobalDataTable3.size(); ++i)
            if (f.GlobalDataTable3[i].Type == kPapyrusEntryType)
                entry = int(i);
        // With entries in the lists, so that the unbinds have nodes.
        setBlock(MakePapyrusBlock(
            {.Instances = instances, .Seed = 5, .FormVersion = formVersion, .Lists = true}));
    }
    void setBlock(std::vector<uint8_t> bytes)
    {
        TGlobalData &e = f.GlobalDataTable3.at(size_t(entry));
        // The length is taken before the bytes are moved away; after the move the vector could no
        // longer tell its size.
        e.Length = uint32_t(bytes.size());
        e.Data = TBytes(std::move(bytes));
    }
    TNodePath papyrus() const { return P({secGlobalData3, entry, gdPapyrus}); }
    // Each number goes one level deeper, so under({pgInstances, 7, 1}) is the second child of
    // instance 7, and an empty list gives the Papyrus node itself.
    TNodePath under(std::initializer_list<int> sub) const
    {
        TNodePath p = papyrus();
        for (int s : sub)
            p = p.child(s);
        return p;
    }
};

TEST(PapyrusNodes, OnlyTheScriptEngineEntryHasAPapyrusNodeAfterItsData)
{
    TScriptSave s;
    ASSERT_GE(s.entry, 0);
    TPapyrusCache cache;
    for (int e = 0; e < int(s.f.GlobalDataTable3.size()); ++e) {
        const bool script = e == s.entry;
        // The shared cache is asked about entries of other types too; they keep their three
        // children, and the path to a fourth gives an empty caption.
        EXPECT_EQ(ChildCount(s.f, P({secGlobalData3, e}), &cache), script ? 4 : 3) << e;
        EXPECT_EQ(NodeInfo(s.f, P({secGlobalData3, e, gdData}), &cache).Caption, "Data");
        EXPECT_EQ(NodeInfo(s.f, P({secGlobalData3, e, gdPapyrus}), &cache).Caption,
                  script ? "Papyrus" : "")
            << e;
    }
    // The other tables have no such node, whatever their types.
    s.f.GlobalDataTable1.at(0).Type = kPapyrusEntryType;
    // The type alone is not enough: the entry must also be in table 3.
    EXPECT_EQ(ChildCount(s.f, P({secGlobalData1, 0}), &cache), 3);
}

TEST(PapyrusNodes, GroupsInOrderWithTheirCounts)
{
    TScriptSave s(20);
    TPapyrusCache cache;
    // The position in this list is the group's number in the path, so its order has to match the
    // pg constants. The counts belong to the sample block of 20 instances with seed 5 and change
    // with its generator.
    const std::vector<std::string> expected = {"Strings (57)",
                                               "Scripts (22)",
                                               "Structs (2)",
                                               "Script instances (20)",
                                               "References (3)",
                                               "Struct instances (3)",
                                               "Arrays (9)",
                                               "Active scripts (2)",
                                               "Function messages (1)",
                                               "Suspended stacks (1)",
                                               "Queued unbinds (2)",
                                               "Other VM data (10 bytes)"};
    ASSERT_EQ(ChildCount(s.f, s.papyrus(), &cache), int(expected.size()));
    for (int g = 0; g < int(expected.size()); ++g) {
        const TNodeInfo info = NodeInfo(s.f, s.under({g}), &cache);
        EXPECT_EQ(info.Caption, expected[size_t(g)]);
        // Only the other VM data is bytes of its own; the lists are labels.
        EXPECT_EQ(info.Kind, g == pgOther ? nkPapyrus : nkLabel) << g;
    }
    EXPECT_EQ(ChildCount(s.f, s.under({pgInstances}), &cache), 20);
    // Children count from 0, so 19 is the last instance and 20 the first path past the end.
    EXPECT_FALSE(NodeExists(s.f, s.under({pgInstances, 20}), &cache));
    EXPECT_FALSE(NodeExists(s.f, s.under({kPapyrusGroupCount}), &cache));
}

TEST(PapyrusNodes, ElementsAndTheirChildren)
{
    // Form version 61 instead of the default 68, so that captions are also checked on a block of
    // the other width.
    TScriptSave s(20, 61);
    TPapyrusCache cache;
    const auto caption = [&](std::initializer_list<int> sub) {
        return NodeInfo(s.f, s.under(sub), &cache).Caption;
    };
    EXPECT_EQ(caption({pgStrings, 1}), "[1] \"ScriptObject\"");
    EXPECT_EQ(caption({pgScripts, 5}), "SampleMod:Script1 : Form");
    EXPECT_EQ(caption({pgScripts, 7}), "SampleMod:Script3 : Actor");
    EXPECT_EQ(caption({pgScripts, 7, 1}), "speed : Float");
    EXPECT_EQ(caption({pgStructs, 0, 0}), "count : Int");
    // Instance 7: in a state; its variables after the form and the state.
    const std::string instance = caption({pgInstances, 7});
    // Only the end is compared: the sample's handles count up from 0x1000, which gives instance 7
    // the handle 0x1007.
    EXPECT_TRUE(instance.ends_with(" 0x0000000000001007")) << instance;
    EXPECT_EQ(caption({pgInstances, 7, 1}), "State: waiting");
    EXPECT_EQ(caption({pgInstances, 6, 1}), "State: (default)");
    EXPECT_EQ(caption({pgInstances, 0, 0}), "Form: none");
    // A reference has no form line, so its state is child 0 and its variables start at child 1;
    // below, child 1 is variable [0].
    EXPECT_EQ(caption({pgReferences, 0, 0}), "State: (default)");
    EXPECT_EQ(caption({pgReferences, 2, 1}), "[0] Int 14");
    EXPECT_EQ(caption({pgArrays, 2}), "0x0000000000003002 Array of Int [3]");
    // Array elements have no lines before them, so here the child number and the shown index are
    // the same.
    EXPECT_EQ(caption({pgArrays, 2, 2}), "[2] Int 14");
    EXPECT_EQ(caption({pgActiveScripts, 1, 0}), "[0] SampleMod:Script1.OnUpdate");
    EXPECT_EQ(caption({pgActiveScripts, 1, 0, 0}), "Script: SampleMod:Script1");
    EXPECT_EQ(caption({pgActiveScripts, 1, 0, 1}), "Function: OnUpdate");
    EXPECT_EQ(caption({pgActiveScripts, 1, 0, 2}), "Instruction pointer: 2");
    // Script, function and instruction pointer take children 0 to 2, so child 5 shows index 5 - 3
    // = 2.
    EXPECT_EQ(caption({pgActiveScripts, 1, 0, 5}), "[2] callmethod OnInit name none 1 true");
    EXPECT_EQ(ChildCount(s.f, s.under({pgActiveScripts, 1, 0}), &cache), 3 + 4);
    EXPECT_EQ(caption({pgSuspendedStacks, 0}), "[0] stack 2: SampleMod:Script1.OnUpdate");

    // Every instance shows its form and state, then as many variables as the texts read from
    // its record, none of them a text of bytes that do not read.
    const std::shared_ptr<const TPapyrusTree> tree = cache.held(s.entry);
    ASSERT_TRUE(tree);
    const TPapyrusIndex &x = tree->read().Index;
    const TPapyrusView v = tree->view();
    for (int i = 0; i < 20; ++i) {
        const TPapyrusInstance &inst = x.Instances[size_t(i)];
        const TInstanceParts parts = InstanceParts(v, inst, true);
        // Reading starts behind the fixed parts of the record and is bounded by the end of that
        // record.
        const auto read =
            VariablePieces(v, parts.VariablesAt, inst.Data.Offset + inst.Data.Size, inst.Variables);
        // Two lines, form and state, come before the variables, so child c is variable c - 2:
        // child 2 starts with "[0] ".
        ASSERT_EQ(ChildCount(s.f, s.under({pgInstances, i}), &cache), 2 + int(read.size())) << i;
        for (int c = 2; c < 2 + int(read.size()); ++c) {
            // Built by appending: GCC 12 at -O3 warns falsely of `"[" + std::string&&`.
            std::string expected = "[";
            expected += std::to_string(c - 2);
            expected += "] ";
            expected += read[size_t(c - 2)].Text;
            EXPECT_EQ(caption({pgInstances, i, c}), expected);
        }
    }
}

TEST(PapyrusNodes, BytesOfANodeAreItsPartsOfTheBlock)
{
    TScriptSave s(20);
    TPapyrusCache cache;
    const TNodeInfo instance = NodeInfo(s.f, s.under({pgInstances, 3}), &cache);
    ASSERT_EQ(instance.Kind, nkPapyrus);
    // An instance lies in two places of the block, its header and its data record; the count is
    // asserted before the spans are indexed.
    ASSERT_EQ(instance.Papyrus.Parts, 2);
    const TPapyrusIndex &x = instance.Papyrus.Tree->read().Index;
    EXPECT_EQ(instance.Papyrus.Spans[0].Offset, x.Instances[3].Where.Offset);
    EXPECT_EQ(instance.Papyrus.Spans[1].Offset, x.Instances[3].Data.Offset);
    EXPECT_EQ(instance.Papyrus.Spans[1].Size, x.Instances[3].Data.Size);

    // A variable's bytes: its type byte first, inside its instance's data record.
    const TNodeInfo variable = NodeInfo(s.f, s.under({pgInstances, 3, 2}), &cache);
    ASSERT_EQ(variable.Papyrus.Parts, 1);
    const TPapyrusSpan v = variable.Papyrus.Spans[0];
    EXPECT_GE(v.Offset, x.Instances[3].Data.Offset);
    EXPECT_LE(v.Offset + v.Size, x.Instances[3].Data.Offset + x.Instances[3].Data.Size);

    // The form's bytes are the RefID's three bytes in the header.
    const TNodeInfo form = NodeInfo(s.f, s.under({pgInstances, 3, 0}), &cache);
    const TBytes &block = form.Papyrus.Tree->bytes();
    const TPapyrusSpan r = form.Papyrus.Spans[0];
    ASSERT_EQ(r.Size, 3u);
    // The RefID is stored with its highest byte first: 40 00 14 would be 0x400014.
    EXPECT_EQ(uint32_t(block[r.Offset]) << 16 | uint32_t(block[r.Offset + 1]) << 8 |
                  block[r.Offset + 2],
              x.Instances[3].RefID);

    const TNodeInfo other = NodeInfo(s.f, s.under({pgOther}), &cache);
    // The last group has to reach exactly to the end of the block, with no bytes left over behind
    // it.
    EXPECT_EQ(other.Papyrus.Spans[0].Offset + other.Papyrus.Spans[0].Size, block.size());
}

TEST(PapyrusNodes, FormsAreResolvedAgainstTheSave)
{
    TScriptSave s(20);
    TPapyrusCache cache;
    const std::shared_ptr<const TPapyrusTree> tree = cache.tree(s.f, s.entry);
    const TPapyrusIndex &x = tree->read().Index;
    // Instance 1 is of a base-game form (kind 1): its form ID is the RefID's value, in the
    // first plugin.
    const uint32_t base = x.Instances[1].RefID;
    // The top two of the RefID's 24 bits are its kind and the low 22 its value: 0x400014 has kind
    // 1 and value 0x14.
    ASSERT_EQ(base >> 22, 1u);
    const TFormID bytes = {uint8_t(base >> 16), uint8_t(base >> 8), uint8_t(base)};
    EXPECT_EQ(NodeInfo(s.f, s.under({pgInstances, 1, 0}), &cache).Caption,
              "Form: RefID " + FormIDToStr(bytes) + ", form " + UInt32ToHex(base & 0x3FFFFF) +
                  " (" + WStringToStr(s.f.PluginInfo.Plugins.at(0)) + ")");
    // Instance 3 names an entry of the Form ID array (kind 0); without the array it is missing.
    ASSERT_EQ(x.Instances[3].RefID >> 22, 0u);
    // The tree is already cached here and is not forgotten, so the changed caption shows that
    // forms are looked up in the save at each query.
    s.f.FormIDArray.clear();
    // substr(6) drops the text of the two zero bytes, leaving the last one. This holds only while
    // the sample's RefID is below 256. As kind 0 adds no bits, the RefID is also the array index.
    EXPECT_EQ(NodeInfo(s.f, s.under({pgInstances, 3, 0}), &cache).Caption,
              "Form: RefID 00 00 " + FormIDToStr({0, 0, uint8_t(x.Instances[3].RefID)}).substr(6) +
                  " (missing Form ID array entry " + std::to_string(x.Instances[3].RefID) + ")");
}

TEST(PapyrusNodes, BlockNotUnderstoodShowsOnlyTheNotice)
{
    TScriptSave s(20);
    std::vector<uint8_t> block = MakePapyrusBlock({20, 5, 68});
    // Half a block ends in the middle of its data, so the reading has to stop early.
    block.resize(block.size() / 2);
    s.setBlock(block);
    TPapyrusCache cache;
    EXPECT_EQ(ChildCount(s.f, P({secGlobalData3, s.entry}), &cache), 4);
    ASSERT_EQ(ChildCount(s.f, s.papyrus(), &cache), 1);
    const TNodeInfo notice = NodeInfo(s.f, s.under({0}), &cache);
    // The expected text is built from the reading's own reason and offset, so the test does not
    // depend on where exactly the cut falls.
    const TPapyrusRead &read = cache.held(s.entry)->read();
    ASSERT_FALSE(read.Understood);
    EXPECT_EQ(notice.Caption, "Not understood: " + read.Reason + " (offset " +
                                  std::to_string(read.StoppedAt) + ")");
    EXPECT_EQ(notice.Kind, nkLabel);
    EXPECT_EQ(ChildCount(s.f, s.under({0}), &cache), 0);
    EXPECT_FALSE(NodeExists(s.f, s.under({1}), &cache));
    // The entry's own children are as always.
    EXPECT_EQ(NodeInfo(s.f, P({secGlobalData3, s.entry, gdData}), &cache).Kind, nkRawData);
}

TEST(PapyrusNodes, CacheKeepsItsReadingAndItsBytesUntilForgotten)
{
    TScriptSave s(20);
    TPapyrusCache cache;
    const std::shared_ptr<const TPapyrusTree> first = cache.tree(s.f, s.entry);
    EXPECT_EQ(cache.tree(s.f, s.entry), first); // read once
    // A copy made before the edit, to compare with the bytes that the tree keeps.
    const std::vector<uint8_t> old = s.f.GlobalDataTable3[size_t(s.entry)].Data.toVector();
    EXPECT_TRUE(first->readsAs(s.f.GlobalDataTable3[size_t(s.entry)].Data, s.f.FormVersion));

    // Edited in place: the reading keeps the bytes it was made from.
    s.f.GlobalDataTable3[size_t(s.entry)].Data.edit()[0] ^= 0xFF;
    EXPECT_EQ(first->bytes().toVector(), old);
    EXPECT_FALSE(first->readsAs(s.f.GlobalDataTable3[size_t(s.entry)].Data, s.f.FormVersion));
    EXPECT_FALSE(first->readsAs(TBytes(old), 61)); // the same bytes at another width
    // The cache does not notice the edit by itself: it hands out the old tree until forget() is
    // called for the entry.
    EXPECT_EQ(cache.tree(s.f, s.entry), first);

    cache.forget(s.entry);
    const std::shared_ptr<const TPapyrusTree> second = cache.tree(s.f, s.entry);
    // The first tree is still held here, so the new one cannot have got the same address by
    // chance.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->readsAs(s.f.GlobalDataTable3[size_t(s.entry)].Data, s.f.FormVersion));
}

TEST(PapyrusNodes, WalkWithoutACacheSeesTheSameNodes)
{
    TScriptSave s(6);
    TPapyrusCache cache;
    std::optional<TNodePath> a = s.papyrus(), b = s.papyrus();
    int nodes = 0;
    // The walk ends where it leaves the Papyrus node's subtree. The level is tested before pos[2],
    // as shorter paths have no third position.
    while (a && a->level >= 3 && a->pos[2] == gdPapyrus && a->section() == secGlobalData3) {
        // Both walks must be at the same path; this also makes sure that b holds a path before it
        // is dereferenced.
        ASSERT_EQ(a, b);
        EXPECT_EQ(NodeInfo(s.f, *a, &cache).Caption, NodeInfo(s.f, *b).Caption);
        a = NextNode(s.f, a, &cache);
        b = NextNode(s.f, b);
        ++nodes;
    }
    // Guards against a walk that ends at once and so compares almost nothing.
    EXPECT_GT(nodes, 100);
}

} // namespace
} // namespace quillmark
