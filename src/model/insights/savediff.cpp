#include "model/insights/savediff.h"

#include "model/save/compression.h"
#include "model/save/payloads.h"
#include "model/save/progress.h"
#include "model/insights/sizereport.h"
#include "model/text/vocabulary.h"
#include "model/save/workpool.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>
#include <optional>
#include <string_view>

namespace quillmark {
namespace {

std::string quoted(const wstring &w)
{
    return "\"" + std::string(w.Data()) + "\"";
}

// Floats compare by their bits: a value and its negative zero, or two NaNs that differ in
// their payload, are other bytes in the save.
uint32_t floatBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// For each of A's keys the index of its partner among B's, or -1: the n-th occurrence of a
// key in A pairs with its n-th occurrence in B. Sorting keeps this O(n log n) for the
// hundreds of thousands of change forms of a large save.
template <class Key>
std::vector<int> matchInOrder(const std::vector<Key> &ka, const std::vector<Key> &kb)
{
    const auto byKey = [](const std::vector<Key> &keys) {
        std::vector<int> order(keys.size());
        std::iota(order.begin(), order.end(), 0);
        // Stable, so that equal keys keep their order of occurrence.
        std::stable_sort(order.begin(), order.end(),
                         [&keys](int x, int y) { return keys[size_t(x)] < keys[size_t(y)]; });
        return order;
    };
    const std::vector<int> oa = byKey(ka), ob = byKey(kb);
    std::vector<int> match(ka.size(), -1);
    size_t p = 0, q = 0;
    while (p < oa.size() && q < ob.size()) {
        const Key &x = ka[size_t(oa[p])];
        const Key &y = kb[size_t(ob[q])];
        if (x < y) {
            ++p;
        } else if (y < x) {
            ++q;
        } else {
            match[size_t(oa[p])] = ob[q];
            ++p;
            ++q;
        }
    }
    return match;
}

// True when both payloads have the same bytes apart from the 4-byte values at `offsets`
// (ascending, inside both).
bool equalBesideValues(const TBytes &x, const TBytes &y, const std::vector<size_t> &offsets)
{
    if (x.size() != y.size())
        return false;
    size_t from = 0;
    for (const size_t at : offsets) {
        if (at < from || !std::equal(x.begin() + from, x.begin() + at, y.begin() + from))
            return false;
        from = at + 4;
    }
    return from <= x.size() && std::equal(x.begin() + from, x.end(), y.begin() + from);
}

uint32_t formKey(const TChangeForm &cf)
{
    return (uint32_t{cf.FormID[0]} << 22) | (uint32_t{cf.FormID[1]} << 14) |
           (uint32_t{cf.FormID[2]} << 6) | ChangeFormTypeNumber(cf.Type);
}

struct TDataCompare
{
    bool Equal = true;
    uint64_t SizeA = 0; // inflated, or the size a form that does not inflate claims
    uint64_t SizeB = 0;
    bool DamagedA = false;
    bool DamagedB = false;
};

// A form's data as an Uncompressed save writes it; none when it does not inflate.
std::optional<TBytes> plainData(const TChangeForm &cf)
{
    TBytes data = cf.Data;
    if (cf.isCompressed() && !DecompressData(data, cf.Length2))
        return std::nullopt;
    return data;
}

TDataCompare compareData(const TChangeForm &a, const TChangeForm &b)
{
    const std::optional<TBytes> x = plainData(a);
    const std::optional<TBytes> y = plainData(b);
    TDataCompare c;
    c.DamagedA = !x;
    c.DamagedB = !y;
    c.SizeA = x ? x->size() : a.Length2;
    c.SizeB = y ? y->size() : b.Length2;
    c.Equal = x && y && *x == *y;
    return c;
}

// Stored alike means inflated alike, whatever the stream holds, so the pair needs no work.
bool storedAlike(const TChangeForm &a, const TChangeForm &b)
{
    return a.isCompressed() == b.isCompressed() && (!a.isCompressed() || a.Length2 == b.Length2) &&
           a.Data == b.Data;
}

uint64_t inflateCost(const TChangeForm &cf)
{
    return uint64_t{cf.Data.size()} + (cf.isCompressed() ? cf.Length2 : 0);
}

// The header's fields in file order, as the lines name them.
constexpr std::string_view kHeaderFields[] = {
    "Version",   "Save number",      "Player name",       "Player level", "Player location",
    "Game date", "Player race",      "Player sex",        "Experience",   "Level-up experience",
    "File time", "Screenshot width", "Screenshot height",
};

class TSaveDiffer
{
public:
    TSaveDiffer(const TFOSFile &a, const TFOSFile &b, const TProgressEvent &onProgress)
        : m_a(a), m_b(b), m_progress(onProgress, a.ChangeForms.size())
    {}

