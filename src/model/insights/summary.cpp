/*
 * Builds the six-line summary shown for a save. Both struct overloads only pick out their fields
 * and pass them on, so the labels and their order are set in one place.
 */
#include "model/insights/summary.h"

namespace quillmark {

std::string SummaryText(uint32_t saveNumber, std::string_view playerName, uint32_t playerLevel,
                        std::string_view raceEditorID, std::string_view location,
                        std::string_view gameDate)
{
    std::string s;
    // The labels and line breaks take 51 bytes, which leaves 13 of the 64 for the digits of both
    // numbers; longer numbers only cost a reallocation.
    s.reserve(64 + playerName.size() + raceEditorID.size() + location.size() + gameDate.size());
    s.append("Save No: ").append(std::to_string(saveNumber));
    s.append("\nPlayer: ").append(playerName);
    s.append("\nLevel: ").append(std::to_string(playerLevel));
    s.append("\nRace: ").append(raceEditorID);
    s.append("\nLocation: ").append(location);
    s.append("\nDate: ").append(gameDate);
    return s;
}

std::string SummaryText(const TFOSFileInfo &info)
{
    return SummaryText(info.SaveNumber, info.PlayerName, info.PlayerLevel, info.PlayerRaceEditorID,
                       info.PlayerLocation, info.GameDate);
}

std::string SummaryText(const THeaderF &header)
{
    return SummaryText(header.SaveNumber, header.PlayerName.Data(), header.PlayerLevel,
                       header.PlayerRaceEditorID.Data(), header.PlayerLocation.Data(),
                       header.GameDate.Data());
}

} // namespace quillmark
