#pragma once

// Structure edits on a save in memory: appending to and removing from the five lists whose
// length the user may change (change forms, the form ID array, visited worldspaces, the two
// plugin lists and the Unknown 3 table). Each edit keeps the counters and sizes the tree shows
// in step with its list, so the user sees the new values before anything is saved; the writers
// recompute all of them again anyway.

#include "model/save/fosfile.h"
#include "model/structure/nodetable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmark {

enum class TAddResult {
    Added,
    Duplicate, // an element with the same key is stored already; nothing added
    Full,      // the list's counter cannot count one more; nothing added
    Empty,     // nothing left to add once the text is trimmed
};

// The lists of texts under "Plugin info" and "Unknown 3 table".
enum class TNameList { Plugins, LightPlugins, Unknown3 };

// The counters are one byte for plugins and two for light plugins.
constexpr size_t kMaxPlugins = 255;
constexpr size_t kMaxLightPlugins = 65535;

// `text` without the blanks and control characters at either end.
std::string_view TrimText(std::string_view text);

// A visited worldspace as typed: a signed 32-bit integer in decimal, or in hexadecimal after
// "$" or "0x" (at most eight digits, taken as the 32-bit pattern); blanks around it are
// ignored. None when the text is anything else or out of range.
std::optional<uint32_t> ParseWorldspace(std::string_view text);

// What the Add functions below would answer, without changing anything.
TAddResult CheckChangeForm(const TFOSFile &f, const TFormID &id);
TAddResult CheckFormIDEntry(const TFOSFile &f, const TFormID &id);
TAddResult CheckVisitedWorldspace(const TFOSFile &f, uint32_t value);
TAddResult CheckName(const TFOSFile &f, TNameList list, std::string_view text);

// Appends when no element with the same key is stored: the form ID for change forms and form
// ID array entries (an entry's Count is not part of its key), the 32-bit value for worldspaces.
TAddResult AddChangeForm(TFOSFile &f, TChangeForm cf);
TAddResult AddFormIDEntry(TFOSFile &f, const TFormIDEntry &entry);
TAddResult AddVisitedWorldspace(TFOSFile &f, uint32_t value);
// Appends the trimmed `text` (bytes of the save's code page) unless the list holds exactly
// that text already (letter case counts) or is full.
TAddResult AddName(TFOSFile &f, TNameList list, std::string_view text);

// One new element of a list the structure edits change: a change form, a form ID array entry,
// a visited worldspace, or a name (bytes of the save's code page).
using TNewElement = std::variant<TChangeForm, TFormIDEntry, uint32_t, std::string>;
// What AddElement would answer, without changing anything.
TAddResult CheckElement(const TFOSFile &f, const TNodePath &path, const TNewElement &element);
// Appends `element` to the list that a structure edit at `path` adds to (EditedList, where
// AddAllowed), as that list's Add function above does. Empty, with nothing added, when there
// is no such list or it holds elements of another kind.
TAddResult AddElement(TFOSFile &f, const TNodePath &path, TNewElement element);

// The list a name list stands for.
const std::vector<wstring> &NameList(const TFOSFile &f, TNameList list);

// Remove the element at `position` (0-based) and close the gap; false, with nothing changed,
// when there is no such element.
bool RemoveChangeForm(TFOSFile &f, size_t position);
bool RemoveFormIDEntry(TFOSFile &f, size_t position);
bool RemoveVisitedWorldspace(TFOSFile &f, size_t position);
bool RemoveName(TFOSFile &f, TNameList list, size_t position);
// Removes the element the tree shows at `path`, from whichever list the node table says it
// belongs to; false, with nothing changed, when `path` names no element that may be deleted.
bool RemoveElement(TFOSFile &f, const TNodePath &path);

// The name list that `list` is, or none for the lists of other elements.
std::optional<TNameList> NameListFor(TElementList list);

// Removes the change forms at `positions` (0-based, any order; repeated or missing positions
// are skipped) in one pass over the list, the rest keeping their order: the same result as
// removing them one at a time from the last to the first. Returns how many were removed.
size_t RemoveChangeForms(TFOSFile &f, std::span<const int32_t> positions);

} // namespace quillmark
