#include "model/text/csvrows.h"

#include "model/save/compression.h"
#include "model/text/vocabulary.h"

#include <iterator>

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

namespace {

template <class Texts> std::string joinFields(const Texts &texts, const std::string &separator)
{
    std::string line;
    for (const auto &t : texts) {
        if (&t != &*std::begin(texts))
            line += separator;
        line += t;
    }
    return line;
}

} // namespace

std::string FormViewCsvLine(const TFormView &row, const std::string &separator)
{
    return joinFields(FormViewTexts(row), separator);
}

std::string MiscStatCsvLine(const TMiscStat &row, const std::string &separator)
{
    return WStringToStr(row.Name) + separator + StatCategoryName(row.Category) + separator +
           std::to_string(row.Value);
}

std::string GlobalVariableCsvLine(const TGlobalVariable &row, const std::string &separator,
                                  char decimalSeparator)
{
    return FloatToText(row.Value, decimalSeparator) + separator + FormIDToStr(row.FormID);
}

std::string FormViewCsvHeader(const std::string &separator)
{
    static const char *const kCaptions[] = {
        "Index",   "Form ID", "Change flags (hex)", "Change flags",       "Type",
        "Type name", "Version", "Length",           "Uncompressed length",
    };
    return joinFields(kCaptions, separator);
}

std::string MiscStatCsvHeader(const std::string &separator)
{
    return "Name" + separator + "Category" + separator + "Value";
}

std::string GlobalVariableCsvHeader(const std::string &separator)
{
    return "Value" + separator + "Form ID";
}

TBytes ChangeFormExportBytes(const TChangeForm &cf)
{
    TBytes copy = cf.Data;
    if (cf.Length2 != 0)
        DecompressData(copy, cf.Length2);
    return copy;
}

uint64_t ChangeFormExportCost(const TChangeForm &cf)
{
    return uint64_t{cf.Data.size()} + cf.Length2;
}

std::string ChangeFormExportName(const TFormID &id)
{
    return FormIDToHex(id) + ".BIN";
}

} // namespace quillmark
