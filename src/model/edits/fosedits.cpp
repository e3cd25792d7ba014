/*
 * Adds elements to the lists of a save held in memory, removes them, and reads the text typed for
 * a new one. An Add function asks its Check function first, and only on Added stores the element
 * and raises the counter. The single-element Remove functions erase through EraseAt and lower the
 * counter only when something was erased. Name lists share one route chosen by TNameList, which
 * also recomputes a size field. AddElement and RemoveElement sit on top: they turn a tree path
 * into a list with EditedList and hand over to that list's function.
 */
#include "model/edits/fosedits.h"

#include "model/edits/fosrestore.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace quillmark {

namespace {

std::vector<wstring> &NameListOf(TFOSFile &f, TNameList list)
{
    switch (list) {
    case TNameList::Plugins:
        return f.PluginInfo.Plugins;
    case TNameList::LightPlugins:
        return f.PluginInfo.LightPlugins;
    case TNameList::Unknown3:
        break;
    }
    return f.Unknown3Table.Entries;
}

// The counter and the size field that follow a name list, after one was added (+1) or
// removed (-1).
void NameListChanged(TFOSFile &f, TNameList list, int step)
{
    // Runs once the list has its new length, and sets the counter before asking for the size, so
    // the computation meets a list and counter that agree.
    switch (list) {
    case TNameList::Plugins:
        // The sum is made as an int and cut back to one byte. AddName cannot push it past 255,
        // because CheckName answers Full at kMaxPlugins.
        f.PluginInfo.Count = static_cast<uint8_t>(f.PluginInfo.Count + step);
        f.PluginInfoSize = ComputePluginInfoSize(f);
        break;
    case TNameList::LightPlugins:
        f.PluginInfo.LightCount = static_cast<uint16_t>(f.PluginInfo.LightCount + step);
        f.PluginInfoSize = ComputePluginInfoSize(f);
        break;
    case TNameList::Unknown3:
        // The step becomes unsigned here, so -1 works by wrapping: 5 + 0xFFFFFFFF gives 4.
        f.Unknown3Table.Count = static_cast<uint32_t>(f.Unknown3Table.Count + step);
        f.Unknown3TableSize = ComputeUnknown3TableSize(f);
        break;
    }
}

// The range test has to come first, as erasing at or past the end is undefined. Callers lower
// their counter only on true.
template <class T> bool EraseAt(std::vector<T> &list, size_t position)
{
    if (position >= list.size())
        return false;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string_view TrimText(std::string_view text)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // letters at either end would be trimmed as blanks.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<uint32_t> ParseWorldspace(std::string_view text)
{
    text = TrimText(text);
    std::string_view hex;
    if (text.starts_with('$'))
        hex = text.substr(1);
    else if (text.starts_with("0x") || text.starts_with("0X"))
        hex = text.substr(2);
    // A null data pointer means no prefix was found. For "$" alone hex is empty but not null, so
    // the text is refused here instead of being tried as a decimal.
    if (hex.data()) {
        // With one to eight hex digits checked beforehand, from_chars can neither stop early nor
        // overflow, which is why its result is not looked at below.
        if (hex.empty() || hex.size() > 8 || !std::all_of(hex.begin(), hex.end(), IsHexDigit))
            return std::nullopt;
        uint32_t value = 0;
        std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        return value;
    }
    // from_chars takes no plus sign; a typed one is harmless.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Comparing end with the end of the text refuses trailing characters such as "12a"; ec catches
    // values outside the signed range, so "2147483648" is refused while "$80000000" is accepted.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // Negative numbers keep their bit pattern: "-1" gives the same value as "$FFFFFFFF".
    return static_cast<uint32_t>(value);
}

// Only the form ID is compared, so a form with another type or other data still counts as a
// duplicate. The list is not assumed to be sorted and is walked from the start.
TAddResult CheckChangeForm(const TFOSFile &f, const TFormID &id)
{
    for (const TChangeForm &other : f.ChangeForms)
        if (CompareFormIDs(other.FormID, id) == 0)
            return TAddResult::Duplicate;
    return TAddResult::Added;
}

TAddResult CheckFormIDEntry(const TFOSFile &f, const TFormID &id)
{
    for (const TFormIDEntry &other : f.FormIDArray)
        if (CompareFormIDs(other.FormID, id) == 0)
            return TAddResult::Duplicate;
    return TAddResult::Added;
}

TAddResult CheckVisitedWorldspace(const TFOSFile &f, uint32_t value)
{
    const std::vector<uint32_t> &list = f.VisitedWorldspaces;
    return std::find(list.begin(), list.end(), value) != list.end() ? TAddResult::Duplicate
                                                                    : TAddResult::Added;
}

// The order of the tests decides the answer: a name already stored in a full list gives Duplicate,
// not Full.
TAddResult CheckName(const TFOSFile &f, TNameList list, std::string_view text)
{
    text = TrimText(text);
    if (text.empty())
        return TAddResult::Empty;
    const std::vector<wstring> &names = NameList(f, list);
    // A longer text would be cut when stored, so it is compared as it would be stored.
    const std::string_view key = text.substr(0, wstring::kMaxLength);
    for (const wstring &name : names)
        if (name.Data() == key)
            return TAddResult::Duplicate;
    // Unknown3 has no limit here. With 255 plugins stored, one more would turn the one-byte
    // counter from 255 to 0.
    if ((list == TNameList::Plugins && names.size() >= kMaxPlugins) ||
        (list == TNameList::LightPlugins && names.size() >= kMaxLightPlugins))
        return TAddResult::Full;
    return TAddResult::Added;
}

TAddResult AddChangeForm(TFOSFile &f, TChangeForm cf)
{
    const TAddResult r = CheckChangeForm(f, cf.FormID);
    if (r != TAddResult::Added)
        return r;
    // The number of change forms is kept in the file location table, not beside the list as for
    // the other lists.
    ++f.FileLocationTable.ChangeFormCount;
    f.ChangeForms.push_back(std::move(cf));
    return r;
}

TAddResult AddFormIDEntry(TFOSFile &f, const TFormIDEntry &entry)
{
    const TAddResult r = CheckFormIDEntry(f, entry.FormID);
    if (r != TAddResult::Added)
        return r;
    ++f.FormIDArrayCount;
    f.FormIDArray.push_back(entry);
    return r;
}

TAddResult AddVisitedWorldspace(TFOSFile &f, uint32_t value)
{
    const TAddResult r = CheckVisitedWorldspace(f, value);
    if (r != TAddResult::Added)
        return r;
    ++f.VisitedWorldspaceCount;
    f.VisitedWorldspaces.push_back(value);
    return r;
}

const std::vector<wstring> &NameList(const TFOSFile &f, TNameList list)
{
    // The cast only lets both the const and the changing callers share one switch; nothing is
    // written, and the result is const again.
    return NameListOf(const_cast<TFOSFile &>(f), list);
}

TAddResult AddName(TFOSFile &f, TNameList list, std::string_view text)
{
    const TAddResult r = CheckName(f, list, text);
    if (r != TAddResult::Added)
        return r;
    // Trims and then cuts exactly as CheckName does, so the stored name is the one that was
    // compared with the list.
    NameListOf(f, list).emplace_back(TrimText(text).substr(0, wstring::kMaxLength));
    NameListChanged(f, list, +1);
    return r;
}

bool RemoveChangeForm(TFOSFile &f, size_t position)
{
    if (!EraseAt(f.ChangeForms, position))
        return false;
    --f.FileLocationTable.ChangeFormCount;
    return true;
}

bool RemoveFormIDEntry(TFOSFile &f, size_t position)
{
    if (!EraseAt(f.FormIDArray, position))
        return false;
    --f.FormIDArrayCount;
    return true;
}

bool RemoveVisitedWorldspace(TFOSFile &f, size_t position)
{
    if (!EraseAt(f.VisitedWorldspaces, position))
        return false;
    --f.VisitedWorldspaceCount;
    return true;
}

bool RemoveName(TFOSFile &f, TNameList list, size_t position)
{
    if (!EraseAt(NameListOf(f, list), position))
        return false;
    NameListChanged(f, list, -1);
    return true;
}

std::optional<TNameList> NameListFor(TElementList list)
{
    switch (list) {
    case TElementList::Plugins:
        return TNameList::Plugins;
    case TElementList::LightPlugins:
        return TNameList::LightPlugins;
    case TElementList::Unknown3:
        return TNameList::Unknown3;
    default:
        return std::nullopt;
    }
}

TAddResult CheckElement(const TFOSFile &f, const TNodePath &path, const TNewElement &element)
{
    // Empty also serves as the answer for a path that takes no new element and for an element
    // whose type does not fit the list, such as a uint32_t offered to the change forms.
    if (!AddAllowed(path))
        return TAddResult::Empty;
    const TElementList list = EditedList(path);
    if (const auto *cf = std::get_if<TChangeForm>(&element))
        return list == TElementList::ChangeForms ? CheckChangeForm(f, cf->FormID)
                                                 : TAddResult::Empty;
    if (const auto *entry = std::get_if<TFormIDEntry>(&element))
        return list == TElementList::FormIDArray ? CheckFormIDEntry(f, entry->FormID)
                                                 : TAddResult::Empty;
    if (const auto *value = std::get_if<uint32_t>(&element))
        return list == TElementList::VisitedWorldspaces ? CheckVisitedWorldspace(f, *value)
                                                        : TAddResult::Empty;
    // Three of the four variant types were handled above, so the element is a string by now and
    // std::get finds it.
    const std::optional<TNameList> names = NameListFor(list);
    return names ? CheckName(f, *names, std::get<std::string>(element)) : TAddResult::Empty;
}

TAddResult AddElement(TFOSFile &f, const TNodePath &path, TNewElement element)
{
    const TAddResult r = CheckElement(f, path, element);
    if (r != TAddResult::Added)
        return r;
    // CheckElement has already matched the element's type to the list, so the type alone picks the
    // function. For the same reason NameListFor is dereferenced below without a test.
    if (auto *cf = std::get_if<TChangeForm>(&element))
        return AddChangeForm(f, std::move(*cf));
    if (const auto *entry = std::get_if<TFormIDEntry>(&element))
        return AddFormIDEntry(f, *entry);
    if (const auto *value = std::get_if<uint32_t>(&element))
        return AddVisitedWorldspace(f, *value);
    return AddName(f, *NameListFor(EditedList(path)), std::get<std::string>(element));
}

bool RemoveElement(TFOSFile &f, const TNodePath &path)
{
    // A negative position must be refused before the cast to size_t, which would turn -1 into a
    // huge index.
    if (!DeleteAllowed(path) || path.position() < 0)
        return false;
    const auto position = static_cast<size_t>(path.position());
    const TElementList list = EditedList(path);
    switch (list) {
    case TElementList::ChangeForms:
        return RemoveChangeForm(f, position);
    case TElementList::FormIDArray:
        return RemoveFormIDEntry(f, position);
    case TElementList::VisitedWorldspaces:
        return RemoveVisitedWorldspace(f, position);
    default:
        break;
    }
    const std::optional<TNameList> names = NameListFor(list);
    return names && RemoveName(f, *names, position);
}

size_t RemoveChangeForms(TFOSFile &f, std::span<const int32_t> positions)
{
    // The forms taken out are destroyed with the temporary result; only their number is kept.
    return TakeChangeForms(f, positions).Forms.size();
}

} // namespace quillmark
