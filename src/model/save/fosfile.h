#pragma once

// The whole save in memory: its nineteen sections in file order, each field as wide as in
// the file. The model is a faithful container: apart from the derived fields (sizes, counts,
// offsets, lengths and the length-width bits of change-form types), which every writer
// recomputes, every byte read is written back unchanged.

#include "model/save/tbytes.h"
#include "model/text/wstring.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmark {

using TFormID = std::array<uint8_t, 3>; // in file byte order

struct THeaderF
{
    uint32_t Version = 0;
    uint32_t SaveNumber = 0;
    wstring PlayerName;
    uint32_t PlayerLevel = 0;
    wstring PlayerLocation;
    wstring GameDate;
    wstring PlayerRaceEditorID;
    uint16_t PlayerSex = 0;
    float PlayerCurrentExperience = 0;
    float PlayerLevelUpExperience = 0;
    std::array<uint8_t, 8> FileTime{};
    uint32_t ShotWidth = 0;
    uint32_t ShotHeight = 0;
};

// Saves of form version 68 and later carry a second list, of light plugins, after the
// regular names; older saves have none and the list stays empty.
constexpr uint8_t kLightPluginsFormVersion = 68;

struct TPluginInfo
{
    uint8_t Count = 0; // derived
    std::vector<wstring> Plugins;
    uint16_t LightCount = 0; // derived; present in the file only from form version 68
    std::vector<wstring> LightPlugins;
};

struct TFileLocationTable
{
    uint32_t FormIDArrayCountOffset = 0;
    uint32_t Unknown3TableOffset = 0;
    uint32_t GlobalDataTable1Offset = 0;
    uint32_t GlobalDataTable2Offset = 0;
    uint32_t ChangeFormsOffset = 0;
    uint32_t GlobalDataTable3Offset = 0;
    uint32_t GlobalDataTable1Count = 0;
    uint32_t GlobalDataTable2Count = 0;
    uint32_t GlobalDataTable3Count = 0;
    uint32_t ChangeFormCount = 0;
    std::array<uint32_t, 15> Unused{};

    // The 25 words in file order.
    std::array<uint32_t, 25> words() const;
    void setWords(const std::array<uint32_t, 25> &w);
};

struct TGlobalData
{
    uint32_t Type = 0;
    uint32_t Length = 0; // derived
    TBytes Data;
};

struct TChangeForm
{
    TFormID FormID{};
    uint32_t ChangeFlags = 0;
    uint8_t Type = 0; // bits 6-7 derived: width of the two lengths in the file
    uint8_t Version = 0;
    uint32_t Length1 = 0; // derived from Data
    uint32_t Length2 = 0; // inflated length when compressed, else normally 0
    TBytes Data;

    // Compressed exactly when Length1 < Length2: Data is a zlib stream of Length2 bytes.
    bool isCompressed() const { return Length1 < Length2; }
};

struct TFormIDEntry
{
    TFormID FormID{};
    uint8_t Count = 0;
};

struct TUnknown3Table
{
    uint32_t Count = 0; // derived
    std::vector<wstring> Entries;
};

struct TFOSFile
{
    std::array<uint8_t, 12> Magic{};
    uint32_t HeaderSize = 0; // derived
    THeaderF Header;
    TBytes Screenshot;
    uint8_t FormVersion = 0;
    wstring ProgramVersion;
    uint32_t PluginInfoSize = 0; // derived
    TPluginInfo PluginInfo;
    TFileLocationTable FileLocationTable;
    std::vector<TGlobalData> GlobalDataTable1;
    std::vector<TGlobalData> GlobalDataTable2;
    std::vector<TChangeForm> ChangeForms;
    std::vector<TGlobalData> GlobalDataTable3;
    uint32_t FormIDArrayCount = 0; // derived
    std::vector<TFormIDEntry> FormIDArray;
    uint32_t VisitedWorldspaceCount = 0; // derived
    std::vector<uint32_t> VisitedWorldspaces;
    uint32_t Unknown3TableSize = 0; // derived
    TUnknown3Table Unknown3Table;

