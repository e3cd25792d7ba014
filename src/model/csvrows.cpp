/*
 * Turns change forms, statistics and global variables into the texts of lists and CSV lines, and
 * prepares a form's data for export. A change form first becomes a view row, whose nine texts then
 * serve the CSV line too, so a change to their order moves the CSV columns.
 */
#include "model/csvrows.h"

#include "model/compression.h"
#include "model/vocabulary.h"

namespace quillmark {

TFormView MakeFormView(const TChangeForm &cf, int32_t index)
{
    TFormView v;
    v.Index = index;
    v.FormID = cf.FormID;
    v.ChangeFlags = cf.ChangeFlags;
    v.Type = cf.Type;
    v.Version = cf.Version;
    v.Length = cf.Length1;
    v.UncompressedLength = cf.Length2;
    return v;
}

std::vector<TFormView> MakeFormViews(const TFOSFile &f)
{
    std::vector<TFormView> rows;
    rows.reserve(f.ChangeForms.size());
    // Rows are numbered from 1, so the form at position 0 has Index 1.
    for (size_t i = 0; i < f.ChangeForms.size(); ++i)
        rows.push_back(MakeFormView(f.ChangeForms[i], static_cast<int32_t>(i + 1)));
    return rows;
}

std::array<std::string, 9> FormViewTexts(const TFormView &row)
{
    return {std::to_string(row.Index),
            FormIDToStr(row.FormID),
            UInt32ToHex(row.ChangeFlags),
            std::to_string(row.ChangeFlags),
            std::to_string(ChangeFormTypeNumber(row.Type)),
            ChangeFormTypeName(row.Type),
            std::to_string(row.Version),
            std::to_string(row.Length),
            row.UncompressedLength ? std::to_string(row.UncompressedLength) : std::string()};
}

std::string FormViewCsvLine(const TFormView &row, const std::string &separator)
{
    const std::array<std::string, 9> texts = FormViewTexts(row);
    std::string line = texts[0];
    // An UncompressedLength of 0 ends the line after eight fields, with no separator for an empty
    // ninth.
    const size_t fields = row.UncompressedLength ? 9 : 8;
    for (size_t i = 1; i < fields; ++i)
        line += separator + texts[i];
    return line;
}

std::string MiscStatCsvLine(const TMiscStat &row, const std::string &separator)
{
    return std::to_string(row.Value) + separator + StatCategoryName(row.Category) + separator +
           WStringToStr(row.Name);
}

std::string GlobalVariableCsvLine(const TGlobalVariable &row, const std::string &separator,
                                  char decimalSeparator)
{
    return FloatToText(row.Value, decimalSeparator) + separator + FormIDToStr(row.FormID);
}

TBytes ChangeFormExportBytes(const TChangeForm &cf)
{
    // Inflating works in place, so it is done on a copy and the save keeps its stored bytes. A
    // Length2 of 0 marks data that is not compressed, which is returned as it is.
    TBytes copy = cf.Data;
    if (cf.Length2 != 0)
        DecompressData(copy, cf.Length2);
    return copy;
}

uint64_t ChangeFormExportCost(const TChangeForm &cf)
{
    // Widened before adding, so the sum is made in 64 bits.
    return uint64_t{cf.Data.size()} + cf.Length2;
}

std::string ChangeFormExportName(const TFormID &id)
{
    return FormIDToHex(id) + ".BIN";
}

} // namespace quillmark
