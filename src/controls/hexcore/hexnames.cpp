/*
 * Translates between enumeration values and their source names. Each table is indexed by the
 * numeric value of its enumeration, so its entries must stand in the same order as the enumerators
 * in hextypes.h. commandName indexes its table directly, while the FromName functions share
 * lookUp, which scans a table and casts the matching index back to the enumeration.
 */
#include "controls/hexcore/hextypes.h"

#include <array>

namespace quillmark {

namespace {

// ecUndo, for example, is value 35 and must be entry 35. A missing entry would still compile but
// leave a null pointer at the end, which lookUp must not compare with a name.
constexpr std::array<const char *, kEditCommandCount> kCommandNames = {
    "ecLeft",          "ecRight",          "ecUp",              "ecDown",
    "ecLineStart",     "ecLineEnd",        "ecPageUp",          "ecPageDown",
    "ecPageLeft",      "ecPageRight",      "ecPageTop",         "ecPageBottom",
    "ecDataStart",     "ecDataEnd",        "ecGotoXY",          "ecSelLeft",
    "ecSelRight",      "ecSelUp",          "ecSelDown",         "ecSelLineStart",
    "ecSelLineEnd",    "ecSelPageUp",      "ecSelPageDown",     "ecSelPageLeft",
    "ecSelPageRight",  "ecSelPageTop",     "ecSelPageBottom",   "ecSelDataStart",
    "ecSelDataEnd",    "ecSelGotoXY",      "ecScrollUp",        "ecScrollDown",
    "ecScrollLeft",    "ecScrollRight",    "ecScrollToCaret",   "ecUndo",
    "ecRedo",          "ecCopy",           "ecCut",             "ecPaste",
    "ecChar",          "ecInsertHex",      "ecInsertBytes",     "ecDeleteLeft",
    "ecDeleteRight",   "ecDeleteToLineStart", "ecDeleteToLineEnd", "ecDeleteLine",
    "ecSelectAll",     "ecClearAll",       "ecDeleteSelection", "ecDeleteSelNibbles",
    "ecFind",          "ecReplace",        "ecInsertMode",      "ecOverwriteMode",
    "ecToggleMode",    "ecFocusIn",        "ecFocusOut",
};

// The size here and in the next table is written by hand and has to grow with the enumeration.
constexpr std::array<const char *, 3> kOptionNames = {"eoGroupUndo", "eoUndoAfterSave",
                                                      "eoDropFiles"};

constexpr std::array<const char *, 9> kSearchOptionNames = {
    "soReplaceAll", "soBackward",      "soFromEdge",  "soNewSearch",  "soMatchCase",
    "soPromptReplace", "soInRange", "soHexText", "soBinaryText"};

// The match is exact and case-sensitive; on failure `out` keeps its old value.
template <typename E, size_t N>
bool lookUp(const std::array<const char *, N> &names, std::string_view name, E &out)
{
    for (size_t i = 0; i < N; ++i) {
        if (name == names[i]) {
            out = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

} // namespace

const char *commandName(TEditCommand command)
{
    // The enumeration's underlying type is unsigned, so the upper bound is the only check needed.
    return command < kEditCommandCount ? kCommandNames[command] : nullptr;
}

bool commandFromName(std::string_view name, TEditCommand &command)
{
    return lookUp(kCommandNames, name, command);
}

bool optionFromName(std::string_view name, TEditOption &option)
{
    return lookUp(kOptionNames, name, option);
}

bool searchOptionFromName(std::string_view name, TSearchOption &option)
{
    return lookUp(kSearchOptionNames, name, option);
}

} // namespace quillmark