    // False when the progress callback asked to stop.
    bool run()
    {
        m_progress.start();
        header();
        if (m_a.Screenshot != m_b.Screenshot)
            section("Screenshot");
        field("Form version", "Form version", m_a.FormVersion == m_b.FormVersion,
              std::to_string(m_a.FormVersion), std::to_string(m_b.FormVersion));
        field("Program version", "Program version", m_a.ProgramVersion == m_b.ProgramVersion,
              quoted(m_a.ProgramVersion), quoted(m_b.ProgramVersion));
        if (m_a.PluginInfo.Plugins != m_b.PluginInfo.Plugins ||
            m_a.PluginInfo.LightPlugins != m_b.PluginInfo.LightPlugins)
            section("Plugin info");
        // The other ten words are offsets and counts that every writer recomputes.
        if (m_a.FileLocationTable.Unused != m_b.FileLocationTable.Unused)
            section("File location table");
        globalDataTable1();
        globalDataTable(m_a.GlobalDataTable2, m_b.GlobalDataTable2, "Global data table 2");
        if (!changeForms())
            return false;
        globalDataTable(m_a.GlobalDataTable3, m_b.GlobalDataTable3, "Global data table 3");
        const auto sameFormID = [](const TFormIDEntry &x, const TFormIDEntry &y) {
            return x.FormID == y.FormID && x.Count == y.Count;
        };
        if (!std::equal(m_a.FormIDArray.begin(), m_a.FormIDArray.end(), m_b.FormIDArray.begin(),
                        m_b.FormIDArray.end(), sameFormID))
            section("Form ID array");
        if (m_a.VisitedWorldspaces != m_b.VisitedWorldspaces)
            section("Visited worldspaces");
        if (m_a.Unknown3Table.Entries != m_b.Unknown3Table.Entries)
            section("Unknown 3 table");
        return true;
    }

    std::vector<TSaveDifference> take() { return std::move(m_out); }

private:
    TSaveDifference &add(TDiffKind kind, const char *sectionName, std::string text)
    {
        TSaveDifference &d = m_out.emplace_back();
        d.Kind = kind;
        d.Section = sectionName;
        d.Text = std::move(text);
        return d;
    }

    void field(const char *sectionName, const char *name, bool same, const std::string &old,
               const std::string &now)
    {
        if (same)
            return;
        TSaveDifference &d = add(TDiffKind::Summary, sectionName,
                                 "summary " + std::string(name) + ": " + old + " -> " + now);
        // A header field's position among the header's fields, the same in both saves.
        const auto at =
            std::find(std::begin(kHeaderFields), std::end(kHeaderFields), std::string_view(name));
        if (std::string_view(sectionName) == "Header" && at != std::end(kHeaderFields))
            d.IndexA = d.IndexB = static_cast<int>(at - std::begin(kHeaderFields));
    }

    template <class T> void number(const char *name, T x, T y)
    {
        field("Header", name, x == y, std::to_string(x), std::to_string(y));
    }

    void text(const char *name, const wstring &x, const wstring &y)
    {
        field("Header", name, x == y, quoted(x), quoted(y));
    }

    void real(const char *name, float x, float y)
    {
        field("Header", name, floatBits(x) == floatBits(y), FloatToText(x), FloatToText(y));
    }

