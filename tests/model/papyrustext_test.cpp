/*
 * Checks how raw script-state bytes turn into readable text, and that no reading passes the end it
 * is given. Two tables of byte rows drive the readers of a single variable and a single opcode,
 * through a fixture that plants the bytes inside a larger block. The later tests build a sample
 * block, read it into an index, make a view of block and index, and pass that view to the frame
 * and caption functions. Block, read and view take the same form version, because it decides
 * whether string indexes are narrow (61) or wide (68).
 */
#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrussample.h"
#include "model/papyrus/papyrustext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillmark;

namespace {

using TBytesList = std::vector<uint8_t>;

// A block of a few strings, then the bytes under test, then bytes that would make any read
// past the end of those succeed: a reading that crosses its end shows in the text. The index
// names the strings and one array header (ID 0x30, twelve Ints).
struct TFixture
{
    // Shows up in the text when a reading overruns: the cut Int bytes 5, 0 would continue as AA AA
    // and print the number 0xAAAA0005 instead of the message that the bytes end.
    static constexpr uint8_t kTrailing = 0xAA;
    TBytesList block;
    TPapyrusIndex index;
    // The bytes under test fill the range from at up to, not including, end. The five strings take
    // 2 + 10 + 7 + 7 + 8 bytes, so at is 34.
    size_t at = 0;
    size_t end = 0;

    explicit TFixture(const TBytesList &bytes)
    {
        // The order fixes the indexes that the rows use: 0 is the empty string, 1 MyScript, 2
        // Hello, 3 Point, 4 OnInit. A new string belongs at the end, or the rows name the wrong
        // ones.
        for (const std::string s : {"", "MyScript", "Hello", "Point", "OnInit"}) {
            // Taken before the length is written, so the entry points at the length prefix and not
            // at the first character: MyScript is entered as 2, its characters start at 4.
            index.Strings.push_back(uint32_t(block.size()));
            block.push_back(uint8_t(s.size()));
            // High byte of a two-byte little-endian length, which holds only for strings shorter
            // than 256 bytes.
            block.push_back(0);
            block.insert(block.end(), s.begin(), s.end());
        }
        TPapyrusArray ints;
        // The rows look the array up by this ID. 0x31 has no header, which is what the row
        // ArrayWithoutHeader relies on.
        ints.ID = 0x30;
        // Type 3 is Int, but the Object and Struct array rows point at this header too and still
        // print their own kind. The kind thus comes from the variable's type byte, and only the
        // length 12 from here.
        ints.ElementType = 3;
        ints.Length = 12;
        index.Arrays.push_back(ints);
        at = block.size();
        block.insert(block.end(), bytes.begin(), bytes.end());
        end = block.size();
        // Sixteen bytes are more than the longest single field, an eight-byte ID, so an overrun
        // finds bytes to read and gives a wrong text.
        block.insert(block.end(), 16, kTrailing);
    }

