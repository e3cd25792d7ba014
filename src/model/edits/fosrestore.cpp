/*
 * Takes parts of a save out or copies them, and puts them back, so that an edit can be reversed.
 * Structure edits use TakeChangeForms with PutBackChangeForms for many forms, and TakeElement with
 * PutBackElement for one element; both pairs move the elements and keep the counters in step. For
 * value edits, NodeUnitOf reduces a path to the part it belongs to and WithUnit finds that part in
 * the model, for TakeNodeUnit to copy and RestoreNodeUnit to overwrite. Positions refer to the
 * list as it stood at the take, so successive takes have to be put back in reverse order.
 */
#include "model/edits/fosrestore.h"

#include <bit>
#include <utility>

namespace quillmark {

// The field list here and in RestoreDerivedFields must stay the same; a field added to one alone
// would be lost or reset to its default on restoring.
TDerivedFields TakeDerivedFields(const TFOSFile &f)
{
    TDerivedFields d;
    d.HeaderSize = f.HeaderSize;
    d.PluginInfoSize = f.PluginInfoSize;
    d.PluginCount = f.PluginInfo.Count;
    d.LightPluginCount = f.PluginInfo.LightCount;
    d.Table = f.FileLocationTable;
    d.FormIDArrayCount = f.FormIDArrayCount;
    d.VisitedWorldspaceCount = f.VisitedWorldspaceCount;
    d.Unknown3TableSize = f.Unknown3TableSize;
    d.Unknown3Count = f.Unknown3Table.Count;
    return d;
}

// Writes the remembered numbers instead of computing them from the lists, so a counter that
// disagreed with its list beforehand comes back just as it was.
void RestoreDerivedFields(TFOSFile &f, const TDerivedFields &d)
{
    f.HeaderSize = d.HeaderSize;
    f.PluginInfoSize = d.PluginInfoSize;
    f.PluginInfo.Count = d.PluginCount;
    f.PluginInfo.LightCount = d.LightPluginCount;
    f.FileLocationTable = d.Table;
    f.FormIDArrayCount = d.FormIDArrayCount;
    f.VisitedWorldspaceCount = d.VisitedWorldspaceCount;
    f.Unknown3TableSize = d.Unknown3TableSize;
    f.Unknown3Table.Count = d.Unknown3Count;
}

TTakenForms TakeChangeForms(TFOSFile &f, std::span<const int32_t> positions)
{
    std::vector<TChangeForm> &forms = f.ChangeForms;
    // One flag per form makes the order of positions irrelevant and repeats harmless. With five
    // forms, the positions 3, 1, 3, 9, -1 mark forms 1 and 3 and give a count of 2.
    std::vector<bool> doomed(forms.size());
    size_t count = 0;
    for (int32_t p : positions)
        if (p >= 0 && static_cast<size_t>(p) < forms.size() && !doomed[static_cast<size_t>(p)]) {
            doomed[static_cast<size_t>(p)] = true;
            ++count;
        }
    TTakenForms taken;
    taken.Positions.reserve(count);
    taken.Forms.reserve(count);
    size_t kept = 0;
    for (size_t i = 0; i < forms.size(); ++i) {
        if (doomed[i]) {
            // The loop runs upwards, so Positions comes out ascending whatever the order asked
            // for; PutBackChangeForms depends on that.
            taken.Positions.push_back(static_cast<uint32_t>(i));
            taken.Forms.push_back(std::move(forms[i]));
            continue;
        }
        // Until the first form is taken, kept equals i, and moving a form onto itself could empty
        // it.
        if (kept != i)
            forms[kept] = std::move(forms[i]);
        ++kept;
    }
    // Cuts off the moved-from leftovers at the end. With forms 1 and 3 of five taken, forms 0, 2
    // and 4 now stand at 0, 1 and 2, and two slots go.
    forms.resize(kept);
    f.FileLocationTable.ChangeFormCount -= static_cast<uint32_t>(count);
    return taken;
}

// Needs Positions ascending and as long as Forms, as TakeChangeForms leaves them.
void PutBackChangeForms(TFOSFile &f, TTakenForms &taken)
{
    std::vector<TChangeForm> &forms = f.ChangeForms;
    const size_t kept = forms.size();
    const size_t added = taken.Forms.size();
    forms.resize(kept + added);
    // From the back, so that every form moves once: the kept ones towards the end, the taken
    // ones into the gaps that opens.
    size_t from = kept;   // kept forms not yet placed: [0, from)
    size_t next = added;  // taken forms not yet placed: [0, next)
    for (size_t to = kept + added; to-- > 0;) {
        // Here from + next equals to + 1, so one side always has a form left for the slot. With A
        // C E kept, B taken from 1 and D from 3: E moves to 4, D fills 3, C moves to 2, B fills 1
        // and A stays. Testing >= rather than == lets a position beyond the end settle in the last
        // free slot.
        if (next > 0 && (taken.Positions[next - 1] >= to || from == 0)) {
            --next;
            forms[to] = std::move(taken.Forms[next]);
        } else {
            --from;
            // Once the taken forms are placed, the remaining ones already stand where they belong,
            // and a move onto itself could empty them.
            if (from != to)
                forms[to] = std::move(forms[from]);
        }
    }
    f.FileLocationTable.ChangeFormCount += static_cast<uint32_t>(added);
    // Only moved-from shells are left in Forms; clearing both vectors turns a second call into one
    // that adds nothing.
    taken.Forms.clear();
    taken.Positions.clear();
}

namespace {

template <class T> bool InsertAt(std::vector<T> &list, size_t position, T value)
{
    // A position equal to the length is allowed and appends, which is what putting back a former
    // last element needs.
    if (position > list.size())
        return false;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(value));
    return true;
}

// Null for a list that does not hold names; the callers test for it.
std::vector<wstring> *Names(TFOSFile &f, TElementList list)
{
    switch (list) {
    case TElementList::Plugins:
        return &f.PluginInfo.Plugins;
    case TElementList::LightPlugins:
        return &f.PluginInfo.LightPlugins;
    case TElementList::Unknown3:
        return &f.Unknown3Table.Entries;
    default:
        return nullptr;
    }
}

} // namespace