    void header()
    {
        const THeaderF &x = m_a.Header;
        const THeaderF &y = m_b.Header;
        number("Version", x.Version, y.Version);
        number("Save number", x.SaveNumber, y.SaveNumber);
        text("Player name", x.PlayerName, y.PlayerName);
        number("Player level", x.PlayerLevel, y.PlayerLevel);
        text("Player location", x.PlayerLocation, y.PlayerLocation);
        text("Game date", x.GameDate, y.GameDate);
        text("Player race", x.PlayerRaceEditorID, y.PlayerRaceEditorID);
        number("Player sex", x.PlayerSex, y.PlayerSex);
        real("Experience", x.PlayerCurrentExperience, y.PlayerCurrentExperience);
        real("Level-up experience", x.PlayerLevelUpExperience, y.PlayerLevelUpExperience);
        if (x.FileTime != y.FileTime) {
            std::string old = FileTimeToStr(x.FileTime), now = FileTimeToStr(y.FileTime);
            // The text shows whole seconds and only a range of years; a difference it cannot
            // show is told in the raw 100 ns ticks.
            if (old.empty() || now.empty() || old == now) {
                old = std::to_string(FileTimeTicks(x.FileTime));
                now = std::to_string(FileTimeTicks(y.FileTime));
            }
            field("Header", "File time", false, old, now);
        }
        number("Screenshot width", x.ShotWidth, y.ShotWidth);
        number("Screenshot height", x.ShotHeight, y.ShotHeight);
    }

    static uint64_t sectionBytes(const std::vector<TSizeRow> &sizes, const char *name)
    {
        for (const TSizeRow &row : sizes)
            if (row.Name == name)
                return row.Stored;
        return 0;
    }

    void section(const char *name, int indexA = -1, int indexB = -1)
    {
        // Laying out the sections walks every change form, so it is done once, and only for
        // saves that have a section line at all.
        if (!m_sizesA) {
            m_sizesA = SectionSizes(m_a);
            m_sizesB = SectionSizes(m_b);
        }
        TSaveDifference &d = add(TDiffKind::Section, name,
                                 "section " + std::string(name) + ": " +
                                     std::to_string(sectionBytes(*m_sizesA, name)) + " -> " +
                                     std::to_string(sectionBytes(*m_sizesB, name)) + " bytes");
        d.IndexA = indexA;
        d.IndexB = indexB;
    }

    static bool sameEntry(const TGlobalData &x, const TGlobalData &y)
    {
        return x.Type == y.Type && x.Data == y.Data;
    }

    // The first position at which two tables differ, their common length when one is longer,
    // or none.
    static std::optional<size_t> firstDifference(const std::vector<TGlobalData> &x,
                                                 const std::vector<TGlobalData> &y)
    {
        const size_t common = std::min(x.size(), y.size());
        for (size_t i = 0; i < common; ++i)
            if (!sameEntry(x[i], y[i]))
                return i;
        if (x.size() != y.size())
            return common;
        return std::nullopt;
    }

    void tableSection(const std::vector<TGlobalData> &x, const std::vector<TGlobalData> &y,
                      const char *name, size_t first)
    {
        section(name, first < x.size() ? int(first) : -1, first < y.size() ? int(first) : -1);
    }

    void globalDataTable(const std::vector<TGlobalData> &x, const std::vector<TGlobalData> &y,
                         const char *name)
    {
        if (const std::optional<size_t> first = firstDifference(x, y))
            tableSection(x, y, name, *first);
    }

