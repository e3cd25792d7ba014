/*
 * Reads a save's summary by running only the header steps over the start of the file, without
 * building a whole TFOSFile. Texts and screenshot are emptied first, then whatever the steps
 * reached is copied out, so a read that fails part way can still leave a partly filled summary.
 */
#include "model/save/fileprefix.h"
#include "model/save/fosio.h"
#include "model/save/headersteps.h"

#include "model/save/platformfile.h"

#include <cstdint>

namespace quillmark {

// Leaves the four numbers as they were: an info reused after a save at level 12 still says 12
// here.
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
    const int fd = OpenFileForRead(fileName);
    if (fd < 0) {
        if (lastIOResult)
            *lastIOResult = LastFileError();
        // A failed open is step 2, as in LoadFOSFile.
        return 2;
    }
    TFilePrefix file(fd);
    // Numbers that the steps do not reach keep the values they had, as texts stay empty.
    THeaderPrefix start;
    start.Header.SaveNumber = info.SaveNumber;
    start.Header.PlayerLevel = info.PlayerLevel;
    start.Header.ShotWidth = info.ShotWidth;
    start.Header.ShotHeight = info.ShotHeight;
    THeaderPrefix read = ReadHeaderPrefix(file, start, false);
    const THeaderF &h = read.Header;
    info.SaveNumber = h.SaveNumber;
    info.PlayerName = std::string(h.PlayerName.Data());
    info.PlayerLevel = h.PlayerLevel;
    info.PlayerLocation = std::string(h.PlayerLocation.Data());
    info.GameDate = std::string(h.GameDate.Data());
    info.PlayerRaceEditorID = std::string(h.PlayerRaceEditorID.Data());
    info.ShotWidth = h.ShotWidth;
    info.ShotHeight = h.ShotHeight;
    info.Screenshot = std::move(read.Screenshot);
    if (lastIOResult)
        *lastIOResult = read.IO;
    return read.Ok ? 0 : summaryStep(read.Step);
}

} // namespace quillmark
