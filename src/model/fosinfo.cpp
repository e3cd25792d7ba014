#include "model/fosio.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Field reads straight from the file: the preview needs a few dozen bytes and the screenshot,
// so reading the whole save (which can be large) would waste the user's time.
class TInfoReader
{
public:
    explicit TInfoReader(int fd) : m_fd(fd)
    {
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            m_size = static_cast<uint64_t>(st.st_size);
    }
    ~TInfoReader() { ::close(m_fd); }

    int io = 0;

    bool seek(uint64_t pos)
    {
        m_pos = pos;
        return true;
    }
    bool skip(uint64_t n) { return seek(m_pos + n); }

    bool read(void *dst, size_t n)
    {
        size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(m_fd, static_cast<char *>(dst) + done, n - done,
                                      static_cast<off_t>(m_pos + done));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                io = r < 0 ? errno : kIOShortRead;
                return false;
            }
            done += static_cast<size_t>(r);
        }
        m_pos += n;
        return true;
    }

    template <class T> bool value(T &v) { return read(&v, sizeof v); }

    bool text(std::string &s)
    {
        s.clear();
        uint16_t len = 0;
        if (!value(len))
            return false;
        std::string bytes(len, '\0');
        if (!read(bytes.data(), len))
            return false;
        s = std::move(bytes);
        return true;
    }

    // Allocates only what the file can still hold.
    bool bytes(TBytes &b, uint64_t n)
    {
        if (m_size && n > m_size - std::min(m_pos, m_size)) {
            io = kIOShortRead;
            return false;
        }
        std::vector<uint8_t> v(static_cast<size_t>(n));
        if (!read(v.data(), v.size()))
            return false;
        b.assign(std::move(v));
        return true;
    }

private:
    int m_fd;
    uint64_t m_size = 0; // 0 when unknown
    uint64_t m_pos = 0;
};

} // namespace

int ReadFOSFileInfo(TFOSFileInfo &info, const std::string &fileName, int *lastIOResult)
{
    ClearFOSFileInfo(info);
    int step = 2;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (lastIOResult)
            *lastIOResult = errno;
        return step;
    }
    TInfoReader r(fd);
    auto run = [&]() -> bool {
        ++step; // 3: past the magic, header size and version
        if (!r.seek(20))
            return false;
        ++step;
        if (!r.value(info.SaveNumber))
            return false;
        ++step;
        if (!r.text(info.PlayerName))
            return false;
        ++step;
        if (!r.value(info.PlayerLevel))
            return false;
        ++step;
        if (!r.text(info.PlayerLocation))
            return false;
        ++step;
        if (!r.text(info.GameDate))
            return false;
        ++step;
        if (!r.text(info.PlayerRaceEditorID))
            return false;
        ++step; // 10: past sex, the two experience values and the file time
        if (!r.skip(18))
            return false;
        ++step;
        if (!r.value(info.ShotWidth) || info.ShotWidth > kMaxShotDimension)
            return false;
        ++step;
        if (!r.value(info.ShotHeight) || info.ShotHeight > kMaxShotDimension)
            return false;
        ++step;
        return r.bytes(info.Screenshot, uint64_t{info.ShotWidth} * info.ShotHeight * 4);
    };
    const int result = run() ? 0 : step;
    if (lastIOResult)
        *lastIOResult = r.io;
    return result;
}

} // namespace quillmark
