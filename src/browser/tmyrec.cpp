/*
 * Builds the window's record of a node by converting the model's UTF-8 description of it,
 * addressed by a path of positions. The root is the exception: its record comes from the file name
 * alone.
 */
#include "browser/tmyrec.h"

#include <QFileInfo>

namespace quillmark {

namespace {

TMyRec FromInfo(const TNodeInfo &info)
{
    TMyRec r;
    SetNodeData(r, QString::fromUtf8(info.Caption.data(), qsizetype(info.Caption.size())),
                info.Kind, info.Data, info.Size, info.UnpackedSize);
    // SetNodeData takes no script bytes and leaves this field alone, so they are copied
    // separately.
    r.Papyrus = info.Papyrus;
    return r;
}

} // namespace

void SetNodeData(TMyRec &rec, const QString &caption, TNodeKind kind, TNodeData data, int32_t size,
                 int32_t unpackedSize)
{
    rec.Caption = caption;
    rec.Kind = kind;
    rec.Data = data;
    rec.Size = size;
    rec.UnpackedSize = unpackedSize;
}

TMyRec InitLevel1Node(TFOSFile &f, int pos)
{
    return FromInfo(NodeInfo(f, TNodePath::of({pos})));
}

TMyRec InitLevel2Node(TFOSFile &f, int parentPos, int pos)
{
    return FromInfo(NodeInfo(f, TNodePath::of({parentPos, pos})));
}

TMyRec InitLevel3Node(TFOSFile &f, int grandparentPos, int parentPos, int pos)
{
    return FromInfo(NodeInfo(f, TNodePath::of({grandparentPos, parentPos, pos})));
}

TMyRec InitNode(TFOSFile &f, const QString &fileName, const TNodePath &path, TPapyrusCache *papyrus)
{
    // Handled before NodeInfo is asked; with an empty file name the root's record stays at its
    // defaults.
    if (path.level == 0) {
        TMyRec r;
        if (!fileName.isEmpty())
            r.Caption = QFileInfo(fileName).fileName();
        return r;
    }
    return FromInfo(NodeInfo(f, path, papyrus));
}

} // namespace quillmark
