#pragma once

#include "model/save/tbytes.h"

#include <cstdint>

namespace quillmark {

// Level 0..3 maps to zlib levels 0, 1, Z_DEFAULT_COMPRESSION and 9. The program compresses
// everything at kMaxCompression.
constexpr int kMaxCompression = 3;
int ZlibLevel(int level);

// Inflates `data` as a zlib stream that must give exactly `wantedLength` bytes. False,
// leaving `data` as it was, when wantedLength is 0, the stream is damaged, or it gives fewer
// or more bytes; inflating stops one byte past the wanted length, so the cost is bounded by
// it and the stream's size whatever the stream holds.
bool DecompressData(TBytes &data, uint32_t wantedLength);

// Deflates `data` into a zlib stream (window 15, memory level 8) and keeps it when it is
// strictly shorter. False, leaving `data` as it was, when empty, not shrinking or failing.
bool CompressData(TBytes &data, int level);

} // namespace quillmark
