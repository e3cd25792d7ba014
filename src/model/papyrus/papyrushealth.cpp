/*
 * Judges the condition of an already parsed Papyrus block by reading it with its index and
 * changing neither. Script names and parents are resolved to text and matched without regard to
 * case, while instances refer to their script by string index, so the per-script answers are
 * spread into vectors indexed by string. PapyrusHealth counts the faults visible in the block
 * alone, and PapyrusFileHealth starts from those counts and adds what needs the save's change
 * forms. PapyrusSummaryLines turns the block's own counts into text. The indexes held in the
 * scripts and instances are used unchecked, so the index must belong to this very block.
 */
#include "model/papyrus/papyrushealth.h"

#include "model/save/refid.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace quillmark {

namespace {

// The engine's scripts that extend nothing. Every other script without a parent is a stub.
constexpr std::array<std::string_view, 4> kRootScripts = {"ScriptObject", "Form", "Alias",
                                                          "ActiveMagicEffect"};

std::string Folded(std::string s)
{
    // The cast to uint8_t matters: std::tolower is undefined for negative values, which bytes
    // above 0x7F are where char is signed.
    for (char &c : s)
        c = char(std::tolower(uint8_t(c)));
    return s;
}

// Script positions by their names, folded.
std::unordered_map<std::string, size_t> ScriptsByName(std::span<const uint8_t> block,
                                                      const TPapyrusIndex &index)
{
    std::unordered_map<std::string, size_t> byName;
    byName.reserve(index.Scripts.size());
    // emplace keeps the first entry, so of scripts whose names differ only in case the earliest is
    // the one found as a parent.
    for (size_t s = 0; s < index.Scripts.size(); ++s)
        byName.emplace(Folded(PapyrusString(block, index, index.Scripts[s].Name)), s);
    return byName;
}

// Where script `s`'s parent stands among the scripts; none for an empty parent, a root
// script not among them, or a missing one (then `missing` is set).
std::optional<size_t> ParentOf(std::span<const uint8_t> block, const TPapyrusIndex &index,
                               const std::unordered_map<std::string, size_t> &byName, size_t s,
                               bool &missing)
{
    missing = false;
    const std::string parent = PapyrusString(block, index, index.Scripts[s].Parent);
    if (parent.empty())
        return std::nullopt;
    const auto it = byName.find(Folded(parent));
    if (it != byName.end())
        return it->second;
    // A root script absent from the block just ends the chain with nothing to add; any other
    // absent parent leaves the member count unknown.
    missing = !IsRootScript(parent);
    return std::nullopt;
}

} // namespace

bool IsRootScript(std::string_view name)
{
    return std::any_of(kRootScripts.begin(), kRootScripts.end(), [name](std::string_view root) {
        return name.size() == root.size() &&
               std::equal(name.begin(), name.end(), root.begin(), [](char a, char b) {
                   return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
               });
    });
}

bool IsUndefinedScript(std::span<const uint8_t> block, const TPapyrusIndex &index,
                       const TPapyrusScript &script)
{
    // A script that names a parent is never undefined, even when that parent is missing; ParentOf
    // reports that case, so no script is counted under both.
    return PapyrusString(block, index, script.Parent).empty() &&
           !IsRootScript(PapyrusString(block, index, script.Name));
}

std::vector<bool> UndefinedScriptNames(std::span<const uint8_t> block, const TPapyrusIndex &index)
{
    std::vector<bool> undefined(index.Strings.size());
    for (const TPapyrusScript &s : index.Scripts)
        if (IsUndefinedScript(block, index, s))
            undefined[s.Name] = true;
    return undefined;
}

std::vector<int64_t> ScriptMemberTotals(std::span<const uint8_t> block, const TPapyrusIndex &index)
{
    const std::unordered_map<std::string, size_t> byName = ScriptsByName(block, index);
    constexpr int64_t kUnknown = -1, kNotYet = -2;
    // kNotYet is kept apart from kUnknown so that a script already found unknown is not walked
    // again.
    std::vector<int64_t> total(index.Scripts.size(), kNotYet);
    std::vector<size_t> chain;
    for (size_t first = 0; first < index.Scripts.size(); ++first) {
        // Up the parents until a script whose total is known or the root; a chain longer than
        // the scripts goes round in a loop.
        chain.clear();
        int64_t base = 0;
        for (size_t s = first;;) {
            if (total[s] != kNotYet) {
                base = total[s];
                break;
            }
            // A straight chain through all the scripts ends at its parentless script before this
            // test is reached, so only a loop gets here. The chain then holds some scripts
            // repeatedly, which does no harm because each is given kUnknown.
            if (chain.size() == index.Scripts.size()) {
                base = kUnknown;
                break;
            }
            chain.push_back(s);
            // Tested after the push, so that the undefined script itself gets kUnknown along with
            // those that extend it.
            if (IsUndefinedScript(block, index, index.Scripts[s])) {
                base = kUnknown;
                break;
            }
            bool missing = false;
            const std::optional<size_t> parent = ParentOf(block, index, byName, s, missing);
            if (missing)
                base = kUnknown;
            if (!parent)
                break;
            s = *parent;
        }
        // Down again, each adding its own members to its parents'.
        for (auto s = chain.rbegin(); s != chain.rend(); ++s) {
            // Adding members to kUnknown would turn -1 into a number that looks like a real total.
            if (base != kUnknown)
                base += index.Scripts[*s].Members;
            total[*s] = base;
        }
    }
    std::vector<int64_t> byString(index.Strings.size(), kUnknown);
    for (size_t s = 0; s < index.Scripts.size(); ++s)
        byString[index.Scripts[s].Name] = total[s];
    return byString;
}

