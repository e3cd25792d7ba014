#include "model/save/compression.h"
#include "model/save/fosio.h"
#include "model/save/progress.h"
#include "model/save/workpool.h"

#include "model/save/platformfile.h"

#include <utility>

namespace quillmark {

namespace {

TWriteCalls g_writeCalls;

int64_t systemWrite(int fd, const void *data, size_t n)
{
    return g_writeCalls.Write ? g_writeCalls.Write(fd, data, n) : WriteToFile(fd, data, n);
}

int64_t systemPWrite(int fd, const void *data, size_t n, uint64_t offset)
{
    return g_writeCalls.PWrite ? g_writeCalls.PWrite(fd, data, n, offset)
                               : WriteToFileAt(fd, data, n, offset);
}

// Buffered writes into a temporary file beside the target, numbered by the caller's steps.
// When a flush fails, the step reported is the one whose bytes met the failure first, as if
// every step had been written on its own. The target is replaced only by commit().
class TSaveFile
{
public:
    ~TSaveFile() { abandon(); }

    int failStep = 0;
    int io = 0;

    bool create(const std::string &fileName)
    {
        if (!PrepareReplace(fileName, m_target, io))
            return false;
        m_fd = CreateTemporaryBeside(m_target.Path, m_temp);
        if (m_fd < 0) {
            io = LastFileError();
            return false;
        }
        m_buf.reserve(kBufferSize);
        return true;
    }

    uint64_t position() const { return m_flushed + m_buf.size(); }

    bool write(const void *data, size_t n, int step)
    {
        if (n == 0)
            return true;
        if (m_buf.size() + n > kBufferSize) {
            if (!flush())
                return false;
            if (n > kBufferSize / 2)
                return writeAll(static_cast<const uint8_t *>(data), n, step, nullptr);
        }
        if (m_marks.empty() || m_marks.back().step != step)
            m_marks.push_back({m_buf.size(), step});
        const auto *p = static_cast<const uint8_t *>(data);
        m_buf.insert(m_buf.end(), p, p + n);
        return true;
    }

    bool flush()
    {
        if (m_buf.empty())
            return true;
        const bool ok = writeAll(m_buf.data(), m_buf.size(), 0, &m_marks);
        m_buf.clear();
        m_marks.clear();
        return ok;
    }

    bool writeAt(uint64_t offset, const void *data, size_t n, int step)
    {
        if (!flush())
            return false;
        const auto *p = static_cast<const uint8_t *>(data);
        size_t done = 0;
        while (done < n) {
            const int64_t w = systemPWrite(m_fd, p + done, n - done, offset + done);
            if (w > 0) {
                done += static_cast<size_t>(w);
                continue;
            }
            if (w < 0 && WasInterrupted())
                continue;
            failStep = step;
            io = failureCode(w, done);
            return false;
        }
        return true;
    }

    // Makes the bytes durable, then puts the file in the target's place.
    bool commit(int step)
    {
        if (!flush())
            return false;
        if (!FinishFile(m_fd, m_target)) {
            failStep = step;
            io = LastFileError();
            return false;
        }
        const int fd = m_fd;
        m_fd = -1;
        if (!CloseFile(fd) || !MoveFileOver(m_temp, m_target.Path)) {
            failStep = step;
            io = LastFileError();
            return false;
        }
        m_temp.clear();
        SyncFolderOf(m_target.Path);
        return true;
    }

    // Removes the temporary file; the target was never touched.
    void abandon()
    {
        if (m_fd >= 0) {
            CloseFile(m_fd);
            m_fd = -1;
        }
        if (!m_temp.empty()) {
            RemoveFile(m_temp);
            m_temp.clear();
        }
    }

private:
    struct TMark
    {
        size_t offset;
        int step;
    };
    static constexpr size_t kBufferSize = 1u << 20;

    // A call may write fewer bytes than asked (Linux writes at most 0x7FFFF000 at once, a
    // signal may cut a call short), so the rest is written by the next call; only a call that
    // fails or writes nothing ends the write.
    bool writeAll(const uint8_t *p, size_t n, int step, const std::vector<TMark> *marks)
    {
        size_t done = 0;
        while (done < n) {
            const int64_t w = systemWrite(m_fd, p + done, n - done);
            if (w > 0) {
                done += static_cast<size_t>(w);
                continue;
            }
            if (w < 0 && WasInterrupted())
                continue;
            io = failureCode(w, done);
            failStep = marks ? stepAt(*marks, done) : step;
            m_flushed += done;
            return false;
        }
        m_flushed += n;
        return true;
    }

