/*
 * Answers questions about the tree below a script-engine entry: how many children a node has, its
 * caption and its bytes. A tree reads its block once at construction, and paths of positions
 * (group, element, child, frame part) are then resolved against the resulting index. Paths are
 * checked by exists() first, since the methods behind it index the lists directly. Details the
 * index lacks, such as variables and stack frames, are decoded on demand, and the last element's
 * list is kept for the next call. The cache holds one shared tree per position in global data
 * table 3.
 */
#include "model/structure/papyrusnodes.h"

#include "model/save/refid.h"
#include "model/text/vocabulary.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace quillmark {

namespace {

// What an element whose bytes the texts cannot follow where the reader did shows instead.
constexpr const char kNotRead[] = "(does not read as text)";

// Indexed by group number, so the names must stay in the order of the group constants.
constexpr const char *kGroupNames[kPapyrusGroupCount] = {
    "Strings",           "Scripts",          "Structs",        "Script instances",
    "References",        "Struct instances", "Arrays",         "Active scripts",
    "Function messages", "Suspended stacks", "Queued unbinds", "Other VM data",
};

size_t GroupLength(const TPapyrusIndex &x, int group)
{
    // The two suspended stack lists count as one group, the second continuing the numbering of the
    // first. The last group falls to the default and has length 0: it is one span of bytes without
    // elements.
    switch (group) {
    case pgStrings:
        return x.Strings.size();
    case pgScripts:
        return x.Scripts.size();
    case pgStructs:
        return x.Structs.size();
    case pgInstances:
        return x.Instances.size();
    case pgReferences:
        return x.References.size();
    case pgStructInstances:
        return x.StructInstances.size();
    case pgArrays:
        return x.Arrays.size();
    case pgActiveScripts:
        return x.ActiveScripts.size();
    case pgFunctionMessages:
        return x.FunctionMessages.size();
    case pgSuspendedStacks:
        return x.SuspendedStacks1.size() + x.SuspendedStacks2.size();
    case pgQueuedUnbinds:
        return x.QueuedUnbinds.size();
    default:
        return 0;
    }
}

TPapyrusNode Node(std::string caption)
{
    TPapyrusNode n;
    n.Caption = std::move(caption);
    return n;
}

TPapyrusNode Node(std::string caption, TPapyrusSpan bytes)
{
    TPapyrusNode n = Node(std::move(caption));
    n.Bytes[0] = bytes;
    n.ByteParts = 1;
    return n;
}

// An element and its data record.
TPapyrusNode Node(std::string caption, TPapyrusSpan header, TPapyrusSpan data)
{
    TPapyrusNode n = Node(std::move(caption), header);
    n.Bytes[1] = data;
    n.ByteParts = 2;
    return n;
}

// For example, 7 and "abc" give "[7] abc".
std::string Numbered(size_t n, const std::string &text)
{
    return JoinText({"[", std::to_string(n), "] ", text});
}

// "Form: RefID 40 01 23, form 00000123 (Fallout4.esm)"; `ownerUtf8` turns the owner's name
// into UTF-8.
template <class OwnerUtf8>
std::string FormText(const TFOSFile &f, uint32_t refID, const OwnerUtf8 &ownerUtf8)
{
    // Zero means that no form is attached, so nothing is resolved and no owner is looked up.
    if (refID == 0)
        return "Form: none";
    // The text shows the low 24 bits, highest byte first: 0x00400123 becomes 40, 01, 23. The
    // resolver below still gets the whole number.
    const TFormID id = {uint8_t(refID >> 16), uint8_t(refID >> 8), uint8_t(refID)};
    const std::string text = JoinText({"Form: RefID ", FormIDToStr(id)});
    const TResolvedForm r = ResolveRefID(f, refID);
    // `owner` is only a view, so the callback has to return text that it stores itself and that
    // stays unchanged until the caption has been joined.
    const std::string_view owner = ownerUtf8(OwnerText(f, r.Owner));
    // For these two kinds the caption leaves out the form ID and gives just the owner text in the
    // brackets.
    if (r.Owner.Kind == TOwnerKind::MissingFormIDEntry || r.Owner.Kind == TOwnerKind::Unknown)
        return JoinText({text, " (", owner, ")"});
    return JoinText({text, ", form ", FormIDText(r.FormID), " (", owner, ")"});
}

TPapyrusNode StateNode(const TPapyrusView &v, const TPapyrusInstance &i, bool instance)
{
    const TPapyrusPiece s = InstanceParts(v, i, instance).State;
    return Node(JoinText({"State: ", s.Text.empty() ? "(default)" : s.Text}), s.Span);
}

// The variables of an element's data record.
std::vector<TPapyrusPiece> ElementVariables(const TPapyrusView &v, const TPapyrusIndex &x,
                                            int group, size_t e)
{
    // The result can be shorter than the count in the index, or empty, when the record cannot be
    // followed to its end. Callers therefore compare a position with the size of this list and not
    // with the stored count.
    switch (group) {
    case pgInstances:
    case pgReferences: {
        const TPapyrusInstance &i = group == pgInstances ? x.Instances[e] : x.References[e];
        const TInstanceParts parts = InstanceParts(v, i, group == pgInstances);
        // The start of the variables is used only when the parts before them were read whole;
        // otherwise there is no offset to start from and the list stays empty.
        if (parts.Whole)
            return VariablePieces(v, parts.VariablesAt, size_t(i.Data.Offset) + i.Data.Size,
                                  i.Variables);
        return {};
    }
    case pgStructInstances: {
        const TPapyrusStructInstance &s = x.StructInstances[e];
        return VariablePieces(v, StructInstanceVariablesAt(s), size_t(s.Data.Offset) + s.Data.Size,
                              s.Variables);
    }
    case pgArrays: {
        const TPapyrusArray &a = x.Arrays[e];
        return VariablePieces(v, ArrayElementsAt(a), size_t(a.Data.Offset) + a.Data.Size, a.Length);
    }
    default:
        return {};
    }
}

// "[n] text" over `out`, or "[n] " and the notice when the variable was not read.
void VariableCaption(const std::vector<TPapyrusPiece> &list, size_t i, std::string &out)
{
    // Writes into the caller's string, so a loop over many variables can reuse its memory. The 3
    // covers the two brackets and the space: for i = 12 and a text of 5 characters the size is 2 +
    // 3 + 5 = 10.
    const std::string number = std::to_string(i);
    const std::string_view text =
        i < list.size() ? std::string_view(list[i].Text) : std::string_view(kNotRead);
    out.resize(number.size() + 3 + text.size());
    char *to = out.data();
    *to++ = '[';
    to = std::copy(number.begin(), number.end(), to);
    *to++ = ']';
    *to++ = ' ';
    std::copy(text.begin(), text.end(), to);
}

} // namespace