std::optional<TTakenElement> TakeElement(TFOSFile &f, const TNodePath &path)
{
    if (!DeleteAllowed(path) || path.position() < 0)
        return std::nullopt;
    TTakenElement e;
    e.List = EditedList(path);
    e.Position = static_cast<size_t>(path.position());
    const size_t at = e.Position;
    switch (e.List) {
    case TElementList::ChangeForms:
        // The range is tested before anything is moved in each case, so a refusal leaves the model
        // untouched.
        if (at >= f.ChangeForms.size())
            return std::nullopt;
        // Leaves a moved-from shell in the list until RemoveElement erases it below.
        e.Value = std::move(f.ChangeForms[at]);
        break;
    case TElementList::FormIDArray:
        if (at >= f.FormIDArray.size())
            return std::nullopt;
        e.Value = f.FormIDArray[at];
        break;
    case TElementList::VisitedWorldspaces:
        if (at >= f.VisitedWorldspaces.size())
            return std::nullopt;
        e.Value = f.VisitedWorldspaces[at];
        break;
    default: {
        std::vector<wstring> *names = Names(f, e.List);
        if (!names || at >= names->size())
            return std::nullopt;
        e.Value = std::move((*names)[at]);
        break;
    }
    }
    // Removal goes by position and does not look at the value, so it works on the shell. It also
    // lowers the counter and, for names, recomputes the size after the shell has gone.
    const bool removed = RemoveElement(f, path);
    (void)removed; // the checks above are RemoveElement's own
    return e;
}

bool PutBackElement(TFOSFile &f, TTakenElement &e)
{
    bool done = false;
    switch (e.List) {
    case TElementList::ChangeForms:
        // A value of another type than the list's gives null here, so done stays false and the
        // counter is not touched. Neither duplicates nor the limits on names are checked, unlike
        // in AddElement.
        if (auto *cf = std::get_if<TChangeForm>(&e.Value))
            if ((done = InsertAt(f.ChangeForms, e.Position, std::move(*cf))))
                ++f.FileLocationTable.ChangeFormCount;
        break;
    case TElementList::FormIDArray:
        if (auto *entry = std::get_if<TFormIDEntry>(&e.Value))
            if ((done = InsertAt(f.FormIDArray, e.Position, *entry)))
                ++f.FormIDArrayCount;
        break;
    case TElementList::VisitedWorldspaces:
        if (auto *value = std::get_if<uint32_t>(&e.Value))
            if ((done = InsertAt(f.VisitedWorldspaces, e.Position, *value)))
                ++f.VisitedWorldspaceCount;
        break;
    default:
        if (auto *name = std::get_if<wstring>(&e.Value)) {
            std::vector<wstring> *names = Names(f, e.List);
            if (names && (done = InsertAt(*names, e.Position, std::move(*name)))) {
                if (e.List == TElementList::Plugins)
                    ++f.PluginInfo.Count;
                else if (e.List == TElementList::LightPlugins)
                    ++f.PluginInfo.LightCount;
                else
                    ++f.Unknown3Table.Count;
                // The size comes last, when the name is back in the list and the counter has been
                // raised.
                if (e.List == TElementList::Unknown3)
                    f.Unknown3TableSize = ComputeUnknown3TableSize(f);
                else
                    f.PluginInfoSize = ComputePluginInfoSize(f);
            }
        }
        break;
    }
    return done;
}