    // True when the save's layout has the light-plugin list (form version 68 or later).
    bool hasLightPlugins() const { return FormVersion >= kLightPluginsFormVersion; }
};

constexpr char kFOSMagic[] = "FO4_SAVEGAME";
constexpr uint32_t kMaxShotDimension = 4096;

// Releases every text, list and byte array and zeroes Magic; other fields keep their values.
void ClearFOSFile(TFOSFile &f);

// A model holds a save exactly when its Magic reads "FO4_SAVEGAME".
bool HoldsSave(const TFOSFile &f);

// Sets every derived field (sizes, counts, lengths, length-width bits and the ten named
// words of the file location table) to what a Normal save of the model would write.
void UpdateDerivedFields(TFOSFile &f);

// Width of both change-form lengths in the file: 0 one byte, 1 two bytes, 2 four bytes; the
// smallest that holds both.
uint8_t LengthWidthSelector(uint32_t length1, uint32_t length2);

// Byte counts the writers store in the derived size fields.
uint32_t ComputeHeaderSize(const TFOSFile &f);
uint32_t ComputePluginInfoSize(const TFOSFile &f);
uint32_t ComputeUnknown3TableSize(const TFOSFile &f);

// Every offset, size and length in a save is 32 bits wide and none exceeds the file's size,
// so a save of at most this many bytes can be written with no field cut short.
constexpr uint64_t kMaxSaveSize = uint64_t{1} << 32;

// The bytes a Normal save of the model writes, summed in 64 bits so that nothing wraps. With
// `inflated`, the bytes an Uncompressed save writes: each compressed change form (stored
// Length1 < Length2) counts as Length2 plain bytes.
uint64_t ComputeSaveSize(const TFOSFile &f, bool inflated = false);

// How each change form's two lengths are counted when the sections are laid out.
enum class TLengthWidths {
    Stored,   // the width in each Type's top two bits: for a loaded model, its file's own
    Smallest, // the smallest that holds both lengths, as every writer chooses it
    Inflated, // as the Uncompressed writer writes them: compressed forms count as plain data
};

// The bytes one change form's record takes: form ID, flags, type, version, the two lengths in
// the width `widths` gives, and the data.
uint64_t ChangeFormRecordSize(const TChangeForm &cf, TLengthWidths widths);

// Where the sections start when the model is laid out one section after the other, and where
// the file ends; 64 bits, so nothing wraps.
struct TSaveLayout
{
    uint64_t GlobalDataTable1 = 0;
    uint64_t GlobalDataTable2 = 0;
    uint64_t ChangeForms = 0;
    uint64_t GlobalDataTable3 = 0;
    uint64_t FormIDArrayCount = 0;
    uint64_t Unknown3Table = 0;
    uint64_t End = 0;
};
TSaveLayout ComputeSaveLayout(const TFOSFile &f, TLengthWidths widths = TLengthWidths::Smallest);

// The file location table of that layout: the ten named words are the offsets at which the
// sections start (cut to 32 bits) and the counts of their lists, the unused words are the
// model's. With Smallest widths these are the words a Normal save writes; with Stored widths,
// for a model just loaded, where its sections start in the file it came from, whatever that
// file's own table says.
TFileLocationTable ComputeFileLocationTable(const TFOSFile &f,
                                            TLengthWidths widths = TLengthWidths::Smallest);

// True when that save is at most kMaxSaveSize bytes. For a model that does not fit, the 32-bit
// results of the Compute functions and of UpdateDerivedFields are the true values cut to 32
// bits; the writers refuse such a model instead of writing them.
bool FitsFormat(const TFOSFile &f, bool inflated = false);

// 0 when equal, 1 when a comes before b, -1 when a comes after b; the first stored byte is
// the most significant.
int CompareFormIDs(const TFormID &a, const TFormID &b);

} // namespace quillmark
