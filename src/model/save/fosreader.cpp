#include "model/save/fileprefix.h"
#include "model/save/fosio.h"
#include "model/save/headersteps.h"
#include "model/save/hugepages.h"
#include "model/save/platformfile.h"
#include "model/save/progress.h"

#include <algorithm>
#include <cmath>

namespace quillmark {

int ProgressPosition(size_t i, size_t n)
{
    if (n <= 1)
        return 0;
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<int>(
        std::nearbyint(100.0 * static_cast<double>(i) / static_cast<double>(n - 1)));
}

namespace {

// Memory for a whole file, in huge pages where it is large (see hugepages.h): a load's cost is
// mostly faulting fresh memory in.
class TFileBuffer
{
public:
    explicit TFileBuffer(size_t capacity)
        : m_capacity(capacity), m_data(static_cast<uint8_t *>(AllocateLarge(capacity)))
    {}
    ~TFileBuffer() { FreeLarge(m_data, m_capacity); }
    TFileBuffer(const TFileBuffer &) = delete;
    TFileBuffer &operator=(const TFileBuffer &) = delete;

    uint8_t *data() const { return m_data; }
    size_t capacity() const { return m_capacity; }

private:
    size_t m_capacity;
    uint8_t *m_data;
};

// Reads a whole file into one buffer that the loaded records then view. The buffer is not
// cleared first: filling fresh memory twice (zeroes, then the file) would cost a load about
// a third of its time. A read error part way is remembered and reported by the field that
// needs the missing bytes, just as a field-by-field reader would have met it.
TFileBytes readWholeFile(int fd)
{
    TFileBytes result;
    size_t capacity = 1 << 16;
    if (const int64_t size = RegularFileSize(fd); size > 0)
        capacity = static_cast<size_t>(size) + 1; // +1 sees EOF without growing
    auto buf = std::make_shared<TFileBuffer>(capacity);
    size_t len = 0;
    for (;;) {
        if (len == buf->capacity()) { // a pipe, or a file that grew while we read it
            auto bigger = std::make_shared<TFileBuffer>(buf->capacity() * 2);
            std::copy(buf->data(), buf->data() + len, bigger->data());
            buf = std::move(bigger);
        }
        const int64_t n = ReadFromFile(fd, buf->data() + len, buf->capacity() - len);
        if (n < 0) {
            if (WasInterrupted())
                continue;
            result.readError = LastFileError();
            break;
        }
        if (n == 0)
            break;
        len += static_cast<size_t>(n);
    }
    result.data = buf->data();
    result.size = len;
    result.keep = std::move(buf);
    return result;
}

class TLoader : public TStepReader
{
public:
    TLoader(TFOSFile &f, const TFileBytes &file) : TStepReader(file), m_f(f) {}

    int run(const TProgressEvent &onProgress);

private:
    bool lengthField(uint8_t type, uint32_t &len)
    {
        next();
        switch (type >> 6) {
        case 0: {
            uint8_t v = 0;
            if (!m_r.readLE(v))
                return shortRead();
            len = v;
            return true;
        }
        case 1: {
            uint16_t v = 0;
            if (!m_r.readLE(v))
                return shortRead();
            len = v;
            return true;
        }
        case 2:
            return m_r.readLE(len) || shortRead();
        default:
            return false; // invalid selector: a validation failure, the file is not touched
        }
    }

    // The next entry of a list of `count` entries, `minBytes` being an entry's smallest size in
    // the file. Room is reserved so that the list never grows by doubling: while a doubling
    // list moves it needs room for twice its entries, which for a file made of nothing but one
    // long list of small entries is past any bound the file's size sets. A count that the
    // remaining bytes could back gets room for all its entries at once. A larger count cannot
    // be right, and the load will fail where the bytes run out; it gets room for a few
    // entries and, should they all arrive, once for as many as the remaining bytes could still
    // hold. Either way a list costs at most a few times the bytes it is read from (an entry in
    // memory takes about five times its smallest size in the file), and the one move copies
    // few entries.
    template <class T> T &nextEntry(std::vector<T> &list, uint64_t count, size_t minBytes)
    {
        if (list.size() == list.capacity()) {
            const uint64_t wanted = count - list.size();
            const uint64_t backed = m_r.remaining() / minBytes;
            // A count the bytes cannot back also needs room for the entry that runs past them.
            const uint64_t room = wanted <= backed
                                      ? wanted
                                      : (list.empty() ? std::min(backed, kFewEntries) : backed) + 1;
            list.reserve(list.size() + static_cast<size_t>(room));
        }
        return list.emplace_back();
    }

    bool wstringList(std::vector<wstring> &list, uint64_t count)
    {
        for (uint64_t i = 0; i < count; ++i) {
            if (!wstringField(nextEntry(list, count, 2)))
                return false;
        }
        return true;
    }

    bool globalData(std::vector<TGlobalData> &table, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            TGlobalData &e = nextEntry(table, count, 8);
            if (!field(e.Type) || !field(e.Length))
                return false;
            if (e.Length != 0 && !arrayField(e.Data, e.Length))
                return false;
        }
        return true;
    }

    // The room a count that the file cannot back gets up front: 4 MiB of change forms.
    static constexpr uint64_t kFewEntries = uint64_t{1} << 16;

