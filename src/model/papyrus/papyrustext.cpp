/*
 * Turns the byte spans that a TPapyrusIndex records for a script-data block into display text and
 * into pieces that say which bytes they cover. Record functions open a TCursor over one span, read
 * its fields in stored order and resolve string indexes and array IDs through the TPapyrusView.
 * Variables and opcodes store no length of their own, so they are parsed to find where the next
 * one starts, and a piece whose Whole is false ends the walk. Damaged or cut bytes give a marked
 * piece, a "?" or an empty list instead of an exception thrown here. Nothing is cached: each call
 * reads the block again through the view, so the block and the index must stay alive and unchanged
 * while the view is used.
 */
#include "model/papyrus/papyrustext.h"

#include "model/save/bytereader.h"
#include "model/text/vocabulary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <string_view>

namespace quillmark {

namespace {

// Reads fields of the block between `at` and `end`; a field that would cross `end` is not
// read and leaves the cursor where it was.
class TCursor
{
public:
    // The view is kept by reference and must outlive the cursor. `end` is capped at the block's
    // size, so a span from a hand-made index cannot widen the readable range.
    TCursor(const TPapyrusView &v, size_t at, size_t end)
        : m_v(v), m_r(v.Block.first(std::min(end, v.Block.size())))
    {
        // A start that cannot be reached leaves m_ok false; from then on every read fails and
        // remaining() is 0, so callers need no separate check.
        m_ok = m_r.seek(at);
    }

    bool ok() const { return m_ok; }
    size_t pos() const { return m_r.pos(); }
    size_t remaining() const { return m_ok ? m_r.remaining() : 0; }