TPapyrusHealth PapyrusHealth(std::span<const uint8_t> block, const TPapyrusIndex &index)
{
    TPapyrusHealth h;
    for (const TPapyrusInstance &i : index.Instances)
        h.UnattachedInstances += i.RefID == 0;
    for (const TPapyrusScript &s : index.Scripts)
        h.UndefinedScripts += IsUndefinedScript(block, index, s);
    const std::unordered_map<std::string, size_t> byName = ScriptsByName(block, index);
    for (size_t s = 0; s < index.Scripts.size(); ++s) {
        bool missing = false;
        // Only the missing flag is of interest here; the parent's position is dropped.
        ParentOf(block, index, byName, s, missing);
        h.MissingParentScripts += missing;
    }
    const std::vector<int64_t> members = ScriptMemberTotals(block, index);
    // With a total of 3, an instance holding 2 variables is counted; a negative total means there
    // is nothing to compare with.
    for (const TPapyrusInstance &i : index.Instances)
        h.MismatchedInstances += members[i.Script] >= 0 && members[i.Script] != i.Variables;
    return h;
}

TPapyrusFileHealth PapyrusFileHealth(const TFOSFile &f, std::span<const uint8_t> block,
                                     const TPapyrusIndex &index)
{
    TPapyrusFileHealth h;
    // Fills the inherited counts in place and leaves the fields of the derived struct to be set
    // below.
    static_cast<TPapyrusHealth &>(h) = PapyrusHealth(block, index);
    h.ActiveScripts = index.ActiveScripts.size();
    h.SuspendedStacks = index.SuspendedStacks1.size() + index.SuspendedStacks2.size();

    const std::vector<bool> undefinedName = UndefinedScriptNames(block, index);
    for (const auto *list : {&index.Instances, &index.References})
        for (const TPapyrusInstance &i : *list)
            h.UndefinedInstances += undefinedName[i.Script];

    // A created form's RefID is kind 2; the change forms hold every one the save still has.
    std::vector<uint32_t> created;
    for (const TChangeForm &cf : f.ChangeForms)
        if (RefKindOf(cf.FormID) == TRefKind::Created)
            created.push_back(RefValueOf(cf.FormID));
    // The binary search below needs the values sorted.
    std::sort(created.begin(), created.end());
    // The top two bits of the 24-bit RefID are its kind and the low 22 its value: 0x800005 gives
    // kind 2 and value 5, counted when no created change form has value 5. An unattached instance
    // has kind 0 and is not counted here.
    for (const TPapyrusInstance &i : index.Instances)
        if (i.RefID >> 22 == uint32_t(TRefKind::Created) &&
            !std::binary_search(created.begin(), created.end(), i.RefID & 0x3FFFFF))
            ++h.MissingCreatedForms;
    return h;
}

std::vector<std::string> PapyrusSummaryLines(std::span<const uint8_t> block,
                                             const TPapyrusIndex &index)
{
    const TPapyrusHealth h = PapyrusHealth(block, index);
    const auto line = [](const char *name, size_t n) {
        return std::string(name) + ": " + std::to_string(n);
    };
    // The two suspended stack lists share one line, as in "Suspended stacks: 1 / 0".
    return {
        line("Papyrus version", index.Version),
        line("Strings", index.Strings.size()),
        line("Scripts", index.Scripts.size()),
        line("Structs", index.Structs.size()),
        line("Script instances", index.Instances.size()),
        line("References", index.References.size()),
        line("Struct instances", index.StructInstances.size()),
        line("Arrays", index.Arrays.size()),
        line("Active scripts", index.ActiveScripts.size()),
        line("Function messages", index.FunctionMessages.size()),
        line("Suspended stacks", index.SuspendedStacks1.size()) + " / " +
            std::to_string(index.SuspendedStacks2.size()),
        line("Queued unbinds", index.QueuedUnbinds.size()),
        line("Unattached instances", h.UnattachedInstances),
        line("Undefined scripts", h.UndefinedScripts),
        line("Instances with mismatched members", h.MismatchedInstances),
        line("Scripts with a missing parent", h.MissingParentScripts),
        line("Size", block.size()) + " bytes",
    };
}

} // namespace quillmark
