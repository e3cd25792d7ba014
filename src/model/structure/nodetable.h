#pragma once

// The shape of the structure tree over a save: which node stands for which part of the model,
// its caption and kind. A node is named by its path of positions (section, entry, field); its
// record is derived from that path and the model whenever it is needed, so nobody holds a
// value or a pointer that could outlive a model change. One table of the nineteen sections
// drives all of it.

#include "model/papyrus/papyrusblock.h"
#include "model/save/fosfile.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quillmark {

enum TNodeKind : uint8_t {
    nkLabel = 0,
    nkRawData = 1,
    nkFormData = 2,
    nkInteger = 3,
    nkHexInteger = 4,
    nkFloat = 5,
    nkString = 6,
    nkReadOnly = 8,
    nkCalculated = 9,
    nkEntry = 10,
    nkScreenshot = 11,
    nkFlags = 12,
    nkPapyrus = 13, // a part of the script data, shown as its bytes and never edited
};

// Section positions (level 1) that other code refers to by number.
enum TSection : int {
    secMagic = 0,
    secHeader = 2,
    secScreenshot = 3,
    secFormVersion = 4,
    secProgramVersion = 5,
    secPluginInfo = 7,
    secFileLocationTable = 8,
    secGlobalData1 = 9,
    secGlobalData2 = 10,
    secChangeForms = 11,
    secGlobalData3 = 12,
    secFormIDArray = 14,
    secVisitedWorldspaces = 16,
    secUnknown3 = 18,
    kSectionCount = 19,
};

// Children of a change-form entry and of a global data entry.
enum TEntryChild : int {
    cfFormID = 0,
    cfChangeFlags = 1,
    cfType = 2,
    cfVersion = 3,
    cfLength1 = 4,
    cfLength2 = 5,
    cfData = 6,
    kChangeFormChildren = 7,
    gdType = 0,
    gdLength = 1,
    gdData = 2,
    kGlobalDataChildren = 3,
    // The script-engine entry's reading of its data, after the three above.
    gdPapyrus = 3,
};

// Level 0 is the root (the file), 1 a section, 2 a section's child, 3 a grandchild, and
// deeper levels below the script data's node.
// pos[i] is the position at level i + 1; positions beyond `level` are 0.
struct TNodePath
{
    static constexpr int kMaxLevel = 8;

    int level = 0;
    std::array<int, kMaxLevel> pos{};

    static TNodePath root() { return {}; }
    // The node reached by these positions from the root, outermost first.
    static TNodePath of(std::initializer_list<int> positions);
    TNodePath child(int position) const;
    TNodePath parent() const;
    int position() const { return level == 0 ? 0 : pos[level - 1]; }
    int section() const { return level >= 1 ? pos[0] : -1; }

    friend bool operator==(const TNodePath &, const TNodePath &) = default;
};

class TPapyrusCache;
class TPapyrusTree;

// The bytes of a node of the script data: up to two parts of the block that `Tree` read,
// which it keeps alive.
struct TPapyrusBytes
{
    std::shared_ptr<const TPapyrusTree> Tree;
    std::array<TPapyrusSpan, 2> Spans{};
    int Parts = 0;
};

// Where a node's value lives in the model; the alternative says how wide it is.
using TNodeData = std::variant<std::monostate, TBytes *, uint8_t *, uint16_t *, uint32_t *, float *,
                               double *, wstring *, TGlobalData *, TChangeForm *, TFormIDEntry *>;

// A node as the model describes it. Data points into the model and is valid until the list
// it points into is resized or replaced.
struct TNodeInfo
{
    std::string Caption; // UTF-8
    TNodeKind Kind = nkLabel;
    TNodeData Data;
    // Bytes of a scalar value (1, 2, 4, 8), the length of a byte array, else 0.
    int32_t Size = 0;
    // Change-form data only: the inflated length; the bytes are zlib data when it is above
    // Size.
    int32_t UnpackedSize = 0;
    // Nodes of kind nkPapyrus only.
    TPapyrusBytes Papyrus;

    bool hasData() const { return !std::holds_alternative<std::monostate>(Data); }
};

// The nodes below a script-engine entry's "Papyrus" node come from a reading of its data
// (model/structure/papyrusnodes.h). The functions below take the readings from `papyrus`
// when given one, so that whoever shows a tree reads each block once; without one, each call
// reads the block it needs again.

// The node at `path`; an empty info when there is no such node. The root's info is empty
// too: its caption, the file name, is not part of the model.
TNodeInfo NodeInfo(TFOSFile &f, const TNodePath &path, TPapyrusCache *papyrus = nullptr);

// Number of children of the node at `path`, always from the lengths of the model's lists,
// never from the counts stored in the file; 0 when there is no such node.
int ChildCount(const TFOSFile &f, const TNodePath &path, TPapyrusCache *papyrus = nullptr);

// Whether `path` names an existing node of the tree over `f`.
bool NodeExists(const TFOSFile &f, const TNodePath &path, TPapyrusCache *papyrus = nullptr);

// The position in global data table 3 of the script-engine entry whose Papyrus node `path`
// is or lies below; -1 for every other node.
int PapyrusEntryOf(const TNodePath &path);

// The global data list a section holds (positions 9, 10, 12), or none.
std::vector<TGlobalData> *GlobalDataList(TFOSFile &f, int section);

// The list of values a global data entry's payload holds, which the window shows on a page of
// its own.
enum class TPayloadList : uint8_t { None, Statistics, Variables };

// What the entry at `path` (level 2) holds by its position in its section: the statistics
// and the global variables of global data table 1; None for every other node. Depends on the
// path alone.
TPayloadList EntryPayloadList(const TNodePath &path);

// The structure-edit buttons: whether the node at `path` is an element that can be deleted,
// or a node under which an element can be appended. Depends on the path alone.
bool DeleteAllowed(const TNodePath &path);
bool AddAllowed(const TNodePath &path);

// The lists whose length the structure edits change.
enum class TElementList {
    None,
    ChangeForms,
    FormIDArray,
    VisitedWorldspaces,
    Plugins,
    LightPlugins,
    Unknown3,
};
// The list a structure edit at `path` works on: the element's own list where DeleteAllowed,
// the list an element is appended to where AddAllowed; none elsewhere.
TElementList EditedList(const TNodePath &path);
// The node of that list (the section, or the section's child holding it); the root when
// there is none.
TNodePath EditedListNode(const TNodePath &path);

} // namespace quillmark
