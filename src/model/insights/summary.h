#pragma once

// The few lines that say whose save a file is and where it was made: the Main page and the
// open dialog's preview show the same text.

#include "model/save/fosfile.h"
#include "model/save/fosio.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark {

// "Save No: ", "Player: ", "Level: ", "Race: ", "Location: " and "Date: " with their values,
// joined by "\n" with no line break after the last. Numbers are unsigned decimal; the texts
// are the save's 8-bit bytes, untouched, for the caller to decode.
std::string SummaryText(uint32_t saveNumber, std::string_view playerName, uint32_t playerLevel,
                        std::string_view raceEditorID, std::string_view location,
                        std::string_view gameDate);

// The summary of a file read by ReadFOSFileInfo.
std::string SummaryText(const TFOSFileInfo &info);

// The summary of a model's header, whatever its magic says.
std::string SummaryText(const THeaderF &header);

} // namespace quillmark