    // A write that got part of its bytes into the file came up short, whatever the call after
    // says (a full disk or file size limit shows first as a short count, then as an error);
    // one that got nothing in fails with the system's code, and a call that writes nothing
    // without an error is a short write too.
    static int failureCode(int64_t w, size_t done)
    {
        return w < 0 && done == 0 ? LastFileError() : kIOShortWrite;
    }

    static int stepAt(const std::vector<TMark> &marks, size_t offset)
    {
        int step = marks.empty() ? 0 : marks.front().step;
        for (const TMark &m : marks) {
            if (m.offset > offset)
                break;
            step = m.step;
        }
        return step;
    }

    TReplaceTarget m_target;
    std::string m_temp;
    int m_fd = -1;
    std::vector<uint8_t> m_buf;
    std::vector<TMark> m_marks;
    uint64_t m_flushed = 0;
};

struct TFormChange
{
    bool changed = false;
    bool damaged = false; // compressed data that does not inflate to its Length 2
    TBytes data;
    uint32_t length2 = 0;
};

class TWriter
{
public:
    // `level` is the deflate level of the compressing mode, which SaveFOSFileCompressed also
    // runs below the maximum.
    TWriter(TFOSFile &f, TSaveMode mode, int level) : m_f(f), m_mode(mode), m_level(level) {}

    int step = 1; // creating the file is step 1
    TSaveFile out;

    int run(const TProgressEvent &onProgress);

private:
    bool put(const void *p, size_t n)
    {
        ++step;
        return out.write(p, n, step);
    }
    template <class T> bool value(const T &v) { return put(&v, sizeof(T)); }

    // The length is one step, the bytes a second one only when there are any.
    bool text(const wstring &s)
    {
        if (!value(s.Length()))
            return false;
        return s.empty() || put(s.Data().data(), s.Length());
    }

    bool texts(const std::vector<wstring> &list, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            if (!text(list[i]))
                return false;
        }
        return true;
    }

    bool globalData(std::vector<TGlobalData> &table, uint32_t &count, uint32_t &offset)
    {
        count = static_cast<uint32_t>(table.size());
        offset = static_cast<uint32_t>(out.position());
        for (TGlobalData &e : table) {
            e.Length = static_cast<uint32_t>(e.Data.size());
            if (!value(e.Type) || !value(e.Length))
                return false;
            if (e.Length != 0 && !put(e.Data.data(), e.Length))
                return false;
        }
        return true;
    }

    // The mode's change to one change form's data, worked out without touching the form, so
    // that workers can do it ahead of the writer while the writer changes earlier forms.
    TFormChange change(const TChangeForm &cf) const
    {
        TFormChange c;
        if (m_mode == TSaveMode::Normal)
            return c;
        TBytes data = cf.Data;
        uint32_t length2 = cf.Length2;
        if (cf.Length1 < cf.Length2) {
            if (!DecompressData(data, cf.Length2)) {
                c.damaged = true;
                return c;
            }
            length2 = 0;
            c.changed = true;
        }
        if (m_mode == TSaveMode::MaxCompress) {
            length2 = static_cast<uint32_t>(data.size());
            if (!CompressData(data, m_level))
                length2 = 0;
            c.changed = true;
        }
        if (c.changed) {
            c.data = std::move(data);
            c.length2 = length2;
        }
        return c;
    }

    static void apply(TChangeForm &cf, TFormChange &c)
    {
        if (!c.changed)
            return;
        cf.Data = std::move(c.data);
        cf.Length2 = c.length2;
    }

    // What the workers have ahead of change form i costs in memory: its stored bytes and what
    // inflating them gives.
    static uint64_t changeCost(const TChangeForm &cf)
    {
        return uint64_t{cf.Data.size()} + (cf.Length1 < cf.Length2 ? cf.Length2 : 0);
    }

    bool length(uint32_t len, uint8_t selector)
    {
        switch (selector) {
        case 0:
            return value(static_cast<uint8_t>(len));
        case 1:
            return value(static_cast<uint16_t>(len));
        default:
            return value(len);
        }
    }

