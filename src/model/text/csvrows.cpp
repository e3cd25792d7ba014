/*
 * Turns change forms, statistics and global variables into display rows, CSV lines and export
 * bytes. MakeFormViews copies the fixed fields of each form, resolves its owner, and only then
 * ranks the owners against each other, so that later sorting compares integers instead of texts.
 * FormViewTexts produces the cells that FormViewCsvLine joins, and the header functions have to
 * keep the same column order as the lines. The export functions work from the change form itself,
 * not from a row.
 */
#include "model/text/csvrows.h"

#include "model/save/compression.h"
#include "model/text/vocabulary.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>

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

namespace {

// Negative, zero or positive as `a` comes before, with or after `b` in the rank order of
// owner texts.
int CompareOwnerTexts(std::string_view a, std::string_view b)
{
    // Only A to Z are folded. Going through unsigned char makes bytes from 0x80 up sort after
    // ASCII, whether or not char is signed.
    const auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
    };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned x = fold(a[i]);
        const unsigned y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Texts that differ only in letter case get here and are ordered by exact bytes. The result is
    // therefore zero only for identical texts, which puts those side by side for the ranking loop.
    return a.compare(b);
}

// Sets each row's OwnerRank from its Owner. A save has a few dozen owners and up to a million
// forms, so each owner's text is made and compared once, not once per form.
void RankOwners(const TFOSFile &f, std::vector<TFormView> &rows)
{
    std::unordered_map<uint64_t, uint32_t> slotOf;
    std::vector<std::string> texts;
    std::vector<uint32_t> slots;
    slots.reserve(rows.size());
    uint64_t lastKey = ~uint64_t{0};
    uint32_t lastSlot = 0;
    for (const TFormView &row : rows) {
        const uint64_t key = uint64_t{static_cast<uint8_t>(row.Owner.Kind)} << 32 | row.Owner.Index;
        // Neighbouring forms mostly share their owner.
        if (key != lastKey) {
            // The size of texts before the push is the index the new text will get, so a slot
            // number always points at its owner's text.
            const auto [slot, added] = slotOf.try_emplace(key, uint32_t(texts.size()));
            if (added)
                texts.push_back(OwnerText(f, row.Owner));
            lastKey = key;
            lastSlot = slot->second;
        }
        slots.push_back(lastSlot);
    }
    std::vector<uint32_t> order(texts.size());
    for (uint32_t s = 0; s < order.size(); ++s)
        order[s] = s;
    std::sort(order.begin(), order.end(), [&texts](uint32_t a, uint32_t b) {
        return CompareOwnerTexts(texts[a], texts[b]) < 0;
    });
    // Different owners can have the same text, so the rank rises only where the text changes. With
    // texts b.esm, A.esm, b.esm the sorted slots start with 1, and the ranks by slot become 1, 0,
    // 1.
    std::vector<uint32_t> rank(texts.size());
    uint32_t next = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && texts[order[k]] != texts[order[k - 1]])
            ++next;
        rank[order[k]] = next;
    }
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r].OwnerRank = rank[slots[r]];
}

} // namespace

std::vector<TFormView> MakeFormViews(const TFOSFile &f)
{
    std::vector<TFormView> rows;
    rows.reserve(f.ChangeForms.size());
    for (size_t i = 0; i < f.ChangeForms.size(); ++i) {
        const TChangeForm &cf = f.ChangeForms[i];
        TFormView &row = rows.emplace_back(MakeFormView(cf, static_cast<int32_t>(i + 1)));
        row.Owner = ResolveChangeForm(f, cf).Owner;
    }
    // Ranks are relative to the whole set of owners, so this has to wait until every row has its
    // own.
    RankOwners(f, rows);
    return rows;
}

std::array<std::string, 9> FormViewTexts(const TFormView &row)
{
    // The order of these cells must match kCaptions in FormViewCsvHeader, which names the columns
    // by position.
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
    // The first field is recognised by its address, not by the line still being empty; otherwise
    // an empty first field would lose the separator after it and shift the columns.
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
    // A Length2 of zero marks data stored uncompressed. Inflation works on the copy, so the form
    // in the model keeps its stored bytes.
    if (cf.Length2 != 0)
        DecompressData(copy, cf.Length2);
    return copy;
}

uint64_t ChangeFormExportCost(const TChangeForm &cf)
{
    // Widening before the addition keeps the sum from wrapping at 32 bits. An uncompressed form
    // adds zero here, leaving just its stored size.
    return uint64_t{cf.Data.size()} + cf.Length2;
}

std::string ChangeFormExportName(const TFormID &id)
{
    return FormIDToHex(id) + ".BIN";
}

} // namespace quillmark