// Names lie one level deeper than the other elements: the middle number picks the row inside the
// section, 1 for Plugins and 2 for LightPlugins, so the light plugin at 4 is {secPluginInfo, 2,
// 4}.
TNodePath ElementNode(TElementList list, size_t position)
{
    const int at = static_cast<int>(position);
    switch (list) {
    case TElementList::ChangeForms:
        return TNodePath::of({secChangeForms, at});
    case TElementList::FormIDArray:
        return TNodePath::of({secFormIDArray, at});
    case TElementList::VisitedWorldspaces:
        return TNodePath::of({secVisitedWorldspaces, at});
    case TElementList::Plugins:
        return TNodePath::of({secPluginInfo, 1, at});
    case TElementList::LightPlugins:
        return TNodePath::of({secPluginInfo, 2, at});
    case TElementList::Unknown3:
        return TNodePath::of({secUnknown3, 1, at});
    case TElementList::None:
        break;
    }
    return TNodePath::root();
}

namespace {

// The element at `at` of `list`, or null.
template <class T> T *ElementAt(std::vector<T> &list, int at)
{
    // The sign is tested before the cast, which would turn -1 into a huge index. The pointer holds
    // only until the list next grows or shrinks.
    return at >= 0 && static_cast<size_t>(at) < list.size() ? &list[static_cast<size_t>(at)]
                                                            : nullptr;
}

// Calls `use` with a reference to the part of `f` that `unit` names, as the type TakeNodeUnit
// keeps it; returns false when there is no such part.
template <class F> bool WithUnit(TFOSFile &f, const TNodePath &unit, F &&use)
{
    // Level 2 units are single elements of list sections. The comma in the returns drops whatever
    // `use` gives back and reports that the part exists.
    if (unit.level == 2) {
        const int at = unit.pos[1];
        switch (unit.section()) {
        case secGlobalData1:
        case secGlobalData2:
        case secGlobalData3:
            if (TGlobalData *g = ElementAt(*GlobalDataList(f, unit.section()), at))
                return use(*g), true;
            return false;
        case secChangeForms:
            if (TChangeForm *cf = ElementAt(f.ChangeForms, at))
                return use(*cf), true;
            return false;
        case secFormIDArray:
            if (TFormIDEntry *e = ElementAt(f.FormIDArray, at))
                return use(*e), true;
            return false;
        case secVisitedWorldspaces:
            if (uint32_t *v = ElementAt(f.VisitedWorldspaces, at))
                return use(*v), true;
            return false;
        default:
            return false;
        }
    }
    if (unit.level != 1)
        return false;
    // Sections kept as one value. The bare numbers are sections made of a single size or counter
    // field. Each type passed to `use` must also be in the variant of TNodeUnit, or the callers'
    // lambdas do not compile.
    switch (unit.section()) {
    case secMagic:
        return use(f.Magic), true;
    case 1:
        return use(f.HeaderSize), true;
    case secHeader:
        return use(f.Header), true;
    case secScreenshot:
        return use(f.Screenshot), true;
    case secFormVersion:
        return use(f.FormVersion), true;
    case secProgramVersion:
        return use(f.ProgramVersion), true;
    case 6:
        return use(f.PluginInfoSize), true;
    case secPluginInfo:
        return use(f.PluginInfo), true;
    case secFileLocationTable:
        return use(f.FileLocationTable), true;
    case 13:
        return use(f.FormIDArrayCount), true;
    case 15:
        return use(f.VisitedWorldspaceCount), true;
    case 17:
        return use(f.Unknown3TableSize), true;
    case secUnknown3:
        return use(f.Unknown3Table), true;
    // The list sections end up here at level 1: a whole list is not a unit, only its elements are.
    default:
        return false;
    }
}

} // namespace