    // Value lines for the rows of two parsed lists that match by key; true when the payloads
    // differ in nothing but those values.
    template <class Row, class KeyOf, class Same, class Line>
    bool valueLines(const TBytes &x, const TBytes &y,
                    TParseOutcome (*parse)(TBuffer, std::vector<Row> &), KeyOf keyOf, Same same,
                    Line line, TDiffKind kind, int entry, std::vector<TSaveDifference> &out)
    {
        std::vector<Row> ra, rb;
        const TParseOutcome oa = parse(x.span(), ra);
        const TParseOutcome ob = parse(y.span(), rb);
        using Key = decltype(keyOf(ra.front()));
        std::vector<Key> ka, kb;
        ka.reserve(ra.size());
        kb.reserve(rb.size());
        for (const Row &r : ra)
            ka.push_back(keyOf(r));
        for (const Row &r : rb)
            kb.push_back(keyOf(r));
        // Rows that fit are compared even when a list does not parse to its end.
        const std::vector<int> match = matchInOrder(ka, kb);
        for (size_t r = 0; r < ra.size(); ++r) {
            const int j = match[r];
            if (j < 0 || same(ra[r], rb[size_t(j)]))
                continue;
            TSaveDifference d;
            d.Kind = kind;
            d.Section = "Global data table 1";
            d.IndexA = d.IndexB = entry;
            d.RowA = int(r);
            d.RowB = j;
            d.Text = line(ra[r], rb[size_t(j)]);
            out.push_back(std::move(d));
        }
        if (oa != TParseOutcome::Ok || ob != TParseOutcome::Ok || ra.size() != rb.size())
            return false;
        // Equal offsets and equal bytes around the values are the same rows in the same order,
        // read from the same encoding.
        std::vector<size_t> offsets;
        offsets.reserve(ra.size());
        for (size_t r = 0; r < ra.size(); ++r) {
            if (ra[r].ValueOffset != rb[r].ValueOffset)
                return false;
            offsets.push_back(ra[r].ValueOffset);
        }
        return equalBesideValues(x, y, offsets);
    }

    // Compares the payloads at position i of table 1 as lists; false when they differ in more
    // than values.
    bool listValues(size_t i, std::vector<TSaveDifference> &out)
    {
        const TGlobalData &x = m_a.GlobalDataTable1[i];
        const TGlobalData &y = m_b.GlobalDataTable1[i];
        if (i == kMiscStatsEntry)
            return valueLines(
                x.Data, y.Data, &ParseMiscStats,
                [](const TMiscStat &s) {
                    std::string key(s.Name.Data());
                    key += char(s.Category);
                    return key;
                },
                [](const TMiscStat &s, const TMiscStat &t) { return s.Value == t.Value; },
                [](const TMiscStat &s, const TMiscStat &t) {
                    return "stat " + std::string(s.Name.Data()) + " (" +
                           StatCategoryName(s.Category) + "): " + std::to_string(s.Value) + " -> " +
                           std::to_string(t.Value);
                },
                TDiffKind::Statistic, int(i), out);
        return valueLines(
            x.Data, y.Data, &ParseGlobalVariables,
            [](const TGlobalVariable &v) { return v.FormID; },
            [](const TGlobalVariable &v, const TGlobalVariable &w) {
                return floatBits(v.Value) == floatBits(w.Value);
            },
            [](const TGlobalVariable &v, const TGlobalVariable &w) {
                return "global " + FormIDToStr(v.FormID) + ": " + FloatToText(v.Value) + " -> " +
                       FloatToText(w.Value);
            },
            TDiffKind::GlobalVariable, int(i), out);
    }

    void globalDataTable1()
    {
        const std::vector<TGlobalData> &x = m_a.GlobalDataTable1;
        const std::vector<TGlobalData> &y = m_b.GlobalDataTable1;
        const std::optional<size_t> first = firstDifference(x, y);
        if (!first)
            return;
        bool valuesOnly = x.size() == y.size();
        std::vector<TSaveDifference> values;
        for (size_t i = *first; i < std::min(x.size(), y.size()); ++i) {
            if (sameEntry(x[i], y[i]))
                continue;
            const bool list =
                (i == kMiscStatsEntry || i == kGlobalVariablesEntry) && x[i].Type == y[i].Type;
            // Both sides are parsed even when the table has a line anyway, for the values
            // that still match.
            if (!(list && listValues(i, values)))
                valuesOnly = false;
        }
        if (!valuesOnly)
            tableSection(x, y, "Global data table 1", *first);
        for (TSaveDifference &d : values)
            m_out.push_back(std::move(d));
    }

    void formLine(TDiffKind kind, const char *what, const TChangeForm &cf, int indexA, int indexB,
                  const std::string &detail = {})
    {
        TSaveDifference &d = add(kind, "Change forms",
                                 std::string(what) + ": " + FormIDToStr(cf.FormID) + " " +
                                     ChangeFormTypeName(cf.Type) + detail);
        d.IndexA = indexA;
        d.IndexB = indexB;
    }