TPapyrusTree::TPapyrusTree(const TBytes &block, uint8_t formVersion)
    : m_bytes(block), m_formVersion(formVersion), m_read(ReadPapyrus(block.span(), formVersion))
{
    const auto &arrays = m_read.Index.Arrays;
    m_arrayByID.reserve(arrays.size());
    for (size_t i = 0; i < arrays.size(); ++i)
        m_arrayByID.emplace(arrays[i].ID, uint32_t(i));
}

// The view points at this tree's bytes, index and array map, so it must not be used after the tree
// is gone.
TPapyrusView TPapyrusTree::view() const
{
    TPapyrusView v = MakePapyrusView(m_bytes.span(), m_read.Index, m_formVersion);
    v.ArrayByID = &m_arrayByID;
    return v;
}

// Tells whether a reading of `block` would give this same tree. The version and size are compared
// first, and the bytes only when the two blocks do not share their storage. The empty test has to
// come before memcmp, which may not be given a null pointer even for a length of 0.
bool TPapyrusTree::readsAs(const TBytes &block, uint8_t formVersion) const
{
    if (formVersion != m_formVersion || block.size() != m_bytes.size())
        return false;
    return block.data() == m_bytes.data() || block.empty() ||
           std::memcmp(block.data(), m_bytes.data(), block.size()) == 0;
}

int TPapyrusTree::childCount(std::span<const int> sub) const
{
    // A block that was not understood still has one child, the node that gives the reason and the
    // offset where reading stopped.
    if (sub.empty())
        return m_read.Understood ? kPapyrusGroupCount : 1;
    if (!m_read.Understood || !exists(sub))
        return 0;
    return countOf(sub);
}