// Shortens a path to its unit: {secChangeForms, 4, 2} becomes {secChangeForms, 4}, and {secHeader,
// 3} becomes {secHeader}. The list section {secChangeForms} by itself gives the root.
TNodePath NodeUnitOf(const TNodePath &path)
{
    if (path.level < 1)
        return TNodePath::root();
    switch (path.section()) {
    case secGlobalData1:
    case secGlobalData2:
    case secGlobalData3:
    case secChangeForms:
    case secFormIDArray:
    case secVisitedWorldspaces:
        return path.level >= 2 ? TNodePath::of({path.section(), path.pos[1]}) : TNodePath::root();
    default:
        return TNodePath::of({path.section()});
    }
}

namespace {

bool Same(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool Same(const TBytes &a, const TBytes &b)
{
    // Copies that still share storage are equal without reading a byte, which keeps comparing
    // large data cheap; otherwise the contents decide.
    return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

// Serves the types without an overload of their own, such as integers, wstring and the magic
// array. A type with float members needs its own overload, since == would not compare their bits.
template <class T> bool Same(const T &a, const T &b)
{
    return a == b;
}

// Written out field by field so that the two floats go through Same; a field added to THeaderF has
// to be added here too, or changes to it go unnoticed.
bool Same(const THeaderF &a, const THeaderF &b)
{
    return a.Version == b.Version && a.SaveNumber == b.SaveNumber &&
           a.PlayerName == b.PlayerName && a.PlayerLevel == b.PlayerLevel &&
           a.PlayerLocation == b.PlayerLocation && a.GameDate == b.GameDate &&
           a.PlayerRaceEditorID == b.PlayerRaceEditorID && a.PlayerSex == b.PlayerSex &&
           Same(a.PlayerCurrentExperience, b.PlayerCurrentExperience) &&
           Same(a.PlayerLevelUpExperience, b.PlayerLevelUpExperience) &&
           a.FileTime == b.FileTime && a.ShotWidth == b.ShotWidth && a.ShotHeight == b.ShotHeight;
}

bool Same(const TPluginInfo &a, const TPluginInfo &b)
{
    return a.Count == b.Count && a.LightCount == b.LightCount && a.Plugins == b.Plugins &&
           a.LightPlugins == b.LightPlugins;
}

bool Same(const TFileLocationTable &a, const TFileLocationTable &b)
{
    return a.words() == b.words();
}

bool Same(const TGlobalData &a, const TGlobalData &b)
{
    return a.Type == b.Type && a.Length == b.Length && Same(a.Data, b.Data);
}

bool Same(const TChangeForm &a, const TChangeForm &b)
{
    // The short fields come first, so the data is compared only when everything else matches.
    return a.FormID == b.FormID && a.ChangeFlags == b.ChangeFlags && a.Type == b.Type &&
           a.Version == b.Version && a.Length1 == b.Length1 && a.Length2 == b.Length2 &&
           Same(a.Data, b.Data);
}

bool Same(const TFormIDEntry &a, const TFormIDEntry &b)
{
    return a.FormID == b.FormID && a.Count == b.Count;
}

bool Same(const TUnknown3Table &a, const TUnknown3Table &b)
{
    return a.Count == b.Count && a.Entries == b.Entries;
}

} // namespace

TNodeUnit TakeNodeUnit(const TFOSFile &f, const TNodePath &path)
{
    TNodeUnit unit;
    // The path is reduced first, so a node deep inside a change form keeps the whole form.
    unit.Unit = NodeUnitOf(path);
    // Read only: WithUnit hands out what it finds, and the copy is all that is kept.
    WithUnit(const_cast<TFOSFile &>(f), unit.Unit, [&](auto &part) { unit.Value = part; });
    return unit;
}

bool RestoreNodeUnit(TFOSFile &f, const TNodeUnit &unit)
{
    bool restored = false;
    WithUnit(f, unit.Unit, [&](auto &part) {
        using T = std::decay_t<decltype(part)>;
        // The part is written only if the unit holds its very type. An empty unit therefore
        // restores nothing and gives false.
        if (const T *kept = std::get_if<T>(&unit.Value)) {
            // Copied, not moved, so the same unit can be written back again later.
            part = *kept;
            restored = true;
        }
    });
    return restored;
}

bool SameNodeUnit(const TNodeUnit &a, const TNodeUnit &b)
{
    // Equal indexes mean both variants hold the same type, so the std::get below cannot throw.
    if (a.Unit != b.Unit || a.Value.index() != b.Value.index())
        return false;
    return std::visit(
        [&b](const auto &value) {
            using T = std::decay_t<decltype(value)>;
            // Two empty units with the same path count as the same.
            if constexpr (std::is_same_v<T, std::monostate>)
                return true;
            else
                return Same(value, std::get<T>(b.Value));
        },
        a.Value);
}

} // namespace quillmark
