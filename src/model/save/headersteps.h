#pragma once

// The numbered field reads that the loader and the summary reader share, with the header
// steps themselves (magic to screenshot): their order, the text rule and the screenshot
// limits exist only here. Internal to the model's readers.

#include "model/save/bytereader.h"
#include "model/save/fosfile.h"
#include "model/save/fosio.h"

#include <array>
#include <memory>

namespace quillmark {

// Bytes of a file in memory. `keep` owns them, and arrays read from them view them through
// it. readError is the system's error code that stopped the reading early (0 if none).
struct TFileBytes
{
    std::shared_ptr<const void> keep;
    const uint8_t *data = nullptr;
    size_t size = 0;
    int readError = 0;
};

// Reads fields one numbered step each. A field that runs past the end of the bytes reports
// the read error that cut them short, or kIOShortRead, just as a field-by-field reader of the
// file would have met it. A check that fails after a good read leaves `io` as it was.
class TStepReader
{
public:
    explicit TStepReader(const TFileBytes &file)
        : m_keep(file.keep), m_readError(file.readError), m_r({file.data, file.size})
    {}

    int step = 2; // clearing and opening are steps 1 and 2
    int io = 0;

    // The last of the header steps: the screenshot's bytes, up to 64 MiB.
    static constexpr int kScreenshotStep = 18;

    // Steps 3 to 18, magic to screenshot. Fields not reached keep their values; a text whose
    // step fails is left empty. The screenshot views the file's bytes.
    bool headerSteps(std::array<uint8_t, 12> &magic, uint32_t &headerSize, THeaderF &h,
                     TBytes &screenshot)
    {
        if (!bytesField(magic.data(), 12) || !field(headerSize) || !field(h.Version) ||
            !field(h.SaveNumber) || !wstringField(h.PlayerName) || !field(h.PlayerLevel) ||
            !wstringField(h.PlayerLocation) || !wstringField(h.GameDate) ||
            !wstringField(h.PlayerRaceEditorID) || !field(h.PlayerSex) ||
            !field(h.PlayerCurrentExperience) || !field(h.PlayerLevelUpExperience) ||
            !bytesField(h.FileTime.data(), 8))
            return false;
        if (!field(h.ShotWidth) || h.ShotWidth > kMaxShotDimension)
            return false;
        if (!field(h.ShotHeight) || h.ShotHeight > kMaxShotDimension)
            return false;
        return arrayField(screenshot, uint64_t{h.ShotWidth} * h.ShotHeight * 4);
    }

    // After a field ran past the end of the bytes: how many bytes from the start it needed.
    uint64_t neededSize() const { return m_r.shortfallEnd(); }

protected:
    // Starts the next numbered operation.
    void next() { ++step; }

    bool shortRead()
    {
        io = m_readError ? m_readError : kIOShortRead;
        return false;
    }

    template <class T> bool field(T &v)
    {
        next();
        return m_r.readLE(v) || shortRead();
    }

    bool bytesField(uint8_t *dst, size_t n)
    {
        next();
        return m_r.read(dst, n) || shortRead();
    }

    // A wstring is one step, length and bytes together; on failure it is left empty.
    bool wstringField(wstring &w)
    {
        next();
        w.clear();
        uint16_t len = 0;
        size_t offset = 0;
        if (!m_r.readLE(len) || !m_r.take(len, offset))
            return shortRead();
        w.assign(std::string_view(reinterpret_cast<const char *>(m_r.at(offset)), len));
        return true;
    }

    // A byte array views the file's bytes; nothing is allocated for it, so a damaged length
    // costs nothing beyond the bytes already read.
    bool arrayField(TBytes &b, uint64_t n)
    {
        next();
        size_t offset = 0;
        if (!m_r.take(n, offset))
            return shortRead();
        b = TBytes::view(m_keep, m_r.at(offset), static_cast<size_t>(n));
        return true;
    }

    std::shared_ptr<const void> m_keep;
    int m_readError;
    TByteReader m_r;
};

// The summary reader moves to offset 20 (its step 3) and past the 18 bytes after the race
// (its step 10) without reading, so neither move can fail: a file that ends before or inside
// the bytes they pass fails at the next field the summary reads. Maps a failing step of the
// header steps, or 0, to the summary's number for it.
constexpr int summaryStep(int headerStep)
{
    constexpr std::array<int, 19> kSteps = {0, 1, 2,  4,  4,  4,  4,  5,  6, 7,
                                            8, 9, 11, 11, 11, 11, 11, 12, 13};
    return headerStep >= 0 && headerStep < static_cast<int>(kSteps.size()) ? kSteps[headerStep]
                                                                           : headerStep;
}

} // namespace quillmark
