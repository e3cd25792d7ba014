#pragma once

// The script data as people read it: variables ("Int 5", "Object MyScript 0x…"), the members
// of scripts and structs, stack frames and their opcodes, and the captions of the elements of
// a block that ReadPapyrus indexed. Each reading is given the end of the bytes it may use and
// never reads past it: bytes that end too early or make no sense give a text that says so,
// marked as not whole, so that whoever walks a list stops there.

#include "model/papyrus/papyrusblock.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmark {

// What the texts read: a block, its index (for the strings and the arrays' headers) and the
// width of its string indexes.
struct TPapyrusView
{
    std::span<const uint8_t> Block;
    const TPapyrusIndex *Index = nullptr;
    bool WideStrings = false; // form version above 61
    // The position in Index->Arrays of each array ID; none: the headers are searched in order.
    const std::unordered_map<uint64_t, uint32_t> *ArrayByID = nullptr;
};

TPapyrusView MakePapyrusView(std::span<const uint8_t> block, const TPapyrusIndex &index,
                             uint8_t formVersion);

// A part of the block read as text (UTF-8), and the bytes it was read from.
struct TPapyrusPiece
{
    std::string Text;
    TPapyrusSpan Span;
    // False when the bytes end inside it or make no sense; Span then holds what was read.
    bool Whole = true;
};

// The parts one after the other. Texts are joined so rather than with "literal" + a
// temporary, which GCC 12 misreads as an overlapping copy (-Wrestrict) in optimised builds.
std::string JoinText(std::initializer_list<std::string_view> parts);

// "0x0000000000001A2B": an ID as sixteen upper-case hex digits.
std::string PapyrusIDText(uint64_t id);

// String `index` as UTF-8 (the block's 8-bit text in the current code page); "#12 (no such
// string)" when the index is not below the string count.
std::string PapyrusStringText(const TPapyrusView &v, uint32_t index);

// A string index at `at`: its text and its bytes (2, 4 or 6).
TPapyrusPiece StringRefPiece(const TPapyrusView &v, size_t at, size_t end);

// A variable at `at`, read no further than `end`: "None", "Int 5", "Float 0.5",
// "String \"Hello\"", "Bool true", "Object MyScript 0x…", "Struct Point 0x…", "Array of Int
// [12]" (its length from the array's header when an array has that ID), "Variant Int 5";
// an object, struct or array whose ID is 0 is "none" ("Object MyScript none").
TPapyrusPiece VariablePiece(const TPapyrusView &v, size_t at, size_t end);

// `count` variables one after the other from `at`: their pieces, up to and including the
// first that is not whole.
std::vector<TPapyrusPiece> VariablePieces(const TPapyrusView &v, size_t at, size_t end,
                                          uint32_t count);

// The element type of an array's header as words: "Int", "Object MyScript", "Struct Point".
std::string ArrayElementText(const TPapyrusView &v, uint8_t elementType, uint32_t elementName);

// Captions of the elements.
std::string ScriptCaption(const TPapyrusView &v, const TPapyrusScript &s);     // "Name : Parent"
std::string StructCaption(const TPapyrusView &v, const TPapyrusStruct &s);     // "Name"
// An instance by its script or struct first, which is what a user looks for among thousands
// of IDs: "Name 0x…".
std::string InstanceCaption(const TPapyrusView &v, const TPapyrusInstance &i);
std::string StructInstanceCaption(const TPapyrusView &v, const TPapyrusStructInstance &s);
std::string ArrayCaption(const TPapyrusView &v, const TPapyrusArray &a); // "0x… Array of Int [3]"
std::string ActiveScriptCaption(const TPapyrusActiveScript &a); // "Stack 7, type 0, 2 frames"

// The members of a script or struct: "name : type" each.
std::vector<TPapyrusPiece> MemberPieces(const TPapyrusView &v, const TPapyrusScript &s);
std::vector<TPapyrusPiece> MemberPieces(const TPapyrusView &v, const TPapyrusStruct &s);

// The parts of a script instance's (or a reference's) records that are shown on their own.
struct TInstanceParts
{
    TPapyrusSpan RefID;  // the three bytes of its form in the header; empty for a reference
    TPapyrusPiece State; // the state's string index in the data record
    size_t VariablesAt = 0;
    bool Whole = true; // false: the data record does not read up to its variables
};
TInstanceParts InstanceParts(const TPapyrusView &v, const TPapyrusInstance &i, bool attached);

// Where the variables of a struct instance's and an array's data record start.
size_t StructInstanceVariablesAt(const TPapyrusStructInstance &s);
size_t ArrayElementsAt(const TPapyrusArray &a);

// One stack frame of an active script.
struct TFrameParts
{
    TPapyrusSpan Span;
    TPapyrusPiece Script;
    TPapyrusPiece Function; // the event, the function's name
    TPapyrusPiece InstructionPointer;
    std::vector<TPapyrusSpan> Opcodes;
    bool Whole = true;
};

// The frames of an active script's data, in order; empty when its data does not read as
// frames under either of the layouts the sources give.
std::vector<TFrameParts> ActiveScriptFrames(const TPapyrusView &v, const TPapyrusActiveScript &a);

// A frame read at `at` no further than `end`.
TFrameParts FramePartsAt(const TPapyrusView &v, size_t at, size_t end);

// An opcode and its parameters: "iadd count count 1", "assign name \"Hello\"",
// "callmethod OnInit name none 1 true".
TPapyrusPiece OpcodePiece(const TPapyrusView &v, size_t at, size_t end);

// Function messages, suspended stacks and queued unbinds, from the spans of their records:
// "kind 1, stack 1: MyScript.OnUpdate", "stack 2: MyScript.OnUpdate", "0x… 1".
std::string FunctionMessageText(const TPapyrusView &v, TPapyrusSpan span);
std::string SuspendedStackText(const TPapyrusView &v, TPapyrusSpan span);
std::string QueuedUnbindText(const TPapyrusView &v, TPapyrusSpan span);

} // namespace quillmark
