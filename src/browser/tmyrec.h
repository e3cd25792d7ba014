#pragma once

// What a node of the structure tree stands for. A node is named by its path of positions
// (section, entry, field); its record is derived from that path and the model whenever it is
// needed, so the tree never holds a value or a pointer that could outlive a model change.

#include "model/fosfile.h"

#include <QString>

#include <array>
#include <initializer_list>
#include <cstdint>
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
};

// Section positions (level 1) that other code refers to by number.
enum TSection : int {
    secMagic = 0,
    secHeader = 2,
    secScreenshot = 3,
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
};

// Level 0 is the root (the file), 1 a section, 2 a section's child, 3 a grandchild.
// pos[i] is the position at level i + 1; positions beyond `level` are 0.
struct TNodePath
{
    int level = 0;
    std::array<int, 3> pos{};

    static TNodePath root() { return {}; }
    // The node reached by these positions from the root, outermost first (at most three).
    static TNodePath of(std::initializer_list<int> positions);
    TNodePath child(int position) const;
    TNodePath parent() const;
    int position() const { return level == 0 ? 0 : pos[level - 1]; }
    int section() const { return level >= 1 ? pos[0] : -1; }

    friend bool operator==(const TNodePath &, const TNodePath &) = default;
};

// Where a node's value lives in the model; the alternative says how wide it is.
using TNodeData = std::variant<std::monostate, TBytes *, uint8_t *, uint16_t *, uint32_t *,
                               float *, double *, wstring *, TGlobalData *, TChangeForm *,
                               TFormIDEntry *>;

struct TMyRec
{
    QString Caption;
    TNodeKind Kind = nkLabel;
    TNodeData Data;
    int32_t Size = 0;
    int32_t UnpackedSize = 0;

    bool hasData() const { return !std::holds_alternative<std::monostate>(Data); }
};

void SetNodeData(TMyRec &rec, const QString &caption, TNodeKind kind, TNodeData data,
                 int32_t size, int32_t unpackedSize = 0);

// Records of the three levels below the root. Out-of-range positions give an empty record.
TMyRec InitLevel1Node(TFOSFile &f, int pos);
TMyRec InitLevel2Node(TFOSFile &f, int parentPos, int pos);
TMyRec InitLevel3Node(TFOSFile &f, int grandparentPos, int parentPos, int pos);

// The record of any node; the root's caption is `fileName` without its folder.
TMyRec InitNode(TFOSFile &f, const QString &fileName, const TNodePath &path);

// Number of children of the node at `path`, always from the lengths of the model's lists,
// never from the counts stored in the file.
int ChildCount(const TFOSFile &f, const TNodePath &path);

// The global data list a section holds (positions 9, 10, 12), or none.
std::vector<TGlobalData> *GlobalDataList(TFOSFile &f, int section);

// Whether `path` names an existing node of the tree over `f`.
bool NodeExists(const TFOSFile &f, const TNodePath &path);

} // namespace quillmark
