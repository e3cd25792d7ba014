#pragma once

// Rows of the change-forms list and of the two global-data lists as text, shared by the
// window's lists, their CSV exports and the command line. Texts keep the save's 8-bit bytes.

#include "model/save/fosfile.h"
#include "model/save/payloads.h"
#include "model/save/refid.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmark {

// A snapshot of the fixed part of one change form, as the change-forms list shows it.
struct TFormView
{
    int32_t Index = 0; // 1-based position in the model's list
    TFormID FormID{};
    uint32_t ChangeFlags = 0;
    uint8_t Type = 0; // as stored, top bits included
    uint8_t Version = 0;
    uint32_t Length = 0;
    uint32_t UncompressedLength = 0; // 0 when stored uncompressed
    // Who owns the form (ResolveChangeForm), and where its text (OwnerText) comes among the
    // owners of the rows made with it, so that the list sorts by that text without making it
    // for every comparison; equal texts share a rank. Only MakeFormViews, which sees the file,
    // fills them: a row made alone is owned by Unknown, rank 0.
    TOwner Owner;
    uint32_t OwnerRank = 0;
};

TFormView MakeFormView(const TChangeForm &cf, int32_t index);
// Rows for every change form in file order, owners and their ranks included. Owner texts
// rank in the order of their bytes with ASCII letters taken in either case (plugin names are
// file names), and by their exact bytes where that ties.
std::vector<TFormView> MakeFormViews(const TFOSFile &f);

// The nine cell texts; the last is empty when the data is stored uncompressed. The type shows
// as ChangeFormTypeNumber and ChangeFormTypeName, whatever its top bits.
std::array<std::string, 9> FormViewTexts(const TFormView &row);

// One CSV line without its line end. Every row of a list has the same number of fields: a
// change form stored uncompressed ends in an empty one. A statistic's name comes before its
// category and value.
std::string FormViewCsvLine(const TFormView &row, const std::string &separator);
std::string MiscStatCsvLine(const TMiscStat &row, const std::string &separator);
std::string GlobalVariableCsvLine(const TGlobalVariable &row, const std::string &separator,
                                  char decimalSeparator = '.');

// The header row for the lines above, one caption per field, for a reader that wants one.
std::string FormViewCsvHeader(const std::string &separator);
std::string MiscStatCsvHeader(const std::string &separator);
std::string GlobalVariableCsvHeader(const std::string &separator);

constexpr char kCsvLineEnd[] = "\r\n";

// The bytes "Export data" writes for a change form: its data, inflated when it is stored
// compressed (kept as stored when it cannot be inflated).
TBytes ChangeFormExportBytes(const TChangeForm &cf);
// What ChangeFormExportBytes(cf) holds in memory while it waits to be written: the stored
// bytes and, for a compressed form, the inflated ones.
uint64_t ChangeFormExportCost(const TChangeForm &cf);
// "<FORMID>.BIN", six upper-case hex digits in stored byte order.
std::string ChangeFormExportName(const TFormID &id);

} // namespace quillmark