    TFOSFile &m_f;
};

int TLoader::run(const TProgressEvent &onProgress)
{
    TFOSFile &f = m_f;
    if (!headerSteps(f.Magic, f.HeaderSize, f.Header, f.Screenshot))
        return step;
    if (!field(f.FormVersion) || !wstringField(f.ProgramVersion) || !field(f.PluginInfoSize) ||
        !field(f.PluginInfo.Count) || !wstringList(f.PluginInfo.Plugins, f.PluginInfo.Count))
        return step;
    if (f.hasLightPlugins() && (!field(f.PluginInfo.LightCount) ||
                                !wstringList(f.PluginInfo.LightPlugins, f.PluginInfo.LightCount)))
        return step;

    std::array<uint32_t, 25> words{};
    for (uint32_t &w : words) {
        if (!field(w)) {
            f.FileLocationTable.setWords(words);
            return step;
        }
    }
    TFileLocationTable &flt = f.FileLocationTable;
    flt.setWords(words);

    if (!globalData(f.GlobalDataTable1, flt.GlobalDataTable1Count) ||
        !globalData(f.GlobalDataTable2, flt.GlobalDataTable2Count))
        return step;

    const uint32_t n = flt.ChangeFormCount;
    TProgressReporter progress(onProgress, n);
    progress.start();
    // The smallest record: form ID, flags, type, version and two one-byte lengths.
    for (uint32_t i = 0; i < n; ++i) {
        TChangeForm &cf = nextEntry(f.ChangeForms, n, 11);
        if (!bytesField(cf.FormID.data(), 3) || !field(cf.ChangeFlags) || !field(cf.Type) ||
            !field(cf.Version) || !lengthField(cf.Type, cf.Length1) ||
            !lengthField(cf.Type, cf.Length2))
            return step;
        if (cf.Length1 != 0 && !arrayField(cf.Data, cf.Length1))
            return step;
        if (!progress.handled(i))
            return kResultBreak;
    }

    if (!globalData(f.GlobalDataTable3, flt.GlobalDataTable3Count))
        return step;

    if (!field(f.FormIDArrayCount))
        return step;
    for (uint32_t i = 0; i < f.FormIDArrayCount; ++i) {
        TFormIDEntry &e = nextEntry(f.FormIDArray, f.FormIDArrayCount, 4);
        next();
        if (!m_r.read(e.FormID.data(), 3) || !m_r.readLE(e.Count)) {
            shortRead();
            return step;
        }
    }

    if (!field(f.VisitedWorldspaceCount))
        return step;
    for (uint32_t i = 0; i < f.VisitedWorldspaceCount; ++i) {
        if (!field(nextEntry(f.VisitedWorldspaces, f.VisitedWorldspaceCount, 4)))
            return step;
    }

    if (!field(f.Unknown3TableSize) || !field(f.Unknown3Table.Count) ||
        !wstringList(f.Unknown3Table.Entries, f.Unknown3Table.Count))
        return step;
    return 0;
}

int runLoader(TFOSFile &f, const TFileBytes &file, const TProgressEvent &onProgress,
              int *lastIOResult)
{
    TLoader loader(f, file);
    const int result = loader.run(onProgress);
    if (lastIOResult)
        *lastIOResult = loader.io;
    return result;
}

// A file of gigabytes may fail within its first few hundred bytes, at a screenshot size
// beyond the limit or where it ends inside its header; reading all of it first would then
// ask for memory it cannot have. So the header steps run over the file's start, read as far as
// they need short of the screenshot. True, with the header fields, step and I/O code the
// whole load would give, when they fail for good there: a check fails, or the file ends.
// False when the rest of the file decides: the header passed, the screenshot goes on past
// what was read, a read error (the whole file is read, and meets it, as before), or a file
// whose size the system does not know (a pipe).
bool failsInHeader(TFOSFile &f, TFilePrefix &file, int &step, int &io)
{
    if (!file.sizeKnown())
        return false;
    // Fields that the steps do not reach keep the values the load would leave in them.
    THeaderPrefix start;
    start.Magic = f.Magic;
    start.HeaderSize = f.HeaderSize;
    start.Header = f.Header;
    THeaderPrefix read = ReadHeaderPrefix(file, start, true);
    if (read.Ok || read.ScreenshotBeyond || (read.IO != 0 && read.IO != kIOShortRead))
        return false;
    f.Magic = read.Magic;
    f.HeaderSize = read.HeaderSize;
    f.Header = std::move(read.Header);
    f.Screenshot = std::move(read.Screenshot);
    step = read.Step;
    io = read.IO;
    return true;
}

} // namespace

int LoadFOSFileFromMemory(TFOSFile &f, std::vector<uint8_t> bytes, const TProgressEvent &onProgress,
                          int *lastIOResult)
{
    ClearFOSFile(f);
    auto owner = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    TFileBytes file;
    file.data = owner->data();
    file.size = owner->size();
    file.keep = std::move(owner);
    return runLoader(f, file, onProgress, lastIOResult);
}

int LoadFOSFile(TFOSFile &f, const std::string &fileName, const TProgressEvent &onProgress,
                int *lastIOResult)
{
    ClearFOSFile(f);
    const int fd = OpenFileForRead(fileName);
    if (fd < 0) {
        if (lastIOResult)
            *lastIOResult = LastFileError();
        return 2;
    }
    TFileBytes file;
    {
        TFilePrefix prefix(fd);
        int step = 0;
        int io = 0;
        if (failsInHeader(f, prefix, step, io)) {
            if (lastIOResult)
                *lastIOResult = io;
            return step;
        }
        // The prefix read with pread, so this read starts at the file's start.
        file = readWholeFile(fd);
    }
    return runLoader(f, file, onProgress, lastIOResult);
}

} // namespace quillmark
