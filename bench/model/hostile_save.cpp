// Writes saves shaped to make a load expensive for its size, for the peak-memory figures of
// amplification.sh: many records that are small in the file but take memory in the model.
//   hostile_save unknown3 OUT BYTES   Unknown 3 entries, all empty (2 bytes each in the file)
//   hostile_save forms OUT BYTES      change forms without data (11 bytes each)
// BYTES is the rough file size wanted.

#include "model/save/fosio.h"
#include "model/save/fossample.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quillmark;

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: hostile_save unknown3|forms OUT BYTES\n");
        return 2;
    }
    const std::string shape = argv[1];
    const uint64_t bytes = std::strtoull(argv[3], nullptr, 10);
    TFOSFile f = MakeSampleSave({0, 1, 68});
    if (shape == "unknown3") {
        f.Unknown3Table.Entries.assign(bytes / 2, wstring());
    } else if (shape == "forms") {
        TChangeForm cf;
        f.ChangeForms.reserve(bytes / 11);
        for (uint64_t i = 0; i < bytes / 11; ++i) {
            cf.FormID = {uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
            f.ChangeForms.push_back(cf);
        }
    } else {
        std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
        return 2;
    }
    int io = 0;
    const int result = SaveFOSFile(f, argv[2], {}, &io);
    if (result != 0) {
        std::fprintf(stderr, "save failed at step %d (%s)\n", result, IOResultText(io).c_str());
        return 1;
    }
    return 0;
}