    static std::string formDetail(const TChangeForm &x, const TChangeForm &y,
                                  const TDataCompare &data)
    {
        std::vector<std::string> parts;
        if (x.ChangeFlags != y.ChangeFlags)
            parts.push_back("flags " + UInt32ToHex(x.ChangeFlags) + " -> " +
                            UInt32ToHex(y.ChangeFlags));
        if (x.Version != y.Version)
            parts.push_back("version " + std::to_string(x.Version) + " -> " +
                            std::to_string(y.Version));
        if (!data.Equal) {
            std::string text = "data " + std::to_string(data.SizeA) + " -> " +
                               std::to_string(data.SizeB) + " bytes";
            if (data.DamagedA && data.DamagedB)
                text += ", neither inflates";
            else if (data.DamagedA)
                text += ", A's does not inflate";
            else if (data.DamagedB)
                text += ", B's does not inflate";
            parts.push_back(std::move(text));
        }
        if (parts.empty())
            return {};
        std::string detail = " (" + parts[0];
        for (size_t i = 1; i < parts.size(); ++i)
            detail += ", " + parts[i];
        return detail + ")";
    }

    bool changeForms()
    {
        const std::vector<TChangeForm> &x = m_a.ChangeForms;
        const std::vector<TChangeForm> &y = m_b.ChangeForms;
        std::vector<uint32_t> ka(x.size()), kb(y.size());
        std::transform(x.begin(), x.end(), ka.begin(), formKey);
        std::transform(y.begin(), y.end(), kb.begin(), formKey);
        const std::vector<int> match = matchInOrder(ka, kb);

        // Pairs stored alike are equal as they are; the others are inflated on the workers
        // and compared there, so only the verdict comes back.
        std::vector<size_t> work;
        for (size_t i = 0; i < x.size(); ++i) {
            const int j = match[i];
            if (j >= 0 && !storedAlike(x[i], y[size_t(j)]) &&
                (x[i].isCompressed() || y[size_t(j)].isCompressed()))
                work.push_back(i);
        }
        TOrderedWork<TDataCompare> inflated(
            work.size(), WorkerThreads(),
            [&](size_t k) { return compareData(x[work[k]], y[size_t(match[work[k]])]); },
            [&](size_t k) {
                return inflateCost(x[work[k]]) + inflateCost(y[size_t(match[work[k]])]);
            });

        std::vector<char> matchedB(y.size(), 0);
        size_t next = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const int j = match[i];
            if (j < 0) {
                formLine(TDiffKind::FormOnlyInA, "form only in A", x[i], int(i), -1);
            } else {
                matchedB[size_t(j)] = 1;
                const TChangeForm &other = y[size_t(j)];
                TDataCompare data;
                if (next < work.size() && work[next] == i) {
                    data = inflated.take(next++);
                } else if (!x[i].isCompressed() && !other.isCompressed()) {
                    data.Equal = x[i].Data == other.Data;
                    data.SizeA = x[i].Data.size();
                    data.SizeB = other.Data.size();
                }
                const std::string detail = formDetail(x[i], other, data);
                if (!detail.empty())
                    formLine(TDiffKind::FormDiffers, "form differs", x[i], int(i), j, detail);
            }
            if (!m_progress.handled(i))
                return false;
        }
        for (size_t j = 0; j < y.size(); ++j)
            if (!matchedB[j])
                formLine(TDiffKind::FormOnlyInB, "form only in B", y[j], -1, int(j));
        return true;
    }

    const TFOSFile &m_a;
    const TFOSFile &m_b;
    TProgressReporter m_progress;
    std::optional<std::vector<TSizeRow>> m_sizesA;
    std::optional<std::vector<TSizeRow>> m_sizesB;
    std::vector<TSaveDifference> m_out;
};

} // namespace

std::vector<TSaveDifference> CompareSaves(const TFOSFile &a, const TFOSFile &b,
                                          const TProgressEvent &onProgress, bool *stopped)
{
    TSaveDiffer differ(a, b, onProgress);
    const bool done = differ.run();
    if (stopped)
        *stopped = !done;
    return differ.take();
}

} // namespace quillmark