// Expects that `sub` itself exists and checks only what its own level needs, because exists()
// calls it with prefixes already shown to be valid. Callers with an unchecked path go through
// childCount.
int TPapyrusTree::countOf(std::span<const int> sub) const
{
    if (sub.empty())
        return m_read.Understood ? kPapyrusGroupCount : 1;
    if (!m_read.Understood)
        return 0;
    if (sub.size() == 1)
        return int(GroupLength(m_read.Index, sub[0]));
    if (sub.size() == 2)
        return elementChildren(sub[0], sub[1]);
    if (sub.size() == 3 && sub[0] == pgActiveScripts) {
        const std::vector<TFrameParts> &list = frames(sub[1]);
        // The script, function and instruction pointer come before the opcodes, so a frame with 5
        // opcodes has 8 children. A frame that the index counts but the decoder did not reach has
        // none.
        return size_t(sub[2]) < list.size() ? 3 + int(list[size_t(sub[2])].Opcodes.size()) : 0;
    }
    return 0;
}

// Each level is checked against the count of the one above it, which the levels before have
// shown to exist: one count per level, where asking childCount would check the levels above
// again at every level.
bool TPapyrusTree::exists(std::span<const int> sub) const
{
    // The order matters: countOf indexes the lists with the positions in the prefix, so a bad
    // position has to end the loop before the next level is counted.
    for (size_t level = 0; level < sub.size(); ++level)
        if (sub[level] < 0 || sub[level] >= countOf(sub.first(level)))
            return false;
    return true;
}

// The counts of the index, which the reader has read exactly that many of: a view laying out
// a long list asks each row whether it has children, and none of them is decoded for that.
int TPapyrusTree::elementChildren(int group, int element) const
{
    // The added 2 stands for the form and state nodes of an instance, the added 1 for the state
    // node of a reference. elementChild, caption and elementCaptions rely on the same layout, so a
    // change here has to be made there too.
    const TPapyrusIndex &x = m_read.Index;
    const auto e = size_t(element);
    switch (group) {
    case pgScripts:
        return int(x.Scripts[e].Members);
    case pgStructs:
        return int(x.Structs[e].Members);
    case pgInstances:
        return 2 + int(x.Instances[e].Variables);
    case pgReferences:
        return 1 + int(x.References[e].Variables);
    case pgStructInstances:
        return int(x.StructInstances[e].Variables);
    case pgArrays:
        return int(x.Arrays[e].Length);
    case pgActiveScripts:
        return int(x.ActiveScripts[e].Frames);
    default:
        return 0;
    }
}

TPapyrusNode TPapyrusTree::node(const TFOSFile &f, std::span<const int> sub) const
{
    if (sub.empty() || !exists(sub))
        return {};
    const TPapyrusIndex &x = m_read.Index;
    // Here exists() has let through only the path {0}, the single child that such a block has.
    if (!m_read.Understood)
        return Node(JoinText({"Not understood: ", m_read.Reason, " (offset ",
                              std::to_string(m_read.StoppedAt), ")"}));
    const int group = sub[0];
    switch (sub.size()) {
    case 1:
        if (group == pgOther)
            return Node(JoinText({"Other VM data (", std::to_string(x.Other.Size), " bytes)"}),
                        x.Other);
        return Node(
            JoinText({kGroupNames[group], " (", std::to_string(GroupLength(x, group)), ")"}));
    case 2:
        return element(group, sub[1]);
    case 3:
        return elementChild(f, group, sub[1], sub[2]);
    case 4:
        // Only active scripts get this deep, since countOf gives 0 for the third level of the
        // other groups. That is why the group is not passed on.
        return frameChild(sub[1], sub[2], sub[3]);
    default:
        return {};
    }
}