    TPapyrusView view(uint8_t formVersion) const
    {
        return MakePapyrusView(block, index, formVersion);
    }
};

struct TTextCase
{
    // Also becomes the last part of the test's name, so it must be unique within its table and
    // made of letters and digits only.
    const char *name;
    uint8_t formVersion;
    TBytesList bytes;
    std::string text;
    // False when the bytes end too early, a type or opcode is unknown, or a call's count does not
    // fit. An index or ID that is merely not found still counts as whole, since all its bytes were
    // there.
    bool whole;
    // For a piece that is not whole, this ends after the last field that was complete: an Object
    // with its index but a cut ID gives 1 + 4 = 5, an Int with two of its four bytes gives 1.
    size_t size; // bytes read
};

// GoogleTest finds this by argument type, so it must stay in the namespace of TTextCase. Without
// it a failure would print the struct as raw bytes.
void PrintTo(const TTextCase &c, std::ostream *os)
{
    *os << c.name;
}

class VariableText : public testing::TestWithParam<TTextCase>
{
};

TEST_P(VariableText, ReadsWithinItsBytes)
{
    const TTextCase &c = GetParam();
    const TFixture f(c.bytes);
    // The reader gets f.end, not the end of the block, so staying inside is its own duty: the
    // block itself would let it go on.
    const TPapyrusPiece p = VariablePiece(f.view(c.formVersion), f.at, f.end);
    EXPECT_EQ(p.Text, c.text);
    EXPECT_EQ(p.Whole, c.whole);
    EXPECT_EQ(p.Span.Offset, f.at);
    EXPECT_EQ(p.Span.Size, c.size);
}

// Little-endian helpers for the rows.
TBytesList U32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// Low half first: 0xFF00 becomes 00 FF and six zero bytes.
TBytesList U64(uint64_t v)
{
    TBytesList b = U32(uint32_t(v));
    const TBytesList high = U32(uint32_t(v >> 32));
    b.insert(b.end(), high.begin(), high.end());
    return b;
}
// In the rows a braced {3} is a list of one byte with the value 3, not a vector of three zeros,
// because a braced list prefers the initializer-list constructor.
TBytesList Cat(std::initializer_list<TBytesList> parts)
{
    TBytesList all;
    for (const TBytesList &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A variable is a type byte and its value. None, Int, Float and Bool hold four bytes, so they take
// 5. A string index takes four bytes at version 68; at 61 it takes two, or 0xFFFF and then four
// more, which makes 1 + 2 + 4 = 7. Object and Struct add an eight-byte ID after the index: 13
// bytes wide, 11 narrow. Array types are the element type plus 10, so 13 is an array of Int. A
// Variant is one byte followed by a complete variable, and may nest.
INSTANTIATE_TEST_SUITE_P(
    Table, VariableText,
    testing::Values(
        TTextCase{"None", 68, Cat({{0}, U32(0)}), "None", true, 5},
        TTextCase{"Int", 68, Cat({{3}, U32(5)}), "Int 5", true, 5},
        TTextCase{"NegativeInt", 68, Cat({{3}, U32(0xFFFFFFFF)}), "Int -1", true, 5},
        TTextCase{"Float", 68, Cat({{4}, U32(0x3F000000)}), "Float 0.5", true, 5},
        TTextCase{"BoolTrue", 68, Cat({{5}, U32(1)}), "Bool true", true, 5},
        TTextCase{"BoolAnyBitIsTrue", 68, Cat({{5}, U32(0x100)}), "Bool true", true, 5},
        TTextCase{"BoolFalse", 68, Cat({{5}, U32(0)}), "Bool false", true, 5},
        TTextCase{"StringWide", 68, Cat({{2}, U32(2)}), "String \"Hello\"", true, 5},
        TTextCase{"StringNarrow", 61, {2, 2, 0}, "String \"Hello\"", true, 3},
        TTextCase{"StringNarrowWithWideIndex", 61, Cat({{2, 0xFF, 0xFF}, U32(2)}),
                  "String \"Hello\"", true, 7},
        TTextCase{"StringNotInTheTable", 68, Cat({{2}, U32(99)}), "String #99 (no such string)",
                  true, 5},
        TTextCase{"Object", 68, Cat({{1}, U32(1), U64(0xFF00)}),
                  "Object MyScript 0x000000000000FF00", true, 13},
        TTextCase{"ObjectNarrow", 61, Cat({{1, 1, 0}, U64(0xFF00)}),
                  "Object MyScript 0x000000000000FF00", true, 11},
        TTextCase{"ObjectNone", 68, Cat({{1}, U32(1), U64(0)}), "Object MyScript none", true, 13},
        TTextCase{"Struct", 68, Cat({{7}, U32(3), U64(0x2000)}), "Struct Point 0x0000000000002000",
                  true, 13},
        TTextCase{"IntArrayFromItsHeader", 68, Cat({{13}, U64(0x30)}), "Array of Int [12]", true,
                  9},
        TTextCase{"ObjectArrayNamesItsScript", 68, Cat({{11}, U32(1), U64(0x30)}),
                  "Array of Object MyScript [12]", true, 13},
        TTextCase{"StructArray", 68, Cat({{17}, U32(3), U64(0x30)}), "Array of Struct Point [12]",
                  true, 13},
        TTextCase{"ArrayWithoutHeader", 68, Cat({{13}, U64(0x31)}),
                  "Array of Int 0x0000000000000031 (no such array)", true, 9},
        TTextCase{"ArrayNone", 68, Cat({{14}, U64(0)}), "Array of Float none", true, 9},
        TTextCase{"Variant", 68, Cat({{6, 3}, U32(5)}), "Variant Int 5", true, 6},
        TTextCase{"VariantOfVariant", 68, Cat({{6, 6, 4}, U32(0x3F000000)}),
                  "Variant Variant Float 0.5", true, 7},
        // Damaged or cut short: the text says so, nothing past the end is read.
        TTextCase{"Nothing", 68, {}, "The bytes end before the variable", false, 0},
        TTextCase{"IntCutShort", 68, {3, 5, 0}, "Int: the bytes end inside it", false, 1},
        TTextCase{"ObjectWithoutItsID", 68, Cat({{1}, U32(1), {0, 0xFF}}),
                  "Object: the bytes end inside it", false, 5},
        TTextCase{"NarrowWideIndexCutShort",
                  61,
                  {2, 0xFF, 0xFF, 2, 0},
                  "String: the bytes end inside it",
                  false,
                  1},
        TTextCase{"ArrayCutShort",
                  68,
                  {12, 0x30, 0},
                  "Array of String: the bytes end inside it",
                  false,
                  1},
        TTextCase{
            "VariantOfNothing", 68, {6}, "Variant of nothing: the bytes end inside it", false, 1},
        TTextCase{"TypeTheFormatLacks", 68, Cat({{9}, U32(5)}), "Unknown variable type 9", false,
                  1},
        TTextCase{"TypeBeyondTheTypes", 68, Cat({{18}, U32(5)}), "Unknown variable type 18", false,
                  1}),
    [](const testing::TestParamInfo<TTextCase> &info) { return std::string(info.param.name); });

class OpcodeText : public testing::TestWithParam<TTextCase>
{
};

TEST_P(OpcodeText, ReadsWithinItsBytes)
{
    const TTextCase &c = GetParam();
    const TFixture f(c.bytes);
    // The same contract as for variables, but an opcode reads its parameters by rules of its own,
    // so the two tables cannot share rows.
    const TPapyrusPiece p = OpcodePiece(f.view(c.formVersion), f.at, f.end);
    EXPECT_EQ(p.Text, c.text);
    EXPECT_EQ(p.Whole, c.whole);
    EXPECT_EQ(p.Span.Size, c.size);
}

// Parameters are encoded more tightly than variables: none is its type byte alone and a bool has
// one byte of value. CallWithTwoMore is 1 + 5 + 5 + 1 for the opcode and three fixed parameters, 5
// for the count, then 5 + 2 for the two more, 24 in all. The count is not printed. callparent has
// only two fixed parameters before its count. An unfitting count is still part of the span: 1 + 5
// + 5 + 1 + 5 = 17.
INSTANTIATE_TEST_SUITE_P(
    Table, OpcodeText,
    testing::Values(
        TTextCase{"Nop", 68, {0}, "nop", true, 1},
        TTextCase{"AssignIdentifierString", 68, Cat({{13, 1}, U32(1), {2}, U32(2)}),
                  "assign MyScript \"Hello\"", true, 11},
        TTextCase{"IaddWithNumbers", 68, Cat({{1, 1}, U32(1), {3}, U32(1), {4}, U32(0x3F000000)}),
                  "iadd MyScript 1 0.5", true, 16},
        TTextCase{"NarrowIndexes", 61, {26, 8, 4, 0}, "return OnInit", true, 4},
        TTextCase{
            "CallWithTwoMore", 68,
            Cat({{23, 1}, U32(4), {1}, U32(1), {0}, {3}, U32(2), {4}, U32(0x3F800000), {5, 1}}),
            "callmethod OnInit MyScript none 1 true", true, 24},
        TTextCase{"UnknownOpcode", 68, {47}, "Unknown opcode 47", false, 1},
        TTextCase{
            "ParameterCutShort", 68, {13, 1, 1, 0}, "assign: the bytes end inside it", false, 2},
        TTextCase{
            "UnknownParameterType", 68, {20, 9}, "jmp: parameter type 9 is unknown", false, 2},
        TTextCase{"CallCountBeyondTheBytes", 68,
                  Cat({{25, 1}, U32(4), {1}, U32(1), {0}, {3}, U32(0x7FFFFFFF)}),
                  "callstatic: its count of further parameters does not fit", false, 17},
        TTextCase{"CallCountNotAnInt", 68, Cat({{24, 1}, U32(4), {0}, {4}, U32(0)}),
                  "callparent: its count of further parameters does not fit", false, 12}),
    [](const testing::TestParamInfo<TTextCase> &info) { return std::string(info.param.name); });

// The sample's active scripts: a frame each, one read with a trailing byte after its frames
// and one without, at both string widths.
TEST(PapyrusFrames, SampleFramesReadToScriptFunctionAndOpcodes)
{
    for (const uint8_t formVersion : {uint8_t(61), uint8_t(68)}) {
        const std::vector<uint8_t> block = MakePapyrusBlock({20, 3, formVersion});
        const TPapyrusRead read = ReadPapyrus(block, formVersion);
        // Stops the test here, since everything below indexes into what the read found.
        ASSERT_TRUE(read.Understood) << read.Reason;
        const TPapyrusView v = MakePapyrusView(block, read.Index, formVersion);
        ASSERT_EQ(read.Index.ActiveScripts.size(), kSampleActiveScripts);
        for (const TPapyrusActiveScript &a : read.Index.ActiveScripts) {
            const std::vector<TFrameParts> frames = ActiveScriptFrames(v, a);
            ASSERT_EQ(frames.size(), 1u) << int(formVersion);
            const TFrameParts &f = frames[0];
            EXPECT_TRUE(f.Whole);
            EXPECT_EQ(f.Script.Text, "SampleMod:Script1");
            EXPECT_EQ(f.Function.Text, "OnUpdate");
            EXPECT_EQ(f.InstructionPointer.Text, "2");
            std::vector<std::string> opcodes;
            // Each span is read again with its own end as the limit. A span that was too short
            // would turn the text into a message about the bytes ending, so the comparison checks
            // the spans as well as the words.
            for (const TPapyrusSpan &op : f.Opcodes)
                opcodes.push_back(OpcodePiece(v, op.Offset, op.Offset + op.Size).Text);
            EXPECT_EQ(opcodes, (std::vector<std::string>{
                                   "assign name \"Hello\"", "iadd count count 1",
                                   "callmethod OnInit name none 1 true", "return count"}));
            EXPECT_GE(f.Span.Offset, a.Data.Offset);
            EXPECT_LE(f.Span.Offset + f.Span.Size, a.Data.Offset + a.Data.Size);
        }
    }
}

// The block still holds the rest of the frame behind every cut, so a reading that ignores its end
// would succeed and report a whole frame.
TEST(PapyrusFrames, FrameCutAnywhereIsNotWholeAndStaysInsideItsBytes)
{
    const std::vector<uint8_t> block = MakePapyrusBlock({20, 3, 68});
    const TPapyrusRead read = ReadPapyrus(block, 68);
    ASSERT_TRUE(read.Understood) << read.Reason;
    const TPapyrusView v = MakePapyrusView(block, read.Index, 68);
    const std::vector<TFrameParts> frames = ActiveScriptFrames(v, read.Index.ActiveScripts[0]);
    ASSERT_EQ(frames.size(), 1u);
    const TPapyrusSpan whole = frames[0].Span;
    // Covers every shorter length, from the empty range to one byte less than the frame.
    for (uint32_t cut = 0; cut < whole.Size; ++cut) {
        const TFrameParts f = FramePartsAt(v, whole.Offset, whole.Offset + cut);
        EXPECT_FALSE(f.Whole) << cut;
        EXPECT_LE(f.Span.Offset + f.Span.Size, whole.Offset + cut) << cut;
        for (const TPapyrusSpan &op : f.Opcodes)
            EXPECT_LE(op.Offset + op.Size, whole.Offset + cut) << cut;
    }
    // The counterpart to the loop, which a reader that never reports a whole frame would also
    // pass.
    EXPECT_TRUE(FramePartsAt(v, whole.Offset, whole.Offset + whole.Size).Whole);
}

// ActiveScriptFrames gives all frames or none: with a count of 2 the first frame is still
// readable, yet the result is empty. FramePartsAt, in contrast, returns the parts it has and
// clears Whole.
TEST(PapyrusFrames, DataThatIsNoFrameGivesNone)
{
    const std::vector<uint8_t> block = MakePapyrusBlock({20, 3, 68});
    TPapyrusRead read = ReadPapyrus(block, 68);
    ASSERT_TRUE(read.Understood) << read.Reason;
    const TPapyrusView v = MakePapyrusView(block, read.Index, 68);
    TPapyrusActiveScript a = read.Index.ActiveScripts[0];
    a.Frames = 2; // the index and the bytes disagree
    EXPECT_TRUE(ActiveScriptFrames(v, a).empty());
    // Starts again from the undamaged entry, so that only the size is wrong in the second case.
    a = read.Index.ActiveScripts[0];
    a.Data.Size -= 6; // the last frame's variables cut off
    EXPECT_TRUE(ActiveScriptFrames(v, a).empty());
}

// The captions of the elements and the parts of a script instance, on the sample.
TEST(PapyrusCaptions, ElementsOfTheSample)
{
    const std::vector<uint8_t> block = MakePapyrusBlock({20, 3, 61});
    const TPapyrusRead read = ReadPapyrus(block, 61);
    ASSERT_TRUE(read.Understood) << read.Reason;
    const TPapyrusIndex &x = read.Index;
    const TPapyrusView v = MakePapyrusView(block, x, 61);
    EXPECT_EQ(ScriptCaption(v, x.Scripts[0]), "ScriptObject");
    EXPECT_EQ(ScriptCaption(v, x.Scripts[1]), "Form : ScriptObject");
    EXPECT_EQ(StructCaption(v, x.Structs[0]), "SampleStructA");
    // SampleMod:Script3, of two members.
    const std::vector<TPapyrusPiece> members = MemberPieces(v, x.Scripts[7]);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].Text, "level : Int");
    EXPECT_EQ(members[1].Text, "speed : Float");
    // The last member must end where the script's record ends; a wrong width in either member
    // would leave a gap or an overrun.
    EXPECT_EQ(members[1].Span.Offset + members[1].Span.Size,
              x.Scripts[7].Where.Offset + x.Scripts[7].Where.Size);
    EXPECT_EQ(MemberPieces(v, x.Structs[1]).front().Text, "count : Float");
    // An instance's script comes before its ID.
    EXPECT_EQ(InstanceCaption(v, x.Instances[0]),
              PapyrusStringText(v, x.Instances[0].Script) + " 0x0000000000001000");
    EXPECT_EQ(StructInstanceCaption(v, x.StructInstances[0]),
              PapyrusStringText(v, x.StructInstances[0].Struct) + " " +
                  PapyrusIDText(x.StructInstances[0].ID));
    // The two captions above are compared with texts built by the same helpers, which would also
    // match if the script's name came back empty. This rules that out for the instance.
    EXPECT_FALSE(PapyrusStringText(v, x.Instances[0].Script).empty());
    EXPECT_EQ(ArrayCaption(v, x.Arrays[2]), "0x0000000000003002 Array of Int [3]");
    EXPECT_EQ(ArrayCaption(v, x.Arrays[0]),
              "0x0000000000003000 Array of Object SampleMod:Script1 [0]");
    EXPECT_EQ(ActiveScriptCaption(x.ActiveScripts[0]), "Stack 1, type 0, 1 frame");

    // Instance 7 is in state "waiting"; instance 5 has the flag that adds a field before its
    // variables. Each instance's variables end exactly at its data record's end.
    EXPECT_EQ(InstanceParts(v, x.Instances[7], true).State.Text, "waiting");
    EXPECT_EQ(InstanceParts(v, x.Instances[6], true).State.Text, "");
    for (const size_t i : {size_t(0), size_t(5), size_t(7)}) {
        const TPapyrusInstance &inst = x.Instances[i];
        const TInstanceParts parts = InstanceParts(v, inst, true);
        ASSERT_TRUE(parts.Whole) << i;
        EXPECT_EQ(parts.RefID.Size, 3u);
        // Starts where InstanceParts says the variables begin. If the extra field of instance 5
        // were not skipped, its bytes would be taken for a type and the end checked below would
        // not come out.
        const std::vector<TPapyrusPiece> vars =
            VariablePieces(v, parts.VariablesAt, inst.Data.Offset + inst.Data.Size, inst.Variables);
        ASSERT_EQ(vars.size(), inst.Variables) << i;
        // The count alone does not prove this, because a variable that fails is returned too, as
        // the last piece.
        EXPECT_TRUE(vars.back().Whole);
        EXPECT_EQ(vars.back().Span.Offset + vars.back().Span.Size,
                  inst.Data.Offset + inst.Data.Size)
            << i;
    }
}

TEST(PapyrusCaptions, MessagesSuspendedStacksAndUnbinds)
{
    const std::vector<uint8_t> block =
        MakePapyrusBlock({.Instances = 20, .Seed = 3, .FormVersion = 68, .Lists = true});
    const TPapyrusRead read = ReadPapyrus(block, 68);
    ASSERT_TRUE(read.Understood) << read.Reason;
    const TPapyrusIndex &x = read.Index;
    const TPapyrusView v = MakePapyrusView(block, x, 68);
    // Must come before QueuedUnbinds[1] is read below.
    ASSERT_EQ(x.QueuedUnbinds.size(), 2u);
    EXPECT_EQ(FunctionMessageText(v, x.FunctionMessages[0]),
              "kind 1, stack 1: SampleMod:Script1.OnUpdate");
    EXPECT_EQ(SuspendedStackText(v, x.SuspendedStacks1[0]), "stack 2: SampleMod:Script1.OnUpdate");
    EXPECT_EQ(QueuedUnbindText(v, x.QueuedUnbinds[1]), "0x0000000000001004 1");
}

TEST(PapyrusCaptions, VariablesStopAtTheFirstThatIsNotWhole)
{
    // Type 9 is unknown, and so is the length of its value. The start of the third variable cannot
    // be found, so the good Int 3 behind it is not reported: the result is Int 1 and the failed
    // piece.
    const TFixture f(Cat({{3}, U32(1), {9}, U32(2), {3}, U32(3)}));
    const std::vector<TPapyrusPiece> vars = VariablePieces(f.view(68), f.at, f.end, 3);
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0].Text, "Int 1");
    EXPECT_FALSE(vars[1].Whole);
    // A count beyond the bytes gives what the bytes hold.
    const TFixture g(Cat({{3}, U32(1)}));
    // The result is bounded by the bytes and not by the count: five bytes and a count of a million
    // give one Int and one closing piece that tells why the reading stopped.
    const std::vector<TPapyrusPiece> more = VariablePieces(g.view(68), g.at, g.end, 1000000);
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[1].Text, "The bytes end before the variable");
}

} // namespace
