#include "model/save/compression.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>
#include <zlib.h>

namespace quillmark {

int ZlibLevel(int level)
{
    switch (level) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return Z_DEFAULT_COMPRESSION;
    default:
        return 9;
    }
}

namespace {

// Setting up a level-9 deflater allocates and clears about 256 KiB; a save has tens of
// thousands of small change forms, so streams are reset and used again rather than rebuilt.
class TDeflater
{
public:
    ~TDeflater()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }
    z_stream *get(int zlibLevel)
    {
        if (m_ready && m_level == zlibLevel) {
            deflateReset(&m_z);
            return &m_z;
        }
        if (m_ready)
            deflateEnd(&m_z);
        m_z = {};
        m_ready = deflateInit2(&m_z, zlibLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        m_level = zlibLevel;
        return m_ready ? &m_z : nullptr;
    }

private:
    z_stream m_z{};
    bool m_ready = false;
    int m_level = 0;
};

class TInflater
{
public:
    ~TInflater()
    {
        if (m_ready)
            inflateEnd(&m_z);
    }
    z_stream *get()
    {
        if (m_ready) {
            inflateReset(&m_z);
            return &m_z;
        }
        m_z = {};
        m_ready = inflateInit(&m_z) == Z_OK;
        return m_ready ? &m_z : nullptr;
    }

private:
    z_stream m_z{};
    bool m_ready = false;
};

// Streams lent out for one call and then kept for the next. Not thread_local objects: with
// MinGW-w64's emulated thread-local storage a thread's storage can be freed before its
// thread_local destructors run, and a stream's destructor then calls through freed memory.
// As many streams are made, and kept, as calls ever ran at once: one per thread that
// compressed, as before.
template <typename TStream> class TStreamPool
{
public:
    std::unique_ptr<TStream> take()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_idle.empty())
            return std::make_unique<TStream>();
        std::unique_ptr<TStream> stream = std::move(m_idle.back());
        m_idle.pop_back();
        return stream;
    }
    void give(std::unique_ptr<TStream> stream)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_idle.push_back(std::move(stream));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<TStream>> m_idle;
};

template <typename TStream> TStreamPool<TStream> &StreamPool()
{
    static TStreamPool<TStream> pool;
    return pool;
}

// A stream of the pool for the life of the object.
template <typename TStream> class TLentStream
{
public:
    TLentStream() : m_stream(StreamPool<TStream>().take()) {}
    ~TLentStream() { StreamPool<TStream>().give(std::move(m_stream)); }
    TLentStream(const TLentStream &) = delete;
    TLentStream &operator=(const TLentStream &) = delete;
    TStream *operator->() const { return m_stream.get(); }

private:
    std::unique_ptr<TStream> m_stream;
};

// zlib's largest expansion is about 1032:1; a wanted length far beyond that cannot come out
// of the stream, and growing the output in steps keeps a lying length from allocating it all.
constexpr uint64_t kMaxInflateRatio = 1100;

// Once the wanted bytes are out, the stream must end there, checksum and all: a stream that
// would give even one byte more is damaged. Room for that one byte is all it gets, so a stream
// of a megabyte that inflates to gigabytes costs no more than its wanted length.
bool finishStream(z_stream *z)
{
    uint8_t extra = 0;
    for (;;) {
        z->next_out = &extra;
        z->avail_out = 1;
        const int rc = inflate(z, Z_NO_FLUSH);
        if (z->avail_out == 0)
            return false;
        if (rc == Z_STREAM_END)
            return true;
        // Z_OK means input was taken (the trailer, an empty block); anything else, no progress.
        if (rc != Z_OK)
            return false;
    }
}

} // namespace

bool DecompressData(TBytes &data, uint32_t wantedLength)
{
    if (wantedLength == 0)
        return false;
    if (wantedLength > uint64_t{data.size()} * kMaxInflateRatio + 64)
        return false;
    const TLentStream<TInflater> inflater;
    z_stream *z = inflater->get();
    if (!z)
        return false;
    std::vector<uint8_t> out;
    out.resize(
        std::min<uint64_t>(wantedLength, std::max<uint64_t>(uint64_t{data.size()} * 4, 1u << 16)));
    z->next_in = const_cast<Bytef *>(data.data());
    z->avail_in = static_cast<uInt>(data.size());
    size_t produced = 0;
    for (;;) {
        z->next_out = out.data() + produced;
        z->avail_out = static_cast<uInt>(out.size() - produced);
        const int rc = inflate(z, Z_NO_FLUSH);
        produced = out.size() - z->avail_out;
        if (produced >= wantedLength) {
            const bool sound =
                rc == Z_STREAM_END || ((rc == Z_OK || rc == Z_BUF_ERROR) && finishStream(z));
            if (!sound)
                return false;
            // Growing in steps may have left room beyond the wanted length.
            out.shrink_to_fit();
            data.assign(std::move(out));
            return true;
        }
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
            return false;
        if (z->avail_out != 0)
            return false; // the input ran out before the wanted length
        out.resize(std::min<uint64_t>(wantedLength, uint64_t{out.size()} * 2));
    }
}

bool CompressData(TBytes &data, int level)
{
    if (data.empty())
        return false;
    const TLentStream<TDeflater> deflater;
    z_stream *z = deflater->get(ZlibLevel(level));
    if (!z)
        return false;
    // The stream is kept only when strictly shorter, so an output buffer one byte shorter
    // than the input is all that is needed: running out of it means "does not shrink".
    std::vector<uint8_t> out(data.size() - 1);
    if (out.empty())
        return false;
    z->next_in = const_cast<Bytef *>(data.data());
    z->avail_in = static_cast<uInt>(data.size());
    z->next_out = out.data();
    z->avail_out = static_cast<uInt>(out.size());
    if (deflate(z, Z_FINISH) != Z_STREAM_END)
        return false;
    out.resize(out.size() - z->avail_out);
    // The buffer was as large as the input; a save keeps tens of thousands of these streams,
    // so holding on to that capacity would keep the plain size of every form allocated.
    out.shrink_to_fit();
    data.assign(std::move(out));
    return true;
}

} // namespace quillmark
