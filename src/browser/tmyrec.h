#pragma once

// The tree's record of a node: the model's description of it (model/structure/nodetable.h) with the
// caption as the window shows it. Records are derived from the node's path and the model
// whenever they are needed, so the tree never holds a value or a pointer that could outlive
// a model change.

#include "model/structure/nodetable.h"

#include <QString>

#include <cstdint>

namespace quillmark {

struct TMyRec
{
    QString Caption;
    TNodeKind Kind = nkLabel;
    TNodeData Data;
    int32_t Size = 0;
    int32_t UnpackedSize = 0;
    // The bytes of a node of the script data (nkPapyrus).
    TPapyrusBytes Papyrus;

    bool hasData() const { return !std::holds_alternative<std::monostate>(Data); }
};

void SetNodeData(TMyRec &rec, const QString &caption, TNodeKind kind, TNodeData data, int32_t size,
                 int32_t unpackedSize = 0);

// Records of the three levels below the root. Out-of-range positions give an empty record.
TMyRec InitLevel1Node(TFOSFile &f, int pos);
TMyRec InitLevel2Node(TFOSFile &f, int parentPos, int pos);
TMyRec InitLevel3Node(TFOSFile &f, int grandparentPos, int parentPos, int pos);

// The record of any node; the root's caption is `fileName` without its folder. The script
// data's nodes come from `papyrus`'s readings (see NodeInfo).
TMyRec InitNode(TFOSFile &f, const QString &fileName, const TNodePath &path,
                TPapyrusCache *papyrus = nullptr);

} // namespace quillmark