void TPapyrusTree::caption(const TFOSFile &f, std::span<const int> sub, std::string &out) const
{
    // A variable of an instance, reference, struct instance or array: nearly every node of a
    // large block, written from the element's list of variables without a node of its own.
    if (sub.size() == 3 && m_read.Understood && exists(sub)) {
        const int group = sub[0];
        // The form line needs just the RefID from the index, so the instance's record is not
        // decoded for it.
        if (group == pgInstances && sub[2] == 0) {
            out = formText(f, m_read.Index.Instances[size_t(sub[1])].RefID);
            return;
        }
        // Number of fixed children before the variables. Position 3 below a reference is variable
        // 2; a state node lies below `first` and is left to node().
        const int first = group == pgInstances ? 2 : group == pgReferences ? 1 : 0;
        if (leafChildren(group) && sub[2] >= first) {
            VariableCaption(variables(group, sub[1]), size_t(sub[2] - first), out);
            return;
        }
    }
    out = std::move(node(f, sub).Caption);
}

// The groups whose elements have children that are leaves, so that one flat pass over an element's
// children covers its whole subtree.
bool TPapyrusTree::leafChildren(int group)
{
    return group == pgInstances || group == pgReferences || group == pgStructInstances ||
           group == pgArrays;
}

// Visits the element's own caption as number 0 and then its children, each numbered by its
// position plus one. An instance with 3 variables gives 0 for itself, 1 for the form, 2 for the
// state and 3 to 5 for the variables. The walk stops as soon as `visit` returns true, and the
// result tells whether that happened. The lists and the owner name are kept in locals, so the
// tree's remembered ones are left as they were.
bool TPapyrusTree::elementCaptions(const TFOSFile &f, int group, int element,
                                   const std::function<bool(int, const std::string &)> &visit) const
{
    if (!m_read.Understood || !leafChildren(group) || element < 0 ||
        size_t(element) >= GroupLength(m_read.Index, group))
        return false;
    if (visit(0, this->element(group, element).Caption))
        return true;
    const TPapyrusIndex &x = m_read.Index;
    const TPapyrusView v = view();
    const auto e = size_t(element);
    int k = 1;
    if (group == pgInstances) {
        const TPapyrusInstance &i = x.Instances[e];
        std::string owner;
        const std::string form = FormText(f, i.RefID, [&](const std::string &ansi) {
            owner = AnsiToUtf8(ansi);
            return std::string_view(owner);
        });
        if (visit(k++, form))
            return true;
    }
    if (group == pgInstances || group == pgReferences) {
        const TPapyrusInstance &i = group == pgInstances ? x.Instances[e] : x.References[e];
        if (visit(k++, StateNode(v, i, group == pgInstances).Caption))
            return true;
    }
    const std::vector<TPapyrusPiece> list = ElementVariables(v, x, group, e);
    std::string caption;
    // Runs to the count in the index, not to the size of the list, so variables that could not be
    // decoded are visited too, with the notice as text. The string is overwritten in each round; a
    // visitor that wants to keep it must copy it.
    for (int c = k; c <= elementChildren(group, element); ++c) {
        VariableCaption(list, size_t(c - k), caption);
        if (visit(c, caption))
            return true;
    }
    return false;
}

std::string TPapyrusTree::formText(const TFOSFile &f, uint32_t refID) const
{
    // Keyed by the name itself, so a plugin renamed since is never shown by its old name.
    return FormText(f, refID, [this](const std::string &ansi) -> std::string_view {
        // One converted name is remembered, so a run of forms with the same owner converts it
        // once. The test for an empty result makes the first call convert even if the name equals
        // the initial empty key.
        if (ansi != m_ownerAnsi || m_ownerUtf8.empty()) {
            m_ownerUtf8 = AnsiToUtf8(ansi);
            m_ownerAnsi = ansi;
        }
        return m_ownerUtf8;
    });
}