    TFOSFile &m_f;
    TSaveMode m_mode;
    int m_level;
};

int TWriter::run(const TProgressEvent &onProgress)
{
    TFOSFile &f = m_f;
    THeaderF &h = f.Header;
    TFileLocationTable &flt = f.FileLocationTable;
    auto failed = [this] { return out.failStep ? out.failStep : step; };

    f.HeaderSize = ComputeHeaderSize(f);
    if (!put(f.Magic.data(), 12) || !value(f.HeaderSize) || !value(h.Version) ||
        !value(h.SaveNumber) || !text(h.PlayerName) || !value(h.PlayerLevel) ||
        !text(h.PlayerLocation) || !text(h.GameDate) || !text(h.PlayerRaceEditorID) ||
        !value(h.PlayerSex) || !value(h.PlayerCurrentExperience) ||
        !value(h.PlayerLevelUpExperience) || !put(h.FileTime.data(), 8) || !value(h.ShotWidth) ||
        !value(h.ShotHeight))
        return failed();
    if (!f.Screenshot.empty() && !put(f.Screenshot.data(), f.Screenshot.size()))
        return failed();
    if (!value(f.FormVersion) || !text(f.ProgramVersion))
        return failed();

    f.PluginInfo.Count = static_cast<uint8_t>(f.PluginInfo.Plugins.size());
    f.PluginInfo.LightCount = static_cast<uint16_t>(f.PluginInfo.LightPlugins.size());
    f.PluginInfoSize = ComputePluginInfoSize(f);
    if (!value(f.PluginInfoSize) || !value(f.PluginInfo.Count) ||
        !texts(f.PluginInfo.Plugins, f.PluginInfo.Count))
        return failed();
    if (f.hasLightPlugins() && (!value(f.PluginInfo.LightCount) ||
                                !texts(f.PluginInfo.LightPlugins, f.PluginInfo.LightCount)))
        return failed();

    const uint64_t tablePosition = out.position();
    if (!put(flt.words().data(), 100))
        return failed();

    if (!globalData(f.GlobalDataTable1, flt.GlobalDataTable1Count, flt.GlobalDataTable1Offset) ||
        !globalData(f.GlobalDataTable2, flt.GlobalDataTable2Count, flt.GlobalDataTable2Offset))
        return failed();

    const size_t n = f.ChangeForms.size();
    flt.ChangeFormCount = static_cast<uint32_t>(n);
    flt.ChangeFormsOffset = static_cast<uint32_t>(out.position());
    // Normal saves copy bytes; only the other modes have work to spread.
    const unsigned threads = m_mode == TSaveMode::Normal ? 1 : WorkerThreads();
    TOrderedWork<TFormChange> changes(
        n, threads, [&f, this](size_t i) { return change(f.ChangeForms[i]); },
        [&f](size_t i) { return changeCost(f.ChangeForms[i]); });
    TProgressReporter progress(onProgress, n);
    progress.start();
    for (size_t i = 0; i < n; ++i) {
        TChangeForm &cf = f.ChangeForms[i];
        if (!put(cf.FormID.data(), 3) || !value(cf.ChangeFlags))
            return failed();
        // Max compress stores the plain size in Length 2, which holds 32 bits.
        if (m_mode == TSaveMode::MaxCompress && cf.Data.size() > UINT32_MAX)
            return kResultTooLarge;
        TFormChange c = changes.take(i);
        if (c.damaged) {
            out.io = 0;
            return step;
        }
        apply(cf, c);
        cf.Length1 = static_cast<uint32_t>(cf.Data.size());
        const uint8_t selector = LengthWidthSelector(cf.Length1, cf.Length2);
        cf.Type = static_cast<uint8_t>((cf.Type & 63) | (selector << 6));
        if (!value(cf.Type) || !value(cf.Version) || !length(cf.Length1, selector) ||
            !length(cf.Length2, selector))
            return failed();
        if (cf.Length1 != 0 && !put(cf.Data.data(), cf.Length1))
            return failed();
        // Only Max compress learns its sizes here, as it deflates; the others were checked
        // before the file was created. Nothing after the change forms makes the file shorter,
        // so there is no need to deflate the rest.
        if (out.position() > kMaxSaveSize)
            return kResultTooLarge;
        if (!progress.handled(i))
            return kResultBreak;
    }

    if (!globalData(f.GlobalDataTable3, flt.GlobalDataTable3Count, flt.GlobalDataTable3Offset))
        return failed();

    flt.FormIDArrayCountOffset = static_cast<uint32_t>(out.position());
    f.FormIDArrayCount = static_cast<uint32_t>(f.FormIDArray.size());
    if (!value(f.FormIDArrayCount))
        return failed();
    for (const TFormIDEntry &e : f.FormIDArray) {
        const uint8_t entry[4] = {e.FormID[0], e.FormID[1], e.FormID[2], e.Count};
        if (!put(entry, 4))
            return failed();
    }

    f.VisitedWorldspaceCount = static_cast<uint32_t>(f.VisitedWorldspaces.size());
    if (!value(f.VisitedWorldspaceCount))
        return failed();
    for (uint32_t w : f.VisitedWorldspaces) {
        if (!value(w))
            return failed();
    }

    flt.Unknown3TableOffset = static_cast<uint32_t>(out.position());
    f.Unknown3TableSize = ComputeUnknown3TableSize(f);
    f.Unknown3Table.Count = static_cast<uint32_t>(f.Unknown3Table.Entries.size());
    if (!value(f.Unknown3TableSize) || !value(f.Unknown3Table.Count) ||
        !texts(f.Unknown3Table.Entries, f.Unknown3Table.Entries.size()))
        return failed();

    // The offsets and sizes above were cut to 32 bits if the file passed the limit; refusing
    // here, before the commit, leaves the target as it was like any other failure.
    if (out.position() > kMaxSaveSize)
        return kResultTooLarge;
    ++step;
    if (!out.writeAt(tablePosition, flt.words().data(), 100, step) || !out.commit(step))
        return failed();
    return 0;
}

int save(TFOSFile &f, const std::string &fileName, TSaveMode mode, int level,
         const TProgressEvent &onProgress, int *lastIOResult)
{
    if (!HoldsSave(f))
        return kResultNoSave;
    // Normal and Uncompressed saves know every size they will write (Uncompressed inflates to
    // Length 2 bytes), so they refuse before creating anything and before inflating anything.
    if (mode != TSaveMode::MaxCompress && !FitsFormat(f, mode == TSaveMode::Uncompressed)) {
        if (lastIOResult)
            *lastIOResult = 0;
        return kResultTooLarge;
    }
    TWriter writer(f, mode, level);
    int result = 1;
    if (writer.out.create(fileName))
        result = writer.run(onProgress);
    if (result != 0)
        writer.out.abandon();
    if (lastIOResult)
        *lastIOResult = writer.out.io;
    return result;
}

} // namespace

