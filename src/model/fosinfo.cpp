#include "model/fileprefix.h"
#include "model/fosio.h"
#include "model/headersteps.h"

#include <cstdint>
#include <fcntl.h>

namespace quillmark {

void ClearFOSFileInfo(TFOSFileInfo &info)
{
    info.PlayerName.clear();
    info.PlayerLocation.clear();
    info.GameDate.clear();
    info.PlayerRaceEditorID.clear();
    info.Screenshot.clear();
}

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
        info.PlayerName = std::string(h.PlayerName.Data());
        info.PlayerLevel = h.PlayerLevel;
        info.PlayerLocation = std::string(h.PlayerLocation.Data());
        info.GameDate = std::string(h.GameDate.Data());
        info.PlayerRaceEditorID = std::string(h.PlayerRaceEditorID.Data());
        info.ShotWidth = h.ShotWidth;
        info.ShotHeight = h.ShotHeight;
        info.Screenshot = std::move(screenshot);
        if (lastIOResult)
            *lastIOResult = r.io;
        return ok ? 0 : summaryStep(r.step);
    }
}

} // namespace quillmark
