#pragma once

// Moving a data node's bytes between the model, the hex buffer and the byte editor, and
// writing them back with the lengths that belong to them.

#include "browser/tmyrec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark {

// What the write-back needs of the hex editor. The editor keeps its own copy of the bytes.
class TBytesEditor
{
public:
    virtual ~TBytesEditor() = default;
    virtual void SetData(const uint8_t *data, size_t size) = 0;
    virtual void ClearData() = 0;
    virtual size_t DataSize() const = 0;
    // Copies the first `size` bytes (at most DataSize()) to `dest`.
    virtual void GetData(uint8_t *dest, size_t size) const = 0;
};

// Loads the hex buffer into the editor: cleared when the buffer is empty.
void SetEditorBytes(const TBytes &hexBuffer, TBytesEditor &editor);
// The hex buffer becomes a copy of the editor's bytes.
void GetEditorBytes(TBytes &hexBuffer, const TBytesEditor &editor);

// Copies `size` bytes of `source` into the hex buffer, inflates them to `unpackedSize` bytes
// when `size` is below it, and loads the result into the editor. False, with the buffer
// emptied and the editor untouched, when the bytes do not inflate. The buffer is empty again
// afterwards either way. `shown`, when given, becomes the bytes the editor was loaded with
// (sharing the model's storage where they are stored plain), for the commit to compare with;
// it is reset when the bytes do not load.
bool LoadNodeBytes(const TBytes &source, TBytes &hexBuffer, int32_t size, TBytesEditor &editor,
                   int32_t unpackedSize, std::optional<TBytes> *shown = nullptr);

// Replaces `target` with the editor's bytes, deflated at the strongest level when `compress`
// is set and that makes them strictly shorter. `size` becomes the stored byte count,
// `unpackedSize` the inflated count when stored deflated and 0 otherwise. The hex buffer is
// empty afterwards.
void StoreNodeBytes(TBytes &target, TBytes &hexBuffer, int32_t &size, bool compress,
                    const TBytesEditor &editor, int32_t &unpackedSize);

// The nodes whose text follows the bytes of the global data entry at `entry` (level 2): what
// is to be refreshed in the tree whenever they are replaced, by a commit or by an edit of
// their content.
std::vector<TNodePath> GlobalDataBytesNodes(const TNodePath &entry);

// Writes the editor's bytes back into the data node at `dataPath` (a global data entry's or a
// change form's "Data") and sets the lengths of the owning entry: Length for a global data
// entry; Length1 and Length2 for a change form, whose data is deflated again. Returns the
// paths of the length nodes whose text changed, and for a global data entry its Data node
// too, from which the tree reads the script data; nothing is written for any other node.
// `shown` holds the bytes the editor was loaded with (LoadNodeBytes): while the editor still
// holds exactly those, nothing is written, so looking at a block never re-deflates it or
// changes its lengths. After a write it holds the bytes written, as the editor shows them.
// Without them (nullopt) the editor's bytes are always written.
std::vector<TNodePath> CommitNodeBytes(TFOSFile &f, const TNodePath &dataPath, TBytes &hexBuffer,
                                       const TBytesEditor &editor,
                                       std::optional<TBytes> &shown);

} // namespace quillmark
