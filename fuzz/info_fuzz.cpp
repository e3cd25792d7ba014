// The open dialog's preview reads whatever file the user highlights.
#include "model/save/fosio.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace quillmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = ::memfd_create("info", 0);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
        TFOSFileInfo info;
        int io = 0;
        // Opening the descriptor through /proc gives a new file description that starts at offset
        // 0, so the write above needs no rewind before the read.
        ReadFOSFileInfo(info, "/proc/self/fd/" + std::to_string(fd), &io);
    }
    ::close(fd);
    return 0;
}
