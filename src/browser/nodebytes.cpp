/*
 * Carries a block of bytes between a model node and the byte editor, with the caller's hex buffer
 * as the working area in both directions. Loading cuts the source to its size, inflates it if
 * needed and hands it to the editor; storing runs the other way and gives back the new lengths.
 * The plain bytes remembered in `shown` at load link the two, since a commit compares against them
 * before it writes.
 */
#include "browser/nodebytes.h"

#include "model/save/compression.h"

#include <algorithm>

namespace quillmark {

void SetEditorBytes(const TBytes &hexBuffer, TBytesEditor &editor)
{
    if (hexBuffer.empty())
        editor.ClearData();
    else
        editor.SetData(hexBuffer.data(), hexBuffer.size());
}

void GetEditorBytes(TBytes &hexBuffer, const TBytesEditor &editor)
{
    std::vector<uint8_t> bytes(editor.DataSize());
    // An empty vector may return a null data(), so the editor is not asked to copy anything then.
    if (!bytes.empty())
        editor.GetData(bytes.data(), bytes.size());
    hexBuffer.assign(std::move(bytes));
}

bool LoadNodeBytes(const TBytes &source, TBytes &hexBuffer, int32_t size, TBytesEditor &editor,
                   int32_t unpackedSize, std::optional<TBytes> *shown)
{
    // A negative size counts as 0 and one beyond the source is cut: size 100 over 60 stored bytes
    // takes 60.
    const size_t n = std::min(size_t(std::max(size, 0)), source.size());
    // Shares the model's storage until something writes to it.
    hexBuffer = n == source.size() ? source : TBytes(source.data(), n);
    // 40 stored bytes with an unpackedSize of 100 are inflated; 40 with 0, the mark of a plain
    // block, are taken as they are.
    if (size < unpackedSize && !DecompressData(hexBuffer, uint32_t(unpackedSize))) {
        hexBuffer.clear();
        if (shown)
            shown->reset();
        return false;
    }
    SetEditorBytes(hexBuffer, editor);
    if (shown)
        *shown = std::move(hexBuffer);
    hexBuffer.clear();
    return true;
}

namespace {

// StoreNodeBytes for bytes already taken from the editor into the hex buffer.
void StoreBuffer(TBytes &target, TBytes &hexBuffer, int32_t &size, bool compress,
                 int32_t &unpackedSize, std::optional<TBytes> *shown)
{
    // Shares the plain bytes: deflating gives the buffer storage of its own.
    if (shown)
        *shown = hexBuffer;
    // Zeroed first, so a block left plain reports 0. 100 bytes deflated to 40 give size 40 and
    // unpackedSize 100; if they do not shrink, 100 and 0.
    unpackedSize = 0;
    if (compress) {
        // Counted before CompressData replaces the buffer's content.
        const auto plain = int32_t(hexBuffer.size());
        if (CompressData(hexBuffer, kMaxCompression))
            unpackedSize = plain;
    }
    // Read before the move below gives the bytes away.
    size = int32_t(hexBuffer.size());
    target = std::move(hexBuffer);
    hexBuffer.clear();
}

} // namespace

void StoreNodeBytes(TBytes &target, TBytes &hexBuffer, int32_t &size, bool compress,
                    const TBytesEditor &editor, int32_t &unpackedSize)
{
    GetEditorBytes(hexBuffer, editor);
    StoreBuffer(target, hexBuffer, size, compress, unpackedSize, nullptr);
}

std::vector<TNodePath> GlobalDataBytesNodes(const TNodePath &entry)
{
    // The Data node too: the script data's reading under the entry follows its bytes.
    return {entry.child(gdLength), entry.child(gdData)};
}

std::vector<TNodePath> CommitNodeBytes(TFOSFile &f, const TNodePath &dataPath, TBytes &hexBuffer,
                                       const TBytesEditor &editor, std::optional<TBytes> &shown)
{
    const TMyRec rec = InitNode(f, {}, dataPath);
    // The record holds a pointer to the model's own bytes, so storing through it changes the model
    // directly; get_if gives null for other data.
    auto *bytes = std::get_if<TBytes *>(&rec.Data);
    if (!bytes || (rec.Kind != nkRawData && rec.Kind != nkFormData))
        return {};
    // Taken from the editor once, for the comparison and the write alike.
    GetEditorBytes(hexBuffer, editor);
    // Both sides are plain bytes, which is why this comes before any deflating.
    if (shown && hexBuffer == *shown) {
        hexBuffer.clear();
        return {};
    }
    const TNodePath entry = dataPath.parent();
    const auto entryPos = size_t(entry.position());
    int32_t size = rec.Size;
    int32_t unpacked = 0;
    if (rec.Kind == nkRawData) {
        StoreBuffer(**bytes, hexBuffer, size, false, unpacked, &shown);
        (*GlobalDataList(f, entry.section()))[entryPos].Length = uint32_t(size);
        return GlobalDataBytesNodes(entry);
    }
    // 500 bytes that deflate to 200 set Length1 to 200 and Length2 to 500.
    StoreBuffer(**bytes, hexBuffer, size, true, unpacked, &shown);
    TChangeForm &cf = f.ChangeForms[entryPos];
    cf.Length1 = uint32_t(size);
    cf.Length2 = uint32_t(unpacked);
    return {entry.child(cfLength1), entry.child(cfLength2)};
}

} // namespace quillmark
