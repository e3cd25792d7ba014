// The baseline process for a Max compress: loads a save and deflates every change form's bytes
// at zlib level 9 on one thread, writing nothing.
//   zlib_level9 FILE            one compress2() call per change form
//   zlib_level9 FILE --stream   one level-9 stream, reset for each change form

#include "model/save/fosio.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include <zlib.h>

using namespace quillmark;

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const bool stream = argc > 2 && std::strcmp(argv[2], "--stream") == 0;
    TFOSFile f;
    if (LoadFOSFile(f, argv[1]) != 0)
        return 1;
    std::vector<uint8_t> out;
    z_stream z{};
    if (stream)
        deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    uint64_t total = 0;
    for (const TChangeForm &cf : f.ChangeForms) {
        if (cf.Data.empty())
            continue;
        uLongf n = compressBound(cf.Data.size());
        out.resize(n);
        if (stream) {
            deflateReset(&z);
            z.next_in = const_cast<Bytef *>(cf.Data.data());
            z.avail_in = static_cast<uInt>(cf.Data.size());
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(n);
            deflate(&z, Z_FINISH);
            n = n - z.avail_out;
        } else {
            compress2(out.data(), &n, cf.Data.data(), cf.Data.size(), 9);
        }
        total += n;
    }
    if (stream)
        deflateEnd(&z);
    std::printf("%llu bytes deflated\n", static_cast<unsigned long long>(total));
    return 0;
}