// Expects an element position that is within the group, as exists() or elementCaptions has
// checked; the lists are indexed without another test.
TPapyrusNode TPapyrusTree::element(int group, int element) const
{
    const TPapyrusIndex &x = m_read.Index;
    const TPapyrusView v = view();
    const auto e = size_t(element);
    switch (group) {
    case pgStrings: {
        const std::string text = PapyrusStringText(v, uint32_t(e));
        // The index holds the offset of the string's 16-bit length, stored low byte first: bytes
        // 05 01 mean 261. The node's span includes the two length bytes, so it is 263 long.
        const uint32_t length = uint32_t(m_bytes[x.Strings[e]] | m_bytes[x.Strings[e] + 1] << 8);
        return Node(Numbered(e, JoinText({"\"", text, "\""})), {x.Strings[e], 2 + length});
    }
    case pgScripts:
        return Node(ScriptCaption(v, x.Scripts[e]), x.Scripts[e].Where);
    case pgStructs:
        return Node(StructCaption(v, x.Structs[e]), x.Structs[e].Where);
    case pgInstances:
        return Node(InstanceCaption(v, x.Instances[e]), x.Instances[e].Where, x.Instances[e].Data);
    case pgReferences:
        return Node(InstanceCaption(v, x.References[e]), x.References[e].Where,
                    x.References[e].Data);
    case pgStructInstances:
        return Node(StructInstanceCaption(v, x.StructInstances[e]), x.StructInstances[e].Where,
                    x.StructInstances[e].Data);
    case pgArrays:
        return Node(ArrayCaption(v, x.Arrays[e]), x.Arrays[e].Where, x.Arrays[e].Data);
    case pgActiveScripts:
        return Node(ActiveScriptCaption(x.ActiveScripts[e]), x.ActiveScripts[e].Where,
                    x.ActiveScripts[e].Data);
    case pgFunctionMessages:
        return Node(Numbered(e, FunctionMessageText(v, x.FunctionMessages[e])),
                    x.FunctionMessages[e]);
    case pgSuspendedStacks: {
        // Positions run on from the first list into the second: with 3 stacks in the first,
        // position 4 is entry 1 of the second.
        const size_t first = x.SuspendedStacks1.size();
        const TPapyrusSpan span = e < first ? x.SuspendedStacks1[e] : x.SuspendedStacks2[e - first];
        return Node(Numbered(e, SuspendedStackText(v, span)), span);
    }
    case pgQueuedUnbinds:
        return Node(Numbered(e, QueuedUnbindText(v, x.QueuedUnbinds[e])), x.QueuedUnbinds[e]);
    default:
        return {};
    }
}

TPapyrusNode TPapyrusTree::elementChild(const TFOSFile &f, int group, int element, int child) const
{
    const TPapyrusIndex &x = m_read.Index;
    const TPapyrusView v = view();
    const auto e = size_t(element);
    const auto c = size_t(child);
    // A variable the decoder did not reach still gets a numbered node with the notice, but no
    // bytes. That keeps the nodes in step with the child count, which comes from the index.
    const auto variable = [&](size_t i) {
        const std::vector<TPapyrusPiece> &list = variables(group, element);
        if (i >= list.size())
            return Node(Numbered(i, kNotRead));
        return Node(Numbered(i, list[i].Text), list[i].Span);
    };
    const auto state = [&](const TPapyrusInstance &i) {
        return StateNode(v, i, group == pgInstances);
    };
    switch (group) {
    case pgScripts:
    case pgStructs: {
        const std::vector<TPapyrusPiece> members =
            group == pgScripts ? MemberPieces(v, x.Scripts[e]) : MemberPieces(v, x.Structs[e]);
        // A member the index counts but the decoder did not return yields an empty node, without
        // the notice that variables and frames get.
        if (c >= members.size())
            return {};
        return Node(members[c].Text, members[c].Span);
    }
    case pgInstances:
        if (c == 0)
            return Node(formText(f, x.Instances[e].RefID),
                        InstanceParts(v, x.Instances[e], true).RefID);
        if (c == 1)
            return state(x.Instances[e]);
        return variable(c - 2);
    case pgReferences:
        return c == 0 ? state(x.References[e]) : variable(c - 1);
    case pgStructInstances:
    case pgArrays:
        return variable(c);
    case pgActiveScripts: {
        // The frame count comes from the index while the list is decoded, so a position that
        // exists can still lie past the end of the list.
        if (c >= frames(element).size())
            return Node(Numbered(c, kNotRead));
        const TFrameParts &frame = frames(element)[c];
        return Node(Numbered(c, JoinText({frame.Script.Text, ".", frame.Function.Text})),
                    frame.Span);
    }
    default:
        return {};
    }
}

