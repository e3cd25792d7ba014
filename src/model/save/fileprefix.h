#pragma once

// Reading the start of a file as far as its fields need. Internal to the model's readers.

#include "model/save/headersteps.h"

#include "model/save/platformfile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillmark {

// The start of a file, read as far as the fields need: the preview wants the header and the
// screenshot, a small part of a save that can be tens of megabytes, and the open dialog reads
// it for every file the user highlights. The loader looks at the header the same way before
// it trusts the file with memory for all of it. Closes the file it is given.
class TFilePrefix
{
public:
    static constexpr uint64_t kFirstRead = uint64_t{1} << 16;

    explicit TFilePrefix(int fd) : m_fd(fd)
    {
        const int64_t size = RegularFileSize(fd);
        if (size > 0)
            m_end = static_cast<uint64_t>(size);
    }
    ~TFilePrefix() { CloseFile(m_fd); }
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
            const int64_t n = ReadFromFileAt(m_fd, m_buffer->data() + m_length,
                                             m_buffer->size() - m_length, m_length);
            if (n < 0 && WasInterrupted())
                continue;
            if (n <= 0) {
                m_readError = n < 0 ? LastFileError() : 0;
                m_ended = true;
                return;
            }
            m_length += static_cast<size_t>(n);
        }
    }

    // True for a regular file that was not empty when opened: one whose size the system knows.
    bool sizeKnown() const { return m_end != kUnknownEnd; }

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

// The header steps over a file's start, and how they ended.
struct THeaderPrefix
{
    std::array<uint8_t, 12> Magic{};
    uint32_t HeaderSize = 0;
    THeaderF Header;
    TBytes Screenshot;
    bool Ok = false;
    int Step = 0;
    int IO = 0;
    // Stopped, undecided, because the screenshot goes on past what was read.
    bool ScreenshotBeyond = false;
};

// Runs the header steps over the start of `file`, each try from the field values of `start`
// (fields the steps do not reach keep them), reading on as far as a field needs and the file
// holds. With `stopAtScreenshot` the screenshot's bytes are not read: a screenshot that goes
// on past what was read ends the run with ScreenshotBeyond.
inline THeaderPrefix ReadHeaderPrefix(TFilePrefix &file, const THeaderPrefix &start,
                                      bool stopAtScreenshot)
{
    file.readTo(TFilePrefix::kFirstRead);
    for (;;) {
        THeaderPrefix h = start;
        const TFileBytes bytes = file.bytes();
        TStepReader r(bytes);
        h.Ok = r.headerSteps(h.Magic, h.HeaderSize, h.Header, h.Screenshot);
        h.Step = r.step;
        h.IO = r.io;
        const uint64_t needed = r.neededSize();
        if (!h.Ok && r.io == kIOShortRead && !file.ended() && file.mayHold(needed)) {
            if (stopAtScreenshot && r.step == TStepReader::kScreenshotStep) {
                h.ScreenshotBeyond = true;
                return h;
            }
            file.readTo(needed);
            continue;
        }
        return h;
    }
}

} // namespace quillmark