int SaveFOSFile(TFOSFile &f, const std::string &fileName, const TProgressEvent &onProgress,
                int *lastIOResult)
{
    return save(f, fileName, TSaveMode::Normal, kMaxCompression, onProgress, lastIOResult);
}

int SaveFOSFileUncompressed(TFOSFile &f, const std::string &fileName,
                            const TProgressEvent &onProgress, int *lastIOResult)
{
    return save(f, fileName, TSaveMode::Uncompressed, kMaxCompression, onProgress, lastIOResult);
}

int SaveFOSFileCompressed(TFOSFile &f, const std::string &fileName, int level,
                          const TProgressEvent &onProgress, int *lastIOResult)
{
    return save(f, fileName, TSaveMode::MaxCompress, level, onProgress, lastIOResult);
}

int SaveFOSFileInMode(TFOSFile &f, const std::string &fileName, TSaveMode mode,
                      const TProgressEvent &onProgress, int *lastIOResult)
{
    return save(f, fileName, mode, kMaxCompression, onProgress, lastIOResult);
}

TWriteCalls SetWriteCalls(const TWriteCalls &calls)
{
    return std::exchange(g_writeCalls, calls);
}

std::string IOResultText(int code)
{
    switch (code) {
    case 0:
        return {};
    case kIOShortRead:
        return "The file ends before all of its data could be read.";
    case kIOShortWrite:
        return "Not all data could be written (the disk may be full).";
    default:
        return SystemErrorText(code);
    }
}

} // namespace quillmark