    template <class T> bool value(T &out) { return m_ok && m_r.readLE(out); }
    bool skip(size_t n)
    {
        size_t at = 0;
        return m_ok && m_r.take(n, at);
    }
    // A string index as wide as the form version makes it.
    bool stringIndex(uint32_t &out)
    {
        // Wide form versions store a plain 32-bit index. Narrow ones store 16 bits, with 0xFFFF as
        // an escape that puts a 32-bit index behind it: 05 00 is 5, and FF FF 00 00 01 00 is
        // 65536.
        if (m_v.WideStrings)
            return value(out);
        const size_t start = m_r.pos();
        uint16_t narrow = 0;
        if (!value(narrow))
            return false;
        if (narrow != 0xFFFF) {
            out = narrow;
            return true;
        }
        if (value(out))
            return true;
        // The escape was read but its index was cut off. Going back to the start keeps the rule
        // that a failed field does not move the cursor, so spans do not cover half an index.
        m_r.seek(start);
        return false;
    }
    bool refID(uint32_t &out)
    {
        std::array<uint8_t, 3> b{};
        if (!m_ok || !m_r.read(b.data(), b.size()))
            return false;
        // The three bytes are big-endian, unlike the little-endian numbers around them: 01 02 03
        // gives 0x010203.
        out = uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
        return true;
    }

private:
    const TPapyrusView &m_v;
    TByteReader m_r;
    bool m_ok = false;
};

// Needs from <= to, or the size wraps around. Offsets are narrowed to 32 bits, the width in which
// spans are held.
TPapyrusSpan SpanBetween(size_t from, size_t to)
{
    return {uint32_t(from), uint32_t(to - from)};
}

// The piece read from `at` to where `c` stands, complete or not.
TPapyrusPiece Piece(std::string text, size_t at, const TCursor &c, bool whole)
{
    TPapyrusPiece p;
    p.Text = std::move(text);
    // A cursor whose start could not be reached may stand before `at`; the maximum makes that an
    // empty span instead of a wrapped size.
    p.Span = SpanBetween(at, std::max(at, c.pos()));
    p.Whole = whole;
    return p;
}

// Appended to the name of whatever was being read, as in "Opcode: the bytes end inside it".
const char kEndsInside[] = ": the bytes end inside it";

// Quotes only an index that is in the table, so that the "(no such string)" text is not shown as
// if it were a stored string.
std::string QuotedString(const TPapyrusView &v, uint32_t index)
{
    if (!v.Index || index >= v.Index->Strings.size())
        return PapyrusStringText(v, index);
    return JoinText({"\"", PapyrusStringText(v, index), "\""});
}

// Uses the view's ID map when there is one and otherwise searches all arrays, which is slow when
// called for many variables. The map holds positions in Index->Arrays, and a position past the end
// counts as not found. The result points into the index; null means no such array.
const TPapyrusArray *FindArray(const TPapyrusView &v, uint64_t id)
{
    if (!v.Index)
        return nullptr;
    const auto &arrays = v.Index->Arrays;
    if (v.ArrayByID) {
        const auto found = v.ArrayByID->find(id);
        return found != v.ArrayByID->end() && found->second < arrays.size() ? &arrays[found->second]
                                                                            : nullptr;
    }
    const auto found =
        std::find_if(arrays.begin(), arrays.end(), [id](const auto &a) { return a.ID == id; });
    return found != arrays.end() ? &*found : nullptr;
}

// The word for a variable of `type` without its value; none for types the format lacks.
const char *TypeWord(uint8_t type)
{
    // Types 11 to 17 are arrays and repeat the words of types 1 to 7 for their elements, so 13
    // gives "Int" just as 3 does. Callers add "Array of " themselves.
    static const char *const kWords[] = {
        "None",  "Object", "String", "Int",    "Float", "Bool",  "Variant", "Struct",  nullptr,
        nullptr, nullptr,  "Object", "String", "Int",   "Float", "Bool",    "Variant", "Struct"};
    return type < std::size(kWords) ? kWords[type] : nullptr;
}

bool IsArrayType(uint8_t type)
{
    return type >= 11 && type <= 17;
}

// These types store a string index with the object's or struct's name in front of the 64-bit ID.
// Reading and showing both rely on this test, so they agree on which types have a name.
bool HasName(uint8_t type)
{
    return type == 1 || type == 7 || type == 11 || type == 17;
}

// "Object MyScript", "Int", "Struct Point": a type and, for objects and structs, its name.
std::string TypeText(const TPapyrusView &v, uint8_t type, uint32_t name)
{
    // TypeWord must know the type: building a string from its null result would be undefined.
    // VariablePiece and ArrayElementText check this first.
    std::string text = TypeWord(type);
    if (HasName(type))
        text += JoinText({" ", PapyrusStringText(v, name)});
    return text;
}

// Gives "Array of Int [3]" for an array of length 3, taking the length from the index because the
// variable holds only the ID. ID 0 is an unset array, while an ID the index lacks is shown with a
// note.
std::string ArrayOf(const TPapyrusView &v, uint8_t type, uint32_t name, uint64_t id)
{
    std::string text = JoinText({"Array of ", TypeText(v, type, name)});
    if (id == 0)
        return text + " none";
    if (const TPapyrusArray *a = FindArray(v, id))
        return JoinText({text, " [", std::to_string(a->Length), "]"});
    return JoinText({text, " ", PapyrusIDText(id), " (no such array)"});
}

// The number of fixed parameters, by opcode. It runs parallel to kOpcodeNames, and OpcodePiece
// checks an opcode against the names only, so both tables must keep the same size and order. A
// list with too few entries still compiles, the rest being zero or null.
constexpr std::array<uint8_t, 47> kOpcodeParameters = {
    0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 1, 2, 2, 3,
    2, 3, 1, 3, 3, 3, 2, 2, 3, 3, 4, 4, 3, 1, 3, 3, 5, 5, 3, 3, 1, 3, 1,
};

constexpr std::array<const char *, 47> kOpcodeNames = {
    "nop",
    "iadd",
    "fadd",
    "isub",
    "fsub",
    "imul",
    "fmul",
    "idiv",
    "fdiv",
    "imod",
    "not",
    "ineg",
    "fneg",
    "assign",
    "cast",
    "cmp_eq",
    "cmp_lt",
    "cmp_le",
    "cmp_gt",
    "cmp_ge",
    "jmp",
    "jmpt",
    "jmpf",
    "callmethod",
    "callparent",
    "callstatic",
    "return",
    "strcat",
    "propget",
    "propset",
    "array_create",
    "array_length",
    "array_getelement",
    "array_setelement",
    "array_findelement",
    "array_rfindelement",
    "is",
    "struct_create",
    "struct_get",
    "struct_set",
    "array_findstruct",
    "array_rfindstruct",
    "array_add",
    "array_insert",
    "array_removelast",
    "array_remove",
    "array_clear",
};

// Opcodes 23 to 25, callmethod, callparent and callstatic, have a variable number of parameters
// after their fixed ones.
bool IsCall(uint8_t op)
{
    return op >= 23 && op <= 25;
}

// One opcode parameter appended to `text`; false when it does not read or its type is
// unknown, with `error` saying which.
bool Parameter(const TPapyrusView &v, TCursor &c, std::string &text, std::string &error)
{
    // Set in advance so that each early return below reports cut bytes; only an unknown type
    // replaces it. After a failure `text` may hold a half-written parameter, and OpcodePiece drops
    // it.
    error = kEndsInside;
    uint8_t type = 0;
    if (!c.value(type))
        return false;
    switch (type) {
    case 0:
        text += "none";
        return true;
    case 1:
    // Both types hold a string index and are shown bare, which tells them apart from type 2, whose
    // string is shown in quotes.
    case 8: {
        uint32_t s = 0;
        if (!c.stringIndex(s))
            return false;
        text += PapyrusStringText(v, s);
        return true;
    }
    case 2: {
        uint32_t s = 0;
        if (!c.stringIndex(s))
            return false;
        text += QuotedString(v, s);
        return true;
    }
    case 3: {
        int32_t i = 0;
        if (!c.value(i))
            return false;
        text += std::to_string(i);
        return true;
    }
    case 4: {
        float f = 0;
        if (!c.value(f))
            return false;
        text += FloatToText(double(f));
        return true;
    }
    case 5: {
        // A Bool parameter takes one byte, while a Bool variable takes four, so the two readers
        // cannot share this code.
        uint8_t b = 0;
        if (!c.value(b))
            return false;
        text += b ? "true" : "false";
        return true;
    }
    default:
        error = JoinText({": parameter type ", std::to_string(type), " is unknown"});
        return false;
    }
}

// Skips n pairs of string indexes. They must be read one by one because a narrow index takes two
// or six bytes. The counts passed in come from 16-bit fields, so 2 * n cannot overflow.
bool NamePairs(TCursor &c, uint32_t n)
{
    uint32_t s = 0;
    for (uint32_t i = 0; i < 2 * n; ++i)
        if (!c.stringIndex(s))
            return false;
    return true;
}

// Steps over one variable by building its piece and using only the size. On failure the cursor
// stays at the variable's start.
bool Variable(const TPapyrusView &v, TCursor &c)
{
    const size_t at = c.pos();
    const TPapyrusPiece p = VariablePiece(v, at, at + c.remaining());
    return p.Whole && c.skip(p.Span.Size);
}

// "name : type" pairs from where `c` stands.
std::vector<TPapyrusPiece> Pairs(const TPapyrusView &v, TCursor &c, uint32_t n)
{
    std::vector<TPapyrusPiece> pieces;
    for (uint32_t m = 0; m < n; ++m) {
        const size_t at = c.pos();
        uint32_t name = 0, type = 0;
        if (!c.stringIndex(name) || !c.stringIndex(type)) {
            // The cut pair is kept as a last piece that is not whole. If its name was read but its
            // type was not, the span covers just the name. Stopping here also bounds the loop when
            // the count is far larger than the bytes allow.
            pieces.push_back(Piece(std::string("Member") + kEndsInside, at, c, false));
            break;
        }
        pieces.push_back(
            Piece(JoinText({PapyrusStringText(v, name), " : ", PapyrusStringText(v, type)}), at, c,
                  true));
    }
    return pieces;
}

// The message of a function message or a suspended stack: "MyScript.OnUpdate".
std::string MessageText(const TPapyrusView &v, TCursor &c)
{
    uint8_t has = 0;
    if (!c.value(has))
        return "?";
    if (!has)
        return "no message";
    uint8_t unknown = 0;
    uint32_t script = 0, event = 0;
    if (!c.value(unknown) || !c.stringIndex(script) || !c.stringIndex(event))
        return "?";
    return JoinText({PapyrusStringText(v, script), ".", PapyrusStringText(v, event)});
}

} // namespace

// Adds up the sizes first so that the text is allocated once. The views are read only during the
// call, so temporary strings in the list are fine.
std::string JoinText(std::initializer_list<std::string_view> parts)
{
    size_t size = 0;
    for (const std::string_view p : parts)
        size += p.size();
    std::string text;
    text.reserve(size);
    for (const std::string_view p : parts)
        text.append(p);
    return text;
}

// The view holds the block and the index without owning them, so both must outlive it. Version 61
// gives narrow string indexes and anything above it wide ones. No array map is set, so FindArray
// searches the list until a caller supplies one.
TPapyrusView MakePapyrusView(std::span<const uint8_t> block, const TPapyrusIndex &index,
                             uint8_t formVersion)
{
    return {block, &index, formVersion > 61, nullptr};
}

std::string PapyrusIDText(uint64_t id)
{
    // Room for "0x", 16 digits and the closing zero, 19 characters in all.
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016" PRIX64, id);
    return buf;
}

std::string PapyrusStringText(const TPapyrusView &v, uint32_t index)
{
    if (!v.Index || index >= v.Index->Strings.size())
        return JoinText({"#", std::to_string(index), " (no such string)"});
    // The index was made from this block, but a hand-made one may point anywhere.
    const size_t at = v.Index->Strings[index];
    // The index holds the offset of a 16-bit length, with the text's bytes right after it. Both
    // are checked against the block, and a string that does not fit gets the same text as an index
    // outside the table.
    TByteReader r(v.Block);
    uint16_t length = 0;
    size_t text = 0;
    if (!r.seek(at) || !r.readLE(length) || !r.take(length, text))
        return JoinText({"#", std::to_string(index), " (no such string)"});
    return AnsiToUtf8(std::string(reinterpret_cast<const char *>(r.at(text)), length));
}

// The span covers the index as stored in the record, not the string's own bytes in the table: four
// bytes when wide, two or six when narrow.
TPapyrusPiece StringRefPiece(const TPapyrusView &v, size_t at, size_t end)
{
    TCursor c(v, at, end);
    uint32_t index = 0;
    if (!c.stringIndex(index))
        return Piece(std::string("String index") + kEndsInside, at, c, false);
    return Piece(PapyrusStringText(v, index), at, c, true);
}

// Reads a type byte and the value that goes with it. The bytes 06 03 05 00 00 00 give "Variant Int
// 5" with a span of six bytes. When the piece is not whole, its size must not be used to find the
// next variable, as the real length is unknown.
TPapyrusPiece VariablePiece(const TPapyrusView &v, size_t at, size_t end)
{
    TCursor c(v, at, end);
    std::string text;
    uint8_t type = 0;
    if (!c.value(type))
        return Piece("The bytes end before the variable", at, c, false);
    // A variant holds a variable, which may be a variant again.
    while (type == 6) {
        text += "Variant ";
        // Nested variants are followed in a loop, not by recursion, so a long run of 06 bytes
        // cannot exhaust the call stack. Each round uses up a byte, which ends the loop at `end`
        // at the latest.
        if (!c.value(type))
            return Piece(JoinText({text, "of nothing", kEndsInside}), at, c, false);
    }
    const char *word = TypeWord(type);
    if (!word)
        return Piece(JoinText({text, "Unknown variable type ", std::to_string(type)}), at, c,
                     false);
    const std::string cut = text + (IsArrayType(type) ? "Array of " : "") + word + kEndsInside;
    switch (type) {
    case 0: {
        // Even None carries four bytes. They have to be read, or the next variable would start too
        // early.
        uint32_t none = 0;
        if (!c.value(none))
            return Piece(cut, at, c, false);
        return Piece(text + "None", at, c, true);
    }
    case 2: {
        uint32_t s = 0;
        if (!c.stringIndex(s))
            return Piece(cut, at, c, false);
        return Piece(JoinText({text, "String ", QuotedString(v, s)}), at, c, true);
    }
    case 3: {
        int32_t i = 0;
        if (!c.value(i))
            return Piece(cut, at, c, false);
        return Piece(JoinText({text, "Int ", std::to_string(i)}), at, c, true);
    }
    case 4: {
        float f = 0;
        if (!c.value(f))
            return Piece(cut, at, c, false);
        return Piece(JoinText({text, "Float ", FloatToText(double(f))}), at, c, true);
    }
    case 5: {
        uint32_t b = 0;
        if (!c.value(b))
            return Piece(cut, at, c, false);
        return Piece(text + (b ? "Bool true" : "Bool false"), at, c, true);
    }
    case 1:
    case 7: {
        uint32_t name = 0;
        uint64_t id = 0;
        if (!c.stringIndex(name) || !c.value(id))
            return Piece(cut, at, c, false);
        // No handle: a property that was never set.
        return Piece(
            JoinText({text, TypeText(v, type, name), " ", id ? PapyrusIDText(id) : "none"}), at, c,
            true);
    }
    default: { // 11 to 17: an array's ID, with the element's name for objects and structs
        uint32_t name = 0;
        uint64_t id = 0;
        if ((HasName(type) && !c.stringIndex(name)) || !c.value(id))
            return Piece(cut, at, c, false);
        return Piece(text + ArrayOf(v, type, name, id), at, c, true);
    }
    }
}

// The variables lie back to back, so each piece's size gives the start of the next. Reading stops
// at the first bad one, which stays in the list: check that the last piece is whole, since the
// list can have `count` entries and still end in a cut one.
std::vector<TPapyrusPiece> VariablePieces(const TPapyrusView &v, size_t at, size_t end,
                                          uint32_t count)
{
    std::vector<TPapyrusPiece> pieces;
    // Each variable takes at least five bytes: a count beyond the bytes is not reserved.
    pieces.reserve(std::min<size_t>(count, end > at ? (end - at) / 5 + 1 : 1));
    for (uint32_t i = 0; i < count; ++i) {
        pieces.push_back(VariablePiece(v, at, end));
        if (!pieces.back().Whole)
            break;
        at += pieces.back().Span.Size;
    }
    return pieces;
}

std::string ArrayElementText(const TPapyrusView &v, uint8_t elementType, uint32_t elementName)
{
    if (!TypeWord(elementType))
        return JoinText({"Unknown type ", std::to_string(elementType)});
    return TypeText(v, elementType, elementName);
}

// Gives "Child : Parent", or the name alone when the parent's string is empty.
std::string ScriptCaption(const TPapyrusView &v, const TPapyrusScript &s)
{
    std::string text = PapyrusStringText(v, s.Name);
    const std::string parent = PapyrusStringText(v, s.Parent);
    return parent.empty() ? text : JoinText({text, " : ", parent});
}

std::string StructCaption(const TPapyrusView &v, const TPapyrusStruct &s)
{
    return PapyrusStringText(v, s.Name);
}

std::string InstanceCaption(const TPapyrusView &v, const TPapyrusInstance &i)
{
    return JoinText({PapyrusStringText(v, i.Script), " ", PapyrusIDText(i.ID)});
}

std::string StructInstanceCaption(const TPapyrusView &v, const TPapyrusStructInstance &s)
{
    return JoinText({PapyrusStringText(v, s.Struct), " ", PapyrusIDText(s.ID)});
}

std::string ArrayCaption(const TPapyrusView &v, const TPapyrusArray &a)
{
    return JoinText({PapyrusIDText(a.ID), " Array of ",
                     ArrayElementText(v, a.ElementType, a.ElementName), " [",
                     std::to_string(a.Length), "]"});
}

std::string ActiveScriptCaption(const TPapyrusActiveScript &a)
{
    return JoinText({"Stack ", std::to_string(a.StackID), ", type ", std::to_string(a.Type), ", ",
                     std::to_string(a.Frames), a.Frames == 1 ? " frame" : " frames"});
}

// Gives the members listed in this script's own record, without those of its parents. A record cut
// before its member count gives an empty list, the same as a script with no members.
std::vector<TPapyrusPiece> MemberPieces(const TPapyrusView &v, const TPapyrusScript &s)
{
    // Widened before the addition, since the sum of two 32-bit values could wrap.
    TCursor c(v, s.Where.Offset, size_t(s.Where.Offset) + s.Where.Size);
    uint32_t name = 0, parent = 0, n = 0;
    if (!c.stringIndex(name) || !c.stringIndex(parent) || !c.value(n))
        return {};
    return Pairs(v, c, n);
}

std::vector<TPapyrusPiece> MemberPieces(const TPapyrusView &v, const TPapyrusStruct &s)
{
    TCursor c(v, s.Where.Offset, size_t(s.Where.Offset) + s.Where.Size);
    uint32_t name = 0, n = 0;
    if (!c.stringIndex(name) || !c.value(n))
        return {};
    return Pairs(v, c, n);
}

// Draws on two places: the RefID comes from the instance's header entry, the state and the
// variables from its data record. The two fail independently, and Whole speaks only for the data
// record, so a cut header just leaves RefID at its default.
TInstanceParts InstanceParts(const TPapyrusView &v, const TPapyrusInstance &i, bool attached)
{
    TInstanceParts parts;
    if (attached) {
        // ID, script, flags, an s16, then the RefID.
        TCursor h(v, i.Where.Offset, size_t(i.Where.Offset) + i.Where.Size);
        uint32_t script = 0;
        if (h.skip(8) && h.stringIndex(script) && h.skip(4)) {
            const size_t at = h.pos();
            uint32_t refID = 0;
            if (h.refID(refID))
                parts.RefID = SpanBetween(at, h.pos());
        }
    }
    const size_t end = size_t(i.Data.Offset) + i.Data.Size;
    TCursor c(v, i.Data.Offset, end);
    uint8_t flag = 0;
    parts.Whole = false;
    if (!c.skip(8) || !c.value(flag))
        return parts;
    parts.State = StringRefPiece(v, c.pos(), end);
    // Flag value 4 adds four bytes before the variables. With wide string indexes they start 8 + 1
    // + 4 + 4 + 4 = 21 bytes into the record, or 25 with the flag; missing it would misread every
    // variable.
    if (!parts.State.Whole || !c.skip(parts.State.Span.Size) || !c.skip(4) ||
        ((flag & 4) && !c.skip(4)) || !c.skip(4))
        return parts;
    parts.VariablesAt = c.pos();
    parts.Whole = true;
    return parts;
}

// Computed from the layout without looking at the block, so the result may lie past the record's
// end; the reader of the variables has to apply the bound.
size_t StructInstanceVariablesAt(const TPapyrusStructInstance &s)
{
    return size_t(s.Data.Offset) + 8 + 1 + 4; // ID, a byte, the count
}

size_t ArrayElementsAt(const TPapyrusArray &a)
{
    return size_t(a.Data.Offset) + 8; // ID
}

// Walks one stack frame field by field, since its length is known only once its last variable is
// read. Whole stays false until then, and a frame cut short still returns the parts read so far.
TFrameParts FramePartsAt(const TPapyrusView &v, size_t at, size_t end)
{
    TFrameParts f;
    TCursor c(v, at, end);
    f.Whole = false;
    const auto done = [&] {
        f.Span = SpanBetween(at, std::max(at, c.pos()));
        return f;
    };
    // The count stands at the front of the frame, but the variables it counts come last, after the
    // opcodes and the owner.
    uint32_t variables = 0;
    uint8_t flags = 0, functionType = 0;
    if (!c.value(variables) || !c.value(flags) || !c.value(functionType))
        return done();
    f.Script = StringRefPiece(v, c.pos(), end);
    if (!f.Script.Whole || !c.skip(f.Script.Span.Size))
        return done();
    uint32_t s = 0;
    if (!c.stringIndex(s)) // the base
        return done();
    f.Function = StringRefPiece(v, c.pos(), end);
    if (!f.Function.Whole || !c.skip(f.Function.Span.Size))
        return done();
    // The status is stored only when flag bit 1 is clear and the function type is 0. Reading it in
    // other cases would shift all that follows.
    if (!(flags & 1) && functionType == 0 && !c.stringIndex(s)) // the status
        return done();
    uint16_t n = 0;
    // `n` serves three counts in turn: two lists of name pairs, each skipped before the next count
    // is read, and then the number of opcodes used by the loop below.
    if (!c.skip(2) || !c.stringIndex(s) || !c.stringIndex(s) || !c.skip(4 + 1) || !c.value(n) ||
        !NamePairs(c, n) || !c.value(n) || !NamePairs(c, n) || !c.value(n))
        return done();
    for (uint16_t o = 0; o < n; ++o) {
        const TPapyrusPiece op = OpcodePiece(v, c.pos(), end);
        // An unknown opcode ends the frame here, as its parameters, and so the start of the next
        // opcode, cannot be found.
        if (!op.Whole || !c.skip(op.Span.Size))
            return done();
        f.Opcodes.push_back(op.Span);
    }
    const size_t ip = c.pos();
    uint32_t pointer = 0;
    if (!c.value(pointer))
        return done();
    f.InstructionPointer = Piece(std::to_string(pointer), ip, c, true);
    if (!Variable(v, c)) // the owner
        return done();
    for (uint32_t i = 0; i < variables; ++i)
        if (!Variable(v, c))
            return done();
    f.Whole = true;
    return done();
}

// Skips the fields before the frames, whose size depends on flags, a kind and a name, and then
// reads the frames. Returns all frames or none: an empty list means either that the script has no
// frames or that its bytes do not fit the layout.
std::vector<TFrameParts> ActiveScriptFrames(const TPapyrusView &v, const TPapyrusActiveScript &a)
{
    const size_t end = size_t(a.Data.Offset) + a.Data.Size;
    TCursor c(v, a.Data.Offset, end);
    uint8_t flag = 0, kind = 0;
    if (!c.skip(4 + 1 + 1) || !Variable(v, c) || !c.value(flag) || !c.skip(1) ||
        ((flag & 1) && !c.skip(4)) || !c.value(kind))
        return {};
    // Kinds 1 and 3 carry a name with a 32-bit length, and kind 3 a variable after it. Kind 2 has
    // four bytes and a variable. Any other kind adds nothing.
    if (kind == 1 || kind == 3) {
        uint32_t length = 0;
        // This check keeps the name inside the block, so the view made from the raw pointer below
        // is valid and the skip succeeds.
        if (!c.value(length) || length > c.remaining())
            return {};
        const size_t nameAt = c.pos();
        c.skip(length);
        const std::string_view name(reinterpret_cast<const char *>(v.Block.data() + nameAt),
                                    length);
        uint32_t s = 0;
        // The name decides how many bytes come next. A name not listed here adds none, so `read`
        // starts as true.
        bool read = true;
        if (name == "QuestStage")
            read = c.skip(3 + 2 + 1);
        else if (name == "ScenePhaseResults" || name == "SceneActionResults")
            read = c.skip(3 + 4);
        else if (name == "SceneResults")
            read = c.skip(3);
        else if (name == "TerminalRunResults")
            read = c.skip(1 + 4 + 3) && c.stringIndex(s);
        if (!read || !c.skip(4) || (kind == 3 && !Variable(v, c)))
            return {};
    } else if (kind == 2) {
        if (!c.skip(4) || !Variable(v, c))
            return {};
    }
    // The attached handle is missing in one source's layout: the frames are read after it
    // and without it, and the reading whose count and end agree with the index is taken.
    const size_t afterKind = c.pos();
    for (const size_t handle : {size_t(8), size_t(0)}) {
        TCursor r(v, afterKind, end);
        uint32_t frames = 0;
        // Comparing with the index's count before the loop rejects most wrong readings early and
        // keeps a stray number from driving the loop.
        if (!r.skip(handle) || !r.value(frames) || frames != a.Frames)
            continue;
        std::vector<TFrameParts> list;
        size_t at = r.pos();
        for (uint32_t i = 0; i < frames; ++i) {
            list.push_back(FramePartsAt(v, at, end));
            if (!list.back().Whole)
                break;
            at += list.back().Span.Size;
        }
        // The list can have the right size and still end in a cut frame, so the last one is
        // checked too. One byte may be left over after the frames. If both readings fit, the one
        // with the handle wins because it is tried first.
        if (list.size() == frames && (frames == 0 || list.back().Whole) &&
            (at == end || at + 1 == end))
            return list;
    }
    return {};
}

// Gives the opcode's name and parameters, parted by spaces: 14 03 05 00 00 00 is opcode 20 with
// one Int parameter, "jmp 5", six bytes long. On failure the text is the name and the reason,
// without the parameters already read.
TPapyrusPiece OpcodePiece(const TPapyrusView &v, size_t at, size_t end)
{
    TCursor c(v, at, end);
    uint8_t op = 0;
    if (!c.value(op))
        return Piece(std::string("Opcode") + kEndsInside, at, c, false);
    if (op >= kOpcodeNames.size())
        return Piece(JoinText({"Unknown opcode ", std::to_string(op)}), at, c, false);
    const std::string name = kOpcodeNames[op];
    std::string text = name;
    std::string error;
    for (uint8_t p = 0; p < kOpcodeParameters[op]; ++p) {
        text += ' ';
        if (!Parameter(v, c, text, error))
            return Piece(name + error, at, c, false);
    }
    if (IsCall(op)) {
        // The count of further parameters is an Int parameter of its own, not shown.
        uint8_t countType = 0;
        int32_t extra = 0;
        if (!c.value(countType) || !c.value(extra))
            return Piece(name + kEndsInside, at, c, false);
        // The count must be of type 3, Int. Each parameter takes at least its type byte, so a
        // count above the bytes left cannot be true and is refused before the loop.
        if (countType != 3 || extra < 0 || size_t(extra) > c.remaining())
            return Piece(name + ": its count of further parameters does not fit", at, c, false);
        for (int32_t p = 0; p < extra; ++p) {
            text += ' ';
            if (!Parameter(v, c, text, error))
                return Piece(name + error, at, c, false);
        }
    }
    return Piece(text, at, c, true);
}

std::string FunctionMessageText(const TPapyrusView &v, TPapyrusSpan span)
{
    TCursor c(v, span.Offset, size_t(span.Offset) + span.Size);
    uint8_t kind = 0;
    if (!c.value(kind))
        return "?";
    std::string text = JoinText({"kind ", std::to_string(kind)});
    // Only kinds 0 to 2 store a stack ID before the message: "kind 1, stack 7: MyScript.OnUpdate"
    // against "kind 3: MyScript.OnUpdate". Reading one for a higher kind would eat the message's
    // first bytes.
    if (kind <= 2) {
        uint32_t stack = 0;
        if (!c.value(stack))
            return text + kEndsInside;
        text += JoinText({", stack ", std::to_string(stack)});
    }
    return JoinText({text, ": ", MessageText(v, c)});
}

// Unlike a function message, this has no kind byte and always starts with the stack ID, as in
// "stack 7: no message".
std::string SuspendedStackText(const TPapyrusView &v, TPapyrusSpan span)
{
    TCursor c(v, span.Offset, size_t(span.Offset) + span.Size);
    uint32_t stack = 0;
    if (!c.value(stack))
        return "?";
    return JoinText({"stack ", std::to_string(stack), ": ", MessageText(v, c)});
}

// An entry is a 64-bit ID and a 32-bit number, 12 bytes; a shorter span gives "?".
std::string QueuedUnbindText(const TPapyrusView &v, TPapyrusSpan span)
{
    TCursor c(v, span.Offset, size_t(span.Offset) + span.Size);
    uint64_t id = 0;
    uint32_t value = 0;
    if (!c.value(id) || !c.value(value))
        return "?";
    return JoinText({PapyrusIDText(id), " ", std::to_string(value)});
}

} // namespace quillmark
