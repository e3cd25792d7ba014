#include "model/fosio.h"
#include "model/headersteps.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillmark {

void ClearFOSFileInfo(TFOSFileInfo &info)
{
    info.PlayerName.clear();
    info.PlayerLocation.clear();
    info.GameDate.clear();
    info.PlayerRaceEditorID.clear();
    info.Screenshot.clear();
}

namespace {

// The start of a file, read as far as the fields need: the preview wants the header and the
// screenshot, a small part of a save that can be tens of megabytes, and the open dialog reads
// it for every file the user highlights.
class TFilePrefix
{
public:
    static constexpr uint64_t kFirstRead = uint64_t{1} << 16;

    explicit TFilePrefix(int fd) : m_fd(fd)
    {
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            m_end = static_cast<uint64_t>(st.st_size);
    }
    ~TFilePrefix() { ::close(m_fd); }
    TFilePrefix(const TFilePrefix &) = delete;
    TFilePrefix &operator=(const TFilePrefix &) = delete;

    // Reads on until `size` bytes are in memory or the file ends. Memory is never asked for
    // beyond the file's size; where the system does not know the size (a device), beyond
    // twice what has arrived.
    void readTo(uint64_t size)
    {
        size = std::min(size, m_end);
        while (m_length < size && !m_ended) {
            if (!m_buffer || m_length == m_buffer->size()) {
                uint64_t capacity = size;
                if (m_end == kUnknownEnd)
                    capacity = std::min(size, std::max(kFirstRead, uint64_t{m_length} * 2));
                // A new buffer each time: arrays from an earlier try may still view the old.
                auto bigger = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(capacity));
                if (m_length)
                    std::copy(m_buffer->data(), m_buffer->data() + m_length, bigger->data());
                m_buffer = std::move(bigger);
            }
            const ssize_t n = ::pread(m_fd, m_buffer->data() + m_length,
                                      m_buffer->size() - m_length, static_cast<off_t>(m_length));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_readError = n < 0 ? errno : 0;
                m_ended = true;
                return;
            }
            m_length += static_cast<size_t>(n);
        }
    }

    // True once nothing more can be read: the end, the size the file had when opened (a
    // file still being written is read as it was), or a read error.
    bool ended() const { return m_ended || m_length >= m_end; }

    // False when the file is known to be shorter than `size` bytes: a length read from it
    // that says otherwise is not worth reading the rest of the file for.
    bool mayHold(uint64_t size) const { return size <= m_end; }

    TFileBytes bytes() const
    {
        TFileBytes b;
        if (m_buffer) {
            b.keep = m_buffer;
            b.data = m_buffer->data();
        }
        b.size = m_length;
        b.readError = m_readError;
        return b;
    }

private:
    static constexpr uint64_t kUnknownEnd = UINT64_MAX;

    int m_fd;
    uint64_t m_end = kUnknownEnd;
    std::shared_ptr<std::vector<uint8_t>> m_buffer;
    size_t m_length = 0;
    bool m_ended = false;
    int m_readError = 0;
};

} // namespace

int ReadFOSFileInfo(TFOSFileInfo &info, const std::string &fileName, int *lastIOResult)
{
    ClearFOSFileInfo(info);
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (lastIOResult)
            *lastIOResult = errno;
        return 2;
    }
    TFilePrefix file(fd);
    file.readTo(TFilePrefix::kFirstRead);
    // Each try runs the header steps from the start over what has been read; a field that
    // runs past it while the file has more gets its bytes and the steps run again.
    for (;;) {
        std::array<uint8_t, 12> magic{};
        uint32_t headerSize = 0;
        // Numbers that the steps do not reach keep the values they had, as texts stay empty.
        THeaderF h;
        h.SaveNumber = info.SaveNumber;
        h.PlayerLevel = info.PlayerLevel;
        h.ShotWidth = info.ShotWidth;
        h.ShotHeight = info.ShotHeight;
        TBytes screenshot;
        const TFileBytes bytes = file.bytes();
        TStepReader r(bytes);
        const bool ok = r.headerSteps(magic, headerSize, h, screenshot);
        const uint64_t needed = r.neededSize();
        if (!ok && needed > bytes.size && !file.ended() && file.mayHold(needed)) {
            file.readTo(needed);
            continue;
        }
        info.SaveNumber = h.SaveNumber;
        info.PlayerName = std::move(h.PlayerName.Data);
        info.PlayerLevel = h.PlayerLevel;
        info.PlayerLocation = std::move(h.PlayerLocation.Data);
        info.GameDate = std::move(h.GameDate.Data);
        info.PlayerRaceEditorID = std::move(h.PlayerRaceEditorID.Data);
        info.ShotWidth = h.ShotWidth;
        info.ShotHeight = h.ShotHeight;
        info.Screenshot = std::move(screenshot);
        if (lastIOResult)
            *lastIOResult = r.io;
        return ok ? 0 : summaryStep(r.step);
    }
}

} // namespace quillmark