// Expects a path that exists() has accepted, which proves that the frame was decoded and that
// `child` is below 3 plus its number of opcodes.
TPapyrusNode TPapyrusTree::frameChild(int active, int frame, int child) const
{
    // Refers into the remembered frame list, so frames() must not be called for another active
    // script while `fr` is in use.
    const TFrameParts &fr = frames(active)[size_t(frame)];
    const TPapyrusView v = view();
    switch (child) {
    case 0:
        return Node(JoinText({"Script: ", fr.Script.Text}), fr.Script.Span);
    case 1:
        return Node(JoinText({"Function: ", fr.Function.Text}), fr.Function.Span);
    case 2:
        return Node(JoinText({"Instruction pointer: ", fr.InstructionPointer.Text}),
                    fr.InstructionPointer.Span);
    default: {
        // Child 3 is opcode 0, after the three fixed children.
        const TPapyrusSpan op = fr.Opcodes[size_t(child - 3)];
        return Node(Numbered(size_t(child - 3),
                             OpcodePiece(v, op.Offset, size_t(op.Offset) + op.Size).Text),
                    op);
    }
    }
}

// Remembers the variables of one element, so going through its rows decodes the record once, while
// switching between two elements decodes it at each switch. The returned reference holds that
// element's list only until a call for another one replaces it.
const std::vector<TPapyrusPiece> &TPapyrusTree::variables(int group, int element) const
{
    // The group goes in the upper 32 bits and the element in the lower: group 1, element 2 gives
    // 0x100000002, so equal element numbers in different groups stay apart.
    const int64_t key = int64_t(group) << 32 | uint32_t(element);
    if (key == m_variablesOf)
        return m_variables;
    m_variables = ElementVariables(view(), m_read.Index, group, size_t(element));
    // Set after the list, so that if decoding throws, the old key still goes with the old list.
    m_variablesOf = key;
    return m_variables;
}

// Works as variables() does, with the active script's position alone as key: the reference is good
// until frames of another script are asked for.
const std::vector<TFrameParts> &TPapyrusTree::frames(int active) const
{
    if (active != m_framesOf) {
        m_frames = ActiveScriptFrames(view(), m_read.Index.ActiveScripts[size_t(active)]);
        m_framesOf = active;
    }
    return m_frames;
}

// Reads the block at the first request for a position and hands out the same tree afterwards. A
// held tree is returned without comparing it with the entry's present bytes; readsAs is the test
// for that.
std::shared_ptr<const TPapyrusTree> TPapyrusCache::tree(const TFOSFile &f, int position)
{
    const auto &table = f.GlobalDataTable3;
    if (position < 0 || size_t(position) >= table.size() ||
        table[size_t(position)].Type != kPapyrusEntryType) {
        // The position no longer names a script-engine entry, so its tree is dropped here. Callers
        // that still hold the shared pointer keep theirs alive.
        m_trees.erase(position);
        return nullptr;
    }
    std::shared_ptr<const TPapyrusTree> &slot = m_trees[position];
    if (!slot)
        slot = std::make_shared<TPapyrusTree>(table[size_t(position)].Data, f.FormVersion);
    return slot;
}

// Only looks: unlike tree(), it neither reads a block nor drops one, and gives null for a position
// without a tree.
std::shared_ptr<const TPapyrusTree> TPapyrusCache::held(int position) const
{
    const auto found = m_trees.find(position);
    return found != m_trees.end() ? found->second : nullptr;
}

// Returns a copy of the positions, so a caller can go through them while calling tree(), which may
// add or erase entries.
std::vector<int> TPapyrusCache::heldPositions() const
{
    std::vector<int> positions;
    for (const auto &[position, tree] : m_trees)
        positions.push_back(position);
    return positions;
}

// With a cache the tree is shared with later calls. Without one the block is read anew each time,
// and the returned pointer is the tree's only owner, so the caller must hold it for as long as it
// uses views or spans of it.
std::shared_ptr<const TPapyrusTree> PapyrusTreeOf(const TFOSFile &f, int position,
                                                  TPapyrusCache *cache)
{
    if (cache)
        return cache->tree(f, position);
    const auto &table = f.GlobalDataTable3;
    // The same conditions as in TPapyrusCache::tree; the two must agree, or a node would exist
    // with a cache and be missing without one.
    if (position < 0 || size_t(position) >= table.size() ||
        table[size_t(position)].Type != kPapyrusEntryType)
        return nullptr;
    return std::make_shared<TPapyrusTree>(table[size_t(position)].Data, f.FormVersion);
}

} // namespace quillmark
