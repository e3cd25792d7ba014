#pragma once

// What an undo history needs of the model to put a save back exactly as it was: the elements
// a structure edit takes out, moved and not copied, with the places they came from; the
// counters and sizes those edits keep in step; and the part of the model a value edit at a
// node can change, kept before and after. Byte arrays in a kept part share their storage with
// the model until one side is changed, so keeping a change form's record costs a few dozen
// bytes, not its data.

#include "model/edits/fosedits.h"
#include "model/save/fosfile.h"
#include "model/structure/nodetable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace quillmark {

// Every field the structure edits and the writers keep in step with the lists: the size
// fields, the counters, and the whole file location table.
struct TDerivedFields
{
    uint32_t HeaderSize = 0;
    uint32_t PluginInfoSize = 0;
    uint8_t PluginCount = 0;
    uint16_t LightPluginCount = 0;
    TFileLocationTable Table;
    uint32_t FormIDArrayCount = 0;
    uint32_t VisitedWorldspaceCount = 0;
    uint32_t Unknown3TableSize = 0;
    uint32_t Unknown3Count = 0;
};
TDerivedFields TakeDerivedFields(const TFOSFile &f);
void RestoreDerivedFields(TFOSFile &f, const TDerivedFields &fields);

// Change forms taken out of the model, in the order they stood, each with the position it had
// then (ascending).
struct TTakenForms
{
    std::vector<uint32_t> Positions;
    std::vector<TChangeForm> Forms;
};
// Moves the change forms at `positions` (0-based, any order; repeated or missing positions
// are skipped) out of the model as RemoveChangeForms removes them, the counter following.
TTakenForms TakeChangeForms(TFOSFile &f, std::span<const int32_t> positions);
// Moves `taken` back to the positions they had, in one pass over the list, the counter
// following: the inverse of the TakeChangeForms that made it, when the list has not changed
// in between. A position beyond the list's end appends. `taken` is empty afterwards.
void PutBackChangeForms(TFOSFile &f, TTakenForms &taken);

// One element of the lists the structure edits change, out of the model.
struct TTakenElement
{
    TElementList List = TElementList::None;
    size_t Position = 0;
    std::variant<TChangeForm, TFormIDEntry, uint32_t, wstring> Value;
};
// Moves the element the tree shows at `path` out of its list, as RemoveElement removes it;
// none, with nothing changed, where RemoveElement would refuse.
std::optional<TTakenElement> TakeElement(TFOSFile &f, const TNodePath &path);
// Moves `element` back into its list at its Position (at most the list's length), the counter
// and size following as AddElement's do; false, with nothing changed, when the position lies
// beyond the list's end or the value does not belong to the list.
bool PutBackElement(TFOSFile &f, TTakenElement &element);
// The tree's node of an element of `list` at `position`.
TNodePath ElementNode(TElementList list, size_t position);

// The part of the model that the node at `path` belongs to, as a value edit there can change
// it: a change form or a global data entry with all its fields for a node inside one, the
// section's value for every other section (the header, the plugin info, the file location
// table, the Unknown 3 table as a whole), an element of the form ID array or of the visited
// worldspaces.
struct TNodeUnit
{
    TNodePath Unit; // the node of that part: a section (level 1) or an element (level 2)
    std::variant<std::monostate, std::array<uint8_t, 12>, uint8_t, uint32_t, wstring, THeaderF,
                 TBytes, TPluginInfo, TFileLocationTable, TGlobalData, TChangeForm,
                 TFormIDEntry, TUnknown3Table>
        Value;

    bool empty() const { return std::holds_alternative<std::monostate>(Value); }
};
// The node of the unit that the node at `path` belongs to; the root where there is none.
TNodePath NodeUnitOf(const TNodePath &path);
// An empty unit when `path` names no node with a value, or the root.
TNodeUnit TakeNodeUnit(const TFOSFile &f, const TNodePath &path);
// Writes `unit` back over the part it was taken from; false, with nothing changed, when that
// part no longer exists (its list became shorter).
bool RestoreNodeUnit(TFOSFile &f, const TNodeUnit &unit);
// Whether the two hold the same part with the same bytes: floats compare by their bits, so
// that -0 differs from 0 and a NaN equals itself.
bool SameNodeUnit(const TNodeUnit &a, const TNodeUnit &b);

} // namespace quillmark
